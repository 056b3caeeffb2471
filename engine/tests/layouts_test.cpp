// A photograph corrected in each 8-bit pixel layout comes out with the same colours (in the AVX2
// build, rows of three and four bytes a pixel take the eight- and sixteen-pixel groups).
#include <gtest/gtest.h>

#include <vector>

#include "LMV.h"
#include "test_photos.h"
#include "avx2_only.h"

namespace {

// One pixel layout: step is the bytes per pixel, and red, green and blue are byte offsets inside a
// pixel. In BGRA8 blue sits at 0 and red at 2, leaving byte 3 outside the colours.
struct Layout {
    LMVPIXELFORMAT format;
    int step, red, green, blue;
};

// The corrected colours as packed R, G, B; the fourth byte and the row padding must stay as set.
std::vector<uint8_t> Correct(const testphotos::Rgb8& photo, const Layout& l, int preset, bool& kept)
{
    // Seven spare bytes per row make stride differ from width * step, so code that took one for
    // the other would shift every row after the first.
    const int stride = photo.width * l.step + 7;
    std::vector<uint8_t> bytes(size_t(stride) * photo.height, 0xA5);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const uint8_t* s = &photo.rgb[(size_t(y) * photo.width + x) * 3];
            uint8_t* d = &bytes[size_t(y) * stride + size_t(x) * l.step];
            d[l.red] = s[0];
            d[l.green] = s[1];
            d[l.blue] = s[2];
        }
    // Taken once the colours are in and before the engine runs, as the reference for the fourth
    // bytes.
    const std::vector<uint8_t> before = bytes;
    LMVIMAGE image{photo.width, photo.height, stride, l.format, bytes.data()};
    LMVENGINE* engine = LMV_CreateEngine();
    LMVPROFILE* profile = LMV_Calc(&image, nullptr, engine, 0x83, -1, nullptr, nullptr, nullptr, 0);
    LMVPARAM param;
    LMV_SetParam(&param, preset);
    // The correction lands in bytes itself, which image points to. A failed expectation doesn't
    // return, so the profile and then the engine are still released.
    EXPECT_GE(LMV_Apply(&image, engine, profile, &param, nullptr, 100, nullptr), 0);
    LMV_ReleaseProfile(profile);
    LMV_DestroyEngine(engine);
    std::vector<uint8_t> rgb(size_t(photo.width) * photo.height * 3);
    kept = true;
    for (int y = 0; y < photo.height; ++y) {
        for (int x = 0; x < photo.width; ++x) {
            const size_t at = size_t(y) * stride + size_t(x) * l.step;
            uint8_t* d = &rgb[(size_t(y) * photo.width + x) * 3];
            d[0] = bytes[at + l.red];
            d[1] = bytes[at + l.green];
            d[2] = bytes[at + l.blue];
            // With three bytes a pixel, at + 3 is already the next pixel's first colour, or
            // padding, so there is nothing to compare.
            if (l.step == 4)
                kept = kept && bytes[at + 3] == before[at + 3];
        }
        for (int b = photo.width * l.step; b < stride; ++b)
            kept = kept && bytes[size_t(y) * stride + b] == 0xA5;
    }
    return rgb;
}

TEST(EngineLayouts, EveryEightBitLayoutGivesTheSameColours)
{
    const Layout layouts[] = {{LMV_PF_RGB8, 3, 0, 1, 2},
                              {LMV_PF_BGR8, 3, 2, 1, 0},
                              {LMV_PF_RGBA8, 4, 0, 1, 2},
                              {LMV_PF_BGRA8, 4, 2, 1, 0}};
    for (const char* name : {"coffee.png", "chelsea.png"}) {
        const testphotos::Rgb8 photo = testphotos::photo(name);
        ASSERT_GT(photo.width, 0) << name;
        for (int preset : {7, 3}) {
            bool kept = false;
            const std::vector<uint8_t> first = Correct(photo, layouts[0], preset, kept);
            EXPECT_TRUE(kept);
            // An engine that changed nothing would make all layouts agree, so the reference must
            // differ from the photograph.
            EXPECT_NE(first, photo.rgb) << name << " preset " << preset;
            // RGB8 is run a second time here, which also checks that a repeated correction gives
            // the same bytes.
            for (const Layout& l : layouts) {
                const std::vector<uint8_t> colours = Correct(photo, l, preset, kept);
                EXPECT_TRUE(kept) << name << " format " << l.format;
                EXPECT_EQ(colours, first) << name << " preset " << preset << " format " << l.format;
            }
        }
    }
}

}  // namespace
