#include "bench/tick_counts.h"

#include <set>
#include <utility>
#include <vector>

#include "host/game_functions.h"

namespace bench {

namespace {

// A function without a row (the stand-in refuses it) counts as asked every time.
GameFunction rowOf(uint64_t hash) {
    const GameFunction* function = gameFunctionOf(hash);
    return function ? *function : GameFunction{hash, "", 0, "", "void", 0, Role::query, Kept::never};
}

using Question = std::pair<uint64_t, std::vector<uint64_t>>;

// The questions asked in the stretch since the last forgetting, by what forgets them.
struct Stretch {
    std::set<Question> world;
    std::set<Question> damage;

    // True when the question is new to the stretch, and so must reach the game.
    bool ask(const RecordedCall& call, Kept kept) {
        std::set<Question>& asked = kept == Kept::tillWaitOrDamageClear ? damage : world;
        return asked.insert({call.hash, call.args}).second;
    }
    void forget(Forgets forgets) {
        if (forgets == Forgets::everything) world.clear();
        if (forgets != Forgets::nothing) damage.clear();
    }
};

}  // namespace

TickCounts countTick(const TickRecord& tick) {
    TickCounts counts;
    counts.calls = tick.calls.size();
    std::set<Question> distinct;
    Stretch stretch;
    size_t wait = 0;
    for (size_t i = 0; i < tick.calls.size(); ++i) {
        for (; wait < tick.callsBeforeWait.size() && tick.callsBeforeWait[wait] <= i; ++wait) {
            stretch.forget(Forgets::everything);
        }
        const RecordedCall& call = tick.calls[i];
        distinct.insert({call.hash, call.args});
        const GameFunction function = rowOf(call.hash);
        if (function.kept == Kept::never) {
            ++counts.floor;
            stretch.forget(function.forgets);
            continue;
        }
        ++counts.lookups;
        if (stretch.ask(call, function.kept)) ++counts.floor;
    }
    counts.distinct = distinct.size();
    return counts;
}

}  // namespace bench
