// The correction of one buffer with one layer, and with a whole stack of layers and masks.
#include <gtest/gtest.h>

#include "Curves.h"
#include "ParametersLV.h"
#include "ParametersLVStack.h"
#include "Pipeline.h"
#include "StackedCorrection.h"

#include <cstring>
#include <vector>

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
