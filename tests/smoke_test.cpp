/*
 * Spot-checks the trig tables; index 64 of 256 is a quarter turn.
 */
#include <gtest/gtest.h>

#include "engine/Math.hpp"

TEST(Trig, QuarterPoints)
{
    CalculateTrigAngles();
    EXPECT_EQ(sinVal256[64], 256);
    EXPECT_EQ(cosVal256[128], -256);
    EXPECT_EQ(sinVal512[1], 6);
}
