// The two noise detections of an analysis measured in one reading of the image: each result is
// the one its sensitivity gives alone, whichever selection pass decides it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KnownProfiles.h"
#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"
#include "avx2_only.h"

using namespace noisetest;

namespace {

// Compares, byte for byte, the noise profiles that different calls compute from the same
// photographs. Single detections, mostly through alone(), supply the expected status and profile;
// the paired call, the analysis block and the repacked pixel layouts are then held against them
// with same(). Thread counts often differ between the two sides, so a result that depends on how
// the work is split fails too. The grain that squeezed() adds is a fixed sequence, so each run
// sees the same pixels.
struct Measured {
    int result = -1;
    LMVNProfile profile{};
};

// The status starts at -1 and the profile zeroed, so what a call leaves unwritten holds a known
// value when two results are compared.
Measured alone(const Rgb8& img, int sensitivity, int iso, int threads) {
    Measured m;
    m.result = CalcNoiseProfile(img.pixels.data(), kLayoutRedFirst, img.width, img.height, img.stride(),
                                sensitivity, iso, nullptr, &m.profile, threads);
    return m;
}

// Stricter than comparing values: a difference in the last bit of one double fails, and so does
// 0.0 against -0.0.
bool same(const LMVNProfile& a, const LMVNProfile& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(NoisePair, EachSensitivityMeasuresWhatItMeasuresAlone) {
    struct Case {
        const char* photo;
        int amplitude, low, span, iso;
    };
    // Low and span set the levels before the grain: 120 and 10 map 0..255 onto 120..130. Amplitude
    // 13 then moves each sample by -6..6, clamped to 0..255.
    const Case cases[] = {
        {"coffee.png", 13, 0, 255, -1},    {"coffee.png", 25, 0, 255, 1600}, {"chelsea.png", 0, 0, 255, -1},
        {"chelsea.png", 7, 0, 255, 100},   {"astronaut.png", 0, 0, 255, -1}, {"astronaut.png", 13, 0, 255, 400},
        {"camera.png", 7, 0, 255, -1},     {"coffee.png", 3, 100, 40, -1},   {"chelsea.png", 5, 60, 30, 1600},
        {"astronaut.png", 0, 90, 60, -1},  {"camera.png", 0, 120, 10, 100},  {"camera.png", 9, 0, 255, 200},
    };
    // An image adds to at most one of these counters; one measured by the base detection alone
    // would add to none.
    int bothMeasured = 0, onlySensitive = 0, neither = 0;
    for (const Case& c : cases) {
        const Rgb8 photo = loadPhoto(c.photo);
        ASSERT_GT(photo.width, 0) << c.photo;
        const Rgb8 img = squeezed(photo, c.amplitude, c.low, c.span);
        // The references are taken on one thread, so the three-thread pairs below are also checked
        // against single-threaded results.
        const Measured base = alone(img, 0, c.iso, 1), sensitive = alone(img, 5, c.iso, 1);
        bothMeasured += base.result == 1 && sensitive.result == 1;
        onlySensitive += base.result != 1 && sensitive.result == 1;
        neither += base.result != 1 && sensitive.result != 1;
        // Both orders: the estimator that looks again may be the first or the second.
        for (int threads : {1, 3})
            for (bool baseFirst : {true, false}) {
                const std::string what = std::string(c.photo) + " grain " + std::to_string(c.amplitude) + " from " +
                                         std::to_string(c.low) + " threads " + std::to_string(threads) +
                                         (baseFirst ? " base first" : " sensitive first");
                Measured pair[2];
                LMVNProfile* out[2] = {&pair[0].profile, &pair[1].profile};
                int result[2] = {-1, -1};
                // The slot decides the order: base first gives {0, 5}, otherwise {5, 0}. Profiles
                // and statuses come back in the same slots, so the expected values below are
                // swapped in step.
                const int sensitivity[2] = {baseFirst ? 0 : 5, baseFirst ? 5 : 0};
                CalcNoiseProfilePair(img.pixels.data(), kLayoutRedFirst, img.width, img.height, img.stride(),
                                     sensitivity, c.iso, out, result, threads);
                const Measured& first = baseFirst ? base : sensitive;
                const Measured& second = baseFirst ? sensitive : base;
                EXPECT_EQ(result[0], first.result) << what;
                EXPECT_EQ(result[1], second.result) << what;
                EXPECT_TRUE(same(pair[0].profile, first.profile)) << what;
                EXPECT_TRUE(same(pair[1].profile, second.profile)) << what;
            }
    }
    // The table reaches each way the pair can part.
    EXPECT_GT(bothMeasured, 0);
    // Without these counts the comparisons could all pass on images where both detections take the
    // same way.
    EXPECT_GT(onlySensitive, 0);
    EXPECT_GT(neither, 0);
}

// The analysis block: the statuses and profiles of two separate detections, also where the
// detections measure nothing (built-in phone profiles, an image without pixels).
TEST(NoisePair, TheAnalysisBlockHoldsTheTwoSeparateDetections) {
    const Rgb8 img = squeezed(loadPhoto("coffee.png"), 13, 0, 255);
    ASSERT_GT(img.width, 0);
    // The calls get this writable copy, while img stays untouched as the reference for the last
    // check.
    Rgb8 copy = img;
    struct Case {
        const char* model;
        int iso;
        bool pixels;
    };
    const Case cases[] = {{nullptr, -1, true}, {nullptr, 800, true}, {"iPhone", 100, true}, {nullptr, -1, false}};
    for (const Case& c : cases) {
        // The case without pixels keeps a valid size and stride, so the null pointer is the only
        // thing wrong with the record.
        LMVIMAGE image{img.width, img.height, img.stride(), LMV_PF_RGB8, c.pixels ? copy.pixels.data() : nullptr};
        LMVNBLOCK* block = PrecalcNoiseThreaded(&image, c.iso, const_cast<char*>(c.model), 4);
        ASSERT_NE(block, nullptr);
        LMVNProfile base{}, sensitive{};
        // The two parameter sets differ only in their second value, 0 or 5, the same sensitivities
        // the pair test uses.
        LMVNParams baseParams{c.iso, 0, 60, 10, const_cast<char*>(c.model)};
        LMVNParams sensitiveParams{c.iso, 5, 60, 10, const_cast<char*>(c.model)};
        // Without pixels no detection is called: status 3 is expected and the profile stays
        // zeroed, so the block must hold zeroed profiles too.
        const int expectBase = c.pixels ? NoiseDetectThreaded(&baseParams, copy.pixels.data(), kLayoutRedFirst,
                                                              img.width, img.height, img.stride(), nullptr, &base, 1)
                                        : 3;
        const int expectSensitive =
            c.pixels ? NoiseDetectThreaded(&sensitiveParams, copy.pixels.data(), kLayoutRedFirst, img.width,
                                           img.height, img.stride(), nullptr, &sensitive, 1)
                     : 3;
        const std::string what = std::string(c.model ? c.model : "no model") + " iso " + std::to_string(c.iso);
        EXPECT_EQ(block->baseStatus, expectBase) << what;
        EXPECT_EQ(block->sensitiveStatus, expectSensitive) << what;
        // The block reaches its profiles through pointers, so they must be compared before the
        // block is released.
        EXPECT_TRUE(same(*block->baseProfile, base)) << what;
        EXPECT_TRUE(same(*block->sensitiveProfile, sensitive)) << what;
        ReleaseLMVNBLOCK(block);
    }
    EXPECT_TRUE(copy.pixels == img.pixels) << "the analysis wrote to the image";
}

// Rows of three and four 8-bit samples (in either colour order) and rows of 16-bit samples read
// as their high bytes give one measurement, at widths whose last pixels do not fill a step of
// the row readers.
TEST(NoisePair, EveryPixelLayoutMeasuresTheSame) {
    const Rgb8 photo = squeezed(loadPhoto("coffee.png"), 13, 0, 255);
    ASSERT_GT(photo.width, 0);
    for (int width : {photo.width, photo.width - 7, 301}) {
        const int height = photo.height;
        // Packed RGB of the first `width` columns.
        Rgb8 img;
        img.width = width;
        img.height = height;
        img.pixels.resize(size_t(width) * height * 3);
        // Source rows advance by the photograph's stride and target rows by the narrower width,
        // which cuts off the right-hand columns.
        for (int y = 0; y < height; ++y)
            std::memcpy(&img.pixels[size_t(y) * width * 3], &photo.pixels[size_t(y) * photo.stride()], size_t(width) * 3);
        const Measured reference = alone(img, 5, -1, 2);
        // Two failed measurements could agree without showing anything, so the reference must have
        // succeeded.
        ASSERT_EQ(reference.result, 1) << width;

        struct Layout {
            unsigned long word;
            const char* name;
        };
        const Layout layouts[] = {{kLayoutRedFirst | kLayoutFourSamples, "RGBA"},
                                  {kLayoutFourSamples | kLayoutAlphaFirst, "ABGR"},
                                  {0, "BGR"},
                                  {kLayoutRedFirst | kLayout16Bit | kLayoutUpperByte, "RGB16"}};
        for (const Layout& l : layouts) {
            const NoisePixelLayout pl = noisePixelLayout(l.word);
            // Five extra bytes end each row, so a reader that assumes packed rows drifts. With
            // four bytes a pixel and width 301 the stride is 1209, which is odd, so every second
            // row starts at an odd offset.
            const int stride = width * pl.pixelBytes + 5;
            // Alpha, the low bytes of 16-bit samples and the row ends keep this filler; a reader
            // that lets them into the measurement gives a different profile.
            std::vector<uint8_t> data(size_t(stride) * height, 0xA5);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* s = &img.pixels[(size_t(y) * width + x) * 3];
                    uint8_t* d = &data[size_t(y) * stride + size_t(x) * pl.pixelBytes];
                    // The offsets are bytes within a pixel; for 16-bit samples they point at the
                    // high byte, so the 8-bit value lands there.
                    d[pl.red] = s[0];
                    d[pl.green] = s[1];
                    d[pl.blue] = s[2];
                }
            for (int threads : {1, 4}) {
                LMVNProfile profile{};
                EXPECT_EQ(CalcNoiseProfile(data.data(), l.word, width, height, stride, 5, -1, nullptr, &profile,
                                           threads),
                          1)
                    << l.name << " " << width;
                EXPECT_TRUE(same(profile, reference.profile)) << l.name << " width " << width << " threads " << threads;
            }
        }
    }
}

}  // namespace
