// A resampled copy of a picture of one colour is that colour: exactly, where a copy's sample sums
// at most a few hundred source samples; within one where it sums thousands (float sums), and never
// past the sample's top there (a 16-bit sample would wrap to black).
#include "BitmapUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

LmvBitmap uniform(int w, int h, int bits, int value)
{
    LmvBitmap img;
    EXPECT_TRUE(img.allocate(w, h, 4, bits));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w; ++x) {
            if (bits == 8)
                img.row(y)[x] = uint8_t(value);
            else
                reinterpret_cast<uint16_t*>(img.row(y))[x] = uint16_t(value);
        }
    return img;
}

}  // namespace

TEST(ResampleUniform, OneColourStaysThatColourAtEveryScale)
{
    struct Size {
        int w, h, tw, th;
        bool exact;
    } sizes[] = {{3000, 6, 7, 3, true},     {6, 3000, 2, 5, true},      {1000, 900, 3, 2, true},
                 {5, 4, 17, 13, true},      {640, 480, 639, 481, true}, {4096, 2, 1, 1, false}};
    for (const int bits : {8, 16})
        for (const int value : {0, 1, 128, bits == 8 ? 254 : 65534, bits == 8 ? 255 : 65535})
            for (const Size& s : sizes) {
                const std::string tag = std::to_string(bits) + "-bit " + std::to_string(value) + " " +
                                        std::to_string(s.w) + "x" + std::to_string(s.h) + " to " +
                                        std::to_string(s.tw) + "x" + std::to_string(s.th);
                const LmvBitmap out = BitmapUtils::resampled(uniform(s.w, s.h, bits, value), s.tw, s.th);
                ASSERT_EQ(out.width, s.tw) << tag;
                ASSERT_EQ(out.height, s.th) << tag;
                const int top = bits == 8 ? 255 : 65535;
                int wrong = 0, first = -1;
                for (int y = 0; y < out.height; ++y)
                    for (int x = 0; x < 4 * out.width; ++x) {
                        const int v = bits == 8 ? out.row(y)[x] : reinterpret_cast<const uint16_t*>(out.row(y))[x];
                        const bool right = s.exact ? v == value : std::abs(v - value) <= 1 && v <= top;
                        if (!right && wrong++ == 0)
                            first = v;
                    }
                EXPECT_EQ(wrong, 0) << tag << ": first wrong sample " << first;
            }
}
