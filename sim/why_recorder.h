// The receiving end of the plug-in's explain hooks (Linux build only): which block of the
// tick is running, and for the blocks asked about, what stopped each of them in every tick.
#pragma once

#include <cstdint>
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

    void enterBlock(int32_t number, uint64_t tick, uint32_t offsetMs);
    void ped(int32_t handle);
    void pair(int32_t first, int32_t second);
    void scanEnd();
    void path(const char* line);
    void test(const char* stop, bool holds, double first, double second);
    // Closes the block that is running; call once the run is over.
    void finish();

    const std::vector<BlockVerdict>& verdicts() const { return verdicts_; }

private:
    enum class Subject { none, ped, pair };
    struct Attempt {
        Subject subject = Subject::none;
        int32_t first = 0;
        int32_t second = 0;
        int32_t passed = 0;
        const char* stop = nullptr;
        double values[2] = {};
    };

    void consider(const Attempt& attempt);
    void startPart();
    void closePart();
    void startSubject(Subject subject, int32_t first, int32_t second);
    std::string name(int32_t handle) const;
    std::string describe(const Attempt& attempt) const;
    bool listsNoPeds() const;

    const World* world_ = nullptr;
    std::set<int32_t> watched_;
    int32_t block_ = 0;
    bool active_ = false;
    uint64_t tick_ = 0;
    uint32_t offsetMs_ = 0;
    const char* path_ = nullptr;
    int32_t gatesPassed_ = 0;  // the tests passed before the block's scan began
    bool scanning_ = false;
    int32_t outerPassed_ = -1;  // the tests the outer ped of the pairs now scanned passed; -1 for none
    Attempt current_;
    Attempt best_;
    bool haveBest_ = false;
    std::vector<BlockVerdict> verdicts_;
};

// Fills a stop's `{}`, `{u}` (an int32 clock read as unsigned) and `{x}` (a hash) places.
std::string formatStop(const char* stop, const double values[2]);

}  // namespace sim
