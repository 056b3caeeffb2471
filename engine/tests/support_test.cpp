// Planar vector load and save of 16-pixel groups, and the delta routines.
#include <gtest/gtest.h>

#include <vector>

#include "Support.h"

namespace {

// The AVX2 build of these routines runs only where the processor has AVX2.
class Planar : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no AVX2 instruction is reached on a
    // processor without it. Only TEST_F(Planar, ...) tests pass through here.
    void SetUp() override
    {
#ifdef LMV_TEST_AVX2_BUILD
        if (!__builtin_cpu_supports("avx2"))
            GTEST_SKIP() << "no AVX2 on this processor";
#endif
    }
};

// Channel c takes two vectors: v[2 * c] for pixels 0 to 7 and v[2 * c + 1] for pixels 8 to 15.
// Three-channel groups leave v[6] and v[7] unused.
struct Group {
    LmvVec8i v[8];
};

void Load(int n, const uint8_t* row, int offset, Group& g, bool swapped)
{
    if (n == 3)
        Load3Channel8BitPlanarVectorFromInterleavedData(row, offset, &g.v[0], &g.v[1], &g.v[2], &g.v[3], &g.v[4],
                                                        &g.v[5], swapped);
    else
        Load4Channel8BitPlanarVectorFromInterleavedData(row, offset, &g.v[0], &g.v[1], &g.v[2], &g.v[3], &g.v[4],
                                                        &g.v[5], &g.v[6], &g.v[7], swapped);
}

void Save(int n, uint8_t* row, int offset, const Group& g, bool swapped)
{
    if (n == 3)
        Save3Channel8BitPlanarVectorFromInterleavedData(row, offset, &g.v[0], &g.v[1], &g.v[2], &g.v[3], &g.v[4],
                                                        &g.v[5], swapped);
    else
        Save4Channel8BitPlanarVectorFromInterleavedData(row, offset, &g.v[0], &g.v[1], &g.v[2], &g.v[3], &g.v[4],
                                                        &g.v[5], &g.v[6], &g.v[7], swapped);
}

TEST_F(Planar, LaneOrderAndRoundTrip)
{
    // Within each eight pixels the two halves trade places: pixels 0 to 3 sit in lanes 4 to 7 and
    // pixels 4 to 7 in lanes 0 to 3.
    const int lanes[16] = {4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3};
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(PlanarLaneOfPixel(p), lanes[p]);
    for (int n : {3, 4})
        for (bool swapped : {false, true}) {
            std::vector<uint8_t> row(7 + 16 * n + 9);
            // 37 is odd, so the values repeat only after 256 bytes; the row has at most 80, all
            // different, and a byte from the wrong place shows.
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t(i * 37 + 11);
            const std::vector<uint8_t> before = row;
            Group g;
            Load(n, row.data(), 7, g, swapped);
            // Pixel 0 lies in lane 4 of the first vector, pixel 12 in lane 0 of the second.
            const int r0 = swapped ? 2 : 0;
            EXPECT_EQ(g.v[0].lane[4], row[7 + r0]);
            EXPECT_EQ(g.v[1].lane[0], row[7 + 12 * n + r0]);
            EXPECT_EQ(g.v[2].lane[4], row[7 + 1]);  // byte 1 keeps its channel
            EXPECT_EQ(g.v[4].lane[4], row[7 + (swapped ? 0 : 2)]);
            if (n == 4) {
                EXPECT_EQ(g.v[6].lane[5], row[7 + 1 * 4 + 3]);
            }
            for (int px = 0; px < 16; ++px)
                for (int c = 0; c < n; ++c) {
                    // Swapping exchanges channels 0 and 2 and leaves 1 and 3. Unswapped with n =
                    // 3, pixel 12 of channel 1 is v[3] lane 0 and comes from row[7 + 36 + 1].
                    const int byte = (swapped && (c == 0 || c == 2)) ? 2 - c : c;
                    ASSERT_EQ(g.v[2 * c + px / 8].lane[PlanarLaneOfPixel(px)], row[size_t(7 + px * n + byte)])
                        << n << " " << swapped << " pixel " << px << " channel " << c;
                }
            // Clearing just the group means Save must write all its bytes again, while the 7 bytes
            // before and 9 after must keep their values for the comparison to hold.
            std::fill(row.begin() + 7, row.begin() + 7 + 16 * n, 0);
            Save(n, row.data(), 7, g, swapped);
            EXPECT_EQ(row, before) << n << " " << swapped;
        }
}

TEST_F(Planar, SaveSaturatesAndStaysInsideTheGroup)
{
    std::vector<uint8_t> row(2 + 48 + 2, 0xCC);
    Group g{};
    for (auto& v : g.v)
        for (int& lane : v.lane)
            lane = 128;
    g.v[0].lane[4] = -5;   // pixel 0, channel 0
    g.v[5].lane[3] = 300;  // pixel 15, channel 2
    // These two do not fit 16 bits. Cut to a signed 16-bit value, 40000 would turn into -25536 and
    // end as 0 instead of 255, so narrowing has to saturate at each stage.
    g.v[2].lane[0] = 40000;  // pixel 4, channel 1
    g.v[3].lane[7] = -70000; // pixel 11, channel 1
    Save(3, row.data(), 2, g, false);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[2 + 15 * 3 + 2], 255);
    // An untouched lane of 128 must come out as 128, which a clamp to the signed byte range would
    // turn into 127.
    EXPECT_EQ(row[3], 128);
    EXPECT_EQ(row[2 + 4 * 3 + 1], 255);
    EXPECT_EQ(row[2 + 11 * 3 + 1], 0);
    EXPECT_EQ(row[0], 0xCC);
    EXPECT_EQ(row[1], 0xCC);
    EXPECT_EQ(row[50], 0xCC);
    EXPECT_EQ(row[51], 0xCC);
}

TEST(Delta, WrapsAndDispatchesByDepth)
{
    uint8_t a[4] = {250, 5, 0, 0}, b[4] = {250, 5, 0, 0}, c[4] = {250, 5, 0, 0};
    // One row of two columns, a step of 1 and a stride of 4: bytes wrap rather than saturate, 250
    // + 10 = 260 giving 4.
    ApplyDeltaToImage(a, b, c, 1, 2, 1, 4, 10, 8);
    EXPECT_EQ(a[0], 4);
    EXPECT_EQ(c[1], 15);
    // Taking 10 off again wraps back, 4 - 10 giving 250, and restores all three channels for the
    // checks that follow.
    ApplyDeltaToImage8(a, b, c, 1, 2, 1, 4, -10);
    EXPECT_EQ(b[0], 250);
    EXPECT_EQ(b[1], 5);
    ApplyDeltaToImage(a, b, c, 1, 2, 1, 4, 10, 24);  // no such depth: unchanged
    EXPECT_EQ(a[0], 250);
    ApplyDeltaToImage(a, b, c, 0, 2, 1, 4, 10, 8);  // no rows
    EXPECT_EQ(a[0], 250);

    uint16_t w[2] = {65530, 1}, x[2] = {0, 0}, y[2] = {0, 0};
    // Two rows with a stride of 1 reach w[1], so the stride counts 16-bit elements, not bytes;
    // 65530 + 10 wraps to 4.
    ApplyDeltaToImage(w, x, y, 2, 1, 1, 1, 10, 16);
    EXPECT_EQ(w[0], 4);
    EXPECT_EQ(w[1], 11);
    float f[1] = {1.5f}, g[1] = {0}, h[1] = {0};
    // Depth 32 means float samples, where the integer delta is simply added and the result may go
    // below zero.
    ApplyDeltaToImage(f, g, h, 1, 1, 1, 1, -2, 32);
    EXPECT_FLOAT_EQ(f[0], -0.5f);
}

}  // namespace
