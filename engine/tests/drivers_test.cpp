// Analysis and apply drivers: analysis view sizes, size checks, cancellation, progress values of
// a layered apply and the strength blend.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "LMV.h"
#include "LmvDrivers.h"

namespace {

// Exercises the analysis call, the layered apply, the strength blend and the one-call correction
// on synthetic images. The fixture tests get a profile from LMV_Calc, inspect its statuses or hand
// it to an apply, and release it before the fixture destroys the engine. Progress and cancellation
// pass through two globals: Record appends to g_progress and compares with g_cancelAt, so a test
// sets the stop value before a call and clears the record before a run whose values it checks. The
// blend and AutoCorrect tests need neither the engine nor the globals.
struct TestImage {
    std::vector<uint8_t> bytes;
    LMVIMAGE image{};
    TestImage(int w, int h, LMVPIXELFORMAT f)
    {
        LmvPixelLayout l;
        LmvLayoutOf(f, &l);
        // Rows are packed without padding, so 10 pixels of a four-byte format give a stride of 40.
        const int stride = w * l.bytesPerPixel;
        bytes.assign(size_t(stride) * size_t(h), 0);
        // The image borrows the vector's memory. A copied TestImage would still point at the
        // source's bytes, so pass it by reference.
        image = {w, h, stride, f, bytes.data()};
    }
};

std::vector<int> g_progress;
// The percentages seen here run from 0 to 100, so -1 matches none of them and lets a run finish.
int g_cancelAt = -1;
// Progress callback: a non-zero return asks the driver to stop. The value is recorded first, so
// the last entry of g_progress is the one that stopped the run.
int Record(int percent)
{
    g_progress.push_back(percent);
    return percent == g_cancelAt ? 1 : 0;
}

// googletest builds a new fixture object per test, so engines are not shared between tests. The
// globals do outlive a test, which is why SetUp resets them.
struct DriversTest : ::testing::Test {
    LMVENGINE* engine = LMV_CreateEngine();
    void SetUp() override
    {
        g_progress.clear();
        g_cancelAt = -1;
    }
    ~DriversTest() override { LMV_DestroyEngine(engine); }
};

TEST_F(DriversTest, AnalysisViewFollowsTheLargerSide)
{
    // The expected sizes fit a step of the larger side divided by 1024, rounded down, with both
    // sides then rounded up. 4000x3000 gives step 3 and 1334x1000; 2047 still gives step 1, while
    // 2048 gives step 2. In the last case the height of 3200 is the larger side, and 3200 / 3
    // rounds up to 1067.
    struct Case {
        int w, h, aw, ah;
    } cases[] = {{4000, 3000, 1334, 1000}, {2047, 1000, 2047, 1000}, {2048, 1000, 1024, 500}, {3072, 100 * 32, 1024, 1067}};
    for (const Case& c : cases) {
        TestImage img(c.w, c.h, LMV_PF_BGR8);
        LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->pAnalysedSize[0], c.aw) << c.w << "x" << c.h;
        EXPECT_EQ(p->pAnalysedSize[1], c.ah) << c.w << "x" << c.h;
        LMV_ReleaseProfile(p);
    }
}

TEST_F(DriversTest, ReducedCopyIsAnalysedAtFullResolution)
{
    // With both images given, the reported size is that of the reduced copy, 800x600, and not the
    // 1200x900 of the full image.
    TestImage full(1200, 900, LMV_PF_RGB8), small(800, 600, LMV_PF_RGB8);
    LMVPROFILE* p = LMV_Calc(&full.image, &small.image, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pAnalysedSize[0], 800);
    EXPECT_EQ(p->pAnalysedSize[1], 600);
    LMV_ReleaseProfile(p);
}

TEST_F(DriversTest, AnalysisViewSubsamplesWithoutCopying)
{
    TestImage img(10, 7, LMV_PF_BGRA8);
    LumivantImageTransfer v;
    // Step 3 on 10x7 pixels keeps columns 0, 3, 6, 9 and rows 0, 3, 6, hence 4x3. The stride
    // becomes 3 * 40 = 120 and the column step 3 * 4 = 12, while the plane pointers stay inside
    // the caller's buffer.
    LmvAnalysisView(&img.image, 3, &v);
    EXPECT_EQ(v.iWidth, 4);
    EXPECT_EQ(v.iHeight, 3);
    EXPECT_EQ(v.iStride, 120);
    EXPECT_EQ(v.iColumnStep, 12);
    EXPECT_EQ(v.pBlue, img.bytes.data());
    EXPECT_EQ(v.pRed, img.bytes.data() + 2);
    TestImage rgba(10, 7, LMV_PF_RGBA8);
    LmvAnalysisView(&rgba.image, 1, &v);
    EXPECT_EQ(v.pRed, rgba.bytes.data());
    EXPECT_EQ(v.iColumnStep, 4);
}

TEST_F(DriversTest, ExtremeAspectSkipsFaceStepsButKeepsTheMask)
{
    TestImage img(2100, 100, LMV_PF_RGB8);
    LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x8F, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    // Status 1 is also what a step that was not requested reports, so a skip for shape counts as
    // not run and sets no failure bit.
    EXPECT_EQ(p->iRedEyeStatus, 1);
    EXPECT_EQ(p->iFBStatus, 1);
    EXPECT_EQ(p->iFailureBits & (LMV_FAIL_FB | LMV_FAIL_REDEYE), 0);
    EXPECT_EQ(p->iFeatureMask, 0x8F);
    LMV_ReleaseProfile(p);
}

TEST_F(DriversTest, CancellationStatusesAndNullAtZero)
{
    TestImage img(64, 64, LMV_PF_RGB8);
    g_cancelAt = 0;
    // Stopping at 0 yields no profile, so there is nothing to release. From 25 on a profile comes
    // back and the caller owns it.
    EXPECT_EQ(LMV_Calc(&img.image, nullptr, engine, 0x8F, -1, nullptr, nullptr, Record, 0), nullptr);

    for (int at : {25, 50, 75}) {
        g_cancelAt = at;
        g_progress.clear();
        LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x8F, -1, nullptr, nullptr, Record, 0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->iCoreStatus, 2);
        EXPECT_EQ(p->iNoiseStatus, 3);
        EXPECT_EQ(p->iFBStatus, 4);
        EXPECT_EQ(p->iRedEyeStatus, 7);
        EXPECT_EQ(g_progress.back(), at);
        // A cancelled analysis is applied without a core correction and says so in byte 1.
        LMVPARAM param;
        LMV_SetParam(&param, 2);
        // Read from the low byte up, the result is 3, 2, 4, 7: the same numbers as the noise,
        // core, FB and red-eye statuses checked above.
        EXPECT_EQ(LMV_Apply(&img.image, engine, p, &param, nullptr, 100, nullptr), 0x07040203);
        LMV_ReleaseProfile(p);
    }
    // Without this reset the stop value of 75 left by the loop would end the full run early.
    g_cancelAt = -1;
    g_progress.clear();
    LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x8F, -1, nullptr, nullptr, Record, 0);
    EXPECT_EQ(g_progress, (std::vector<int>{0, 25, 50, 75, 100}));
    LMV_ReleaseProfile(p);
}

TEST_F(DriversTest, StepsWithoutTheFullImageReportIt)
{
    TestImage small(64, 48, LMV_PF_RGB8);
    // Mask 0x0E leaves out bit 0x1, so the core step stays at 1 while the other three report the
    // absent full image, each with its own status and failure bit.
    LMVPROFILE* p = LMV_Calc(nullptr, &small.image, engine, 0x0E, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->iNoiseStatus, 2);
    EXPECT_EQ(p->iFBStatus, 3);
    EXPECT_EQ(p->iRedEyeStatus, 2);
    EXPECT_EQ(p->iCoreStatus, 1);  // not requested
    EXPECT_EQ(p->iFailureBits, LMV_FAIL_NOISE | LMV_FAIL_FB | LMV_FAIL_REDEYE);
    LMV_ReleaseProfile(p);
}

TEST_F(DriversTest, RedEyeStepLeavesBlueFirstPixelsAsTheyWere)
{
    TestImage img(40, 40, LMV_PF_BGRA8);
    // Bytes two apart differ by 14, so blue and red differ in each pixel and a channel swap left
    // in place would show in the comparison below.
    for (size_t i = 0; i < img.bytes.size(); ++i)
        img.bytes[i] = uint8_t(i * 7);
    const std::vector<uint8_t> before = img.bytes;
    LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x8, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(img.image.format, LMV_PF_BGRA8);
    EXPECT_EQ(img.bytes, before);
    LMV_ReleaseProfile(p);
}

TEST_F(DriversTest, ReusedProfileCollectsMaskBits)
{
    TestImage img(64, 64, LMV_PF_RGB8);
    LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0x1, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    // Passing p back in makes the call extend that profile: the masks combine to 0x101 and the
    // same pointer is returned, so it is released once.
    LMVPROFILE* q = LMV_Calc(&img.image, nullptr, engine, 0x100, -1, nullptr, p, nullptr, 0);
    EXPECT_EQ(q, p);
    EXPECT_EQ(p->iFeatureMask, 0x101);
    LMV_ReleaseProfile(p);
}

TEST_F(DriversTest, ProgressValuesOfALayeredApply)
{
    TestImage img(40, 40, LMV_PF_RGB8);
    LMVPROFILE* p = LMV_Calc(&img.image, nullptr, engine, 0, -1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    LMVPARAM param;
    LMV_SetParam(&param, 7);
    // The values fit a layer starting at index * 100 / count + 1 and moving in quarters of its
    // share. For index 1 of 3 the share is 33 and the step 33 / 4 = 8, giving 34, 42, 50, 58, and
    // the last value is the layer's end, 66.
    struct Case {
        int index, count;
        std::vector<int> values;
    } cases[] = {{0, 1, {1, 26, 51, 76, 100}}, {1, 3, {34, 42, 50, 58, 66}}, {2, 3, {67, 75, 83, 91, 100}}};
    for (const Case& c : cases) {
        g_progress.clear();
        EXPECT_EQ(ApplySingleLayer(&img.image, engine, p, &param, Record, true, 100, c.index, c.count), 0);
        EXPECT_EQ(g_progress, c.values);
    }
    // A non-zero answer at any of the five values stops the apply.
    for (int stop : {34, 50, 66}) {
        g_progress.clear();
        g_cancelAt = stop;
        // The first, middle and last values of the layer are tried; even a stop at the last one
        // returns -3 instead of 0.
        EXPECT_EQ(ApplySingleLayer(&img.image, engine, p, &param, Record, true, 100, 1, 3), -3);
        EXPECT_EQ(g_progress.back(), stop);
    }
    LMV_ReleaseProfile(p);
}

TEST(Blend, SixteenBitRgbMeanOfInputAndCorrected)
{
    TestImage img(3, 2, LMV_PF_RGB16);
    std::vector<uint8_t> input(img.bytes.size());
    for (size_t i = 0; i < img.bytes.size() / 2; ++i) {
        // The two samples add up to 3001 + 20 * i, which is odd for each i, so the mean must be
        // cut and not rounded up: the first sample is 1500.
        const uint16_t in = uint16_t(1001 + 7 * i), out = uint16_t(2000 + 13 * i);
        memcpy(&input[2 * i], &in, 2);
        memcpy(&img.bytes[2 * i], &out, 2);
    }
    LmvBlend(&img.image, input.data(), 50);
    for (size_t i = 0; i < img.bytes.size() / 2; ++i) {
        uint16_t v;
        memcpy(&v, &img.bytes[2 * i], 2);
        EXPECT_EQ(v, uint16_t((1001 + 7 * i + 2000 + 13 * i) / 2)) << i;
    }
}

TEST(Blend, AlphaIsUntouchedAndStrengthWeighs)
{
    TestImage img(2, 2, LMV_PF_RGBA8);
    std::vector<uint8_t> input(img.bytes.size(), 100);
    std::fill(img.bytes.begin(), img.bytes.end(), 200);
    // The image's alpha of 7 differs from the input's 100, so a blend that included alpha would
    // change it.
    for (size_t i = 3; i < img.bytes.size(); i += 4)
        img.bytes[i] = 7;
    // Strength is the weight of the corrected image: (200 * 25 + 100 * 75) / 100 = 125. With the
    // weights swapped the result would be 175.
    LmvBlend(&img.image, input.data(), 25);
    for (size_t i = 0; i < img.bytes.size(); ++i)
        EXPECT_EQ(img.bytes[i], i % 4 == 3 ? 7 : 125) << i;

    TestImage wide(2, 1, LMV_PF_RGBA16);
    std::vector<uint8_t> in16(wide.bytes.size(), 0);
    for (size_t i = 0; i < wide.bytes.size(); i += 2) {
        // 40000 is above the signed 16-bit maximum, so samples read as signed would give a wrong
        // mean.
        const uint16_t v = 40000;
        memcpy(&wide.bytes[i], &v, 2);
    }
    LmvBlend(&wide.image, in16.data(), 50);
    uint16_t sample, alpha;
    memcpy(&sample, &wide.bytes[0], 2);
    // The fourth 16-bit sample of an RGBA pixel starts at byte 6.
    memcpy(&alpha, &wide.bytes[6], 2);
    EXPECT_EQ(sample, 20000);
    EXPECT_EQ(alpha, 40000);
}

TEST(AutoCorrect, SixteenBitImageKeepsLowBytesAndAlpha)
{
    TestImage img(40, 40, LMV_PF_RGBA16);
    for (size_t i = 0; i < img.bytes.size(); ++i)
        img.bytes[i] = uint8_t(i * 31);
    const std::vector<uint8_t> before = img.bytes;
    LMVPARAM param;
    LMV_SetParam(&param, 0);
    LMV_AutoCorrect(&img.image, nullptr, &param, -1, nullptr, false, nullptr);
    for (size_t px = 0; px < 40 * 40; ++px)
        for (int b : {0, 2, 4, 6, 7})
            ASSERT_EQ(img.bytes[px * 8 + b], before[px * 8 + b]) << px << ":" << b;
}

}  // namespace
