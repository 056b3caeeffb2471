// The contrast map's row-by-row resampler against the whole-region resampler, on signed maps of
// many widths (in the AVX2 build the rows go sixteen columns at a time, with a tail).
#include <gtest/gtest.h>

#include <vector>

#include "Contrast.h"
#include "avx2_only.h"

namespace {

TEST(MapRows, EveryWidthGivesTheWholeRegionResamplersPixels)
{
    const int srcW = 400, srcH = 9, srcStride = 403;
    std::vector<int16_t> src(size_t(srcH) * srcStride);
    unsigned seed = 5;
    for (int16_t& v : src) {
        seed = seed * 1103515245u + 12345u;
        v = int16_t(int(seed >> 16) - 32768);  // the full signed range, extremes included
    }
    src[0] = -32768;
    src[1] = 32767;
    for (const float s : {3.0f, 2.37f, 1.0f, 4.0f}) {
        for (int outW = 1; outW <= 70; ++outW) {
            const int outH = 12;
            for (const int offX : {0, 7}) {
                std::vector<int16_t> rows(size_t(outH) * outW, 1), whole(size_t(outH) * outW, 2);
                ScaleContrast16(src.data(), rows.data(), outW, outH, outW, s, offX, 3, srcW, srcH, srcStride);
                ScaleContrast16Fast(src.data(), whole.data(), outW, outH, outW, s, offX, 3, srcW, srcH, srcStride);
                ASSERT_EQ(rows, whole) << "scale " << s << " width " << outW << " offset " << offX;
            }
        }
        std::vector<int16_t> rows(size_t(40) * 1000), whole(rows.size());
        ScaleContrast16(src.data(), rows.data(), 1000, 40, 1000, s, 5, 0, srcW, srcH, srcStride);
        ScaleContrast16Fast(src.data(), whole.data(), 1000, 40, 1000, s, 5, 0, srcW, srcH, srcStride);
        EXPECT_EQ(rows, whole) << "scale " << s;
    }
}

}  // namespace
