// Conversions made ahead on another thread (the save's output profile) or made by the first band
// while the others work (the load's two sRGBs): the bytes of a conversion made on the spot.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ColorProfiles.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::RowByRow;
using profiletest::SameBytes;
using profiletest::Threads;
using profiletest::ProfileFile;
using profiletest::WideOfGamma;

namespace {

// Every red (spread over the rows, so that every band holds dark ones) and green, with blues
// spread over the range and alpha varying, of the layout.
io::Image Picture(int channels, int bits)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(512, 256, channels, bits));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const unsigned v[4] = {unsigned(y * 37) & 255, unsigned(x / 2), unsigned(x * 37 + y) & 255, unsigned(x ^ y) & 255};
            for (int c = 0; c < channels; ++c) {
                if (bits == 8)
                    img.row(y)[size_t(x) * channels + c] = uint8_t(v[c]);
                else
                    reinterpret_cast<uint16_t*>(img.row(y))[size_t(x) * channels + c] = uint16_t(v[c] * 257 + x % 7);
            }
        }
    return img;
}

}  // namespace

// Prepared on a thread of its own, then converted on this one: lcms's bytes for the sRGB that
// cameras write, a wide space and a made one, 8 and 16 bits, three and four samples.
TEST(PreparedConversion, MadeOnAnotherThreadGivesTheConversionsBytes)
{
    const std::vector<uint8_t> common = CommonSrgb(), adobe = ProfileFile("colord-AdobeRGB1998.icc"),
                               wide = WideOfGamma(1.8);
    const struct {
        const char* name;
        const std::vector<uint8_t>* to;
        int channels, bits;
    } cases[] = {
        {"into the common sRGB, RGBA 8", &common, 4, 8},  {"into Adobe RGB, RGBA 8", &adobe, 4, 8},
        {"into Adobe RGB, RGBA 16", &adobe, 4, 16},       {"into a wide space, RGB 8", &wide, 3, 8},
        {"into the common sRGB, RGB 16", &common, 3, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread ahead([&] { io::prepareConversion({}, *c.to, c.channels, c.bits); });
        ahead.join();
        const io::Image source = Picture(c.channels, c.bits);
        const io::Image expected = RowByRow(source, {}, *c.to);
        ASSERT_FALSE(SameBytes(source, expected)) << "the conversion changes nothing; the case shows nothing";
        io::Image got = source;
        std::string error;
        ASSERT_TRUE(io::convertProfile(got, {}, *c.to, error, Threads(4))) << error;
        EXPECT_TRUE(SameBytes(got, expected));
    }
}

// What cannot be prepared leaves the conversion to say why.
TEST(PreparedConversion, AnUnusableProfileIsStillRefusedByTheConversion)
{
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
    io::prepareConversion({}, junk, 4, 8);
    io::prepareConversion({}, CommonSrgb(), 2, 8);  // no such layout: nothing made
    io::Image img = Picture(4, 8);
    const io::Image before = img;
    std::string error;
    EXPECT_FALSE(io::convertProfile(img, {}, junk, error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(SameBytes(img, before));
}

// The common sRGB widened on six threads as the first conversion of the pair: the transform is
// made by one band while the others widen, and every band's moved colours are converted.
TEST(PreparedConversion, TheFirstWideningOnManyThreadsConvertsEveryBand)
{
    const std::vector<uint8_t> common = CommonSrgb();
    const io::Image source = Picture(3, 8);
    const io::Image expected = RowByRow(source, common, {});
    ASSERT_FALSE(SameBytes(source, expected)) << "lcms moves no colour of it; the case shows nothing";
    io::Image got;
    ASSERT_TRUE(got.allocate(source.width, source.height, 4, 8, io::Image::Fill::None));
    std::string error;
    ASSERT_TRUE(io::convertProfileWidened(source, got, common, {}, error, Threads(6))) << error;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const uint8_t* e = expected.row(y) + size_t(x) * 3;
            const uint8_t* g = got.row(y) + size_t(x) * 4;
            ASSERT_TRUE(g[0] == e[0] && g[1] == e[1] && g[2] == e[2] && g[3] == 255) << "pixel " << x << ", " << y;
        }
}
