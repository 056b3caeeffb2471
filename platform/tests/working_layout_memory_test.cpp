// A decoded picture whose working copy (four samples, the bits asked) cannot be had fails with a
// reason: never reported as converted while it still has its source layout.
// This program replaces the global allocator so that the copy's request alone can be refused.
#include <gtest/gtest.h>

#include "BitmapUtils.h"
#include "ColorProfiles.h"
#include "ImageIO.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace {
std::atomic<size_t> refusedSize{0};  // requests of exactly this many bytes are refused; 0: none
}  // namespace

bool lmvRefuseAllocation(size_t size) { return refusedSize.load() != 0 && size == refusedSize.load(); }

#include "../../include/lmv/ReplacedAllocation.h"

namespace {

LmvBitmap Picture(int w, int h, int channels, int bits)
{
    LmvBitmap img;
    EXPECT_TRUE(img.allocate(w, h, channels, bits, LmvBitmap::Fill::None));
    for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < img.stride; ++i)
            img.row(y)[i] = uint8_t(i * 13 + size_t(y) * 7);
    return img;
}

// The source layouts and the bits asked that need a new frame, each with no profile and with a
// usable one (the 8-bit three-sample case converts while it widens; the others convert first).
TEST(WorkingLayoutMemory, ARefusedWorkingCopyFailsThePictureAndLeavesItAsItWas)
{
    struct Layout {
        int channels, bitsIn, bitsOut;
    };
    const std::vector<uint8_t> srgb = lmv::imageio::builtinSrgbProfile();
    ASSERT_FALSE(srgb.empty());
    for (const Layout& l : {Layout{3, 8, 8}, Layout{3, 8, 16}, Layout{3, 16, 8}, Layout{3, 16, 16}, Layout{4, 8, 16},
                            Layout{4, 16, 8}})
        for (const bool profiled : {false, true}) {
            SCOPED_TRACE(testing::Message() << l.channels << " channels " << l.bitsIn << " -> " << l.bitsOut
                                            << (profiled ? ", profiled" : ""));
            const int w = 123, h = 17;
            const LmvBitmap src = Picture(w, h, l.channels, l.bitsIn);
            LmvBitmap img = src;
            std::string error;
            refusedSize = size_t(w) * h * 4 * (l.bitsOut / 8);
            const bool made = BitmapUtils::toSRGBA(img, profiled ? srgb : std::vector<uint8_t>(), l.bitsOut, error);
            refusedSize = 0;
            EXPECT_FALSE(made);
            EXPECT_EQ(error, "image too large");
            EXPECT_EQ(img.channels, src.channels);
            EXPECT_EQ(img.bitsPerSample, src.bitsPerSample);
            // A profiled picture may be converted in place before its copy is asked for: its
            // callers drop a failed picture, so only the layout is looked at then.
            if (!profiled) {
                EXPECT_TRUE(img.width == src.width && img.height == src.height && img.pixels.size() == src.pixels.size() &&
                        std::equal(img.pixels.begin(), img.pixels.end(), src.pixels.begin()))
                << "the picture was changed by the failed conversion";
            }
        }
}

}  // namespace
