// Bytes before the end marker of a TIFF's JPEG strip follow the JPEG rule: a writer's zero padding
// reads (to the pixels of the file without it), anything else there is what a scan that lost its
// place left over, and the read fails; the strict judgement agrees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

#include "../fuzz/StrictDecode.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using damaged::Bytes;

namespace {

constexpr int kWidth = 64, kRows = 16, kStrips = 3;

// One strip's picture as a whole JPEG stream (its own tables), YCbCr subsampled 2 x 2.
Bytes stripJpeg(int strip)
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = kWidth;
    c.image_height = kRows;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.write_JFIF_header = FALSE;
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(kWidth * 3);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 3 + (c.next_scanline + strip * kRows) * 5 + (i % 3) * 40);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// A JPEG-compressed TIFF of three strips; strip 1 gets `count` bytes of `value` before its end
// marker (the decoder's reading ahead takes in a few of them: they are not counted).
bool writeTiff(const std::string& path, size_t count, uint8_t value)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kRows * kStrips));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(2), uint16_t(2));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(kRows));
    bool ok = true;
    for (int s = 0; s < kStrips && ok; ++s) {
        Bytes strip = stripJpeg(s);
        if (s == 1)
            strip.insert(strip.end() - 2, count, value);
        ok = TIFFWriteRawStrip(t, uint32_t(s), strip.data(), tmsize_t(strip.size())) == tmsize_t(strip.size());
    }
    TIFFClose(t);
    return ok;
}

TEST(TiffJpegPadding, ZeroPaddingInAStripReadsAndOtherBytesThereAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(writeTiff(dir / "whole.tif", 0, 0));
    io::Image whole;
    io::SourceInfo info;
    std::string error;
    ASSERT_TRUE(io::readImage(dir / "whole.tif", whole, info, error, {})) << error;
    ASSERT_EQ(whole.height, kRows * kStrips);
    const struct {
        size_t count;
        uint8_t value;
        bool reads;
    } cases[] = {{1, 0, true}, {5, 0, true}, {12, 0, true}, {12, 0x55, false}, {16, 0x9A, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes of " << int(c.value));
        const std::string path = dir / "padded.tif";
        ASSERT_TRUE(writeTiff(path, c.count, c.value));
        const Bytes bytes = damaged::readFile(path);
        EXPECT_EQ(strict::tiff::decode(bytes.data(), bytes.size()).damaged, !c.reads);
        for (bool rgba : {false, true}) {
            io::Image img;
            io::ReadOptions options;
            options.jpegAsRgba = rgba;
            error.clear();
            const bool read = io::readImage(path, img, info, error, options);
            EXPECT_EQ(read, c.reads) << error;
            if (c.reads && read) {
                EXPECT_EQ(img.pixels, whole.pixels);
            }
            if (!c.reads) {
                EXPECT_NE(error.find("extraneous bytes before marker 0xd9"), std::string::npos) << error;
            }
        }
    }
}

}  // namespace
