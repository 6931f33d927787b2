// The host functions for the benchmark: answered live by the stand-in (and recorded), or
// replayed from a recorded tick by a host that does no work, so the time measured is the
// plug-in's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/plugin_loader.h"
#include "emulator/stand_in.h"

namespace bench {

// One native call as the plug-in made it and as the stand-in answered it.
struct RecordedCall {
    uint64_t hash = 0;
    std::vector<uint64_t> args;
    bool hostGaveNull = false;
    uint64_t cells[3] = {};
    std::vector<uint8_t> written;  // what the game wrote through the pointer argument
    bool operator==(const RecordedCall&) const = default;
};

// Everything the host told the plug-in in one tick, each kind in its own order.
struct TickRecord {
    std::vector<RecordedCall> calls;
    std::vector<uint32_t> waitMs;            // the tick's waits, the last one 0
    std::vector<size_t> callsBeforeWait;     // how many calls came before each wait
    std::vector<std::vector<int32_t>> pedLists;
    std::vector<int32_t> pedCounts;          // what worldGetAllPeds returned
    std::vector<uint64_t> globals;
    std::vector<uint32_t> tickCounts;
    std::vector<int32_t> rands;
    bool operator==(const TickRecord&) const = default;
};

// The host functions answer from `standIn`; each call is added to `record` when given.
void answerLive(sim::StandIn& standIn, TickRecord* record);
// They answer from `record`, each wait handing control back through `context`.
void answerFromRecord(const TickRecord& record, sim::ScriptContext& context);
// Starts the record over, at the start of each replayed tick.
void rewindReplay();
// The last wait the plug-in asked for.
uint32_t lastWaitMs();
// Asks the replaying host the record's native calls, in order, as the plug-in would, but with
// nothing written back into the plug-in's memory.
void replayCallsAlone();
// Empty while the replayed plug-in asks what the record holds, in order.
const std::string& replayMismatch();

}  // namespace bench
