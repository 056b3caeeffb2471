// The JPEG bands on the program's kept work threads, and on the calling thread when no thread can
// be had: the file and the pixels are those of the coding and the decode in one piece. A band of
// a decode that waits for the walk to its start must never be run before the walk.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Codecs.h"
#include "ImageIO.h"
#include "TempDir.h"
#include "../../../engine/WorkPool.h"
#include "../../../engine/tests/refused_threads.h"

namespace io = lmv::imageio;

namespace {

// Grain over blocks of different brightness, rows that end inside a block row.
io::Image Grainy(int w, int h)
{
    io::Image img;
    EXPECT_TRUE(img.allocate(w, h, 3, 8));
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> grain(-40, 40);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = ((x / 24 + y / 40) % 5) * 50 + 20 + grain(rng);
                img.row(y)[size_t(x) * 3 + size_t(c)] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
    return img;
}

std::vector<uint8_t> Coded(const io::Image& image, int bands)
{
    io::PixelBuffer out;
    std::string error;
    io::WriteOptions options;
    EXPECT_TRUE(io::detail::writeJpegInBands(image, options, bands, out, error)) << error;
    return std::vector<uint8_t>(out.begin(), out.end());
}

io::Image Decoded(const std::string& path, int bands)
{
    io::Image image;
    io::SourceInfo info;
    std::string error;
    EXPECT_TRUE(io::detail::readJpegInBands(path, image, info, error, false, bands)) << error;
    return image;
}

bool SamePixels(const io::Image& a, const io::Image& b)
{
    if (a.width != b.width || a.height != b.height || a.channels != b.channels)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (std::memcmp(a.row(y), b.row(y), size_t(a.width) * a.bytesPerPixel()) != 0)
            return false;
    return true;
}

TEST(JpegBandThreads, KeptOrRefusedThreadsGiveTheFileAndPixelsOfOnePiece)
{
    TempDir dir;
    const io::Image image = Grainy(1003, 997);
    const std::vector<uint8_t> whole = Coded(image, 1);
    ASSERT_FALSE(whole.empty());
    const std::string path = dir.path + "/grain.jpg";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(whole.data(), 1, whole.size(), f), whole.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    const io::Image one = Decoded(path, 1);
    enum How { Started, Kept, Refused };
    for (How how : {Started, Kept, Refused}) {
        if (how == Kept)
            LmvWorkKeepThreads();
        if (how == Refused && !kThreadsCanBeRefused)
            continue;
        for (int bands : {2, 5, 9}) {
            SCOPED_TRACE(testing::Message() << bands << " bands, "
                                            << (how == Started ? "started" : how == Kept ? "kept" : "refused")
                                            << " threads");
            std::vector<uint8_t> coded;
            io::Image decoded;
            const int fromStart = io::testing::jpegBandsReadFromTheirStart();
            if (how == Refused) {
                RefusedPoolThreads refused;
                coded = Coded(image, bands);
                decoded = Decoded(path, bands);
            } else {
                coded = Coded(image, bands);
                decoded = Decoded(path, bands);
            }
            EXPECT_TRUE(coded == whole);
            EXPECT_TRUE(SamePixels(decoded, one));
            // Every band but the first started on its own rows, after the walk to them.
            EXPECT_EQ(io::testing::jpegBandsReadFromTheirStart() - fromStart, bands - 1);
        }
    }
}

}  // namespace
