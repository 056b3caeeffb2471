// The engine-resized copy of a picture (fitted into a box, or cropped to fill it): its size for
// each shape of picture and box, and a picture or box without pixels refused, fitted or filled.
#include "BitmapUtils.h"
#include "PlatformObjectFixture.h"
#include "StackedCorrection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace fixture;

TEST(EngineResize, TheCopyHasTheSizeOfItsBoxAndNoPixelsAreRefused)
{
    LibraryFolder libs;
    LMVPlatformImpl* platform = create(libs.path());
    ASSERT_NE(platform, nullptr);
    std::vector<uint8_t> pixels(size_t(300) * 200 * 3, 90);
    const struct {
        int sw, sh, bw, bh;
        bool fill;
        bool made;
        int w, h;
    } cases[] = {
        {300, 200, 150, 150, false, true, 150, 100},  // wider than the box: its width
        {200, 300, 150, 150, false, true, 100, 150},  // taller: its height
        {300, 200, 100, 200, false, true, 150, 100},  // a tall box turns to the picture's shape
        {300, 200, 150, 150, true, true, 150, 150},   // filled: the box itself
        {300, 200, 90, 60, true, true, 90, 60},
        {300, 1, 30, 30, false, false, 0, 0},  // fitted to no row
        {0, 200, 150, 150, false, false, 0, 0},
        {300, 0, 150, 150, false, false, 0, 0},
        {0, 200, 150, 150, true, false, 0, 0},
        {300, 0, 150, 150, true, false, 0, 0},
        {300, 200, 0, 150, false, false, 0, 0},
        {300, 200, 150, 0, false, false, 0, 0},
        {300, 200, 0, 150, true, false, 0, 0},
        {300, 200, 150, 0, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " into " + std::to_string(c.bw) + "x" +
                     std::to_string(c.bh) + (c.fill ? " filled" : " fitted"));
        LMVIMAGE src{};
        src.width = c.sw;
        src.height = c.sh;
        src.stride = c.sw * 3;
        src.format = LMV_PF_RGB8;
        src.data = pixels.data();
        LMVIMAGE dst{};
        EXPECT_EQ(allocLmvResized(&src, &dst, c.bw, c.bh, c.fill, platform), c.made);
        if (c.made) {
            EXPECT_EQ(dst.width, c.w);
            EXPECT_EQ(dst.height, c.h);
            EXPECT_EQ(dst.stride, c.w * 3);
            ASSERT_NE(dst.data, nullptr);
            // A flat picture stays flat.
            const auto* d = static_cast<const uint8_t*>(dst.data);
            EXPECT_EQ(d[0], 90);
            EXPECT_EQ(d[size_t(dst.stride) * (dst.height - 1) + size_t(dst.width - 1) * 3], 90);
        } else {
            EXPECT_EQ(dst.data, nullptr);
        }
        std::free(dst.data);
    }
    platform->Release();
}

// A resized copy that cannot be made (no engine to make it) is a failure, and the output is left
// as it was.
TEST(EngineResize, AResizedCopyWithoutAnEngineFails)
{
    LmvBitmap bitmap;
    ASSERT_TRUE(bitmap.allocate(8, 6, 3, 8));
    LmvBitmap out;
    EXPECT_FALSE(BitmapUtils::createLMVResizedBitmap(bitmap, 4, 3, false, nullptr, out));
    EXPECT_TRUE(out.pixels.empty());
    EXPECT_FALSE(BitmapUtils::createLMVResizedBitmap(bitmap, 4, 3, true, nullptr, out));
    EXPECT_TRUE(out.pixels.empty());
}
