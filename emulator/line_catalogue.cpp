#include "emulator/line_catalogue.h"

namespace sim {

namespace {

constexpr SpeakingBlock kBlizzard{3, "blizzard_spur", "riding", 1};
constexpr SpeakingBlock kPostFight{4, "post_fight", "post-fight", 1};
constexpr SpeakingBlock kGang{5, "gang_engagement", "engagement", 1};
constexpr SpeakingBlock kUnderFire{6, "under_fire", "gunfire", 1};
constexpr SpeakingBlock kLawNearMiss{7, "law_near_miss", "gunfire", 1};
constexpr SpeakingBlock kEngageLast{8, "engage_last", "close quarters", 1};
constexpr SpeakingBlock kUnseenTaunt{9, "unseen_taunt", "close quarters", 1};
constexpr SpeakingBlock kPsyching{10, "psyching_in_cover", "cover", 1};
constexpr SpeakingBlock kAngered{11, "angered_in_cover", "cover", 1};
constexpr SpeakingBlock kPinned{12, "pinned_in_cover", "cover", 1};
constexpr SpeakingBlock kClothing{13, "clothing_purchase", "shop", 1};
// The thanks line can follow a purchase line in the same tick, both on the main record.
constexpr SpeakingBlock kShelf{14, "shelf_purchase", "shop", 2};
constexpr SpeakingBlock kLooting{15, "looting", "looting", 1};
constexpr SpeakingBlock kUnseenFire{16, "unseen_fire", "gunfire", 1};
constexpr SpeakingBlock kWagon{17, "wagon_spur", "riding", 2, true};
constexpr SpeakingBlock kMissedShot{18, "missed_shot", "gunfire", 1};
constexpr SpeakingBlock kTaunts{20, "combat_taunts", "taunts", 2, true};

constexpr SpeakingBlock kBlocks[] = {kBlizzard, kPostFight,   kGang,     kUnderFire, kLawNearMiss, kEngageLast,
                                     kUnseenTaunt, kPsyching, kAngered,  kPinned,    kClothing,    kShelf,
                                     kLooting,  kUnseenFire,  kWagon,    kMissedShot, kTaunts};

const SpeakingBlock* block(int32_t number) {
    for (const SpeakingBlock& b : kBlocks) {
        if (b.number == number) return &b;
    }
    return nullptr;
}

struct Row {
    std::string_view name;
    int32_t first;
    int32_t second;
};

constexpr Row kRows[] = {
    {"spurs_horse_blizzard", 3, 0},
    {"WON_FIGHT_ODRISCOLL_DOM", 4, 0}, {"WON_FIGHT_ODRISCOLL", 4, 0}, {"WON_FIGHT_ODRISCOLL_LOWH", 4, 0},
    {"WON_FIGHT_EXCONFED_DOM", 4, 0}, {"WON_FIGHT_EXCONFED", 4, 0}, {"WON_FIGHT_EXCONFED_LOWH", 4, 0},
    {"WON_FIGHT_SAVAGES_DOM", 4, 0}, {"WON_FIGHT_SAVAGES", 4, 0}, {"WON_FIGHT_SAVAGES_LOWH", 4, 0},
    {"WON_FIGHT_BRONTES_DOM", 4, 0}, {"WON_FIGHT_BRONTES", 4, 0},
    {"WON_FIGHT_PINKERTONS_DOM", 4, 0}, {"WON_FIGHT_PINKERTONS", 4, 0}, {"WON_FIGHT_PINKERTONS_LOWH", 4, 0},
    {"WON_FIGHT_RANCHERS_DOM", 4, 0}, {"WON_FIGHT_RANCHERS", 4, 0}, {"WON_FIGHT_RANCHERS_LOWH", 4, 0},
    {"WON_FIGHT_INBRED_DOM", 4, 0}, {"WON_FIGHT_INBRED", 4, 0}, {"WON_FIGHT_INBRED_LOWH", 4, 0},
    {"WON_FIGHT_BANDITOS_DOM", 4, 0}, {"WON_FIGHT_BANDITOS", 4, 0}, {"WON_FIGHT_BANDITOS_LOWH", 4, 0},
    {"WON_FIGHT", 4, 0},
    {"player_combat_engage_gang", 5, 0},
    {"player_under_fire_near", 6, 0}, {"player_under_fire_far", 6, 0},
    {"law_near_miss_on_player_pos", 7, 0}, {"law_near_miss_on_player_neg", 7, 0},
    {"player_combat_engage_last", 8, 0}, {"player_taunt_enemy_unseen", 8, 9},
    {"player_psyching_in_cover", 10, 0},
    {"player_angered_in_cover", 11, 0},
    {"PLAYER_PINNED_IN_COVER", 12, 0},
    {"PLAYER_PURCHASED_CLOTHING", 13, 0},
    {"PLAYER_SHOP_THANKS_NEUTRAL", 14, 0}, {"PLAYER_GENERIC_BUY_SHELVES", 14, 0},
    {"PLAYER_GENERIC_BUY_SHELVES_ADDITIONAL", 14, 0},
    {"LOOTING_MALE_BODY", 15, 0}, {"LOOTING_FEMALE_BODY", 15, 0},
    {"player_under_fire_unseen", 16, 0},
    {"SPURS_WAGON_WHILE_MOVING_URGENT", 17, 0}, {"SPURS_HORSE_WAGON", 17, 0},
    {"SPURS_WAGON_FROM_STOP_URGENT", 17, 0},
    {"GENERIC_CURSE_HIGH", 18, 0}, {"MISSED_TARGET_URGENT", 18, 0},
    {"PLAYER_TAUNT_LAW_POS_NEAR", 20, 0}, {"PLAYER_TAUNT_LAW_POS_FAR", 20, 0},
    {"PLAYER_TAUNT_LAW_NEG_NEAR", 20, 0}, {"PLAYER_TAUNT_LAW_NEG_FAR", 20, 0},
    {"PLAYER_TAUNT_SINGLE_ENEMY_POS_NEAR", 20, 0}, {"PLAYER_TAUNT_SINGLE_ENEMY_POS_FAR", 20, 0},
    {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_NEAR", 20, 0}, {"PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR", 20, 0},
    {"GUNFIGHT_SINGLE_ENEMY", 20, 0},
    {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_NEAR", 20, 0}, {"PLAYER_TAUNT_MULTIPLE_ENEMIES_POS_FAR", 20, 0},
    {"PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_NEAR", 20, 0}, {"PLAYER_TAUNT_MULTIPLE_ENEMIES_NEG_FAR", 20, 0},
    {"GUNFIGHT_MULTIPLE_ENEMIES_SHOUT", 20, 0},
};
constexpr size_t kLineCount = sizeof kRows / sizeof kRows[0];

struct Table {
    CatalogueLine lines[kLineCount];
    Table() {
        for (size_t i = 0; i < kLineCount; ++i) {
            lines[i] = CatalogueLine{kRows[i].name, {block(kRows[i].first), block(kRows[i].second)}};
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

constexpr std::string_view kVoices[] = {"arthur", "john_player", "0"};

}  // namespace

std::span<const SpeakingBlock> speakingBlocks() { return kBlocks; }

std::span<const CatalogueLine> catalogueLines() { return table().lines; }

const CatalogueLine* findCatalogueLine(std::string_view name) {
    for (const CatalogueLine& line : table().lines) {
        if (line.name == name) return &line;
    }
    return nullptr;
}

std::span<const std::string_view> catalogueVoices() { return kVoices; }

}  // namespace sim
