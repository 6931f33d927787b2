// The one way a line is said: fill a speech record and hand it to the game for the player.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/trigger_registry.h"

// The game's 64-byte speech record: eight little-endian 8-byte cells.
struct SpeechRequest {
    const char* lineName;
    const char* voice;
    uint64_t cells[6];  // each a 32-bit constant in the low half, zero in the high half
};
static_assert(sizeof(SpeechRequest) == 64, "the game reads exactly 64 bytes");
static_assert(offsetof(SpeechRequest, lineName) == 0);
static_assert(offsetof(SpeechRequest, voice) == 8);
static_assert(offsetof(SpeechRequest, cells) == 16);

// The main record, and the second one for a line said right after another in the same tick.
extern SpeechRequest speechRequest;
extern SpeechRequest secondRequest;

// Says `line` in the tick's voice for the tick's player ped, through the record its block's
// row allows.
void speak(registry::SaidLine line);
