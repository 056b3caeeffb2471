// Backdrop colour measurement, background profiles and the colour pull.
#include "LMV.h"
#include "LmvBackground.h"

#include "background_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Colour {
    int r, g, b;
};

Colour unpack(int packed)
{
    return {packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF};
}

double distance(Colour a, Colour b)
{
    return std::sqrt(double(a.r - b.r) * (a.r - b.r) + double(a.g - b.g) * (a.g - b.g) + double(a.b - b.b) * (a.b - b.b));
}

TEST(BackgroundProfile, MeanScaleCombineReset)
{
    LMVBGPROFILE *p = LMV_CreateBGProfile();
    ASSERT_TRUE(p);
    double r = -1, g = -1, b = -1;
    LMV_RGBFromBGProfile(p, &r, &g, &b);
    EXPECT_EQ(r, -1);  // empty: nothing written
    EXPECT_EQ(b, -1);

    Composite one = makeComposite(150, 170, 200);
    Composite two = makeComposite(160, 176, 190);
    const Colour c1 = unpack(FindBGColor(&one.image, 1, 1, nullptr, 1));
    const Colour c2 = unpack(FindBGColor(&two.image, 1, 1, nullptr, 1));
    ASSERT_EQ(LMV_BGSyncCalc(&one.image, nullptr, p, 1), 0);
    ASSERT_EQ(LMV_BGSyncCalc(&two.image, nullptr, p, 1), 0);
    LMV_RGBFromBGProfile(p, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, (c1.r + c2.r) / 2.0);
    EXPECT_DOUBLE_EQ(g, (c1.g + c2.g) / 2.0);
    EXPECT_DOUBLE_EQ(b, (c1.b + c2.b) / 2.0);

    LMV_ScaleBGProfile(p, 2, 1, 1);
    double r2, g2, b2;
    LMV_RGBFromBGProfile(p, &r2, &g2, &b2);
    EXPECT_DOUBLE_EQ(r2, 2 * r);
    EXPECT_DOUBLE_EQ(g2, g);

    LMVBGPROFILE *q = LMV_CreateBGProfile();
    LMV_CombineBGProfile(q, p);
    LMV_CombineBGProfile(q, p);
    EXPECT_EQ(q->iCount, 4);
    LMV_RGBFromBGProfile(q, &r, &g, &b);
    EXPECT_DOUBLE_EQ(r, r2);

    LMV_ResetBGProfile(q);
    EXPECT_EQ(q->iCount, 0);
    EXPECT_EQ(q->dRed, 0.0);
    LMV_ReleaseBGProfile(q);
    LMV_ReleaseBGProfile(p);
    EXPECT_EQ(LMV_BGSyncCalc(nullptr, nullptr, p, 0), -4);
}

// A photograph's backdrop is measured on the top fifth: with the composite's subject lower
// than that, the measurement is the backdrop colour plus the grain's mean (0.5).
TEST(BackdropColour, MeasuresTheTopFifthWithoutFaces)
{
    Composite c = makeComposite(150, 170, 200);
    const Colour k = unpack(FindBGColor(&c.image, 0, 4, nullptr, 0));
    EXPECT_NEAR(k.r, 150, 1);
    EXPECT_NEAR(k.g, 170, 1);
    EXPECT_NEAR(k.b, 200, 1);
}

// Width 8 samples columns 0, 1 and 7; a face list sets the band height.
TEST(BackdropColour, SampledColumnsAndBandHeight)
{
    const int w = 8, h = 10;
    std::vector<uint8_t> px(w * h * 3, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &px[(y * w + x) * 3];
            p[0] = static_cast<uint8_t>(x == 0 ? 10 : x == 1 ? 20 : x == 7 ? 60 : 250);  // red: mean 30
            p[1] = static_cast<uint8_t>(y < 2 ? 40 : y < 4 ? 100 : 250);                // green by row
            p[2] = 7;
        }
    LMVIMAGE image{w, h, w * 3, LMV_PF_RGB8, px.data()};
    Colour k = unpack(FindBGColor(&image, 0, 1, nullptr, 0));
    EXPECT_EQ(k.r, 30);
    EXPECT_EQ(k.g, 40);  // rows 0 and 1 = int(0.2 * 10)
    EXPECT_EQ(k.b, 7);

    LMVFACEINFO lower{}, higher{};
    lower.face[1] = 80;           // top at 80 % of an analysed height of 100: x = 0.4
    lower.iAnalysedHeight = 100;
    k = unpack(FindBGColor(&image, 0, 1, &lower, 0));
    EXPECT_EQ(k.g, (40 * 2 + 100 * 2) / 4);  // four rows
    higher.face[1] = 40;          // 40 %: the top fifth again
    higher.iAnalysedHeight = 100;
    lower.pNext = &higher;
    k = unpack(FindBGColor(&image, 0, 1, &lower, 0));
    EXPECT_EQ(k.g, 40);
    LMVFACEINFO top{};
    top.iAnalysedHeight = 100;    // a face at the very top: no row, no colour
    EXPECT_EQ(FindBGColor(&image, 0, 1, &top, 0), 0);
    LMVFACEINFO unknown{};        // no analysed height: ignored, the whole height is used
    k = unpack(FindBGColor(&image, 0, 3, &unknown, 0));
    EXPECT_EQ(k.g, (40 * 2 + 100 * 2 + 250 * 6) / 10);
}

TEST(BackdropColour, InsetAndBandsOnThreads)
{
    std::vector<uint8_t> px(100 * 37 * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 7 % 251);
    const int one = CalcAverageColor(px.data(), px.data() + 1, px.data() + 2, 100, 37, 4, 0.0f, 400, 1);
    for (int threads : {2, 3, 8, 64})
        EXPECT_EQ(CalcAverageColor(px.data(), px.data() + 1, px.data() + 2, 100, 37, 4, 0.0f, 400, threads), one);
    // Inset 0.5 cuts everything away.
    EXPECT_EQ(CalcAverageColor(px.data(), px.data() + 1, px.data() + 2, 100, 37, 4, 0.5f, 400, 2), 0);
}

// One pixel a channel value: values are pulled by the ratio up to 230 and eased to 255 above.
TEST(ColourPull, RatiosToleranceAndMask)
{
    const std::vector<int> values = {100, 230, 240, 255, 0};
    std::vector<uint8_t> px;
    for (int v : values)
        px.insert(px.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
    const std::vector<uint8_t> original = px;
    LMVIMAGE image{static_cast<int>(values.size()), 1, static_cast<int>(px.size()), LMV_PF_RGB8, px.data()};

    // Distance 5 * sqrt(3) = 8.66 within tolerance 9: unchanged.
    LMV_BGSyncApply(&image, nullptr, nullptr, nullptr, 105, 105, 105, 0, 100, 100, 100, 9, 100, 0);
    EXPECT_EQ(px, original);
    // Tolerance 1: T' = 100 + 5 * (8.66 - 1) / 8.66, ratio (1 + T') / 101 = 1.04379.
    EXPECT_EQ(LMV_BGSyncApply(&image, nullptr, nullptr, nullptr, 105, 105, 105, 0, 100, 100, 100, 1, 100, 0), 0);
    const double d = 5 * std::sqrt(3.0);
    const float ratio = static_cast<float>((1 + 100 + 5 * (d - 1) / d) / 101);
    EXPECT_EQ(px[0], static_cast<int>(100 * ratio));
    EXPECT_EQ(px[3], static_cast<int>(230 * ratio));
    EXPECT_EQ(px[6], static_cast<int>(230 * ratio + 10 * (255 - 230 * ratio) / 25));
    EXPECT_EQ(px[9], 255);
    EXPECT_EQ(px[12], 0);

    // Tolerance 0 counts as 1; strength scales the target: 100 * 1.05 = 105.
    std::vector<uint8_t> again = original;
    image.data = again.data();
    LMV_BGSyncApply(&image, nullptr, nullptr, nullptr, 100, 100, 100, 5, 100, 100, 100, 0, 100, 0);
    EXPECT_EQ(again, px);

    // Mask byte 0 gives opacity maskLow / 100; maskHigh above 100 counts as 100.
    std::vector<uint8_t> masked = original;
    image.data = masked.data();
    const std::vector<uint8_t> mask = {0, 255, 0, 255, 0};
    LMV_BGSyncApply(&image, mask.data(), nullptr, nullptr, 105, 105, 105, 0, 100, 100, 100, 1, 150, 50);
    EXPECT_EQ(masked[0], static_cast<int>(100 * 0.5 + 100 * ratio * 0.5));
    EXPECT_EQ(masked[3], px[3]);
}

TEST(ColourPull, UntrustedChannelsTakeTheMeanRatio)
{
    std::vector<uint8_t> px = {100, 100, 100};
    LMVIMAGE image{1, 1, 3, LMV_PF_RGB8, px.data()};
    // Blue's backdrop value 5 is too dark to trust: it takes red's and green's mean ratio.
    LMV_BGSyncApply(&image, nullptr, nullptr, nullptr, 120, 90, 200, 0, 100, 100, 5, 1, 100, 0);
    const double d = std::sqrt(20.0 * 20 + 10.0 * 10 + 195.0 * 195);
    const float rr = static_cast<float>((1 + 100 + 20 * (d - 1) / d) / 101);
    const float rg = static_cast<float>((1 + 100 - 10 * (d - 1) / d) / 101);
    EXPECT_EQ(px[0], static_cast<int>(100 * rr));
    EXPECT_EQ(px[2], static_cast<int>(100 * ((rr + rg) / 2)));

    // No channel trusted: unchanged.
    std::vector<uint8_t> dark = {100, 100, 100};
    image.data = dark.data();
    LMV_BGSyncApply(&image, nullptr, nullptr, nullptr, 120, 120, 120, 0, 5, 5, 5, 1, 100, 0);
    EXPECT_EQ(dark, (std::vector<uint8_t>{100, 100, 100}));

    // An empty profile: unchanged.
    LMVBGPROFILE empty{};
    LMV_BGSyncApply(&image, nullptr, nullptr, &empty, 0, 0, 0, 0, 0, 0, 0, 1, 100, 0);
    EXPECT_EQ(dark, (std::vector<uint8_t>{100, 100, 100}));

    // 16-bit samples are not rewritten byte by byte.
    std::vector<uint16_t> deep = {30000, 30000, 30000};
    LMVIMAGE wide{1, 1, 6, LMV_PF_RGB16, deep.data()};
    LMV_BGSyncApply(&wide, nullptr, nullptr, nullptr, 120, 120, 120, 0, 100, 100, 100, 1, 100, 0);
    EXPECT_EQ(deep[0], 30000);
}

// Two portraits against slightly different flat backdrops come closer in backdrop colour when
// both are pulled toward their profile's mean, the subject staying as it was.
TEST(BackdropSync, BringsTwoPhotographsCloserInBackdropColour)
{
    Composite one = makeComposite(150, 170, 200);
    Composite two = makeComposite(162, 176, 188);
    LMVENGINE *engine = LMV_CreateEngine();
    LMVBGPROFILE *profile = LMV_CreateBGProfile();
    LMV_BGSyncCalc(&one.image, engine, profile, 1);
    LMV_BGSyncCalc(&two.image, engine, profile, 1);
    const double before = distance(unpack(FindBGColor(&one.image, 1, 1, nullptr, 1)),
                                   unpack(FindBGColor(&two.image, 1, 1, nullptr, 1)));
    const LMVBGMASKPARAM settings = platformMaskSettings();
    for (Composite *c : {&one, &two}) {
        std::vector<uint8_t> mask(static_cast<size_t>(c->width) * c->height);
        ASSERT_EQ(LMV_FillBGMask(&c->image, engine, nullptr, mask.data(), &settings), 0);
        const size_t face = (static_cast<size_t>(150) * c->width + 160) * 3;
        const std::vector<uint8_t> subject(c->pixels.begin() + face, c->pixels.begin() + face + 3);
        EXPECT_EQ(LMV_BGSyncApply(&c->image, mask.data(), engine, profile, 0, 0, 0, 0, 0, 0, 0, 1, 100, 0), 0);
        EXPECT_EQ(std::vector<uint8_t>(c->pixels.begin() + face, c->pixels.begin() + face + 3), subject)
            << "the subject's middle is outside the mask";
    }
    const double after = distance(unpack(FindBGColor(&one.image, 1, 1, nullptr, 1)),
                                  unpack(FindBGColor(&two.image, 1, 1, nullptr, 1)));
    std::printf("backdrop colour distance: before %.2f, after %.2f\n", before, after);
    EXPECT_LT(after, before / 3);
    LMV_ReleaseBGProfile(profile);
    LMV_DestroyEngine(engine);
}

} // namespace
