/*
 * Plays the host that a plug-in's script calls: natives, globals, ped lists, waits, clocks and
 * random numbers. Answers come from the stage's world, or from answers_ when that is set. A native
 * call takes three steps, nativeInit, one nativePush64 for each argument and nativeCall, which
 * share one argument list and one result buffer. Frames move the clock and apply the timed
 * changes, while observers hear of calls, draws and speech as they happen. The first failure is
 * kept as the run's error, and on a script stack it also ends the script.
 */
#include "emulator/stand_in.h"

#include <algorithm>
#include <cstdio>

#include "emulator/line_catalogue.h"
#include "emulator/natives.h"

namespace sim {

namespace {

StandIn* gCurrent = nullptr;

constexpr int32_t kStandingGlobal = 11170;
// The high half of the standing global holds noise: only its low half has a meaning.
constexpr uint64_t kGlobalHighNoise = 0xA5A5A5A500000000ull;

// What the six cells after the two text pointers of a speech record must hold, in order;
// recordSpeech compares them one by one.
constexpr uint64_t kSpeechCells[6] = {0xFFFFFFFFull, 0x67F3AB43ull, 0xFFFFFFFFull,
                                      1ull,          0xFFFFFFFFull, 0xFFFFFFFFull};

// The SplitMix64 generator: it steps the state and scrambles a copy, so a seed always gives the
// same sequence. The unsigned arithmetic is meant to wrap.
uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The upper bound is exclusive: 9 in the range 0 to 5 becomes 4. An empty or reversed range gives
// min, which also keeps std::clamp's bounds in order.
int32_t clampInto(int32_t value, int32_t min, int32_t max) {
    const int32_t top = max > min ? max - 1 : min;
    return std::clamp(value, min, top);
}

}  // namespace

StandIn* currentStandIn() { return gCurrent; }
void setCurrentStandIn(StandIn* standIn) { gCurrent = standIn; }

// Falls back to the bare hash, so messages about unknown natives can use it too.
std::string nativeName(uint64_t hash) {
    const NativeDef* def = findNative(hash);
    return def ? hexText(hash) + " (" + def->function().name + ")" : hexText(hash);
}

// The world is copied, so the timed changes alter this run's world and leave the stage's as it
// was.
StandIn::StandIn(const Stage& stage)
    : stage_(stage),
      world_(stage.world),
      gameTimerStart_(stage.gameTimerStart),
      tickCountStart_(stage.tickCountStart),
      randomState_(stage.world.random.seed) {}

void StandIn::advanceFrame() {
    const std::vector<uint32_t>& lengths = stage_.frameMs;
    // Frame lengths repeat in a cycle: with 17, 17 and 16 three frames take 50 ms. The list must
    // not be empty, as its size is the divisor.
    offsetMs_ += lengths[frame_ % lengths.size()];
    ++frame_;
    applyDueChanges();
}

// With answers_ set, a wait is one frame whatever its length, and the clock comes from the
// answers; false means they gave no next frame. Otherwise frames pass until the wait is over, at
// least one.
bool StandIn::passWait() {
    if (answers_) {
        FrameClock clock;
        if (!answers_->nextFrame(*this, clock)) return false;
        ++frame_;
        followClock(clock);
        return true;
    }
    const uint64_t waitEnd = offsetMs_ + pendingWaitMs_;
    do advanceFrame();
    while (offsetMs_ < waitEnd);
    return true;
}

// Takes over the first frame's clock without raising frame_, unlike passWait.
bool StandIn::enterFirstFrame() {
    if (!answers_) return true;
    FrameClock clock;
    if (!answers_->nextFrame(*this, clock)) return false;
    followClock(clock);
    return true;
}

void StandIn::failOnAnswers() {
    if (answers_ && !answers_->failure().empty()) fail(answers_->failure());
}

// The stand-in's clocks are its start values plus the game time.
void StandIn::followClock(const FrameClock& clock) {
    offsetMs_ = clock.offsetMs;
    // The start values are worked backwards: a game timer of 5000 at offset 200 gives a start of
    // 4800. Unsigned wrap-around still leaves the right sum when the offset is the larger.
    gameTimerStart_ = clock.gameTimer - static_cast<uint32_t>(offsetMs_);
    tickCountStart_ = clock.tickCount - static_cast<uint32_t>(offsetMs_);
}

void StandIn::applyDueChanges() {
    // Relies on the changes being in time order. With frames at 17 and 34 ms, a change for 20 ms
    // is applied at 34, and several that are due together are applied in list order.
    while (nextChange_ < stage_.changes.size() && stage_.changes[nextChange_].atMs <= offsetMs_) {
        const TimedChange& change = stage_.changes[nextChange_];
        change.apply(world_);
        // Without this the draws would carry on from the old seed's state.
        if (change.setsGameRandom) randomState_ = world_.random.seed;
        ++nextChange_;
    }
}

// Queued values come first and are used up one by one; only then does the mode decide. Each result
// lies from min up to but not including max, or is min when the range is empty.
int32_t StandIn::gameRandom(int32_t min, int32_t max) {
    GameRandom& random = world_.random;
    if (!random.queue.empty()) {
        const int32_t value = random.queue.front();
        random.queue.erase(random.queue.begin());
        return clampInto(value, min, max);
    }
    switch (random.mode) {
        case GameRandom::Mode::low: return min;
        case GameRandom::Mode::high: return clampInto(max, min, max);
        case GameRandom::Mode::fixed: return clampInto(random.value, min, max);
        case GameRandom::Mode::seeded: break;
    }
    if (max <= min) return min;
    // Taken in 64 bits because the distance between two 32-bit values may not fit in 32. For 10 to
    // 13 the span is 3 and the results are 10, 11 or 12.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int32_t>(min + static_cast<int64_t>(splitmix(randomState_) % span));
}

// Draws from the answers, then the world's queue, then the generator; observers see the value
// whichever source gave it.
int32_t StandIn::crtRand() {
    int32_t value = 0;
    if (answers_) {
        value = answers_->answerRand(*this);
        failOnAnswers();
    } else if (!world_.crtQueue.empty()) {
        value = world_.crtQueue.front();
        world_.crtQueue.erase(world_.crtQueue.begin());
    } else {
        value = nextCrtRand(crtState_);
    }
    for (RunObserver* observer : observers_) observer->crtRandDrawn(*this, value);
    return value;
}

uint32_t StandIn::systemTickCount() {
    if (!answers_) return tickCount();
    const uint32_t value = answers_->answerTickCount(*this);
    failOnAnswers();
    return value;
}

void StandIn::removeObserver(RunObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// The number stays in force until the next block is entered, and recordSpeech stamps it on each
// line.
void StandIn::enterBlock(int32_t number) {
    currentBlock_ = number;
    for (RunObserver* observer : observers_) observer->blockEntered(*this, number);
}

void StandIn::fail(const std::string& message) {
    if (error_.empty()) {
        error_ = message + " (frame " + std::to_string(frame_) + ", tick " + std::to_string(tickIndex_) + ")";
    }
    // The call that failed was answered (and counted): its record is not lost.
    traceAnswered();
    // On a script stack the yield does not come back, so nothing after the failing call runs.
    // Elsewhere fail returns normally, which is why callers still have to return after it.
    if (onScript_ && context_) {
        onScript_ = false;
        context_->yieldToHost();  // never resumed: the run is over
    }
}

void StandIn::scriptRegister(ScriptModule module, ScriptFunction function) {
    hostCalls_.push_back({"scriptRegister", reinterpret_cast<uintptr_t>(module), frame_});
    registered_ = function;
}

void StandIn::scriptUnregister(ScriptModule module) {
    hostCalls_.push_back({"scriptUnregister", reinterpret_cast<uintptr_t>(module), frame_});
}

void StandIn::recordWait(uint32_t milliseconds) {
    if (!hostCalls_.empty()) {
        HostCall& last = hostCalls_.back();
        // Joins equal waits made in consecutive frames: an entry from frame 3 with 2 repeats takes
        // in the same wait in frame 5, while one in frame 6 starts a new entry.
        if (last.function == "scriptWait" && last.value == milliseconds && last.frame + last.repeats == frame_) {
            ++last.repeats;
            return;
        }
    }
    hostCalls_.push_back({"scriptWait", milliseconds, frame_});
}

void StandIn::scriptWait(uint32_t milliseconds) {
    if (answers_) {
        answers_->waitAsked(*this, milliseconds);
        failOnAnswers();
    }
    // Recorded before the yield, because a script may never be resumed from its last wait.
    recordWait(milliseconds);
    notifyHostFunction("scriptWait", milliseconds);
    // Only a wait of 0 ends a tick; longer waits leave the tick number as it is.
    if (milliseconds == 0) ++tickIndex_;
    if (onScript_ && context_) {
        // The frame loop reads this after the yield to know how long to keep the script asleep.
        pendingWaitMs_ = milliseconds;
        context_->yieldToHost();
        return;
    }
    // Called straight from a test, without a script stack: let the time pass here.
    const uint64_t until = offsetMs_ + milliseconds;
    do advanceFrame();
    while (offsetMs_ < until);
}

void StandIn::nativeInit(uint64_t hash) {
    if (callOpen_) fail("nativeInit(" + nativeName(hash) + ") while the call to " + nativeName(callHash_) + " was still open");
    callHash_ = hash;
    callOpen_ = true;
    args_.clear();
}

void StandIn::nativePush64(uint64_t value) {
    if (!callOpen_) return fail("nativePush64 without nativeInit");
    args_.push_back(value);
}

uint64_t* StandIn::nativeCall() {
    // Clears the previous call's answer. The buffer is shared, so a returned pointer shows this
    // call's values only until the next one.
    std::fill(std::begin(results_), std::end(results_), 0);
    if (!callOpen_) {
        fail("nativeCall without nativeInit");
        return results_;
    }
    // Closed before the checks, so a rejected call does not also make the next nativeInit fail.
    callOpen_ = false;
    // A scenario can list a known native as unknown to see how the plug-in copes.
    const NativeDef* def = world_.faults.unknownNatives.count(callHash_) ? nullptr : findNative(callHash_);
    if (!def) {
        fail("unknown native " + nativeName(callHash_));
        return results_;
    }
    if (static_cast<int>(args_.size()) != def->function().paramCount) {
        fail("native " + nativeName(callHash_) + " called with " + std::to_string(args_.size()) +
             " arguments, it takes " + std::to_string(def->function().paramCount));
        return results_;
    }
    if (tracing_) trace_.push_back({frame_, tickIndex_, callHash_, args_});
    ++nativeCalls_;
    // From here until traceAnswered clears it, a failure inside the handler still reports this
    // call to the observers.
    answering_ = def;
    linesBeforeAnswer_ = speech_.size();
    if (answers_) {
        answer_ = answers_->answerCall(*this, *def, args_, results_);
        failOnAnswers();
        // Some natives run their handler even with answers_ set, after the answer has been filled
        // in.
        if (answers_->playedByStandIn(*def)) def->handler(*this, args_, results_);
    } else {
        // With a null result the handler still runs and has its effects; only the pointer given to
        // the script is null.
        answer_ = world_.faults.nullResults.count(callHash_) ? nullptr : results_;
        def->handler(*this, args_, results_);
    }
    for (RunObserver* observer : observers_) observer->nativeCalled(*this, callHash_);
    traceAnswered();
    return answer_;
}

// Reached from both nativeCall and fail; clearing answering_ at the end keeps a call from being
// reported twice.
void StandIn::traceAnswered() {
    if (!answering_) return;
    // The lines this call added: with 5 before and 6 now, the span holds the last one. It points
    // into speech_, so observers must not keep it.
    const std::span<const SpeechEvent> saidByIt(speech_.data() + linesBeforeAnswer_, speech_.size() - linesBeforeAnswer_);
    for (RunObserver* observer : observers_) observer->callAnswered(*this, *answering_, args_, answer_, saidByIt);
    answering_ = nullptr;
}

void StandIn::notifyHostFunction(const char* function, int64_t value) const {
    for (RunObserver* observer : observers_) observer->hostFunctionCalled(*this, function, value);
}

uint64_t* StandIn::getGlobalPtr(int32_t index) {
    notifyHostFunction("getGlobalPtr", index);
    if (answers_) {
        uint64_t* cell = answers_->answerGlobal(*this, index);
        failOnAnswers();
        return cell;
    }
    if (world_.faults.nullGlobal) return nullptr;
    uint64_t& cell = globals_[index];
    // Refreshed from the world at each request. The unsigned cast keeps a negative standing out of
    // the high half: -1 gives 0xA5A5A5A5FFFFFFFF.
    if (index == kStandingGlobal) cell = kGlobalHighNoise | static_cast<uint32_t>(world_.readings.standing);
    return &cell;
}

int32_t StandIn::worldGetAllPeds(int32_t* peds, int32_t capacity) {
    notifyHostFunction("worldGetAllPeds", capacity);
    if (answers_) {
        const int32_t count = answers_->answerPeds(*this, peds, capacity);
        failOnAnswers();
        return count;
    }
    std::vector<int32_t> listed;
    const bool playerFirst = world_.player.listed && !world_.player.listedLast;
    if (playerFirst) listed.push_back(world_.player.handle);
    for (const SimPed& ped : world_.peds) listed.push_back(ped.handle);
    if (world_.player.listed && !playerFirst) listed.push_back(world_.player.handle);
    // A negative capacity counts as 0; three peds with room for two write the first two.
    const int32_t written = std::min<int32_t>(static_cast<int32_t>(listed.size()), std::max(capacity, 0));
    // A null array is accepted when there is nothing to write.
    if (written > 0 && !peds) {
        fail("worldGetAllPeds was handed a null array");
        return 0;
    }
    std::copy_n(listed.begin(), written, peds);
    // A scenario may report a count that differs from the number written.
    return world_.faults.reportedPedCount.value_or(written);
}

bool StandIn::playerSpeaking() const {
    if (stage_.speechMs == 0) return false;
    // Searches from the newest line back. All lines last equally long, so the first one that has
    // ended settles it: at 2500 ms, a request at 1000 is over from offset 3500 on.
    for (auto it = speech_.rbegin(); it != speech_.rend(); ++it) {
        const uint64_t requestedAt = it->offsetMs;
        if (requestedAt + stage_.speechMs <= offsetMs_) break;  // earlier ones ended sooner
        // A line asked for in the current frame counts only with speechAtRequest; otherwise the
        // search goes on to older ones.
        if (it->frame < frame_ || stage_.speechAtRequest) return true;
    }
    return false;
}

// Checks the request step by step and stores it only when everything holds, so speech_ never
// contains a rejected line.
void StandIn::recordSpeech(int32_t speaker, uint64_t recordAddress) {
    const uint64_t* record = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(recordAddress));
    if (!record) return fail("speech request with a null record");
    if (speaker != world_.player.handle) return fail("speech request for ped " + std::to_string(speaker) + ", not the player's ped");
    SpeechEvent event;
    event.tick = tickIndex_;
    event.frame = frame_;
    event.offsetMs = static_cast<uint32_t>(offsetMs_);
    event.gameTimer = gameTimer();
    event.tickCount = tickCount();
    // Asked before the event is stored, so a request does not count as its own overlap.
    event.alreadySpeaking = playerSpeaking();
    event.block = currentBlock_;
    auto text = [&](uint64_t address, std::string& out, const char* what) {
        const char* p = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
        if (!p) return fail(std::string("speech request whose ") + what + " is a null pointer"), false;
        // The end must come within 128 bytes, which allows 127 printable ASCII characters and
        // keeps a bad pointer from being read without limit.
        for (size_t i = 0; i < 128; ++i) {
            if (p[i] == '\0') return !out.empty() || (fail(std::string("speech request with an empty ") + what), false);
            if (p[i] < 0x20 || p[i] > 0x7E) break;
            out.push_back(p[i]);
        }
        return fail(std::string("speech request whose ") + what + " is not a readable text"), false;
    };
    // If the line name fails, the voice is not read at all.
    if (!text(record[0], event.line, "line name") || !text(record[1], event.voice, "voice")) return;
    if (!findCatalogueLine(event.line)) return fail("speech request for \"" + event.line + "\", a line the plug-in's catalogue does not have");
    if (std::find(catalogueVoices().begin(), catalogueVoices().end(), event.voice) == catalogueVoices().end()) {
        return fail("speech request \"" + event.line + "\" in voice \"" + event.voice + "\", not one of the plug-in's three");
    }
    for (int i = 0; i < 6; ++i) {
        // The first two cells are the text pointers, so for i = 1 this is record[3], at byte
        // offset 24.
        if (record[2 + i] != kSpeechCells[i]) {
            return fail("speech request \"" + event.line + "\" holds " + hexText(record[2 + i]) + " at offset " +
                        std::to_string(16 + 8 * i) + ", expected " + hexText(kSpeechCells[i]));
        }
    }
    // Decided by address alone: a copy with the same contents is refused.
    if (record == mainRecord_) event.record = "main";
    else if (record == secondRecord_) event.record = "second";
    else return fail("speech request \"" + event.line + "\" from a record that is neither of the plug-in's two");
    speech_.push_back(std::move(event));
    // The event has been moved away, so observers get the stored one.
    for (RunObserver* observer : observers_) observer->speechRecorded(*this, speech_.back());
}

}  // namespace sim
