// Noise removal reads rows of three and four 8-bit samples (either colour order) and rows of
// 16-bit samples' high bytes to the same filtered pixels, at widths whose last pixels fill no
// whole step of the row readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KnownProfiles.h"
#include "nr.h"
#include "noise_photo.h"
#include "avx2_only.h"

using namespace noisetest;

namespace {

TEST(NoiseFilterLayouts, EveryPixelLayoutFiltersToTheSameColours) {
    const Rgb8 photo = withNoise(loadPhoto("coffee.png"), 6.0);
    ASSERT_GT(photo.width, 0);
    LMVNProfile measured{};
    ASSERT_EQ(CalcNoiseProfile(photo.pixels.data(), kLayoutRedFirst, photo.width, photo.height, photo.stride(), 5,
                               -1, nullptr, &measured, 1),
              1);
    struct Layout {
        unsigned long word;
        const char* name;
    };
    const Layout layouts[] = {{kLayoutRedFirst, "RGB"},
                              {kLayoutRedFirst | kLayoutFourSamples, "RGBA"},
                              {kLayoutFourSamples | kLayoutAlphaFirst, "ABGR"},
                              {0, "BGR"},
                              {kLayoutRedFirst | kLayout16Bit | kLayoutUpperByte, "RGB16"}};
    for (int width : {photo.width, photo.width - 5, 203}) {
        const int height = 160;
        std::vector<uint8_t> reference;
        for (const Layout& l : layouts) {
            const NoisePixelLayout pl = noisePixelLayout(l.word);
            const int stride = width * pl.pixelBytes + 3;
            std::vector<uint8_t> data(size_t(stride) * height, 0x3c);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* s = &photo.pixels[size_t(y) * photo.stride() + size_t(x) * 3];
                    uint8_t* d = &data[size_t(y) * stride + size_t(x) * pl.pixelBytes];
                    d[pl.red] = s[0];
                    d[pl.green] = s[1];
                    d[pl.blue] = s[2];
                }
            LMVNParams params{-1, 5, 60, 10, nullptr};
            LMVNProfile profile = measured;
            ASSERT_EQ(NoiseFilter(&params, 0, data.data(), l.word, width, height, 0.0, stride, nullptr, nullptr,
                                  reinterpret_cast<double*>(&profile)),
                      0)
                << l.name;
            std::vector<uint8_t> colours(size_t(width) * height * 3);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* d = &data[size_t(y) * stride + size_t(x) * pl.pixelBytes];
                    uint8_t* c = &colours[(size_t(y) * width + x) * 3];
                    c[0] = d[pl.red];
                    c[1] = d[pl.green];
                    c[2] = d[pl.blue];
                }
            if (reference.empty()) {
                reference = colours;
                std::vector<uint8_t> source(colours.size());
                for (int y = 0; y < height; ++y)
                    std::memcpy(&source[size_t(y) * width * 3], &photo.pixels[size_t(y) * photo.stride()], size_t(width) * 3);
                ASSERT_NE(reference, source) << "nothing was filtered";
            } else {
                EXPECT_TRUE(colours == reference) << l.name << " width " << width;
            }
        }
    }
}

}  // namespace
