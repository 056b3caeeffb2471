// The tinted counts of the deep analysis, built with the address and undefined-behaviour checks:
// the 8-bit worker fills fixed-size tables of products on its stack, whose overrun lands in a
// frame slot a plain build never reads, so the workers are run here under the checks, with every
// set of variants flagged and tints that send samples past the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "DeepCalc.h"

namespace {

using Counts = std::vector<std::vector<int32_t>>;

const int32_t kFactors[kDeepVariants][3] = {
    {1000, 1000, 1000}, {1290, 1000, 999}, {437, 998, 1000}, {730, 1501, 997}, {1000, 1, 1853}};

// Each flagged variant's samples scaled by its factors; a pixel whose largest reaches `levels`
// pulled towards its middle onto `top`, each sample capped at `ceiling`, then counted.
template <typename Sample>
void countByHand(const std::vector<Sample>& px, int levels, int top, int ceiling, const int flags[4], Counts& all,
                 Counts& bright)
{
    for (size_t i = 0; i < px.size(); i += 3)
        for (int v = 1; v < kDeepVariants; ++v) {
            if (!flags[v - 1])
                continue;
            // Red, green and blue of samples stored blue, green, red.
            int s[3] = {(int)((int64_t)px[i + 2] * kFactors[v][0] / 1000),
                        (int)((int64_t)px[i + 1] * kFactors[v][1] / 1000),
                        (int)((int64_t)px[i] * kFactors[v][2] / 1000)};
            if (std::max({s[0], s[1], s[2]}) >= levels)
                pullTowardsMiddle(s, top);
            for (int& c : s)
                c = std::min(c, ceiling);
            bright[v][(size_t)std::max({s[0], s[1], s[2]})]++;
            for (int c : s)
                all[v][(size_t)c]++;
        }
}

template <typename Sample>
void countByWorker(const std::vector<Sample>& px, int width, int rows, int levels, int ceiling, const int flags[4],
                   Counts& all, Counts& bright)
{
    int result = 1;
    DeepTintedBand<Sample> band{};
    band.red = px.data() + 2;
    band.green = px.data() + 1;
    band.blue = px.data();
    for (int v = 0; v < kDeepVariants; ++v) {
        band.factorRed[v] = kFactors[v][0];
        band.factorGreen[v] = kFactors[v][1];
        band.factorBlue[v] = kFactors[v][2];
        band.all[v] = all[v].data();
        band.bright[v] = bright[v].data();
    }
    band.levels = levels;
    band.ceiling = ceiling;
    band.samplesPerPixel = 3;
    band.stride = width * 3;
    band.rows = rows;
    band.width = width;
    std::copy(flags, flags + 4, band.flags);
    band.result = &result;
    if (sizeof(Sample) == 1)
        DeepHistogramTintCorrectionTrue8(&band);
    else
        DeepHistogramTintCorrectionTrue16(&band);
    EXPECT_EQ(result, 0);
}

// Every level in every channel, in rows that mix them differently.
template <typename Sample>
std::vector<Sample> everyLevel(int width, int rows, int scale)
{
    std::vector<Sample> px((size_t)width * rows * 3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            Sample* p = &px[((size_t)y * width + x) * 3];
            p[0] = (Sample)(x * scale);
            p[1] = (Sample)(((x * 7 + y * 31) & 255) * scale);
            p[2] = (Sample)(((255 - x + y * 13) & 255) * scale);
        }
    return px;
}

template <typename Sample>
void checkEveryFlagSet(int levels, int top, int ceiling, int scale)
{
    const int W = 256, H = 5;
    const std::vector<Sample> px = everyLevel<Sample>(W, H, scale);
    for (int set = 1; set < 16; ++set) {
        SCOPED_TRACE(testing::Message() << "flags " << set);
        const int flags[4] = {set & 1, (set >> 1) & 1, (set >> 2) & 1, (set >> 3) & 1};
        Counts all(kDeepVariants, std::vector<int32_t>((size_t)levels)), bright = all;
        Counts allByHand = all, brightByHand = all;
        countByWorker(px, W, H, levels, ceiling, flags, all, bright);
        countByHand(px, levels, top, ceiling, flags, allByHand, brightByHand);
        for (int v = 0; v < kDeepVariants; ++v) {
            SCOPED_TRACE(v);
            EXPECT_TRUE(all[v] == allByHand[v]);
            EXPECT_TRUE(bright[v] == brightByHand[v]);
        }
    }
}

TEST(DeepTintedChecked, EightBitCountsOfEveryFlaggedSetAreThoseOfTheRule)
{
    checkEveryFlagSet<uint8_t>(256, 255, 255, 1);
}

TEST(DeepTintedChecked, SixteenBitCountsOfEveryFlaggedSetAreThoseOfTheRule)
{
    checkEveryFlagSet<uint16_t>(65536, 65535, 65280, 257);
}

}  // namespace
