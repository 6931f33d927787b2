#pragma once

#include <cstdint>

struct UnseenFireState {
    int32_t unseenStamp = 0;  // game ms; set at setup, then at each line
    bool unseenSpoke = false;
};

// Fire from a shooter out of sight while in cover.
void unseenFireLine(UnseenFireState& state);
