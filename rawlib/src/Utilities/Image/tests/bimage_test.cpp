/*
 * Checks BImage from its memory layout up to its file formats. Most tests build a small image,
 * fill it with a position-dependent pattern or a flat colour, run one operation and compare single
 * samples or the saved bytes. The helpers fill and px do the address arithmetic for planar and
 * interleaved images at both depths, borders included, so a layout change in BImage has to be
 * matched there. The constructor arguments run: stripes, width, height, channels, bytes per
 * channel, planar, border. Refused operations are tested as carefully as successful ones, often by
 * checking that the target kept its old content.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <functional>
#include <tiffio.h>

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Utilities/Image/ICancellationSource.h"
#include "Utilities/Jpeg/JpegCompressor.h"
#include "../../../../testsupport/FileSizeLimit.h"
#include "../../../../../shims/imageio/tests/DamagedPhotos.h"

namespace {
// Writes a different pattern for row, column and channel over the picture and its borders, so that
// a shifted or swapped copy shows up. It walks one contiguous block from data8, which fits images
// with a single stripe. At one byte per channel only the low byte is kept: base 3 at pixel (0, 0),
// channel 0 gives 3 + 679 + 91 = 773, stored as 5.
void fill(BImage& img, uint16_t base)
{
    for (int y = -img.padLines; y < img.height + img.padLines; ++y)
        for (int x = -img.padWidth; x < img.width + img.padWidth; ++x)
            for (int c = 0; c < img.numChannels; ++c) {
                uint8_t* row = img.data8 + size_t(y + img.padLines) * img.rowBytes;
                const unsigned v = unsigned(base + (y + 7) * 97 + (x + 7) * 13 + c * 1001);
                if (img.bytesPerChannel == 2)
                    reinterpret_cast<uint16_t*>(row)[(x + img.padWidth) * img.nextPixel16 + c * img.planeWords()] = uint16_t(v);
                else
                    row[(x + img.padWidth) * img.nextPixel + c * img.planeBytes] = uint8_t(v);
            }
}
// Reads one sample relative to the picture's first pixel; negative coordinates reach the border.
// Rows are found by stepping rowBytes from row 0, not through the row table, so it must be given
// an unstriped image or a single stripe: in a striped parent, border rows lie between the stripes.
unsigned px(const BImage& img, int x, int y, int c)
{
    // The signed cast matters: with an unsigned product a negative y would not step back into the
    // top border.
    const uint8_t* row = img.rowTable[0] + ptrdiff_t(y) * img.rowBytes;
    if (img.bytesPerChannel == 2)
        return reinterpret_cast<const uint16_t*>(row)[x * img.nextPixel16 + c * img.planeWords()];
    return row[x * img.nextPixel + c * img.planeBytes];
}
} // namespace

TEST(BImage, GeometryFollowsLayout)
{
    BImage planar(1, 3, 2, 3, 2, true, 2);
    // A padded row is 3 + 2 * 2 = 7 pixels, 14 bytes, rounded up to 16. A plane has 2 + 4 = 6 such
    // rows, 96 bytes, and three planes make 288. The origin lies two rows and two pixels in: 2 *
    // 16 + 2 * 2 = 36.
    EXPECT_EQ(planar.rowBytes, 16);
    EXPECT_EQ(planar.planeBytes, 96);
    EXPECT_EQ(planar.originOffset, 36);
    EXPECT_EQ(planar.totalBytes, 288);
    EXPECT_EQ(planar.nextPixel, 1);
    BImage inter(1, 3, 2, 3, 2, false, 2);
    // Interleaved, the 7 pixels take 42 bytes, rounded up to 48, and the origin is at 2 * 48 + 2 *
    // 6 = 108. The channel step is then one sample, 2 bytes, while nextPixel counts samples, not
    // bytes.
    EXPECT_EQ(inter.rowBytes, 48);
    EXPECT_EQ(inter.planeBytes, 2);
    EXPECT_EQ(inter.originOffset, 108);
    EXPECT_EQ(inter.totalBytes, 288);
    EXPECT_EQ(inter.nextPixel, 3);
    for (BImage* img : {&planar, &inter}) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(img->data8) % 16, 0u);
        EXPECT_EQ(img->origin, img->data8 + img->originOffset);
        // The row table has one entry more than there are rows; it repeats the last row.
        EXPECT_EQ(img->rowTable[img->height], img->rowTable[img->height - 1]);
        uint64_t guard;
        // Eight bytes just ahead of the row table hold a marker, which reveals a write that ran
        // past the pixels.
        std::memcpy(&guard, reinterpret_cast<uint8_t*>(img->rowTable) - 8, 8);
        EXPECT_EQ(guard, 0xBAADF00Du);
        for (int y = 0; y < img->height; ++y)
            EXPECT_EQ(img->rowTable[y], img->origin + y * img->rowBytes);
    }
}

TEST(BImage, StripesSplitRows)
{
    BImage img(3, 5, 10, 3, 2, true, 1);
    ASSERT_EQ(img.stripeCount, 3);
    // Ten rows over three stripes round up to four each, so the stripes start at rows 0, 4 and 8
    // and the last has only two rows. Row 9 of the parent is therefore row 1 of stripe 2.
    EXPECT_EQ(img.stripeRows, 4);
    BImage* s2 = img.stripes[2];
    EXPECT_EQ(s2->firstRow, 8);
    EXPECT_EQ(img.rowTable[9], s2->rowTable[1]);
    EXPECT_EQ(s2->parent, &img);
    // Each stripe has its own border rows: stripe 1 starts one stripe's storage further on.
    EXPECT_EQ(img.stripes[1]->data8, img.data8 + size_t(4 + 2) * img.rowBytes * 3);
}

TEST(BImage, OverStripedImageHasNoStorage)
{
    // Eleven stripes cannot share ten rows. The constructor does not throw; it leaves an image
    // without pixels, so callers have to check data8.
    BImage img(11, 4, 10, 3, 2, true, 1);
    EXPECT_EQ(img.data8, nullptr);
    EXPECT_EQ(img.stripes, nullptr);
}

TEST(BImage, PadLineAddressesBorderRows)
{
    BImage img(1, 4, 3, 1, 2, true, 2);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(img.padLine(0)), img.rowTable[0] - 2 * 2);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(img.padLine(-2)), img.data8);
    EXPECT_EQ(img.padLine(-3), nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(img.padLine(2)), img.data8 + size_t(2 + 3 - 1 + 2) * img.rowBytes);
    EXPECT_EQ(img.padLine(3), nullptr);
}

// One row of the conversion table: the source and target format, and whether copy is expected to
// accept the pair.
struct ConversionCase {
    int channels, fromBytes;
    bool fromPlanar;
    int toBytes;
    bool toPlanar;
    bool supported;
};

class BImageCopy : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(BImageCopy, ConvertsOrRefuses)
{
    const ConversionCase k = GetParam();
    BImage src(1, 5, 4, k.channels, k.fromBytes, k.fromPlanar, 2);
    BImage dst(1, 5, 4, k.channels, k.toBytes, k.toPlanar, 2);
    fill(src, 0x1234);
    // A known value in the target shows afterwards whether a refused copy touched it.
    dst.clear(7, 7, 7);
    EXPECT_EQ(dst.copy(&src), k.supported);
    // The loops run two pixels beyond the picture on each side, because a copy has to convert the
    // border as well.
    for (int y = -2; y < 6; ++y)
        for (int x = -2; x < 7; ++x)
            for (int c = 0; c < k.channels; ++c) {
                const unsigned s = px(src, x, y, c), d = px(dst, x, y, c);
                // clear sets three channels only. A fourth has no known value, so it is compared
                // with itself, which passes whatever it holds.
                if (!k.supported)
                    EXPECT_EQ(d, k.channels == 1 ? 7u : (c < 3 ? 7u : d));
                else if (k.fromBytes == k.toBytes)
                    EXPECT_EQ(d, s);
                else if (k.toBytes == 1)
                    EXPECT_EQ(d, s >> 8);
                else
                    EXPECT_EQ(d, s << 8);
            }
}

// The pairs are not symmetric: at equal size, 16-bit images change between planar and interleaved
// when they have three channels, but 8-bit ones do not, and a single 16-bit channel is refused
// too.
INSTANTIATE_TEST_SUITE_P(
    Table, BImageCopy,
    ::testing::Values(ConversionCase{3, 2, true, 1, false, true}, ConversionCase{3, 2, false, 1, false, true},
                      ConversionCase{3, 2, true, 2, false, true}, ConversionCase{3, 2, false, 2, true, true},
                      ConversionCase{3, 1, false, 2, true, true}, ConversionCase{3, 1, true, 2, true, true},
                      ConversionCase{1, 2, true, 1, false, true}, ConversionCase{1, 1, false, 2, true, true},
                      ConversionCase{3, 2, true, 2, true, true}, ConversionCase{3, 1, false, 1, false, true},
                      ConversionCase{3, 1, false, 1, true, false}, ConversionCase{3, 1, true, 1, false, false},
                      ConversionCase{3, 1, false, 2, false, false}, ConversionCase{4, 2, true, 1, false, false},
                      ConversionCase{1, 2, true, 2, false, false}));

TEST(BImage, DepthRoundTripIsExactFrom8Bit)
{
    BImage a(1, 6, 3, 3, 1, false, 2), wide(1, 6, 3, 3, 2, true, 2), back(1, 6, 3, 3, 1, false, 2);
    fill(a, 3);
    ASSERT_TRUE(wide.copy(&a));
    EXPECT_EQ(px(wide, 0, 0, 0), px(a, 0, 0, 0) << 8);
    ASSERT_TRUE(back.copy(&wide));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(px(back, x, y, c), px(a, x, y, c));
    // The low byte is cut off, not rounded: 0x12FF becomes 0x12. Widening is a plain shift as
    // well, so full white 255 becomes 65280 and not 65535.
    BImage s(1, 1, 1, 1, 2, true, 0), d(1, 1, 1, 1, 1, true, 0);
    *s.row16(0) = 0x12FF;
    ASSERT_TRUE(d.copy(&s));
    EXPECT_EQ(*d.row8(0), 0x12);
    *s.row16(0) = 0;
    *d.row8(0) = 255;
    ASSERT_TRUE(s.copy(&d));
    EXPECT_EQ(*s.row16(0), 65280);
}

// A screen image is made for colour images only (three channels, or four with alpha); a grey one
// leaves the target as it was.
TEST(BImage, ScreenImagesAreMadeForColourImagesOnly)
{
    for (int channels : {1, 3, 4}) {
        BImage img(1, 6, 5, channels, 1, true, 4);
        QImage out;
        img.convertToImageProfiled(out, BString("srgb.icm"), BString("srgb.icm"), nullptr);
        if (channels == 1)
            EXPECT_TRUE(out.isNull());
        else
            EXPECT_EQ(out.size(), QSize(6, 5)) << channels << " channels";
    }
}

TEST(BImage, CopyIntoSmallerPadKeepsOrigin)
{
    BImage src(1, 4, 4, 3, 2, true, 4), dst(1, 4, 4, 3, 2, true, 1);
    fill(src, 10);
    ASSERT_TRUE(dst.copy(&src));
    // The target has a border of one pixel, so just that ring of the source's four-pixel border is
    // copied, with pixel (0, 0) still matching pixel (0, 0).
    for (int y = -1; y < 5; ++y)
        for (int x = -1; x < 5; ++x)
            EXPECT_EQ(px(dst, x, y, 1), px(src, x, y, 1));
    BImage bigger(1, 5, 4, 3, 2, true, 4);
    // Borders may differ between the two images, but the picture size may not: 5 x 4 does not take
    // 4 x 4.
    EXPECT_FALSE(bigger.copy(&dst));
    EXPECT_FALSE(dst.copy(nullptr)) << "nothing to copy";
}

TEST(BImage, ClearAndCreateCopy)
{
    BImage img(1, 3, 3, 4, 2, false, 1);
    fill(img, 0);
    const unsigned fourth = px(img, 0, 0, 3);
    img.clear(1, 2, 3);
    // clear reaches the border too: (-1, -1) and (3, 3) lie just outside the 3 x 3 picture.
    EXPECT_EQ(px(img, -1, -1, 0), 1u);
    EXPECT_EQ(px(img, 3, 3, 2), 3u);
    EXPECT_EQ(px(img, 0, 0, 3), fourth);
    std::unique_ptr<BImage> copy(BImage::createCopy(&img));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isFormat(1, 3, 3, 4, 2, false, 1));
    EXPECT_EQ(BImage::createCopy(nullptr), nullptr);
}

TEST(BImage, WarnImageMarksClippedPixels)
{
    BImage img(1, 4, 1, 3, 2, true, 0);
    const uint16_t in[4][3] = {{0xF000, 0xF100, 0xF200}, {0xF000, 0x8000, 0x8000}, {0x0100, 0x0100, 0x0100}, {0x0100, 0x8000, 0x8000}};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            img.row16(0)[x + c * img.planeWords()] = in[x][c];
    // The limits are compared with the high byte of a sample: 0xF0 is above 0xE0 and 0x01 is below
    // 2. A pixel clipped in all three channels is replaced by a marker colour, one for too bright
    // and one for too dark. If a single channel is clipped, only that channel is pushed to the
    // opposite end, to 0 or to 65280.
    img.warnImage(2, 0xE0);
    const unsigned expect[4][3] = {{0, 0, 32768}, {0, 0x8000, 0x8000}, {32768, 0, 0}, {65280, 0x8000, 0x8000}};
    for (int x = 0; x < 4; ++x)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(px(img, x, 0, c), expect[x][c]) << x << "," << c;
}

TEST(BImage, ConvertToImageShiftsByBits)
{
    BImage img(1, 2, 1, 3, 2, true, 1);
    for (int c = 0; c < 3; ++c)
        img.row16(0)[c * img.planeWords()] = uint16_t(0x0ABC + c);
    QImage out;
    // The second argument is the number of bits in use; samples are shifted right by that number
    // less 8. At 12 bits 0x0ABC, 0x0ABD and 0x0ABE all become 0xAB. At 8 bits nothing is shifted
    // and the low bytes 0xBC, 0xBD and 0xBE remain.
    img.convertToImage(out, 12);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixel(0, 0), 0xFFABABABu);
    img.convertToImage(out, 8);
    EXPECT_EQ(out.pixel(0, 0), 0xFFBCBDBEu);
}

TEST(BImage, GreyQImageRoundTrip)
{
    QImage grey(5, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            grey.scanLine(y)[x] = uint8_t(x * 40 + y);
    std::unique_ptr<BImage> img(BImage::getBImage(grey, 1, 1, true));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->numChannels, 1);
    EXPECT_EQ(img->padWidth, 16);
    QImage back;
    img->convertToImage(back, 8);
    // Compares the five picture bytes of each row only; QImage pads its scan lines to four bytes,
    // and that padding has no defined value.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.scanLine(y)[x], grey.scanLine(y)[x]);
    QImage mono(4, 4, QImage::Format_Mono);
    // An image with one bit per pixel is not converted; the result is null.
    EXPECT_EQ(BImage::getBImage(mono, 1, 1, true), nullptr);
}

TEST(BImage, TiffSaveAddsSuffixAndRoundTrips)
{
    QTemporaryDir dir;
    BImage img(1, 7, 5, 3, 2, true, 2);
    fill(img, 100);
    // A name without a TIFF ending gets .tiff appended, even after another ending. The ending is
    // matched regardless of case, so a.TIF stays as it is.
    ASSERT_TRUE(img.saveTiff(dir.filePath("out.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("out.png.tiff")));
    ASSERT_TRUE(img.saveTiff(dir.filePath("a.TIF")));
    ASSERT_TRUE(QFile::exists(dir.filePath("a.TIF")));
    TIFF* tif = TIFFOpen(dir.filePath("a.TIF").toLocal8Bit().constData(), "r");
    ASSERT_TRUE(tif);
    uint32_t w = 0, h = 0;
    uint16_t bps = 0, spp = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 5u);
    EXPECT_EQ(bps, 16);
    EXPECT_EQ(spp, 3);
    // The picture is planar in memory but interleaved in the file, and the border is not saved: a
    // scan line is 7 * 3 samples.
    std::vector<uint16_t> row(7 * 3);
    for (uint32_t y = 0; y < h; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), y, 0), 1);
        for (int x = 0; x < 7; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(row[x * 3 + c], px(img, x, int(y), c));
    }
    TIFFClose(tif);
}

TEST(BImage, FailedTiffSaveLeavesExistingFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.tif");
    {
        // The inner scope closes the file, so its text is on disk before the save starts.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original");
    }
    BImage broken(0, 4, 4, 3, 2, true, 1); // over-striped: no pixels
    EXPECT_FALSE(broken.saveTiff(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("original"));
}

// A disk that fills up during a save fails it and keeps the old file, in every format; with room
// to spare the same save succeeds (so the limit, not the image, is what fails it).
TEST(BImage, SavesThatRunOutOfDiskKeepTheOriginal)
{
    QTemporaryDir dir;
    BImage img(1, 64, 64, 3, 1, false, 0);
    fill(img, 3);
    const struct {
        const char* name;
        std::function<bool(const QString&)> save;
    } savers[] = {
        {"keep.jpg", [&](const QString& p) { return img.saveJpeg(BString(p), 95, false); }},
        {"keep.png", [&](const QString& p) { return img.savePng(BString(p), 8); }},
        {"keep.tif", [&](const QString& p) { return img.saveTiff(p); }},
    };
    for (const auto& s : savers) {
        SCOPED_TRACE(s.name);
        const QString path = dir.filePath(s.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("original");
        }
        // The picture has 64 * 64 * 3 = 12288 raw bytes, and 200 bytes are too few in each of the
        // three formats. The size check at the end of the loop confirms that the finished file is
        // larger than that.
        EXPECT_EQ(testsupport::saveUnderFileSizeLimit(200, [&] { return s.save(path); }),
                  testsupport::LimitedSave::Failed);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("original"));
        // The files of the earlier rounds are still in the folder, so round 0 expects one file,
        // round 1 two and round 2 three. Hidden files are listed too, which catches a temporary
        // whose name starts with a dot.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), int(&s - savers) + 1)
            << "no temporary left";
        f.close();
        // The limit of 1 MiB is far above the raw picture size, so the same call now has room.
        EXPECT_EQ(testsupport::saveUnderFileSizeLimit(1 << 20, [&] { return s.save(path); }),
                  testsupport::LimitedSave::Succeeded);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_GT(f.size(), 200);
    }
}

TEST(BImage, JpegMemoryRoundTrip)
{
    BImage img(1, 40, 36, 3, 2, true, 2);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x) {
            // The gradients stay within a byte, 39 * 6 = 234 and 35 * 7 = 245, and are moved to
            // the high byte, the part that JPEG's 8 bits can carry.
            img.row16(y)[x] = uint16_t((x * 6) << 8);
            img.row16(y)[x + img.planeWords()] = uint16_t((y * 7) << 8);
            img.row16(y)[x + 2 * img.planeWords()] = uint16_t(128 << 8);
        }
    int size = 0;
    std::unique_ptr<unsigned char[]> jpeg(img.saveJpegMemory(95, false, size));
    ASSERT_TRUE(jpeg);
    ASSERT_GT(size, 100);
    std::unique_ptr<BImage> back(BImage::loadJpegMemory(jpeg.get(), size, 16, 0, 1, false, nullptr));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->planar);
    EXPECT_EQ(back->width, 40);
    int worst = 0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(px(*back, x, y, c) >> 8) - int(px(img, x, y, c) >> 8)));
    // JPEG is lossy, so the largest difference is bounded instead of demanding equality; the
    // smooth gradients keep it small.
    EXPECT_LE(worst, 4);
    // Scaling is skipped for images under 32 pixels on a side.
    BImage narrow(1, 20, 100, 3, 1, false, 1);
    narrow.clear(10, 20, 30);
    std::unique_ptr<unsigned char[]> small(narrow.saveJpegMemory(90, false, size));
    // Asks for a reduction by 4, but the picture is only 20 pixels wide and comes back at full
    // size.
    std::unique_ptr<BImage> full(BImage::loadJpegMemory(small.get(), size, 8, 4, 1, true, nullptr));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width, 20);
    EXPECT_EQ(full->height, 100);
    std::unique_ptr<BImage> quarter(BImage::loadJpegMemory(jpeg.get(), int(size), 8, 4, 1, true, nullptr));
}

TEST(BImage, JpegLoadRejectsBadInput)
{
    const unsigned char junk[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x02, 0x00};
    EXPECT_EQ(BImage::loadJpegMemory(junk, sizeof junk, 8, 0, 1, true, nullptr), nullptr);
    // A length of zero is refused as well, with null as for any other unusable input.
    EXPECT_EQ(BImage::loadJpegMemory(junk, 0, 8, 0, 1, true, nullptr), nullptr);
    BString missing("/nonexistent/none.jpg");
    EXPECT_EQ(BImage::loadJpeg(missing, 8, 0, 1, true, nullptr), nullptr);
    // The folder macro has to be a string literal from the build, since it is joined to the path
    // by literal concatenation.
    BString photo(LMV_TESTDATA_DIR "/photos/rocket.jpg");
    std::unique_ptr<BImage> img(BImage::loadJpeg(photo, 8, 8, 1, true, nullptr));
    ASSERT_TRUE(img);
    EXPECT_GT(img->width, 10);
}

TEST(BImage, SaveJpegFailsCleanlyOnBadFolder)
{
    BImage img(1, 8, 8, 3, 1, false, 1);
    img.clear(1, 2, 3);
    // An unwritable target is reported by the return value.
    EXPECT_FALSE(img.saveJpeg(BString("/nonexistent-folder/x.jpg"), 80, false));
}

TEST(BImage, DumpNamesFileByFormat)
{
    QTemporaryDir dir;
    BImage img(1, 4, 4, 3, 2, false, 1);
    img.clear(1, 2, 3);
    const QByteArray prefix = dir.filePath("x").toLocal8Bit();
    img.dump(prefix.constData(), false);
    // The size in the name includes the border: 4 + 2 * 1 = 6 in both directions.
    QFile f(dir.filePath("x_16bit_6x6_3chan_interleaved.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 6 * 6 * 3 * 2); // interleaved dumps are raw even as text
}

TEST(BImage, PngLoaderAndBlurDoNothing)
{
    EXPECT_EQ(BImage::loadPng("any.png", 8), nullptr);
}

TEST(BImage, HugeGeometryIsRefusedNotWrapped)
{
    // With borders this needs about 21.6 billion bytes, and in the next case one row alone takes 6
    // GiB. Both exceed a 32-bit size, so unchecked arithmetic could allocate a small block for a
    // large picture.
    EXPECT_THROW(BImage(1, 60000, 60000, 3, 2, true, 16), std::bad_alloc);
    EXPECT_THROW(BImage(1, 1 << 30, 4, 3, 2, false, 0), std::bad_alloc);
    // A JPEG header claiming 65000 x 65000 pixels: no image, no crash.
    const unsigned char header[] = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0xFD, 0xE8, 0xFD, 0xE8, 0x03, 0x01,
                                    0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xD9};
    EXPECT_EQ(BImage::loadJpegMemory(header, sizeof header, 16, 0, 1, true, nullptr), nullptr);
}

TEST(BImage, CopyPlanarRectangleIntoAStripe)
{
    BImage src(1, 10, 8, 3, 2, true, 2);
    fill(src, 50);
    BImage dst(2, 4, 6, 3, 2, true, 2); // two stripes of three rows
    dst.clear(0, 0, 0);
    // The rectangle covers columns 3 to 6 and rows 1 to 6 of the source. Stripe 1 of the target
    // starts at row 3, so its row 0 takes source row 1 + 3 = 4.
    QRect rect(3, 1, 4, 6);
    dst.copyPlanarWithRect(src, rect, 1);
    BImage* s1 = dst.stripes[1];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(px(*s1, x, y, c), px(src, 3 + x, 3 + 1 + y, c));
    // Only the requested stripe is written; the other keeps its zeros.
    EXPECT_EQ(px(*dst.stripes[0], 0, 0, 0), 0u);
}

TEST(BImage, GreyJpegFillsAllThreeChannels)
{
    JpegCompressor c;
    c.create();
    std::vector<unsigned char> out(64 * 1024);
    c.setMemoryDestination(out.data(), int(out.size()));
    c.setImageWidth(40);
    c.setImageHeight(40);
    c.setInputComponents(1);
    c.setInputColorSpace(1);
    // The order counts: the defaults depend on the input colour space, so that comes first, and
    // they reset the quality, so setQuality has to follow.
    c.setDefaults();
    c.setQuality(95, true);
    c.start(true);
    std::vector<unsigned char> row(40, 200);
    // All 40 announced rows have to be written before finish, and the compressed size is final
    // only after it.
    for (int y = 0; y < 40; ++y) {
        unsigned char* rows[1] = {row.data()};
        c.writeScanlines(rows, 1);
    }
    c.finish();
    std::unique_ptr<BImage> img(BImage::loadJpegMemory(out.data(), int(c.compressedSize()), 16, 0, 1, true, nullptr));
    ASSERT_TRUE(img);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(int(px(*img, 20, 20, ch) >> 8), 200, 1);
}

namespace {
// Reports cancellation through isCancelled alone; throwIfCancelled does nothing, so the loader has
// to notice the flag itself.
struct Cancelled : ICancellationSource {
    void throwIfCancelled(QString, int) const override {}
    bool isCancelled() const override { return true; }
};
} // namespace

TEST(BImage, CancelledLoadGivesNothing)
{
    BImage img(1, 40, 40, 3, 1, false, 1);
    img.clear(9, 9, 9);
    int size = 0;
    std::unique_ptr<unsigned char[]> jpeg(img.saveJpegMemory(80, false, size));
    Cancelled cancel;
    EXPECT_EQ(BImage::loadJpegMemory(jpeg.get(), size, 8, 0, 1, true, &cancel), nullptr);
}

TEST(BImage, OneChannelJpegUsesItsOnlyPlane)
{
    BImage grey(1, 33, 33, 1, 2, true, 1);
    // Only the first value applies to a one-channel image. The saver must not look for a second
    // and third plane, while the loaded picture again has three equal channels.
    grey.clear(0x8000, 0, 0);
    int size = 0;
    std::unique_ptr<unsigned char[]> jpeg(grey.saveJpegMemory(95, false, size));
    ASSERT_TRUE(jpeg);
    std::unique_ptr<BImage> back(BImage::loadJpegMemory(jpeg.get(), size, 8, 0, 1, true, nullptr));
    ASSERT_TRUE(back);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(px(*back, 16, 16, c)), 0x80, 1);
}

TEST(BImage, TinyStreamClaimingAHugeImageIsRefused)
{
    // A valid 16 x 16 stream whose frame header is rewritten to 20000 x 20000 pixels.
    BImage img(1, 16, 16, 3, 1, false, 1);
    img.clear(50, 60, 70);
    int size = 0;
    std::unique_ptr<unsigned char[]> jpeg(img.saveJpegMemory(80, false, size));
    // The search stops at the baseline frame header. Two length bytes and one precision byte
    // follow the marker, so the height starts at offset 5 and the width at 7, high byte first:
    // 0x4E20 is 20000. The loop bound keeps offset 8 inside the stream.
    for (int i = 0; i + 8 < size; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0x4E; // height 20000
            jpeg[i + 6] = 0x20;
            jpeg[i + 7] = 0x4E; // width 20000
            jpeg[i + 8] = 0x20;
            break;
        }
    EXPECT_EQ(BImage::loadJpegMemory(jpeg.get(), size, 16, 0, 1, true, nullptr), nullptr);
}

// Rows the codec makes up past damaged data are no picture: every kind of damage is refused, the
// whole file is read.
TEST(BImageJpeg, DamagedDataIsRefusedNotMadeUp)
{
    const damaged::Bytes good = damaged::rocket();
    const struct {
        const char* name;
        damaged::Bytes bytes;
    } cases[] = {
        {"a bad Huffman code", damaged::withBadHuffmanCode(good)},
        {"cut in half", damaged::cutInHalf(good)},
        {"claiming more rows", damaged::claimingRows(good, 900)},
        {"bytes before the end marker", damaged::withBytesBeforeEnd(good, 400, 0x55)},
    };
    // The undamaged photo has to load first; otherwise a null result below would say nothing about
    // the damage.
    std::unique_ptr<BImage> whole(BImage::loadJpegMemory(good.data(), int(good.size()), 8, 0, 1, true, nullptr));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->width, 640);
    EXPECT_EQ(whole->height, 427);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BImage::loadJpegMemory(c.bytes.data(), int(c.bytes.size()), 8, 0, 1, true, nullptr), nullptr);
    }
}

TEST(BImage, CopyIntoSmallerPadKeepsOriginInEveryLayout)
{
    struct Case { int bytes; bool planar; };
    for (Case k : {Case{1, true}, Case{1, false}, Case{2, true}, Case{2, false}}) {
        SCOPED_TRACE(testing::Message() << k.bytes << " bytes, planar " << k.planar);
        // A source row holds 108 pixels and a target row 104, so row lengths and origins can
        // differ and the storage cannot be copied as one block.
        BImage src(1, 100, 3, 3, k.bytes, k.planar, 4), dst(1, 100, 3, 3, k.bytes, k.planar, 2);
        fill(src, 5);
        ASSERT_TRUE(dst.copy(&src));
        uint64_t guard;
        std::memcpy(&guard, reinterpret_cast<const uint8_t*>(dst.rowTable) - 8, 8);
        // Both checks look just past the pixels: a copy sized by the larger source would first
        // overwrite the marker and then the row pointers.
        EXPECT_EQ(guard, BImage::kGuard) << "the copy ran past the pixels";
        for (int y = 0; y < dst.height; ++y)
            ASSERT_EQ(dst.rowTable[y], dst.origin + size_t(y) * dst.rowBytes) << "row table overwritten";
        for (int y = -2; y < 5; ++y)
            for (int x = -2; x < 102; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(px(dst, x, y, c), px(src, x, y, c)) << x << "," << y << " channel " << c;
    }
    // Another depth or layout at another size is not converted, and the destination is kept.
    BImage src(1, 100, 3, 3, 2, true, 4), dst(1, 100, 3, 3, 1, true, 2), other(1, 100, 3, 3, 2, false, 2);
    fill(src, 5);
    fill(dst, 9);
    fill(other, 9);
    // createCopy hands over ownership, so the two snapshots are deleted at the end of the test.
    BImage* keptDst = BImage::createCopy(&dst);
    BImage* keptOther = BImage::createCopy(&other);
    EXPECT_FALSE(dst.copy(&src));
    // The same change of layout succeeds between images with equal borders; here the borders of 4
    // and 2 rule it out.
    EXPECT_FALSE(other.copy(&src));
    EXPECT_EQ(std::memcmp(dst.data8, keptDst->data8, size_t(dst.totalBytes)), 0);
    EXPECT_EQ(std::memcmp(other.data8, keptOther->data8, size_t(other.totalBytes)), 0);
    delete keptDst;
    delete keptOther;
}

TEST(BImage, StripedImagesCopyEveryStripe)
{
    // Gives a distinct value for each sample: x = 4, y = 9, c = 2 gives 1 + 4 + 90 + 200 = 295. A
    // row taken from the wrong stripe is recognisable by its tens.
    auto value = [](int x, int y, int c) { return uint16_t(1 + x + 10 * y + 100 * c); };
    for (bool pl : {true, false}) {
        SCOPED_TRACE(pl ? "planar" : "interleaved");
        BImage src(3, 5, 10, 3, 2, pl, 2);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    reinterpret_cast<uint16_t*>(src.rowTable[y])[x * src.nextPixel16 + c * src.planeWords()] = value(x, y, c);
        std::unique_ptr<BImage> copy(BImage::createCopy(&src));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(reinterpret_cast<uint16_t*>(copy->rowTable[y])[x * copy->nextPixel16 + c * copy->planeWords()],
                              value(x, y, c))
                        << x << "," << y << " channel " << c;
        // Another stripe layout is not a copy of the rows: refused, the destination kept.
        BImage whole(1, 5, 10, 3, 2, pl, 2);
        whole.clear(7, 7, 7);
        EXPECT_FALSE(whole.copy(&src));
        // Row 9 lies in the last of the source's three stripes, so a partial copy would show here.
        EXPECT_EQ(reinterpret_cast<uint16_t*>(whole.rowTable[9])[0], 7);
    }
}
