#pragma once

// The plug-in's one script: setup, then one tick per frame, forever.
void scriptMain();
