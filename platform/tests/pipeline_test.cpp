// The correction of one buffer with one layer, and with a whole stack of layers and masks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Curves.h"
#include "FakeHostSuite.h"
#include "Lut3D.h"
#include "ParametersLV.h"
#include "ParametersLVStack.h"
#include "Pipeline.h"
#include "StackedCorrection.h"

#include <cstring>
#include <memory>
#include <vector>

using fixture::FakeHostSuite;

namespace {

LMVParams Off()
{
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    p.lvOpacity = 100;
    return p;
}

LMVParams Delta(int red)
{
    LMVParams p = Off();
    p.bGroupQuickCorrect = true;
    p.iDeltaR = red;
    return p;
}

ParametersLV Layer(const LMVParams& p)
{
    ParametersLV l;
    l.FromLMVParams(&p);
    return l;
}

struct Image8 {
    int w, h;
    std::vector<uint8_t> px;
    Image8(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4)
    {
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint8_t((i * 7) % 200 + 20);
    }
    LumivantImageTransfer view() { return describeBuffer(px.data(), w * 4, w, h, false, true); }
    uint8_t red(int x, int y) const { return px[(size_t(y) * w + x) * 4]; }
};

struct Recorder {
    std::vector<int> steps;
    int cancelAt = -1;
    static bool cb(int step, int total, void* user)
    {
        auto* r = static_cast<Recorder*>(user);
        r->steps.push_back(step);
        EXPECT_EQ(total, 10);
        return step == r->cancelAt;
    }
};

TEST(Pipeline, AnOffLayerChangesNothingAndReportsFiveSteps)
{
    Image8 img(17, 9);
    const auto orig = img.px;
    ParametersLV layer = Layer(Off());
    Recorder rec;
    EXPECT_TRUE(applyCorrectionToBuffer(img.view(), nullptr, &layer, nullptr, nullptr, 0, nullptr, nullptr, 3, 10,
                                        Recorder::cb, &rec));
    EXPECT_EQ(img.px, orig);
    EXPECT_EQ(rec.steps, (std::vector<int>{5, 6, 7, 8, 9}));  // base + 2 .. base + 6
}

TEST(Pipeline, CancellationSkipsTheRemainingSteps)
{
    Image8 img(8, 8);
    const auto orig = img.px;
    LMVParams p = Delta(30);
    p.bGroupPreprocess = true;
    p.bPreprocessEV = true;
    p.iPreprocessEV = 0;  // darkens
    ParametersLV layer = Layer(p);
    Recorder rec;
    rec.cancelAt = 2;
    EXPECT_FALSE(applyCorrectionToBuffer(img.view(), nullptr, &layer, nullptr, nullptr, 0, nullptr, nullptr, 0, 10,
                                         Recorder::cb, &rec));
    EXPECT_EQ(rec.steps, (std::vector<int>{2, 3, 4, 5, 6}));
    // The exposure ran, the colour deltas (after the faces) did not.
    Image8 expected(8, 8);
    applyEV(expected.px.data(), 32, 8, 8, false, false, true, 0);
    EXPECT_EQ(img.px, expected.px);
    EXPECT_NE(img.px, orig);
}

TEST(Pipeline, InsideTheHostProgressGoesToItsProcedureWhichIsNeverAskedToStop)
{
    Image8 img(8, 8);
    ParametersLV layer = Layer(Off());
    FakeHostSuite host;
    pshost::FilterRecord record{};
    host.attach(record);
    Recorder rec;
    rec.cancelAt = 5;  // a callback beside a filter record is never asked
    EXPECT_TRUE(applyCorrectionToBuffer(img.view(), nullptr, &layer, nullptr, nullptr, 0, nullptr, &record, 3, 10,
                                        Recorder::cb, &rec));
    const std::vector<std::pair<int, int>> steps = {{4, 10}, {5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}};
    EXPECT_EQ(host.progress, steps);
    EXPECT_TRUE(rec.steps.empty());
    EXPECT_TRUE(host.calls.empty()) << "an opaque layer needs no copy";
}

// A layer whose only work before the blend is the preprocessing exposure (it darkens).
LMVParams Darkening(int opacity)
{
    LMVParams p = Off();
    p.bGroupPreprocess = true;
    p.bPreprocessEV = true;
    p.iPreprocessEV = 0;
    p.lvOpacity = opacity;
    return p;
}

// Opacities 1 to 99 blend with the uncorrected pixels: sample = (before * o + after * (100 - o)) / 100
// with o = (255 - opacity * 255 / 100) * 100 / 255; opacity 100 makes no copy and no blend. Inside
// the host the copy is the host's memory, asked for, locked high, unlocked and freed once.
TEST(Pipeline, OpacityBlendsFromOneToNinetyNineOnly)
{
    Image8 dark(16, 8);
    applyEV(dark.px.data(), 64, 16, 8, false, false, true, 0);
    const Image8 orig(16, 8);
    const std::string size = "allocate " + std::to_string(64 * 8);
    struct Case {
        int opacity;
        int o;  // share of the uncorrected pixels, percent
        bool copies;
    };
    for (const Case& c : {Case{1, 99, true}, Case{50, 50, true}, Case{99, 1, true}, Case{100, 0, false}}) {
        for (bool inHost : {false, true}) {
            SCOPED_TRACE("opacity " + std::to_string(c.opacity) + (inHost ? " in the host" : " on the heap"));
            Image8 img(16, 8);
            ParametersLV layer = Layer(Darkening(c.opacity));
            FakeHostSuite host;
            pshost::FilterRecord record{};
            host.attach(record);
            EXPECT_TRUE(applyCorrectionToBuffer(img.view(), nullptr, &layer, nullptr, nullptr, 0, nullptr,
                                                inHost ? &record : nullptr, 0, 10, nullptr, nullptr));
            for (size_t i = 0; i < img.px.size(); ++i) {
                const int expected = i % 4 == 3 ? orig.px[i] : (orig.px[i] * c.o + dark.px[i] * (100 - c.o)) / 100;
                ASSERT_EQ(img.px[i], expected) << i;
            }
            const std::vector<std::string> calls = {size, "lock high", "unlock", "free"};
            EXPECT_EQ(host.calls, inHost && c.copies ? calls : std::vector<std::string>{});
            EXPECT_EQ(host.held(), 0u);
        }
    }
}

// A host that refuses the copy (or offers less space than it needs) leaves the layer applied at
// full strength, the host holding nothing, and the call still succeeds.
TEST(Pipeline, ARefusedHostCopySkipsOnlyTheBlend)
{
    Image8 full(16, 8);
    applyEV(full.px.data(), 64, 16, 8, false, false, true, 0);
    for (bool byLimit : {false, true}) {
        SCOPED_TRACE(byLimit ? "space too small" : "allocation refused");
        Image8 img(16, 8);
        ParametersLV layer = Layer(Darkening(50));
        FakeHostSuite host;
        pshost::FilterRecord record{};
        host.attach(record);
        if (byLimit)
            host.space = 64 * 8 - 1;
        else
            host.refuse = true;
        EXPECT_TRUE(applyCorrectionToBuffer(img.view(), nullptr, &layer, nullptr, nullptr, 0, nullptr, &record, 0, 10,
                                            nullptr, nullptr));
        EXPECT_EQ(img.px, full.px);
        EXPECT_EQ(host.calls, byLimit ? std::vector<std::string>{}
                                      : std::vector<std::string>{"allocate " + std::to_string(64 * 8)});
        EXPECT_EQ(host.held(), 0u);
        EXPECT_EQ(host.progress.size(), 6u);
    }
}

// A two-point table that maps every colour to one grey level.
struct ConstantLook {
    AVFilterContext* ctx = createLutContext();
    explicit ConstantLook(float level)
    {
        ctx->priv->lutsize = 2;
        for (int i = 0; i < 8; ++i)
            ctx->priv->lut[i & 1][(i >> 1) & 1][(i >> 2) & 1] = {level, level, level};
    }
    ~ConstantLook() { deleteLutContext(ctx); }
};

// Each finishing pair takes its minus table below 1 at strength minus the value and its plus table
// from 1 on at the value: -1 darkens a little, 0 does nothing, 1 brightens a little.
TEST(Pipeline, FinishingLooksChooseTheMinusOrPlusTableBySign)
{
    const ConstantLook black(0.0f), white(1.0f);
    const LMVLutSlot minus[] = {LUT_SLOT_SATURATION_MINUS, LUT_SLOT_TEMP_MINUS, LUT_SLOT_TINT_MINUS,
                                LUT_SLOT_VIBRANCE_MINUS};
    for (int pair = 0; pair < 4; ++pair) {
        for (int value : {-100, -1, 0, 1, 100}) {
            SCOPED_TRACE("pair " + std::to_string(pair) + " value " + std::to_string(value));
            ParametersLV layer = Layer(Off());
            layer.lutHandles[minus[pair]] = black.ctx;
            layer.lutHandles[minus[pair] + 1] = white.ctx;
            int* field[] = {&layer.iFinishSaturation, &layer.iFinishTemp, &layer.iFinishTint, &layer.iFinishVibrancy};
            *field[pair] = value;
            Image8 img(8, 4);
            const Image8 orig(8, 4);
            EXPECT_TRUE(applyCorrectionToBuffer(img.view(), nullptr, &layer, nullptr, nullptr, 0, nullptr, nullptr, 0,
                                                10, nullptr, nullptr));
            // At strength 1 only samples far enough from the table's level move by a whole step.
            int moved = 0;
            for (size_t i = 0; i < img.px.size(); i += 4) {
                if (value == -100)
                    ASSERT_EQ(img.px[i], 0) << i;
                else if (value == 100)
                    ASSERT_EQ(img.px[i], 255) << i;
                else if (value == -1)
                    ASSERT_LE(img.px[i], orig.px[i]) << i;
                else if (value == 1)
                    ASSERT_GE(img.px[i], orig.px[i]) << i;
                else
                    ASSERT_EQ(img.px[i], orig.px[i]) << i;
                moved += img.px[i] != orig.px[i];
            }
            if (value == 1 || value == -1) {
                EXPECT_GT(moved, 0);
            }
        }
    }
}

TEST(Pipeline, DeltasClampAndScaleFor16Bit)
{
    std::vector<uint16_t> px = {100, 65535, 200, 65500, 0, 7};
    LumivantImageTransfer img = describeBuffer(px.data(), 12, 2, 1, true, false);
    DoDeltaCorrection(&img, 1, 0, -1, false);
    EXPECT_EQ(px, (std::vector<uint16_t>{356, 65535, 0, 65535, 0, 0}));
    DoDeltaCorrection(&img, 1, 0, 0, true);  // swapped: the first delta goes to channel 2
    EXPECT_EQ(px[2], 256);
    EXPECT_EQ(px[0], 356);
}

// No pixels, or no delta at all, change nothing and read nothing: a described image without its
// buffer is left alone for every format.
TEST(Pipeline, DeltasNeedPixelsAndADelta)
{
    for (const bool is16 : {false, true}) {
        LumivantImageTransfer none = describeBuffer(nullptr, 64, 16, 16, is16, false);
        DoDeltaCorrection(&none, 5, -3, 2, false);
        EXPECT_EQ(none.pRed, nullptr);
    }
    DoDeltaCorrection(nullptr, 5, -3, 2, false);
    std::vector<uint8_t> px = {10, 20, 30, 40, 50, 60};
    LumivantImageTransfer img = describeBuffer(px.data(), 6, 2, 1, false, false);
    DoDeltaCorrection(&img, 0, 0, 0, true);
    EXPECT_EQ(px, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
    for (const int channel : {0, 1, 2}) {  // any one delta alone is applied
        int d[3] = {0, 0, 0};
        d[channel] = 4;
        std::vector<uint8_t> one = px;
        LumivantImageTransfer view = describeBuffer(one.data(), 6, 2, 1, false, false);
        DoDeltaCorrection(&view, d[0], d[1], d[2], false);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(one[size_t(i)], px[size_t(i)] + (i % 3 == channel ? 4 : 0)) << channel << " " << i;
    }
}

// A stack of `count` layers; layer i has the given record and mask type.
struct Stack {
    ParametersLVStack stack;
    explicit Stack(int count) : stack(count)
    {
        for (int i = 0; i < count; ++i) {
            LMVParams p = Off();
            stack.layers[i].FromLMVParams(&p);
            stack.masks[i] = LMVMask{};
        }
        stack.crop = LMVCropSettings{false, false, 0, 0.5f, 0.5f, 1, 1};
        stack.skip = false;
    }
    void set(int i, const LMVParams& p, int maskType)
    {
        stack.layers[i].FromLMVParams(&p);
        stack.masks[i] = LMVMask{};
        stack.masks[i].type = maskType;
        stack.masks[i].centerX = stack.masks[i].centerY = 0.5f;
    }
    bool run(Image8& img)
    {
        return applyCorrectionToBufferStacked(img.view(), nullptr, &stack, nullptr, nullptr, 0, nullptr, nullptr, 0, 10,
                                              nullptr, nullptr);
    }
};

TEST(Stacked, ATopGraduatedLayerChangesOnlyTheUpperBand)
{
    Stack s(2);
    s.set(1, Delta(40), MASK_TOP);  // transition at the middle, no fade
    Image8 img(60, 40);
    const Image8 orig = img;
    EXPECT_TRUE(s.run(img));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; x += 7) {
            if (y < 19) {
                ASSERT_EQ(img.red(x, y), std::min(255, orig.red(x, y) + 40)) << x << "," << y;
            } else if (y > 21) {
                ASSERT_EQ(img.red(x, y), orig.red(x, y)) << x << "," << y;
            }
            ASSERT_EQ(img.px[(size_t(y) * 60 + x) * 4 + 1], orig.px[(size_t(y) * 60 + x) * 4 + 1]);
        }
}

TEST(Stacked, UnmaskedLayersAreIgnoredAndSkipChangesNothing)
{
    Stack s(3);
    s.set(1, Delta(40), MASK_NONE);
    s.set(2, Delta(40), MASK_NONE);
    Image8 img(10, 10);
    const auto orig = img.px;
    EXPECT_TRUE(s.run(img));
    EXPECT_EQ(img.px, orig);
    s.set(1, Delta(40), MASK_ALL);
    s.stack.skip = true;
    EXPECT_TRUE(s.run(img));
    EXPECT_EQ(img.px, orig);
}

TEST(Stacked, MaskedLayersStartFromTheBaseResult)
{
    Stack s(3);
    s.set(0, Delta(5), MASK_NONE);
    s.set(1, Delta(10), MASK_ALL);
    s.set(2, Delta(20), MASK_ALL);
    Image8 img(12, 12);
    const Image8 orig = img;
    EXPECT_TRUE(s.run(img));
    // Layer 2 is computed from the base result (+5), not from layer 1's: +25, not +35.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(img.red(x, y), std::min(255, orig.red(x, y) + 25)) << x << "," << y;
}

// Layers 1 and 2 start from the base result (layer 2 gets it back after layer 1 used the work
// buffer), layer 3 from the composite as it stands.
TEST(Stacked, TheThirdMaskedLayerStartsFromTheComposite)
{
    Stack s(4);
    s.set(0, Delta(5), MASK_NONE);
    s.set(1, Delta(10), MASK_ALL);
    s.set(2, Delta(20), MASK_TOP);
    s.set(3, Delta(40), MASK_ALL);
    Image8 img(30, 40);
    const Image8 orig = img;
    EXPECT_TRUE(s.run(img));
    // Composite after layer 2: +25 above the middle, +15 below; layer 3 adds 40 to that.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) {
            if (y < 19) {
                ASSERT_EQ(img.red(x, y), std::min(255, orig.red(x, y) + 65)) << x << "," << y;
            } else if (y > 21) {
                ASSERT_EQ(img.red(x, y), std::min(255, orig.red(x, y) + 55)) << x << "," << y;
            }
        }
}

// The dynamic-only stack reports one step, total - 1, to the host as to a callback.
TEST(Stacked, DynamicOnlyModeReportsTheLastButOneStep)
{
    Stack s(1);
    LMVParams p = Off();
    p.bGroupPreprocess = true;
    p.bDynamic = true;
    p.iDynamicLMVStackMode = 0;
    s.set(0, p, MASK_NONE);
    ASSERT_TRUE(s.stack.layers[0].bDynamic);
    FakeHostSuite host;
    pshost::FilterRecord record{};
    host.attach(record);
    Image8 img(8, 8);
    applyCorrectionToBufferStacked(img.view(), nullptr, &s.stack, nullptr, nullptr, 0, nullptr, &record, 2, 10,
                                   nullptr, nullptr);
    EXPECT_EQ(host.progress, (std::vector<std::pair<int, int>>{{9, 10}}));
    Recorder rec;
    applyCorrectionToBufferStacked(img.view(), nullptr, &s.stack, nullptr, nullptr, 0, nullptr, nullptr, 2, 10,
                                   Recorder::cb, &rec);
    EXPECT_EQ(rec.steps, (std::vector<int>{9}));
}

TEST(Stacked, EngineHelpers)
{
    EXPECT_EQ(autoSharpenAmount(60, 50), 105);
    EXPECT_EQ(autoSharpenAmount(60, -50), 30);
    EXPECT_EQ(autoSharpenAmount(60, -100), 0);
    EXPECT_EQ(autoSharpenAmount(60, 100), 150);
    int w = 0, h = 0;
    fitSize(3000, 2000, 1000, 500, &w, &h);
    EXPECT_EQ(w, 750);
    EXPECT_EQ(h, 500);
    fitSize(2000, 3000, 1000, 500, &w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 750);
    EXPECT_EQ(localContrastRadius(640, 480), 25);
    EXPECT_EQ(localContrastRadius(1200, 1200), 42);
    EXPECT_EQ(localContrastRadius(4000, 3000), 50);
    // Without an engine the sharpening and resampling report failure; disabled sharpening is fine.
    LMVIMAGE img{};
    EXPECT_TRUE(lmvSharpen(&img, false, false, 0, nullptr, 1.0f));
    EXPECT_FALSE(lmvSharpen(&img, true, false, 0, nullptr, 1.0f));
    LMVIMAGE out{};
    EXPECT_FALSE(allocLmvResized(&img, &out, 10, 10, false, nullptr));
}

TEST(Stacked, GreyMaskResampling)
{
    const unsigned char src[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
    unsigned char dst[12] = {};
    BGMaskManager::resizeGreyMask(dst, src, 6, 2, 3, 2);
    const unsigned char expected[12] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    EXPECT_EQ(0, memcmp(dst, expected, 12));
}

}  // namespace

// The pipeline's look step gives the bytes of the look engine run on the buffer as it stands.
TEST(Pipeline, LooksGiveTheBytesOfTheLookEngine)
{
    AVFilterContext* look = createLutContext();
    ASSERT_NE(look, nullptr);
    look->priv->lutsize = 4;
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int b = 0; b < 4; ++b)
                look->priv->lut[r][g][b] = {0.1f + 0.25f * float(g) / 3, float(b * b) / 9, 1.0f - float(r) / 3};
    // The pipeline splits the rows over the machine's threads (held here to 1, 3 and 64).
    for (const char* threads : {"1", "3", "64"}) {
        setenv("LMV_THREADS", threads, 1);
        for (int height : {1, 63, 128, 301, 1000}) {
            Image8 banded(37, height);
            std::vector<uint8_t> expected = banded.px;
            apply_lut_lmv(look, expected.data(), banded.w * 4, banded.w, banded.h, 0, 0, 1, 2, 100);
            LumivantImageTransfer view = banded.view();
            EXPECT_TRUE(DoLUT(look, &view, false, 100));
            EXPECT_EQ(banded.px, expected) << height << " rows on " << threads << " threads";
        }
    }
    unsetenv("LMV_THREADS");
    deleteLutContext(look);
}

// The local contrast radius follows the picture's size (the root of its area) between its two
// bounds: 25 below 800, 50 from 1360 on, whichever side the area is taken from.
TEST(Stacked, LocalContrastRadiusAtTheEdgesOfItsRange)
{
    const struct {
        int width, height, radius;
    } cases[] = {
        {799, 799, 25},   {800, 800, 28},   {1600, 400, 28},  {1000, 1000, 35},
        {1359, 1359, 48}, {1360, 1360, 50}, {2720, 680, 50},  {680, 2720, 50},
        {1361, 1361, 50}, {1, 1, 25},       {0, 5000, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localContrastRadius(c.width, c.height), c.radius) << c.width << " x " << c.height;
}
