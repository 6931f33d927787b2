// Each trigger's own record, side by side: what the tick's loop carries from one tick to the
// next besides the shared records. Start values sit in the records themselves.
#pragma once

#include "lines/angered_in_cover.h"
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

struct TriggerStates {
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
};
