// The face beautification bridge: a layer's settings as the engine's configuration, the YUV
// conversions, face edits, and retouching a portrait through a layer (only the face changes).
#include "FakeHostSuite.h"
#include "LMVPlatformImpl.h"
#include "ParametersLV.h"
#include "PortraitFixture.h"
#include "PrecalcParams.h"
#include "SFB.h"
#include "BufferPool.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

ParametersLV noRetouching()
{
    ParametersLV p;
    p.fbSmoothOn = p.fbTeethOn = p.fbFaceSlimOn = p.fbEyeEnhanceOn = p.fbEyeEnlargeOn = p.fbEyeCirclesOn = false;
    p.fbCatchlightOn = p.fbBlemishOn = p.fbDeflashOn = p.fbSkinToningOn = p.fbBlushOn = p.fbLipSharpOn = false;
    p.fbMascaraOn = p.fbEyeshadowOn = p.fbEyelinerOn = p.fbLipstickOn = p.fbLiplinerON = false;
    return p;
}

TEST(SfbConfig, LevelsTypesAndColours)
{
    ParametersLV p = noRetouching();
    p.fbSmoothOn = true;
    p.fbSmooth = 50;
    p.fbTeeth = 80;  // off: level 0
    p.fbBlushOn = true;
    p.fbBlush = 100;
    p.colorBlush = 0xFF102030;
    p.fbLipstickOn = true;
    p.fbLipstick = 33;
    p.colorLipstick = 0x80A0B0C0;
    p.fbCatchlightOn = true;
    p.fbCatchlight = 1;
    p.fbCatchlightMode = 7;
    SFB_CONFIG start{};
    SFB_CONFIG c;
    SFB_ConfigFromParameters(p, &start, false, &c);
    EXPECT_EQ(c.smoothLevel, 127);
    EXPECT_EQ(c.teethLevel, 0);
    EXPECT_EQ(c.blushLevel, 255);
    EXPECT_EQ(c.lipstickLevel, 84);
    EXPECT_EQ(c.catchlightLevel, 2);
    EXPECT_EQ(c.catchlightMode, 7);
    EXPECT_EQ(c.blushColour[0], 0x10);
    EXPECT_EQ(c.blushColour[1], 0x20);
    EXPECT_EQ(c.blushColour[2], 0x30);
    EXPECT_EQ(c.lipstickColour[0], 0xA0);
    EXPECT_EQ(c.lipstickColour[2], 0xC0);

    // The no-face configuration has no make-up and no colours.
    SFB_CONFIG none;
    SFB_ConfigFromParameters(p, nullptr, false, &none);
    EXPECT_EQ(none.smoothLevel, 127);
    EXPECT_EQ(none.blushLevel, 255);
    EXPECT_EQ(none.lipstickLevel, 0);
    EXPECT_EQ(none.blushColour[0], 0);
}

TEST(SfbConfig, AreasAndTypes)
{
    struct Case {
        int value;
        int32_t smoothType, area, toningType, lipType;
    };
    const Case cases[] = {
        {-1, 1, 1, 1, 1}, {0, 1, 1, 1, 1}, {1, 3, 2, 2, 2}, {2, 2, 2, 3, 3}, {3, 2, 2, 4, 3}, {4, 2, 2, 5, 3}, {9, 2, 2, 5, 3},
    };
    for (const Case& k : cases) {
        ParametersLV p = noRetouching();
        p.fbSmoothType = k.value;
        p.fbSmoothMode = k.value;
        p.fbSkinToningMode = k.value;
        p.fbSkinToningType = k.value;
        p.fbLipSharpType = k.value;
        SFB_CONFIG c;
        SFB_ConfigFromParameters(p, nullptr, false, &c);
        EXPECT_EQ(c.smoothType, k.smoothType) << k.value;
        EXPECT_EQ(c.smoothArea, k.area) << k.value;
        EXPECT_EQ(c.toningArea, k.area) << k.value;
        EXPECT_EQ(c.toningType, k.toningType) << k.value;
        EXPECT_EQ(c.lipSharpType, k.lipType) << k.value;
    }
}

TEST(SfbConfig, RelativeToTheRecommendation)
{
    struct Case {
        int percent;
        int32_t recommended;
        int32_t expected;
    };
    // A slider at its middle reproduces the recommendation; above it moves toward 255.
    const Case cases[] = {{50, 100, 127 * 100 / 128}, {100, 100, 253}, {0, 100, 0}, {60, 100, 130}, {50, 0, 0}};
    for (const Case& k : cases) {
        ParametersLV p = noRetouching();
        p.fbSmoothOn = p.fbBlushOn = true;
        p.fbSmooth = p.fbBlush = k.percent;
        SFB_CONFIG start{};
        start.smoothLevel = start.blushLevel = k.recommended;
        SFB_CONFIG c;
        SFB_ConfigFromParameters(p, &start, true, &c);
        EXPECT_EQ(c.smoothLevel, k.expected) << k.percent << " " << k.recommended;
        // Make-up levels are never relative.
        EXPECT_EQ(c.blushLevel, int32_t(k.percent * 255.0 / 100)) << k.percent;
    }
}

// Every level follows its own switch and slider: on, the slider's percent of 255; off, 0 whatever
// the recommendation; relative to the recommendation where the level modulates; make-up only on
// a face. Each level is set alone, over a recommendation of 77 in every slot.
TEST(SfbConfig, EveryLevelFollowsItsOwnSwitchAndSlider)
{
    struct Level {
        const char* name;
        int32_t SFB_CONFIG::*slot;
        bool ParametersLV::*on;
        int32_t ParametersLV::*percent;
        bool modulates;
        bool makeUp;
    };
    const Level levels[] = {
        {"smooth", &SFB_CONFIG::smoothLevel, &ParametersLV::fbSmoothOn, &ParametersLV::fbSmooth, true, false},
        {"eye enhance", &SFB_CONFIG::eyeEnhanceLevel, &ParametersLV::fbEyeEnhanceOn, &ParametersLV::fbEyeEnhance, true, false},
        {"teeth", &SFB_CONFIG::teethLevel, &ParametersLV::fbTeethOn, &ParametersLV::fbTeeth, true, false},
        {"toning", &SFB_CONFIG::toningLevel, &ParametersLV::fbSkinToningOn, &ParametersLV::fbSkinToning, true, false},
        {"eye enlarge", &SFB_CONFIG::eyeEnlargeLevel, &ParametersLV::fbEyeEnlargeOn, &ParametersLV::fbEyeEnlarge, true, false},
        {"deflash", &SFB_CONFIG::deflashLevel, &ParametersLV::fbDeflashOn, &ParametersLV::fbDeflash, true, false},
        {"slim", &SFB_CONFIG::slimLevel, &ParametersLV::fbFaceSlimOn, &ParametersLV::fbFaceSlim, true, false},
        {"catchlight", &SFB_CONFIG::catchlightLevel, &ParametersLV::fbCatchlightOn, &ParametersLV::fbCatchlight, false, false},
        {"blush", &SFB_CONFIG::blushLevel, &ParametersLV::fbBlushOn, &ParametersLV::fbBlush, false, false},
        {"lip sharp", &SFB_CONFIG::lipSharpLevel, &ParametersLV::fbLipSharpOn, &ParametersLV::fbLipSharp, false, false},
        {"dark circles", &SFB_CONFIG::darkCircleLevel, &ParametersLV::fbEyeCirclesOn, &ParametersLV::fbEyeCircles, true, false},
        {"blemish", &SFB_CONFIG::blemishLevel, &ParametersLV::fbBlemishOn, &ParametersLV::fbBlemish, true, false},
        {"mascara", &SFB_CONFIG::mascaraLevel, &ParametersLV::fbMascaraOn, &ParametersLV::fbMascara, false, true},
        {"eyeshadow", &SFB_CONFIG::eyeshadowLevel, &ParametersLV::fbEyeshadowOn, &ParametersLV::fbEyeshadow, false, true},
        {"lipstick", &SFB_CONFIG::lipstickLevel, &ParametersLV::fbLipstickOn, &ParametersLV::fbLipstick, false, true},
        {"eyeliner", &SFB_CONFIG::eyelinerLevel, &ParametersLV::fbEyelinerOn, &ParametersLV::fbEyeliner, false, true},
        {"lipliner", &SFB_CONFIG::liplinerLevel, &ParametersLV::fbLiplinerON, &ParametersLV::fbLipliner, false, true},
    };
    SFB_CONFIG start;
    for (const Level& l : levels)
        start.*l.slot = 77;
    // 60 % is 153; relative to 77: (255 - 77) * (153 - 128) / 128 + 77 = 111.
    for (const Level& l : levels) {
        SCOPED_TRACE(l.name);
        ParametersLV p = noRetouching();
        p.*l.percent = 60;
        SFB_CONFIG c;
        SFB_ConfigFromParameters(p, &start, false, &c);
        EXPECT_EQ(c.*l.slot, 0) << "off";
        p.*l.on = true;
        SFB_ConfigFromParameters(p, &start, false, &c);
        EXPECT_EQ(c.*l.slot, 153) << "on, absolute";
        SFB_ConfigFromParameters(p, &start, true, &c);
        EXPECT_EQ(c.*l.slot, l.modulates ? 111 : 153) << "on, relative to the recommendation";
        SFB_ConfigFromParameters(p, nullptr, true, &c);
        EXPECT_EQ(c.*l.slot, l.makeUp ? 0 : 153) << "on, without a face";
    }
}

LumivantImageTransfer view8(std::vector<uint8_t>& px, int w, int h, int bpp)
{
    LumivantImageTransfer t{0, w, h, w * bpp, bpp, px.data(), px.data() + 1, px.data() + 2};
    return t;
}

TEST(SfbConversion, TheFirstSixRowsKeepTheirPixels)
{
    const int w = 9, h = 10;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 37);
    LumivantImageTransfer t = view8(px, w, h, 4);
    std::vector<uint8_t> yuv(size_t(w) * h + 2 * size_t(SFB_GetChromaSize420(w, h)));
    EXPECT_EQ(SFB_GetChromaSize420(w, h), 5 * 5);
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    memset(yuv.data(), 200, size_t(w) * h);  // a different picture
    const std::vector<uint8_t> before = px;
    SFB_UYVY_420_P3toRGB888(&t, yuv.data(), false);
    EXPECT_TRUE(std::equal(px.begin(), px.begin() + 6 * w * 4, before.begin()));
    EXPECT_FALSE(std::equal(px.begin() + 6 * w * 4, px.end(), before.begin() + 6 * w * 4));
    for (size_t i = 3; i < px.size(); i += 4)
        EXPECT_EQ(px[i], before[i]) << "the fourth byte is never written";
    // A six-row image is not changed at all.
    std::vector<uint8_t> six(size_t(w) * 6 * 3, 90), sixBefore = six;
    LumivantImageTransfer s = view8(six, w, 6, 3);
    SFB_UYVY_420_P3toRGB888(&s, yuv.data(), false);
    EXPECT_EQ(six, sixBefore);
}

TEST(SfbConversion, ColoursSurviveTheRoundTripAndSixteenBitLowBytesStay)
{
    const int w = 8, h = 8;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i) {
        px[3 * i] = 200;
        px[3 * i + 1] = 120;
        px[3 * i + 2] = 40;
    }
    LumivantImageTransfer t = view8(px, w, h, 3);
    std::vector<uint8_t> yuv(size_t(w) * h + 2 * size_t(SFB_GetChromaSize420(w, h)));
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    SFB_UYVY_420_P3toRGB888(&t, yuv.data(), false);
    EXPECT_NEAR(px[3 * 60], 200, 3);
    EXPECT_NEAR(px[3 * 60 + 1], 120, 3);
    EXPECT_NEAR(px[3 * 60 + 2], 40, 3);
    // Blue first: the same colour stored the other way round comes back the other way round.
    std::vector<uint8_t> bgr(px.size());
    for (int i = 0; i < w * h; ++i) {
        bgr[3 * i] = 40;
        bgr[3 * i + 1] = 120;
        bgr[3 * i + 2] = 200;
    }
    std::vector<uint8_t> yuv2(yuv.size());
    LumivantImageTransfer b = view8(bgr, w, h, 3);
    SFB_RGB888toUYVY_420_P3(&b, yuv2.data(), true);
    std::vector<uint8_t> fresh(px.size());
    LumivantImageTransfer f = view8(px, w, h, 3);
    for (int i = 0; i < w * h; ++i) {
        px[3 * i] = 200;
        px[3 * i + 1] = 120;
        px[3 * i + 2] = 40;
    }
    SFB_RGB888toUYVY_420_P3(&f, yuv.data(), false);
    EXPECT_EQ(yuv, yuv2);

    // 16-bit: samples whose high byte comes back unchanged keep their low byte.
    std::vector<uint16_t> deep(size_t(w) * h * 3);
    for (size_t i = 0; i < deep.size(); ++i)
        deep[i] = uint16_t((i % 3 == 0 ? 200 : i % 3 == 1 ? 120 : 40) * 256 + 0x5A);
    LumivantImageTransfer d{1, w, h, w * 6, 6, reinterpret_cast<uint8_t*>(deep.data()), nullptr, nullptr};
    SFB_RGB888toUYVY_420_P3(&d, yuv.data(), false);
    SFB_UYVY_420_P3toRGB888(&d, yuv.data(), false);
    for (int i = 6 * w * 3; i < w * h * 3; ++i) {
        const int high = deep[size_t(i)] >> 8, low = deep[size_t(i)] & 0xFF;
        EXPECT_TRUE(low == 0x5A || low == 0) << i;
        if (low == 0x5A)
            continue;
        EXPECT_NE(high, (i % 3 == 0 ? 200 : i % 3 == 1 ? 120 : 40));
    }
}

// Four-byte pixels (converted eight at a time where the processor can) and three-byte ones (one at
// a time) give the same planes and the same pixels back, in either colour order, for a tall image
// of odd width (converted in bands of rows); the fourth byte is never written.
TEST(SfbConversion, FourAndThreeBytePixelsConvertAlike)
{
    const int w = 37, h = 301;
    uint32_t seed = 17;
    std::vector<uint8_t> rgba(size_t(w) * h * 4), rgb(size_t(w) * h * 3);
    for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < 4; ++c) {
            seed = seed * 1103515245u + 12345u;
            rgba[size_t(i) * 4 + c] = uint8_t(seed >> 16);
            if (c < 3)
                rgb[size_t(i) * 3 + c] = rgba[size_t(i) * 4 + c];
        }
    const size_t planes = size_t(w) * h + 2 * size_t(SFB_GetChromaSize420(w, h));
    for (bool bgr : {false, true}) {
        SCOPED_TRACE(bgr ? "blue first" : "red first");
        std::vector<uint8_t> four = rgba, three = rgb, yuv4(planes), yuv3(planes);
        LumivantImageTransfer t4 = view8(four, w, h, 4), t3 = view8(three, w, h, 3);
        SFB_RGB888toUYVY_420_P3(&t4, yuv4.data(), bgr);
        SFB_RGB888toUYVY_420_P3(&t3, yuv3.data(), bgr);
        ASSERT_EQ(yuv4, yuv3);
        for (size_t i = 0; i < planes; ++i)
            yuv4[i] = uint8_t(yuv4[i] * 7 + 3);  // another picture to convert back
        SFB_UYVY_420_P3toRGB888(&t4, yuv4.data(), bgr);
        SFB_UYVY_420_P3toRGB888(&t3, yuv4.data(), bgr);
        for (int i = 0; i < w * h; ++i) {
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(four[size_t(i) * 4 + c], three[size_t(i) * 3 + c]) << "pixel " << i << " sample " << c;
            ASSERT_EQ(four[size_t(i) * 4 + 3], rgba[size_t(i) * 4 + 3]);
        }
    }
}

// A 16-bit picture gives the planes that its high bytes give as an 8-bit picture: every luma
// sample, and the chroma of each pair's first pixel on even rows, up to the odd last column.
TEST(SfbConversion, SixteenBitPixelsConvertAsTheirHighBytes)
{
    const int w = 37, h = 9;
    uint32_t seed = 5;
    std::vector<uint16_t> deep(size_t(w) * h * 3);
    std::vector<uint8_t> high(deep.size());
    for (size_t i = 0; i < deep.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        deep[i] = uint16_t(seed >> 12);
        high[i] = uint8_t(deep[i] >> 8);
    }
    const size_t planes = size_t(w) * h + 2 * size_t(SFB_GetChromaSize420(w, h));
    for (bool bgr : {false, true}) {
        SCOPED_TRACE(bgr ? "blue first" : "red first");
        std::vector<uint8_t> fromDeep(planes, 0xEE), fromHigh(planes, 0x11);
        LumivantImageTransfer d{1, w, h, w * 6, 6, reinterpret_cast<uint8_t*>(deep.data()), nullptr, nullptr};
        LumivantImageTransfer e = view8(high, w, h, 3);
        SFB_RGB888toUYVY_420_P3(&d, fromDeep.data(), bgr);
        SFB_RGB888toUYVY_420_P3(&e, fromHigh.data(), bgr);
        for (size_t i = 0; i < planes; ++i)
            ASSERT_EQ(fromDeep[i], fromHigh[i]) << (i < size_t(w) * h ? "luma " : "chroma ") << i;
    }
}

TEST(SfbFaces, EmptyEyeCentresAreFilledInsideTheFace)
{
    SFB_FACE faces[3] = {};
    faces[0].width = faces[0].height = 100;  // no eyes at all
    faces[1].left = 100;
    faces[1].width = faces[1].height = 100;
    faces[1].eye2X = 170;
    faces[1].eye2Y = 40;  // only the second eye
    faces[2].width = faces[2].height = 100;
    faces[2].eye1X = 80;
    faces[2].eye1Y = 40;  // the computed second eye would fall outside: left empty
    SFB_FillEmptyEyeCenters(nullptr, faces, 3);
    EXPECT_EQ(faces[0].eye1X, 30);
    EXPECT_EQ(faces[0].eye1Y, 30);
    EXPECT_EQ(faces[0].eye2X, 70);
    EXPECT_EQ(faces[0].eye2Y, 30);
    EXPECT_EQ(faces[1].eye1X, 124);
    EXPECT_EQ(faces[1].eye1Y, 40);
    EXPECT_EQ(faces[2].eye2X, 0);
    EXPECT_EQ(faces[2].eye2Y, 0);
}

// An eye centre is filled only strictly inside the face's rectangle: on any of its four edges it
// stays empty; one step inside it is kept. The landmarks place both eyes exactly.
TEST(SfbFaces, AnEyeCentreOnTheFacesEdgeIsLeftEmpty)
{
    const struct {
        int x, y;
        bool kept;
    } cases[] = {{150, 150, true}, {100, 150, false}, {101, 150, true}, {300, 150, false}, {299, 150, true},
                 {150, 50, false},  {150, 51, true},   {150, 250, false}, {150, 249, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        std::vector<SFB_POINT> marks(24, SFB_POINT{150, 150});
        for (int k = 12; k < 24; ++k)
            marks[size_t(k)] = SFB_POINT{c.x, c.y};
        SFB_FACE face{};
        face.left = 100;
        face.top = 50;
        face.width = face.height = 200;
        face.landmarks = marks.data();
        face.landmarkCount = 24;
        SFB_FillEmptyEyeCenters(nullptr, &face, 1);
        EXPECT_EQ(face.eye1X, c.kept ? c.x : 0);
        EXPECT_EQ(face.eye1Y, c.kept ? c.y : 0);
        EXPECT_EQ(face.eye2X, c.kept ? c.x : 0);
        EXPECT_EQ(face.eye2Y, c.kept ? c.y : 0);
    }
}

class SfbPortrait : public ::testing::Test {
protected:
    void SetUp() override
    {
        portrait = Portrait::load();
        view = Portrait::view(portrait.rgb);
        params = std::make_unique<PrecalcParams>(nullptr);
        ASSERT_EQ(params->precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, false, false, false, true,
                                             false, false, false, 0, nullptr, 0, nullptr, nullptr),
                  0);
        ASSERT_EQ(params->sfbFaceCount, 1);
    }
    // The picture as the colour round trip alone leaves it.
    lmv::imageio::Image roundTrip(const lmv::imageio::Image& img)
    {
        lmv::imageio::Image out = img;
        LumivantImageTransfer t = Portrait::view(out);
        std::vector<uint8_t> yuv(size_t(out.width) * out.height + 2 * size_t(SFB_GetChromaSize420(out.width, out.height)));
        SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
        SFB_UYVY_420_P3toRGB888(&t, yuv.data(), false);
        return out;
    }

    Portrait portrait;
    LumivantImageTransfer view{};
    std::unique_ptr<PrecalcParams> params;
};

TEST_F(SfbPortrait, ALayersLipstickReddensTheMouthAndNothingOutsideTheFace)
{
    const lmv::imageio::Image reference = roundTrip(portrait.rgb);
    ParametersLV layer = noRetouching();
    layer.fbLipstickOn = true;
    layer.fbLipstick = 100;
    layer.colorLipstick = 0xFFD00020;
    ASSERT_TRUE(SFB_Process(layer, &view, false, true, true, params.get()));
    const SFB_FACE& f = params->sfbFaces[0];
    size_t outside = 0;
    double redGain = 0;
    for (int y = 0; y < portrait.rgb.height; ++y)
        for (int x = 0; x < portrait.rgb.width; ++x) {
            const uint8_t* a = reference.row(y) + 3 * x;
            const uint8_t* b = portrait.rgb.row(y) + 3 * x;
            const bool inFace = x >= f.left && x < f.left + f.width && y >= f.top && y < f.top + f.height;
            if (!inFace)
                outside += memcmp(a, b, 3) != 0;
            else if (std::abs(x - f.mouthX) < 5 && std::abs(y - f.mouthY) < 3)
                redGain += (b[0] - std::max(b[1], b[2])) - (a[0] - std::max(a[1], a[2]));
        }
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(redGain, 0);
}

// An analysis that cannot make its YUV copy fails and keeps none of the earlier face state; one
// of a picture records its longer side; nothing is analysed unless face beautification was asked for.
TEST_F(SfbPortrait, AnAnalysisWithoutItsYuvCopyFailsAndKeepsNothingOfTheLast)
{
    const int longSide = std::max(portrait.rgb.width, portrait.rgb.height);
    EXPECT_EQ(params->sfbAnalysisLongSide, longSide);
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        LumivantImageTransfer unusable = view;
        if (which == 0)
            unusable.iWidth = 0;
        else if (which == 1)
            unusable.iHeight = -1;
        params->sfbAnalysisLongSide = 7;
        EXPECT_FALSE(SFB_InitAnalyze(which == 2 ? nullptr : &unusable, nullptr, true, false, true, params.get(), nullptr, 0));
        EXPECT_EQ(params->fullYUV, nullptr);
        EXPECT_EQ(params->sfbFaceCount, 0) << "the earlier analysis's faces are freed";
        EXPECT_EQ(params->sfbAnalysisLongSide, 7) << "no picture, no side recorded";
        ASSERT_TRUE(SFB_InitAnalyze(&view, nullptr, true, false, true, params.get(), nullptr, 0));
        EXPECT_NE(params->fullYUV, nullptr);
        EXPECT_EQ(params->sfbFaceCount, 1);
        EXPECT_EQ(params->sfbAnalysisLongSide, longSide);
    }
    // The longer side, whichever it is: the top rows of the picture, then its left columns.
    LumivantImageTransfer wide = view, tall = view;
    wide.iHeight = view.iHeight / 2;
    tall.iWidth = view.iWidth / 3;
    SFB_InitAnalyze(&wide, nullptr, true, false, true, params.get(), nullptr, 0);
    EXPECT_EQ(params->sfbAnalysisLongSide, view.iWidth);
    SFB_InitAnalyze(&tall, nullptr, true, false, true, params.get(), nullptr, 0);
    EXPECT_EQ(params->sfbAnalysisLongSide, view.iHeight);

    PrecalcParams notAsked(nullptr);
    ASSERT_FALSE(notAsked.IsSFBEnabled());
    EXPECT_FALSE(SFB_InitAnalyze(&view, nullptr, true, false, true, &notAsked, nullptr, 0));
    EXPECT_EQ(notAsked.fullYUV, nullptr);
    EXPECT_EQ(notAsked.sfbAnalysisLongSide, 0);
    EXPECT_FALSE(SFB_InitAnalyze(&view, nullptr, true, false, true, nullptr, nullptr, 0));
}

TEST_F(SfbPortrait, NothingToDoLeavesTheImageAloneAndOddDepthsAreRefused)
{
    const lmv::imageio::Image before = portrait.rgb;
    ParametersLV layer = noRetouching();
    layer.fbSmooth = 100;  // a level without its switch does nothing
    EXPECT_TRUE(SFB_Process(layer, &view, false, true, true, params.get()));
    EXPECT_EQ(portrait.rgb.pixels, before.pixels);
    layer.fbSmoothOn = true;
    LumivantImageTransfer odd = view;
    odd.iFormat = 2;
    EXPECT_FALSE(SFB_Process(layer, &odd, false, true, true, params.get()));
    EXPECT_EQ(portrait.rgb.pixels, before.pixels);
}

// A 16-bit picture takes back only what the retouching changed: the whole picture but the face
// keeps its 16 bits exactly (the 8-bit YUV round trip used to turn every sample it moved by a level
// into a whole 8-bit level, banding smooth gradients), and the mouth reddens by the 8-bit change.
TEST_F(SfbPortrait, ASixteenBitPictureKeepsItsDepthOutsideTheRetouching)
{
    lmv::imageio::Image deep;
    ASSERT_TRUE(deep.allocate(portrait.rgb.width, portrait.rgb.height, 3, 16));
    for (int y = 0; y < deep.height; ++y)
        for (int x = 0; x < deep.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // the photograph with a smooth ramp below its 8-bit levels
                const int v = portrait.rgb.row(y)[size_t(x) * portrait.rgb.bytesPerPixel() + c] * 256 + (x * 7 + y * 3) % 256;
                reinterpret_cast<uint16_t*>(deep.row(y))[x * 3 + c] = uint16_t(v);
            }
    const lmv::imageio::Image before = deep;
    LumivantImageTransfer t = Portrait::view(deep);
    ParametersLV layer = noRetouching();
    layer.fbLipstickOn = true;
    layer.fbLipstick = 100;
    layer.colorLipstick = 0xFFD00020;
    ASSERT_TRUE(SFB_Process(layer, &t, false, true, true, params.get()));
    const SFB_FACE& f = params->sfbFaces[0];
    size_t outside = 0, inside = 0;
    double redGain = 0;
    for (int y = 0; y < deep.height; ++y)
        for (int x = 0; x < deep.width; ++x) {
            const uint16_t* a = reinterpret_cast<const uint16_t*>(before.row(y)) + 3 * x;
            const uint16_t* b = reinterpret_cast<const uint16_t*>(deep.row(y)) + 3 * x;
            const bool inFace = x >= f.left && x < f.left + f.width && y >= f.top && y < f.top + f.height;
            const bool same = memcmp(a, b, 6) == 0;
            if (!inFace)
                outside += !same;
            else
                inside += !same;
            if (inFace && std::abs(x - f.mouthX) < 5 && std::abs(y - f.mouthY) < 3)
                redGain += (b[0] - std::max(b[1], b[2])) - (a[0] - std::max(a[1], a[2]));
        }
    EXPECT_EQ(outside, 0u);
    EXPECT_GT(inside, 0u);
    EXPECT_GT(redGain, 0);
}

// Analysed with a host's filter record, the retouching copy is the host's memory while the
// platform object uses it, and the heap's when it does not; a refusal leaves the picture as it was.
TEST_F(SfbPortrait, InsideTheHostTheCopyIsTheHostsMemory)
{
    auto* platform = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
        "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
    ASSERT_NE(platform, nullptr);
    ParametersLV layer = noRetouching();
    layer.fbLipstickOn = true;
    layer.fbLipstick = 100;
    layer.colorLipstick = 0xFFD00020;
    lmv::imageio::Image onHeap = portrait.rgb;
    LumivantImageTransfer heapView = Portrait::view(onHeap);
    ASSERT_TRUE(SFB_Process(layer, &heapView, false, true, true, params.get()));
    const std::string size =
        "allocate " + std::to_string(portrait.rgb.width * portrait.rgb.height +
                                     2 * SFB_GetChromaSize420(portrait.rgb.width, portrait.rgb.height));
    {
        fixture::FakeHostSuite suite;
        pshost::FilterRecord record{};
        suite.attach(record);
        const lmv::imageio::Image before = portrait.rgb;
        PrecalcParams inHost(platform);
        ASSERT_EQ(inHost.precalculateParams(&view, &view, nullptr, -1, "", false, &record, false, false, false, true,
                                            false, false, false, 0, nullptr, 0, nullptr, nullptr),
                  0);
        ASSERT_EQ(inHost.sfbFaceCount, 1);
        ASSERT_TRUE(SFB_Process(layer, &view, false, true, true, &inHost));
        EXPECT_EQ(suite.calls, (std::vector<std::string>{size, "lock high", "unlock", "free"}));
        EXPECT_EQ(portrait.rgb.pixels, onHeap.pixels);

        suite.calls.clear();
        portrait.rgb = before;
        view = Portrait::view(portrait.rgb);
        suite.refuse = true;
        EXPECT_TRUE(SFB_Process(layer, &view, false, true, true, &inHost));
        EXPECT_EQ(suite.calls, std::vector<std::string>{size});
        EXPECT_EQ(portrait.rgb.pixels, before.pixels);

        // A platform object that does not use the host's memory takes the copy from the heap.
        suite.calls.clear();
        platform->setUsePSMM(false);
        EXPECT_EQ(inHost.getFilterRecord(), nullptr);
        EXPECT_TRUE(SFB_Process(layer, &view, false, true, true, &inHost));
        EXPECT_TRUE(suite.calls.empty());
        EXPECT_EQ(portrait.rgb.pixels, onHeap.pixels);
    }
    platform->Release();
}

TEST_F(SfbPortrait, FacesFoundAtFullSizeRetouchAHalfSizeCopyInTheRightPlace)
{
    auto small = Portrait::half(portrait.rgb);
    const lmv::imageio::Image reference = roundTrip(small);
    LumivantImageTransfer smallView = Portrait::view(small);
    ParametersLV layer = noRetouching();
    layer.fbEyeCirclesOn = true;
    layer.fbEyeCircles = 100;
    layer.fbCatchlightOn = true;
    layer.fbCatchlight = 100;
    ASSERT_TRUE(SFB_Process(layer, &smallView, false, false, false, params.get()));
    const SFB_FACE& f = params->sfbFaces[0];
    int changedLeft = small.width, changedRight = 0;
    size_t outside = 0;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            if (memcmp(reference.row(y) + 3 * x, small.row(y) + 3 * x, 3) == 0)
                continue;
            changedLeft = std::min(changedLeft, x);
            changedRight = std::max(changedRight, x);
            outside += !(x >= f.left / 2 && x < (f.left + f.width) / 2 && y >= f.top / 2 && y < (f.top + f.height) / 2);
        }
    EXPECT_EQ(outside, 0u);
    EXPECT_LE(changedLeft, f.eye1X / 2);
    EXPECT_GE(changedRight, f.eye2X / 2);
}

TEST_F(SfbPortrait, FaceEditsReplaceTheSetAndListIt)
{
    LMV_FACE added[2] = {};
    added[0].id = 4;
    added[0].eye1X = 100;
    added[0].eye1Y = 200;
    added[0].eye2X = 200;
    added[0].eye2Y = 200;
    added[1].id = 5;
    added[1].eye1X = 300;
    added[1].eye1Y = 100;
    added[1].eye2X = 340;
    added[1].eye2Y = 100;
    ASSERT_TRUE(SFB_AddFaces(params.get(), added, 2));
    LMV_FACE* list = nullptr;
    int count = 0;
    ASSERT_TRUE(SFB_GetFaceList(params.get(), &list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].id, 4);
    EXPECT_EQ(list[0].left, 40);
    EXPECT_EQ(list[0].top, 140);
    EXPECT_EQ(list[0].width, 220);
    EXPECT_EQ(list[1].left, 276);

    LMV_FACE moved = added[1];
    moved.eye1X = 310;
    moved.eye2X = 350;
    moved.left = 1;  // the rectangle follows the eyes again
    ASSERT_TRUE(SFB_ReplaceFace(params.get(), &moved));
    ASSERT_TRUE(SFB_GetFaceList(params.get(), &list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].left, 40);
    EXPECT_EQ(list[1].eye1X, 310);
    EXPECT_EQ(list[1].left, 286);

    SFB_DestroyFaceSet(params.get());
    ASSERT_TRUE(SFB_GetFaceList(params.get(), &list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(SFB_ReplaceFace(params.get(), &moved));
}

// The full-size YUV copy of a photograph is frame-sized: its block goes back to the pool when
// the copy goes, and the next photograph's copy (a new copy of the same object, or another
// object's) takes that block again.
TEST(SfbShapes, TheYuvCopysBlockIsTakenAgainByTheNextPhotograph)
{
    const int w = 3000, h = 2000;  // a copy of 9 MB: a size the pool keeps
    std::vector<uint8_t> px(size_t(w) * h * 3, 100);
    LumivantImageTransfer t = view8(px, w, h, 3);
    LmvBufferDrop();
    const uint8_t* first = nullptr;
    {
        PrecalcParams a(nullptr);
        SFB_AllocFullYUV(&a, &t, false);
        ASSERT_NE(a.fullYUVBuffer, nullptr);
        first = a.fullYUVBuffer;
        SFB_AllocFullYUV(&a, &t, false);
        EXPECT_EQ(a.fullYUVBuffer, first) << "a new copy of the same object";
    }
    PrecalcParams b(nullptr);
    SFB_AllocFullYUV(&b, &t, false);
    EXPECT_EQ(b.fullYUVBuffer, first) << "the next object's copy";
    SFB_FreeFullYUV(&b);
    EXPECT_EQ(b.fullYUVBuffer, nullptr);
    EXPECT_EQ(b.fullYUV, nullptr);
    LmvBufferDrop();
}

// A frame whose YUV copy cannot be had leaves no copy at all: nothing is converted into a block
// that is not there, and the record says there is no copy.
TEST(SfbShapes, AFrameTooLargeForMemoryGetsNoYuvCopy)
{
    std::vector<uint8_t> px(64 * 3, 100);  // never read: the copy is refused first
    LumivantImageTransfer t = view8(px, 1 << 30, 1 << 30, 3);
    PrecalcParams params(nullptr);
    SFB_AllocFullYUV(&params, &t, false);
    EXPECT_EQ(params.fullYUVBuffer, nullptr);
    EXPECT_EQ(params.fullYUV, nullptr);
    EXPECT_EQ(params.fullYUVBytes, 0u);
    // The same record then takes a copy of a frame that fits.
    std::vector<uint8_t> small(size_t(8) * 6 * 3, 100);
    LumivantImageTransfer fits = view8(small, 8, 6, 3);
    SFB_AllocFullYUV(&params, &fits, false);
    ASSERT_NE(params.fullYUV, nullptr);
    EXPECT_NE(params.fullYUVBuffer, nullptr);
    SFB_FreeFullYUV(&params);
}

TEST(SfbShapes, AnImageFarWiderThanHighGetsNoFaces)
{
    std::vector<uint8_t> px(22 * 1 * 3, 100);
    LumivantImageTransfer t = view8(px, 22, 1, 3);
    PrecalcParams params(nullptr);
    ASSERT_EQ(params.precalculateParams(&t, &t, nullptr, -1, "", false, nullptr, false, false, false, true, false,
                                        false, false, 0, nullptr, 0, nullptr, nullptr),
              0);
    EXPECT_EQ(params.sfbFaceCount, 0);
    ParametersLV layer = noRetouching();
    layer.fbSmoothOn = true;
    layer.fbSmooth = 100;
    const std::vector<uint8_t> before = px;
    EXPECT_TRUE(SFB_Process(layer, &t, false, true, false, &params));
    EXPECT_EQ(px, before);
}

}  // namespace

namespace {

TEST(SfbPacked, FourTwoTwoRoundTripAndDebugPacking)
{
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        const int w = 5, h = 2, step = alpha ? 4 : 3, stride = w * step + 1;
        std::vector<uint8_t> px(size_t(stride) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = px.data() + y * stride + x * step;
                p[0] = 180;
                p[1] = uint8_t(60 + 20 * x);
                p[2] = 90;
                if (alpha)
                    p[3] = 7;
            }
        std::vector<uint8_t> original = px;
        SFB_RGB888toUYVY_422(px.data(), w, h, stride, false, alpha);
        // First pair of the first row: U, Y of pixel 0, V, Y of pixel 1.
        EXPECT_EQ(px[1], ((66 * 180 + 129 * 60 + 25 * 90 + 128) >> 8) + 16);
        EXPECT_EQ(px[3], ((66 * 180 + 129 * 80 + 25 * 90 + 128) >> 8) + 16);
        ASSERT_TRUE(SFB_UYVY_422toRGB888(px.data(), w, h, stride, false, alpha, nullptr));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = px.data() + y * stride + x * step;
                const uint8_t* o = original.data() + y * stride + x * step;
                EXPECT_NEAR(p[1], o[1], 12) << x;
                EXPECT_NEAR(p[0], o[0], 12) << x;
                if (alpha) {
                    EXPECT_EQ(p[3], 255);
                }
            }
        std::vector<uint8_t> debug = original;
        SFB_RGB888toUYVY_422_DEBUG(debug.data(), w, h, stride, false, alpha);
        std::vector<uint8_t> packed = original;
        SFB_RGB888toUYVY_422(packed.data(), w, h, stride, false, alpha);
        // The second row starts right after the first row's 2 x width bytes.
        EXPECT_EQ(debug[2 * w + 1], packed[size_t(stride) + 1]);
    }
    // A one-pixel image is converted within its three bytes: the byte after them is not touched.
    uint8_t one[4] = {10, 200, 30, 0xA5};
    SFB_RGB888toUYVY_422(one, 1, 1, 3, false, false);
    EXPECT_EQ(one[3], 0xA5);
    EXPECT_TRUE(SFB_UYVY_422toRGB888(one, 1, 1, 3, false, false, nullptr));
    EXPECT_NEAR(one[1], 200, 12);
    EXPECT_EQ(one[3], 0xA5);
}

// The back conversion refuses a buffer it cannot convert, empty or missing, and writes nothing:
// a caller is never told an image with no pixels was converted.
TEST(SfbPacked, FourTwoTwoBackConversionRefusesAnEmptyOrMissingImage)
{
    const struct {
        bool pixels;
        int width, height;
    } cases[] = {{false, 2, 2}, {true, 0, 2}, {true, -1, 2}, {true, 2, 0}, {true, 2, -1}, {true, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels << " " << c.width << "x" << c.height);
        std::vector<uint8_t> px(32, 0x5A);
        EXPECT_FALSE(SFB_UYVY_422toRGB888(c.pixels ? px.data() : nullptr, c.width, c.height, 16, false, true, nullptr));
        EXPECT_EQ(px, std::vector<uint8_t>(32, 0x5A));
    }
}

// Packed 4:2:2 bytes turn back into pixels by the back-conversion formulas, each channel clamped
// onto 0..255, in either channel order; packing takes U from a pair's first pixel and V from its
// second (from the first at the end of an odd row).
TEST(SfbPacked, FourTwoTwoUnpacksAndPacksByTheFormulas)
{
    struct Pair { int u, y0, v, y1; };
    const Pair pairs[] = {
        {128, 16, 128, 235}, {0, 255, 255, 0}, {255, 128, 0, 60}, {90, 81, 240, 145},
        {16, 200, 16, 30}, {240, 50, 128, 255}, {127, 17, 129, 234},
    };
    auto channel = [](int value) { return std::clamp(value >> 8, 0, 255); };
    for (bool bgr : {false, true})
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(testing::Message() << "bgr " << bgr << ", alpha " << alpha);
            const int step = alpha ? 4 : 3, w = 2 * int(std::size(pairs)), stride = w * step + 3;
            std::vector<uint8_t> px(size_t(stride) * 2, 0x5A);
            for (int row = 0; row < 2; ++row)
                for (size_t i = 0; i < std::size(pairs); ++i) {
                    uint8_t* o = px.data() + size_t(row) * stride + i * 4;
                    o[0] = uint8_t(pairs[i].u);
                    o[1] = uint8_t(pairs[i].y0);
                    o[2] = uint8_t(pairs[i].v);
                    o[3] = uint8_t(pairs[i].y1);
                }
            ASSERT_TRUE(SFB_UYVY_422toRGB888(px.data(), w, 2, stride, bgr, alpha, nullptr));
            for (int row = 0; row < 2; ++row)
                for (int x = 0; x < w; ++x) {
                    const Pair& q = pairs[x / 2];
                    const int k = 298 * ((x & 1) ? q.y1 : q.y0) - 4640, u = q.u - 128, v = q.v - 128;
                    const int r = channel(k + 409 * v), g = channel(k - 100 * u - 208 * v), b = channel(k + 516 * u);
                    const uint8_t* got = px.data() + size_t(row) * stride + size_t(x) * step;
                    EXPECT_EQ(got[0], bgr ? b : r) << row << "," << x;
                    EXPECT_EQ(got[1], g) << row << "," << x;
                    EXPECT_EQ(got[2], bgr ? r : b) << row << "," << x;
                    if (alpha) {
                        EXPECT_EQ(got[3], 255);
                    }
                }
            for (int row = 0; row < 2; ++row)
                for (int i = w * step; i < stride; ++i)
                    EXPECT_EQ(px[size_t(row) * stride + i], 0x5A) << "the row's padding";
        }

    // Three pixels: a pair and an odd one at the row's end, in either channel order.
    const uint8_t colours[3][3] = {{200, 40, 10}, {15, 90, 250}, {120, 130, 140}};
    auto yuv = [](const uint8_t* c, int* y, int* u, int* v) {
        *y = ((66 * c[0] + 129 * c[1] + 25 * c[2] + 128) >> 8) + 16;
        *u = ((-38 * c[0] - 74 * c[1] + 112 * c[2] + 128) >> 8) + 128;
        *v = ((112 * c[0] - 94 * c[1] - 18 * c[2] + 128) >> 8) + 128;
    };
    int y[3], u[3], v[3];
    for (int i = 0; i < 3; ++i)
        yuv(colours[i], &y[i], &u[i], &v[i]);
    for (bool bgr : {false, true}) {
        SCOPED_TRACE(bgr);
        std::vector<uint8_t> px(9);
        for (int i = 0; i < 3; ++i)
            for (int c = 0; c < 3; ++c)
                px[size_t(i) * 3 + (bgr ? 2 - c : c)] = colours[i][c];
        SFB_RGB888toUYVY_422(px.data(), 3, 1, 9, bgr, false);
        EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 8), (std::vector<int>{u[0], y[0], v[1], y[1], u[2], y[2], v[2], y[2]}));
    }
}

TEST(SfbDump, PixelsAndConfigurationGoToNamedFiles)
{
    QTemporaryDir dir;
    const std::string prefix = dir.filePath("face").toStdString();
    const uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SFB_CONFIG config{};
    config.blushLevel = 9;
    SFB_dump_data(prefix.c_str(), data, "after", 2, 2, 6, &config);
    QFile raw(QString::fromStdString(prefix + "_after_2x2_stride_6.raw"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), QByteArray(reinterpret_cast<const char*>(data), 12));
    QFile cfg(QString::fromStdString(prefix + "_after_2x2_stride_6.config"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.size(), 136);
    // A folder that does not exist: a message, no file, no crash.
    SFB_dump_data((prefix + "/missing/x").c_str(), data, "after", 2, 2, 6, nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(prefix + "/missing")));
}

}  // namespace

namespace {

// The face analysis after detection makes the YUV copy it needs when none is kept: a picture that
// cannot give one fails the analysis and leaves no copy; a usable one is copied, its longer side
// recorded, and analysed. Without found faces or a record nothing is analysed.
TEST_F(SfbPortrait, TheFaceAnalysisMakesItsMissingCopyOrFails)
{
    const int longSide = std::max(portrait.rgb.width, portrait.rgb.height);
    for (const bool configs : {false, true})
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(testing::Message() << "case " << which << (configs ? ", with configurations" : ""));
            params->destroyFullYUV();
            ASSERT_EQ(params->fullYUV, nullptr);
            LumivantImageTransfer unusable = view;
            if (which == 0)
                unusable.iWidth = 0;
            else if (which == 1)
                unusable.iHeight = 0;
            params->sfbAnalysisLongSide = 7;
            EXPECT_FALSE(SFB_AnalyzeFaces(params.get(), configs, which == 2 ? nullptr : &unusable, false));
            EXPECT_EQ(params->fullYUV, nullptr);
            EXPECT_EQ(params->sfbAnalysisLongSide, 7);
            EXPECT_TRUE(SFB_AnalyzeFaces(params.get(), configs, &view, false));
            EXPECT_NE(params->fullYUV, nullptr);
            EXPECT_EQ(params->sfbAnalysisLongSide, longSide);
        }
    // A kept copy is used as it is: no picture needed.
    EXPECT_TRUE(SFB_AnalyzeFaces(params.get(), false, nullptr, false));
    // The copy made of a picture taller than wide records its height (whether or not the face
    // found before is inside it).
    LumivantImageTransfer tall = view;
    tall.iWidth = view.iWidth / 3;
    ASSERT_GT(tall.iHeight, tall.iWidth);
    params->destroyFullYUV();
    SFB_AnalyzeFaces(params.get(), false, &tall, false);
    ASSERT_NE(params->fullYUV, nullptr);
    EXPECT_EQ(params->sfbAnalysisLongSide, tall.iHeight);
    // A detection that found no face leaves nothing to analyse.
    lmv::imageio::Image grey = portrait.rgb;
    std::fill(grey.pixels.begin(), grey.pixels.end(), uint8_t(128));
    LumivantImageTransfer blank = Portrait::view(grey);
    SFB_InitAnalyze(&blank, nullptr, true, false, true, params.get(), nullptr, 0);
    ASSERT_EQ(params->sfbFaceCount, 0);
    EXPECT_FALSE(SFB_AnalyzeFaces(params.get(), false, &blank, false));
    EXPECT_FALSE(SFB_AnalyzeFaces(nullptr, false, &view, false));
    PrecalcParams noFaces(nullptr);
    EXPECT_FALSE(SFB_AnalyzeFaces(&noFaces, false, &view, false));
    EXPECT_EQ(noFaces.fullYUV, nullptr);
}

}  // namespace

// Without a picture, its pixels or the YUV copy there is nothing to convert from or into: each
// conversion then leaves both buffers as they were (and reads or writes nothing it was not given).
TEST(SfbConversion, AMissingPictureOrBufferConvertsNothing)
{
    const int w = 8, h = 12;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 29);
    std::vector<uint8_t> yuv(size_t(w) * h + 2 * size_t(SFB_GetChromaSize420(w, h)), 77);
    const std::vector<uint8_t> pxBefore = px, yuvBefore = yuv;
    LumivantImageTransfer t = view8(px, w, h, 3);
    LumivantImageTransfer noPixels = t;
    noPixels.pRed = nullptr;

    SFB_RGB888toUYVY_420_P3(nullptr, yuv.data(), false);
    SFB_RGB888toUYVY_420_P3(&noPixels, yuv.data(), false);
    EXPECT_EQ(yuv, yuvBefore) << "to YUV";
    SFB_RGB888toUYVY_420_P3(&t, nullptr, false);
    EXPECT_EQ(px, pxBefore) << "to YUV";

    SFB_UYVY_420_P3toRGB888(nullptr, yuv.data(), false);
    SFB_UYVY_420_P3toRGB888(&t, nullptr, false);
    EXPECT_EQ(px, pxBefore) << "from YUV";
    SFB_UYVY_420_P3toRGB888(&noPixels, yuv.data(), false);
    EXPECT_EQ(yuv, yuvBefore) << "from YUV";

    // With everything there both ways convert (so the cases above would show a conversion).
    SFB_UYVY_420_P3toRGB888(&t, yuv.data(), false);
    EXPECT_NE(px, pxBefore);
    SFB_RGB888toUYVY_420_P3(&t, yuv.data(), false);
    EXPECT_NE(yuv, yuvBefore);
}
