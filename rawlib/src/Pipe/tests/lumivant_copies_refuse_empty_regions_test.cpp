// The correction engine's copies out of the pipe refuse a region with no rows or no columns (a
// region whose last row or column lies before its first), in both forms, and hand out no buffer
// for it; a tile's copy refuses a size larger than the tile's padded image.
#include "Asset/LumivantAsset.h"
#include "Pipe/LumivantFilter.h"
#include "Utilities/Image/BImage.h"
#include "PipeTestFilters.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(LumivantCopies, ARegionWithoutRowsOrColumnsIsRefusedInBothForms)
{
    const struct
    {
        const char* what;
        int x1, y1, x2, y2;
    } cases[] = {
        {"no rows", 10, 20, 30, 19},
        {"no columns", 10, 20, 9, 40},
        {"neither", 10, 20, 9, 19},
        {"rows backwards", 10, 20, 30, 5},
        {"columns backwards", 10, 20, 2, 40},
        {"the default, empty region", 0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LVCallerData_tag caller; // no tiles: nothing may be read for an empty region
        caller.x1 = c.x1;
        caller.y1 = c.y1;
        caller.x2 = c.x2;
        caller.y2 = c.y2;
        lvclassic::LUMIVANTIMAGEBLOB blob{};
        EXPECT_EQ(LumivantFilter::copyToLmvImage(&blob, caller), -1);
        EXPECT_EQ(blob.pData, nullptr);
        std::free(blob.pData);
        lvclassic::LumivantImageTransfer planes{};
        EXPECT_EQ(LumivantFilter::copyToLmvImage(&planes, caller), -1);
        EXPECT_EQ(planes.pRed, nullptr);
        EXPECT_EQ(planes.pGreen, nullptr);
        EXPECT_EQ(planes.pBlue, nullptr);
        LumivantFilter::freePlanes(&planes);
    }
}

// A tile's copy takes its active size and border from the caller; more than the padded image
// holds is refused before a byte is copied, up to exactly what it holds is copied.
TEST(LumivantCopies, ATilesCopyTakesNoMoreThanItsPaddedImage)
{
    pipetest::ensurePipeEnvironment(4);
    BImage image(1, 40, 30, 3, 2, true, 4); // 48 x 38 padded
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                pipetest::px(&image, x, y, c) = uint16_t(100 * c + 3 * x + y);
    const struct
    {
        const char* what;
        int w, h, border;
        int result;
    } cases[] = {
        {"the whole padded image", 40, 30, 4, 0},
        {"a column more", 41, 30, 4, -1},
        {"a row more", 40, 31, 4, -1},
        {"a wider border", 40, 30, 5, -1},
        {"less than the image", 20, 10, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lvclassic::LumivantImageTransfer t{};
        EXPECT_EQ(LumivantFilter::copyToLmvImage(&t, &image, QSize(c.w, c.h), c.border), c.result);
        if (c.result == 0) {
            ASSERT_NE(t.pGreen, nullptr);
            EXPECT_EQ(t.iWidth, c.w + 2 * c.border);
            EXPECT_EQ(t.iHeight, c.h + 2 * c.border);
            if (c.border == 4) { // the tile's own pad: the buffer is its padded image
                const auto* green = reinterpret_cast<const uint16_t*>(t.pGreen + ptrdiff_t(4 + 2) * t.iStride);
                EXPECT_EQ(green[4 + 3], pipetest::px(&image, 3, 2, 1));
            }
        } else {
            EXPECT_EQ(t.pRed, nullptr);
        }
        LumivantFilter::freePlanes(&t);
    }
}

} // namespace
