// The receiving end of the plug-in's explain hooks (Linux build only): which block of the
// tick is running, and for the blocks asked about, what stopped each of them in every tick.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "emulator/run_loop.h"
#include "emulator/world.h"

namespace sim {

// Attached to the stand-in as an observer of the explain hooks.
class WhyRecorder : public RunObserver {
public:
    WhyRecorder() = default;
    // For a recorder fed by hand; attached to a run, it reads the running world.
    explicit WhyRecorder(const World& world) : world_(&world) {}
    // The names the scenario gave hashes, for the stops that show one.
    explicit WhyRecorder(const std::map<uint32_t, std::string>* hashNames) : hashNames_(hashNames) {}

    void runStarted(const StandIn& host, const PluginLoader& loader) override;
    std::string runEnded(const StandIn& host, RunResult& result) override;

    void blockEntered(const StandIn& host, int32_t number) override;
    void pedScanned(int32_t ped) override { this->ped(ped); }
    void pairScanned(int32_t first, int32_t second) override { pair(first, second); }
    void scanEnded() override { scanEnd(); }
    void pathTaken(const char* line) override { path(line); }
    void testMade(const char* stop, bool holds, double first, double second) override { test(stop, holds, first, second); }

    // The blocks whose every tick gets a verdict; none unless asked.
    void watch(std::set<int32_t> blocks) { watched_ = std::move(blocks); }
    // Also keep every test the watched blocks make, in their asking order.
    void collectTests() { collecting_ = true; }

    void enterBlock(int32_t number, uint64_t tick, uint32_t offsetMs);
    void ped(int32_t handle);
    void pair(int32_t first, int32_t second);
    void scanEnd();
    void path(const char* line);
    void test(const char* stop, bool holds, double first, double second);
    // Closes the block that is running; call once the run is over.
    void finish();

    const std::vector<BlockVerdict>& verdicts() const { return verdicts_; }
    std::vector<TestSeen> testsSeen() const;

private:
    enum class Subject { none, ped, pair };
    struct Made {
        const char* stop;
        double values[2];
    };
    struct Attempt {
        Subject subject = Subject::none;
        int32_t first = 0;
        int32_t second = 0;
        int32_t passed = 0;
        const char* stop = nullptr;
        double values[2] = {};
        std::vector<Made> made;  // every test up to the stop, kept only when collecting
    };

    void consider(const Attempt& attempt);
    void learnOrder(const Attempt& attempt);
    void startPart();
    void closePart();
    void startSubject(Subject subject, int32_t first, int32_t second);
    std::string name(int32_t handle) const;
    std::string describe(const Attempt& attempt) const;
    bool listsNoPeds() const;
    bool isPlayersPed(const Attempt& attempt) const;

    const World* world_ = nullptr;
    const std::map<uint32_t, std::string>* hashNames_ = nullptr;
    bool collecting_ = false;
    std::vector<Made> gatesMade_;   // the tests made before the block's scan began
    std::vector<Made> outerMade_;   // those the outer ped of the pairs now scanned made
    std::vector<TestSeen> order_;  // every watched block's ways, each in its asking order
    std::set<int32_t> watched_;
    int32_t block_ = 0;
    bool active_ = false;
    uint64_t tick_ = 0;
    uint32_t offsetMs_ = 0;
    uint32_t tickStartMs_ = 0;
    const char* path_ = nullptr;
    int32_t gatesPassed_ = 0;  // the tests passed before the block's scan began
    bool scanning_ = false;
    int32_t outerPassed_ = -1;  // the tests the outer ped of the pairs now scanned passed; -1 for none
    Attempt current_;
    Attempt best_;
    bool haveBest_ = false;
    std::vector<BlockVerdict> verdicts_;
};

// Fills a stop's `{}`, `{u}` (an int32 clock read as unsigned) and `{x}` (a hash, by the
// name the scenario gave it where there is one) places, and leaves out its `[value]` mark.
std::string formatStop(const char* stop, const double values[2],
                       const std::map<uint32_t, std::string>* hashNames = nullptr);
// The shared value a stop's `[value]` mark names; empty for none.
std::string followedValue(const char* stop);
// Merges the tests of one run into those of others, keeping each way's asking order.
void mergeTestsSeen(std::vector<TestSeen>& into, const std::vector<TestSeen>& from);

}  // namespace sim
