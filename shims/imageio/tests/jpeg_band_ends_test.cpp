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

namespace {

// One band, none, or rows handed over as they come: the file is coded in one piece, nothing joined.
TEST(JpegBandEnds, OneBandOrRowsAsTheyComeAreCodedInOnePiece)
{
    io::Image image;
    ASSERT_TRUE(image.allocate(320, 256, 3, 8));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width * 3; ++x)
            image.row(y)[size_t(x)] = uint8_t(x * 5 + y * 3);
    io::WriteOptions options;
    io::PixelBuffer whole;
    std::string error;
    ASSERT_TRUE(io::detail::writeJpegInBands(image, options, 1, whole, error)) << error;
    const struct {
        int bands;
        bool rowsReady;
    } cases[] = {{1, false}, {0, false}, {-3, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bands << " bands" << (c.rowsReady ? ", rows as they come" : ""));
        io::WriteOptions o = options;
        if (c.rowsReady)
            o.rowsReady = [](int rows) { return rows; };  // every row final already
        const int joined = io::testing::jpegBandsJoined();
        io::PixelBuffer out;
        ASSERT_TRUE(io::detail::writeJpegInBands(image, o, c.bands, out, error)) << error;
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin(), out.end()));
        EXPECT_EQ(io::testing::jpegBandsJoined(), joined);
    }
}

}  // namespace
