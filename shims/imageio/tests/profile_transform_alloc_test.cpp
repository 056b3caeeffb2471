// A conversion between two profiles meeting a failed allocation at any point: it ends with the
// failure or with lcms's own bytes, and never uses or deletes a transform twice.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ColorProfiles.h"
#include "ProfileTestSupport.h"
#include "ImageIO.h"

#include "FailingAllocation.h"

namespace io = lmv::imageio;
using profiletest::WideOfGamma;

namespace {

io::Image Picture()
{
    io::Image img;
    EXPECT_TRUE(img.allocate(64, 40, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width * 3; ++x)
            img.row(y)[x] = uint8_t(x * 7 + y * 13);
    return img;
}

// Converts `img` (three 8-bit samples) in place, or widened into four samples.
using Convert = bool (*)(io::Image& img, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to,
                         std::string& error);

bool InPlace(io::Image& img, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, std::string& error)
{
    return io::convertProfile(img, from, to, error);
}

bool Widened(io::Image& img, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to, std::string& error)
{
    // The caller's frame is the test's own: made with no allocation failing.
    const long armed = failAt.exchange(0);
    io::Image into;
    const bool made = into.allocate(img.width, img.height, 4, 8);
    failAt = armed;
    if (!made) {
        error = "no room for the widened image";
        return false;
    }
    if (!io::convertProfileWidened(img, into, from, to, error, io::ParallelJobs()))
        return false;
    img = std::move(into);
    return true;
}

TEST(ProfileTransformAllocation, AFailureAnywhereEndsTheConversionOrLeavesItsBytes)
{
    for (const Convert convert : {&InPlace, &Widened}) {
        SCOPED_TRACE(convert == &InPlace ? "in place" : "widened");
        long reached = 0;
        for (long n = 1; n < 400; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
            // A pair of its own each time, so that the transform is made (and kept) in this call.
            const std::vector<uint8_t> from = WideOfGamma(1.5 + double(n) / 1000 + (convert == &Widened ? 0.5 : 0)),
                                       to = WideOfGamma(2.2);
            io::Image img = Picture();
            std::string error;
            bool ok = false, threw = false;
            seen = 0;
            failAt = n;
            try {
                ok = convert(img, from, to, error);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failAt = 0;
            const long made = seen.load();
            if (!threw) {
                EXPECT_TRUE(ok) << error;
            }
            // Converted again with nothing failing: a conversion that met a failure and ended has its bytes.
            io::Image again = Picture();
            ASSERT_TRUE(convert(again, from, to, error)) << error;
            if (ok) {
                ASSERT_EQ(img.channels, again.channels);
                for (int y = 0; y < img.height; ++y)
                    ASSERT_EQ(0, std::memcmp(img.row(y), again.row(y), size_t(img.width) * size_t(img.channels)))
                        << "row " << y;
            }
            reached = n;
            if (made < n)
                break;  // no allocation failed: every point has been met
        }
        EXPECT_LT(reached, 399) << "the conversion never ran to its end without meeting the failure";
        EXPECT_GT(reached, 1);
    }
}

}  // namespace
