// Which profiles are taken for sRGB, and that every conversion, on however many threads and
// whatever shortcut it takes, gives lcms's bytes of the conversion row by row.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ColorProfiles.h"
#include "ProfileTestSupport.h"
#include "ImageIO.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::RowByRow;
using profiletest::Threads;
using profiletest::ProfileFile;
using profiletest::Saved;

namespace {

std::string Photo(const char* name) { return std::string(LMV_TESTDATA_DIR) + "/photos/" + name; }

const cmsCIExyY kD65 = {0.3127, 0.3290, 1.0};
const cmsCIExyYTRIPLE kSrgbPrimaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};

// The sRGB curve as the parametric form of its standard.
cmsToneCurve* SrgbCurve()
{
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// An RGB profile of the given white, primaries and curve, saved as `version`.
std::vector<uint8_t> Made(const cmsCIExyY& white, const cmsCIExyYTRIPLE& primaries, cmsToneCurve* curve,
                          double version = 4.3)
{
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    cmsSetProfileVersion(p, version);
    return Saved(p);
}

// sRGB's numbers in a profile changed by `change` before it is saved.
template <typename Change>
std::vector<uint8_t> SrgbNumbersWith(Change change)
{
    cmsToneCurve* curve = SrgbCurve();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&kD65, &kSrgbPrimaries, curves);
    cmsFreeToneCurve(curve);
    change(p);
    return Saved(p);
}

// sRGB with its blue primary moved by 0.0002 (within the rounding of its numbers): lcms's
// transform then moves some blues of a red and green and not others.
std::vector<uint8_t> NudgedSrgb()
{
    return Made(kD65, {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.1502, 0.0602, 1.0}}, SrgbCurve());
}

// sRGB whose curve is a table of 1024 entries (as version-2 profiles carry it).
std::vector<uint8_t> TabulatedSrgb()
{
    cmsToneCurve* exact = SrgbCurve();
    std::vector<cmsUInt16Number> table(1024);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = cmsUInt16Number(std::lround(cmsEvalToneCurveFloat(exact, float(i) / 1023) * 65535.0));
    cmsFreeToneCurve(exact);
    return Made(kD65, kSrgbPrimaries, cmsBuildTabulatedToneCurve16(nullptr, 1024, table.data()), 2.1);
}

// sRGB whose curve is `factor` times sRGB's, a table of 4097 entries: near the tolerance from above
// or below, where the curve is steepest.
std::vector<uint8_t> ScaledSrgb(double factor)
{
    cmsToneCurve* exact = SrgbCurve();
    std::vector<cmsUInt16Number> table(4097);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = cmsUInt16Number(std::lround(cmsEvalToneCurveFloat(exact, float(i) / 4096) * factor * 65535.0));
    cmsFreeToneCurve(exact);
    return Made(kD65, kSrgbPrimaries, cmsBuildTabulatedToneCurve16(nullptr, 4097, table.data()), 2.1);
}

// sRGB's numbers with a conversion table beside them, which lcms would use instead.
std::vector<uint8_t> SrgbWithTable()
{
    cmsToneCurve* curve = SrgbCurve();
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE p = cmsCreateRGBProfile(&kD65, &kSrgbPrimaries, curves);
    cmsFreeToneCurve(curve);
    // Curves, a grid of two points a side (the identity) and curves, as such a tag is stored.
    cmsUInt16Number grid[8 * 3];
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            grid[i * 3 + c] = (i >> (2 - c) & 1) ? 65535 : 0;
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 3, 3, grid));
    cmsPipelineInsertStage(lut, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    EXPECT_TRUE(cmsWriteTag(p, cmsSigAToB0Tag, lut));
    cmsPipelineFree(lut);
    return Saved(p);
}

std::vector<uint8_t> AdobeLike()
{
    return Made(kD65, {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, cmsBuildGamma(nullptr, 2.2));
}

std::vector<uint8_t> ProPhotoLike()
{
    return Made(*cmsD50_xyY(), {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}},
                cmsBuildGamma(nullptr, 1.8));
}

// Every 8-bit colour once: 4096 x 4096 pixels.
io::Image AllColours(int channels)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(4096, 4096, channels, 8));
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const unsigned c = unsigned(y) * 4096 + unsigned(x);
            uint8_t* px = img.row(y) + size_t(x) * channels;
            px[0] = uint8_t(c >> 16);
            px[1] = uint8_t(c >> 8);
            px[2] = uint8_t(c);
            if (channels == 4)
                px[3] = uint8_t(c * 7);
        }
    return img;
}

// The first row and column where two images differ, or "" when they do not.
std::string FirstDifference(const io::Image& a, const io::Image& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels)
        return "different shapes";
    const size_t bytes = size_t(a.width) * a.channels * (a.bitsPerSample / 8);
    for (int y = 0; y < a.height; ++y)
        for (size_t i = 0; i < bytes; ++i)
            if (a.row(y)[i] != b.row(y)[i])
                return "row " + std::to_string(y) + " byte " + std::to_string(i) + ": " +
                       std::to_string(a.row(y)[i]) + " against " + std::to_string(b.row(y)[i]);
    return "";
}

TEST(SrgbProfiles, SrgbIsKnownByItsNumbersNotItsBytes)
{
    cmsHPROFILE lcms = cmsCreate_sRGBProfile();
    const struct {
        const char* name;
        std::vector<uint8_t> icc;
        bool srgb;
    } cases[] = {
        {"none (sRGB)", {}, true},
        {"lcms's own", Saved(lcms), true},
        {"the built-in one files get", io::builtinSrgbProfile(), true},
        {"the common 3,144-byte one", CommonSrgb(), true},
        {"colord's", ProfileFile("colord-sRGB.icc"), true},
        {"parametric, version 4", Made(kD65, kSrgbPrimaries, SrgbCurve()), true},
        {"a 1024-entry table, version 2", TabulatedSrgb(), true},
        {"the blue primary nudged", NudgedSrgb(), true},
        {"the curve 0.06 % low at its top", ScaledSrgb(0.9994), true},
        {"the curve 0.15 % low at its top", ScaledSrgb(0.9985), false},
        {"wide gamut, gamma 2.2", AdobeLike(), false},
        {"colord's Adobe RGB (1998)", ProfileFile("colord-AdobeRGB1998.icc"), false},
        {"ProPhoto's primaries, gamma 1.8", ProPhotoLike(), false},
        {"sRGB's primaries, gamma 2.2", Made(kD65, kSrgbPrimaries, cmsBuildGamma(nullptr, 2.2)), false},
        {"sRGB's curve, PAL's primaries",
         Made(kD65, {{0.64, 0.33, 1.0}, {0.29, 0.60, 1.0}, {0.15, 0.06, 1.0}}, SrgbCurve()), false},
        {"sRGB's numbers with a conversion table", SrgbWithTable(), false},
        {"sRGB's numbers, a Lab connection space", SrgbNumbersWith([](cmsHPROFILE p) { cmsSetPCS(p, cmsSigLabData); }),
         false},
        {"sRGB's numbers, a CMY space", SrgbNumbersWith([](cmsHPROFILE p) { cmsSetColorSpace(p, cmsSigCmyData); }),
         false},
        {"sRGB's numbers, the white of the space (D65)", SrgbNumbersWith([](cmsHPROFILE p) {
             const cmsCIEXYZ d65 = {0.9505, 1.0, 1.0890};
             cmsWriteTag(p, cmsSigMediaWhitePointTag, &d65);
         }),
         true},
        {"sRGB's numbers, a white of D55", SrgbNumbersWith([](cmsHPROFILE p) {
             const cmsCIEXYZ d55 = {0.9568, 1.0, 0.9214};
             cmsWriteTag(p, cmsSigMediaWhitePointTag, &d55);
         }),
         false},
        {"sRGB's numbers without a green curve", SrgbNumbersWith([](cmsHPROFILE p) {
             cmsWriteTag(p, cmsSigGreenTRCTag, nullptr);
         }),
         false},
        {"not a profile", {1, 2, 3, 4}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(io::describesSrgb(c.icc), c.srgb) << c.name;
}

// Between two sRGB profiles only the few colours lcms moves are converted; all 16.7 million
// colours come out as lcms makes them, both ways, with three and four samples.
TEST(SrgbProfiles, EveryColourIsWhatLcmsMakesOfIt)
{
    const std::vector<uint8_t> common = CommonSrgb(), nudged = NudgedSrgb();
    const struct {
        const char* name;
        std::vector<uint8_t> from, to;
        int channels;
    } cases[] = {
        {"common to built-in, RGBA", common, {}, 4},
        {"common to built-in, RGB", common, {}, 3},
        {"built-in to common, RGB", {}, common, 3},
        {"built-in to common, RGBA", {}, common, 4},
        {"nudged to built-in, RGB", nudged, {}, 3},
        {"colord's to built-in, RGBA", ProfileFile("colord-sRGB.icc"), {}, 4},
    };
    for (const auto& c : cases) {
        const io::Image all = AllColours(c.channels);
        const io::Image expected = RowByRow(all, c.from, c.to);
        ASSERT_NE(FirstDifference(all, expected), "") << c.name << ": lcms moves no colour; the case shows nothing";
        io::Image got = all;
        std::string error;
        ASSERT_TRUE(io::convertProfile(got, c.from, c.to, error, Threads(5))) << error;
        EXPECT_EQ(FirstDifference(got, expected), "") << c.name;
        // A small image after it takes the colours found for the large one.
        io::Image part;
        ASSERT_TRUE(part.allocate(4096, 12, c.channels, 8));
        for (int y = 0; y < 12; ++y)
            std::copy_n(all.row(y), size_t(4096) * c.channels, part.row(y));
        const io::Image partExpected = RowByRow(part, c.from, c.to);
        ASSERT_TRUE(io::convertProfile(part, c.from, c.to, error)) << error;
        EXPECT_EQ(FirstDifference(part, partExpected), "") << c.name << ", a later small image";
    }
}

// Two sRGB profiles of the same length but other numbers (the blue primary nudged one way and the
// other) are two targets: each conversion to them comes out as lcms makes it, whichever came first.
TEST(SrgbProfiles, TwoTargetsOfOneLengthKeepTheirOwnColours)
{
    const std::vector<uint8_t> up = NudgedSrgb(),
                               down = Made(kD65, {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.1498, 0.0598, 1.0}}, SrgbCurve());
    ASSERT_EQ(up.size(), down.size());
    ASSERT_NE(up, down);
    ASSERT_TRUE(io::describesSrgb(up));
    ASSERT_TRUE(io::describesSrgb(down));
    const io::Image all = AllColours(3);
    const io::Image toUp = RowByRow(all, {}, up), toDown = RowByRow(all, {}, down);
    ASSERT_NE(FirstDifference(toUp, toDown), "") << "the two targets move the same colours; the case shows nothing";
    for (const std::vector<uint8_t>* to : {&up, &down, &up}) {
        SCOPED_TRACE(to == &up ? "up" : "down");
        io::Image got = all;
        std::string error;
        ASSERT_TRUE(io::convertProfile(got, {}, *to, error, Threads(4))) << error;
        EXPECT_EQ(FirstDifference(got, to == &up ? toUp : toDown), "");
    }
}

// The colours moved are found for the reds and greens an image holds and kept: a second image
// with others in part gets those found too, and both come out as lcms makes them.
TEST(SrgbProfiles, ColoursFoundForOneImageServeTheNext)
{
    const std::vector<uint8_t> nudged = NudgedSrgb();
    auto reds = [](int from, int to) {  // every colour of red [from, to)
        io::Image img;
        EXPECT_TRUE(img.allocate(4096, (to - from) * 16, 4, 8));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < 4096; ++x) {
                uint8_t* px = img.row(y) + size_t(x) * 4;
                px[0] = uint8_t(from + y / 16);
                px[1] = uint8_t((y % 16) * 16 + x / 256);
                px[2] = uint8_t(x);
                px[3] = uint8_t(x + y);
            }
        return img;
    };
    for (const auto& span : {std::make_pair(0, 128), std::make_pair(64, 256)}) {
        io::Image img = reds(span.first, span.second);
        const io::Image expected = RowByRow(img, nudged, {});
        ASSERT_NE(FirstDifference(img, expected), "");
        std::string error;
        ASSERT_TRUE(io::convertProfile(img, nudged, {}, error, Threads(6))) << error;
        EXPECT_EQ(FirstDifference(img, expected), "") << "reds " << span.first << " to " << span.second;
    }
}

// A small image between sRGB profiles before any large one: converted whole, lcms's bytes.
TEST(SrgbProfiles, ASmallImageIsConvertedWhole)
{
    const std::vector<uint8_t> nudged = NudgedSrgb();
    io::Image dark;
    ASSERT_TRUE(dark.allocate(256, 256, 4, 8));
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            uint8_t* px = dark.row(y) + size_t(x) * 4;
            px[0] = uint8_t(y / 4);
            px[1] = uint8_t(x);
            px[2] = uint8_t(x * 3 + y);
            px[3] = uint8_t(x ^ y);
        }
    const io::Image expected = RowByRow(dark, nudged, {});
    ASSERT_NE(FirstDifference(dark, expected), "") << "lcms moves no colour of it; the case shows nothing";
    std::string error;
    ASSERT_TRUE(io::convertProfile(dark, nudged, {}, error, Threads(3))) << error;
    EXPECT_EQ(FirstDifference(dark, expected), "");
}

// 2048 colours lcms's 8-bit transform moves between the two profiles (three samples), spread over
// all of them, each of three different samples.
std::vector<std::array<uint8_t, 3>> SpreadMovedColours(const std::vector<uint8_t>& from, const std::vector<uint8_t>& to)
{
    cmsHPROFILE a = from.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(from.data(), cmsUInt32Number(from.size()));
    cmsHPROFILE b = to.empty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(to.data(), cmsUInt32Number(to.size()));
    cmsHTRANSFORM t = cmsCreateTransform(a, TYPE_RGB_8, b, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_BLACKPOINTCOMPENSATION);
    std::vector<std::array<uint8_t, 3>> all;
    std::vector<uint8_t> in(256 * 3), out(in.size());
    for (unsigned rg = 0; rg < 65536; ++rg) {
        for (unsigned blue = 0; blue < 256; ++blue) {
            in[blue * 3] = uint8_t(rg >> 8);
            in[blue * 3 + 1] = uint8_t(rg);
            in[blue * 3 + 2] = uint8_t(blue);
        }
        cmsDoTransform(t, in.data(), out.data(), 256);
        for (unsigned blue = 0; blue < 256; ++blue) {
            const uint8_t* p = &in[blue * 3];
            if (!std::equal(p, p + 3, &out[blue * 3]) && p[0] != p[1] && p[1] != p[2] && p[0] != p[2])
                all.push_back({p[0], p[1], p[2]});
        }
    }
    cmsDeleteTransform(t);
    cmsCloseProfile(a);
    cmsCloseProfile(b);
    std::vector<std::array<uint8_t, 3>> spread;
    for (size_t k = 0; k < 2048 && all.size() >= 2048; ++k)
        spread.push_back(all[k * all.size() / 2048]);
    return spread;
}

// The colours moved are looked for by the reds and greens an image holds, each with every blue:
// an image of a grey and a few colours that move (their greens other than their blues and reds,
// in rows of every band) comes out as lcms makes it, with three samples, with four (the alpha
// another number again), and widened from three to four.
TEST(SrgbProfiles, AnImagesMovedColoursAreFoundByItsRedsAndGreens)
{
    const std::vector<uint8_t> nudged = NudgedSrgb();
    const struct {
        const char* name;
        std::vector<uint8_t> from, to;
        int channels;
        bool widened;
    } cases[] = {
        {"nudged to built-in, RGB", nudged, {}, 3, false},
        {"built-in to nudged, RGBA", {}, nudged, 4, false},
        {"nudged to built-in, widened", nudged, {}, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::array<uint8_t, 3>> moved = SpreadMovedColours(c.from, c.to);
        ASSERT_EQ(moved.size(), 2048u) << "lcms moves too few colours; the case shows little";
        io::Image img;
        ASSERT_TRUE(img.allocate(2048, 512, c.channels, 8));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint8_t* px = img.row(y) + size_t(x) * size_t(c.channels);
                const bool colour = y % 128 == 5 && x < 512;
                const std::array<uint8_t, 3> v = colour ? moved[size_t(y / 128) * 512 + size_t(x)]
                                                        : std::array<uint8_t, 3>{140, 140, 140};
                std::copy(v.begin(), v.end(), px);
                if (c.channels == 4)
                    px[3] = uint8_t(v[1] ^ 0x55);
            }
        const io::Image expected = RowByRow(img, c.from, c.to);
        ASSERT_NE(FirstDifference(img, expected), "");
        std::string error;
        if (!c.widened) {
            io::Image got = img;
            ASSERT_TRUE(io::convertProfile(got, c.from, c.to, error, Threads(4))) << error;
            EXPECT_EQ(FirstDifference(got, expected), "");
            continue;
        }
        io::Image got;
        ASSERT_TRUE(got.allocate(img.width, img.height, 4, 8, io::Image::Fill::None));
        ASSERT_TRUE(io::convertProfileWidened(img, got, c.from, c.to, error, Threads(4))) << error;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* e = expected.row(y) + size_t(x) * 3;
                const uint8_t* g = got.row(y) + size_t(x) * 4;
                ASSERT_TRUE(g[0] == e[0] && g[1] == e[1] && g[2] == e[2] && g[3] == 255) << "pixel " << x << ", " << y;
            }
    }
}

// Other spaces are converted whole, in bands: lcms's bytes row by row on any number of threads,
// 8 and 16 bits, three and four samples.
TEST(ProfileBands, WideGamutInBandsIsTheConversionRowByRow)
{
    io::Image photo;
    io::SourceInfo info;
    std::string error;
    ASSERT_TRUE(io::readImage(Photo("astronaut.png"), photo, info, error)) << error;
    ASSERT_EQ(photo.channels, 3);
    const std::vector<uint8_t> adobe = ProfileFile("colord-AdobeRGB1998.icc"), pro = ProPhotoLike();
    for (int channels : {3, 4})
        for (int bits : {8, 16}) {
            io::Image img;
            ASSERT_TRUE(img.allocate(photo.width, photo.height - 37, channels, bits));  // bands of unequal rows
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    for (int c = 0; c < channels; ++c) {
                        const unsigned v = c < 3 ? photo.row(y)[size_t(x) * 3 + c] : unsigned(x + y) & 255;
                        if (bits == 8)
                            img.row(y)[size_t(x) * channels + c] = uint8_t(v);
                        else
                            reinterpret_cast<uint16_t*>(img.row(y))[size_t(x) * channels + c] = uint16_t(v * 257 + (x & 7));
                    }
            for (const auto& pair : {std::make_pair(adobe, std::vector<uint8_t>()), std::make_pair(std::vector<uint8_t>(), pro)}) {
                const io::Image expected = RowByRow(img, pair.first, pair.second);
                for (int threads : {1, 4, 7}) {
                    io::Image got = img;
                    ASSERT_TRUE(io::convertProfile(got, pair.first, pair.second, error, Threads(threads))) << error;
                    EXPECT_EQ(FirstDifference(got, expected), "")
                        << channels << " samples, " << bits << " bits, " << threads << " threads";
                }
            }
        }
}

// The rows go in as many bands as there are threads, each of 16 rows or more: the caller's jobs
// are asked only for two bands or more (one band runs on the calling thread), never for more
// than its threads.
TEST(ProfileBands, TheCallersJobsAreAskedForTwoBandsOrMoreOfSixteenRows)
{
    const std::vector<uint8_t> adobe = ProfileFile("colord-AdobeRGB1998.icc");
    struct Case {
        int height, threads;
        int bands;  // asked of the jobs; 0: none
    };
    const Case cases[] = {
        {15, 8, 0}, {31, 8, 0}, {32, 8, 2}, {47, 8, 2}, {48, 8, 3}, {160, 8, 8},
        {160, 3, 3}, {160, 1, 0}, {33, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows, " << c.threads << " threads");
        io::Image img;
        ASSERT_TRUE(img.allocate(40, c.height, 3, 8));
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width * 3; ++x)
                img.row(y)[x] = uint8_t(x * 5 + y * 11);
        const io::Image expected = RowByRow(img, adobe, {});
        std::vector<int> asked;
        io::ParallelJobs jobs = Threads(c.threads);
        const auto run = jobs.run;
        jobs.run = [&](int count, const std::function<void(int)>& job) {
            asked.push_back(count);
            run(count, job);
        };
        std::string error;
        ASSERT_TRUE(io::convertProfile(img, adobe, {}, error, jobs)) << error;
        EXPECT_EQ(FirstDifference(img, expected), "");
        EXPECT_EQ(asked, c.bands ? std::vector<int>{c.bands} : std::vector<int>{});
    }
}

TEST(ProfileBands, AnUnusableProfileLeavesThePixels)
{
    io::Image img;
    ASSERT_TRUE(img.allocate(64, 64, 3, 8));
    std::fill(img.pixels.begin(), img.pixels.end(), uint8_t(77));
    std::string error;
    EXPECT_FALSE(io::convertProfile(img, {1, 2, 3}, {}, error, Threads(4)));
    EXPECT_FALSE(error.empty());
    for (uint8_t v : img.pixels)
        ASSERT_EQ(v, 77);
}

}  // namespace
