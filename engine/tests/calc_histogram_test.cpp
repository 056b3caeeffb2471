// The colour descriptors of the statistics pass over every pair of brightest and smallest
// sample, against the rule written out with its divisions: saturation d * 255 / M summed in
// single precision in pixel order, brightness level lround(M / 255 * 4).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Calculate.h"
#include "calc_test_photo.h"

namespace {

using calctest::Blob8;

struct Expected {
    double meanSaturation = 0.0;
    double colour[45] = {};
};

Expected byTheRule(const Blob8& b)
{
    Expected e;
    float saturation = 0.0f;
    std::vector<long> colour(45, 0);
    const int w = b.blob.iWidth, h = b.blob.iHeight;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &b.data[size_t(y) * b.blob.iStride + size_t(x) * 3];
            const int B = p[0], G = p[1], R = p[2];
            const int M = std::max({R, G, B});
            const int m = B <= std::max(R, G) ? B : std::min(R, G);
            int s = 0, c = 0, hue = 0;
            if (M != 0) {
                const int d = M - m;
                s = d * 255 / M;
                c = 3 * d < M ? 0 : (3 * d > 2 * M ? 2 : 1);
                if (s != 0) {
                    const int t = M == R ? 129 * (G - B) : M == G ? 129 * (B - R) + 255 : 129 * (R - G) + 513;
                    hue = t >= d ? 1 : 0;
                }
            }
            saturation += float(s);
            ++colour[size_t(std::lround(M / 255.0 * 4.0) * 9 + c * 3 + hue + 1)];
        }
    e.meanSaturation = double(saturation) / (double(w) * h * 255.0);
    for (int i = 0; i < 45; ++i)
        e.colour[i] = colour[size_t(i)] / (1.0 * w * h);
    return e;
}

// Column M, row m: each brightest sample with each smaller one, the third sample between them
// and the samples' roles turning with the row.
TEST(StatisticsHistogram, EveryBrightestAndSmallestSampleFollowsTheRule)
{
    Blob8 b(256, 256 * 3);
    for (int y = 0; y < 256 * 3; ++y)
        for (int x = 0; x < 256; ++x) {
            const int M = x, m = std::min(y / 3, M), mid = (M + m + (y % 2)) / 2;
            switch (y % 3) {
            case 0: b.set(x, y, M, mid, m); break;
            case 1: b.set(x, y, m, M, mid); break;
            default: b.set(x, y, mid, m, M); break;
            }
        }
    const Expected e = byTheRule(b);
    void* r = CalcImageBlobParam(&b.blob, 0x80, 0, nullptr, nullptr, 1);
    ASSERT_GT(reinterpret_cast<uintptr_t>(r), 3u);
    auto* p = static_cast<LVIMAGEPARAM*>(r);
    EXPECT_EQ(p->dMeanSaturation, e.meanSaturation);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ(p->dColourHistogram[i], e.colour[i]) << i;
    FreeImageParam(p);
}

}  // namespace
