// Every block of the tick, in the order the tick runs them: what each may say and through
// which speech record, how many lines it may ask for in one tick, and how long it rests.
// The tick's loop is checked against this order at build time; the triggers name their
// lines and rests through it, so a line or rest missing from its row does not build. The
// stand-in's line catalogue, the tools, the soak's spacing rules, the wrap table and the
// fuzzer's limits all read it. A block's number is its place here, counted from 1.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace registry {

// The speech records a line may go through (the second is for a line said right after
// another in the same tick).
enum Records : uint8_t { onMain = 1, onSecond = 2 };

struct LineUse {
    const char* name;  // the game's line name, exactly
    uint8_t records = onMain;
};

enum class Clock : uint8_t { gameTimer, tickCount };
// As the tools name a clock.
constexpr std::string_view clockName(Clock clock) { return clock == Clock::gameTimer ? "game timer" : "tick count"; }
enum class Length : uint8_t {
    fixed,    // leastMs, always
    drawn,    // a draw between leastMs and mostMs
    oneTick,  // a gate closed until the next tick, whatever the clock
};

struct Rest {
    std::string_view name;
    Clock clock;
    Length length;
    int32_t leastMs = 0;
    int32_t mostMs = 0;
};

// The least spacing the soak holds two lines of the block to: the rest it names (its least
// length), plus milliseconds and frames the trigger adds on top. A block without one says
// why in `promise` and names no rest.
struct Spacing {
    std::string_view name;  // empty: the block's lines keep no least spacing
    std::string_view rest;  // empty: `extraMs` and `extraFrames` alone, on `clock`
    Clock clock = Clock::gameTimer;
    int32_t extraMs = 0;
    int32_t extraFrames = 0;
    bool alsoFromStart = false;  // the first line, too, keeps the spacing from the script's start
    std::string_view promise;
};

struct Block {
    std::string_view name;      // the trigger's file under lines/ or fight/, or the tick's own step
    std::string_view function;  // what the tick's loop calls
    std::string_view family;    // the group the tools draw and report lines by; empty: says nothing
    std::span<const LineUse> lines;
    int32_t maxLinesPerTick;
    std::span<const Rest> rests;
    Spacing spacing;
    // The shared values the block decides for the blocks after it (and, in the next tick, those
    // before it): the tools follow a test that reads one back to the block's own tests.
    std::span<const std::string_view> decides = {};
};

// --- Families
inline constexpr std::string_view kRiding = "riding";
inline constexpr std::string_view kPostFight = "post-fight";
inline constexpr std::string_view kEngagement = "engagement";
inline constexpr std::string_view kGunfire = "gunfire";
inline constexpr std::string_view kCloseQuarters = "close quarters";
inline constexpr std::string_view kCover = "cover";
inline constexpr std::string_view kShop = "shop";
inline constexpr std::string_view kLooting = "looting";
inline constexpr std::string_view kTaunts = "taunts";

// Said by both close-quarters triggers.
inline constexpr const char* kTauntEnemyUnseen = "player_taunt_enemy_unseen";

// --- Lines and rests, block by block
inline constexpr LineUse kBlizzardLines[] = {{"spurs_horse_blizzard"}};
inline constexpr Rest kBlizzardRests[] = {
    {"blizzard_rest", Clock::tickCount, Length::drawn, 30000 * 1000, 30059 * 1000},
    {"blizzard_gate_for_one_tick", Clock::tickCount, Length::oneTick},
};

inline constexpr LineUse kPostFightLines[] = {
    {"WON_FIGHT_ODRISCOLL_DOM"},  {"WON_FIGHT_ODRISCOLL"},  {"WON_FIGHT_ODRISCOLL_LOWH"},
    {"WON_FIGHT_EXCONFED_DOM"},   {"WON_FIGHT_EXCONFED"},   {"WON_FIGHT_EXCONFED_LOWH"},
    {"WON_FIGHT_SAVAGES_DOM"},    {"WON_FIGHT_SAVAGES"},    {"WON_FIGHT_SAVAGES_LOWH"},
    {"WON_FIGHT_BRONTES_DOM"},    {"WON_FIGHT_BRONTES"},
    {"WON_FIGHT_PINKERTONS_DOM"}, {"WON_FIGHT_PINKERTONS"}, {"WON_FIGHT_PINKERTONS_LOWH"},
    {"WON_FIGHT_RANCHERS_DOM"},   {"WON_FIGHT_RANCHERS"},   {"WON_FIGHT_RANCHERS_LOWH"},
    {"WON_FIGHT_INBRED_DOM"},     {"WON_FIGHT_INBRED"},     {"WON_FIGHT_INBRED_LOWH"},
    {"WON_FIGHT_BANDITOS_DOM"},   {"WON_FIGHT_BANDITOS"},   {"WON_FIGHT_BANDITOS_LOWH"},
    {"WON_FIGHT"},
};
inline constexpr Rest kPostFightRests[] = {{"post_fight_dwell", Clock::gameTimer, Length::fixed, 5000}};

inline constexpr LineUse kGangEngagementLines[] = {{"player_combat_engage_gang"}};
inline constexpr Rest kGangEngagementRests[] = {
    {"gang_engagement_dwell", Clock::gameTimer, Length::fixed, 2000},
    {"gang_engagement_hold", Clock::gameTimer, Length::drawn, 15000, 45000},
};

inline constexpr LineUse kUnderFireLines[] = {{"player_under_fire_near"}, {"player_under_fire_far"}};
inline constexpr Rest kUnderFireRests[] = {
    {"under_fire_dwell", Clock::gameTimer, Length::fixed, 750},
    {"under_fire_rest", Clock::gameTimer, Length::fixed, 45000},
};

inline constexpr LineUse kLawNearMissLines[] = {{"law_near_miss_on_player_pos"}, {"law_near_miss_on_player_neg"}};
inline constexpr Rest kLawNearMissRests[] = {
    {"near_miss_dwell", Clock::gameTimer, Length::fixed, 750},
    {"near_miss_rest", Clock::gameTimer, Length::fixed, 60000},
};

inline constexpr LineUse kEngageLastLines[] = {{"player_combat_engage_last"}, {kTauntEnemyUnseen}};
inline constexpr Rest kEngageLastRests[] = {{"engage_last_dwell", Clock::gameTimer, Length::fixed, 4000}};

inline constexpr LineUse kUnseenTauntLines[] = {{kTauntEnemyUnseen}};
inline constexpr Rest kUnseenTauntRests[] = {{"unseen_taunt_dwell", Clock::gameTimer, Length::fixed, 5000}};

inline constexpr LineUse kPsychingLines[] = {{"player_psyching_in_cover"}};
inline constexpr Rest kPsychingRests[] = {{"psyching_dwell", Clock::gameTimer, Length::fixed, 1000}};

inline constexpr LineUse kAngeredLines[] = {{"player_angered_in_cover"}};
inline constexpr Rest kAngeredRests[] = {
    {"angered_dwell", Clock::gameTimer, Length::fixed, 2000},
    {"angered_hold", Clock::gameTimer, Length::fixed, 120000},
};

inline constexpr LineUse kPinnedLines[] = {{"PLAYER_PINNED_IN_COVER"}};
inline constexpr Rest kPinnedRests[] = {{"pinned_dwell", Clock::gameTimer, Length::fixed, 5000}};

inline constexpr LineUse kClothingLines[] = {{"PLAYER_PURCHASED_CLOTHING"}};
inline constexpr Rest kClothingRests[] = {{"clothing_rest", Clock::gameTimer, Length::fixed, 15000}};

inline constexpr LineUse kShelfLines[] = {
    {"PLAYER_SHOP_THANKS_NEUTRAL"}, {"PLAYER_GENERIC_BUY_SHELVES"}, {"PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL"}};

inline constexpr LineUse kLootingLines[] = {{"LOOTING_MALE_BODY"}, {"LOOTING_FEMALE_BODY"}};
inline constexpr Rest kLootingRests[] = {{"looting_rest", Clock::gameTimer, Length::fixed, 5000}};

inline constexpr LineUse kUnseenFireLines[] = {{"player_under_fire_unseen"}};
inline constexpr Rest kUnseenFireRests[] = {{"unseen_fire_rest", Clock::gameTimer, Length::fixed, 10000}};

inline constexpr LineUse kWagonLines[] = {
    {"SPURS_WAGON_WHILE_MOVING_URGENT"}, {"SPURS_HORSE_WAGON", onSecond}, {"SPURS_WAGON_FROM_STOP_URGENT"}};
inline constexpr Rest kWagonRests[] = {
    {"wagon_pause", Clock::tickCount, Length::drawn, 0, 9000},
    {"wagon_gate_for_one_tick", Clock::tickCount, Length::oneTick},
};

inline constexpr LineUse kMissedShotLines[] = {{"GENERIC_CURSE_HIGH"}, {"MISSED_TARGET_URGENT"}};
inline constexpr Rest kMissedShotRests[] = {
    {"missed_shot_dwell", Clock::gameTimer, Length::fixed, 500},
    {"missed_shot_aim_refresh", Clock::gameTimer, Length::fixed, 500},
};

inline constexpr Rest kFightTrackerRests[] = {{"fight_second_gate", Clock::tickCount, Length::fixed, 1000}};
inline constexpr std::string_view kFightTrackerDecides[] = {"fightSeconds", "inCombat", "tauntReady", "enemyFar"};
inline constexpr std::string_view kCensusDecides[] = {"multipleEnemies"};

inline constexpr LineUse kTauntLines[] = {
    {"PLAYER_TAUNT_LAW_POS_NEAR"},
    {"PLAYER_TAUNT_LAW_POS_FAR"},
    {"PLAYER_TAUNT_LAW_NEG_NEAR"},
    {"PLAYER_TAUNT_LAW_NEG_FAR"},
    {"PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR"},
    {"PLAYER_TAUNT_SINGLE_ENEMY_POS_FAR"},
    {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_NEAR"},
    {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR", onSecond},
    {"GUNFIGHT_SINGLE_ENEMY"},
    {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_NEAR"},
    {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_FAR"},
    {"PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_NEAR"},
    {"PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_FAR", onSecond},
    {"GUNFIGHT_MULTIPLE_ENEMIES_SHOUT"},
};
inline constexpr Rest kTauntRests[] = {
    {"taunt_pause", Clock::tickCount, Length::drawn, 5000, 34000},
    {"taunt_gate_for_one_tick", Clock::tickCount, Length::oneTick},
};

inline constexpr Spacing kCloseQuartersSpacing{
    "", "", Clock::gameTimer, 0, 0, false,
    "no least spacing: a line keeps both close-quarters triggers quiet only until a tick with several enemies, "
    "which may be the next"};

// A fresh stamp after a line comes no earlier than the next tick.
inline constexpr int32_t kNextTick = 1;

// --- The tick, in order
inline constexpr Block kTick[] = {
    {"snapshot", "takeTickSnapshot", {}, {}, 0, {}, {}},
    {"hostile_census", "runHostileCensus", {}, {}, 0, {}, {}, kCensusDecides},
    {"blizzard_spur", "blizzardSpurLine", kRiding, kBlizzardLines, 1, kBlizzardRests,
     {"blizzard", "blizzard_rest", Clock::tickCount, 0, 0, false,
      "the blizzard line rests at least 30000 s of tick count"}},
    {"post_fight", "postFightLines", kPostFight, kPostFightLines, 1, kPostFightRests,
     {"post-fight", "post_fight_dwell", Clock::gameTimer, 0, 0, false, "one fight-won line per 5000 ms of game time"}},
    {"gang_engagement", "gangEngagementLine", kEngagement, kGangEngagementLines, 1, kGangEngagementRests,
     {"gang engagement", "gang_engagement_hold", Clock::gameTimer, 0, kNextTick, false,
      "the engagement line holds at least 15000 ms of game time, and the gate opens at the tick after"}},
    {"under_fire", "underFireLines", kGunfire, kUnderFireLines, 1, kUnderFireRests,
     {"under fire", "under_fire_rest", Clock::gameTimer, 0, 0, false, "a firing rests 45000 ms of game time"}},
    {"law_near_miss", "lawNearMissLines", kGunfire, kLawNearMissLines, 1, kLawNearMissRests,
     {"near miss", "near_miss_rest", Clock::gameTimer, 0, 0, false,
      "a near-miss line rests 60000 ms of game time"}},
    {"engage_last", "engageLastLine", kCloseQuarters, kEngageLastLines, 1, kEngageLastRests,
     kCloseQuartersSpacing},
    {"unseen_taunt", "unseenTauntLine", kCloseQuarters, kUnseenTauntLines, 1, kUnseenTauntRests,
     kCloseQuartersSpacing},
    {"psyching_in_cover", "psychingInCoverLine", kCover, kPsychingLines, 1, kPsychingRests,
     {"psyching in cover", "", Clock::gameTimer, 0, 2 * kNextTick, false,
      "the psyching line comes once per approach: a tick with no hostile within 60 m arms it again"}},
    {"angered_in_cover", "angeredInCoverLine", kCover, kAngeredLines, 1, kAngeredRests,
     {"angered in cover", "angered_hold", Clock::gameTimer, 0, kNextTick, false,
      "an angered firing holds 120000 ms of game time, and the scan runs again at the tick after"}},
    {"pinned_in_cover", "pinnedInCoverLine", kCover, kPinnedLines, 1, kPinnedRests,
     {"pinned in cover", "pinned_dwell", Clock::gameTimer, 0, 0, false, "the pinned line needs its 5000 ms dwell"}},
    {"clothing_purchase", "clothingPurchaseLine", kShop, kClothingLines, 1, kClothingRests,
     {"clothing", "clothing_rest", Clock::gameTimer, 0, 2 * kNextTick, false,
      "the clothing line rests 15000 ms of game time; a fresh scan's reading, then a drop below it, take a tick each"}},
    // The thanks line can follow a purchase line in the same tick, both on the main record.
    {"shelf_purchase", "shelfPurchaseLines", kShop, kShelfLines, 2, {},
     {"", "", Clock::gameTimer, 0, 0, false,
      "no least spacing: every drop of the money while buying is a purchase, and may come every tick"}},
    {"looting", "lootingLines", kLooting, kLootingLines, 1, kLootingRests,
     {"looting", "looting_rest", Clock::gameTimer, 1000, 0, false,
      "a looting line rests 5000 ms of game time, and the next one waits its one-second hold"}},
    {"unseen_fire", "unseenFireLine", kGunfire, kUnseenFireLines, 1, kUnseenFireRests,
     {"unseen fire", "unseen_fire_rest", Clock::gameTimer, 0, 0, true,
      "the unseen-fire line rests 10000 ms of game time, from the script's start too"}},
    {"wagon_spur", "wagonSpurLines", kRiding, kWagonLines, 2, kWagonRests,
     {"", "", Clock::tickCount, 0, 0, false, "no least spacing: the pause after a moving line may be drawn as 0 s"}},
    {"missed_shot", "missedShotLines", kGunfire, kMissedShotLines, 1, kMissedShotRests,
     {"missed shot", "missed_shot_dwell", Clock::gameTimer, 0, kNextTick, false,
      "each chance stamps the 500 ms dwell afresh at the next qualifying tick"}},
    {"fight_tracker", "trackFight", {}, {}, 0, kFightTrackerRests, {}, kFightTrackerDecides},
    {"combat_taunts", "tauntFoes", kTaunts, kTauntLines, 2, kTauntRests,
     {"", "", Clock::tickCount, 0, 0, false,
      "no least spacing between lines: taunts come in bursts, and the soak holds the pauses between them "
      "to their draws instead"}},
    {"end_of_tick", "waitForGame", {}, {}, 0, {}, {}},
};

inline constexpr int32_t kBlockCount = static_cast<int32_t>(std::size(kTick));

// --- What every row must hold, checked when anything including this file is built
consteval bool spacingNamesItsOwnRest(const Block& b) {
    if (b.spacing.rest.empty()) return true;
    for (const Rest& r : b.rests) {
        if (r.name == b.spacing.rest) return r.clock == b.spacing.clock;
    }
    return false;
}

consteval bool restLengthsHold(const Block& b) {
    for (const Rest& r : b.rests) {
        if (r.length == Length::drawn && r.mostMs <= r.leastMs) return false;
        if (r.length != Length::drawn && r.mostMs != 0) return false;
        if (r.length == Length::oneTick && r.leastMs != 0) return false;
    }
    return true;
}

consteval bool namesAreUnique() {
    for (int32_t i = 0; i < kBlockCount; ++i) {
        for (int32_t j = i + 1; j < kBlockCount; ++j) {
            if (kTick[i].name == kTick[j].name) return false;
        }
        for (const Rest& r : kTick[i].rests) {
            for (int32_t j = 0; j < kBlockCount; ++j) {
                for (const Rest& other : kTick[j].rests) {
                    if (&r != &other && r.name == other.name) return false;
                }
            }
        }
    }
    return true;
}

consteval bool everyRowIsWhole() {
    for (const Block& b : kTick) {
        const bool speaks = !b.lines.empty();
        if (speaks != !b.family.empty() || speaks != (b.maxLinesPerTick > 0)) return false;
        // A speaking row keeps a spacing or says why it keeps none.
        if (speaks && b.spacing.name.empty() && (b.spacing.promise.empty() || !b.spacing.rest.empty())) return false;
        if (!spacingNamesItsOwnRest(b) || !restLengthsHold(b)) return false;
    }
    return true;
}

static_assert(namesAreUnique(), "two blocks, or two rests, of the trigger registry share a name");
static_assert(everyRowIsWhole(),
              "a row of the trigger registry is not whole: a speaking row needs a family, its most lines per tick "
              "and a spacing (or a promise saying why it has none) naming one of its own rests on that rest's clock");

// --- Lookups at build time: a name that is not there stops the build at the call that
// asked for it, naming the row to fix in this file.
// (The compiler quotes these lines: each says what to do.)
void noSuchBlockInTheTriggerRegistry();  // name a row of kTick below, or add the block's row
void lineMissingFromItsBlockRowInTheTriggerRegistry();  // add {"LINE"} to the lines its row names (k...Lines above)
void lineNotAllowedOnThatRecordByItsBlockRow();  // give the line onSecond (or onMain) in its row's lines above
void restMissingFromItsBlockRowInTheTriggerRegistry();  // add the rest to the rests its row names (k...Rests above)

consteval const Block& block(std::string_view name) {
    for (const Block& b : kTick) {
        if (b.name == name) return b;
    }
    noSuchBlockInTheTriggerRegistry();
    return kTick[0];
}

// The block's number in the tick, from 1.
consteval int32_t numberOf(std::string_view name) {
    for (int32_t i = 0; i < kBlockCount; ++i) {
        if (kTick[i].name == name) return i + 1;
    }
    noSuchBlockInTheTriggerRegistry();
    return 0;
}

// A line as a trigger says it: its text and the record it goes through, both checked
// against the block's row when the trigger is built.
struct SaidLine {
    const char* name;
    bool onSecondRecord;
};

consteval SaidLine said(const Block& owner, std::string_view line, Records record = onMain) {
    for (const LineUse& use : owner.lines) {
        if (use.name != line) continue;
        if (!(use.records & record)) lineNotAllowedOnThatRecordByItsBlockRow();
        return SaidLine{use.name, record == onSecond};
    }
    lineMissingFromItsBlockRowInTheTriggerRegistry();
    return SaidLine{nullptr, false};
}

// The number of the block that decides a shared value, or 0 for a value no block decides.
constexpr int32_t deciderOf(std::string_view value) {
    for (int32_t i = 0; i < kBlockCount; ++i) {
        for (std::string_view decided : kTick[i].decides) {
            if (decided == value) return i + 1;
        }
    }
    return 0;
}

consteval const Rest& rest(const Block& owner, std::string_view name) {
    for (const Rest& r : owner.rests) {
        if (r.name == name) return r;
    }
    restMissingFromItsBlockRowInTheTriggerRegistry();
    return owner.rests[0];
}

}  // namespace registry
