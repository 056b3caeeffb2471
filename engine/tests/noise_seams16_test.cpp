// Noise removal of a 16-bit photograph on overlapping strips: the rows below each boundary are
// blended from the two strips' results as they are for 8-bit samples, on the full 16-bit range.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KnownProfiles.h"
#include "LMVNoise.h"
#include "nr.h"
#include "noise_photo.h"

using namespace noisetest;

namespace {

uint16_t sampleAt(const std::vector<uint8_t>& bytes, size_t at)
{
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
}

TEST(NoiseRemovalSixteenBit, SeamRowsBlendTheTwoStripsResults)
{
    const Rgb8 face = loadPhoto("astronaut.png");
    ASSERT_EQ(face.width, 512);
    Rgb8 clean = face;
    clean.height = 1024;
    clean.pixels.insert(clean.pixels.end(), face.pixels.begin(), face.pixels.end());
    Rgb8 noisy = withNoise(clean, 8.0);
    LMVIMAGE v8{noisy.width, noisy.height, noisy.stride(), LMV_PF_RGB8, noisy.pixels.data()};
    LMVNBLOCK* block = PrecalcNoise(&v8, -1, nullptr);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->sensitiveStatus, 0);

    // High samples, so that a blend computed out of range cannot wrap back onto the right value.
    const int stride = 512 * 6;
    std::vector<uint8_t> wide(size_t(stride) * 1024);
    for (size_t i = 0; i < noisy.pixels.size(); ++i) {
        const uint16_t s = uint16_t(noisy.pixels[i] * 257);
        std::memcpy(&wide[2 * i], &s, 2);
    }
    std::vector<uint8_t> out = wide;
    LMVIMAGE v{512, 1024, stride, LMV_PF_RGB16, out.data()};
    ASSERT_EQ(RemoveNoisePreset(&v, block, 4, 0, 0, 8), 0);

    // Each strip filtered alone, as the removal does: eight strips of 128 rows, 16 more below.
    LMVNParams params{block->iISO, 0, 0, 0, nullptr};
    PrefillParams(&params, 4);
    LMVNProfile profile;
    ScaledownNoiseProfile(&profile, &block->sensitiveProfile->sigma[0][0][0], 1.0);
    AdjustNoiseParams(&params, 0, 0);
    const unsigned long layout = datatypeFromLMVFormat(LMV_PF_RGB16);
    std::vector<std::vector<uint8_t>> strips;
    for (int k = 0; k < 8; ++k) {
        const int rows = k < 7 ? 144 : 128;
        std::vector<uint8_t> s(wide.begin() + size_t(128 * k) * stride, wide.begin() + size_t(128 * k + rows) * stride);
        ASSERT_EQ(NoiseFilter(&params, 4, s.data(), layout, 512, rows, 0.0, stride, nullptr, nullptr,
                              &profile.sigma[0][0][0]), 0);
        strips.push_back(std::move(s));
    }
    size_t blendedDiffer = 0;
    for (int y = 0; y < 1024; ++y) {
        const int k = y / 128, r = y % 128;
        if (k == 0 || r >= 16) {
            ASSERT_EQ(std::memcmp(out.data() + size_t(y) * stride, strips[k].data() + size_t(r) * stride, stride), 0)
                << "row " << y;
            continue;
        }
        const uint32_t w = 255 - r * 255 / 16;
        for (int i = 0; i < 512 * 3; ++i) {
            const uint32_t a = sampleAt(strips[k - 1], size_t(128 + r) * stride + 2 * i);
            const uint32_t b = sampleAt(strips[k], size_t(r) * stride + 2 * i);
            const uint16_t got = sampleAt(out, size_t(y) * stride + 2 * i);
            ASSERT_EQ(got, (a * w + b * (255 - w)) / 255) << "row " << y << " sample " << i;
            if (a != b) ++blendedDiffer;
        }
    }
    EXPECT_GT(blendedDiffer, 0u) << "the strips agree on every seam row: the blend is not shown";
    ReleaseLMVNBLOCK(block);
}

}  // namespace
