#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/trigger_registry.h"
#include "emulator/line_catalogue.h"

namespace {

// The catalogue is the registry's speaking rows seen line by line: every line of every row
// once, with the rows that say it in tick order and the records each allows.
TEST(LineCatalogue, HoldsEveryLineOfTheRegistryOnceWithTheBlocksThatSayIt) {
    std::set<std::string> registryLines;
    for (int32_t i = 0; i < registry::kBlockCount; ++i) {
        for (const registry::LineUse& use : registry::kTick[i].lines) {
            registryLines.insert(use.name);
            const sim::CatalogueLine* line = sim::findCatalogueLine(use.name);
            ASSERT_NE(line, nullptr) << use.name;
            const int side = line->blocks[0]->number == i + 1 ? 0 : 1;
            ASSERT_NE(line->blocks[side], nullptr) << use.name;
            EXPECT_EQ(line->blocks[side]->number, i + 1) << use.name;
            EXPECT_EQ(line->blocks[side]->trigger, registry::kTick[i].name) << use.name;
            EXPECT_EQ(line->records[side], use.records) << use.name;
        }
    }
    std::set<std::string> catalogued;
    for (const sim::CatalogueLine& line : sim::catalogueLines()) {
        EXPECT_TRUE(catalogued.insert(std::string(line.name)).second) << line.name;
        if (line.blocks[1]) {
            EXPECT_LT(line.blocks[0]->number, line.blocks[1]->number) << line.name;
        }
    }
    EXPECT_EQ(catalogued, registryLines);
}

TEST(LineCatalogue, TheSharedCloseQuartersLineHasBothBlocksAndNamesMatchExactly) {
    const sim::CatalogueLine* unseen = sim::findCatalogueLine(registry::kTauntEnemyUnseen);
    ASSERT_NE(unseen, nullptr);
    ASSERT_NE(unseen->blocks[1], nullptr);
    EXPECT_EQ(unseen->blocks[0]->number, registry::numberOf("engage_last"));
    EXPECT_EQ(unseen->blocks[1]->number, registry::numberOf("unseen_taunt"));
    EXPECT_EQ(sim::findCatalogueLine("SPURS_HORSE_BLIZZARD"), nullptr);  // exact case only
}

// Only the rows whose lines may go through the second record say a second line there.
TEST(LineCatalogue, ASecondLineGoesOnTheSecondRecordOnlyWhereARowAllowsIt) {
    for (const sim::SpeakingBlock& block : sim::speakingBlocks()) {
        bool onSecond = false;
        for (const registry::LineUse& use : registry::kTick[block.number - 1].lines) {
            onSecond = onSecond || (use.records & registry::onSecond);
        }
        EXPECT_EQ(block.secondLineOnSecondRecord, onSecond) << block.trigger;
        EXPECT_EQ(block.maxLinesPerTick, registry::kTick[block.number - 1].maxLinesPerTick) << block.trigger;
    }
}

}  // namespace
