// The white balance target of a profile whose white point or one colorant has no luminance:
// no white can be worked out, so none is given (rather than one made of infinities).
#include "ICCManager/ICCManager.h"
#include "Pipe/WhiteBalanceFilter.h"
#include "Utilities/BString.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// sRGB's primaries and white, with the tag `zeroed` (if any) replaced by one of no luminance.
QSharedPointer<ICCProfile> profileWith(cmsTagSignature zeroed)
{
    cmsCIExyY d65{0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(gamma);
    if (!h)
        return {};
    if (zeroed != cmsTagSignature(0)) {
        const cmsCIEXYZ dark{0.5, 0.0, 0.5};
        cmsWriteTag(h, zeroed, &dark);
    }
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(h, nullptr, &size);
    std::vector<char> bytes(size);
    const bool saved = size > 0 && cmsSaveProfileToMem(h, bytes.data(), &size);
    cmsCloseProfile(h);
    if (!saved)
        return {};
    QSharedPointer<ICCProfile> p(new LCMSICCProfile);
    BString name("zeroed.icc");
    if (!p->loadMem(name, bytes.data(), int(size)))
        return {};
    return p;
}

TEST(WhiteTargetProfile, NoTargetWithoutLuminanceInTheWhiteOrAnyColorant)
{
    double rgb[3] = {0, 0, 0};
    QSharedPointer<ICCProfile> whole = profileWith(cmsTagSignature(0));
    ASSERT_TRUE(whole);
    ASSERT_TRUE(WhiteBalanceFilter::targetWhite(whole.data(), 5000, 0, rgb));
    for (double v : rgb)
        EXPECT_TRUE(std::isfinite(v) && v > 0);

    struct Case
    {
        const char* what;
        cmsTagSignature tag;
    };
    const Case cases[] = {
        {"white point", cmsSigMediaWhitePointTag},
        {"red", cmsSigRedColorantTag},
        {"green", cmsSigGreenColorantTag},
        {"blue", cmsSigBlueColorantTag},
    };
    for (const Case& c : cases) {
        QSharedPointer<ICCProfile> p = profileWith(c.tag);
        ASSERT_TRUE(p) << c.what;
        double out[3] = {-1, -1, -1};
        EXPECT_FALSE(WhiteBalanceFilter::targetWhite(p.data(), 5000, 0, out)) << c.what;
        for (double v : out)
            EXPECT_EQ(v, -1) << c.what << ": no target written";
    }
}

} // namespace
