#include "core/script_main.h"

#include "core/explain.h"
#include "core/shared_state.h"
#include "core/snapshot.h"
#include "core/trigger_registry.h"
#include "fight/combat_taunts.h"
#include "fight/fight_tracker.h"
#include "host/natives.h"
#include "lines/angered_in_cover.h"
#include "lines/blizzard_spur.h"
#include "lines/close_quarters.h"
#include "lines/gang_engagement.h"
#include "lines/law_near_miss.h"
#include "lines/looting.h"
#include "lines/missed_shot.h"
#include "lines/pinned_in_cover.h"
#include "lines/post_fight.h"
#include "lines/psyching_in_cover.h"
#include "lines/purchase.h"
#include "lines/under_fire.h"
#include "lines/unseen_fire.h"
#include "lines/wagon_spur.h"

#if DRAWL_RECORD
#include "recorder/recorder.h"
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

}  // namespace

void scriptMain() {
#if DRAWL_RECORD
    // Two copies of drawl in one game would speak over each other: this one keeps still.
    if (!recorder::scriptStarts()) {
        for (;;) waitForGame(0);
    }
#endif
    resetSharedState();
    // Each trigger's own state lives as long as the loop; start values sit in the records.
    PostFightState postFight;
    GangEngagementState gangEngagement;
    UnderFireState underFire;
    LawNearMissState lawNearMiss;
    CloseQuartersState closeQuarters;
    PsychingState psyching;
    AngeredState angered;
    PinnedState pinned;
    PurchaseState purchase;
    LootingState looting;
    UnseenFireState unseenFire;
    MissedShotState missedShot;

    const int32_t startMs = gameTimer();
    unseenFire.unseenStamp = startMs;
    underFire.underFireLatch.stamp = addMs(startMs, kUnderFireLatchStampStart);
    lawNearMiss.nearMissLatch.stamp = addMs(startMs, kNearMissLatchStampStart);

    for (;;) {
        DRAWL_RUN(takeTickSnapshot);
        DRAWL_RUN(runHostileCensus);
        DRAWL_RUN(blizzardSpurLine);
        DRAWL_RUN(postFightLines, postFight);
        DRAWL_RUN(gangEngagementLine, gangEngagement);
        DRAWL_RUN(underFireLines, underFire);
        DRAWL_RUN(lawNearMissLines, lawNearMiss);
        DRAWL_RUN(engageLastLine, closeQuarters);
        DRAWL_RUN(unseenTauntLine, closeQuarters);
        DRAWL_RUN(psychingInCoverLine, psyching);
        DRAWL_RUN(angeredInCoverLine, angered);
        DRAWL_RUN(pinnedInCoverLine, pinned);
        DRAWL_RUN(clothingPurchaseLine, purchase);
        DRAWL_RUN(shelfPurchaseLines, purchase);  // may wait a second inside the tick
        DRAWL_RUN(lootingLines, looting);  // may wait a second inside the tick
        DRAWL_RUN(unseenFireLine, unseenFire);
        DRAWL_RUN(wagonSpurLines);
        DRAWL_RUN(missedShotLines, missedShot);
        DRAWL_RUN(trackFight);
        DRAWL_RUN(tauntFoes);
#if DRAWL_RECORD
        recorder::noteTickEnd();
#endif
        DRAWL_RUN(waitForGame, 0);
    }
}

static_assert(__COUNTER__ - kFirstBlockCounter == registry::kBlockCount,
              "core/trigger_registry.h has a row the tick does not run");
