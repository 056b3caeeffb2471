// The face cascades are read once in a process: the platform's analysis, the engine loaded at
// run time and the red-eye library all detect with the face kit's one shared detector, and each
// picture they ask about is detected once.
#include "FaceDetector.h"
#include "ImageIO.h"
#include "LMVParamsDefaults.h"
#include "LMVPlatformImpl.h"
#include "LMVRecords.h"
#include "PixelFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SharedDetector, PlatformEngineAndRedEyeReadTheCascadesOnce)
{
    const std::string photo = std::string(LMV_TESTDATA_DIR) + "/photos/astronaut.png";
    const int detectionsBefore = lmv::facekit::FaceDetector::detections();
    auto* platform = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
        "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
    ASSERT_NE(platform, nullptr);
    ASSERT_NE(platform->reLib, nullptr);
    float scaling = 0;
    ASSERT_EQ(platform->LoadImageFromPath(photo.c_str(), nullptr, 1200, &scaling, nullptr, nullptr, nullptr),
              LMVSTATUS_OK);
    std::string fingerprint;
    platform->GetImageFingerprint(fingerprint);  // the analysis, faces included, is done

    LMVParams params;
    std::memset(&params, 0, sizeof params);
    initializeDefaultParams(&params);
    params.bGroupTone = params.bGroupColor = params.bGroupDetails = params.bGroupFace = true;
    params.bGroupEyes = params.bGroupSkin = params.bGroupMakeup = true;
    LMVMask mask{};
    mask.type = MASK_ALL;
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{1, &params, &mask, &crop, nullptr, 0};
    LMVDetector detector{};
    platform->ApplyCorrection(&stack, &detector, false);

    // The red-eye library's own search for faces.
    lmv::imageio::Image rgb;
    std::string error;
    ASSERT_TRUE(lmv::imageio::readImage(photo, rgb, error)) << error;
    LumivantImageTransfer view{};
    view.iFormat = 0;
    view.iWidth = rgb.width;
    view.iHeight = rgb.height;
    view.iStride = int32_t(rgb.stride);
    view.iColumnStep = 3;
    view.pRed = rgb.pixels.data();
    view.pGreen = view.pRed + 1;
    view.pBlue = view.pRed + 2;
    RE_IMAGE record;
    fillReImage(&record, &view, false);
    RE_LIST list{&list, &list};
    platform->fnReDetectAutoEx(&record, nullptr, nullptr, nullptr, nullptr, 0x7000000, &list);
    platform->fnReListEmpty(&list);

    EXPECT_EQ(lmv::facekit::FaceDetector::cascadeLoads(), 1);
    // The platform's analysis, the engine's face-aware exposure and the retouching ask about the
    // same luma plane (the photograph is smaller than the preview, so one size); the red-eye
    // library asks about a luma of its own, without red. Eight questions, two detections.
    EXPECT_EQ(lmv::facekit::FaceDetector::detections() - detectionsBefore, 2);
    platform->Release();
}

}  // namespace
