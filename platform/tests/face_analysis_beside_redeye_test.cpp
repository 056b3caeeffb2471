// With the red-eye library at hand, the red-eye step of a 16-bit BGR picture swaps its red and blue
// samples in place while it looks: the face analysis must not read the picture meanwhile, so its
// whole result (faces, retouching settings, the face copy's Y, U and V planes) is the one it has
// without the red-eye step. Runs are repeated: a read in the middle of the swap shows on any one.
#include "LMVPlatformImpl.h"
#include "PortraitFixture.h"
#include "PrecalcParams.h"
#include "SFB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Deep {
    std::vector<uint16_t> px;
    LumivantImageTransfer view{};

    Deep(const lmv::imageio::Image& rgb, bool bgr)
    {
        const int w = rgb.width, h = rgb.height;
        px.resize(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = rgb.row(y) + size_t(x) * rgb.bytesPerPixel();
                uint16_t* d = px.data() + (size_t(y) * w + x) * 4;
                d[bgr ? 2 : 0] = uint16_t(s[0] * 257 + 3);
                d[1] = uint16_t(s[1] * 257 + 5);
                d[bgr ? 0 : 2] = uint16_t(s[2] * 257 + 7);
                d[3] = 0xFFFF;
            }
        auto* base = reinterpret_cast<uint8_t*>(px.data());
        view = LumivantImageTransfer{1, w, h, w * 8, 8, base, base + 2, base + 4};
    }
};

// Everything the face analysis leaves, as bytes.
std::vector<uint8_t> faceState(const PrecalcParams& p)
{
    std::vector<uint8_t> out;
    const auto add = [&](const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        out.insert(out.end(), b, b + n);
    };
    add(&p.sfbFaceCount, sizeof p.sfbFaceCount);
    for (int i = 0; i < p.sfbFaceCount; ++i) {
        const SFB_FACE& f = p.sfbFaces[i];
        const int32_t place[] = {f.left, f.top, f.width, f.height, f.angle, f.eye1X, f.eye1Y,
                                 f.eye2X, f.eye2Y, f.mouthX, f.mouthY};
        add(place, sizeof place);
        if (p.sfbFaceConfigs)
            add(&p.sfbFaceConfigs[i], sizeof(SFB_CONFIG));
    }
    if (p.fullYUV) {
        const SFB_IMAGE& y = *p.fullYUV;
        add(y.planes[0].data, size_t(y.planes[0].stride) * size_t(y.height));
        for (int c = 1; c < 3; ++c)
            add(y.planes[c].data, size_t(y.planes[c].stride) * size_t((y.height + 1) / 2));
    }
    return out;
}

}  // namespace

TEST(FaceAnalysisBesideRedEye, TheRedEyeSwapNeverReachesTheFaceAnalysis)
{
    LMVPlatformImpl* platform = static_cast<LMVPlatformImpl*>(LmvPlatformCreate(
        "test", (std::string(LMV_STAGE_DIR) + "/lib/lumivant").c_str(), nullptr, nullptr, false, false));
    ASSERT_NE(platform, nullptr);
    const Portrait portrait = Portrait::load();
    for (const bool bgr : {true, false}) {
        SCOPED_TRACE(bgr ? "BGR" : "RGB");
        std::vector<uint8_t> reference;
        for (int run = 0; run < 6; ++run) {
            const bool redEye = run > 0;
            Deep deep(portrait.rgb, bgr);
            const std::vector<uint16_t> before = deep.px;
            auto params = std::make_unique<PrecalcParams>(platform);
            ASSERT_EQ(params->precalculateParams(&deep.view, &deep.view, nullptr, -1, "", false, nullptr, false, false,
                                                 redEye, true, false, false, bgr, 0, nullptr, 0, nullptr, nullptr),
                      0);
            ASSERT_EQ(params->sfbFaceCount, 1);
            ASSERT_NE(params->fullYUV, nullptr);
            ASSERT_EQ(params->redeyeDetected(), redEye) << "the red-eye step ran";
            EXPECT_TRUE(deep.px == before) << "the red-eye step left its swap in the picture";
            if (!redEye)
                reference = faceState(*params);
            else
                EXPECT_TRUE(faceState(*params) == reference) << "run " << run;
        }
    }
    platform->Release();
}
