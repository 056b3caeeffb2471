// Two sRGB profiles converted once are known to the conversions after: an image of another
// depth or pixel layout between the same two profiles still gets its own conversion's bytes.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::RowByRow;
using profiletest::SameBytes;

namespace {

// Colours lcms moves between the two profiles (8-bit, three samples), each beside an unmoved one.
std::vector<uint32_t> MovedColours(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to)
{
    cmsHPROFILE a = from.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = to.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<uint32_t> colours;
    std::vector<uint8_t> in(256 * 3), out(in.size());
    for (unsigned rg = 0; rg < 65536 && colours.size() < 8192; ++rg) {
        for (unsigned blue = 0; blue < 256; ++blue) {
            in[blue * 3] = uint8_t(rg >> 8);
            in[blue * 3 + 1] = uint8_t(rg);
            in[blue * 3 + 2] = uint8_t(blue);
        }
        cmsDoTransform(t, in.data(), out.data(), 256);
        for (unsigned blue = 0; blue < 256; ++blue)
            if (!std::equal(&in[blue * 3], &in[blue * 3] + 3, &out[blue * 3])) {
                colours.push_back(rg << 8 | blue);
                colours.push_back(rg << 8 | (blue ^ 0x80));
            }
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    return colours;
}

// The colours in rows of 256, of the layout (16 bits: each sample times 257, plus 3).
io::Image Picture(const std::vector<uint32_t>& colours, int channels, int bits)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(256, int(colours.size() / 256), channels, bits));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t c = colours[size_t(y) * 256 + size_t(x)];
            const unsigned v[4] = {c >> 16 & 255, c >> 8 & 255, c & 255, unsigned(x ^ y) & 255};
            for (int k = 0; k < channels; ++k) {
                if (bits == 8)
                    img.row(y)[size_t(x) * channels + k] = uint8_t(v[k]);
                else
                    reinterpret_cast<uint16_t*>(img.row(y))[size_t(x) * channels + k] = uint16_t(v[k] * 257 + 3);
            }
        }
    return img;
}

}  // namespace

// The common sRGB into the built-in one and back, in turn: an 8-bit conversion first (the pair is
// then kept), then 16 bits and the other sample count, then 8 bits again.
TEST(KeptSrgbPair, EachDepthAndLayoutGetsItsOwnConversion)
{
    const std::vector<uint8_t> common = CommonSrgb();
    ASSERT_TRUE(io::describesSrgb(common));
    const struct {
        std::vector<uint8_t> from, to;
        const char* name;
        std::vector<uint32_t> colours;
    } pairs[] = {{common, {}, "common to built-in", MovedColours(common, {})},
                 {{}, common, "built-in to common", MovedColours({}, common)}};
    const struct {
        int channels, bits;
    } layouts[] = {{4, 8}, {4, 16}, {3, 16}, {3, 8}, {4, 8}};
    for (const auto& p : pairs)
        for (const auto& l : layouts) {
            SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(l.channels) + " samples of " +
                         std::to_string(l.bits) + " bits");
            const io::Image source = Picture(p.colours, l.channels, l.bits);
            const io::Image expected = RowByRow(source, p.from, p.to);
            ASSERT_FALSE(SameBytes(source, expected)) << "lcms moves no colour of it; the case shows nothing";
            io::Image got = source;
            std::string error;
            ASSERT_TRUE(io::convertProfile(got, p.from, p.to, error)) << error;
            EXPECT_TRUE(SameBytes(got, expected));
        }
}

// The load's widening after the pair was kept by a conversion of four samples: the widened image
// is the three-sample conversion's, the alpha opaque.
TEST(KeptSrgbPair, TheWideningAfterAKeptPairIsTheConversions)
{
    const std::vector<uint8_t> common = CommonSrgb();
    const std::vector<uint32_t> colours = MovedColours(common, {});
    io::Image four = Picture(colours, 4, 8);
    std::string error;
    ASSERT_TRUE(io::convertProfile(four, common, {}, error)) << error;
    const io::Image source = Picture(colours, 3, 8);
    const io::Image expected = RowByRow(source, common, {});
    io::Image got;
    ASSERT_TRUE(got.allocate(source.width, source.height, 4, 8, io::Image::Fill::None));
    ASSERT_TRUE(io::convertProfileWidened(source, got, common, {}, error, io::ParallelJobs())) << error;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const uint8_t* e = expected.row(y) + size_t(x) * 3;
            const uint8_t* g = got.row(y) + size_t(x) * 4;
            ASSERT_TRUE(g[0] == e[0] && g[1] == e[1] && g[2] == e[2] && g[3] == 255) << "pixel " << x << ", " << y;
        }
}
