// The bicubic scaler against the resampling written out pixel by pixel: every sample of every
// pixel (the fourth too), up and down, with padded rows left as they were.
#include "re.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Case {
    int sw, sh, bpp, dw, dh, srcPad, dstPad;
};

// Destination pixel (i, j): the 4 x 4 neighbours around the source position, clamped at the
// borders, weighted by the spline along each axis; the sum truncated.
std::vector<uint8_t> expected(const std::vector<uint8_t>& src, const Case& c, std::vector<uint8_t> dst)
{
    const int samples = c.bpp == 4 ? 4 : 3;
    const int ss = c.sw * c.bpp + c.srcPad, ds = c.dw * c.bpp + c.dstPad;
    for (int j = 0; j < c.dh; ++j)
        for (int i = 0; i < c.dw; ++i) {
            const double sx = double(c.sw) * i / c.dw, sy = double(c.sh) * j / c.dh;
            const int cx = int(int64_t(c.sw) * i / c.dw), cy = int(int64_t(c.sh) * j / c.dh);
            for (int s = 0; s < samples; ++s) {
                double sum = 0;
                for (int n = -1; n <= 2; ++n) {
                    const int row = std::clamp(cy + n, 0, c.sh - 1);
                    for (int m = -1; m <= 2; ++m) {
                        const int col = std::clamp(cx + m, 0, c.sw - 1);
                        sum += src[size_t(row) * ss + size_t(col) * c.bpp + s] *
                               (BiCubicR(m - (sx - cx)) * BiCubicR(n - (sy - cy)));
                    }
                }
                dst[size_t(j) * ds + size_t(i) * c.bpp + s] = uint8_t(int(sum));
            }
        }
    return dst;
}

TEST(BiCubicScale, EverySampleIsTheWeightedSumOfItsNeighbours)
{
    const Case cases[] = {
        {7, 5, 4, 13, 9, 0, 0},    // up, four samples
        {13, 9, 4, 5, 4, 8, 4},    // down, padded rows
        {9, 6, 3, 4, 3, 3, 5},     // three samples
        {6, 6, 3, 11, 2, 0, 1},    // up across, down along
        {1, 1, 4, 3, 3, 0, 0},     // a single pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " bpp " << c.bpp << " -> " << c.dw << "x" << c.dh);
        const int ss = c.sw * c.bpp + c.srcPad, ds = c.dw * c.bpp + c.dstPad;
        std::vector<uint8_t> src(size_t(ss) * c.sh);
        uint32_t state = uint32_t(c.sw * 131 + c.dh);
        for (uint8_t& b : src) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        // The fourth sample of each pixel bright, so that a change of one to it shows.
        if (c.bpp == 4)
            for (int y = 0; y < c.sh; ++y)
                for (int x = 0; x < c.sw; ++x)
                    src[size_t(y) * ss + size_t(x) * 4 + 3] = uint8_t(200 + (x + y) % 50);
        const std::vector<uint8_t> blank(size_t(ds) * c.dh, 0xA5);
        const std::vector<uint8_t> want = expected(src, c, blank);
        std::vector<uint8_t> one = blank, four = blank;
        BiCubicScale(src.data(), c.sw, c.sh, ss, c.bpp, one.data(), c.dw, c.dh, ds);
        EXPECT_EQ(one, want);
        EXPECT_EQ(BiCubicScaleMT(src.data(), c.sw, c.sh, ss, c.bpp, four.data(), c.dw, c.dh, ds), 0);
        EXPECT_EQ(four, want);
    }
}

// Sizes that leave nothing to scale: the destination is not touched and the threaded form reports
// no failure.
TEST(BiCubicScale, NothingToScaleLeavesTheDestination)
{
    std::vector<uint8_t> src(4 * 4 * 4, 9), dst(4 * 4 * 4, 0x5A);
    const std::vector<uint8_t> before = dst;
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{0, 4, 4, 4}, {4, 0, 4, 4}, {4, 4, 0, 4}, {4, 4, 4, 0}, {-1, 4, 4, 4}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh);
        BiCubicScale(src.data(), s.sw, s.sh, 16, 4, dst.data(), s.dw, s.dh, 16);
        EXPECT_EQ(BiCubicScaleMT(src.data(), s.sw, s.sh, 16, 4, dst.data(), s.dw, s.dh, 16), 0);
        EXPECT_EQ(dst, before);
    }
    BiCubicScale(nullptr, 4, 4, 16, 4, dst.data(), 4, 4, 16);
    EXPECT_EQ(BiCubicScaleMT(src.data(), 4, 4, 16, 4, nullptr, 4, 4, 16), 0);
    EXPECT_EQ(dst, before);
}

}  // namespace
