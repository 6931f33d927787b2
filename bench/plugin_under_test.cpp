#include "bench/plugin_under_test.h"

#include "core/speech.h"

extern "C" int32_t cached_drawlEntry(ScriptModule module, uint32_t reason);
extern "C" int32_t nocache_drawlEntry(ScriptModule module, uint32_t reason);
extern SpeechRequest cached_speechRequest, cached_secondRequest;
extern SpeechRequest nocache_speechRequest, nocache_secondRequest;

namespace bench {

namespace {

char gModuleTag;  // stands for the DLL's module handle
constexpr int kMaxSettleTicks = 400;
}  // namespace

const PluginCopy& cachedCopy() {
    static const PluginCopy copy{"cached", cached_drawlEntry, &cached_speechRequest, &cached_secondRequest};
    return copy;
}

const PluginCopy& uncachedCopy() {
    static const PluginCopy copy{"uncached", nocache_drawlEntry, &nocache_speechRequest, &nocache_secondRequest};
    return copy;
}

PluginUnderTest::PluginUnderTest(const PluginCopy& copy, const sim::Scenario& world)
    : copy_(copy), standIn_(world) {
    answerLive(standIn_, nullptr);
    standIn_.applyDueChanges();
    standIn_.setSpeechRecords(copy.mainRecord, copy.secondRecord);
    copy_.entry(&gModuleTag, 1);
}

PluginUnderTest::~PluginUnderTest() {
    // Another copy may have used the host functions last, so they are pointed back before this
    // copy's entry is called with 0.
    answerLive(standIn_, nullptr);
    copy_.entry(&gModuleTag, 0);
}

// One tick, up to its closing wait; with the game moving, each wait lets its frames pass.
bool PluginUnderTest::liveTick(bool gameMoves, std::string& error, const WorldMotion* motion) {
    // A tick may hold several waits; the one of 0 ms closes it.
    do {
        standIn_.setOnScript(true);
        script_.resume();
        standIn_.setOnScript(false);
        if (!standIn_.error().empty()) {
            error = standIn_.error();
            return false;
        }
        if (gameMoves) {
            const uint64_t waitEnd = standIn_.offsetMs() + standIn_.pendingWaitMs();
            // Advances at least one frame, so time passes even on the closing wait of 0 ms.
            do {
                standIn_.advanceFrame();
                if (motion) motion->apply(standIn_.world(), standIn_.offsetMs());
            } while (standIn_.offsetMs() < waitEnd);
        }
    } while (standIn_.pendingWaitMs() != 0);
    return true;
}

// Started here, not on construction: a ucontext knows its function only until its first
// resume, so two copies must not be started before either runs.
void PluginUnderTest::startScript() {
    // Needs the entry to have registered its script, which the constructor sees to.
    script_.start(standIn_.registeredScript());
    standIn_.attachContext(&script_);
}

bool PluginUnderTest::movingTick(const WorldMotion& motion, TickRecord& record, std::string& error) {
    answerLive(standIn_, &record);
    const bool ran = liveTick(true, error, &motion);
    // Stops the recording, so later calls don't end up in the caller's record.
    answerLive(standIn_, nullptr);
    return ran;
}

bool PluginUnderTest::warmUp(std::string& error) {
    answerLive(standIn_, nullptr);
    startScript();
    while (standIn_.offsetMs() < standIn_.stage().durationMs) {
        if (!liveTick(true, error)) return false;
    }
    return true;
}

bool PluginUnderTest::settle(std::string& error) {
    TickRecord previous;
    for (int i = 0; i < kMaxSettleTicks; ++i) {
        TickRecord current;
        answerLive(standIn_, &current);
        if (!liveTick(false, error)) return false;
        // The first tick has nothing to be compared with. Equality covers arguments, answers,
        // written bytes, waits and random draws, so replaying this tick over and over matches what
        // the script asks.
        if (i > 0 && current == previous) {
            steady_ = std::move(current);
            answerLive(standIn_, nullptr);
            return true;
        }
        previous = std::move(current);
    }
    answerLive(standIn_, nullptr);
    error = std::string(copy_.name) + ": no two ticks in a row alike after " + std::to_string(kMaxSettleTicks);
    return false;
}

void PluginUnderTest::startReplay(const TickRecord& record) { answerFromRecord(record, script_); }

void PluginUnderTest::replayTick() {
    rewindReplay();
    // The mismatch check ends the loop when the script has left the record and might not reach a
    // wait of 0 again.
    do script_.resume();
    while (lastWaitMs() != 0 && replayMismatch().empty());
}

}  // namespace bench
