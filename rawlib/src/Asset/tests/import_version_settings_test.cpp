// Settings of a newly imported version that follow from the file alone.
#include "ImportVersionSettings.h"

#include <gtest/gtest.h>

TEST(ImportVersionSettings, OrientationGivesQuarterTurns)
{
    const struct {
        int orientation;
        int turns;
    } cases[] = {{1, 0}, {2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 3}, {7, 0}, {8, 1}, {0, 0}, {9, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportVersionSettings::autorotateForOrientation(c.orientation), c.turns) << c.orientation;
}
