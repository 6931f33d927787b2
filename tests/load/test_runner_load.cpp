// The runner under load: memory that does not grow with the length of a run, ped lookups whose
// work does not grow with the crowd, and big files that load fast. Lookups are held to a count
// of the records they touch, not to a time, so a loaded machine cannot fail them; the memory
// and loading bounds are generous. What they catch is growth per frame and cost per ped squared.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "emulator/linux/linux_platform.h"
#include "emulator/run_observer.h"
#include "emulator/stand_in.h"
#include "scenario/scenario.h"
#include "emulator/world.h"

namespace {

// The most memory a freshly forked child needed to run the scenario and hand its result back.
long childPeakKb(const std::string& json) {
    const sim::Scenario scenario = sim::parseScenario(json, "<load test>");
    const pid_t child = fork();
    if (child == 0) {
        const std::string text = sim::serializeResult(sim::runLinkedPlugin(scenario, {}));
        _exit(text.empty() ? 1 : 0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return usage.ru_maxrss;
}

std::string quietWorld(uint64_t frames) {
    return R"({"name": "quiet", "duration_ms": )" + std::to_string(frames * 1000) + R"(, "frame_ms": [1000]})";
}

TEST(RunnerUnderLoad, MemoryDoesNotGrowWithTheLengthOfARun) {
    // Ten times the frames: a record kept per frame (a host call, a serialized line) would add
    // some 40 MB over 270000 frames.
    const long shortRunKb = childPeakKb(quietWorld(30000));
    const long longRunKb = childPeakKb(quietWorld(300000));
    EXPECT_LT(longRunKb - shortRunKb, 8 * 1024) << "30000 frames: " << shortRunKb << " KB, 300000 frames: " << longRunKb << " KB";
    EXPECT_LT(longRunKb, 200 * 1024);
}

sim::World crowd(int32_t peds) {
    sim::World world;
    world.player.handle = sim::kPlayerHandle;
    for (int32_t i = 0; i < peds; ++i) {
        sim::SimPed ped;
        ped.id = "p" + std::to_string(i);
        ped.handle = *world.handles.forPed();
        world.addPed(ped);
    }
    return world;
}

// The records a million lookups by handle and by id touch, spread over the whole crowd.
uint64_t lookupWork(int32_t peds) {
    const sim::World world = crowd(peds);
    int64_t found = 0;
    for (int64_t i = 0; i < 1000000; ++i) {
        const auto n = static_cast<int32_t>(i * 7919 % peds);
        found += world.pedByHandle(sim::kFirstPedHandle + 4 * n) != nullptr;
        found += world.handleOf("p" + std::to_string(n % 64)) != 0;
    }
    EXPECT_EQ(found, 2000000);
    return world.lookupWork();
}

TEST(RunnerUnderLoad, APedLookupTouchesNoMoreInACrowdOfTenThousandThanInOneOfTen) {
    const uint64_t small = lookupWork(10);
    const uint64_t large = lookupWork(10000);
    // Building the index once is all the crowd may add; a scan of the list would touch a
    // thousand times as many records.
    EXPECT_LT(large, small + small / 10) << "10 peds: " << small << " records, 10000 peds: " << large;
}

// Reads, when a run ends, how many records its lookups touched and how many natives it answered.
class LookupWatcher : public sim::RunObserver {
public:
    std::string runEnded(const sim::StandIn& host, sim::RunResult&) override {
        work = host.world().lookupWork();
        calls = host.nativeCallCount();
        return {};
    }
    uint64_t work = 0;
    uint64_t calls = 0;
};

double lookupWorkPerCall(int32_t peds) {
    const std::string json = R"({"name": "crowd", "duration_ms": 20000, "peds": [{"id": "p", "copies": )" +
                             std::to_string(peds) + R"(, "pos": [50, 0, 0]}]})";
    LookupWatcher watcher;
    sim::RunOptions options;
    options.observers.push_back(&watcher);
    const sim::RunResult result = sim::runLinkedPlugin(sim::parseScenario(json, "<load test>"), options);
    EXPECT_EQ(result.error, "");
    EXPECT_GT(watcher.calls, static_cast<uint64_t>(peds));
    return static_cast<double>(watcher.work) / static_cast<double>(watcher.calls);
}

TEST(RunnerUnderLoad, TwiceTheCrowdCostsTheStandInNoMorePerNativeCall) {
    const double fiveHundred = lookupWorkPerCall(500);
    const double thousand = lookupWorkPerCall(1000);
    // The plug-in asks more of a bigger crowd, but each of its calls finds its ped as quickly; a
    // lookup that grew with the crowd would touch twice as many records per call.
    EXPECT_LT(thousand, fiveHundred * 1.25) << "records touched per native call: 500 peds " << fiveHundred
                                            << ", 1000 peds " << thousand;
}

std::string bigScenario() {
    nlohmann::json s = {{"name", "big"}, {"duration_ms", 600000}, {"peds", nlohmann::json::array()},
                        {"timeline", nlohmann::json::array()}};
    for (int i = 0; i < 2000; ++i) {
        s["peds"].push_back({{"id", "p" + std::to_string(i)}, {"pos", {i % 80, i / 80, 0}},
                             {"combat_with", i % 3 == 0 ? nlohmann::json({"player"}) : nlohmann::json::array()}});
    }
    for (int k = 0; k < 10000; ++k) {
        nlohmann::json entry = {{"at_ms", k * 50}};
        entry["peds"]["p" + std::to_string((k * 7919) % 2000)] = {{"pos", {k % 60, 0, 0}}, {"sees", {"player"}}};
        if (k % 4 == 0) entry["world"] = {{"bullets", {{k % 5, 0, 0}}}};
        if (k % 10 == 0) entry["player"] = {{"aim_target", "p" + std::to_string(k % 2000)}};
        if (k % 100 == 0) entry["add_peds"] = {{{"id", "late" + std::to_string(k)}, {"pos", {1, 2, 0}}}};
        if (k % 100 == 50) entry["remove_peds"] = {"late" + std::to_string(k - 50)};
        s["timeline"].push_back(entry);
    }
    return s.dump();
}

// The work of applying a scenario's timeline to its world, as a run does and as loading does
// to check it: the records the world's lookups were built from.
uint64_t recordsIndexedApplying(const sim::Scenario& scenario) {
    sim::World world = scenario.world;
    for (const sim::TimelineEntry& entry : scenario.timeline) sim::applyChanges(world, entry);
    return world.recordsIndexed();
}

TEST(RunnerUnderLoad, TenThousandChangesOverTwoThousandPedsIndexEachPedOnce) {
    const sim::Scenario scenario = sim::parseScenario(bigScenario(), "<load test>");
    EXPECT_EQ(scenario.timeline.size(), 10000u);
    EXPECT_EQ(scenario.world.peds.size(), 2000u);
    // Each ped, and each one added later, indexed once: a rebuild at every change would be
    // ten thousand times the crowd.
    EXPECT_LE(recordsIndexedApplying(scenario), scenario.world.peds.size() + scenario.timeline.size() / 100);
}

std::string pedsAddedThenRemoved(int peds) {
    nlohmann::json s = {{"name", "come and go"}, {"duration_ms", 2 * peds + 1000}, {"frame_ms", {1000}},
                        {"timeline", nlohmann::json::array()}};
    for (int i = 0; i < peds; ++i) {
        s["timeline"].push_back({{"at_ms", i}, {"add_peds", {{{"id", "p" + std::to_string(i)}, {"sees", {"player"}}}}}});
    }
    for (int i = 0; i < peds; ++i) s["timeline"].push_back({{"at_ms", peds + i}, {"remove_peds", {"p" + std::to_string(i)}}});
    return s.dump();
}

TEST(RunnerUnderLoad, PedsAddedAndRemovedOneByOneNeverRebuildTheLookups) {
    // Rebuilding them at every removal made 20000 peds come and go cost 200 million records.
    for (const int peds : {5000, 20000}) {
        const sim::Scenario scenario = sim::parseScenario(pedsAddedThenRemoved(peds), "<load test>");
        EXPECT_LE(recordsIndexedApplying(scenario), static_cast<uint64_t>(peds)) << peds << " peds";
    }
}

TEST(RunnerUnderLoad, AHundredThousandVehiclesAreFoundWithoutScanning) {
    constexpr int kVehicles = 100000;
    nlohmann::json s = {{"name", "traffic"}, {"duration_ms", 1000}, {"vehicles", nlohmann::json::array()}};
    for (int i = 0; i < kVehicles; ++i) s["vehicles"].push_back({{"id", "v" + std::to_string(i)}});
    const sim::Scenario scenario = sim::parseScenario(s.dump(), "<load test>");
    const sim::World world = scenario.world;  // a copy builds its lookups once
    int found = 0;
    for (int i = 0; i < kVehicles; ++i) {
        const sim::SimVehicle* vehicle = world.vehicleById("v" + std::to_string(i));
        found += vehicle && world.vehicleByHandle(vehicle->handle) == vehicle;
    }
    EXPECT_EQ(found, kVehicles);
    EXPECT_EQ(world.recordsIndexed(), static_cast<uint64_t>(kVehicles));
}

}  // namespace
