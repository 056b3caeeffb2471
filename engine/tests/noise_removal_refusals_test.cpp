// Noise removal refuses what it cannot work on before touching a pixel: a block without a
// measurement (none, or neither detection measured), and an image record that cannot be read or
// whose rows are shorter than its pixels. The refusal says which, and the pixels stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LMVNoise.h"

namespace {

constexpr int W = 40, H = 32;

std::vector<uint8_t> pixels()
{
    std::vector<uint8_t> p(size_t(W) * H * 3 + 64);
    uint32_t s = 99;
    for (uint8_t& v : p) {
        s = s * 1664525u + 1013904223u;
        v = uint8_t(60 + (s >> 24) % 120);
    }
    return p;
}

// A phone model's built-in profile: both detections measured, whatever the pixels.
LMVNBLOCK* measuredBlock(std::vector<uint8_t>& px)
{
    char phone[] = "iPhone";
    LMVIMAGE image{W, H, W * 3, LMV_PF_RGB8, px.data()};
    return PrecalcNoiseThreaded(&image, 100, phone, 1);
}

TEST(NoiseRemovalRefusals, AnUnreadableRecordFailsAndLeavesThePixels)
{
    std::vector<uint8_t> px = pixels();
    LMVNBLOCK* block = measuredBlock(px);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(0, block->baseStatus);
    const std::vector<uint8_t> original = px;
    struct Case {
        const char* what;
        int width, height, stride;
        bool data;
    } cases[] = {
        {"no pixels", W, H, W * 3, false},    {"no columns", 0, H, W * 3, true},
        {"negative columns", -1, H, W * 3, true}, {"no rows", W, 0, W * 3, true},
        {"negative rows", W, -2, W * 3, true},    {"rows a byte short", W, H, W * 3 - 1, true},
    };
    for (const Case& c : cases)
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
            LMVIMAGE image{c.width, c.height, c.stride, LMV_PF_RGB8, c.data ? px.data() : nullptr};
            EXPECT_EQ(kNoiseRemovalFailed, RemoveNoisePreset(&image, block, 0, 0, 0, threads));
            EXPECT_EQ(kNoiseRemovalFailed, RemoveNoise(&image, block, 0, 0, 0, threads));
            EXPECT_TRUE(px == original);
        }
    EXPECT_EQ(kNoiseRemovalFailed, RemoveNoisePreset(nullptr, block, 0, 0, 0, 1));
    // Rows exactly as long as their pixels are read.
    LMVIMAGE exact{W, H, W * 3, LMV_PF_RGB8, px.data()};
    EXPECT_EQ(kNoiseRemoved, RemoveNoisePreset(&exact, block, 0, 0, 0, 1));
    ReleaseLMVNBLOCK(block);
}

TEST(NoiseRemovalRefusals, ABlockWithoutAMeasurementIsRefusedAsSuch)
{
    std::vector<uint8_t> px = pixels();
    const std::vector<uint8_t> original = px;
    LMVIMAGE image{W, H, W * 3, LMV_PF_RGB8, px.data()};
    EXPECT_EQ(kNoiseNotMeasured, RemoveNoisePreset(&image, nullptr, 0, 0, 0, 1));
    // A block of an unreadable record: neither detection measured anything.
    LMVIMAGE empty{0, H, W * 3, LMV_PF_RGB8, px.data()};
    LMVNBLOCK* block = PrecalcNoiseThreaded(&empty, 100, nullptr, 1);
    ASSERT_NE(block, nullptr);
    for (int preset : {0, 3, 4}) {
        SCOPED_TRACE(preset);
        EXPECT_EQ(kNoiseNotMeasured, RemoveNoisePreset(&image, block, preset, 0, 0, 1));
    }
    EXPECT_TRUE(px == original);
    ReleaseLMVNBLOCK(block);
}

}  // namespace

#include "noise_photo.h"

namespace {

// One detection measured is enough: the removal takes that one's levels, whichever the preset
// asks for (the bytes a block of that detection alone gives), and is refused only when neither
// measured.
TEST(NoiseRemovalRefusals, OneMeasuredDetectionIsEnoughForEveryPreset)
{
    struct Case {
        const char* photo;
        int amplitude, low, span, iso;
    } cases[] = {{"coffee.png", 3, 100, 40, -1},  {"chelsea.png", 5, 60, 30, 100}, {"astronaut.png", 0, 90, 60, -1},
                 {"camera.png", 0, 120, 10, 100}, {"coffee.png", 13, 0, 255, -1},   {"camera.png", 7, 0, 255, -1}};
    bool found = false;
    for (const Case& c : cases) {
        const noisetest::Rgb8 photo = noisetest::loadPhoto(c.photo);
        ASSERT_GT(photo.width, 0) << c.photo;
        noisetest::Rgb8 img = noisetest::squeezed(photo, c.amplitude, c.low, c.span);
        LMVIMAGE image{img.width, img.height, img.stride(), LMV_PF_RGB8, img.pixels.data()};
        LMVNBLOCK* block = PrecalcNoiseThreaded(&image, c.iso, nullptr, 1);
        ASSERT_NE(block, nullptr);
        const bool onlyOne = (block->baseStatus == 0) != (block->sensitiveStatus == 0);
        if (onlyOne) {
            found = true;
            SCOPED_TRACE(testing::Message() << c.photo << " from " << c.low << ", base " << block->baseStatus
                                            << ", sensitive " << block->sensitiveStatus);
            // A block of the measured detection alone (preset 4 detects as the sensitive one,
            // preset 0 at these ISO values as the base one).
            LMVNBLOCK* alone =
                PrecalcNoisePresetThreaded(&image, block->sensitiveStatus == 0 ? 4 : 0, c.iso, nullptr, 1);
            ASSERT_NE(alone, nullptr);
            ASSERT_EQ(0, alone->baseStatus);
            for (int preset : {0, 4}) {
                noisetest::Rgb8 copy = img, expected = img;
                LMVIMAGE target{copy.width, copy.height, copy.stride(), LMV_PF_RGB8, copy.pixels.data()};
                LMVIMAGE reference{expected.width, expected.height, expected.stride(), LMV_PF_RGB8,
                                   expected.pixels.data()};
                EXPECT_EQ(kNoiseRemoved, RemoveNoisePreset(&target, block, preset, 0, 0, 1)) << "preset " << preset;
                ASSERT_EQ(kNoiseRemoved, RemoveNoisePreset(&reference, alone, preset, 0, 0, 1));
                EXPECT_FALSE(copy.pixels == img.pixels) << "preset " << preset << " left the image";
                EXPECT_TRUE(copy.pixels == expected.pixels) << "preset " << preset << " took the other levels";
            }
            ReleaseLMVNBLOCK(alone);
        }
        ReleaseLMVNBLOCK(block);
    }
    ASSERT_TRUE(found) << "no photograph measured under one detection only";
}

}  // namespace
