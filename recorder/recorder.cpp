#include "recorder/recorder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "core/speech.h"
#include "keyframe/plugin_state.h"
#include "recorder/background_files.h"
#include "recorder/game_folder.h"
#include "recorder/notes.h"

namespace recorder {

namespace {

using recording::Place;
using recording::PointerPlace;

// A game that crashes loses at most about a second of its recording.
constexpr uint32_t kChunkEveryMs = 1000;
// A replay can start at any keyframe, and older parts of the recording are dropped by
// keyframes: one a minute of tick-count time.
constexpr uint32_t kKeyframeEveryMs = 60 * 1000;
// Tests make keyframes come sooner, so a scenario of seconds holds several.
constexpr char kKeyframeEveryVariable[] = "DRAWL_KEYFRAME_EVERY_MS";
// How far above the recorder's own frame a buffer of the script's stack may lie.
constexpr uintptr_t kStackReach = 64 * 1024;
constexpr size_t kSpeechRow = rowNamed("PLAY_PED_AMBIENT_SPEECH_NATIVE");

constexpr char kNoticeName[] = "drawl-record-not-running.txt";
constexpr char kNotice[] =
    "drawl-record.asi found drawl.asi loaded in the same game, so it neither recorded nor spoke:\n"
    "two copies of drawl would talk over each other.\n"
    "Keep one of the two in the game's folder: remove drawl.asi to record, or drawl-record.asi to play as usual.\n";

struct Recording {
    BackgroundFiles files;
    NoteWriter writer;
    uint32_t lastTick = 0;
    uint32_t lastClose = 0;
    uint32_t lastKeyframe = 0;
    uint32_t keyframeEveryMs = kKeyframeEveryMs;
    bool tickEnded = false;
    explicit Recording(std::string folder) : files(std::move(folder)), writer(files) {}
};

std::unique_ptr<Recording> active;
const TriggerStates* watched = nullptr;
bool started = false;
bool keepingStill = false;

// The recording, while it lasts: a write that failed ends it, never the plug-in. Its files
// stay until unload, so no frame waits for what was queued before.
Recording* live() { return active && !active->writer.failed() ? active.get() : nullptr; }

void leaveNotice() {
    std::string folder = gameFolder();
    if (!folderWritable(folder)) folder = fallbackFolder();
    std::FILE* file = std::fopen((folder + "/" + kNoticeName).c_str(), "wb");
    if (!file) return;
    std::fputs(kNotice, file);
    std::fclose(file);
}

std::string recordingFolder() {
    const std::string folder = gameFolder();
    return folderWritable(folder) ? folder : fallbackFolder();
}

void startRecording() {
    const std::string folder = recordingFolder();
    if (!folderWritable(folder)) return;
    active = std::make_unique<Recording>(folder);
    const uint32_t now = tickCountNow();
    active->lastTick = active->lastClose = active->lastKeyframe = now;
    active->keyframeEveryMs = keyframeInterval(kKeyframeEveryVariable, kKeyframeEveryMs);
    active->writer.keyframe(now, localTimeNow(), {});
}

PointerPlace at(Place place, uint32_t index = 0) { return {place, index}; }

bool inside(uintptr_t address, const void* first, size_t bytes) {
    const auto start = reinterpret_cast<uintptr_t>(first);
    return address >= start && address - start < bytes;
}

recording::SpeechRecord speechOf(std::span<const recording::Argument> arguments) {
    recording::SpeechRecord speech;
    speech.speaker = arguments[0].value;
    speech.record = arguments[1].to;
    const SpeechRequest* request = speech.record.place == Place::speechRequest ? &speechRequest
                                 : speech.record.place == Place::secondRequest ? &secondRequest
                                                                               : nullptr;
    if (!request) return speech;
    speech.line = request->lineName ? request->lineName : "";
    speech.voice = request->voice ? request->voice : "";
    std::copy(std::begin(request->cells), std::end(request->cells), speech.constants.begin());
    return speech;
}

}  // namespace

bool scriptStarts() {
    if (started) return !keepingStill;  // a restarted script goes on with the recording
    started = true;
    keepingStill = shippedPluginLoaded();
    if (keepingStill) leaveNotice();
    else startRecording();
    return !keepingStill;
}

void moduleUnloads() {
    if (Recording* recording = live()) recording->writer.finish();
    if (active) active->files.drain();
    active.reset();
}

void processEnds() {
    if (active) active->files.abandon();
    // Whatever the ended threads held stays as it is: nothing is closed or freed.
    static_cast<void>(active.release());
}

PointerPlace placeOf(const void* pointer) {
    if (!pointer) return at(Place::none);
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    if (inside(address, tick.weaponSlots, sizeof tick.weaponSlots)) {
        return at(Place::weaponSlot, static_cast<uint32_t>((address - reinterpret_cast<uintptr_t>(tick.weaponSlots)) /
                                                           sizeof tick.weaponSlots[0]));
    }
    if (inside(address, &aim.aimTarget, sizeof aim.aimTarget)) return at(Place::aimTarget);
    if (inside(address, &speechRequest, sizeof speechRequest)) return at(Place::speechRequest);
    if (inside(address, &secondRequest, sizeof secondRequest)) return at(Place::secondRequest);
    const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (address > frame && address - frame < kStackReach) return at(Place::stack);
    return at(Place::elsewhere);
}

void noteCall(size_t row, std::span<const recording::Argument> arguments, const recording::Answer& answer) {
    Recording* recording = live();
    if (!recording) return;
    // A speech request is the plug-in's effect on the game: recorded as what it asks for.
    if (row == kSpeechRow) recording->writer.speech(speechOf(arguments));
    else recording->writer.call(row, arguments, answer);
}

void noteGlobal(int32_t index, const uint64_t* cell) {
    if (Recording* recording = live()) recording->writer.globalRead({index, cell == nullptr, cell ? *cell : 0});
}

void notePeds(int32_t capacity, int32_t count, const int32_t* peds) {
    Recording* recording = live();
    if (!recording) return;
    const auto read = static_cast<size_t>(std::clamp(count, 0, capacity));
    recording->writer.pedList({capacity, count, std::span<const int32_t>(peds, read)});
}

void noteTickCount(uint32_t value) {
    Recording* recording = live();
    if (!recording) return;
    recording->writer.tickCount(value);
    recording->lastTick = value;
}

void noteRand(int32_t value) {
    if (Recording* recording = live()) recording->writer.rand(value);
}

// At the end of a tick, once its wait is written, the cache is empty and the next tick starts
// from the records alone.
void keyframeIfDue(Recording& recording) {
    if (!recording.tickEnded || !watched) return;
    recording.tickEnded = false;
    if (recording.lastTick - recording.lastKeyframe < recording.keyframeEveryMs) return;
    recording.writer.keyframe(recording.lastTick, localTimeNow(), savePluginState(*watched));
    recording.lastKeyframe = recording.lastClose = recording.lastTick;
}

void noteWait(uint32_t milliseconds) {
    Recording* recording = live();
    if (!recording) return;
    recording->writer.scriptWait(milliseconds);
    keyframeIfDue(*recording);
    if (recording->lastTick - recording->lastClose < kChunkEveryMs) return;
    recording->writer.closeChunk();
    recording->lastClose = recording->lastTick;
}

void noteTickEnd() {
    Recording* recording = live();
    if (!recording) return;
    recording->writer.tickEnd();
    recording->tickEnded = true;
}

void watchTriggers(const TriggerStates& triggers) { watched = &triggers; }

}  // namespace recorder
