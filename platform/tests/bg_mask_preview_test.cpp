// The background mask's preview-sized copy follows the preview it is for: one manager asked for
// the masks of photographs of other shapes gives each the preview's own size, the mask of its
// full-size one resampled.
#include "PlatformObjectFixture.h"
#include "StackedCorrection.h"

#include <gtest/gtest.h>

#include <vector>

using namespace fixture;

TEST(BgMaskPreview, ThePreviewMaskTakesTheSizeOfEachPhotographsPreview)
{
    LibraryFolder libs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LMVPlatformImpl* p = create(libs.path());
    ASSERT_NE(p, nullptr);
    LMVParams params{};
    params.bgm_bEnabled = true;
    params.bgm_iMaskLevel = 40;
    params.bgm_iMinRegion = 50;
    BGMaskManager masks(p, nullptr);
    // The same width with another height, then another width with the same height, then back.
    const struct {
        int w, h;
    } photographs[] = {{240, 160}, {240, 240}, {160, 240}, {240, 160}};
    int n = 0;
    for (const auto& ph : photographs) {
        SCOPED_TRACE(std::to_string(ph.w) + "x" + std::to_string(ph.h));
        const std::string path = writePicture(dir, "p" + std::to_string(n++) + ".png", ph.w, ph.h);
        float scaling = 0;
        ASSERT_EQ(p->LoadImageFromPath(path.c_str(), nullptr, 120, &scaling, nullptr, nullptr, nullptr), LMVSTATUS_OK);
        LMVImageTransfer preview{};
        ASSERT_EQ(p->GetImage(&preview, true, false), LMVSTATUS_OK);
        ASSERT_TRUE(masks.calcBGMask(&params));
        EXPECT_EQ(masks.maskWidth(), ph.w);
        EXPECT_EQ(masks.maskHeight(), ph.h);
        EXPECT_EQ(masks.previewWidth(), preview.iWidth);
        EXPECT_EQ(masks.previewHeight(), preview.iHeight);
        const unsigned char* full = masks.getBGMask(&params, true);
        const unsigned char* small = masks.getBGMask(&params, false);
        ASSERT_NE(full, nullptr);
        ASSERT_NE(small, nullptr);
        std::vector<unsigned char> expected(size_t(preview.iWidth) * preview.iHeight);
        BGMaskManager::resizeGreyMask(expected.data(), full, preview.iWidth, preview.iHeight, ph.w, ph.h);
        EXPECT_EQ(std::vector<unsigned char>(small, small + expected.size()), expected);
    }
    p->Release();
}
