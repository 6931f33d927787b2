// The speech record and speak(): both records, the constants, the voice by player model.
#include <gtest/gtest.h>

#include <cstring>

#include "core/shared_state.h"
#include "core/speech.h"
#include "tests/sim_support.h"

namespace {

TEST(SpeechRequest, LayoutIsTheGamesSixtyFourBytes) {
    SpeechRequest record{};
    const auto* base = reinterpret_cast<const unsigned char*>(&record);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&record.lineName) - base, 0);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&record.voice) - base, 8);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(&record.cells[i]) - base, 16 + 8 * i);
    }
}

}  // namespace
