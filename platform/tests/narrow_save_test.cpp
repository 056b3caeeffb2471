// A save that drops the alpha channel packs each row into three samples a pixel in place: on a
// picture one to three pixels wide a row's packed end reaches the next row's unread pixels, so
// every pixel of every row must come out as it went in.
#include "PlatformObjectFixture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace fixture;

namespace {

// Every sample of the picture differs from its neighbours, so a sample moved by one shows.
lmv::imageio::Image distinctPicture(int w, int h, int channels, int bits)
{
    lmv::imageio::Image img;
    img.allocate(w, h, channels, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v = 40 + 37 * c + 11 * x + 23 * y;
                if (bits == 8)
                    img.row(y)[channels * x + c] = uint8_t(c == 3 ? 255 : v);
                else
                    reinterpret_cast<uint16_t*>(img.row(y))[channels * x + c] =
                        uint16_t(c == 3 ? 65535 : v * 257 + 3 * c + 1);
            }
    return img;
}

std::vector<uint8_t> rowsOf(const lmv::imageio::Image& img)
{
    std::vector<uint8_t> out;
    const size_t rowBytes = size_t(img.width) * img.channels * (img.bitsPerSample / 8);
    for (int y = 0; y < img.height; ++y)
        out.insert(out.end(), img.row(y), img.row(y) + rowBytes);
    return out;
}

}  // namespace

// An opaque source (three samples, or four with an alpha channel that is all opaque) saved to a
// type that keeps no alpha, with a request that changes nothing: the file holds the source's
// pixels, whatever the width and the depth.
TEST(NarrowSave, EveryRowOfANarrowPictureKeepsItsPixels)
{
    LibraryFolder libs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int w, h, bits;
        const char* out;
    } cases[] = {{1, 5, 8, "tif"}, {2, 3, 8, "tif"}, {3, 2, 8, "tif"},  {1, 4, 16, "tif"},
                 {3, 3, 16, "tif"},    {5, 2, 8, "tif"}, {1, 6, 8, "png"}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string tag = std::to_string(c.w) + "x" + std::to_string(c.h) + "/" + std::to_string(c.bits);
        const std::string source = dir.filePath(QString::fromStdString("in" + std::to_string(n) + ".png")).toStdString();
        const std::string target =
            dir.filePath(QString::fromStdString("out" + std::to_string(n++) + "." + std::string(c.out))).toStdString();
        const lmv::imageio::Image picture = distinctPicture(c.w, c.h, 3, c.bits);
        std::string error;
        ASSERT_TRUE(lmv::imageio::writeImage(source, picture, lmv::imageio::FileType::Png, {}, error)) << error;
        Owned p{create(libs.path())};
        Request r;
        LMVSaveSettings settings{};
        settings.fJpegQuality = 1.0f;
        ASSERT_EQ(p->ProcessImageFromPath(source.c_str(), target.c_str(), &r.stack, false, &settings, &r.crop, true,
                                          "", nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr, nullptr),
                  LMVSTATUS_OK)
            << tag;
        lmv::imageio::Image written;
        ASSERT_TRUE(lmv::imageio::readImage(target, written, error)) << tag << ": " << error;
        ASSERT_EQ(written.width, c.w) << tag;
        ASSERT_EQ(written.height, c.h) << tag;
        ASSERT_EQ(written.channels, 3) << tag;
        ASSERT_EQ(written.bitsPerSample, c.bits) << tag;
        EXPECT_EQ(rowsOf(written), rowsOf(picture)) << tag;
    }
}
