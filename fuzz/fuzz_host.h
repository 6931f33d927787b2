// A script host for the fuzzers: it runs the plug-in's real loop frame by frame, takes
// every answer from an AnswerSource (a fuzz input, or a scenario being turned into one),
// and checks the plug-in's side of every call. A broken rule aborts with what was broken,
// so libFuzzer keeps the input.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz/answer_codec.h"
#include "emulator/linux/ucontext_script.h"
#include "emulator/natives.h"
#include "host/scripthook.h"

namespace fuzz {

// A run ends after about 50 s of game at 60 frames a second (inputs that jump the clocks go
// much further), or at the first frame after the ped lists' squared lengths add up to this:
// the pair scans make a full list of 1024 companions cost about half a second a tick under
// the sanitizers. Both limits depend on the answers alone, so every build of the plug-in
// runs as long on an input.
constexpr uint64_t kFuzzMaxFrames = 3000;
constexpr uint64_t kFuzzMaxPedPairs = 2'000'000;

// One linked copy of the plug-in: its entry and its two speech records.
struct PluginUnderTest {
    const char* name;
    int32_t (*entry)(ScriptModule module, uint32_t reason);
    const void* mainRecord;
    const void* secondRecord;
};

struct SpokenLine {
    uint64_t tick = 0;
    uint64_t frame = 0;
    std::string line;
    std::string voice;
    bool second = false;  // went through the second record
    bool operator==(const SpokenLine&) const = default;
};

struct RunLog {
    std::vector<SpokenLine> lines;
    uint64_t frames = 0;
    uint64_t ticks = 0;
};

// The lines of the plug-in's trigger registry that are not in `heard`, in the registry's order.
std::vector<std::string_view> linesNotHeard(const std::set<std::string>& heard);

// Where two runs part: the first line one says and the other does not (or says elsewhere),
// or their lengths; empty when they are the same.
std::string firstDifference(const RunLog& a, const RunLog& b);

// What the game is asked: the native and its arguments. Pointers are left out (they say
// where an answer goes, not what is asked) and texts count by their content.
struct Question {
    static constexpr uint32_t kMaxArgs = 8;
    uint64_t hash = 0;
    uint32_t argCount = 0;
    uint64_t args[kMaxArgs] = {};
    std::string text;
    bool operator==(const Question&) const = default;
};

struct QuestionHash {
    size_t operator()(const Question& q) const;
};

// The natives that take a pointer, and what the pointer is for.
enum class PointerUse { none, weaponCell, aimTarget, impactPoint, speechRecord, text };
PointerUse pointerUse(uint64_t hash, size_t argIndex);

// A draw of the game's random native is never carried over from an earlier frame.
bool drawnAfresh(uint64_t hash);

// How each clock moves before a frame: a standard frame (16 or 17 ms, 60 frames a second),
// not at all, or by any 32-bit step (which may wrap it or take it back).
enum class ClockStep : uint8_t { standard, stall, jump };

struct FrameSteps {
    ClockStep game = ClockStep::standard;
    ClockStep tick = ClockStep::standard;
    uint32_t gameJump = 0;
    uint32_t tickJump = 0;
    bool carry = false;  // questions answered in an earlier frame get that answer again, draws aside
};

struct FrameContext {
    uint64_t frame = 0;
    uint32_t waitMs = 0;      // what the script's last scriptWait asked for
    uint32_t gameOffset = 0;  // each clock since the run began
    uint32_t tickOffset = 0;
};

struct RunStart {
    uint32_t gameTimerStart = 0;
    uint32_t tickCountStart = 0;
    std::vector<int32_t> pool;
};

uint32_t standardFrameMs(uint32_t clockOffset);

class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    virtual RunStart start() = 0;
    // False when there is no further frame.
    virtual bool beginFrame(const FrameContext& context, FrameSteps& steps) = 0;
    virtual void endFrame() {}
    // The first time in a frame that `question` is asked (and it is not carried over).
    // `earlier` is its last answer, if it had one. For a native that writes through a
    // pointer the answer is what it writes, null for nothing.
    virtual Cells answer(const Question& question, const std::vector<uint64_t>& args, const Cells* earlier) = 0;
    virtual PedList pedList(int32_t capacity, const PedList* earlier) = 0;
    virtual Cells global(int32_t index, const Cells* earlier) = 0;
    virtual int32_t crtRand() = 0;
    // A call made for what it does to the game: the speech request, clearing the damage record.
    virtual void effect(const std::vector<uint64_t>&, uint64_t) {}
};

class FuzzHost {
public:

    // Loads `plugin` (its entry sees attach), runs its script until the source has no
    // further frame, and unloads it. The plug-in's static state must already be fresh.
    RunLog run(const PluginUnderTest& plugin, AnswerSource& source);

    void scriptRegister(ScriptModule module, ScriptFunction function);
    void scriptUnregister(ScriptModule module);
    void scriptWait(uint32_t milliseconds);
    void nativeInit(uint64_t hash);
    void nativePush64(uint64_t value);
    uint64_t* nativeCall();
    uint64_t* getGlobalPtr(int32_t index);
    int32_t worldGetAllPeds(int32_t* peds, int32_t capacity);
    uint32_t tickCount() const { return tickClock_; }
    int32_t crtRand() { return source_->crtRand(); }

private:
    struct Remembered {
        Cells cells;
        uint64_t frame = 0;
    };

    [[noreturn]] void broken(const std::string& rule) const;
    void reset(const PluginUnderTest& plugin, AnswerSource& source);
    void loadPlugin();
    void runFrames();
    void unloadPlugin();
    bool beginFrame(uint64_t frame);

    const Cells& ask(const Question& question);
    Question questionOf() const;
    void checkArguments(const sim::NativeDef& def) const;
    void checkPointer(PointerUse use, uint64_t address);
    uint64_t* answerPlainly();
    uint64_t* writeThrough(PointerUse use, uint64_t address);
    void hearSpeech();
    std::string readText(uint64_t address, const char* what) const;
    void endTick();

    const PluginUnderTest* plugin_ = nullptr;
    AnswerSource* source_ = nullptr;
    sim::UcontextScript fiber_;
    RunLog log_;

    RunStart start_;
    uint32_t gameClock_ = 0;
    uint32_t tickClock_ = 0;
    uint64_t frame_ = 0;
    bool carry_ = false;
    bool onScript_ = false;
    uint32_t lastWaitMs_ = 0;

    int registrations_ = 0;
    int unregistrations_ = 0;
    ScriptModule registeredModule_ = nullptr;
    ScriptModule unregisteredModule_ = nullptr;
    ScriptFunction script_ = nullptr;

    uint64_t pedPairs_ = 0;
    bool callOpen_ = false;
    uint64_t callHash_ = 0;
    std::vector<uint64_t> args_;
    uint64_t results_[4] = {};

    std::unordered_map<Question, Remembered, QuestionHash> answers_;
    PedList pedList_;
    uint64_t pedListFrame_ = 0;
    bool pedListKnown_ = false;
    std::unordered_map<int32_t, Remembered> globalAnswers_;
    std::unordered_map<int32_t, uint64_t> globalCells_;
    std::vector<const void*> weaponCells_;

    bool tickPlayerKnown_ = false;
    int32_t tickPlayerPed_ = 0;
    std::vector<SpokenLine> tickLines_;
};

// The host the script host's functions answer for while a run is on.
FuzzHost* currentHost();

}  // namespace fuzz
