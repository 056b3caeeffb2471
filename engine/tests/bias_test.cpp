// Bias stage: the generated shape tables, the per-pixel rules, and the 16-pixel groups against the
// per-pixel tail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Bias.h"
#include "Curves.h"

namespace {

// Pins the bias stage from its tables up to whole images. The shape tables are compared with
// stated values and line formulas, then single pixels go through the helper `one` to show the
// gain, black and skin rules. Random images are next run twice, interleaved and planar, and must
// agree byte for byte. The 8-bit calls take targets as int16_t in units of 1/128 level, while the
// 16-bit calls at the end take float targets on the scale of the samples.
TEST(BiasShapes, StatedRowsAndShape)
{
    const float* k2 = curveShapeTable(2);
    const float* k3 = curveShapeTable(3);
    struct Row {
        int level;
        float k2, k3;
    } rows[] = {{1, -0.0038762f, -0.0001f},    {8, -0.0259259f, -0.0061002f},  {16, -0.0408224f, -0.0091503f},
                {32, -0.0416122f, -0.0049673f}, {64, -0.0276688f, 0.0033987f},  {128, 0.0002179f, 0.0201307f},
                {192, 0.0281046f, 0.0368627f},  {240, 0.039488f, 0.0402614f}};
    for (const Row& r : rows) {
        EXPECT_NEAR(k2[r.level], r.k2, 1e-7) << r.level;
        EXPECT_NEAR(k3[r.level], r.k3, 1e-7) << r.level;
    }
    // k2: antisymmetric, the line from 25 to 230, negative below the middle, extrema at 23 and 232.
    for (int j = 0; j < 256; ++j) {
        // Mirrored entries cancel, so there is no zero entry in the middle: 127 and 128 are
        // equally far from 127.5, and k2[128] is 0.5 / 2295 = 0.0002179.
        EXPECT_FLOAT_EQ(k2[255 - j], -k2[j]);
        if (j >= 25 && j <= 230) {
            EXPECT_NEAR(k2[j], (j - 127.5) / 2295.0, 1e-8);
        }
        // Entry 0 is left out because it is exactly zero, as checked below.
        if (j >= 1 && j <= 127) {
            EXPECT_LT(k2[j], 0.0f);
        }
        EXPECT_GE(k2[j], k2[23]);
        EXPECT_LE(k2[j], k2[232]);
    }
    EXPECT_NEAR(k2[23], -0.0450799f, 1e-7);
    EXPECT_EQ(k2[0], 0.0f);
    // k3: first steps, the line from 17 to 230, extrema at 14 and 231, zero at 0, 51 and 255.
    const float foot[5] = {0.0f, -0.0001f, -0.0002f, -0.0003f, -0.0003922f};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(k3[j], foot[j], 1e-8);
    for (int j = 0; j < 256; ++j) {
        if (j >= 17 && j <= 230) {
            // The line crosses zero at 51, not at the middle, so this shape already lifts
            // midtones: k3[128] is 77 / 3825 = 0.0201307.
            EXPECT_NEAR(k3[j], (j - 51) / 3825.0, 1e-8);
        }
        EXPECT_GE(k3[j], k3[14]);
        EXPECT_LE(k3[j], k3[231]);
    }
    EXPECT_NEAR(k3[14], -0.0094336f, 1e-7);
    EXPECT_NEAR(k3[231], 0.0469281f, 1e-7);
    EXPECT_NEAR(k3[248], 0.0234858f, 1e-7);
    EXPECT_NEAR(k3[254], 0.003878f, 1e-7);
    EXPECT_EQ(k3[51], 0.0f);
    EXPECT_EQ(k3[255], 0.0f);
}

// An image whose rows end in three spare bytes. All bytes start as 0xEE, so a write past a row's
// last pixel shows up; 17 pixels of 3 bytes give a stride of 54. Pointers from at() hold as long
// as `bytes` isn't resized.
struct Pixels {
    std::vector<uint8_t> bytes;
    int width, height, step, stride;
    Pixels(int w, int h, int s) : width(w), height(h), step(s), stride(w * s + 3)
    {
        bytes.assign((size_t)stride * h, 0xEE);
    }
    uint8_t* at(int x, int y) { return &bytes[(size_t)y * stride + x * step]; }
};

// One pixel (r, g, b) with target level t through mode `mode` at `scale`.
void one(int mode, float scale, int r, int g, int b, int targetLevel, int out[3])
{
    uint8_t px[3] = {(uint8_t)r, (uint8_t)g, (uint8_t)b};
    // The largest level, 255, gives 32640 and still fits int16_t; 256 would not.
    const int16_t target = (int16_t)(targetLevel * 128);
    if (mode == 0)
        BiasNone8(&px[0], &px[1], &px[2], &target, 1, 1, 4, 3, 3);
    else
        ASSERT_EQ(1, Bias8S(&px[0], &px[1], &px[2], &target, 1, 1, 4, 3, 3, mode, scale));
    // Results leave through `out` because ASSERT_EQ needs a function returning void. When it
    // fails, it returns before this loop and `out` stays unwritten.
    for (int c = 0; c < 3; ++c)
        out[c] = px[c];
}

TEST(Bias8, PixelRules)
{
    struct Case {
        const char* what;
        int mode;
        float scale;
        int in[3], target, out[3];
    } cases[] = {
        {"scale 0 leaves the gain (mode 1)", 1, 0.0f, {100, 50, 30}, 150, {150, 75, 45}},
        {"scale 0 leaves the gain (mode 2)", 2, 0.0f, {40, 100, 60}, 50, {20, 50, 30}},
        {"scale 0 leaves the gain (mode 3)", 3, 0.0f, {10, 20, 200}, 100, {5, 10, 100}},
        {"black stays black", 1, 1.0f, {0, 0, 0}, 200, {0, 0, 0}},
        {"black stays black (mode 3)", 3, 0.7f, {0, 0, 0}, 0, {0, 0, 0}},
        {"target 0 gives black", 2, 1.0f, {120, 80, 40}, 0, {0, 0, 0}},
        {"pass-through gain", 0, 1.0f, {100, 50, 30}, 200, {200, 100, 60}},
        {"pass-through clamps", 0, 1.0f, {100, 200, 30}, 255, {127, 255, 38}},
        {"pass-through black", 0, 1.0f, {0, 0, 0}, 200, {0, 0, 0}},
        {"pass-through target 0", 0, 1.0f, {9, 9, 9}, 0, {0, 0, 0}},
    };
    // The gain is the target over the brightest channel, and products are truncated. For (100,
    // 200, 30) at target 255 it is 255 / 200 = 1.275, giving 127.5, 255 and 38.25, stored as 127,
    // 255 and 38. A black pixel has no brightest value to divide by and must come out black for
    // any target.
    for (const Case& c : cases) {
        int out[3];
        one(c.mode, c.scale, c.in[0], c.in[1], c.in[2], c.target, out);
        EXPECT_EQ(out[0], c.out[0]) << c.what;
        EXPECT_EQ(out[1], c.out[1]) << c.what;
        EXPECT_EQ(out[2], c.out[2]) << c.what;
    }
}

// A pixel that is not red-dominant (red below 0.8 of its brightest) gets the tone curve as a pure
// gain T[n] * 255 / n; a red one is treated as skin (full weight in mode 1, half in mode 2).
TEST(Bias8, SkinWeightDecidesTheTreatment)
{
    float S[256], T[256];
    BiasTables(1, 1.0f, true, S, T);
    int out[3];
    // Red 60 is below 0.8 * 100, so the pixel isn't skin. The target equals the brightest channel,
    // which makes the plain gain 1 and leaves the curve's factor k as the sole change.
    one(1, 1.0f, 60, 100, 40, 100, out);
    const float k = T[100] / (100.0f / 255.0f);
    EXPECT_EQ(out[1], (int)(100.0f * k));
    EXPECT_EQ(out[0], (int)(60.0f * k));

    int mode1[3], mode2[3];
    // Here red is the brightest channel, so the skin weight applies. The two modes weigh it
    // differently, and green must show that; no exact levels are fixed.
    one(1, 1.0f, 200, 120, 90, 200, mode1);
    one(2, 1.0f, 200, 120, 90, 200, mode2);
    EXPECT_NE(mode1[1], mode2[1]);
}

TEST(Bias8, ModeZeroChangesNothingInBias8S)
{
    // The target would call for a gain of 255 / 30 = 8.5, so unchanged bytes prove that mode 0
    // skips the gain as well. The call still reports 1, which is why plain gain has to go through
    // BiasNone8.
    uint8_t px[3] = {10, 20, 30};
    const int16_t target = 255 * 128;
    EXPECT_EQ(1, Bias8S(&px[0], &px[1], &px[2], &target, 1, 1, 4, 3, 3, 0, 1.0f));
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[2], 30);
}

// 16-pixel groups and the per-pixel tail give identical results: the interleaved rows (3 and 4
// bytes a pixel, red or blue first, widths around the group size) equal a planar copy, which
// only the tail can walk. Alpha and padding are never written. (Built once more against the AVX2
// engine, where the groups run in vector lanes.)
TEST(Bias8, GroupsEqualTheTail)
{
#ifdef LMV_TEST_AVX2_BUILD
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
#endif
    // A fixed seed makes a failing combination repeatable.
    srand(11);
    for (int mode : {0, 1, 2, 3}) {
        for (int step : {3, 4}) {
            for (bool blueFirst : {false, true}) {
                // 16 is one group with no tail, 17 leaves one pixel over, 33 is two groups and one
                // pixel, and 40 is two groups and eight.
                for (int width : {16, 17, 33, 40}) {
                    const int height = 3;
                    Pixels img(width, height, step);
                    std::vector<uint8_t> planar((size_t)width * height * 3);
                    // Target rows are 44 entries apart, wider than any tested image, so code that
                    // steps by the width would read the wrong row.
                    std::vector<int16_t> target((size_t)height * 44);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x) {
                            uint8_t* p = img.at(x, y);
                            for (int c = 0; c < step; ++c)
                                p[c] = (uint8_t)(rand() % 256);
                            // Black pixels fall at changing positions within the groups, so the
                            // zero-divisor case is met beside ordinary pixels. Alpha keeps its
                            // random value.
                            if (x % 5 == 0)
                                p[0] = p[1] = p[2] = 0;
                            const int red = blueFirst ? 2 : 0, blue = blueFirst ? 0 : 2;
                            planar[(size_t)y * width + x] = p[red];
                            planar[(size_t)width * height + (size_t)y * width + x] = p[1];
                            planar[2 * (size_t)width * height + (size_t)y * width + x] = p[blue];
                            // Two pixels in three get a target between whole levels, which tests
                            // that both paths treat the fraction alike. The largest, 255 * 128 +
                            // 77 = 32717, still fits int16_t.
                            target[(size_t)y * 44 + x] = (int16_t)(rand() % 256 * 128 + (x % 3 == 0 ? 0 : 77));
                        }
                    // Copied before the calls, which work in place; the alpha check needs the
                    // earlier bytes.
                    const std::vector<uint8_t> before = img.bytes;
                    uint8_t* red = &img.bytes[blueFirst ? 2 : 0];
                    uint8_t* blue = &img.bytes[blueFirst ? 0 : 2];
                    uint8_t* pr = &planar[0];
                    uint8_t* pg = &planar[(size_t)width * height];
                    uint8_t* pb = &planar[2 * (size_t)width * height];
                    if (mode == 0) {
                        // Both runs share the targets and their stride; the pixel step and the row
                        // stride are what differ, 1 and the width for the planar copy.
                        BiasNone8(red, &img.bytes[1], blue, target.data(), width, height, 44, step, img.stride);
                        BiasNone8(pr, pg, pb, target.data(), width, height, 44, 1, width);
                    } else {
                        Bias8S(red, &img.bytes[1], blue, target.data(), width, height, 44, step, img.stride, mode, 0.8f);
                        Bias8S(pr, pg, pb, target.data(), width, height, 44, 1, width, mode, 0.8f);
                    }
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            const uint8_t* p = img.at(x, y);
                            const size_t i = (size_t)y * width + x;
                            ASSERT_EQ(p[blueFirst ? 2 : 0], pr[i]) << mode << " " << step << " " << width << " " << x;
                            ASSERT_EQ(p[1], pg[i]);
                            ASSERT_EQ(p[blueFirst ? 0 : 2], pb[i]);
                            if (step == 4) {
                                ASSERT_EQ(p[3], before[(size_t)y * img.stride + x * 4 + 3]);
                            }
                        }
                        // Starts at the first byte after the last pixel, so each row's three spare
                        // bytes are checked.
                        for (int b = width * step; b < img.stride; ++b)
                            ASSERT_EQ(img.bytes[(size_t)y * img.stride + b], 0xEE);
                    }
                }
            }
        }
    }
}

TEST(Bias16, InterpolateAndFullScale)
{
    float table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = (float)(i * i);
    // The high byte picks the entry and the low byte blends toward the next: 5 * 256 + 128 gives
    // 25 + (36 - 25) * 0.5 = 30.5. Entry 255 has no successor, so positions above 255 * 256 return
    // it unblended.
    EXPECT_EQ(Interpolate(table, 5 * 256), 25.0f);
    EXPECT_EQ(Interpolate(table, 5 * 256 + 128), 30.5f);
    EXPECT_EQ(Interpolate(table, 255 * 256 + 100), table[255]);
    EXPECT_EQ(Interpolate(table, 65535), table[255]);

    // Scale 0: only the gain; results never pass 65280.
    uint16_t px[3] = {40000, 20000, 10000};
    // The gain is 65000 / 40000 = 1.625, which takes 20000 to 32500; the tolerance of 2 allows for
    // float rounding.
    const float target = 65000.0f;
    ASSERT_EQ(1, Bias16S(&px[0], &px[1], &px[2], &target, 1, 1, 3, 3, 1, 0.0f));
    EXPECT_NEAR(px[0], 65000, 2);
    EXPECT_NEAR(px[1], 32500, 2);
    uint16_t full[3] = {65535, 65535, 65535};
    // A target above the 16-bit range has to end at the ceiling, 255 * 256 = 65280, and not wrap
    // round. With black input the same target must still give 0.
    const float big = 70000.0f;
    ASSERT_EQ(1, Bias16S(&full[0], &full[1], &full[2], &big, 1, 1, 3, 3, 3, 1.0f));
    EXPECT_LE(full[0], 65280);
    uint16_t black[3] = {0, 0, 0};
    BiasNone16(&black[0], &black[1], &black[2], &big, 1, 1, 3, 3);
    EXPECT_EQ(black[0], 0);
}

}  // namespace
