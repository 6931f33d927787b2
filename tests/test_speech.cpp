// The speech record and speak(): both records, the constants, the voice by player model.
#include <gtest/gtest.h>

#include <string>

#include "core/shared_state.h"
#include "core/snapshot.h"
#include "core/speech.h"
#include "tests/sim_support.h"

namespace {

// Hash of the native that the counter below looks for. The trace stores calls by hash, not by
// name.
constexpr uint64_t kModelQuery = hashOf("IS_PED_MODEL");

// The raw string is split around the model, so the name lands in the JSON unescaped and must hold
// no quote or backslash.
std::string worldWithModel(const std::string& model) {
    return R"({"name": "t", "duration_ms": 1000, "player": {"model": ")" + model + R"("}})";
}

// Each comparison yields 0 or 1, so the sum is the number of matching calls in the whole trace,
// whatever model they asked about.
int modelQueries(const sim::StandIn& host) {
    int n = 0;
    for (const sim::NativeCallRecord& call : host.trace()) n += call.hash == kModelQuery;
    return n;
}

// The expected counts show that the search stops early: a player_zero match ends it after one
// question, player_three takes a second, and any other model falls through both to the voice "0".
TEST(Speech, VoiceFollowsThePlayerModelAndAsksNoMoreThanNeeded) {
    struct Case {
        const char* model;
        const char* voice;
        int queries;
    };
    for (const Case& c : {Case{"player_zero", "arthur", 1}, Case{"player_three", "john_player", 2},
                          Case{"a_c_horse_morgan_bay", "0", 2}}) {
        simtest::DirectHost direct(worldWithModel(c.model));
        // Tracing goes on before the tick starts, because the model questions are asked while
        // newTick() fills the tick's voice name.
        direct.host.setTracing(true);
        simtest::newTick();
        EXPECT_STREQ(tick.voiceName, c.voice) << c.model;
        EXPECT_EQ(modelQueries(direct.host), c.queries) << c.model;

        speak(registry::said(registry::block("post_fight"), "WON_FIGHT"));
        ASSERT_EQ(direct.host.speech().size(), 1u);
        EXPECT_EQ(direct.host.speech()[0].voice, c.voice);
        EXPECT_TRUE(direct.host.error().empty()) << direct.host.error();
    }
}

TEST(Speech, BothRecordsCarryTheSameConstantsAndTheMainOneKeepsTheFirstLine) {
    simtest::DirectHost direct(worldWithModel("player_three"));
    simtest::newTick();
    speak(registry::said(registry::block("combat_taunts"), "GUNFIGHT_SINGLE_ENEMY"));
    // Naming onSecond sends this request to the other record. That is why speechRequest can still
    // hold the first line below, although a later request was made.
    speak(registry::said(registry::block("combat_taunts"), "PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR", registry::onSecond));
    // The stand-in refuses any request whose six cells differ from the constants.
    ASSERT_TRUE(direct.host.error().empty()) << direct.host.error();
    ASSERT_EQ(direct.host.speech().size(), 2u);
    EXPECT_EQ(direct.host.speech()[0].record, "main");
    EXPECT_EQ(direct.host.speech()[1].record, "second");
    EXPECT_EQ(direct.host.speech()[1].line, "PLAYER_TAUNT_SINGLE_ENEMY_NEG_FAR");
    EXPECT_STREQ(speechRequest.lineName, "GUNFIGHT_SINGLE_ENEMY");
    // The cells are compared as whole 64-bit values, so 0xFFFFFFFF also demands that the upper 32
    // bits are zero. The offsets run from 16 for cell 0 to 56 for cell 5.
    const uint64_t expected[6] = {0xFFFFFFFF, 0x67F3AB43, 0xFFFFFFFF, 1, 0xFFFFFFFF, 0xFFFFFFFF};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(speechRequest.cells[i], expected[i]) << "cell at offset " << 16 + 8 * i;
        EXPECT_EQ(secondRequest.cells[i], expected[i]) << "cell at offset " << 16 + 8 * i;
    }
    EXPECT_STREQ(secondRequest.voice, "john_player");
}

TEST(Speech, EveryFieldIsRewrittenBeforeEachRequest) {
    simtest::DirectHost direct(worldWithModel("player_zero"));
    simtest::newTick();
    // Both halves of the 64-bit cell are dirtied. A write of only the low 32 bits would leave
    // 0xDEADBEEF in the upper half, and the comparison with 1 would fail.
    speechRequest.cells[3] = 0xDEADBEEFDEADBEEF;  // left over from anything
    speak(registry::said(registry::block("missed_shot"), "MISSED_TARGET_URGENT"));
    EXPECT_TRUE(direct.host.error().empty()) << direct.host.error();
    EXPECT_EQ(speechRequest.cells[3], 1u);
}

}  // namespace
