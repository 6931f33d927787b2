// How an input spells answers: the game's answers that the plug-in compares with cost one
// byte, so that a fuzz run gives them often; every spelling the writer picks reads back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/shared_state.h"
#include "emulator/joaat.h"
#include "fight/fight_tracker.h"
#include "fuzz/answer_codec.h"
#include "lines/post_fight.h"

namespace {

fuzz::Cells word(uint32_t value) {
    fuzz::Cells cells;
    cells.cell[0] = value;
    return cells;
}

std::vector<uint8_t> spelling(uint32_t value, std::string_view askedText) {
    fuzz::OutputStream out;
    fuzz::writeCells(out, word(value), {}, askedText);
    return out.bytes();
}

fuzz::Cells readBack(const std::vector<uint8_t>& bytes, std::string_view askedText) {
    fuzz::InputStream in(bytes.data(), bytes.size());
    return fuzz::readCells(in, {}, askedText);
}

TEST(AnswerCodec, EveryHashThePluginComparesAnAnswerWithTakesOneByte) {
    std::vector<uint32_t> compared = {kCompanionGroup, kGroupFoeGroup, kNoWonFightGroup,
                                      kModelArthur,    kModelJohn,     kUnarmedWeapon};
    for (const Faction& faction : kFactions) compared.push_back(sim::joaat(faction.groupKey));
    for (const uint32_t hash : compared) {
        const std::vector<uint8_t> bytes = spelling(hash, {});
        EXPECT_EQ(bytes.size(), 1u) << std::hex << hash;
        EXPECT_EQ(readBack(bytes, {}), word(hash)) << std::hex << hash;
    }
}

// The same byte answers each text with that text's hash, as the game hashes it.
TEST(AnswerCodec, AQuestionAboutATextIsAnsweredWithItsHashInOneByte) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {{"REL_GANG_DUTCHS", 0x3D714F12}, {"INPUT_AIM", 0xF84FA74F}, {"player_three", 0x00B69710}};
    const std::vector<uint8_t> bytes = spelling(cases[0].hash, cases[0].text);
    ASSERT_EQ(bytes.size(), 1u);
    for (const Case& c : cases) EXPECT_EQ(readBack(bytes, c.text), word(c.hash)) << c.text;
}

// A question about a text has no other one-byte answer: a group's hash answers only its name.
TEST(AnswerCodec, AnyOtherWordTakesItsFourBytes) {
    struct Case {
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {{0x12345678, ""}, {0x88F8884F, "REL_GANG_ODRISCOLL"}, {kCompanionGroup, "REL_GANG_ODRISCOLL"}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = spelling(c.value, c.text);
        EXPECT_EQ(bytes.size(), 5u) << std::hex << c.value << " asked about \"" << c.text << "\"";
        EXPECT_EQ(readBack(bytes, c.text), word(c.value)) << std::hex << c.value;
    }
}

}  // namespace
