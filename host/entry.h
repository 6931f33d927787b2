#pragma once

#include <cstdint>

#include "host/scripthook.h"

// The DLL entry's table: attach registers the script, detach withdraws it, every other
// notification does nothing. Always reports success, so the plug-in never refuses to load.
int32_t pluginEntry(ScriptModule module, uint32_t reason);
