// Transforms kept across the conversions of one process: each pair of profiles and each pixel
// layout still gets its own conversion's bytes, whatever was converted before it.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "ProfileTestSupport.h"
#include "ImageIO.h"

#include "CountedTransforms.h"

// The pixels lcms's transforms are given, counted the same way.
namespace {
std::atomic<long> g_pixels{0};
}
extern "C" void cmsDoTransform(cmsHTRANSFORM transform, const void* in, void* out, cmsUInt32Number size)
{
    using Run = void (*)(cmsHTRANSFORM, const void*, void*, cmsUInt32Number);
    static const Run lcms = reinterpret_cast<Run>(dlsym(RTLD_NEXT, "cmsDoTransform"));
    g_pixels += long(size);
    lcms(transform, in, out, size);
}

namespace io = lmv::imageio;
using profiletest::RowByRow;
using profiletest::SameBytes;
using profiletest::ProfileFile;
using profiletest::WideOfGamma;

namespace {

// A grainy picture of many colours, of the given layout.
io::Image Picture(int channels, int bits)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(301, 97, channels, bits));
    uint32_t state = 12345;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < channels; ++c) {
                state = state * 1664525u + 1013904223u;
                const unsigned v = (unsigned(x * 3 + y * (c + 1) * 2) + (state >> 28)) & 255;
                if (bits == 8)
                    img.row(y)[size_t(x) * channels + c] = uint8_t(v);
                else
                    reinterpret_cast<uint16_t*>(img.row(y))[size_t(x) * channels + c] = uint16_t(v * 257 + (state >> 29));
            }
    return img;
}

TEST(KeptTransforms, EachRequestGetsItsOwnPairsAndLayoutsBytes)
{
    const std::vector<uint8_t> srgb, adobe = ProfileFile("colord-AdobeRGB1998.icc"), wide = WideOfGamma(1.8),
                                    wide2 = WideOfGamma(2.0);
    ASSERT_EQ(wide.size(), wide2.size());
    struct Request {
        const std::vector<uint8_t>* from;
        const std::vector<uint8_t>* to;
        int channels, bits;
        const char* what;
    };
    // In turn, as a session's photographs come: the same source profile to other targets, the
    // same pair in other layouts, a pair met before after others, more pairs than are kept.
    const Request requests[] = {
        {&srgb, &adobe, 4, 8, "sRGB to Adobe RGB, RGBA 8"},
        {&srgb, &wide, 4, 8, "sRGB to the wide space, RGBA 8"},
        {&adobe, &srgb, 3, 8, "Adobe RGB to sRGB, RGB 8"},
        {&adobe, &srgb, 4, 8, "Adobe RGB to sRGB, RGBA 8"},
        {&adobe, &srgb, 3, 16, "Adobe RGB to sRGB, RGB 16"},
        {&srgb, &adobe, 4, 8, "sRGB to Adobe RGB again"},
        {&wide, &srgb, 3, 8, "the wide space to sRGB, RGB 8"},
        {&wide2, &srgb, 3, 8, "the wide space of gamma 2 to sRGB, RGB 8"},
        {&srgb, &wide2, 4, 8, "sRGB to the wide space of gamma 2, RGBA 8"},
        {&adobe, &wide, 4, 16, "Adobe RGB to the wide space, RGBA 16"},
        {&srgb, &wide, 4, 8, "sRGB to the wide space again"},
        {&adobe, &srgb, 3, 8, "Adobe RGB to sRGB, RGB 8 again"},
    };
    for (int round = 0; round < 2; ++round)
        for (const Request& r : requests) {
            const io::Image picture = Picture(r.channels, r.bits);
            io::Image got = picture;
            std::string error;
            ASSERT_TRUE(io::convertProfile(got, *r.from, *r.to, error)) << r.what << ": " << error;
            EXPECT_TRUE(SameBytes(got, RowByRow(picture, *r.from, *r.to))) << r.what << ", round " << round;
        }
}

// The last four pairs (with their layout) met keep their transforms: a pair met again among them
// makes none, and a fifth pair drops the one met least recently, which then makes one again.
TEST(KeptTransforms, TheFourPairsMetLastKeepTheirTransforms)
{
    std::vector<std::vector<uint8_t>> wide;
    for (int i = 0; i < 6; ++i)
        wide.push_back(WideOfGamma(1.55 + 0.1 * i)); // spaces no other test converts
    const std::vector<uint8_t> srgb;
    // Each step: the wide space converted to sRGB, and whether a transform is made for it.
    const struct {
        int space;
        bool made;
    } steps[] = {
        {0, true}, {1, true}, {2, true}, {3, true},  // four pairs, all new
        {0, false}, {3, false},                      // met again: kept, 0 now the latest but one
        {4, true},                                   // a fifth: drops 1, met least recently
        {0, false}, {2, false}, {3, false}, {4, false},
        {1, true},                                   // dropped, made again; drops 0
        {0, true},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << ": space " << steps[i].space);
        const io::Image picture = Picture(3, 8);
        io::Image got = picture;
        std::string error;
        const int before = g_made.load();
        ASSERT_TRUE(io::convertProfile(got, wide[size_t(steps[i].space)], srgb, error)) << error;
        EXPECT_EQ(g_made.load() - before, steps[i].made ? 1 : 0);
        EXPECT_TRUE(SameBytes(got, RowByRow(picture, wide[size_t(steps[i].space)], srgb)));
    }
}

// sRGB's numbers with the blue primary's x moved by `nudge` (well within the rounding that is
// still sRGB): a profile of its own bytes that no other test converts.
std::vector<uint8_t> SrgbNudged(double nudge)
{
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15 + nudge, 0.06, 1.0}};
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, p);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profiletest::Saved(profile);
}

// Between two sRGBs the moved colours are kept with their transform for the first four pairs
// met: a pair met again among them makes none, a fifth drops the pair kept first, which then
// makes one again.
TEST(KeptTransforms, TheFourSrgbPairsKeptFirstKeepTheirMovedColours)
{
    std::vector<std::vector<uint8_t>> srgbs;
    for (int i = 0; i < 5; ++i) {
        srgbs.push_back(SrgbNudged(0.0001 * (i + 1)));
        ASSERT_TRUE(io::describesSrgb(srgbs.back())) << i;
        for (int k = 0; k < i; ++k)
            ASSERT_NE(srgbs[size_t(k)], srgbs.back()) << k << " and " << i;
    }
    const struct {
        int space;
        bool made;
    } steps[] = {
        {0, true}, {1, true}, {2, true}, {3, true},  // four pairs, all new
        {0, false}, {3, false}, {1, false},          // met again: kept
        {4, true},                                   // a fifth: drops 0, kept first
        {1, false}, {2, false}, {3, false}, {4, false},
        {0, true},                                   // dropped, made again; drops 1
        {1, true},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << ": space " << steps[i].space);
        const io::Image picture = Picture(4, 8);
        io::Image got = picture;
        std::string error;
        const int before = g_made.load();
        ASSERT_TRUE(io::convertProfile(got, srgbs[size_t(steps[i].space)], {}, error)) << error;
        EXPECT_EQ(g_made.load() - before, steps[i].made ? 1 : 0);
        EXPECT_TRUE(SameBytes(got, RowByRow(picture, srgbs[size_t(steps[i].space)], {})));
    }
}

// Between the sRGB most photographs carry and the built-in one every colour lcms moves is known
// from the build: only the pixels of those colours go through lcms, a few of a picture of many
// colours, both ways and whichever layout, and the picture is lcms's conversion of it.
TEST(KeptTransforms, BetweenTheCommonAndTheBuiltInSrgbOnlyTheMovedPixelsAreConverted)
{
    const std::vector<uint8_t> common = profiletest::CommonSrgb();
    const struct {
        const char* name;
        std::vector<uint8_t> from, to;
        int channels;
    } cases[] = {
        {"in, RGB", common, {}, 3}, {"in, RGBA", common, {}, 4}, {"out, RGB", {}, common, 3}, {"out, RGBA", {}, common, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 2; ++round) {
            const io::Image picture = Picture(c.channels, 8);
            io::Image got = picture;
            std::string error;
            const long before = g_pixels.load();
            ASSERT_TRUE(io::convertProfile(got, c.from, c.to, error)) << error;
            const long converted = g_pixels.load() - before;
            EXPECT_LT(converted, long(picture.width) * picture.height / 10) << "round " << round;
            EXPECT_TRUE(SameBytes(got, RowByRow(picture, c.from, c.to))) << "round " << round;
        }
    }
}

TEST(KeptTransforms, AnUnusableProfileIsRefusedAfterAUsableOne)
{
    const std::vector<uint8_t> adobe = ProfileFile("colord-AdobeRGB1998.icc");
    std::vector<uint8_t> broken = adobe;
    broken.resize(100);
    io::Image img = Picture(3, 8);
    std::string error;
    ASSERT_TRUE(io::convertProfile(img, adobe, {}, error)) << error;
    io::Image again = Picture(3, 8);
    EXPECT_FALSE(io::convertProfile(again, broken, {}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(SameBytes(again, Picture(3, 8))) << "a refused conversion leaves the pixels";
}

}  // namespace
