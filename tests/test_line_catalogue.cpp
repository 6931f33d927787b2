#include <gtest/gtest.h>

#include <set>
#include <string>

#include "emulator/line_catalogue.h"

namespace {

TEST(LineCatalogue, HoldsEveryLineOnceWithTheBlocksThatSayIt) {
    std::set<std::string> names;
    for (const sim::CatalogueLine& line : sim::catalogueLines()) {
        EXPECT_TRUE(names.insert(std::string(line.name)).second) << line.name;
        ASSERT_NE(line.blocks[0], nullptr) << line.name;
        if (line.blocks[1]) {
            EXPECT_LT(line.blocks[0]->number, line.blocks[1]->number) << line.name;
        }
    }
    EXPECT_EQ(names.size(), 61u);
    const sim::CatalogueLine* unseen = sim::findCatalogueLine("player_taunt_enemy_unseen");
    ASSERT_NE(unseen, nullptr);
    ASSERT_NE(unseen->blocks[1], nullptr);
    EXPECT_EQ(unseen->blocks[0]->number, 8);
    EXPECT_EQ(unseen->blocks[1]->number, 9);
    EXPECT_EQ(sim::findCatalogueLine("SPURS_HORSE_BLIZZARD"), nullptr);  // exact case only
}

}  // namespace
