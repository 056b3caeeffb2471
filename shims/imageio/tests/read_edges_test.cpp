// Edges of a read where a check stands alone: the TIFF reader's look at its last strip against the
// end of the file (libtiff reads only the bytes a strip's rows need), a PNG profile's zlib stream
// with bytes after its end, a camera's zero padding before a JPEG's end marker that begins in one
// piece of the file source and ends in the next.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "../fuzz/StrictTools.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "JpegDamage.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using Bytes = std::vector<uint8_t>;

namespace {

void le16(Bytes& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(Bytes& v, uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i))); }
void be32(Bytes& v, uint32_t x) { for (int i = 3; i >= 0; --i) v.push_back(uint8_t(x >> (8 * i))); }

// An uncompressed palette TIFF of 4 x 4 pixels in two strips of two rows, the directory first and
// the strips last; the last strip's byte count claims `more` bytes past its rows, and the file
// ends `cut` bytes after them... or holds them all when `cut` is that many.
Bytes paletteTiff(uint32_t more, uint32_t cut)
{
    Bytes v = {'I', 'I', 42, 0};
    le32(v, 8);
    const uint32_t entries = 9, after = 8 + 2 + 12 * entries + 4;
    const uint32_t map = after, offsets = map + 3 * 256 * 2, counts = offsets + 8, data = counts + 8;
    le16(v, entries);
    const auto entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
        le16(v, tag); le16(v, type); le32(v, count);
        if (type == 3 && count == 1) { le16(v, value); le16(v, 0); } else { le32(v, value); }
    };
    entry(256, 3, 1, 4);
    entry(257, 3, 1, 4);
    entry(258, 3, 1, 8);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 3);  // palette
    entry(273, 4, 2, offsets);
    entry(278, 3, 1, 2);
    entry(279, 4, 2, counts);
    entry(320, 3, 768, map);
    le32(v, 0);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            le16(v, uint32_t((i * (c + 3) * 257) & 0xFFFF));
    le32(v, data);
    le32(v, data + 8);
    le32(v, 8);
    le32(v, 8 + more);
    for (int i = 0; i < 16; ++i)
        v.push_back(uint8_t(i * 3));
    v.insert(v.end(), cut, 0);
    return v;
}

// A PNG of one grey pixel whose profile chunk's zlib stream has `stray` bytes after its end (its
// CRC right).
Bytes pngWithProfile(size_t stray)
{
    const Bytes icc = damaged::readFile(std::string(LMV_TESTDATA_DIR) + "/profiles/colord-AdobeRGB1998.icc");
    const auto chunk = [](Bytes& out, const char* name, const Bytes& body) {
        be32(out, uint32_t(body.size()));
        out.insert(out.end(), name, name + 4);
        out.insert(out.end(), body.begin(), body.end());
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(name), 4);
        if (!body.empty())
            crc = crc32(crc, body.data(), uInt(body.size()));
        be32(out, uint32_t(crc));
    };
    const auto deflated = [](const Bytes& in) {
        uLongf size = compressBound(uLong(in.size()));
        Bytes out(size);
        compress(out.data(), &size, in.data(), uLong(in.size()));
        out.resize(size);
        return out;
    };
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    be32(ihdr, 1);
    be32(ihdr, 1);
    for (uint8_t b : {8, 2, 0, 0, 0})
        ihdr.push_back(b);
    chunk(v, "IHDR", ihdr);
    Bytes iccp = {'I', 'C', 'C', 0, 0};
    const Bytes z = deflated(icc);
    iccp.insert(iccp.end(), z.begin(), z.end());
    iccp.insert(iccp.end(), stray, 0);
    chunk(v, "iCCP", iccp);
    chunk(v, "IDAT", deflated({0, 90, 120, 150}));
    chunk(v, "IEND", {});
    return v;
}

// A baseline JPEG of noise, about 40 KiB.
Bytes noiseJpeg()
{
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = 160;
    c.image_height = 120;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(160 * 3);
    uint32_t seed = 7;
    while (c.next_scanline < c.image_height) {
        for (uint8_t& b : row) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

bool read(const std::string& path, std::string& error)
{
    io::Image img;
    io::SourceInfo info;
    return io::readImage(path, img, info, error);
}

// The reader checks the last strip against the end of the file, as every other: libtiff reads only
// the bytes its rows need, so a file cut inside what its last strip claims reads whole otherwise.
TEST(ReadEdges, APaletteTiffWhoseLastStripRunsPastTheEndIsRefused)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(damaged::writeFile(dir / "whole.tif", paletteTiff(6, 6)));
    EXPECT_TRUE(read(dir / "whole.tif", error)) << error;
    ASSERT_TRUE(damaged::writeFile(dir / "cut.tif", paletteTiff(6, 2)));
    EXPECT_FALSE(read(dir / "cut.tif", error));
    EXPECT_NE(error.find("strip 1 (14 bytes at offset"), std::string::npos) << error;
    EXPECT_NE(error.find("lies past the end of the file"), std::string::npos) << error;
}

// Any byte after a profile's zlib stream is damage, one as well as two.
TEST(ReadEdges, APngProfileWithBytesAfterItsStreamIsRefused)
{
    TempDir dir;
    for (const size_t stray : {size_t(0), size_t(1), size_t(2)}) {
        SCOPED_TRACE(stray);
        const std::string path = dir / "profile.png";
        ASSERT_TRUE(damaged::writeFile(path, pngWithProfile(stray)));
        std::string error;
        EXPECT_EQ(read(path, error), stray == 0) << error;
        if (stray) {
            EXPECT_NE(error.find("data follow their end"), std::string::npos) << error;
        }
    }
}

// A camera's zero padding before the end marker, beginning in the file source's first 64 KiB piece
// and ending in the next: the bytes kept from the piece before are looked at, and the file reads.
TEST(ReadEdges, PaddingAcrossTwoPiecesOfTheSourceIsSeen)
{
    TempDir dir;
    const Bytes base = noiseJpeg();
    ASSERT_GT(base.size(), 20000u);
    ASSERT_LT(base.size(), 60000u);
    const size_t pad = 8;
    // The file of `total` bytes, a comment making up the length, the padding before the end.
    const auto padded = [&](size_t total) {
        const size_t comment = total - base.size() - pad - 4;
        Bytes v(base.begin(), base.begin() + 2);
        v.push_back(0xFF);
        v.push_back(0xFE);
        v.push_back(uint8_t((comment + 2) >> 8));
        v.push_back(uint8_t(comment + 2));
        v.insert(v.end(), comment, 'c');
        v.insert(v.end(), base.begin() + 2, base.end() - 2);
        v.insert(v.end(), pad, 0);
        v.push_back(0xFF);
        v.push_back(0xD9);
        return v;
    };
    // libjpeg reports the zeros its reading ahead did not take in.
    const int reported = damaged::extraneousBeforeEnd(padded(60000));
    ASSERT_GT(reported, 0);
    ASSERT_LE(reported, int(pad));
    for (const size_t before : {size_t(1), size_t(2), size_t(reported - 1)}) {
        SCOPED_TRACE(before);
        if (before < 1 || before >= size_t(reported))
            continue;
        // The reported bytes' first `before` in the first piece, the rest and the end in the next.
        const size_t total = (size_t(1) << 16) - before + size_t(reported) + 2;
        const Bytes v = padded(total);
        ASSERT_EQ(v.size(), total);
        ASSERT_EQ(damaged::extraneousBeforeEnd(v), reported);
        const std::string path = dir / "padded.jpg";
        ASSERT_TRUE(damaged::writeFile(path, v));
        stricttools::Judge tools;
        EXPECT_FALSE(tools.judge(path).damaged) << tools.judge(path).why;
        std::string error;
        EXPECT_TRUE(read(path, error)) << error;
    }
}

// Bytes the source no longer holds are not taken as padding, whatever lies in memory before them.
TEST(ReadEdges, BytesTheSourceNoLongerHoldsAreNotPadding)
{
    std::vector<uint8_t> memory(64, 0);  // zeros all through
    const uint8_t* at = memory.data() + 40;
    EXPECT_TRUE(lmv::jpegdamage::paddingBeforeEnd(at, 40, 8));
    EXPECT_TRUE(lmv::jpegdamage::paddingBeforeEnd(at, 8, 8));
    EXPECT_FALSE(lmv::jpegdamage::paddingBeforeEnd(at, 7, 8)) << "a byte not held was looked at";
    EXPECT_FALSE(lmv::jpegdamage::paddingBeforeEnd(at, 0, 1));
    memory[35] = 1;
    EXPECT_FALSE(lmv::jpegdamage::paddingBeforeEnd(at, 40, 8));
}

}  // namespace
