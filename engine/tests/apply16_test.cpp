// The unified 16-bit kernel: levels in 16-bit units, the chroma limit, the stored local-contrast map
// read in the units the analysis stored it in (so 16-bit tiles agree with the 8-bit kernel), stage
// order, progress and cancel, and views whose samples are not 16-bit aligned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Apply.h"
#include "Apply16.h"
#include "Calculate.h"
#include "Core.h"
#include "LMV.h"
#include "VibDrCVX.h"
#include "calc_test_photo.h"
#include "dcf.h"

namespace {

using calctest::Rgb8;

struct RecordDeleter {
    void operator()(LVIMAGEPARAM* p) const { FreeImageParam(p); }
};
using Record = std::unique_ptr<LVIMAGEPARAM, RecordDeleter>;

Record blankRecord(int width, int height)
{
    auto* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    p->iWidth = width;
    p->iHeight = height;
    p->iWidthAligned = (width + 3) / 4 * 4;
    return Record(p);
}

// Interleaved 16-bit RGB, 3 or 4 samples a pixel, rows padded; `shift` moves the whole image by a
// byte so that no sample is 16-bit aligned.
struct Image16 {
    int width, height, samples, stride, shift;
    std::vector<uint8_t> bytes;

    Image16(int w, int h, int samplesPerPixel = 3, int padding = 0, int byteShift = 0)
        : width(w), height(h), samples(samplesPerPixel), stride(w * samplesPerPixel * 2 + padding), shift(byteShift)
    {
        bytes.assign(size_t(stride) * h + 2 + byteShift, 0xCD);
    }
    uint8_t* At(int x, int y, int c) { return &bytes[shift + size_t(y) * stride + (size_t(x) * samples + c) * 2]; }
    int Get(int x, int y, int c)
    {
        const uint8_t* p = At(x, y, c);
        return p[0] | p[1] << 8;
    }
    void Set(int x, int y, int c, int v)
    {
        uint8_t* p = At(x, y, c);
        p[0] = uint8_t(v & 0xFF);
        p[1] = uint8_t(v >> 8);
    }
    void Fill(const Rgb8& src)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    Set(x, y, c, src.rgb[(size_t(y) * width + x) * 3 + c] * 257);
    }
    LumivantImageTransfer View()
    {
        return LumivantImageTransfer{1, width, height, stride, samples * 2, At(0, 0, 0), At(0, 0, 1), At(0, 0, 2)};
    }
};

Rgb8 Solid(int w, int h, int r, int g, int b)
{
    Rgb8 img{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (size_t i = 0; i < img.rgb.size(); i += 3) {
        img.rgb[i] = uint8_t(r);
        img.rgb[i + 1] = uint8_t(g);
        img.rgb[i + 2] = uint8_t(b);
    }
    return img;
}

// The kernel's settings that the tests vary; everything else off.
struct Call {
    int tintOn = 0, tintMode = 1;
    float tintScale = 1.0f;
    int vibrancyOn = 0, percentileIndex = 0, strength = 50, contrastOn = 0;
    float contrastAmount = 0.5f;
    int sharpenOn = 0, skinOn = 0, dcfOn = 0, dcfMode = 0;
    float dcfStrength = 0.5f;
    int lightDiffusionOn = 0;
    float lightDiffusionStrength = 0.5f;
    int curveKind = 2, biasMode = 4, dynamicRangeOn = 0;
    LMVKERNELPROGRESS progress = nullptr;
    void* progressData = nullptr;

    int Run16(LumivantImageTransfer* v, LVIMAGEPARAM* p)
    {
        return ApplyImageUnifiedParam16(v, nullptr, p, 0, 0, 1.0f, 1, tintOn, tintMode, tintScale, vibrancyOn,
                                        percentileIndex, 12, 0, 1, 100, &strength, contrastOn, contrastAmount,
                                        sharpenOn, 1.0f, skinOn, 0, 1.0f, dcfOn, dcfMode, dcfStrength,
                                        lightDiffusionOn, lightDiffusionStrength, curveKind, biasMode, 1.0f, 0, 0,
                                        dynamicRangeOn, progress, progressData);
    }
    int Run8(LumivantImageTransfer* v, LVIMAGEPARAM* p)
    {
        return ApplyImageUnifiedParam8(v, nullptr, p, 0, 0, 1.0f, 1, tintOn, tintMode, tintScale, vibrancyOn,
                                       percentileIndex, 12, 0, 1, 100, &strength, contrastOn, contrastAmount,
                                       sharpenOn, 1.0f, skinOn, 0, 1.0f, dcfOn, dcfMode, dcfStrength,
                                       lightDiffusionOn, lightDiffusionStrength, curveKind, biasMode, 1.0f, 0, 0,
                                       dynamicRangeOn, 1, progress, progressData);
    }
};

// Black and white levels and the static white in 16-bit units: level(x) = (x - static - black) * S /
// 1000 with S from the stretch to 65280 (black 10, white 245: S = 1085), clamped to 0..65280.
TEST(Kernel16, PercentilePassLevels)
{
    struct Case {
        int black, white, staticWhite, dynamicRange, in, out;
    } cases[] = {
        {10, 245, 0, 1, 32768, (32768 - 2560) * 1085 / 1000},
        {10, 245, 0, 1, 2000, 0},
        {10, 245, 0, 1, 62720, (62720 - 2560) * 1085 / 1000},
        {10, 245, 0, 1, 65535, 65280},
        {10, 245, 3, 1, 32768, (32768 - 768 - 2560) * 1085 / 1000},
        {10, 245, 3, 0, 32768, 32768 - 768 - 2560},  // no stretch; the static white still counts
        {100, 50, 0, 1, 40000, 40000 - 25600},       // white below black: no stretch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "black " << c.black << " white " << c.white << " static "
                                          << c.staticWhite << " in " << c.in);
        Record p = blankRecord(2, 1);
        p->iPercentileLevel[0][2] = c.black;
        p->iWhiteLevel[0] = c.white;
        p->iStaticWhite = c.staticWhite;
        Image16 img(2, 1);
        for (int x = 0; x < 2; ++x)
            for (int k = 0; k < 3; ++k)
                img.Set(x, 0, k, c.in);
        LumivantImageTransfer v = img.View();
        Call call;
        call.vibrancyOn = 1;
        call.percentileIndex = 2;
        call.dynamicRangeOn = c.dynamicRange;
        ASSERT_EQ(call.Run16(&v, p.get()), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(img.Get(1, 0, k), c.out);
    }
}

TEST(Kernel16, ChromaLimit)
{
    // mid 40000, d 30000, e 25535: the largest lands on 65535, then on the cap.
    const float k = 25535.0f / 30000.0f;
    struct Case {
        int in[3], out[3];
    } cases[] = {
        {{70000, 30000, 10000},
         {65280, int(40000.0f + (30000.0f - 40000.0f) * k), int(40000.0f + (10000.0f - 40000.0f) * k)}},
        {{65535, 0, 100}, {65280, 0, 100}},              // nothing above 65535: only the cap
        {{65536, 65536, 65536}, {65280, 65280, 65280}},  // d = 0: every value at the mid, capped
    };
    for (const Case& c : cases) {
        int v[3] = {c.in[0], c.in[1], c.in[2]};
        ChromaLimit16(v);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v[i], c.out[i]) << c.in[0] << " channel " << i;
    }
}

// Tint gains 1.2, 1.0, 0.8: (64000, 25600, 12800) tints to (76800, 25600, 10240), which the chroma limit
// pulls about its mid 43520 (largest to 65535, then 65280).
TEST(Kernel16, PlainPassWithTint)
{
    Record p = blankRecord(1, 1);
    p->bTintFound[1] = 1;
    p->fTintGain[1][0] = 1.2f;
    p->fTintGain[1][1] = 1.0f;
    p->fTintGain[1][2] = 0.8f;
    Image16 img(1, 1);
    img.Set(0, 0, 0, 64000);
    img.Set(0, 0, 1, 25600);
    img.Set(0, 0, 2, 12800);
    LumivantImageTransfer v = img.View();
    Call call;
    call.tintOn = 1;
    ASSERT_EQ(call.Run16(&v, p.get()), 1);
    EXPECT_EQ(img.Get(0, 0, 0), 65280);
    EXPECT_NEAR(img.Get(0, 0, 1), 31665, 1);
    EXPECT_NEAR(img.Get(0, 0, 2), 21505, 1);
}

// Bias mode 4 keeps the tone mapping away from the colours: without tint, levels or V7 pass the
// samples come back as they were, even those above 65280.
TEST(Kernel16, WithoutBiasStageTheToneStepsLeaveColoursAlone)
{
    Record p = blankRecord(5, 2);
    Image16 img(5, 2, 4, 6);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            for (int k = 0; k < 4; ++k)
                img.Set(x, y, k, (x * 13001 + y * 7717 + k * 20011) % 65536);
    const std::vector<uint8_t> before = img.bytes;
    LumivantImageTransfer v = img.View();
    for (int contrast : {0, 1}) {
        Call call;
        call.contrastOn = contrast;
        call.strength = 100;
        ASSERT_EQ(call.Run16(&v, p.get()), 1);
        EXPECT_EQ(img.bytes, before);
    }
}

// The 16-bit kernel and the 8-bit kernel with the same record and settings give the same picture
// (within the rounding of the 8-bit brightness plane) - with the local-contrast map blending the
// two curves, the map value is compared with its bounds in the units they were stored in.
TEST(Kernel16, AgreesWithTheEightBitKernel)
{
    const Rgb8 photo = calctest::photo("coffee.png");
    ASSERT_GT(photo.width, 0);
    calctest::Blob8 b(photo);
    void* r = CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, 1);
    ASSERT_GT(uintptr_t(r), 3u);
    Record p(static_cast<LVIMAGEPARAM*>(r));
    ASSERT_EQ(p->bContrastMapReady, 1);
    ASSERT_GT(p->lContrastHigh, p->lContrastLow);

    struct Case {
        const char* name;
        int contrastOn, curveKind, biasMode;
        float contrastAmount;
    } cases[] = {
        {"plain curve", 0, 2, 0, 0.5f},
        {"local contrast", 1, 2, 0, 0.9f},
        {"local contrast, high definition", 1, 18, 0, 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgb8 = photo.rgb;
        LumivantImageTransfer v8{0, photo.width, photo.height, photo.width * 3, 3, &rgb8[0], &rgb8[1], &rgb8[2]};
        Image16 img(photo.width, photo.height);
        img.Fill(photo);
        LumivantImageTransfer v16 = img.View();
        Call call;
        call.contrastOn = c.contrastOn;
        call.curveKind = c.curveKind;
        call.biasMode = c.biasMode;
        call.contrastAmount = c.contrastAmount;
        call.strength = 100;
        ASSERT_EQ(call.Run8(&v8, p.get()), 1);
        ASSERT_EQ(call.Run16(&v16, p.get()), 1);
        double sum = 0, moved = 0;
        int largest = 0;
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    const int a = rgb8[(size_t(y) * photo.width + x) * 3 + k], h = img.Get(x, y, k) >> 8;
                    sum += std::abs(a - h);
                    moved += std::abs(a - photo.rgb[(size_t(y) * photo.width + x) * 3 + k]);
                    largest = std::max(largest, std::abs(a - h));
                }
        const double n = 3.0 * photo.width * photo.height;
        EXPECT_GT(moved / n, 3.0);  // the correction did something worth comparing
        EXPECT_LT(sum / n, 0.75);
        EXPECT_LE(largest, 4);
    }
}

// No stored map, or bounds that are not ordered: the weight is 1, so curve A alone acts, as in the
// plain curve stage.
TEST(Kernel16, WithoutAUsableMapCurveAAloneActs)
{
    const Rgb8 scene = [] {
        Rgb8 s{40, 30, std::vector<uint8_t>(40 * 30 * 3)};
        for (size_t i = 0; i < s.rgb.size(); ++i)
            s.rgb[i] = uint8_t((i * 37) % 251);
        return s;
    }();
    Record p = blankRecord(40, 30);
    Call plain;
    plain.biasMode = 0;
    plain.strength = 90;
    Image16 reference(40, 30);
    reference.Fill(scene);
    LumivantImageTransfer v = reference.View();
    ASSERT_EQ(plain.Run16(&v, p.get()), 1);

    std::vector<int16_t> map(size_t(p->iWidthAligned) * 30, 100);
    for (int ready : {0, 1}) {
        p->bContrastMapReady = ready;
        p->pContrastMap = ready ? map.data() : nullptr;
        p->lContrastLow = 500;
        p->lContrastHigh = 500;
        Image16 img(40, 30);
        img.Fill(scene);
        LumivantImageTransfer vi = img.View();
        Call local = plain;
        local.contrastOn = 1;
        ASSERT_EQ(local.Run16(&vi, p.get()), 1);
        EXPECT_EQ(img.bytes, reference.bytes) << "map ready " << ready;
    }
    p->pContrastMap = nullptr;  // not the record's to free
}

struct Progress {
    std::vector<int> stages;
    int cancelAt = 0;
    static int Callback(int stage, int stages, void* data)
    {
        auto* self = static_cast<Progress*>(data);
        EXPECT_EQ(stages, 6);
        self->stages.push_back(stage);
        return stage == self->cancelAt;
    }
};

// Stages 1 to 6 are reported in order; an answer of "stop" ends the call with 0 and the image keeps
// what the earlier stages wrote (at stage 6: every stage ran).
TEST(Kernel16, ProgressAndCancel)
{
    Record p = blankRecord(20, 4);
    const Rgb8 scene = Solid(20, 4, 180, 90, 40);
    Call call;
    call.biasMode = 0;
    call.dcfOn = 1;

    Image16 full(20, 4);
    full.Fill(scene);
    LumivantImageTransfer v = full.View();
    Progress all;
    call.progress = Progress::Callback;
    call.progressData = &all;
    ASSERT_EQ(call.Run16(&v, p.get()), 1);
    EXPECT_EQ(all.stages, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    Image16 late(20, 4);
    late.Fill(scene);
    v = late.View();
    Progress atSix;
    atSix.cancelAt = 6;
    call.progressData = &atSix;
    EXPECT_EQ(call.Run16(&v, p.get()), 0);
    EXPECT_EQ(late.bytes, full.bytes);

    Image16 early(20, 4);
    early.Fill(scene);
    const std::vector<uint8_t> before = early.bytes;
    v = early.View();
    Progress atOne;
    atOne.cancelAt = 1;
    call.progressData = &atOne;
    EXPECT_EQ(call.Run16(&v, p.get()), 0);
    EXPECT_EQ(atOne.stages, (std::vector<int>{1}));
    EXPECT_EQ(early.bytes, before);  // no levels, tint or V7 pass: nothing was written yet
}

// The fidelity stage runs last, on the result of the stages before it.
TEST(Kernel16, FidelityFinishesTheCorrection)
{
    Record p = blankRecord(33, 3);
    Rgb8 scene{33, 3, std::vector<uint8_t>(33 * 3 * 3)};
    for (size_t i = 0; i < scene.rgb.size(); ++i)
        scene.rgb[i] = uint8_t((i * 53) % 256);
    Call call;
    call.biasMode = 0;
    call.strength = 70;
    Image16 a(33, 3), b(33, 3);
    a.Fill(scene);
    b.Fill(scene);
    LumivantImageTransfer va = a.View(), vb = b.View();
    ASSERT_EQ(call.Run16(&va, p.get()), 1);
    auto* samples = reinterpret_cast<uint16_t*>(a.At(0, 0, 0));
    DCF_correction16(DCF_VIVID, 0.7f, 1, 0.4f, samples, samples + 1, samples + 2, 33, 3, 3, a.stride / 2);
    call.dcfOn = 1;
    call.dcfMode = DCF_VIVID;
    call.dcfStrength = 0.7f;
    call.lightDiffusionOn = 1;
    call.lightDiffusionStrength = 0.4f;
    ASSERT_EQ(call.Run16(&vb, p.get()), 1);
    EXPECT_EQ(a.bytes, b.bytes);
}

// Samples off 16-bit boundaries (an odd stride, an odd start) are corrected like aligned ones, and
// the bytes around them are kept.
TEST(Kernel16, UnalignedSamples)
{
    Rgb8 scene{19, 5, std::vector<uint8_t>(19 * 5 * 3)};
    for (size_t i = 0; i < scene.rgb.size(); ++i)
        scene.rgb[i] = uint8_t((i * 29 + 11) % 256);
    Record p = blankRecord(19, 5);
    Call call;
    call.biasMode = 0;
    call.dcfOn = 1;
    call.strength = 80;

    Image16 aligned(19, 5, 4, 2);
    aligned.Fill(scene);
    LumivantImageTransfer va = aligned.View();
    ASSERT_EQ(call.Run16(&va, p.get()), 1);

    Image16 odd(19, 5, 4, 3, 1);
    odd.Fill(scene);
    const std::vector<uint8_t> before = odd.bytes;
    LumivantImageTransfer vo = odd.View();
    ASSERT_EQ(call.Run16(&vo, p.get()), 1);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 19; ++x) {
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(odd.Get(x, y, k), aligned.Get(x, y, k)) << x << "," << y << " channel " << k;
            ASSERT_EQ(odd.Get(x, y, 3), 0xCDCD);
        }
        for (int i = 19 * 8; i < odd.stride; ++i)
            ASSERT_EQ(odd.bytes[1 + size_t(y) * odd.stride + i], before[1 + size_t(y) * odd.stride + i]);
    }
    EXPECT_EQ(odd.bytes[0], before[0]);
}

TEST(Kernel16, EmptyTilesAndMissingArguments)
{
    Record p = blankRecord(4, 4);
    Image16 img(4, 4);
    LumivantImageTransfer v = img.View();
    Call call;
    EXPECT_EQ(call.Run16(nullptr, p.get()), 0);
    EXPECT_EQ(call.Run16(&v, nullptr), 0);
    v.iWidth = 0;
    EXPECT_EQ(call.Run16(&v, p.get()), 1);
}

}  // namespace

// A grey ramp at full 16-bit depth through the tone mapping, plain and with the local-contrast map
// blending the two curves: a brighter input never comes out darker and no step exceeds what the
// curves' slope gives the input's steps. (Gains read at the top eight bits of a level stepped at
// every 256 levels and threw the ramp back by hundreds.)
TEST(Kernel16, ASmoothRampStaysSmooth)
{
    const int n = 4096, rows = 2;
    Record p = blankRecord(n, rows);
    std::vector<int16_t> map(size_t(p->iWidthAligned) * rows, 100);
    for (int contrast : {0, 1}) {
        SCOPED_TRACE(contrast ? "local contrast" : "plain curve");
        p->bContrastMapReady = contrast;
        p->pContrastMap = contrast ? map.data() : nullptr;
        p->lContrastLow = 0;
        p->lContrastHigh = 200;  // the map's 100 weighs the two curves half and half
        Image16 img(n, rows);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < n; ++x)
                for (int c = 0; c < 3; ++c)
                    img.Set(x, y, c, x * 65280 / (n - 1));
        LumivantImageTransfer v = img.View();
        Call call;
        call.contrastOn = contrast;
        call.biasMode = 0;
        call.strength = 100;
        call.contrastAmount = 0.9f;
        ASSERT_EQ(call.Run16(&v, p.get()), 1);
        int largestFall = 0, largestStep = 0, moved = 0;
        for (int x = 1; x < n; ++x) {
            const int step = img.Get(x, 1, 0) - img.Get(x - 1, 1, 0);
            largestFall = std::max(largestFall, -step);
            largestStep = std::max(largestStep, step);
            moved = std::max(moved, std::abs(img.Get(x, 1, 0) - x * 65280 / (n - 1)));
        }
        EXPECT_GT(moved, 2000) << "the curves brightened the ramp";
        EXPECT_LE(largestFall, 1);
        EXPECT_LE(largestStep, 64);  // 16 input units a step, at most four times the slope
    }
    p->pContrastMap = nullptr;  // not the record's to free
}

namespace {

// A cancel at any of the six stages, with or without local contrast (whose tone mapping reports
// its two stages apart), fails the call and asks about no later stage.
TEST(Kernel16, ACancelAtAnyStageFailsTheCallAndStopsThere)
{
    Record p = blankRecord(40, 24);
    Rgb8 scene{40, 24, std::vector<uint8_t>(40 * 24 * 3)};
    for (size_t i = 0; i < scene.rgb.size(); ++i)
        scene.rgb[i] = uint8_t((i * 37) % 256);
    for (int contrast : {0, 1})
        for (int cancelAt = 0; cancelAt <= 6; ++cancelAt) {
            SCOPED_TRACE(testing::Message() << "contrast " << contrast << ", cancel at " << cancelAt);
            Call call;
            call.biasMode = 0;
            call.dcfOn = 1;
            call.contrastOn = contrast;
            Image16 image(40, 24);
            image.Fill(scene);
            LumivantImageTransfer v = image.View();
            Progress progress;
            progress.cancelAt = cancelAt;
            call.progress = Progress::Callback;
            call.progressData = &progress;
            EXPECT_EQ(call.Run16(&v, p.get()), cancelAt == 0 ? 1 : 0);
            std::vector<int> expected;
            for (int s = 1; s <= (cancelAt == 0 ? 6 : cancelAt); ++s)
                expected.push_back(s);
            EXPECT_EQ(progress.stages, expected);
        }
}

}  // namespace

namespace {

// The skin-tone stage of the 16-bit kernel judges each pixel by its own red, green and blue, as
// the 8-bit kernel does: on reddish, bright tones the two kernels give the same picture, and the
// stage visibly moves it.
TEST(Kernel16, SkinToneAgreesWithTheEightBitKernel)
{
    const int w = 64, h = 32;
    Rgb8 scene{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &scene.rgb[(size_t(y) * w + x) * 3];
            const int r = 150 + x * 105 / (w - 1);
            px[0] = uint8_t(r);
            px[1] = uint8_t(r * (55 + y) / 100);       // green 0.55 .. 0.86 of red
            px[2] = uint8_t(r * (35 + (x + y) % 30) / 100);  // blue 0.35 .. 0.64 of red
        }
    Record p = blankRecord(w, h);
    auto run = [&](int skinOn, std::vector<uint8_t>& rgb8, Image16& img) {
        Call call;
        call.skinOn = skinOn;
        LumivantImageTransfer v8{0, w, h, w * 3, 3, &rgb8[0], &rgb8[1], &rgb8[2]};
        LumivantImageTransfer v16 = img.View();
        ASSERT_EQ(call.Run8(&v8, p.get()), 1);
        ASSERT_EQ(call.Run16(&v16, p.get()), 1);
    };
    std::vector<uint8_t> plain8 = scene.rgb, skin8 = scene.rgb;
    Image16 plain16(w, h), skin16(w, h);
    plain16.Fill(scene);
    skin16.Fill(scene);
    run(0, plain8, plain16);
    run(1, skin8, skin16);
    double moved8 = 0, moved16 = 0, apart = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) {
                const size_t i = (size_t(y) * w + x) * 3 + k;
                moved8 += std::abs(skin8[i] - plain8[i]);
                moved16 += std::abs(skin16.Get(x, y, k) - plain16.Get(x, y, k)) / 257.0;
                apart += std::abs(skin8[i] - skin16.Get(x, y, k) / 257.0);
            }
    const double n = 3.0 * w * h;
    EXPECT_GT(moved8 / n, 1.0) << "the skin stage moved the 8-bit picture";
    EXPECT_GT(moved16 / n, 1.0) << "the skin stage moved the 16-bit picture";
    EXPECT_LT(apart / n, 0.75);
}

}  // namespace
