#include "core/script_main.h"

#include "core/explain.h"
#include "core/shared_state.h"
#include "core/snapshot.h"
#include "core/trigger_registry.h"
#include "core/trigger_states.h"
#include "fight/combat_taunts.h"
#include "fight/fight_tracker.h"
#include "host/natives.h"
#include "lines/blizzard_spur.h"
#include "lines/wagon_spur.h"

#if DRAWL_RECORD
#include "recorder/recorder.h"
#endif
#if DRAWL_RESUMABLE
#include "keyframe/resume.h"
#endif

namespace {

// Runs the tick's next block, which must be the trigger registry's next row: the two cannot
// drift apart, and a block's number is its row's place.
constexpr int32_t kFirstBlockCounter = __COUNTER__ + 1;
#define DRAWL_RUN(blockFunction, ...)                                                                    \
    do {                                                                                            \
        constexpr int32_t kBlockIndex = __COUNTER__ - kFirstBlockCounter;                           \
        static_assert(kBlockIndex < registry::kBlockCount && registry::kTick[kBlockIndex].function == #blockFunction, \
                      "the tick runs " #blockFunction " where core/trigger_registry.h has another row"); \
        DRAWL_BLOCK(kBlockIndex + 1);                                                               \
        blockFunction(__VA_ARGS__);                                                                      \
    } while (false)

// The script's start: the shared records back to their start, and the stamps that count from it.
void startAfresh(TriggerStates& triggers) {
    resetSharedState();
    const int32_t startMs = gameTimer();
    triggers.unseenFire.unseenStamp = startMs;
    triggers.underFire.underFireLatch.stamp = addMs(startMs, kUnderFireLatchStampStart);
    triggers.lawNearMiss.nearMissLatch.stamp = addMs(startMs, kNearMissLatchStampStart);
}

[[noreturn]] void runTicks(TriggerStates& triggers) {
    for (;;) {
        DRAWL_RUN(takeTickSnapshot);
        DRAWL_RUN(runHostileCensus);
        DRAWL_RUN(blizzardSpurLine);
        DRAWL_RUN(postFightLines, triggers.postFight);
        DRAWL_RUN(gangEngagementLine, triggers.gangEngagement);
        DRAWL_RUN(underFireLines, triggers.underFire);
        DRAWL_RUN(lawNearMissLines, triggers.lawNearMiss);
        DRAWL_RUN(engageLastLine, triggers.closeQuarters);
        DRAWL_RUN(unseenTauntLine, triggers.closeQuarters);
        DRAWL_RUN(psychingInCoverLine, triggers.psyching);
        DRAWL_RUN(angeredInCoverLine, triggers.angered);
        DRAWL_RUN(pinnedInCoverLine, triggers.pinned);
        DRAWL_RUN(clothingPurchaseLine, triggers.purchase);
        DRAWL_RUN(shelfPurchaseLines, triggers.purchase);  // may wait a second inside the tick
        DRAWL_RUN(lootingLines, triggers.looting);  // may wait a second inside the tick
        DRAWL_RUN(unseenFireLine, triggers.unseenFire);
        DRAWL_RUN(wagonSpurLines);
        DRAWL_RUN(missedShotLines, triggers.missedShot);
        DRAWL_RUN(trackFight);
        DRAWL_RUN(tauntFoes);
#if DRAWL_RECORD
        recorder::noteTickEnd();
#endif
        DRAWL_RUN(waitForGame, 0);
    }
}

}  // namespace

void scriptMain() {
#if DRAWL_RECORD
    // Two copies of drawl in one game would speak over each other: this one keeps still.
    if (!recorder::scriptStarts()) {
        for (;;) waitForGame(0);
    }
#endif
    // The triggers' records live as long as the loop.
    TriggerStates triggers;
#if DRAWL_RESUMABLE
    // A replay may take up the loop where a recording's keyframe left it.
    if (!takeUpResumedState(triggers)) startAfresh(triggers);
#else
    startAfresh(triggers);
#endif
#if DRAWL_RECORD
    recorder::watchTriggers(triggers);
#endif
    runTicks(triggers);
}

static_assert(__COUNTER__ - kFirstBlockCounter == registry::kBlockCount,
              "core/trigger_registry.h has a row the tick does not run");
