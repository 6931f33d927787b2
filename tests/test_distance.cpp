// Distance tests: an unknown distance is farther than every threshold.
#include <gtest/gtest.h>

#include <limits>

#include "core/distance.h"

namespace {

TEST(Distance, AnUnknownDistanceIsFartherThanEveryThreshold) {
    constexpr double kLimit = 30.0;
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double distance;
        bool within, nearer, beyond, atLeast;
    };
    const Case cases[] = {
        {29.99, true, true, false, false},
        {kLimit, true, false, false, true},
        {30.01, false, false, true, true},
        {kInf, false, false, true, true},
        {kNan, false, false, true, true},
        {-kNan, false, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWithin(c.distance, kLimit), c.within) << c.distance;
        EXPECT_EQ(isNearerThan(c.distance, kLimit), c.nearer) << c.distance;
        EXPECT_EQ(isBeyond(c.distance, kLimit), c.beyond) << c.distance;
        EXPECT_EQ(isAtLeast(c.distance, kLimit), c.atLeast) << c.distance;
    }
}

}  // namespace
