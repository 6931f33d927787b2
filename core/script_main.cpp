#include "core/script_main.h"

#include "core/explain.h"
#include "core/shared_state.h"
#include "core/snapshot.h"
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

void scriptMain() {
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
    // The eleven weapon cells are tick.weaponSlots, with static storage.

    for (;;) {
        DRAWL_BLOCK(1), takeTickSnapshot();
        DRAWL_BLOCK(2), runHostileCensus();
        DRAWL_BLOCK(3), blizzardSpurLine();
        DRAWL_BLOCK(4), postFightLines(postFight);
        DRAWL_BLOCK(5), gangEngagementLine(gangEngagement);
        DRAWL_BLOCK(6), underFireLines(underFire);
        DRAWL_BLOCK(7), lawNearMissLines(lawNearMiss);
        DRAWL_BLOCK(8), engageLastLine(closeQuarters);
        DRAWL_BLOCK(9), unseenTauntLine(closeQuarters);
        DRAWL_BLOCK(10), psychingInCoverLine(psyching);
        DRAWL_BLOCK(11), angeredInCoverLine(angered);
        DRAWL_BLOCK(12), pinnedInCoverLine(pinned);
        DRAWL_BLOCK(13), clothingPurchaseLine(purchase);
        DRAWL_BLOCK(14), shelfPurchaseLines(purchase);  // may wait a second inside the tick
        DRAWL_BLOCK(15), lootingLines(looting);  // may wait a second inside the tick
        DRAWL_BLOCK(16), unseenFireLine(unseenFire);
        DRAWL_BLOCK(17), wagonSpurLines();
        DRAWL_BLOCK(18), missedShotLines(missedShot);
        DRAWL_BLOCK(19), trackFight();
        DRAWL_BLOCK(20), tauntFoes();
        DRAWL_BLOCK(21), waitForGame(0);
    }
}
