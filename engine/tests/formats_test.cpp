// The eight pixel formats end to end through LMV_Calc and LMV_Apply: 16-bit images are corrected
// at full depth and agree with their 8-bit copies; alpha samples and row padding are never written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "LMV.h"
#include "calc_test_photo.h"

namespace {

struct Format {
    LMVPIXELFORMAT format;
    int bytesPerSample, samples;  // samples a pixel
    int red, green, blue, alpha;  // sample index of each, -1 when none
};

const Format kFormats[] = {
    {LMV_PF_BGR8, 1, 3, 2, 1, 0, -1},   {LMV_PF_RGB8, 1, 3, 0, 1, 2, -1},   {LMV_PF_RGBA8, 1, 4, 0, 1, 2, 3},
    {LMV_PF_BGR16, 2, 3, 2, 1, 0, -1},  {LMV_PF_BGRA16, 2, 4, 2, 1, 0, 3},  {LMV_PF_BGRA8, 1, 4, 2, 1, 0, 3},
    {LMV_PF_RGB16, 2, 3, 0, 1, 2, -1},  {LMV_PF_RGBA16, 2, 4, 0, 1, 2, 3},
};

// An image in one format with padded rows; alpha and padding hold a pattern that must survive.
struct TestImage {
    Format f;
    int width, height, stride;
    std::vector<uint8_t> bytes;

    TestImage(const Format& format, const calctest::Rgb8& rgb, int padding)
        : f(format), width(rgb.width), height(rgb.height),
          stride(rgb.width * format.samples * format.bytesPerSample + padding)
    {
        bytes.resize(size_t(stride) * height);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131 + 17);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* c = &rgb.rgb[(size_t(y) * width + x) * 3];
                Set(x, y, f.red, f.bytesPerSample == 2 ? c[0] * 257 : c[0]);
                Set(x, y, f.green, f.bytesPerSample == 2 ? c[1] * 257 : c[1]);
                Set(x, y, f.blue, f.bytesPerSample == 2 ? c[2] * 257 : c[2]);
            }
    }
    size_t At(int x, int y, int sample) const
    {
        return size_t(y) * stride + (size_t(x) * f.samples + sample) * f.bytesPerSample;
    }
    void Set(int x, int y, int sample, int v)
    {
        bytes[At(x, y, sample)] = uint8_t(v & 0xFF);
        if (f.bytesPerSample == 2)
            bytes[At(x, y, sample) + 1] = uint8_t(v >> 8);
    }
    int Get(int x, int y, int sample) const
    {
        const size_t i = At(x, y, sample);
        return f.bytesPerSample == 2 ? bytes[i] | bytes[i + 1] << 8 : bytes[i];
    }
    // The colour as an 8-bit level (the high byte of a 16-bit sample).
    int Level(int x, int y, int channel) const
    {
        const int sample = channel == 0 ? f.red : channel == 1 ? f.green : f.blue;
        return f.bytesPerSample == 2 ? Get(x, y, sample) >> 8 : Get(x, y, sample);
    }
    LMVIMAGE View() { return LMVIMAGE{width, height, stride, f.format, bytes.data()}; }
};

// Analysis and correction with a built-in preset (with the standard fidelity model and light
// diffusion added when asked); the apply result.
int Correct(TestImage& image, int preset, bool singleThread, bool fidelity = false)
{
    LMVENGINE* engine = LMV_CreateEngine();
    if (singleThread)
        LMV_SetSingleThreadedEngine(engine, true);
    LMVIMAGE view = image.View();
    LMVPROFILE* profile = LMV_Calc(&view, nullptr, engine, LMV_MASK_CORE, -1, nullptr, nullptr, nullptr, 0);
    LMVPARAM param;
    LMV_SetParam(&param, preset);
    if (fidelity) {
        param.core.bDCF = 1;
        param.core.eDCFMode = DCF_STANDARD;
        param.core.bLightDiffusion = 1;
    }
    const int result = profile ? LMV_Apply(&view, engine, profile, &param, nullptr, 100, nullptr) : -100;
    if (profile)
        LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);
    return result;
}

// Mean absolute difference of the 8-bit levels of two corrected images, and the largest.
void Compare(const TestImage& a, const TestImage& b, double* mean, int* largest)
{
    double sum = 0;
    *largest = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(a.Level(x, y, c) - b.Level(x, y, c));
                sum += d;
                *largest = d > *largest ? d : *largest;
            }
    *mean = sum / (3.0 * a.width * a.height);
}

calctest::Rgb8 Scene(int width, int height)
{
    // A warm, dim scene with smooth gradients and a few saturated patches.
    calctest::Rgb8 img{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &img.rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(40 + 150 * x / width);
            p[1] = uint8_t(30 + 100 * y / height);
            p[2] = uint8_t(20 + (x * y) % 60);
            if ((x / 7 + y / 5) % 5 == 0) {
                p[0] = uint8_t(200 - y);
                p[1] = uint8_t(40 + x);
                p[2] = 30;
            }
        }
    return img;
}

// Every format, odd width, padded rows, one and four threads, with and without the fidelity
// stages: the correction succeeds and changes the colours, never an alpha sample or a padding
// byte; formats of one depth give the same colours and 16-bit images agree with the 8-bit ones.
TEST(Formats, EveryFormatIsCorrectedAndOnlyItsColoursChange)
{
    const calctest::Rgb8 scene = Scene(67, 45);
    for (int run = 0; run < 4; ++run) {
        const bool single = run % 2 == 0, fidelity = run >= 2;
        std::vector<TestImage> done;
        for (const Format& f : kFormats) {
            SCOPED_TRACE(::testing::Message() << "format " << f.format << (single ? ", one thread" : ", four threads")
                                              << (fidelity ? ", fidelity" : ""));
            TestImage img(f, scene, 6);
            const TestImage before = img;
            ASSERT_EQ(Correct(img, 7, single, fidelity), 0);
            int changed = 0;
            for (int y = 0; y < img.height; ++y) {
                for (int x = 0; x < img.width; ++x) {
                    if (f.alpha >= 0) {
                        ASSERT_EQ(img.Get(x, y, f.alpha), before.Get(x, y, f.alpha)) << "alpha at " << x << "," << y;
                    }
                    for (int c = 0; c < 3; ++c)
                        changed += img.Level(x, y, c) != before.Level(x, y, c);
                }
                const size_t end = size_t(y) * img.stride + size_t(img.width) * f.samples * f.bytesPerSample;
                for (size_t i = end; i < size_t(y + 1) * img.stride; ++i)
                    ASSERT_EQ(img.bytes[i], before.bytes[i]) << "padding of row " << y;
            }
            EXPECT_GT(changed, img.width * img.height);
            done.push_back(img);
        }
        // BGR8, RGB8, RGBA8, BGRA8 agree exactly; so do the four 16-bit formats.
        const int eight[] = {0, 1, 2, 5}, sixteen[] = {3, 4, 6, 7};
        for (int i : eight)
            for (int y = 0; y < scene.height; ++y)
                for (int x = 0; x < scene.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(done[i].Level(x, y, c), done[0].Level(x, y, c)) << "format " << i;
        for (int i : sixteen)
            for (int y = 0; y < scene.height; ++y)
                for (int x = 0; x < scene.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(done[i].Level(x, y, c), done[3].Level(x, y, c)) << "format " << i;
        double mean;
        int largest;
        Compare(done[3], done[1], &mean, &largest);
        // The 8-bit fidelity model rounds every pass down to whole levels; the 16-bit one keeps
        // fractions, about half a level higher a pass.
        EXPECT_LT(mean, fidelity ? 2.5 : 1.5);
        EXPECT_LE(largest, 6);
    }
}

// The 16-bit result keeps the low byte: a correction at full depth, not the 8-bit result widened.
TEST(Formats, SixteenBitResultsUseTheLowByte)
{
    const calctest::Rgb8 scene = Scene(64, 48);
    TestImage img(kFormats[6], scene, 0);
    ASSERT_EQ(Correct(img, 7, true), 0);
    int distinct = 0, top = 0;
    std::vector<bool> seen(256, false);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = img.Get(x, y, c);
                top = v > top ? v : top;
                if (!seen[v & 0xFF]) {
                    seen[v & 0xFF] = true;
                    ++distinct;
                }
            }
    EXPECT_GT(distinct, 64);
    EXPECT_LE(top, 65280);
}

// A photograph in 16 bits and its 8-bit copy, corrected with the same preset, agree to within a few
// levels on average. The presets with a bias curve (2 and 4) differ most: the 16-bit bias stage
// applies the curve's offsets over the whole range, the 8-bit one fades them out in the highlights.
TEST(Formats, SixteenBitPhotographAgreesWithItsEightBitCopy)
{
    const calctest::Rgb8 photo = calctest::photo("coffee.png");
    ASSERT_GT(photo.width, 0);
    for (int preset : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(::testing::Message() << "preset " << preset);
        TestImage a(kFormats[1], photo, 0), b(kFormats[6], photo, 0);
        ASSERT_EQ(Correct(a, preset, false), 0);
        ASSERT_EQ(Correct(b, preset, false), 0);
        double mean;
        int largest;
        Compare(a, b, &mean, &largest);
        printf("preset %d: mean difference of the high bytes %.3f, largest %d\n", preset, mean, largest);
        EXPECT_LT(mean, preset == 2 || preset == 4 ? 4.0 : 1.5);
        EXPECT_LE(largest, 8);
    }
}

}  // namespace
