// The engine's red-eye block (always empty) and the bicubic B-spline scaler beside it.
#include "re.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RedEyeBlock, FindsNothingAndChangesNothing)
{
    std::vector<uint8_t> image(30 * 20 * 3, 77);
    image[100] = 250;
    const std::vector<uint8_t> before = image;
    DOCREBLOCK *block = PrecalcRedEye(30, 20, 90, 3, image.data(), 0, 0, 0, nullptr, 2);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->iResult, 0u);
    ASSERT_TRUE(block->pEyes);
    EXPECT_EQ(block->pEyes->pNext, block->pEyes) << "empty list: the head points to itself";
    EXPECT_EQ(block->pEyes->pPrev, block->pEyes);
    EXPECT_EQ(RemoveRedEye(block, 30, 20, 90, 3, image.data(), 2), 1);
    EXPECT_EQ(image, before);
    ReleaseDOCREBLOCK(block);
    ReleaseDOCREBLOCK(nullptr);
}

TEST(BiCubic, SplineWeights)
{
    EXPECT_DOUBLE_EQ(BiCubicR(0), 4.0 / 6);
    EXPECT_DOUBLE_EQ(BiCubicR(1), 1.0 / 6);
    EXPECT_DOUBLE_EQ(BiCubicR(-1), 1.0 / 6);
    EXPECT_DOUBLE_EQ(BiCubicR(2), 0.0);
    EXPECT_DOUBLE_EQ(BiCubicR(-2), 0.0);
    for (double t : {0.1, 0.37, 0.5, 0.9})
        EXPECT_NEAR(BiCubicR(-1 - t) + BiCubicR(-t) + BiCubicR(1 - t) + BiCubicR(2 - t), 1.0, 1e-12) << t;
}

TEST(BiCubic, SameSizeBlursWithOneFourOne)
{
    // One row; at integer positions the weights are 1/6, 4/6, 1/6 along each axis (rows too,
    // all equal here), the border sample repeated.
    const std::vector<uint8_t> src = {0, 0, 0, 60, 60, 60, 120, 120, 120, 180, 180, 180};
    std::vector<uint8_t> dst(src.size());
    BiCubicScale(const_cast<uint8_t *>(src.data()), 4, 1, 12, 3, dst.data(), 4, 1, 12);
    // Truncation of a floating sum: an exact 10 may come out as 9.
    EXPECT_NEAR(dst[0], (0 * 5 + 60) / 6.0, 1.0);
    EXPECT_NEAR(dst[3], (0 + 4 * 60 + 120) / 6.0, 1.0);
    EXPECT_NEAR(dst[6], (60 + 4 * 120 + 180) / 6.0, 1.0);
    EXPECT_NEAR(dst[9], (120 + 5 * 180) / 6.0, 1.0);
    EXPECT_NE(dst, src) << "not a copy";
}

TEST(BiCubic, FourThreadsEqualOne)
{
    const int sw = 37, sh = 29, dw = 81, dh = 47;
    std::vector<uint8_t> src(sw * sh * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 13 % 256);
    std::vector<uint8_t> one(dw * dh * 4, 0), four(dw * dh * 4, 0);
    BiCubicScale(src.data(), sw, sh, sw * 4, 4, one.data(), dw, dh, dw * 4);
    EXPECT_EQ(BiCubicScaleMT(src.data(), sw, sh, sw * 4, 4, four.data(), dw, dh, dw * 4), 0);
    EXPECT_EQ(one, four);
}

} // namespace
