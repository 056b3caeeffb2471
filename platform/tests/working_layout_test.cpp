// A decoded picture into the working layout (four samples, the bits asked, sRGB): every source
// layout's samples carried over exactly, and a profile that reads as usable but gives no way into
// sRGB fails the picture with a reason instead of passing its pixels on unconverted.
#include <gtest/gtest.h>

#include "BitmapUtils.h"
#include "ImageIO.h"

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace io = lmv::imageio;

namespace {

// Sample `i` of a test picture: distinct across pixels and channels, spanning the whole range.
unsigned SampleAt(int i, int bits) { return bits == 8 ? unsigned(i * 37 + 11) % 256 : unsigned(i * 4099 + 301) % 65536; }

LmvBitmap Picture(int w, int h, int channels, int bits)
{
    LmvBitmap img;
    EXPECT_TRUE(img.allocate(w, h, channels, bits, LmvBitmap::Fill::None));
    for (int y = 0; y < h; ++y)
        for (int s = 0; s < w * channels; ++s) {
            const unsigned v = SampleAt(y * w * channels + s, bits);
            if (bits == 8)
                img.row(y)[s] = uint8_t(v);
            else
                reinterpret_cast<uint16_t*>(img.row(y))[s] = uint16_t(v);
        }
    return img;
}

unsigned At(const LmvBitmap& img, int x, int y, int c)
{
    return img.bitsPerSample == 8 ? img.row(y)[size_t(x) * img.channels + c]
                                  : reinterpret_cast<const uint16_t*>(img.row(y))[size_t(x) * img.channels + c];
}

// An RGB printer profile that converts into itself only: its tables lead from the colour space to
// the device, none from the device back. It is read as usable for output, yet no transform starts
// from it.
std::vector<uint8_t> OutputOnlyProfile()
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigOutputClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigLabData);
    cmsPipeline* toDevice = cmsPipelineAlloc(nullptr, 3, 3);
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsPipelineInsertStage(toDevice, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, curves));
    cmsFreeToneCurve(linear);
    for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
        EXPECT_TRUE(cmsWriteTag(h, tag, toDevice));
    cmsPipelineFree(toDevice);
    EXPECT_TRUE(cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ()));
    cmsUInt32Number size = 0;
    EXPECT_TRUE(cmsSaveProfileToMem(h, nullptr, &size));
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(cmsSaveProfileToMem(h, bytes.data(), &size));
    cmsCloseProfile(h);
    return bytes;
}

struct Layout {
    int channels, bitsIn, bitsOut;
};
const Layout kLayouts[] = {{3, 8, 8}, {3, 8, 16}, {3, 16, 8}, {3, 16, 16},
                           {4, 8, 8}, {4, 8, 16}, {4, 16, 8}, {4, 16, 16}};

// The samples each layout must give: 8 to 16 bits by 257, 16 to 8 rounded to nearest, an absent
// alpha opaque.
unsigned Expected(const LmvBitmap& src, int x, int y, int c, int bitsOut)
{
    if (c >= src.channels)
        return bitsOut == 8 ? 255 : 65535;
    const unsigned v = At(src, x, y, c);
    if (src.bitsPerSample == bitsOut)
        return v;
    return bitsOut == 16 ? v * 257 : (v + 128) / 257;
}

void ExpectWorkingCopyOf(const LmvBitmap& src, const LmvBitmap& got, int bitsOut)
{
    ASSERT_EQ(got.channels, 4);
    ASSERT_EQ(got.bitsPerSample, bitsOut);
    ASSERT_EQ(got.width, src.width);
    ASSERT_EQ(got.height, src.height);
    int wrong = 0;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 4; ++c)
                if (At(got, x, y, c) != Expected(src, x, y, c, bitsOut) && wrong++ < 4)
                    ADD_FAILURE() << "(" << x << "," << y << ") channel " << c << ": " << At(got, x, y, c)
                                  << ", want " << Expected(src, x, y, c, bitsOut);
    EXPECT_EQ(wrong, 0);
}

// No profile, and a profile that is no profile at all (read as sRGB): the samples as they are, in
// the layout asked.
TEST(WorkingLayout, EverySourceLayoutCarriesItsSamplesIntoTheLayoutAsked)
{
    const std::vector<uint8_t> junk(300, 0x5a);
    for (const Layout& l : kLayouts)
        for (const std::vector<uint8_t>* icc : {static_cast<const std::vector<uint8_t>*>(nullptr), &junk}) {
            SCOPED_TRACE(testing::Message() << l.channels << " channels " << l.bitsIn << " -> " << l.bitsOut
                                            << (icc ? " junk profile" : " no profile"));
            const LmvBitmap src = Picture(67, 5, l.channels, l.bitsIn);
            LmvBitmap img = src;
            std::string error;
            ASSERT_TRUE(BitmapUtils::toSRGBA(img, icc ? *icc : std::vector<uint8_t>(), l.bitsOut, error)) << error;
            ExpectWorkingCopyOf(src, img, l.bitsOut);
        }
}

// A profile that passes as usable but converts nothing into sRGB: every layout fails with a
// reason, none reported as converted.
TEST(WorkingLayout, AProfileWithNoWayIntoSrgbFailsThePictureWithAReason)
{
    const std::vector<uint8_t> icc = OutputOnlyProfile();
    ASSERT_TRUE(io::isUsableRgbProfile(icc)) << "the profile must pass the first look to reach the conversion";
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(testing::Message() << l.channels << " channels " << l.bitsIn << " -> " << l.bitsOut);
        LmvBitmap img = Picture(16, 4, l.channels, l.bitsIn);
        std::string error;
        EXPECT_FALSE(BitmapUtils::toSRGBA(img, icc, l.bitsOut, error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
