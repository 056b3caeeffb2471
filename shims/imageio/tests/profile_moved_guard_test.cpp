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

#include <cmath>

namespace {

// lcms's sRGB with one curve lifted a little over the darker tones, well inside what is still
// taken for sRGB: the pair moves that sample of many colours and leaves their other two.
std::vector<uint8_t> SrgbWithOneCurveLifted(int sample)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const cmsToneCurve* ref = static_cast<const cmsToneCurve*>(cmsReadTag(srgb, cmsSigRedTRCTag));
    std::vector<cmsFloat32Number> values(4096);
    for (size_t k = 0; k < values.size(); ++k) {
        const double x = double(k) / 4095.0;
        const double lift = x < 0.2 ? 0.0008 * std::sin(x / 0.2 * 3.14159265358979) : 0.0;
        values[k] = cmsFloat32Number(cmsEvalToneCurveFloat(ref, cmsFloat32Number(x)) + lift);
    }
    cmsToneCurve* lifted = cmsBuildTabulatedToneCurveFloat(nullptr, cmsUInt32Number(values.size()), values.data());
    const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    cmsWriteTag(srgb, curves[sample], lifted);
    cmsFreeToneCurve(lifted);
    return Saved(srgb);
}

}  // namespace

// A colour counts as moved when any of its three samples moves, one alone included: each of
// them is converted, every other left as it is.
TEST(MovedColourSearch, AColourWhoseRedGreenOrBlueAloneMovesIsConverted)
{
    const std::vector<uint8_t> lcms = Saved(cmsCreate_sRGBProfile());
    for (int sample : {0, 1, 2}) {
        const std::vector<uint8_t> lifted = SrgbWithOneCurveLifted(sample);
        ASSERT_TRUE(io::describesSrgb(lifted));
        const struct {
            const char* name;
            std::vector<uint8_t> from, to;
        } pairs[] = {{"to the lifted curve", lcms, lifted}, {"from the lifted curve", lifted, {}}};
        for (const auto& p : pairs)
            for (int channels : {3, 4}) {
                SCOPED_TRACE(std::string(p.name) + " of sample " + std::to_string(sample) + ", " +
                             std::to_string(channels) + " samples");
                const io::Image source = EveryBlueOfAFewPairs(channels);
                const io::Image expected = RowByRow(source, p.from, p.to);
                // Of some colours of this image the pair moves that sample and no other.
                bool aloneMoves = false;
                for (int y = 0; y < source.height; ++y)
                    for (int x = 0; x < source.width; ++x) {
                        const uint8_t* a = source.row(y) + size_t(x) * size_t(channels);
                        const uint8_t* e = expected.row(y) + size_t(x) * size_t(channels);
                        bool others = false;
                        for (int c = 0; c < 3; ++c)
                            others |= c != sample && a[c] != e[c];
                        aloneMoves |= a[sample] != e[sample] && !others;
                    }
                ASSERT_TRUE(aloneMoves);
                io::Image got = source;
                std::string error;
                ASSERT_TRUE(io::convertProfile(got, p.from, p.to, error)) << error;
                EXPECT_TRUE(SameBytes(got, expected));
            }
    }
}
