// The statistics pass's histograms over bands: whatever the number of work threads counting
// them, the colour descriptors are the rule's, and the saturation is each band's single-precision
// sum in pixel order, the bands added in their order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Calculate.h"
#include "calc_test_photo.h"

namespace {

using calctest::Blob8;

struct Expected {
    double meanSaturation = 0.0;
    double colour[45] = {};
    int lowest = 0;
};

// The result depends on the number of bands because each band is summed on its own in single
// precision. The sums must be built in the same order as in the pass, since the test compares them
// for exact equality.
Expected byTheRule(const Blob8& b, int bands)
{
    Expected e;
    std::vector<long> colour(45, 0);
    const int w = b.blob.iWidth, h = b.blob.iHeight;
    double saturation = 0.0;
    int lowest = 255;
    for (int t = 0; t < bands; ++t) {
        // The last band also takes the rows left over by the division: 1103 rows in 4 bands give
        // 275, 275, 275 and 278.
        const int y0 = t * (h / bands), y1 = t == bands - 1 ? h : (t + 1) * (h / bands);
        // Has to be a float that restarts with each band; a double or one running sum would round
        // differently.
        float band = 0.0f;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &b.data[size_t(y) * b.blob.iStride + size_t(x) * 3];
                const int B = p[0], G = p[1], R = p[2];
                lowest = std::min({lowest, R, G, B});
                const int M = std::max({R, G, B});
                // Blue is taken whenever it does not exceed the larger of red and green, even if
                // another sample is smaller: (200, 50, 100) gives m = 100, d = 100 and s = 127.
                const int m = B <= std::max(R, G) ? B : std::min(R, G);
                int s = 0, c = 0, hue = 0;
                if (M != 0) {
                    const int d = M - m;
                    s = d * 255 / M;
                    c = 3 * d < M ? 0 : (3 * d > 2 * M ? 2 : 1);
                    if (s != 0) {
                        const int q = M == R ? 129 * (G - B) : M == G ? 129 * (B - R) + 255 : 129 * (R - G) + 513;
                        hue = q >= d ? 1 : 0;
                    }
                }
                band += float(s);
                // Nine bins for each of the five brightness levels, three for each c. For (200,
                // 50, 100) the level is 3, c is 1 and hue is 0, so the bin is 27 + 3 + 0 + 1 = 31.
                // The highest index is 36 + 6 + 1 + 1 = 44.
                ++colour[size_t(std::lround(M / 255.0 * 4.0) * 9 + c * 3 + hue + 1)];
            }
        saturation += band;
    }
    e.meanSaturation = saturation / (double(w) * h * 255.0);
    for (int i = 0; i < 45; ++i)
        e.colour[i] = colour[size_t(i)] / (1.0 * w * h);
    e.lowest = lowest;
    return e;
}

// Saturated, grainy colours: each band's sum passes 2^24, where single-precision sums round.
Blob8 Grainy(int width, int height)
{
    Blob8 b(width, height);
    // A fixed seed gives the same picture on every run. No sample is below 3, so the lowest sample
    // is not zero.
    uint32_t state = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int r = 20 + int(state >> 24) % 236, g = 9 + int(state >> 16 & 255) % 200, bl = 3 + int(state >> 8 & 255) % 120;
            b.set(x, y, r, (x + y) % 3 ? g : bl, bl);
        }
    return b;
}

TEST(StatisticsBands, SaturationIsEachBandsSumInPixelOrderOnAnyNumberOfWorkThreads)
{
    const Blob8 picture = Grainy(617, 1103);  // rows no multiple of the bands or the pieces
    for (int bands : {1, 2, 3, 4}) {
        const Expected e = byTheRule(picture, bands);
        for (const char* workThreads : {"1", "2", "7", "16", "61"}) {
            SCOPED_TRACE(testing::Message() << bands << " bands, LMV_THREADS " << workThreads);
            setenv("LMV_THREADS", workThreads, 1);
            Blob8 b = picture;
            // The blob must point at this copy's own samples and not at those of the shared
            // picture.
            b.blob.pData = b.data.data();
            void* r = CalcImageBlobParam(&b.blob, 0x80, 0, nullptr, nullptr, bands);
            ASSERT_GT(reinterpret_cast<uintptr_t>(r), 3u);
            auto* p = static_cast<LVIMAGEPARAM*>(r);
            // Exact equality is intended: a tolerance would hide a change in the order of the
            // additions.
            EXPECT_EQ(p->dMeanSaturation, e.meanSaturation);
            for (int i = 0; i < 45; ++i)
                EXPECT_EQ(p->dColourHistogram[i], e.colour[i]) << i;
            EXPECT_EQ(p->iStaticWhite, e.lowest);
            FreeImageParam(p);
        }
    }
    // Later tests in the same process must not inherit the last thread count.
    unsetenv("LMV_THREADS");
}

}  // namespace
