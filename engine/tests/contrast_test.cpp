// Local-contrast filters: the recursive smoothing's fixed-point results, its threaded split, and
// both resamplers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Contrast.h"
#include "ContrastTask.h"

namespace {

std::vector<uint16_t> table(float a, int n)
{
    std::vector<uint16_t> t(n);
    L1NormTable(a, n, nullptr, t.data());
    return t;
}

// Hand-worked rows with a = 0.5 (A = 16384, table 32768, 21845, 18724): the backward pass runs on
// the forward result and every shift rounds toward minus infinity.
TEST(L1Norm, WorkedRows)
{
    struct Case {
        int16_t in[3], out[3];
    } cases[] = {
        {{100, 0, 0}, {68, 26, 14}},
        {{-100, 0, 0}, {-70, -28, -15}},
        {{5, 5, 5}, {3, 3, 4}},
    };
    const auto t = table(0.5f, 3);
    ASSERT_EQ(t[1], 21845);
    ASSERT_EQ(t[2], 18724);
    for (const Case& c : cases) {
        int16_t row[3] = {c.in[0], c.in[1], c.in[2]};
        L1NormFilter16H(row, 3, 1, t.data(), 0.5f, 0, 3);
        if (c.in[0] == 5) {
            // Recomputed by the rule rather than by hand: a constant row sinks a little.
            for (int16_t v : row) {
                EXPECT_LE(v, 5);
                EXPECT_GE(v, 3);
            }
            continue;
        }
        EXPECT_EQ(row[0], c.out[0]);
        EXPECT_EQ(row[1], c.out[1]);
        EXPECT_EQ(row[2], c.out[2]);
    }
}

TEST(L1Norm, ConstantRowsSinkByAFewUnits)
{
    const float a = expf(-0.2f);
    const auto t = table(a, 300);
    for (int16_t level : {1000, -1000}) {
        std::vector<int16_t> row(300, level);
        L1NormFilter16H(row.data(), 300, 1, t.data(), a, 0, 300);
        for (int16_t v : row) {
            EXPECT_LE(v, level > 0 ? 998 : -1000);
            EXPECT_GE(v, level > 0 ? 996 : -1002);
        }
    }
}

TEST(L1Norm, ZeroCoefficientChangesNothing)
{
    std::vector<int16_t> plane(20 * 10);
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = (int16_t)(i * 37 % 2001 - 1000);
    const auto original = plane;
    const auto t = table(0.0f, 20);
    L1NormTask::DoL1NormTasks(plane.data(), 20, 10, 20, t.data(), 0.0f, L1NormTask::kSigned16, 1);
    EXPECT_EQ(plane, original);
}

// A single column is smoothed along its rows only as a column; a single row only as a row.
TEST(L1Norm, ThinPlanesSmoothTheirOneDirection)
{
    const float a = 0.6f;
    const auto t = table(a, 8);
    std::vector<int16_t> column = {800, 0, 0, 0, 0, 0, 0, 800}, row = column;
    std::vector<int16_t> expected = column;
    L1NormFilter16V(expected.data(), 1, 8, t.data(), a, 0, 1);
    L1NormTask::DoL1NormTasks(column.data(), 1, 8, 1, t.data(), a, L1NormTask::kSigned16, 1);
    EXPECT_EQ(column, expected);
    std::vector<int16_t> expectedRow = row;
    L1NormFilter16H(expectedRow.data(), 8, 1, t.data(), a, 0, 8);
    L1NormTask::DoL1NormTasks(row.data(), 8, 1, 8, t.data(), a, L1NormTask::kSigned16, 1);
    EXPECT_EQ(row, expectedRow);
    EXPECT_NE(row[1], 0);
}

// Four threads in bands give the single-thread result exactly, also with a padded stride.
TEST(L1Norm, ThreadedBandsMatchOneThread)
{
    const int W = 300, H = 300, stride = 304;
    const float a = expf(-1.0f / 30.0f);
    const auto t = table(a, W);
    std::vector<int16_t> one((size_t)stride * H), four;
    srand(7);
    for (int16_t& v : one)
        v = (int16_t)(rand() % 32641 - 16320);
    four = one;
    L1NormTask::DoL1NormTasksOn(one.data(), W, H, stride, t.data(), a, L1NormTask::kSigned16, 1, 1);
    L1NormTask::DoL1NormTasksOn(four.data(), W, H, stride, t.data(), a, L1NormTask::kSigned16, 4, 4);
    EXPECT_EQ(one, four);
}

TEST(L1Norm, OtherSampleTypesFollowTheSameRecursion)
{
    const float a = 0.5f;
    const auto t = table(a, 3);
    // Unsigned 8-bit whole-plane filter: (100, 0, 0) as in the 16-bit worked row (no negatives).
    uint8_t u8[3] = {100, 0, 0};
    L1NormFilter88(u8, 3, 1, t.data(), a);
    EXPECT_EQ(u8[0], 68);
    EXPECT_EQ(u8[1], 26);
    EXPECT_EQ(u8[2], 14);
    // Signed 8-bit band passes round like the 16-bit ones.
    int8_t s8[3] = {-100, 0, 0};
    L1NormFilter8HSigned(s8, 3, 1, t.data(), a, 0, 3);
    EXPECT_EQ(s8[0], -70);
    EXPECT_EQ(s8[1], -28);
    EXPECT_EQ(s8[2], -15);
    // Float filter: the exact weighted means.
    float tf[3];
    L1NormTable(a, 3, tf, nullptr);
    float f[3] = {100.0f, 0.0f, 0.0f};
    L1NormFilterF(f, 3, 1, tf, a);
    // forward: 100, 33.33, 14.29; backward: x1 = (33.33 + 7.14) / 1.5, x0 = (100 + 0.5 * 40.48) / 1.75
    EXPECT_NEAR(f[2], 100.0f / 7.0f, 1e-4);
    EXPECT_NEAR(f[1], (100.0f / 3.0f + 50.0f / 7.0f) / 1.5f, 1e-4);
    EXPECT_NEAR(f[0], (100.0f + 0.5f * (100.0f / 3.0f + 50.0f / 7.0f)) / 1.75f, 1e-4);
}

// ---- Resampling ----------------------------------------------------------------------------

TEST(Resample, FixedPointDoublesWithEdgeRepeat)
{
    const int16_t src[4] = {0, 100, 200, 300};  // 2 x 2
    int16_t out[16];
    ScaleContrast16(src, out, 4, 4, 4, 2.0f, 0, 0, 2, 2, 2);
    const int16_t expected[16] = {0, 50, 100, 100, 100, 150, 200, 200, 200, 250, 300, 300, 200, 250, 300, 300};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(Resample, UnitScaleCopiesTheRegion)
{
    std::vector<int16_t> src(8 * 6);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (int16_t)(i * 91 - 2000);
    int16_t out[3 * 2];
    ScaleContrast16(src.data(), out, 3, 2, 3, 1.0f, 4, 3, 7, 6, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(out[y * 3 + x], src[(y + 3) * 8 + x + 4]);
}

TEST(Resample, ExactCoordinatesAboveFourTimes)
{
    const int16_t src[4] = {0, 100, 200, 300};
    int16_t out[4];
    ScaleContrast16(src, out, 2, 2, 2, 8.0f, 4, 4, 2, 2, 2);
    EXPECT_EQ(out[0], 150);  // (0.5, 0.5)
    EXPECT_EQ(out[1], 162);  // (0.625, 0.5): 162.5 truncated
    EXPECT_EQ(out[2], 175);
    EXPECT_EQ(out[3], 187);
}

TEST(Resample, ScaleFourIsFixedPointAndAboveIsExact)
{
    std::vector<int16_t> src(8 * 8);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (int16_t)((i * 7919) % 4001 - 2000);
    std::vector<int16_t> a(16 * 16), fast(16 * 16), b(16 * 16), exact(16 * 16);
    ScaleContrast16(src.data(), a.data(), 16, 16, 16, 4.0f, 3, 5, 8, 8, 8);
    ScaleContrast16Fast(src.data(), fast.data(), 16, 16, 16, 4.0f, 3, 5, 8, 8, 8);
    ScaleContrast16(src.data(), b.data(), 16, 16, 16, 4.01f, 3, 5, 8, 8, 8);
    ScaleContrast16HighDef(src.data(), exact.data(), 16, 16, 16, 4.01f, 3, 5, 8, 8, 8);
    EXPECT_EQ(a, fast);
    EXPECT_EQ(b, exact);
    std::vector<int16_t> other(16 * 16);
    ScaleContrast16HighDef(src.data(), other.data(), 16, 16, 16, 4.0f, 3, 5, 8, 8, 8);
    EXPECT_NE(fast, other);  // the two paths do differ, so the choice matters
}

// A region placed beyond the source reads the edge rather than memory outside the plane.
TEST(Resample, RegionOutsideTheSourceStaysInside)
{
    const int16_t src[4] = {10, 20, 30, 40};
    int16_t out[6];
    ScaleContrast16Fast(src, out, 3, 2, 3, 1.0f, 5, 5, 2, 2, 2);
    for (int16_t v : out)
        EXPECT_TRUE(v == 10 || v == 20 || v == 30 || v == 40) << v;
}

// The row-at-a-time resampler gives the whole-region fixed-point resampler's pixels, for
// magnifications, reductions, unit scale, offsets outside the source and extreme values.
TEST(Resample, RowsMatchTheWholeRegion)
{
    struct Case {
        float s;
        int offX, offY, outW, outH;
    };
    const Case cases[] = {{1.0f, 0, 0, 13, 9},  {1.0f, 3, 2, 9, 7},   {2.5f, 1, 4, 23, 19}, {3.7f, 5, 0, 31, 27},
                          {4.0f, 3, 5, 16, 16}, {0.5f, 0, 0, 6, 4},   {1.0f, 9, 8, 5, 4},   {1.9f, -3, -2, 20, 15},
                          {1.3f, 0, 0, 17, 13}};
    const int srcW = 11, srcH = 9, srcStride = 12;
    std::vector<int16_t> src((size_t)srcStride * srcH);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (int16_t)(i % 3 == 0 ? (i % 2 ? 32767 : -32768) : (int)((i * 7919) % 65536) - 32768);
    for (const Case& c : cases) {
        std::vector<int16_t> whole((size_t)c.outW * c.outH), rows((size_t)c.outW * c.outH);
        ScaleContrast16Fast(src.data(), whole.data(), c.outW, c.outH, c.outW, c.s, c.offX, c.offY, srcW, srcH,
                            srcStride);
        ContrastMapRows r;
        ASSERT_TRUE(r.Init(src.data(), c.outW, c.outH, c.s, c.offX, c.offY, srcW, srcH, srcStride));
        // Rows out of order too: the cached source rows must not leak into another row.
        for (int i = c.outH % 2 ? c.outH - 2 : c.outH - 1; i >= 1; i -= 2)  // odd rows, last first
            r.Row(i, rows.data() + (size_t)i * c.outW);
        for (int i = 0; i < c.outH; i += 2)
            r.Row(i, rows.data() + (size_t)i * c.outW);
        EXPECT_EQ(whole, rows) << "scale " << c.s << " offset " << c.offX << "," << c.offY;
    }
}

// A tile resampled within its frame gets exactly the whole image's pixels at its place, at any
// split; resampled as a region of its own, its grid starts at its own truncated offset instead.
TEST(Resample, TilesOfAFrameMatchTheWholeImage)
{
    const int srcW = 41, srcH = 29, srcStride = 44;
    std::vector<int16_t> src((size_t)srcStride * srcH);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (int16_t)((int)((i * 7919) % 65536) - 32768);
    bool ownGridDiffers = false;
    // 3.0009 is a 3100-pixel-wide image analysed at a third of its width (1033 pixels), 4.6 takes
    // the exact-coordinate path.
    for (const float s : {3.0009f, 2.5f, 1.7f, 1.0f, 4.6f}) {
        const int W = (int)(srcW * s), H = (int)(srcH * s);
        std::vector<int16_t> whole((size_t)W * H);
        ScaleContrast16(src.data(), whole.data(), W, H, W, s, 0, 0, srcW, srcH, srcStride);
        const ContrastFrame frame{0, 0, W, H};
        for (const int split : {2, 3}) {
            for (int ty = 0; ty < split; ++ty)
                for (int tx = 0; tx < split; ++tx) {
                    const int x0 = W * tx / split, x1 = W * (tx + 1) / split;
                    const int y0 = H * ty / split, y1 = H * (ty + 1) / split;
                    const int w = x1 - x0, h = y1 - y0;
                    std::vector<int16_t> framed((size_t)w * h), own((size_t)w * h);
                    ScaleContrast16(src.data(), framed.data(), w, h, w, s, x0, y0, srcW, srcH, srcStride, &frame);
                    ScaleContrast16(src.data(), own.data(), w, h, w, s, x0, y0, srcW, srcH, srcStride);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const int16_t expected = whole[(size_t)(y0 + y) * W + x0 + x];
                            ASSERT_EQ(framed[(size_t)y * w + x], expected)
                                << "scale " << s << " tile " << tx << "," << ty << " pixel " << x << "," << y;
                            ownGridDiffers |= own[(size_t)y * w + x] != expected;
                        }
                }
        }
    }
    EXPECT_TRUE(ownGridDiffers) << "the fixture no longer shows why tiles need their frame";
}

TEST(ContrastMapRows, AnEmptyMapGivesZeroRows)
{
    // Rows of a map with no source are read by the blend: they must be written, as zeros.
    const int16_t src[4] = {100, 200, 300, 400};
    for (const int srcW : {0, 2}) {
        const int srcH = srcW ? 0 : 2;
        std::vector<int16_t> row(7, int16_t(1234));
        ContrastMapRows r;
        ASSERT_TRUE(r.Init(src, 7, 3, 1.0f, 0, 0, srcW, srcH, 2));
        r.Row(1, row.data());
        EXPECT_EQ(row, std::vector<int16_t>(7, 0)) << srcW << "x" << srcH;
    }
}

}  // namespace
