// The memory a full-size correction leaves behind: the analysis a caller keeps (the loaded
// image's) holds no full-size face copy once the correction is made, and the copy's block is the
// pool's again for the next photograph.
#include "BitmapUtils.h"
#include "BufferPool.h"
#include "ParametersLVStack.h"
#include "PrecalcParams.h"
#include "SFB.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A layer that retouches faces and nothing else: the analysis makes its face copy, no engine runs.
void smoothingOnly(ParametersLV& p)
{
    p.fbSmoothOn = p.fbTeethOn = p.fbFaceSlimOn = p.fbEyeEnhanceOn = p.fbEyeEnlargeOn = p.fbEyeCirclesOn = false;
    p.fbCatchlightOn = p.fbBlemishOn = p.fbDeflashOn = p.fbSkinToningOn = p.fbBlushOn = p.fbLipSharpOn = false;
    p.fbMascaraOn = p.fbEyeshadowOn = p.fbEyelinerOn = p.fbLipstickOn = p.fbLiplinerON = false;
    p.fbSmoothOn = true;
    p.fbSmooth = 60;
    p.tintOn = p.exposureOn = p.contrastOn = p.TCCOn = p.DCFOn = p.sharpenOn = false;
    p.lightDiffusionOn = p.skinToneCorrectionOn = p.skinDepthOn = false; p.noiseRemovalOn = false;
    p.redeye = 0;
}

LmvBitmap photograph(int w, int h, int channels)
{
    LmvBitmap b;
    EXPECT_TRUE(b.allocate(w, h, channels, 8, LmvBitmap::Fill::None));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = b.row(y);
        for (int x = 0; x < w * channels; ++x)
            row[x] = uint8_t((x / channels + 3 * y + 40 * (x % channels)) & 0xFF);
    }
    return b;
}

}  // namespace

// Frame-sized (3000 x 2000: a face copy of 9 MB, a size the pool keeps), in both pixel layouts a
// save corrects.
TEST(SaveAnalysisMemory, TheKeptAnalysisGivesItsFaceCopyBackToThePool)
{
    for (const int channels : {4, 3}) {
        SCOPED_TRACE(channels);
        const int w = 3000, h = 2000;
        LmvBufferDrop();
        // Where the pool puts a face copy of this size: the only kept block that fits it.
        LmvBitmap bitmap = photograph(w, h, channels);
        LumivantImageTransfer probeView{0,
                                        w,
                                        h,
                                        int(bitmap.stride),
                                        channels,
                                        bitmap.pixels.data(),
                                        bitmap.pixels.data() + 1,
                                        bitmap.pixels.data() + 2};
        const uint8_t* block = nullptr;
        {
            PrecalcParams probe(nullptr);
            SFB_AllocFullYUV(&probe, &probeView, false);
            ASSERT_NE(probe.fullYUVBuffer, nullptr);
            block = probe.fullYUVBuffer;
        }

        ParametersLVStack stack(1);
        smoothingOnly(stack.layers[0]);
        ASSERT_TRUE(stack.doFB());
        ASSERT_FALSE(stack.doLV());
        PrecalcParams kept(nullptr);
        ASSERT_EQ(BitmapUtils::processFullScaleImage(bitmap, &stack, 0, "", false, &kept, nullptr, nullptr, 0), 0);
        // The analysis ran on the face copy (its side is known), and the copy is gone.
        EXPECT_EQ(kept.sfbAnalysisLongSide, w);
        EXPECT_EQ(kept.fullYUV, nullptr);
        EXPECT_EQ(kept.fullYUVBuffer, nullptr);
        EXPECT_EQ(kept.fullYUVBytes, 0u);

        // The next photograph's face copy takes the same block, not fresh pages.
        PrecalcParams next(nullptr);
        SFB_AllocFullYUV(&next, &probeView, false);
        EXPECT_EQ(next.fullYUVBuffer, block);
        SFB_FreeFullYUV(&next);
    }
    LmvBufferDrop();
}
