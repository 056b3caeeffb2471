// A conversion whose colour transform lcms does not make fails and says so, whichever road it
// takes (two sRGBs, the built pair among them, or two other spaces; in place or widened), and
// keeps nothing of it: the same conversion made afterwards has the whole conversion's bytes.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lcms2.h>

#include <atomic>
#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"

namespace io = lmv::imageio;
using profiletest::CommonSrgb;
using profiletest::ProfileFile;
using profiletest::RowByRow;
using profiletest::WideOfGamma;

namespace {
std::atomic<bool> g_refuse{false};
std::atomic<int> g_refused{0};
std::atomic<int> g_made{0};
}  // namespace

// Stands in for lcms's own (the test program's definition is the one its code calls): refuses
// while asked to, as lcms does when it cannot make one.
extern "C" cmsHTRANSFORM cmsCreateTransform(cmsHPROFILE input, cmsUInt32Number inputFormat, cmsHPROFILE output,
                                            cmsUInt32Number outputFormat, cmsUInt32Number intent,
                                            cmsUInt32Number flags)
{
    using Create = cmsHTRANSFORM (*)(cmsHPROFILE, cmsUInt32Number, cmsHPROFILE, cmsUInt32Number, cmsUInt32Number,
                                     cmsUInt32Number);
    static const Create lcms = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "cmsCreateTransform"));
    if (g_refuse.load()) {
        ++g_refused;
        return nullptr;
    }
    ++g_made;
    return lcms(input, inputFormat, output, outputFormat, intent, flags);
}

namespace {

// Every red and green, with blues of their own: the colours lcms moves between two sRGBs among them.
io::Image Picture()
{
    io::Image img;
    EXPECT_TRUE(img.allocate(256, 256, 3, 8));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint8_t* p = img.row(y) + size_t(x) * 3;
            p[0] = uint8_t(y);
            p[1] = uint8_t(x);
            p[2] = uint8_t((x * 7 + y * 3) & 255);
        }
    return img;
}

bool convert(bool widened, io::Image& img, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to,
             std::string& error)
{
    if (!widened)
        return io::convertProfile(img, from, to, error);
    io::Image into;
    EXPECT_TRUE(into.allocate(img.width, img.height, 4, 8));
    if (!io::convertProfileWidened(img, into, from, to, error, io::ParallelJobs()))
        return false;
    img = std::move(into);
    return true;
}

TEST(ProfileTransformRefused, AConversionWithoutItsTransformFailsAndKeepsNothing)
{
    const struct {
        const char* what;
        std::vector<uint8_t> from, to;
    } pairs[] = {
        {"the common sRGB to the built-in one", CommonSrgb(), {}},
        {"the built-in sRGB to the common one", {}, CommonSrgb()},
        {"two sRGBs", ProfileFile("colord-sRGB.icc"), CommonSrgb()},
        {"two other spaces", WideOfGamma(1.8), WideOfGamma(2.2)},
    };
    const io::Image picture = Picture();
    for (const auto& p : pairs) {
        for (const bool widened : {false, true}) {
            SCOPED_TRACE(testing::Message() << p.what << (widened ? ", widened" : ", in place"));
            io::Image img = picture;
            std::string error;
            g_refused = 0;
            g_refuse = true;
            const bool ok = convert(widened, img, p.from, p.to, error);
            g_refuse = false;
            ASSERT_GT(g_refused.load(), 0) << "a transform kept from before was used";
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, "no colour transform between the two profiles");

            io::Image again = picture;
            ASSERT_TRUE(convert(widened, again, p.from, p.to, error)) << error;
            const io::Image want = RowByRow(picture, p.from, p.to);
            ASSERT_EQ(again.channels, widened ? 4 : 3);
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    const uint8_t* got = again.row(y) + size_t(x) * size_t(again.channels);
                    const uint8_t* w = want.row(y) + size_t(x) * 3;
                    ASSERT_TRUE(got[0] == w[0] && got[1] == w[1] && got[2] == w[2] && (!widened || got[3] == 255))
                        << "pixel " << x << ", " << y;
                }
        }
    }
}

// A conversion prepared while no transform could be made keeps nothing: the first conversion after
// makes its own and keeps it, the next one uses it.
TEST(ProfileTransformRefused, APreparationWithoutATransformKeepsNothing)
{
    const std::vector<uint8_t> from = WideOfGamma(1.6), to = WideOfGamma(2.4);
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(testing::Message() << channels << " samples");
        g_refused = 0;
        g_refuse = true;
        io::prepareConversion(from, to, channels, 8);
        g_refuse = false;
        ASSERT_GT(g_refused.load(), 0);
        io::Image img;
        ASSERT_TRUE(img.allocate(64, 32, channels, 8));
        for (size_t i = 0; i < img.pixels.size(); ++i)
            img.pixels[i] = uint8_t(i * 37);
        const io::Image want = RowByRow(img, from, to);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "the first conversion" : "the next");
            io::Image converted = img;
            std::string error;
            g_made = 0;
            ASSERT_TRUE(io::convertProfile(converted, from, to, error)) << error;
            EXPECT_EQ(g_made.load(), round == 0 ? 1 : 0);
            EXPECT_EQ(converted.pixels, want.pixels);
        }
    }
}

}  // namespace
