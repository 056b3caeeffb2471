// Unpacking 4:2:2 rows back into the picture in place: every pixel is decoded from its pair's U
// and V and its own Y (a lone last pixel with the pair before it's V), rows that follow each other
// without padding included, and nothing past the picture's last byte is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "LmvFaces.h"
#include "Sfb.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb decodeByRule(int Y, int U, int V)
{
    const int y = Y - 16, u = U - 128, v = V - 128;
    return {clip((298 * y + 409 * v + 128) >> 8), clip((298 * y - 100 * u - 208 * v + 128) >> 8),
            clip((298 * y + 516 * u + 128) >> 8)};
}

struct Case {
    const char* name;
    int step;      // bytes a pixel
    int red, blue; // offsets in the pixel (green is 1)
    bool alpha;    // alpha interleaved with the packed samples (blue-first pixels only)
};

TEST(SfbUnpackedRows, EveryPixelIsDecodedFromItsPairAndNothingPastThePictureIsWritten)
{
    const Case cases[] = {
        {"blue-first", 4, 2, 0, false},
        {"red-first", 3, 0, 2, false},
        {"blue-first with its alpha", 4, 2, 0, true},
    };
    for (const Case& c : cases)
        for (int w : {1, 2, 5, 8})
            for (int h : {1, 3})
                for (int pad : {0, 4}) {
                    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(w) + " x " + std::to_string(h) +
                                 ", padding " + std::to_string(pad));
                    const int stride = c.step * w + pad;
                    const size_t used = size_t(stride) * h, guard = 16;
                    std::vector<uint8_t> bytes(used + guard, 0xE7);
                    std::mt19937 rng(unsigned(w * 7 + h + pad));
                    for (size_t i = 0; i < used; ++i)
                        bytes[i] = uint8_t(rng());
                    uint8_t* px = bytes.data();
                    LumivantImageAlphaTransfer t{
                        LumivantImageTransfer{0, w, h, stride, c.step, px + c.red, px + 1, px + c.blue},
                        c.alpha ? px + 3 : nullptr};
                    std::vector<uint8_t> alpha;
                    if (c.alpha)
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                alpha.push_back(px[size_t(y) * stride + size_t(x) * 4 + 3]);
                    const int perPixel = c.alpha ? 3 : 2;
                    ASSERT_EQ(0, c.alpha ? ARGB_To_UYVY422_Interleaf(&t) : RGB_To_UYVY422(&t, nullptr));
                    // The packed rows lie one after the other from the picture's first byte.
                    const std::vector<uint8_t> packed(px, px + size_t(perPixel) * w * h);
                    ASSERT_EQ(0, c.alpha ? UYVY422_To_ARGB_Interleaf(&t) : UYVY422_To_RGB(&t));
                    for (int y = 0; y < h; ++y) {
                        const uint8_t* row = packed.data() + size_t(perPixel) * w * y;
                        int lastV = 128;
                        for (int x = 0; x < w; ++x) {
                            const uint8_t* pair = row + size_t(perPixel) * (x & ~1);
                            const int U = pair[0];
                            const int V = x + 1 < w || (x & 1) ? pair[perPixel == 3 ? 3 : 2] : lastV;
                            const int Y = pair[(x & 1) ? (perPixel == 3 ? 4 : 3) : 1];
                            if (x & 1)
                                lastV = V;
                            const Rgb e = decodeByRule(Y, U, V);
                            const uint8_t* p = px + size_t(y) * stride + size_t(x) * c.step;
                            EXPECT_EQ(e.r, p[c.red]) << "red of " << x << ", " << y;
                            EXPECT_EQ(e.g, p[1]) << "green of " << x << ", " << y;
                            EXPECT_EQ(e.b, p[c.blue]) << "blue of " << x << ", " << y;
                            if (c.alpha) {
                                EXPECT_EQ(alpha[size_t(y) * w + x], p[3]) << "alpha of " << x << ", " << y;
                            }
                        }
                    }
                    for (size_t i = used; i < bytes.size(); ++i)
                        EXPECT_EQ(0xE7, bytes[i]) << "byte " << i - used << " past the picture";
                }
}

}  // namespace
