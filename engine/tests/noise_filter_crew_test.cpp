// Setting a filter scratch's crew: refused without a scratch (as when it could not be made), taken
// with one, with or without a crew.
#include "nr.h"

#include <gtest/gtest.h>

namespace {

TEST(NoiseFilterCrew, ACrewNeedsAScratch)
{
    NoiseCrew crew;
    crew.parts = 2;
    crew.threads = 2;
    crew.run = [](int parts, const std::function<void(int, int)>& task) {
        for (int i = 0; i < parts; ++i)
            task(i, 0);
    };
    EXPECT_FALSE(SetNoiseFilterCrew(nullptr, &crew));
    EXPECT_FALSE(SetNoiseFilterCrew(nullptr, nullptr));
    NoiseFilterScratch* scratch = CreateNoiseFilterScratch();
    ASSERT_NE(scratch, nullptr);
    EXPECT_TRUE(SetNoiseFilterCrew(scratch, nullptr));
    EXPECT_TRUE(SetNoiseFilterCrew(scratch, &crew));
    ReleaseNoiseFilterScratch(scratch);
}

}  // namespace
