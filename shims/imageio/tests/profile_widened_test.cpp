// The load's conversion into four samples in one pass: the bytes of the conversion of the
// three-sample image followed by its widening, for every 8-bit colour and any number of threads.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ColorProfiles.h"
#include "ProfileTestSupport.h"
#include "ImageIO.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::Threads;
using profiletest::ProfileFile;

namespace {

// Every 8-bit colour once, in rows of 4096 (a last short band of 37 rows left off).
io::Image AllColours()
{
    // The 4059 rows end at colour 0xFDAFFF, so reds 254 and 255 never occur, nor does red 253 with
    // a green above 175. The row count is odd, so six threads cannot get equal shares.
    io::Image img;
    EXPECT_TRUE(img.allocate(4096, 4096 - 37, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < 4096; ++x) {
            // The colour's number is its place in the picture: row 1, column 2 is 4098, or
            // 0x001002, giving red 0, green 16, blue 2.
            const unsigned c = unsigned(y) * 4096 + unsigned(x);
            uint8_t* px = img.row(y) + size_t(x) * 3;
            px[0] = uint8_t(c >> 16);
            px[1] = uint8_t(c >> 8);
            px[2] = uint8_t(c);
        }
    return img;
}

TEST(WidenedConversion, IsTheConversionThenTheWideningForEveryColour)
{
    const io::Image all = AllColours();
    // The empty `srgb` selects the built-in sRGB. The pairs below point at these vectors, so they
    // have to outlive the loop.
    const std::vector<uint8_t> srgb, adobe = ProfileFile("colord-AdobeRGB1998.icc"),
                                     colordSrgb = ProfileFile("colord-sRGB.icc"), common = CommonSrgb(),
                                     wide = profiletest::WideOfGamma(1.8);
    struct Pair {
        const std::vector<uint8_t>* from;
        const std::vector<uint8_t>* to;
        const char* what;
    };
    const Pair pairs[] = {
        {&adobe, &srgb, "Adobe RGB to sRGB"},     {&wide, &srgb, "a wide space to sRGB"},
        {&common, &srgb, "the common sRGB to sRGB"}, {&colordSrgb, &srgb, "another sRGB to sRGB"},
        {&srgb, &adobe, "sRGB to Adobe RGB"},     {&srgb, &srgb, "sRGB to itself"},
    };
    for (const Pair& p : pairs) {
        // The reference is converted in place on a copy, leaving `all` untouched as the source for
        // every pair and thread count.
        io::Image expected = all;
        std::string error;
        ASSERT_TRUE(io::convertProfile(expected, *p.from, *p.to, error)) << p.what << ": " << error;
        for (int threads : {1, 6}) {
            io::Image got;
            // No initial fill is asked for, so the 255 expected in each fourth sample has to be
            // written by the conversion itself.
            ASSERT_TRUE(got.allocate(all.width, all.height, 4, 8, io::Image::Fill::None));
            ASSERT_TRUE(io::convertProfileWidened(all, got, *p.from, *p.to, error, Threads(threads)))
                << p.what << ": " << error;
            for (int y = 0; y < all.height; ++y) {
                const uint8_t* e = expected.row(y);
                const uint8_t* g = got.row(y);
                // The two pointers advance by different steps, three samples against four, and are
                // taken afresh for each row.
                for (int x = 0; x < all.width; ++x, e += 3, g += 4)
                    if (g[0] != e[0] || g[1] != e[1] || g[2] != e[2] || g[3] != 255) {
                        ADD_FAILURE() << p.what << ", " << threads << " threads: colour " << y * 4096 + x << " gives "
                                      << int(g[0]) << " " << int(g[1]) << " " << int(g[2]) << " " << int(g[3])
                                      << " against " << int(e[0]) << " " << int(e[1]) << " " << int(e[2]);
                        // Leaves both pixel loops at the first wrong colour, so a broken run
                        // reports one failure instead of millions. ADD_FAILURE does not end the
                        // test, so the remaining thread counts and pairs are still tried.
                        goto next;
                    }
            }
        next:;
        }
    }
}

TEST(WidenedConversion, RefusesAnUnusableProfileAndMismatchedImages)
{
    io::Image small;
    ASSERT_TRUE(small.allocate(8, 8, 3, 8));
    io::Image into;
    ASSERT_TRUE(into.allocate(8, 8, 4, 8));
    std::vector<uint8_t> broken = ProfileFile("colord-AdobeRGB1998.icc");
    // A hundred bytes is less than the 128-byte header of an ICC profile, so not even that is
    // complete. The images match in size here, leaving the profile as the only ground for refusal.
    broken.resize(100);
    std::string error;
    EXPECT_FALSE(io::convertProfileWidened(small, into, broken, {}, error, io::ParallelJobs()));
    EXPECT_FALSE(error.empty());
    io::Image wrong;
    // One row short of the source's eight, with width, samples and depth as they should be.
    ASSERT_TRUE(wrong.allocate(8, 7, 4, 8));
    // Without this the message from the first refusal would satisfy the last check even if the
    // second gave none.
    error.clear();
    EXPECT_FALSE(io::convertProfileWidened(small, wrong, ProfileFile("colord-AdobeRGB1998.icc"), {}, error,
                                           io::ParallelJobs()));
    EXPECT_FALSE(error.empty());
}

}  // namespace
