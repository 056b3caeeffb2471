// A conversion with a profile that cannot be used on either side is refused with its reason, and
// the pixels are left as they were, whatever layout, and also after a preparation of the same pair.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <string>
#include <vector>

#include "ColorProfiles.h"
#include "ImageIO.h"
#include "ProfileTestSupport.h"

namespace io = lmv::imageio;
using profiletest::Saved;
using profiletest::WideOfGamma;

namespace {

// Expected messages are compared in full, so each case also pins down which reason is given: the
// first when the profile itself is turned down, the second when only making the transform fails.
const char* const kUnusable = "the colour profile is unusable or not an RGB profile";
const char* const kNoTransform = "no colour transform between the two profiles";

// A well-formed profile whose colour space is grey, so a refusal must come from the kind of
// profile and not from damaged bytes. The curve can be freed before saving because lcms stores its
// own copy in the profile.
std::vector<uint8_t> Grey()
{
    cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
    cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), g);
    cmsFreeToneCurve(g);
    return Saved(p);
}

io::Image Picture(int channels, int bits)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(37, 11, channels, bits));
    // Fills bytes, not samples, so at 16 bits each sample takes two steps of the pattern. As 53 is
    // odd, the values (7, 60, 113, ...) repeat only after 256 bytes.
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = uint8_t(i * 53 + 7);
    return img;
}

}  // namespace

TEST(UnusableProfile, EitherSideUnusableIsRefusedWithItsReasonAndChangesNothing)
{
    const std::vector<uint8_t> wide = WideOfGamma(1.8), grey = Grey(), lab = Saved(cmsCreateLab4Profile(nullptr));
    std::vector<uint8_t> cut = wide;
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        std::vector<uint8_t> bad;
        const char* error;
    } unusable[] = {{"junk bytes", {1, 2, 3, 4, 5, 6, 7, 8}, kUnusable},
                    {"a grey profile", grey, kUnusable},
                    {"a Lab profile", lab, kUnusable},
                    // Its header still says RGB: lcms finds the tags missing when it makes the transform.
                    {"a profile cut in half", cut, kNoTransform}};
    const struct {
        const char* name;
        // Empty bytes stand for sRGB, so both a built-in partner and one read from profile data
        // are tried.
        std::vector<uint8_t> good;
    } others[] = {{"sRGB", {}}, {"a wide RGB", wide}};
    for (const auto& u : unusable)
        for (const auto& o : others)
            for (const bool badIsSource : {true, false})
                for (const int channels : {3, 4})
                    for (const int bits : {8, 16})
                        for (const bool prepared : {false, true}) {
                            SCOPED_TRACE(testing::Message() << u.name << (badIsSource ? " from " : " into ") << o.name
                                                            << ", " << channels << "x" << bits
                                                            << (prepared ? ", prepared" : ""));
                            const std::vector<uint8_t>& from = badIsSource ? u.bad : o.good;
                            const std::vector<uint8_t>& to = badIsSource ? o.good : u.bad;
                            // Preparing reports nothing that is checked here. What matters is that
                            // the conversion after it still fails with the same message, rather
                            // than finding something half made for the pair.
                            if (prepared)
                                io::prepareConversion(from, to, channels, bits);
                            io::Image img = Picture(channels, bits);
                            // Taken before the call, since the conversion works in place and would
                            // overwrite the only other copy.
                            const std::vector<uint8_t> before(img.pixels.begin(), img.pixels.end());
                            std::string error;
                            EXPECT_FALSE(io::convertProfile(img, from, to, error));
                            EXPECT_EQ(error, u.error);
                            // Compared even though the call failed: a conversion that gave up
                            // after some rows would show here.
                            EXPECT_TRUE(std::vector<uint8_t>(img.pixels.begin(), img.pixels.end()) == before);
                        }
}
