/*
 * Fills one of two global request records and passes its address to the game. The next line on the
 * same record overwrites it, while the other record stays intact.
 */
#include "core/speech.h"

#include "core/shared_state.h"
#include "host/natives.h"

SpeechRequest speechRequest;
SpeechRequest secondRequest;

namespace {
constexpr int32_t kSpeechParams[6] = {-1, 0x67F3AB43, -1, 1, -1, -1};
}

void speak(registry::SaidLine line) {
    SpeechRequest& record = line.onSecondRecord ? secondRequest : speechRequest;
    record.lineName = line.name;
    record.voice = tick.voiceName;
    for (int i = 0; i < 6; ++i) record.cells[i] = static_cast<uint32_t>(kSpeechParams[i]);
    playAmbientSpeech(tick.playerPed, &record);
}
