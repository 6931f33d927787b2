// The coverage table: a row for every line and every block that can say it, filled from the
// block each speech request came from, and the rows no scenario fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "core/trigger_registry.h"
#include "sim/coverage.h"

namespace {

// Feeds hand-built scenario runs to the coverage table and checks which rows they fill and how the
// table prints. runSaying makes a run from pairs of line and block number, coverageTable credits
// the run's name to the matching rows, and row picks one out for checking. A row is keyed by line
// and block together, so the expectations turn on who spoke as much as on what was said.
constexpr int32_t kEngageLast = registry::numberOf("engage_last");
constexpr int32_t kUnseenTaunt = registry::numberOf("unseen_taunt");
constexpr int32_t kPostFight = registry::numberOf("post_fight");

// Sets just the line and block of a speech event and leaves the other fields at their defaults, so
// the tests rest on those two.
sim::ScenarioRun runSaying(const std::string& name, std::vector<std::pair<std::string, int32_t>> lines) {
    sim::ScenarioRun run{name, {}};
    for (const auto& [line, block] : lines) {
        sim::SpeechEvent event;
        event.line = line;
        event.block = block;
        run.result.speech.push_back(event);
    }
    return run;
}

// Matches name and block number together, since the name alone would stop at the first of the two
// rows of player_taunt_enemy_unseen.
const sim::CoverageRow& row(const std::vector<sim::CoverageRow>& rows, std::string_view line, int32_t block) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const sim::CoverageRow& r) {
        return r.line->name == line && r.block->number == block;
    });
    EXPECT_NE(it, rows.end()) << line << " from block " << block;
    return *it;
}

TEST(Coverage, ALineTwoBlocksCanSayHasARowForEach) {
    const std::vector<sim::CoverageRow> rows = sim::coverageTable(
        {runSaying("unseen", {{"player_taunt_enemy_unseen", kUnseenTaunt}}), runSaying("both", {{"player_taunt_enemy_unseen", kEngageLast},
                                                                                    {"player_taunt_enemy_unseen", kUnseenTaunt}})});
    // One row more than there are lines, because a single line has two blocks that can say it.
    EXPECT_EQ(rows.size(), sim::catalogueLines().size() + 1);
    EXPECT_EQ(row(rows, "player_taunt_enemy_unseen", kEngageLast).scenarios, (std::vector<std::string>{"both"}));
    // Runs are listed in the order they were passed, so "unseen" comes before "both".
    EXPECT_EQ(row(rows, "player_taunt_enemy_unseen", kUnseenTaunt).scenarios, (std::vector<std::string>{"unseen", "both"}));
    // This block did speak in the second run, but said another line, so the row stays empty.
    EXPECT_TRUE(row(rows, "player_combat_engage_last", kEngageLast).scenarios.empty());
}

TEST(Coverage, ALineFromAnotherBlockDoesNotCount) {
    // The name matches, but 0 is not the number of post_fight, so the run earns no credit.
    const std::vector<sim::CoverageRow> rows = sim::coverageTable({runSaying("elsewhere", {{"WON_FIGHT", 0}})});
    EXPECT_TRUE(row(rows, "WON_FIGHT", kPostFight).scenarios.empty());
}

TEST(Coverage, EveryRowMadeIsComplete) {
    std::vector<std::pair<std::string, int32_t>> all;
    for (const sim::CatalogueLine& line : sim::catalogueLines()) {
        for (const sim::SpeakingBlock* block : line.blocks) {
            // An entry among a line's blocks can be null; skipping it keeps the size of this list
            // equal to the number of rows.
            if (block) all.emplace_back(std::string(line.name), block->number);
        }
    }
    std::ostringstream out;
    EXPECT_TRUE(sim::printCoverage(out, sim::coverageTable({runSaying("everything", all)}), 1));
    const std::string lines = std::to_string(sim::catalogueLines().size());
    const std::string rows = std::to_string(all.size());
    EXPECT_NE(out.str().find(lines + " of " + lines + " lines made, " + rows + " of " + rows +
                             " with each block that can say them; 1 scenarios run\n"),
              std::string::npos);
}

TEST(Coverage, TheRowsNoScenarioMakesAreListed) {
    std::ostringstream out;
    EXPECT_FALSE(sim::printCoverage(out, sim::coverageTable({runSaying("one", {{"WON_FIGHT", kPostFight}})}), 1));
    const std::string text = out.str();
    char made[96];
    // Columns are padded to 40 and 22 characters, so the text is 68 characters long and fits the
    // buffer.
    std::snprintf(made, sizeof made, "%-40s %-22s one\n", "WON_FIGHT", (std::to_string(kPostFight) + " post_fight").c_str());
    EXPECT_NE(text.find(made), std::string::npos);
    EXPECT_NE(text.find(". Made by none:\n"), std::string::npos);
    EXPECT_NE(text.find("  player_taunt_enemy_unseen from block " + std::to_string(kUnseenTaunt) + " unseen_taunt\n"),
              std::string::npos);
    // The one row of WON_FIGHT is filled, so the list of unmade rows must leave it out.
    EXPECT_EQ(text.find("  WON_FIGHT from block"), std::string::npos);
}

}  // namespace
