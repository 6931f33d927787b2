#include "core/script_main.h"

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "fight/combat_taunts.h"
#include "fight/fight_tracker.h"
#include "host/natives.h"
#include "host/scripthook.h"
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

    unseenFire.unseenStamp = gameTimer();
    // The eleven weapon cells are tick.weaponSlots, with static storage.

    for (;;) {
        takeTickSnapshot();                  // 1
        runHostileCensus();                  // 2
        blizzardSpurLine();                  // 3
        postFightLines(postFight);           // 4
        gangEngagementLine(gangEngagement);  // 5
        underFireLines(underFire);           // 6
        lawNearMissLines(lawNearMiss);       // 7
        engageLastLine(closeQuarters);       // 8
        unseenTauntLine(closeQuarters);      // 9
        psychingInCoverLine(psyching);       // 10
        angeredInCoverLine(angered);         // 11
        pinnedInCoverLine(pinned);           // 12
        clothingPurchaseLine(purchase);      // 13
        shelfPurchaseLines(purchase);        // 14 (may wait a second inside the tick)
        lootingLines(looting);               // 15 (may wait a second inside the tick)
        unseenFireLine(unseenFire);          // 16
        wagonSpurLines();                    // 17
        missedShotLines(missedShot);         // 18
        trackFight();                        // 19
        tauntFoes();                         // 20
        scriptWait(0);                       // 21
    }
}
