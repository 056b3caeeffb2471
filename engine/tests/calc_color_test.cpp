// Colour analysis: centre weights, record layout, per-mode gains and strengths, restored samples.
#include <gtest/gtest.h>

#include <vector>

#include "Color.h"
#include "calc_test_photo.h"

namespace {

using calctest::Blob8;

// The expected weights fit a sum of two axis parts, each 2 at the centre block and 0.5 less for
// each block away from it. Block row 2 with column 4 gives 1 + 2 = 3, and block (7, 7) gives 0.5 +
// 0.5 = 1. A position in a partial block weighs 0 whatever its other axis says.
TEST(ColourAnalysis, CentreWeight)
{
    struct Case {
        int y, x, H, W;
        float weight;
    };
    // 512 x 512: 8 x 8 whole blocks, half counts 4; the centre block is (4, 4).
    const Case cases[] = {
        {4 * 64, 4 * 64, 512, 512, 4.0f},      {4 * 64 + 63, 4 * 64 + 63, 512, 512, 4.0f},
        {0, 0, 512, 512, 0.0f},                {0, 4 * 64, 512, 512, 2.0f},
        {2 * 64, 4 * 64, 512, 512, 3.0f},      {7 * 64, 7 * 64, 512, 512, 1.0f},
        {4 * 64, 520, 512, 530, 0.0f},          // partial block at the right
        {300, 10, 300, 512, 0.0f},              // partial block at the bottom (4 whole block rows)
        {30, 4 * 64, 100, 512, 4.0f},           // one block row: that axis weighs fully
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.weight, colorCentreWeight(c.y, c.x, c.H, c.W)) << c.y << "," << c.x << " of " << c.H << "x" << c.W;
}

struct Analysis {
    LMVCOLORANALYSIS record{};
    int result = -1;
};

// iStaticWhite is an input of the analysis and must be set before the call; the rest of the record
// starts at zero.
Analysis run(Blob8& b, int staticWhite)
{
    Analysis a;
    a.record.iStaticWhite = staticWhite;
    a.result = ColorCalc8(&b.blob, &a.record);
    return a;
}

TEST(ColourAnalysis, WarmCastAndSamplesRestored)
{
    calctest::Rgb8 img = calctest::photo("chelsea.png");
    // Each pixel becomes its luma, for example (200, 100, 50) becomes 124, so the only cast in the
    // warm picture is the one its factors put there.
    for (size_t i = 0; i + 2 < img.rgb.size(); i += 3)
        img.rgb[i] = img.rgb[i + 1] = img.rgb[i + 2] =
            (uint8_t)((img.rgb[i] * 299 + img.rgb[i + 1] * 587 + img.rgb[i + 2] * 114) / 1000);
    Blob8 neutral(img), warm(img, 1.0f, 0.85f, 0.7f);
    const std::vector<uint8_t> before = warm.data;

    Analysis n = run(neutral, 0), w = run(warm, 2);
    ASSERT_EQ(1, n.result);
    ASSERT_EQ(1, w.result);
    EXPECT_EQ(before, warm.data);
    // Mode 2 is left out because it is expected to stay unanalysed on the warm picture, which the
    // end of the test checks.
    for (int m : {0, 1, 3}) {
        EXPECT_EQ(1, n.record.bAnalysed[m]) << m;
        EXPECT_EQ(1.0f, n.record.fGainGreen[m]) << m;
        EXPECT_EQ(1.0f, n.record.fGainBlue[m]) << m;
        EXPECT_EQ(1, w.record.bAnalysed[m]) << m;
        // The gain has to undo the cast with red as the reference: green was multiplied by 0.85,
        // so about 1.176 brings it back, and blue needs about 1.429.
        EXPECT_NEAR(1.0f / 0.85f, w.record.fGainGreen[m], 0.05f) << m;
        EXPECT_NEAR(1.0f / 0.7f, w.record.fGainBlue[m], 0.08f) << m;
    }
    for (const Analysis* a : {&n, &w})
        for (int m = 0; m < 4; ++m)
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(a->record.iStrength[m][k], 0);
                // Within a mode the three strengths may be equal but must not fall from one to the
                // next.
                if (k > 0) {
                    EXPECT_GE(a->record.iStrength[m][k], a->record.iStrength[m][k - 1]);
                }
            }
    // Unanalysed modes keep factors of 1000: mode 2 (the warm exit) sees mode 1's scaled values.
    EXPECT_EQ(0, w.record.bAnalysed[2]);
}

TEST(ColourAnalysis, NothingToMeasureGivesStrengthZero)
{
    // A black picture is no failure: the call still returns 1, and only the strengths show that
    // there was nothing to measure.
    Blob8 black(200, 200);
    Analysis a = run(black, 0);
    ASSERT_EQ(1, a.result);
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0, a.record.iStrength[m][k]);
}

TEST(ColourAnalysis, SixteenBitBlob)
{
    calctest::Rgb8 img = calctest::photo("coffee.png");
    std::vector<uint16_t> data((size_t)img.width * img.height * 3);
    for (size_t i = 0; i < data.size(); i += 3) {
        // The photograph holds red first and the blob blue first, so the samples swap places. The
        // factor 257 maps 255 to exactly 65535.
        data[i] = (uint16_t)(img.rgb[i + 2] * 257);
        data[i + 1] = (uint16_t)(img.rgb[i + 1] * 257);
        data[i + 2] = (uint16_t)(img.rgb[i] * 257);
    }
    const std::vector<uint16_t> before = data;
    // The last value is the row stride in bytes: three samples of two bytes for each pixel.
    LUMIVANTIMAGEBLOB blob{data.data(), 1, img.height, img.width, img.width * 6};
    LMVCOLORANALYSIS rec{};
    EXPECT_EQ(1, ColorCalc16(&blob, &rec));
    EXPECT_EQ(before, data);
    EXPECT_GT(rec.iStrength[0][2], 0);
    EXPECT_EQ(0, ColorCalc16(nullptr, &rec));
}

}  // namespace
