// The pipeline's red-eye step: it reports failure without an analysis that looked for red eyes,
// and success, with the pixels untouched, when the analysis looked and found none.
#include <gtest/gtest.h>

#include "Curves.h"
#include "ImageIO.h"
#include "LMVPlatformImpl.h"
#include "Pipeline.h"
#include "PrecalcParams.h"

#include <memory>
#include <string>

namespace {

// Owns the platform object for one test, so the release also happens when a failed assertion
// leaves the test early. The null check covers the case where creating the platform failed.
struct Engine {
    LMVPlatformImpl* platform = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
        "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
    ~Engine()
    {
        if (platform)
            platform->Release();
    }
};

// The description points into img's own pixels, so img must outlive it and must not be reallocated
// while it is in use.
LumivantImageTransfer describe(lmv::imageio::Image& img)
{
    return describeBuffer(img.pixels.data(), int(img.stride), img.width, img.height, false, false);
}

}  // namespace

TEST(RedEyeStep, SucceedsOnlyAfterALookAndLeavesAPhotoWithoutRedEyesAlone)
{
    Engine engine;
    ASSERT_NE(engine.platform, nullptr);
    lmv::imageio::Image photo;
    std::string error;
    ASSERT_TRUE(lmv::imageio::readImage(std::string(LMV_TESTDATA_DIR) + "/photos/coffee.png", photo, error)) << error;
    LumivantImageTransfer view = describe(photo);
    // The two analyses differ in the tenth argument alone. EXPECT is used because a fatal
    // assertion cannot stand in a lambda that returns a value.
    const auto analysed = [&](bool redEye) {
        auto precalc = std::make_unique<PrecalcParams>(engine.platform);
        EXPECT_EQ(precalc->precalculateParams(&view, &view, nullptr, -1, "", false, nullptr, true, false, redEye,
                                              false, false, false, false, 0, nullptr, 0, "", nullptr),
                  0);
        return precalc;
    };
    const auto looked = analysed(true), notLooked = analysed(false);
    ASSERT_TRUE(looked->redeyeDetected());
    // The list is circular: a head whose next is itself holds no region.
    ASSERT_EQ(looked->getReList()->next, looked->getReList()) << "the photograph has no red eyes";
    ASSERT_FALSE(notLooked->redeyeDetected());

    // Copied after both analyses, so a later difference can come only from the correction step.
    const lmv::imageio::Image before = photo;
    struct Case {
        const char* what;
        PrecalcParams* precalc;
        LumivantImageTransfer* image;
        bool expected;
    } cases[] = {
        {"no analysis", nullptr, &view, false},
        {"no image", looked.get(), nullptr, false},
        {"an analysis that did not look", notLooked.get(), &view, false},
        {"an analysis that looked and found none", looked.get(), &view, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DoRedEye(c.precalc, c.image, false), c.expected) << c.what;
        EXPECT_EQ(DoRedEye(c.precalc, c.image, true), c.expected) << c.what << ", blue first";
        // Checked after both channel orders have run. The photo is not restored between cases, so
        // a stray write would show in the following cases as well.
        EXPECT_TRUE(photo.pixels == before.pixels) << c.what;
    }
}
