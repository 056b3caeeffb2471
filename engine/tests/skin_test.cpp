// Skin-tone modification of single pixels, 8-bit and 16-bit.
#include <gtest/gtest.h>

#include "SkinTone.h"

#include <vector>

namespace {

// Checks the skin modification on 8-bit and 16-bit pixels, from single colours up to an image
// holding all 8-bit colours. The expected values come from a scalar rule built on the weight
// tables or from constants worked out by hand, and the tables have a test of their own at their
// end points and bends. Px holds channels as int, so that expected and actual values compare and
// print as numbers.
struct Px {
    int r, g, b;
};

// Runs p as an image of one row and one column, three bytes a pixel and a row; the casts keep only
// the low byte, so channels must lie in 0 to 255.
Px modify8(Px p, float strength)
{
    uint8_t px[3] = {(uint8_t)p.r, (uint8_t)p.g, (uint8_t)p.b};
    sdf_modi_skin_ia8(&px[0], &px[1], &px[2], 1, 1, 3, 3, strength);
    return {px[0], px[1], px[2]};
}

// The rule one pixel at a time, from the weight tables: every 8-bit colour in one image must come
// out as it gives (the modification may pass over pixels only where the rule leaves them).
TEST(SkinTone8, EveryColourFollowsThePixelRule)
{
    float redW[256], blueW[101], hueW[101];
    s_make_strn_wght_1a(128, (256 + 128 - 1) / 2, redW, 256);
    s_make_gbra_wght_1a(-0.2f, blueW);
    s_make_grra_wght_1a(0.35f, 0.6f, 0.85f, hueW);
    const float strength = 0.8f;
    auto rule = [&](int r, int g, int b) -> Px {
        if (r <= 128)
            return {r, g, b};
        const float ratio = (float)g / (float)r;
        // Grey pixels leave here with a ratio of 1, before r - g could become a zero divisor.
        if (!(ratio > 0.35f && ratio < 0.85f))
            return {r, g, b};
        const float excess = (float)(g - b) / (float)(r - g);
        if (!(excess > -0.2f))
            return {r, g, b};
        float wB = 1.0f;
        if (b > g)
            wB = blueW[(int)(100.0f * ((float)(b - g) / (float)(r - g)) / 0.2f)];
        const float wH = hueW[(int)(100.0f * ratio)];
        const float f = strength * redW[r] * wB * (1.0f - (0.65f + wH * (1.0f - 0.65f)));
        // The pull is towards whole-number targets, 0.77 and 0.6 of red, each cut to an int before
        // blending; the blended value is cut again on return, not rounded.
        float ng = (float)g * (1.0f - f) + (float)(int)(0.77f * (float)r) * f;
        float nb = (float)b * (1.0f - f) + (float)(int)(0.6f * (float)r) * f;
        ng = ng < 0.0f ? 0.0f : ng > 255.0f ? 255.0f : ng;
        nb = nb < 0.0f ? 0.0f : nb > 255.0f ? 255.0f : nb;
        return {r, (int)ng, (int)nb};
    };
    // One row per red and green, a column per blue, four bytes a pixel.
    const int rows = 256 * 256, columns = 256;
    std::vector<uint8_t> px(size_t(rows) * columns * 4);
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                uint8_t* p = &px[((size_t(r) * 256 + g) * 256 + b) * 4];
                p[0] = uint8_t(r);
                p[1] = uint8_t(g);
                p[2] = uint8_t(b);
            }
    sdf_modi_skin_ia8(&px[0], &px[1], &px[2], rows, columns, 4, columns * 4, strength);
    long changed = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const uint8_t* p = &px[((size_t(r) * 256 + g) * 256 + b) * 4];
                const Px want = rule(r, g, b);
                // ASSERT ends the test at the first wrong colour, which spares the log up to 16
                // million failures.
                ASSERT_EQ(p[1], want.g) << r << "," << g << "," << b;
                ASSERT_EQ(p[2], want.b) << r << "," << g << "," << b;
                changed += p[1] != g || p[2] != b;
            }
    EXPECT_GT(changed, 100000);
}

TEST(SkinTone8, Pixels)
{
    // The worked example has ratio 132 / 220 = 0.6, where the hue weight is about 0, and full red
    // and blue weights, so f = 0.35. Green becomes 132 * 0.65 + 169 * 0.35 = 144.95, cut to 144,
    // and blue 110 * 0.65 + 132 * 0.35 = 117.7, cut to 117. The ratio limits are exclusive, so
    // exactly 0.35 and 0.85 leave the pixel alone.
    struct Case {
        const char* what;
        Px in;
        float strength;
        Px out;
    } cases[] = {
        {"worked example", {220, 132, 110}, 1.0f, {220, 144, 117}},
        {"red at the mid level", {128, 77, 60}, 1.0f, {128, 77, 60}},
        {"grey", {200, 200, 200}, 1.0f, {200, 200, 200}},
        {"ratio exactly 0.35", {200, 70, 60}, 1.0f, {200, 70, 60}},
        {"ratio exactly 0.85", {200, 170, 100}, 1.0f, {200, 170, 100}},
        {"blue far above green", {200, 120, 200}, 1.0f, {200, 120, 200}},
        {"strength 0", {220, 132, 110}, 0.0f, {220, 132, 110}},
    };
    for (const Case& c : cases) {
        const Px o = modify8(c.in, c.strength);
        EXPECT_EQ(o.r, c.out.r) << c.what;
        EXPECT_EQ(o.g, c.out.g) << c.what;
        EXPECT_EQ(o.b, c.out.b) << c.what;
    }
}

// At strength 40 the blend factor can reach 40 * 0.35 = 14, which carries green and blue far
// beyond their targets of 192 and 150 and, without a clamp, out of the byte range.
TEST(SkinTone8, StrongStrengthClamps)
{
    const Px o = modify8({250, 140, 60}, 40.0f);
    EXPECT_GE(o.g, 0);
    EXPECT_LE(o.g, 255);
    EXPECT_GE(o.b, 0);
    EXPECT_LE(o.b, 255);
    EXPECT_NE(o.g, 140);
}

TEST(SkinTone, WeightTables)
{
    float red[256];
    // 191 is what (256 + 128 - 1) / 2 gives in the other tests: the weight is 0 below 128, already
    // above 0 at 128 and full from 191 on.
    s_make_strn_wght_1a(128, 191, red, 256);
    EXPECT_EQ(red[127], 0.0f);
    EXPECT_GT(red[128], 0.0f);
    EXPECT_LT(red[128], 0.01f);
    EXPECT_FLOAT_EQ(red[191], 1.0f);
    EXPECT_EQ(red[192], 1.0f);
    float hue[101];
    s_make_grra_wght_1a(0.35f, 0.6f, 0.85f, hue);
    // The index is green over red in percent: the weight is 1 at the limits 35 and 85 and 0 at 60,
    // where the change is strongest.
    EXPECT_EQ(hue[34], 1.0f);
    EXPECT_NEAR(hue[35], 1.0f, 1e-6);
    EXPECT_NEAR(hue[60], 0.0f, 1e-6);
    EXPECT_NEAR(hue[85], 1.0f, 1e-6);
    float blue[101];
    s_make_gbra_wght_1a(-0.2f, blue);
    EXPECT_EQ(blue[0], 1.0f);
    EXPECT_NEAR(blue[100], 0.0f, 1e-6);
}

TEST(SkinTone16, FollowsTheEightBitRule)
{
    uint16_t px[3] = {220 * 256, 132 * 256, 110 * 256};
    sdf_modi_skin_ia16(&px[0], &px[1], &px[2], 1, 1, 3, 3, 1.0f);
    EXPECT_EQ(px[0], 220 * 256);
    // The tolerance of 40 is under a sixth of an 8-bit level, so a result cut to 144 * 256, which
    // is 243 away, would fail: the fraction has to survive.
    EXPECT_NEAR(px[1], 144.95 * 256, 40);
    EXPECT_NEAR(px[2], 117.7 * 256, 40);
    // Red 32768 is 128 * 256, the mid level itself, so the pixel stays as it is although its ratio
    // of 0.61 is inside the limits.
    uint16_t dark[3] = {32768, 20000, 16000};
    sdf_modi_skin_ia16(&dark[0], &dark[1], &dark[2], 1, 1, 3, 3, 1.0f);
    EXPECT_EQ(dark[1], 20000);
}

}  // namespace
