// The load's conversion into four samples writes its picture's rows and nothing past them: the
// program's allocation checks every block's end when it is freed, the last row's included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "GuardedAllocation.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::ProfileFile;
using profiletest::Threads;

namespace {

io::Image Colours(int w, int h)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, 3, 8));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = img.row(y) + size_t(x) * 3;
            px[0] = uint8_t(x * 6);
            px[1] = uint8_t(y * 12);
            px[2] = uint8_t((x * 7 + y * 5) & 255);
        }
    return img;
}

}  // namespace

// Through a transform made for the pair, the same transform kept, the moved colours of two sRGBs
// and no conversion at all; each into a block of exactly the picture's size.
TEST(WidenedConversionGuard, WritesNothingPastTheLastRow)
{
    const std::vector<uint8_t> srgb, adobe = ProfileFile("colord-AdobeRGB1998.icc"), common = CommonSrgb();
    const struct {
        const char* what;
        const std::vector<uint8_t>* from;
        const std::vector<uint8_t>* to;
    } pairs[] = {
        {"Adobe RGB to sRGB, made", &adobe, &srgb}, {"Adobe RGB to sRGB, kept", &adobe, &srgb},
        {"sRGB to Adobe RGB", &srgb, &adobe},       {"the common sRGB to sRGB", &common, &srgb},
        {"sRGB to itself", &srgb, &srgb},
    };
    const io::Image source = Colours(40, 20);
    for (const auto& p : pairs)
        for (int threads : {1, 4}) {
            SCOPED_TRACE(testing::Message() << p.what << ", " << threads << " threads");
            io::Image expected = source;
            std::string error;
            ASSERT_TRUE(io::convertProfile(expected, *p.from, *p.to, error)) << error;
            io::Image into;
            ASSERT_TRUE(into.allocate(source.width, source.height, 4, 8, io::Image::Fill::None));
            ASSERT_EQ(into.pixels.capacity(), size_t(source.width) * source.height * 4);
            ASSERT_TRUE(io::convertProfileWidened(source, into, *p.from, *p.to, error, Threads(threads))) << error;
            for (int y = 0; y < source.height; ++y)
                for (int x = 0; x < source.width; ++x) {
                    const uint8_t* e = expected.row(y) + size_t(x) * 3;
                    const uint8_t* g = into.row(y) + size_t(x) * 4;
                    ASSERT_TRUE(g[0] == e[0] && g[1] == e[1] && g[2] == e[2] && g[3] == 255)
                        << "pixel " << x << ", " << y;
                }
            // Freeing the block checks its end.
            into = io::Image();
        }
}
