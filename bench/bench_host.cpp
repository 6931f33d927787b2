#include "bench/bench_host.h"

#include <cstring>

#include "host/game_functions.h"

namespace bench {

namespace {

// Natives the game answers by writing through their second argument, and how many bytes.
struct PointerWrite {
    uint64_t hash;
    size_t bytes;
};
constexpr PointerWrite kPointerWrites[] = {
    {hashOf("GET_CURRENT_PED_WEAPON"), 4},               // into a cell
    {hashOf("GET_ENTITY_PLAYER_IS_FREE_AIMING_AT"), 4},
    {hashOf("GET_PED_LAST_WEAPON_IMPACT_COORD"), 24},    // three cells
};

// Zero for a native not in the table, which nativeCall takes to mean there is no written memory to
// record.
size_t bytesWritten(uint64_t hash) {
    for (const PointerWrite& write : kPointerWrites) {
        if (write.hash == hash) return write.bytes;
    }
    return 0;
}

void* pointerArgument(const uint64_t* args) { return reinterpret_cast<void*>(static_cast<uintptr_t>(args[1])); }

enum class Mode { live, replay };

struct Live {
    sim::StandIn* standIn = nullptr;
    TickRecord* record = nullptr;
};

// A recorded call laid out flat for the replay.
struct ReplayCall {
    uint64_t hash;
    uint64_t cells[3];
    uint32_t argCount;
    uint32_t writtenBytes;
    // Points into the TickRecord's own bytes, so the record must stay alive and unchanged while it
    // is replayed.
    const uint8_t* written;
    bool hostGaveNull;
};

// Replay does as little as a host can: it checks the hash and hands back the recorded cells.
struct Replay {
    const TickRecord* record = nullptr;
    sim::ScriptContext* context = nullptr;
    std::vector<ReplayCall> calls;
    // Each kind of answer has its own cursor, because the record keeps no order between kinds,
    // apart from the call count stored at each wait.
    size_t call = 0, wait = 0, peds = 0, global = 0, tickCount = 0, rand = 0;
    uint64_t args[16] = {};
    size_t argCount = 0;
    uint64_t globalCell = 0;
    bool writesBack = true;
    std::string mismatch;
};

Mode gMode = Mode::live;
Live gLive;
Replay gReplay;
uint32_t gLastWaitMs = 0;
const uint64_t kZeroCells[3] = {};

// Keeps the first difference, since the later ones usually follow from it.
void mismatch(const std::string& what) {
    if (gReplay.mismatch.empty()) gReplay.mismatch = what;
}

// Past the end it notes a mismatch and returns a zero value, so the plug-in can run on to its next
// wait, where replayTick stops.
template <typename T>
T next(const std::vector<T>& values, size_t& at, const char* what) {
    if (at < values.size()) return values[at++];
    mismatch(std::string("the plug-in asked for more ") + what + " than the recorded tick");
    return T{};
}

const uint64_t* replayCall() {
    // After any mismatch the cursor stands still and each further call gets zeros, as the recorded
    // answers no longer belong to the questions. The message set here is then dropped in favour of
    // the first one.
    if (gReplay.call >= gReplay.calls.size() || !gReplay.mismatch.empty()) {
        mismatch("the plug-in made more native calls than the recorded tick");
        return kZeroCells;
    }
    const ReplayCall& call = gReplay.calls[gReplay.call++];
    if (gReplay.argCount != call.argCount) mismatch("a native call with another argument count");
    if (call.writtenBytes && gReplay.writesBack) {
        // The bytes go to the address pushed in this replay, not the recorded one, so the plug-in
        // finds them where it looks now.
        std::memcpy(pointerArgument(gReplay.args), call.written, call.writtenBytes);
    }
    return call.hostGaveNull ? nullptr : call.cells;
}

// Valid between nativeInit and the next nativeInit with a record set; without an opened call there
// is no last element.
RecordedCall& recordedCall() { return gLive.record->calls.back(); }

}  // namespace

void answerLive(sim::StandIn& standIn, TickRecord* record) {
    gMode = Mode::live;
    gLive = Live{&standIn, record};
}

void answerFromRecord(const TickRecord& record, sim::ScriptContext& context) {
    gMode = Mode::replay;
    // A fresh Replay also clears an earlier mismatch, which rewindReplay leaves in place.
    gReplay = Replay{};
    gReplay.record = &record;
    gReplay.context = &context;
    for (const RecordedCall& call : record.calls) {
        // Flattened once here, so that a replayed call costs an index step and a few compares
        // instead of a walk through nested vectors.
        gReplay.calls.push_back({call.hash, {call.cells[0], call.cells[1], call.cells[2]},
                                 static_cast<uint32_t>(call.args.size()), static_cast<uint32_t>(call.written.size()),
                                 call.written.data(), call.hostGaveNull});
    }
}

void rewindReplay() {
    gReplay.call = gReplay.wait = gReplay.peds = gReplay.global = gReplay.tickCount = gReplay.rand = 0;
}

void replayCallsAlone() {
    rewindReplay();
    // The arguments pushed below are just 0, 1, 2 and so on, so the second one is no address to
    // write to.
    gReplay.writesBack = false;
    for (const ReplayCall& call : gReplay.calls) {
        nativeInit(call.hash);
        for (uint32_t i = 0; i < call.argCount; ++i) nativePush64(i);
        nativeCall();
    }
    gReplay.writesBack = true;
}

uint32_t lastWaitMs() { return gLastWaitMs; }
const std::string& replayMismatch() { return gReplay.mismatch; }

}  // namespace bench

using bench::gLive;
using bench::gMode;
using bench::gReplay;
using bench::Mode;

extern "C" {

void scriptRegister(ScriptModule module, ScriptFunction function) { gLive.standIn->scriptRegister(module, function); }
void scriptUnregister(ScriptModule module) { gLive.standIn->scriptUnregister(module); }

void scriptWait(uint32_t milliseconds) {
    // Set in both modes; replayTick reads it after each resume to see whether the tick has ended.
    bench::gLastWaitMs = milliseconds;
    if (gMode == Mode::replay) {
        const uint32_t expected = bench::next(gReplay.record->waitMs, gReplay.wait, "waits");
        if (expected != milliseconds) bench::mismatch("a wait of another length");
        // Control goes back to replayTick here, and the script continues from this point at its
        // next resume.
        gReplay.context->yieldToHost();
        return;
    }
    if (gLive.record) {
        gLive.record->waitMs.push_back(milliseconds);
        gLive.record->callsBeforeWait.push_back(gLive.record->calls.size());
    }
    gLive.standIn->scriptWait(milliseconds);
}

void nativeInit(uint64_t hash) {
    if (gMode == Mode::replay) {
        // Compares without moving the cursor, which replayCall advances. A call past the record's
        // end is left for replayCall to report.
        if (gReplay.call < gReplay.calls.size() && gReplay.calls[gReplay.call].hash != hash) {
            bench::mismatch("another native");
        }
        gReplay.argCount = 0;
        return;
    }
    if (gLive.record) {
        gLive.record->calls.emplace_back();
        gLive.record->calls.back().hash = hash;
    }
    gLive.standIn->nativeInit(hash);
}

void nativePush64(uint64_t value) {
    if (gMode == Mode::replay) {
        // Arguments past the sixteenth are counted but not stored, so the count check in
        // replayCall still sees them.
        if (gReplay.argCount < std::size(gReplay.args)) gReplay.args[gReplay.argCount] = value;
        ++gReplay.argCount;
        return;
    }
    if (gLive.record) bench::recordedCall().args.push_back(value);
    gLive.standIn->nativePush64(value);
}

uint64_t* nativeCall() {
    if (gMode == Mode::replay) return const_cast<uint64_t*>(bench::replayCall());
    uint64_t* cells = gLive.standIn->nativeCall();
    if (!gLive.record) return cells;
    bench::RecordedCall& call = bench::recordedCall();
    // Kept apart from the cells, which stay zero in this case, so that replay can return null
    // again rather than a pointer to zeros.
    call.hostGaveNull = cells == nullptr;
    if (cells) std::memcpy(call.cells, cells, sizeof call.cells);
    if (const size_t bytes = bench::bytesWritten(call.hash)) {
        const auto* written = static_cast<const uint8_t*>(bench::pointerArgument(call.args.data()));
        call.written.assign(written, written + bytes);
    }
    return cells;
}

uint64_t* getGlobalPtr(int32_t index) {
    if (gMode == Mode::replay) {
        // The one cell is overwritten by the next request, so a pointer returned earlier then
        // shows the newer value.
        gReplay.globalCell = bench::next(gReplay.record->globals, gReplay.global, "globals");
        return &gReplay.globalCell;
    }
    uint64_t* cell = gLive.standIn->getGlobalPtr(index);
    if (gLive.record) gLive.record->globals.push_back(cell ? *cell : 0);
    return cell;
}

int32_t worldGetAllPeds(int32_t* peds, int32_t capacity) {
    if (gMode == Mode::replay) {
        // Taken before next() moves the cursor, so the count and the list come from the same
        // request.
        const size_t at = gReplay.peds;
        const int32_t count = bench::next(gReplay.record->pedCounts, gReplay.peds, "ped lists");
        if (at < gReplay.record->pedLists.size()) {
            const std::vector<int32_t>& listed = gReplay.record->pedLists[at];
            std::memcpy(peds, listed.data(), listed.size() * sizeof listed[0]);
        }
        return count;
    }
    const int32_t count = gLive.standIn->worldGetAllPeds(peds, capacity);
    if (gLive.record) {
        // The count may be negative or exceed the buffer, so it is clamped for the copy while the
        // raw value is recorded as returned: 300 with a capacity of 256 stores 256 handles and the
        // count 300.
        const int32_t written = std::min(std::max(count, 0), capacity);
        gLive.record->pedLists.emplace_back(peds, peds + written);
        gLive.record->pedCounts.push_back(count);
    }
    return count;
}

uint32_t GetTickCount() {
    if (gMode == Mode::replay) return bench::next(gReplay.record->tickCounts, gReplay.tickCount, "tick counts");
    const uint32_t now = gLive.standIn->tickCount();
    if (gLive.record) gLive.record->tickCounts.push_back(now);
    return now;
}

// Draws are recorded like any other answer, so a replayed tick takes the same random branches as
// the recorded one.
int rand() noexcept {
    if (gMode == Mode::replay) return bench::next(gReplay.record->rands, gReplay.rand, "rand() draws");
    const int32_t value = gLive.standIn->crtRand();
    if (gLive.record) gLive.record->rands.push_back(value);
    return value;
}

}  // extern "C"
