// Between two sRGB profiles that are not the built pair, the conversion looks up the colours lcms
// moves among those the image holds: that search stays inside its own buffers (the program's
// allocation checks every block's end) and gives lcms's own result.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "GuardedAllocation.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::ProfileFile;
using profiletest::RowByRow;
using profiletest::Saved;
using profiletest::SameBytes;

namespace {

// 64 reds and greens, each with every blue: few enough pairs that they are looked up, not the
// image converted whole.
io::Image EveryBlueOfAFewPairs(int channels)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(256, 64, channels, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* px = img.row(y) + size_t(x) * size_t(channels);
            px[0] = uint8_t((y % 8) * 33);
            px[1] = uint8_t((y / 8) * 35 + 7);
            px[2] = uint8_t(x);
            if (channels == 4)
                px[3] = uint8_t(x ^ y);
        }
    return img;
}

}  // namespace

TEST(MovedColourSearch, StaysInItsBuffersAndGivesLcmsResult)
{
    const std::vector<uint8_t> common = CommonSrgb(), lcms = Saved(cmsCreate_sRGBProfile()),
                               colord = ProfileFile("colord-sRGB.icc");
    const struct {
        const char* name;
        std::vector<uint8_t> from, to;
    } pairs[] = {{"lcms's own to built-in", lcms, {}}, {"colord's to common", colord, common},
                 {"built-in to colord's", {}, colord}};
    for (const auto& p : pairs)
        for (int channels : {3, 4}) {
            SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(channels) + " samples");
            ASSERT_TRUE(io::describesSrgb(p.from.empty() ? io::builtinSrgbProfile() : p.from));
            const io::Image source = EveryBlueOfAFewPairs(channels);
            const io::Image expected = RowByRow(source, p.from, p.to);
            {
                io::Image got = source;
                std::string error;
                ASSERT_TRUE(io::convertProfile(got, p.from, p.to, error)) << error;
                EXPECT_TRUE(SameBytes(got, expected));
            }
        }
}
