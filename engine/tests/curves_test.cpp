// Tone-curve builders: the gain tables' defining points and the built-in shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Curves.h"

namespace {

// Both vectors start zeroed, so an entry that a builder leaves unwritten reads 0 and fails the
// checks near 1. An entry is a gain: the output level is the entry times its index.
struct Tables {
    std::vector<float> primary, secondary;
    explicit Tables(int n) : primary(n), secondary(n) {}
};

TEST(DualCurves, Variant5StrengthZeroIsIdentity)
{
    // The fourth argument grows with the table: 4 of 256 levels and 1024 of 65536 are the same
    // fraction of the range.
    for (int n : {256, 65536}) {
        Tables t(n);
        ASSERT_EQ(1, s_vfsp_dual_cor5_univ_1a(t.primary.data(), t.secondary.data(), n == 256 ? 4 : 1024, 1, 0, 0.0f, n));
        // Level 0 is included, so the builder must store a gain of 1 there, where output divided
        // by input has no value.
        for (int j = 0; j < n; ++j) {
            ASSERT_NEAR(1.0f, t.primary[j], 1e-5f) << n << " level " << j;
            ASSERT_NEAR(1.0f, t.secondary[j], 1e-5f) << n << " level " << j;
        }
    }
}

TEST(DualCurves, Variant5FullStrengthGains)
{
    Tables t(256);
    s_vfsp_dual_cor5_univ_1a(t.primary.data(), t.secondary.data(), 4, 1, 100, 0.0f, 256);
    EXPECT_FLOAT_EQ(1.0f, t.primary[0]);
    struct Row {
        int level;
        float gain, tolerance;
    };
    // Multiplied out, level 16 goes to about 43, 64 to about 129 and 128 to about 188. Level 254
    // needs the tighter tolerance: 0.01 would also accept a gain of exactly 1.
    const Row rows[] = {{4, 1.0f, 1e-5f},   {16, 2.69f, 0.01f}, {64, 2.02f, 0.01f},
                        {128, 1.47f, 0.01f}, {254, 1.0024f, 2e-4f}, {255, 1.0f, 1e-5f}};
    for (const Row& r : rows)
        EXPECT_NEAR(r.gain, t.primary[r.level], r.tolerance) << "level " << r.level;
    // Levels 4 and 255 are fixed points of the curve, so the strict comparison covers just the
    // levels between them.
    for (int j = 5; j <= 254; ++j)
        EXPECT_GT(t.primary[j], 1.0f) << "level " << j;
    for (int j = 1; j < 4; ++j)
        EXPECT_FLOAT_EQ(1.0f, t.primary[j]) << "linear shadows, level " << j;
}

TEST(DualCurves, Variant5SecondaryIsOneSinePeriodOverTheHighlights)
{
    Tables t(256);
    s_vfsp_dual_cor5_univ_1a(t.primary.data(), t.secondary.data(), 4, 1, 100, 0.0f, 256);
    // L = 4, M = 252: lifted over the first half of the range, lowered over the second.
    for (int j = 5; j < 4 + 126; ++j)
        EXPECT_GT(t.secondary[j] * j, (float)j) << j;
    // The sine crosses zero at 4 + 126 = 130. Neither loop tests that level, since rounding could
    // put it on either side of the identity.
    for (int j = 4 + 127; j < 255; ++j)
        EXPECT_LT(t.secondary[j] * j, (float)j) << j;
    // Damping 1 removes the wave.
    Tables flat(256);
    s_vfsp_dual_cor5_univ_1a(flat.primary.data(), flat.secondary.data(), 4, 1, 100, 1.0f, 256);
    for (int j = 1; j < 256; ++j)
        EXPECT_NEAR(1.0f, flat.secondary[j], 1e-6f) << j;
}

TEST(DualCurves, StrengthAboveHundredComposesTheHalfStrengthCurve)
{
    Tables full(256), doubled(256);
    s_vfsp_dual_cor5_univ_1a(full.primary.data(), full.secondary.data(), 4, 1, 100, 0.0f, 256);
    s_vfsp_dual_cor5_univ_1a(doubled.primary.data(), doubled.secondary.data(), 4, 1, 200, 0.0f, 256);
    // Strength 200 sends each level through the strength 100 curve twice. Level 16 first becomes
    // about 43.04, is truncated to index 43, and then takes the gain stored there. The result is
    // divided by the original level j, not by the index, because the table is read with the input
    // level.
    for (int j = 4; j < 256; ++j) {
        const float once = full.primary[j] * j;
        const int index = (int)once;
        const float twice = index == 0 ? 0.0f : full.primary[index] * index;
        EXPECT_FLOAT_EQ(twice / j, doubled.primary[j]) << j;
    }
}

TEST(DualCurves, StrengthAboveHundredAt16BitReadsTheLastEntry)
{
    Tables t(65536);
    s_vfsp_dual_cor5_univ_1a(t.primary.data(), t.secondary.data(), 1024, 1, 400, 0.0f, 65536);
    // ASSERT rather than EXPECT stops at the first bad level instead of reporting up to 65535 of
    // them.
    for (int j = 1; j < 65536; ++j)
        ASSERT_TRUE(std::isfinite(t.primary[j])) << j;
    // Middle levels whose first value lies beyond the table all read the last entry (its first value).
    EXPECT_NEAR(t.primary[40000] * 40000.0f, t.primary[60000] * 60000.0f, 0.01f);
    // Levels 40000 and 60000 get different gains but the same output, and that output must still
    // fit a 16-bit sample.
    EXPECT_LT(t.primary[60000] * 60000.0f, 65536.0f);
}

// Strength 0 flattens the primary curve only. The secondary keeps its reduced slope above K,
// because that slope comes from its own argument and not from the strength.
TEST(DualCurves, Variant11StrengthZeroKeepsTheHighlightLine)
{
    Tables t(256);
    ASSERT_EQ(1, s_vfsp_dual_cor11_univ_1a(t.primary.data(), t.secondary.data(), 4, 1, 0, 0.0f, 3, 0.6f, 256));
    const int K = 4 + (255 - 4) / 3;  // 87
    for (int j = 1; j < 256; ++j) {
        EXPECT_NEAR(1.0f, t.primary[j], 1e-5f) << j;
        // The line is continuous at K. Above it each level adds only 0.6: level 255 gives 168 *
        // 0.6 + 87 = 187.8, a gain of about 0.736.
        if (j <= K)
            EXPECT_NEAR(1.0f, t.secondary[j], 1e-6f) << j;
        else
            EXPECT_NEAR(((j - K) * 0.6f + K) / j, t.secondary[j], 1e-6f) << j;
    }
}

TEST(DualCurves, Variant11FixedFormEqualsTheGeneralForm)
{
    for (float slope : {0.6f, 0.8f}) {
        Tables general(256), fixed(256);
        s_vfsp_dual_cor11_univ_1a(general.primary.data(), general.secondary.data(), 4, 1, 100, 0.0f, 3, slope, 256);
        // This call leaves out the table size. The vectors are compared with ==, so both forms
        // must agree to the last bit, not just within a tolerance.
        s_vfsp_dual_cor11_univ_1a(fixed.primary.data(), fixed.secondary.data(), 4, 1, 100, 0.0f, 3, slope);
        EXPECT_EQ(general.primary, fixed.primary);
        EXPECT_EQ(general.secondary, fixed.secondary);
    }
}

TEST(DualCurves, Variant20StrengthZeroKeepsTheScaleGain)
{
    for (int n : {256, 65536}) {
        Tables t(n);
        ASSERT_EQ(1, s_vfsp_dual_cor20_univ_1a(t.primary.data(), t.secondary.data(), n == 256 ? 12 : 3072, 0, 0.0f, n));
        // The neutral gain here is n / (n - 1), about 1.0039 for 256 entries, so strength 0 does
        // not give plain ones as variant 5 does.
        const float scale = (float)n / (float)(n - 1);
        for (int j = 1; j < n; ++j) {
            ASSERT_NEAR(scale, t.primary[j], 2e-5f) << n << " level " << j;
            ASSERT_NEAR(scale, t.secondary[j], 2e-5f) << n << " level " << j;
        }
    }
}

TEST(DualCurves, Variant20StrengthBrightensAndCapsAt150)
{
    Tables s120(256), s150(256), s300(256);
    s_vfsp_dual_cor20_univ_1a(s120.primary.data(), s120.secondary.data(), 12, 120, 0.0f, 256);
    s_vfsp_dual_cor20_univ_1a(s150.primary.data(), s150.secondary.data(), 12, 150, 0.0f, 256);
    s_vfsp_dual_cor20_univ_1a(s300.primary.data(), s300.secondary.data(), 12, 300, 0.0f, 256);
    // Strengths above 150 are treated as 150, hence exact equality between the tables for 150 and
    // 300.
    EXPECT_EQ(s150.primary, s300.primary);
    for (int j = 13; j < 255; ++j) {
        EXPECT_GT(s120.primary[j], 256.0f / 255.0f) << j;
        EXPECT_GT(s150.primary[j], s120.primary[j]) << j;
    }
    // Strength 120 applies the logarithmic curve exactly: level 128 maps to log10(9l + 1) h + g.
    const float g = 12.0f / 255.0f, h = 1.0f - g, l = (128.0f / 255.0f - g) / h;
    // Here l is about 0.477, the logarithm about 0.724 and the mapped value about 0.737, which
    // makes a gain of about 1.474. The factor 256 instead of 255 is the same scale gain as at
    // strength 0.
    EXPECT_NEAR((std::log10(9.0f * l + 1.0f) * h + g) * 256.0f / 128.0f, s120.primary[128], 1e-4f);
}

TEST(PreferenceCurves, Curve1)
{
    float t[256];
    s_vosk_cur1_1a(t, 0.0f);
    for (float v : t)
        EXPECT_EQ(1.0f, v);
    s_vosk_cur1_1a(t, 1.0f);
    EXPECT_FLOAT_EQ(0.8f, t[0]);
    EXPECT_FLOAT_EQ(0.8f, t[115]);
    EXPECT_FLOAT_EQ(0.9f, t[255]);
    // With equal values at 0 and 115, a table that never falls must be flat at 0.8 between them
    // and can rise only after that.
    for (int j = 1; j < 256; ++j)
        EXPECT_GE(t[j], t[j - 1]) << j;
}

TEST(PreferenceCurves, Curve2IsAntisymmetricAboutTheIdentity)
{
    float t[256];
    s_vosk_cur2_1a(t, 0.0f);
    // Unlike curve 1, this table holds output values from 0 to 1, not gains, so its neutral state
    // is j / 255.
    for (int j = 0; j < 256; ++j)
        EXPECT_FLOAT_EQ(j / 255.0f, t[j]);
    for (float s : {0.5f, 1.0f}) {
        s_vosk_cur2_1a(t, s);
        // Levels j and 255 - j must add up to 1, which puts the pivot at 127.5, between two
        // entries.
        for (int j = 0; j < 256; ++j)
            EXPECT_NEAR(1.0f - t[j], t[255 - j], 1e-6f) << s << " " << j;
    }
}

TEST(PreferenceCurves, ShapesPassThroughTheirTellingRows)
{
    struct Row {
        int level;
        float k2, k3, k4, kY;
    };
    // Values are offsets from the identity as a fraction of full scale: -0.0686786 at level 64
    // lowers it by about 17.5 levels.
    const Row rows[] = {
        {1, -0.0038762f, -0.0001f, -0.0038671f, -0.0019591f},   {8, -0.0259259f, -0.0061002f, -0.0248366f, -0.0156706f},
        {16, -0.0408224f, -0.0091503f, -0.0364379f, -0.0312478f}, {32, -0.0416122f, -0.0049673f, -0.0248366f, -0.0602026f},
        {64, -0.0276688f, 0.0033987f, 0.0033987f, -0.0686786f},   {128, 0.0002179f, 0.0201307f, 0.0201307f, 0.0505032f},
        {192, 0.0281046f, 0.0368627f, 0.0368627f, 0.0805032f},    {240, 0.039488f, 0.0402614f, 0.0402614f, 0.0196078f},
    };
    const float* k2 = curveShapeTable(2);
    const float* k3 = curveShapeTable(3);
    const float* k4 = curveShapeTable(4);
    const float* kY = curveShapeTable(5);
    for (const Row& r : rows) {
        EXPECT_NEAR(r.k2, k2[r.level], 1e-7f) << r.level;
        EXPECT_NEAR(r.k3, k3[r.level], 1e-7f) << r.level;
        EXPECT_NEAR(r.k4, k4[r.level], 1e-7f) << r.level;
        EXPECT_NEAR(r.kY, kY[r.level], 1e-7f) << r.level;
    }
    // Zero offsets at both ends keep black and white in place.
    for (const float* k : {k2, k3, k4, kY}) {
        EXPECT_EQ(0.0f, k[0]);
        EXPECT_NEAR(0.0f, k[255], 1e-9f);
    }
}

TEST(PreferenceCurves, ShapesHaveTheirExtremaWhereDescribed)
{
    struct Extremum {
        int table, level;
        float value;
        bool minimum;
        int from, to;  // the range in which it is the extreme value
    };
    // The two extremes of table 2 mirror each other: levels 23 and 232 add up to 255 and their
    // values differ only in sign.
    const Extremum cases[] = {
        {2, 23, -0.0450799f, true, 0, 255}, {2, 232, 0.0450799f, false, 0, 255}, {3, 14, -0.0094336f, true, 0, 255},
        {3, 231, 0.0469281f, false, 0, 255}, {4, 19, -0.0375817f, true, 0, 255}, {5, 51, -0.0771015f, true, 0, 255},
        {5, 168, 0.0951117f, false, 0, 255},
    };
    for (const Extremum& e : cases) {
        const float* k = curveShapeTable(e.table);
        EXPECT_NEAR(e.value, k[e.level], 1e-7f) << e.table << " " << e.level;
        // The comparison uses the table's own entry, not the rounded constant, so ties and the
        // level itself pass.
        for (int j = e.from; j <= e.to; ++j) {
            if (e.minimum)
                EXPECT_GE(k[j], k[e.level]) << e.table << " level " << j;
            else
                EXPECT_LE(k[j], k[e.level]) << e.table << " level " << j;
        }
    }
}

TEST(PreferenceCurves, ShapeDetails)
{
    const float* k2 = curveShapeTable(2);
    const float* k3 = curveShapeTable(3);
    const float* k4 = curveShapeTable(4);
    const float* kY = curveShapeTable(5);
    // 2295 is 9 * 255, so the offset grows by a ninth of a level per level and changes sign at
    // 127.5.
    for (int j = 25; j <= 230; ++j)
        EXPECT_NEAR((j - 127.5f) / 2295.0f, k2[j], 1e-7f) << j;
    const float foot[] = {0.0f, -0.0001f, -0.0002f, -0.0003f, -0.0003922f};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(foot[j], k3[j], 1e-7f) << j;
    // 3825 is 15 * 255: a gentler slope than table 2, crossing zero at level 51.
    for (int j = 17; j <= 230; ++j)
        EXPECT_NEAR((j - 51) / 3825.0f, k3[j], 1e-7f) << j;
    EXPECT_EQ(0.0f, k3[51]);
    EXPECT_NEAR(0.0234858f, k3[248], 1e-7f);
    EXPECT_NEAR(0.003878f, k3[254], 1e-7f);
    // Table 4 differs from table 3 only in the shadows. From 63 up the entries must be identical,
    // so a change to one table's upper part has to be made in both.
    for (int j = 63; j < 256; ++j)
        EXPECT_EQ(k3[j], k4[j]) << j;
    // 1 / 765 is a third of a level per step. The tolerance is wider because two rounded entries
    // are subtracted.
    for (int j = 27; j <= 39; ++j)
        EXPECT_NEAR(1.0f / 765.0f, k4[j] - k4[j - 1], 1e-6f) << j;
    EXPECT_LT(k4[55], 0.0f);
    EXPECT_GT(k4[56], 0.0f);
    EXPECT_LT(kY[101], 0.0f);
    EXPECT_NEAR(0.0f, kY[102], 1e-9f);
    EXPECT_GT(kY[103], 0.0f);
    EXPECT_NEAR(0.0013072f, kY[254], 1e-7f);
}

TEST(SCurves, StrengthZeroGivesUnitGains)
{
    std::vector<float> g(256);
    for (auto build : {s_Y3V1_univ_1a, s_Y3V2_univ_1a, s_Y3V3_univ_1a}) {
        build(g.data(), 256, 0.0f);
        for (float v : g)
            EXPECT_EQ(1.0f, v);
    }
    // The fourth builder takes no size and writes a 256-entry table. It is checked with a
    // tolerance and from level 1, while the other three must give exactly 1.
    s_Y3V4_univ_1a(g.data(), 0.0f);
    for (int j = 1; j < 256; ++j)
        EXPECT_NEAR(1.0f, g[j], 1e-5f) << j;
}

TEST(SCurves, FullStrengthDarkensShadowsAndBrightensHighlights)
{
    std::vector<float> g(256);
    for (auto build : {s_Y3V1_univ_1a, s_Y3V2_univ_1a, s_Y3V3_univ_1a}) {
        build(g.data(), 256, 1.0f);
        EXPECT_EQ(1.0f, g[0]);
        EXPECT_LT(g[40], 1.0f);
        EXPECT_GT(g[215], 1.0f);
        // No output may pass full scale, even where highlights are raised. The small margin allows
        // for rounding in the product.
        for (int j = 1; j < 256; ++j)
            EXPECT_LE(g[j] * j, 255.0f + 1e-3f) << j;
    }
    s_Y3V4_univ_1a(g.data(), 1.0f);
    // The fourth curve at full strength adds shape table 5 to the identity, tested at that table's
    // two extremes. Level 51 falls to about 31.3, a gain of 0.614, and level 168 rises to about
    // 192.3, a gain of 1.144.
    EXPECT_NEAR(255.0f * (51 / 255.0f - 0.0771015f) / 51.0f, g[51], 1e-5f);
    EXPECT_NEAR(255.0f * (168 / 255.0f + 0.0951117f) / 168.0f, g[168], 1e-5f);
}

}  // namespace
