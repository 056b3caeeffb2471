// The noise filter's scratch is refused, not reported ready, when there is nothing to grow or
// nothing to grow it for: a caller that heard "ready" would filter into it.
#include <gtest/gtest.h>

#include "nr.h"

namespace {

TEST(NoiseScratchRefusal, RowScratchWithoutAScratchOrAWidthIsNotReady)
{
    NoiseRowScratch* rows = CreateNoiseRowScratch();
    ASSERT_NE(rows, nullptr);
    EXPECT_FALSE(ReserveNoiseRowScratch(nullptr, 64));
    for (int width : {0, -1, -4096})
        EXPECT_FALSE(ReserveNoiseRowScratch(rows, width)) << "width " << width;
    EXPECT_TRUE(ReserveNoiseRowScratch(rows, 1));
    EXPECT_TRUE(ReserveNoiseRowScratch(rows, 203));
    ReleaseNoiseRowScratch(rows);
}

TEST(NoiseScratchRefusal, FilterScratchWithoutAScratchOrASizeIsNotReady)
{
    NoiseFilterScratch* scratch = CreateNoiseFilterScratch();
    ASSERT_NE(scratch, nullptr);
    EXPECT_FALSE(ReserveNoiseFilterScratch(nullptr, 64, 64, 192, 0.0));
    struct Size {
        int width, height;
    };
    for (Size s : {Size{0, 64}, Size{64, 0}, Size{-1, 64}, Size{64, -1}})
        EXPECT_FALSE(ReserveNoiseFilterScratch(scratch, s.width, s.height, 192, 0.0))
            << s.width << " x " << s.height;
    EXPECT_TRUE(ReserveNoiseFilterScratch(scratch, 64, 64, 192, 0.0));
    ReleaseNoiseFilterScratch(scratch);
}

}  // namespace
