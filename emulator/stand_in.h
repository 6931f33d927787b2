// The stand-in host: the script host's eight functions over a simulated world, with the
// game's clocks, randomness and speech.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "emulator/crt_rand.h"
#include "emulator/host_answers.h"
#include "emulator/plugin_loader.h"
#include "emulator/run_observer.h"
#include "emulator/stage.h"
#include "emulator/world.h"

namespace sim {


struct SpeechEvent {
    uint64_t tick = 0;   // which pass of the script's loop (completed scriptWait(0) calls)
    uint64_t frame = 0;
    uint32_t offsetMs = 0;  // game time since the run began
    uint32_t gameTimer = 0;
    uint32_t tickCount = 0;
    std::string line;
    std::string voice;
    std::string record;  // "main" or "second"
    bool alreadySpeaking = false;
    int32_t block = 0;  // the block of the tick that asked; 0 where the build does not say
};

struct NativeCallRecord {
    uint64_t frame = 0;
    uint64_t tick = 0;
    uint64_t hash = 0;
    std::vector<uint64_t> args;
};

// What the plug-in did with the host, beyond natives: registration and waits.
struct HostCall {
    std::string function;  // "scriptRegister", "scriptUnregister", "scriptWait"
    uint64_t value = 0;    // the module handle, or the milliseconds waited
    uint64_t frame = 0;
    // The same call in this many frames in a row, from `frame` on: the wait of 0 that ends
    // every tick is one record per stretch, so a week's run does not keep a record a frame.
    uint64_t repeats = 1;
};

class StandIn {
public:
    explicit StandIn(const Stage& stage);

    // --- Clocks and frames
    uint32_t gameTimer() const { return gameTimerStart_ + static_cast<uint32_t>(offsetMs_); }
    uint32_t tickCount() const { return tickCountStart_ + static_cast<uint32_t>(offsetMs_); }
    uint64_t offsetMs() const { return offsetMs_; }
    uint64_t frame() const { return frame_; }
    uint64_t tickIndex() const { return tickIndex_; }
    void advanceFrame();
    // Lets the world go on without the script until its wait is over (one frame for 0); with
    // answers from elsewhere, to their next frame. False when they have none: the run is over.
    bool passWait();
    // With answers from elsewhere, takes their first frame; false when they have none.
    bool enterFirstFrame();
    // Applies the timeline's changes that are due at the current game time.
    void applyDueChanges();

    // --- Randomness
    int32_t gameRandom(int32_t min, int32_t max);
    int32_t crtRand();
    // What the operating system's GetTickCount answers the plug-in.
    uint32_t systemTickCount();

    // --- The host's functions
    void scriptRegister(ScriptModule module, ScriptFunction function);
    void scriptUnregister(ScriptModule module);
    void scriptWait(uint32_t milliseconds);
    void nativeInit(uint64_t hash);
    void nativePush64(uint64_t value);
    uint64_t* nativeCall();
    uint64_t* getGlobalPtr(int32_t index);
    int32_t worldGetAllPeds(int32_t* peds, int32_t capacity);

    // --- The runner's hold on the script
    void attachContext(ScriptContext* context) { context_ = context; }
    void setSpeechRecords(const void* main, const void* second) {
        mainRecord_ = main;
        secondRecord_ = second;
    }
    void setOnScript(bool onScript) { onScript_ = onScript; }
    void setTracing(bool tracing) { tracing_ = tracing; }
    // Every answer from `answers` instead of the world (null: the world's).
    void setAnswers(HostAnswers* answers) { answers_ = answers; }
    // Observers see the run as it happens, in the order they were added.
    void addObserver(RunObserver* observer) { observers_.push_back(observer); }
    void removeObserver(RunObserver* observer);
    const std::vector<RunObserver*>& observers() const { return observers_; }
    // The milliseconds of the wait the script is in, once it has handed control back.
    uint32_t pendingWaitMs() const { return pendingWaitMs_; }

    // --- What happened
    World& world() { return world_; }
    const World& world() const { return world_; }
    // The block of the tick that runs (from the Linux build's hooks; 0 where the build does not say).
    int32_t currentBlock() const { return currentBlock_; }
    void enterBlock(int32_t number);
    bool playerSpeaking() const;
    const std::vector<SpeechEvent>& speech() const { return speech_; }
    const std::vector<NativeCallRecord>& trace() const { return trace_; }
    // Every call the stand-in answered, kept or not.
    uint64_t nativeCallCount() const { return nativeCalls_; }
    const std::vector<HostCall>& hostCalls() const { return hostCalls_; }
    ScriptFunction registeredScript() const { return registered_; }
    const std::string& error() const { return error_; }
    // Fails the run; on the script's stack control goes back to the host for good.
    void fail(const std::string& message);

    // Used by the native handlers.
    void recordSpeech(int32_t speaker, uint64_t recordAddress);
    const Stage& stage() const { return stage_; }

private:
    void traceAnswered();
    void notifyHostFunction(const char* function, int64_t value) const;
    void followClock(const FrameClock& clock);
    // Fails the run when the answers from elsewhere found it must stop.
    void failOnAnswers();

    const Stage& stage_;
    World world_;
    uint32_t gameTimerStart_;
    uint32_t tickCountStart_;
    uint64_t offsetMs_ = 0;
    uint64_t frame_ = 0;
    uint64_t tickIndex_ = 0;
    size_t nextChange_ = 0;
    uint64_t randomState_;
    uint32_t crtState_ = kCrtRandSeed;

    uint64_t callHash_ = 0;
    bool callOpen_ = false;
    std::vector<uint64_t> args_;
    uint64_t results_[4] = {};
    // The call being answered, until its trace record is written.
    const NativeDef* answering_ = nullptr;
    uint64_t* answer_ = nullptr;
    size_t linesBeforeAnswer_ = 0;
    uint64_t nativeCalls_ = 0;
    std::map<int32_t, uint64_t> globals_;

    ScriptContext* context_ = nullptr;
    bool onScript_ = false;
    bool tracing_ = false;
    HostAnswers* answers_ = nullptr;
    std::vector<RunObserver*> observers_;
    int32_t currentBlock_ = 0;
    uint32_t pendingWaitMs_ = 0;
    const void* mainRecord_ = nullptr;
    const void* secondRecord_ = nullptr;
    ScriptFunction registered_ = nullptr;

    std::vector<SpeechEvent> speech_;
    std::vector<NativeCallRecord> trace_;
    std::vector<HostCall> hostCalls_;
    void recordWait(uint32_t milliseconds);
    std::string error_;
};

// The stand-in the host functions currently answer for.
StandIn* currentStandIn();
void setCurrentStandIn(StandIn* standIn);

// Describes a native hash with its public name when the table knows it.
std::string nativeName(uint64_t hash);

}  // namespace sim
