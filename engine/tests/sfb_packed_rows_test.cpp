// Packing a picture into 4:2:2 rows for the caller's buffer: each pair of pixels gives U of the
// first, its Y, V of the second, its Y; a lone last pixel its U and Y. The rows fill exactly
// 2 x width bytes each, whatever layout the picture's channels have, and no byte past them is
// written.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "LmvFaces.h"
#include "Sfb.h"

namespace {

struct Picture {
    int width, height;
    std::vector<uint8_t> r, g, b;  // the samples by pixel, for the expected rows
    std::vector<uint8_t> bytes;    // as the layout stores them
    LumivantImageTransfer view{};
};

enum Layout { kBgra, kRgb, kPlanar };

Picture picture(Layout layout, int w, int h, unsigned seed)
{
    Picture p{w, h, {}, {}, {}, {}, {}};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> v(0, 255);
    const size_t n = size_t(w) * h;
    for (auto* c : {&p.r, &p.g, &p.b}) {
        c->resize(n);
        for (uint8_t& s : *c)
            s = uint8_t(v(rng));
    }
    const int step = layout == kBgra ? 4 : layout == kRgb ? 3 : 1;
    const int stride = step * w + 5;  // padded rows
    const size_t plane = size_t(stride) * h;
    p.bytes.assign(layout == kPlanar ? 3 * plane : plane, 0x5A);
    uint8_t *red, *green, *blue;
    if (layout == kBgra) {
        blue = p.bytes.data();
        green = blue + 1;
        red = blue + 2;
    } else if (layout == kRgb) {
        red = p.bytes.data();
        green = red + 1;
        blue = red + 2;
    } else {
        green = p.bytes.data();
        blue = green + plane;
        red = blue + plane;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * stride + size_t(x) * step, i = size_t(y) * w + x;
            red[at] = p.r[i];
            green[at] = p.g[i];
            blue[at] = p.b[i];
        }
    p.view = LumivantImageTransfer{0, w, h, stride, step, red, green, blue};
    return p;
}

std::vector<uint8_t> expectedRows(const Picture& p)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; x += 2) {
            const size_t a = size_t(y) * p.width + x;
            out.push_back(uint8_t(UyvyU(p.r[a], p.g[a], p.b[a])));
            out.push_back(uint8_t(UyvyY(p.r[a], p.g[a], p.b[a])));
            if (x + 1 < p.width) {
                const size_t b = a + 1;
                out.push_back(uint8_t(UyvyV(p.r[b], p.g[b], p.b[b])));
                out.push_back(uint8_t(UyvyY(p.r[b], p.g[b], p.b[b])));
            }
        }
    return out;
}

TEST(SfbPackedRows, EveryLayoutFillsItsRowsAndNothingPastThem)
{
    const char* names[] = {"blue-first with alpha", "red-first", "planar"};
    for (Layout layout : {kBgra, kRgb, kPlanar})
        for (int w : {1, 2, 5, 8})
            for (int h : {1, 3}) {
                SCOPED_TRACE(std::string(names[layout]) + ", " + std::to_string(w) + " x " + std::to_string(h));
                Picture p = picture(layout, w, h, unsigned(17 * w + h + 100 * layout));
                const std::vector<uint8_t> original = p.bytes;
                const std::vector<uint8_t> expected = expectedRows(p);
                ASSERT_EQ(expected.size(), size_t(2) * w * h);
                const size_t guard = 16;
                std::vector<uint8_t> out(expected.size() + guard, 0xC3);
                LumivantImageAlphaTransfer t{p.view, nullptr};
                ASSERT_EQ(0, RGB_To_UYVY422(&t, out.data()));
                EXPECT_TRUE(std::vector<uint8_t>(out.begin(), out.begin() + expected.size()) == expected);
                for (size_t i = expected.size(); i < out.size(); ++i)
                    EXPECT_EQ(0xC3, out[i]) << "byte " << i - expected.size() << " past the rows";
                EXPECT_TRUE(p.bytes == original) << "the picture was written";
            }
}

}  // namespace
