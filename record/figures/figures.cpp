// drawl-record-figures: what a recording costs, kind by kind of record, for a benchmark
// world's steady tick (the calls, ped lists, global, tick counts, rand() values and waits of
// one tick of the plug-in as it ships), written tick after tick through the recording's
// writer with a chunk closed every second. The game either stands still, so every tick asks
// and hears the same, or moves: every float the game answers or the plug-in hands it changes
// each tick. A kind's deflated cost is what the file grows by when its records are added to
// all the others' ("deflated"), and what a file of its records alone grows by ("alone").
//
// The steady tick keeps each kind in its own order, so the tick is written as the snapshot's
// readings (tick counts, ped list, global), the calls with the waits among them where they
// came, and the rand() values before the last wait; the global's index is not kept, so 0.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/plugin_under_test.h"
#include "bench/worlds.h"
#include "record/chunk.h"
#include "record/recording_file.h"
#include "record/writer.h"
#include "scenario/scenario.h"

namespace {

const char* const kUsage = R"(usage: drawl-record-figures [--world=NAME] [--ticks=N] [--moving] [--write=DIR]

Writes the benchmark world's steady tick (default pool_battle) N times (default 600, ten
seconds at 60 a second) through the recording's writer and prints, per kind of record, how
many a tick holds and what each costs before and after deflating. --moving changes every
float the game answers each tick; --write also leaves the recording's files in DIR.
)";

enum Kind { kCall, kPeds, kGlobal, kTickCount, kRand, kWait, kTickEnd, kKinds };
const char* const kKindNames[kKinds] = {"host call", "ped list", "global", "tick count", "rand()", "wait", "tick end"};

struct Options {
    std::string world = "pool_battle";
    uint32_t ticks = 600;
    bool moving = false;
    std::string writeTo;
};

constexpr uint32_t kTicksPerSecond = 60;

// Adds up what reaches the file, and hands it on to the file when asked to.
struct Tally : recording::ChunkSink {
    recording::ChunkSink* alsoTo = nullptr;
    size_t bytes = 0;
    std::vector<uint8_t> stored;
    bool start(const recording::RecordingStart& start) override {
        bytes += recording::encodeFileHeader({recording::kFormatVersion, start.drawlVersion, start.startedAt, 0}).size();
        return !alsoTo || alsoTo->start(start);
    }
    bool put(const recording::ChunkInfo& chunk, std::vector<uint8_t>& plain) override {
        stored.clear();
        if (!recording::encodeChunk(chunk.kind, chunk.sequence, plain, stored)) return false;
        bytes += stored.size();
        return !alsoTo || alsoTo->put(chunk, plain);
    }
};

// Every kind, all but one, or one alone.
struct KindsKept {
    enum { all, allBut, alone } which = all;
    int kind = -1;
    bool keeps(int other) const { return which == all || (which == allBut) != (other == kind); }
};

struct KindCounts {
    size_t records[kKinds] = {};
    size_t plainBytes[kKinds] = {};
};

uint64_t littleEndian(const uint8_t* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

// A float's bits, moved by the tick when the game moves.
uint64_t moved(uint64_t bits, uint32_t tick, bool moving) {
    return moving ? static_cast<uint32_t>(bits + tick) : bits;
}

class TickWriter {
public:
    TickWriter(recording::Writer& writer, const bench::TickRecord& tick, bool moving, const KindsKept& kept)
        : writer_(writer), tick_(tick), moving_(moving), kept_(kept) {}

    void writeTick(uint32_t index) {
        for (uint32_t value : tick_.tickCounts) {
            put(kTickCount, [&] { writer_.tickCount(value + index * 1000 / kTicksPerSecond); });
        }
        for (size_t list = 0; list < tick_.pedLists.size(); ++list) {
            const recording::PedList peds{1024, tick_.pedCounts[list], tick_.pedLists[list]};
            put(kPeds, [&] { writer_.pedList(peds); });
        }
        for (uint64_t value : tick_.globals) put(kGlobal, [&] { writer_.globalRead({0, false, value}); });
        size_t call = 0;
        for (size_t wait = 0; wait < tick_.waitMs.size(); ++wait) {
            for (; call < tick_.callsBeforeWait[wait]; ++call) put(kCall, [&] { writeCall(tick_.calls[call], index); });
            if (wait + 1 == tick_.waitMs.size()) {
                for (int32_t value : tick_.rands) put(kRand, [&] { writer_.rand(value); });
            }
            put(kWait, [&] { writer_.scriptWait(tick_.waitMs[wait]); });
        }
        put(kTickEnd, [&] { writer_.tickEnd(); });
    }

    const KindCounts& counts() const { return counts_; }

private:
    template <typename Write>
    void put(Kind kind, Write write) {
        if (!kept_.keeps(kind)) return;
        const uint64_t before = writer_.recordBytes();
        write();
        ++counts_.records[kind];
        counts_.plainBytes[kind] += writer_.recordBytes() - before;
    }

    recording::PointerPlace placeOf(std::string_view type, uint64_t address) {
        if (type == "Hash*") {
            const auto slot = weaponSlots_.emplace(address, static_cast<uint32_t>(weaponSlots_.size())).first;
            return {recording::Place::weaponSlot, slot->second};
        }
        if (type == "Entity*") return {recording::Place::aimTarget, 0};
        if (type == "Any*") return {recording::Place::speechRequest, 0};
        return {recording::Place::stack, 0};
    }

    void writeCall(const bench::RecordedCall& recorded, uint32_t index) {
        const GameFunction& function = *gameFunctionOf(recorded.hash);
        const recording::FunctionShape& shape = recording::kShapes[static_cast<size_t>(&function - kGameFunctions)];
        recording::Argument arguments[recording::kMostParameters];
        recording::Answer answer{recorded.hostGaveNull, static_cast<uint8_t>(recording::answerCellsOf(shape)), {}};
        size_t cell = 0;
        for (; cell < shape.resultCells; ++cell) {
            const bool isFloat = std::strcmp(function.returns, "float") == 0 || std::strcmp(function.returns, "Vector3") == 0;
            answer.cells[cell] = isFloat ? moved(recorded.cells[cell], index, moving_) : recorded.cells[cell];
        }
        for (size_t i = 0; i < shape.parameterCount; ++i) {
            const std::string_view type = parameterType(function, i);
            const uint64_t pushed = recorded.args[i];
            if (shape.kinds[i] == recording::ArgKind::value) arguments[i].value = type == "float" ? moved(pushed, index, moving_) : pushed;
            if (shape.kinds[i] == recording::ArgKind::text) arguments[i].text = reinterpret_cast<const char*>(pushed);
            if (shape.kinds[i] != recording::ArgKind::place) continue;
            arguments[i].to = placeOf(type, pushed);
            const size_t cellBytes = recorded.written.size() / std::max<size_t>(shape.cellsWritten[i], 1);
            for (size_t w = 0; w < shape.cellsWritten[i]; ++w, ++cell) {
                answer.cells[cell] = littleEndian(recorded.written.data() + w * cellBytes, std::min<size_t>(cellBytes, 4));
            }
        }
        writer_.call(function, std::span(arguments, shape.parameterCount), answer);
    }

    recording::Writer& writer_;
    const bench::TickRecord& tick_;
    bool moving_;
    KindsKept kept_;
    KindCounts counts_;
    std::map<uint64_t, uint32_t> weaponSlots_;
};

struct Run {
    size_t fileBytes = 0;
    KindCounts counts;
    std::string failure;
};

Run writeRecording(const bench::TickRecord& tick, const Options& options, const KindsKept& kept,
                   recording::ChunkSink* files) {
    Tally tally;
    tally.alsoTo = files;
    recording::Writer writer(tally);
    TickWriter ticks(writer, tick, options.moving, kept);
    writer.keyframe(0, recording::localCalendarTime(std::time(nullptr)), {});
    for (uint32_t index = 0; index < options.ticks; ++index) {
        ticks.writeTick(index);
        if ((index + 1) % kTicksPerSecond == 0) writer.closeChunk();
    }
    writer.finish();
    return {tally.bytes, ticks.counts(), writer.failure()};
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--world=", 0) == 0) options.world = arg.substr(8);
        else if (arg.rfind("--ticks=", 0) == 0) options.ticks = static_cast<uint32_t>(std::stoul(arg.substr(8)));
        else if (arg == "--moving") options.moving = true;
        else if (arg.rfind("--write=", 0) == 0) options.writeTo = arg.substr(8);
        else return false;
    }
    return options.ticks > 0;
}

bool steadyTickOf(const std::string& name, bench::TickRecord& tick) {
    for (const bench::BenchWorld& world : bench::benchWorlds()) {
        if (world.name != name) continue;
        const sim::Scenario scenario = sim::parseScenario(bench::worldScenario(world), world.name);
        bench::PluginUnderTest plugin(bench::cachedCopy(), scenario);
        std::string error;
        if (!plugin.warmUp(error) || !plugin.settle(error)) {
            std::fprintf(stderr, "drawl-record-figures: %s: %s\n", name.c_str(), error.c_str());
            return false;
        }
        tick = plugin.steadyTick();
        return true;
    }
    std::fprintf(stderr, "drawl-record-figures: no world %s\n", name.c_str());
    return false;
}

// `empty` is a file of no records, from which the kinds alone count.
void printFigures(const Options& options, const Run& all, const Run& empty, const std::vector<Run>& without,
                  const std::vector<Run>& alone) {
    const double ticks = options.ticks;
    const double seconds = ticks / kTicksPerSecond;
    std::printf("%s, %u ticks, the game %s: %zu bytes, %.0f bytes a second, %.1f MB in 15 minutes\n",
                options.world.c_str(), options.ticks, options.moving ? "moving" : "standing still", all.fileBytes,
                all.fileBytes / seconds, all.fileBytes / seconds * 900 / 1e6);
    std::printf("%-11s %9s %12s %10s %10s %15s\n", "record", "per tick", "plain bytes", "deflated", "alone",
                "deflated B/s");
    for (int kind = 0; kind < kKinds; ++kind) {
        const size_t records = all.counts.records[kind];
        if (records == 0) continue;
        const double deflated = double(all.fileBytes) - double(without[kind].fileBytes);
        const double deflatedAlone = double(alone[kind].fileBytes) - double(empty.fileBytes);
        std::printf("%-11s %9.1f %12.2f %10.3f %10.3f %15.0f\n", kKindNames[kind], records / ticks,
                    all.counts.plainBytes[kind] / double(records), deflated / records, deflatedAlone / records,
                    deflated / seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    bench::TickRecord tick;
    if (!steadyTickOf(options.world, tick)) return 1;
    recording::RecordingFile files(options.writeTo);
    const Run all = writeRecording(tick, options, {}, options.writeTo.empty() ? nullptr : &files);
    if (!all.failure.empty()) {
        std::fprintf(stderr, "drawl-record-figures: the writer stopped: %s\n", all.failure.c_str());
        return 1;
    }
    const Run empty = writeRecording(tick, options, {KindsKept::alone, kKinds}, nullptr);
    std::vector<Run> without, alone;
    for (int kind = 0; kind < kKinds; ++kind) {
        without.push_back(writeRecording(tick, options, {KindsKept::allBut, kind}, nullptr));
        alone.push_back(writeRecording(tick, options, {KindsKept::alone, kind}, nullptr));
    }
    printFigures(options, all, empty, without, alone);
    return 0;
}
