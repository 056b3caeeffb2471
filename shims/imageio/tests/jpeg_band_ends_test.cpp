// Unless a test asks for walking, each band's data end is told by the next band's first row: a
// save never decodes its own bands again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"

namespace io = lmv::imageio;

namespace {

TEST(JpegBandEnds, EachBandsEndIsToldByTheNextBandUnlessWalkingIsAsked)
{
    // Smooth rows of changing brightness: each band's first row shows where the band before ended.
    io::Image image;
    ASSERT_TRUE(image.allocate(640, 480, 3, 8));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < 3; ++c)
                image.row(y)[size_t(x) * 3 + size_t(c)] = uint8_t((x / 7 + y / 5 + c * 40) & 0xFF);
    io::WriteOptions options;
    options.jpegQuality = 90;
    io::PixelBuffer whole, banded;
    std::string error;
    ASSERT_TRUE(io::detail::writeJpegInBands(image, options, 1, whole, error)) << error;
    const int joined = io::testing::jpegBandsJoined(), walked = io::testing::jpegBandEndsWalked();
    ASSERT_TRUE(io::detail::writeJpegInBands(image, options, 4, banded, error)) << error;
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), banded.begin(), banded.end()));
    EXPECT_EQ(io::testing::jpegBandsJoined(), joined + 1);
    EXPECT_EQ(io::testing::jpegBandEndsWalked(), walked);
}

}  // namespace
