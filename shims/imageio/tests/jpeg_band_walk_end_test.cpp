// The walk for the bands' starts reads a small file's data to within a few bytes of their end:
// a band whose rows begin there is still decoded from its own rows, to the pixels of one piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"
#include "JpegFileWriter.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

// Grey, flat 8 x 8 blocks of random brightness: each block is its DC code and an end of block,
// so a row of groups is a few bits and the last bands begin in the data's last bytes.
std::string FlatBlocks(const std::string& dir, int w, int h, unsigned seed)
{
    const std::string path =
        dir + "/" + std::to_string(w) + "x" + std::to_string(h) + "-" + std::to_string(seed) + ".jpg";
    JpegFileWriter writer(path, w, h, 1);
    std::mt19937 rng(seed);
    std::vector<int> blocks(size_t((w / 8) * (h / 8)));
    for (int& b : blocks)
        b = int(rng() % 256);
    writer.writeRows([&](int y, uint8_t* row) {
        for (int x = 0; x < w; ++x)
            row[x] = uint8_t(blocks[size_t((y / 8) * (w / 8) + x / 8)]);
    });
    return path;
}

TEST(JpegBandWalk, BandsBeginningInTheDatasLastBytesAreDecodedFromTheirOwnRows)
{
    TempDir dir;
    const struct Case {
        int width, height;
        unsigned seed;
        int bands;
    } cases[] = {
        {8, 40, 4, 2}, {8, 48, 4, 2}, {8, 48, 5, 3}, {8, 48, 5, 4}, {8, 56, 5, 3},
        {8, 64, 8, 4}, {8, 72, 5, 3}, {8, 72, 8, 3}, {16, 56, 5, 4},
        // Bands whose rows begin well before the end, for comparison.
        {64, 256, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", seed " + std::to_string(c.seed) +
                     ", " + std::to_string(c.bands) + " bands");
        const std::string path = FlatBlocks(dir.path, c.width, c.height, c.seed);
        io::Image whole, banded;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::detail::readJpegInBands(path, whole, info, error, false, 1)) << error;
        const int fromStart = io::testing::jpegBandsReadFromTheirStart();
        ASSERT_TRUE(io::detail::readJpegInBands(path, banded, info, error, false, c.bands)) << error;
        // Every band but the first, which has no rows before it.
        EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, c.bands - 1);
        ASSERT_EQ(banded.pixels.size(), whole.pixels.size());
        for (int y = 0; y < whole.height; ++y)
            ASSERT_EQ(std::memcmp(banded.row(y), whole.row(y), size_t(whole.width) * whole.bytesPerPixel()), 0)
                << "row " << y;
    }
}

}  // namespace
