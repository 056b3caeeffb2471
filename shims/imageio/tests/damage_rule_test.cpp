// One rule in every reader: a read in which the library reports data it could not decode fails
// with the reason (a corrupt-data warning of libjpeg, any libtiff error, a PNG CRC or zlib error,
// run-length or stored BMP data that end before the last row), and the warnings that say nothing
// of the pixels (header notes, a camera's padding before the end marker) leave a photograph read.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tiffio.h>
#include <zlib.h>

#include "Codecs.h"
#include "DamagedPhotos.h"
#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;
using damaged::Bytes;

namespace {

// Every way the suite reads a JPEG: as RGB and RGBA, in one piece and in bands side by side.
struct JpegRead {
    const char* name;
    bool rgba;
    int bands;  // 0: as readImage chooses
};
const JpegRead kJpegReads[] = {{"rgb", false, 0}, {"rgba", true, 0}, {"one band", false, 1}, {"three bands", false, 3},
                               {"three bands rgba", true, 3}};

bool readJpeg(const std::string& path, const JpegRead& how, io::Image& img, std::string& error)
{
    if (how.bands == 0) {
        io::SourceInfo info;
        io::ReadOptions options;
        options.jpegAsRgba = how.rgba;
        return io::readImage(path, img, info, error, options);
    }
    io::SourceInfo info;
    return io::detail::readJpegInBands(path, img, info, error, how.rgba, how.bands);
}

TEST(DamageRule, JpegsWhoseDataTheDecoderCannotReadAreRefusedInEveryReadPath)
{
    TempDir dir;
    const Bytes baseline = damaged::rocket();
    const Bytes progressive = damaged::transcoded(baseline, true);
    const Bytes restarts = damaged::transcoded(baseline, false, 1);
    const std::string corrupt = "is a damaged JPEG file: its image data are corrupt (";
    const std::string badCode = corrupt + "a code its Huffman tables do not have)";
    const std::string lostPlace = corrupt + "the decoder lost its place: bytes of no block lie before a marker)";
    const struct {
        const char* name;
        Bytes bytes;
        std::string says;
    } cases[] = {
        {"bad-code.jpg", damaged::withBadHuffmanCode(baseline), badCode},
        {"bad-code-progressive.jpg", damaged::withBadHuffmanCode(progressive), badCode},
        {"bad-code-restarts.jpg", damaged::withBadHuffmanCode(restarts), badCode},
        // A scan that ended before its data did: more than a camera pads with.
        {"17-before-end.jpg", damaged::withReportedPadding(baseline, 17), lostPlace},
        {"300-before-end.jpg", damaged::withBytesBeforeEnd(baseline, 300, 0x5A), lostPlace},
        // Few enough, but not a writer's zero padding: data a scan left over.
        {"16-ones-before-end.jpg", damaged::withBytesBeforeEnd(baseline, 16, 0x55), lostPlace},
        {"17-before-end-progressive.jpg", damaged::withReportedPadding(progressive, 17), lostPlace},
        // Before a restart marker even one byte is data the decoder lost its place in.
        {"1-before-restart.jpg", damaged::withBytesBeforeRestart(restarts, 3, 1), lostPlace},
        {"bogus-progression.jpg", damaged::withBogusProgression(progressive),
         corrupt + "a scan refines coefficients no scan before it began)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 1000u);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        for (const JpegRead& how : kJpegReads) {
            SCOPED_TRACE(how.name);
            io::Image img;
            std::string error;
            EXPECT_FALSE(readJpeg(dir / c.name, how, img, error));
            EXPECT_EQ(error, "'" + (dir / c.name) + "' " + c.says);
            EXPECT_TRUE(img.pixels.empty());
        }
    }
}

size_t openFiles()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

// A read that fails, wherever in the file it meets the damage, leaves no file open: a batch of
// thousands of damaged photographs would otherwise run out of descriptors.
TEST(DamageRule, AJpegReadThatFailsLeavesNoFileOpen)
{
    TempDir dir;
    const Bytes baseline = damaged::rocket();
    Bytes badHeader = baseline;
    badHeader.resize(40);
    badHeader.insert(badHeader.end(), {0xFF, 0xC0, 0x00, 0x03, 0x01});  // a frame header too short
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"not-a-jpeg.jpg", Bytes{0xFF, 0xD8, 0x00, 0x12, 0x34, 0x56, 0x78, 0x9A}},
        {"bad-header.jpg", badHeader},
        {"cut-before-scan.jpg", damaged::cutBeforeScan(baseline, 0)},
        {"cut-in-half.jpg", damaged::cutInHalf(baseline)},
        {"bad-code.jpg", damaged::withBadHuffmanCode(baseline)},
        {"bad-code-progressive.jpg", damaged::withBadHuffmanCode(damaged::transcoded(baseline, true))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        for (const JpegRead& how : kJpegReads) {
            SCOPED_TRACE(how.name);
            const size_t before = openFiles();
            for (int i = 0; i < 3; ++i) {
                io::Image img;
                std::string error;
                EXPECT_FALSE(readJpeg(dir / c.name, how, img, error));
                EXPECT_FALSE(error.empty());
            }
            EXPECT_EQ(openFiles(), before);
        }
    }
}

// What real files carry besides their data: the decode is the whole photograph, as libjpeg's.
TEST(DamageRule, PaddingBeforeTheEndLeavesAJpegRead)
{
    TempDir dir;
    const Bytes baseline = damaged::rocket();
    const damaged::Rgb want = damaged::decode(baseline);
    ASSERT_EQ(want.width, 640);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"1-before-end.jpg", damaged::withBytesBeforeEnd(baseline, 1)},
        {"16-before-end.jpg", damaged::withReportedPadding(baseline, 16)},
        {"16-before-end-progressive.jpg", damaged::withReportedPadding(damaged::transcoded(baseline, true), 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.bytes.size(), 1000u);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        for (const JpegRead& how : kJpegReads) {
            SCOPED_TRACE(how.name);
            io::Image img;
            std::string error;
            ASSERT_TRUE(readJpeg(dir / c.name, how, img, error)) << error;
            ASSERT_EQ(img.width, 640);
            ASSERT_EQ(img.height, 427);
            int wrong = 0;
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x)
                    for (int k = 0; k < 3; ++k)
                        wrong += img.row(y)[size_t(x) * img.channels + k] != want.samples[(size_t(y) * 640 + x) * 3 + k];
            EXPECT_EQ(wrong, 0);
        }
    }
}

// --- TIFF ---------------------------------------------------------------------------------------

// A 64 x 48 TIFF of strips of 16 rows coded with `compression` (RGB, or bilevel for the fax
// codings); `damage` is then applied to the bytes of strip 1.
bool writeCodedTiff(const std::string& path, uint16_t compression, void (*damage)(uint8_t* strip, size_t size))
{
    const bool bilevel = compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTFAX3;
    const uint32_t w = 64, h = 48;
    {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        if (!t)
            return false;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bilevel ? 1 : 8));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(bilevel ? 1 : 3));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
        std::vector<uint8_t> row(bilevel ? w / 8 : w * 3);
        bool ok = true;
        for (uint32_t y = 0; y < h && ok; ++y) {
            for (size_t x = 0; x < row.size(); ++x)
                row[x] = bilevel ? uint8_t((x + y / 4) & 1 ? 0xF0 : 0x0F) : uint8_t(x * 3 + y * 5 + (x * y) % 7);
            ok = TIFFWriteScanline(t, row.data(), y, 0) >= 0;
        }
        TIFFClose(t);
        if (!ok)
            return false;
    }
    if (!damage)
        return true;
    uint64_t offset = 0, size = 0;
    {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        if (!t)
            return false;
        uint64_t* offsets = nullptr;
        uint64_t* sizes = nullptr;
        TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets);
        TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &sizes);
        if (offsets && sizes && TIFFNumberOfStrips(t) > 1) {
            offset = offsets[1];
            size = sizes[1];
        }
        TIFFClose(t);
    }
    Bytes bytes = damaged::readFile(path);
    if (size < 8 || offset + size > bytes.size())
        return false;
    damage(bytes.data() + offset, size);
    return damaged::writeFile(path, bytes);
}

// An end marker in the middle of the data: the scan ends before its blocks do.
void endMarker(uint8_t* strip, size_t size)
{
    size_t at = size / 2;
    while (strip[at - 1] == 0xFF)
        ++at;
    strip[at] = 0xFF;
    strip[at + 1] = 0xD9;
}
void unsupportedMarker(uint8_t* strip, size_t size)
{
    strip[size / 2] = 0xFF;
    strip[size / 2 + 1] = 0x02;
}
void zeros(uint8_t* strip, size_t size) { std::memset(strip + size / 3, 0, size / 3); }

TEST(DamageRule, TiffsWhoseCodecReportsDamageAreRefusedWhateverTheCallReturned)
{
    TempDir dir;
    const struct {
        const char* name;
        uint16_t compression;
        void (*damage)(uint8_t*, size_t);
        const char* says;  // part of libtiff's reason
    } cases[] = {
        {"jpeg-ends-early.tif", COMPRESSION_JPEG, endMarker, "JPEGLib: Corrupt JPEG data"},
        {"jpeg-marker.tif", COMPRESSION_JPEG, unsupportedMarker, "JPEG"},
        {"g4-bad-code.tif", COMPRESSION_CCITTFAX4, zeros, "Fax4Decode"},
        {"g3-bad-code.tif", COMPRESSION_CCITTFAX3, zeros, "Fax3Decode"},
        {"lzw.tif", COMPRESSION_LZW, zeros, "LZWDecode"},
        {"deflate.tif", COMPRESSION_ADOBE_DEFLATE, zeros, "ZIPDecode"},
        {"packbits.tif", COMPRESSION_PACKBITS, zeros, "PackBits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = dir / (std::string("whole-") + c.name), bad = dir / c.name;
        ASSERT_TRUE(writeCodedTiff(whole, c.compression, nullptr));
        ASSERT_TRUE(writeCodedTiff(bad, c.compression, c.damage));
        io::Image img;
        std::string error;
        ASSERT_TRUE(io::readImage(whole, img, error)) << error;
        EXPECT_EQ(img.width, 64);
        if (c.compression == COMPRESSION_PACKBITS) {
            // Zeros are PackBits data too (literal runs of one byte): what the strip holds is
            // read, and only a strip too short for its rows is damage.
            continue;
        }
        EXPECT_FALSE(io::readImage(bad, img, error));
        EXPECT_EQ(error.rfind("'" + bad + "' is not a readable TIFF file: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(img.pixels.empty());
    }
}

// --- PNG ----------------------------------------------------------------------------------------

void be32(Bytes& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

// A chunk with its CRC (made wrong when asked).
void chunk(Bytes& png, const char* type, const Bytes& data, bool wrongCrc = false)
{
    be32(png, uint32_t(data.size()));
    const size_t from = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uint32_t crc = uint32_t(crc32(0, png.data() + from, uInt(png.size() - from)));
    be32(png, wrongCrc ? crc ^ 1 : crc);
}

Bytes deflated(const Bytes& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9);
    out.resize(size);
    return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The pieces of a 32 x 8 RGB PNG that the cases break one at a time.
struct PngParts {
    Bytes ihdr, idat, zTXt;
    bool idatCrcWrong = false, textCrcWrong = false;
    PngParts()
    {
        be32(ihdr, 32);
        be32(ihdr, 8);
        ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
        Bytes raw;
        for (int y = 0; y < 8; ++y) {
            raw.push_back(0);  // no filter
            for (int x = 0; x < 32 * 3; ++x)
                raw.push_back(uint8_t(x * 7 + y * 13));
        }
        idat = deflated(raw);
        zTXt = text("Comment");
        zTXt.push_back(0);
        zTXt.push_back(0);
        const Bytes z = deflated(text("a comment written by an editor"));
        zTXt.insert(zTXt.end(), z.begin(), z.end());
    }
    Bytes file() const
    {
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        chunk(png, "IHDR", ihdr);
        Bytes t = text("Software");
        t.push_back(0);
        const Bytes v = text("test");
        t.insert(t.end(), v.begin(), v.end());
        chunk(png, "tEXt", t, textCrcWrong);
        chunk(png, "zTXt", zTXt);
        chunk(png, "IDAT", idat, idatCrcWrong);
        chunk(png, "IEND", {});
        return png;
    }
};

long peakKilobytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

TEST(DamageRule, PngsWithACrcOrZlibErrorInTheirPictureAreRefusedAndInTheirTextLeftOut)
{
    TempDir dir;
    const PngParts whole;
    {
        ASSERT_TRUE(damaged::writeFile(dir / "whole.png", whole.file()));
        io::Image img;
        std::string error;
        ASSERT_TRUE(io::readImage(dir / "whole.png", img, error)) << error;
        EXPECT_EQ(img.width, 32);
        EXPECT_EQ(img.row(7)[3], uint8_t(3 * 7 + 7 * 13));
    }
    const auto with = [&](auto change) {
        PngParts p;
        change(p);
        return p.file();
    };
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"idat-crc.png", with([](PngParts& p) { p.idatCrcWrong = true; }), "CRC error"},
        // The stream's own check (its last four bytes) does not match the rows.
        {"idat-adler.png", with([](PngParts& p) { p.idat.back() ^= 1; }), "incorrect data check"},
        // A block type that does not exist, in the first block's header.
        {"idat-block.png", with([](PngParts& p) { p.idat[2] |= 6; }), "invalid"},
        {"idat-header.png", with([](PngParts& p) { p.idat[1] ^= 1; }), "incorrect header check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        io::Image img;
        std::string error;
        EXPECT_FALSE(io::readImage(dir / c.name, img, error));
        EXPECT_EQ(error.rfind("'" + (dir / c.name) + "' is not a readable PNG file: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(img.pixels.empty());
    }
    // A text carries nothing of the picture: the photograph is read without it, and that is said.
    const struct {
        const char* name;
        Bytes bytes;
        const char* leftOut;
    } texts[] = {
        {"text-crc.png", with([](PngParts& p) { p.textCrcWrong = true; }), "its tEXt chunk was left out (CRC error)"},
        {"ztxt-stream.png", with([](PngParts& p) { p.zTXt[p.zTXt.size() - 4] ^= 0x40; }), "its zTXt chunk was left out ("},
        {"ztxt-header.png", with([](PngParts& p) { p.zTXt[10] ^= 1; }),
         "its zTXt chunk was left out (incorrect header check)"},
        // Of two damaged texts, the first is told.
        {"text-crc-ztxt-header.png", with([](PngParts& p) { p.textCrcWrong = true; p.zTXt[10] ^= 1; }),
         "its tEXt chunk was left out (CRC error)"},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        io::Image img;
        io::SourceInfo info;
        std::string error;
        ASSERT_TRUE(io::readImage(dir / c.name, img, info, error)) << error;
        EXPECT_EQ(img.row(7)[3], uint8_t(3 * 7 + 7 * 13));
        EXPECT_EQ(info.leftOut.rfind(c.leftOut, 0), 0u) << info.leftOut;
    }
}

// Text that inflates past what an editor writes (64 MiB) is left out before libpng holds it all;
// a megabyte of it is read.
TEST(DamageRule, APngTextThatInflatesPastTheLimitIsRefused)
{
    TempDir dir;
    for (const size_t inflated : {size_t(1) << 20, size_t(80) << 20}) {
        SCOPED_TRACE(inflated);
        PngParts p;
        p.zTXt = text("Comment");
        p.zTXt.push_back(0);
        p.zTXt.push_back(0);
        const Bytes z = deflated(Bytes(inflated, 'a'));
        p.zTXt.insert(p.zTXt.end(), z.begin(), z.end());
        const std::string path = dir / "text.png";
        ASSERT_TRUE(damaged::writeFile(path, p.file()));
        io::Image img;
        std::string error;
        const long before = peakKilobytes();
        io::SourceInfo info;
        EXPECT_TRUE(io::readImage(path, img, info, error)) << error;
        EXPECT_EQ(info.leftOut.empty(), inflated < (size_t(64) << 20)) << info.leftOut;
        EXPECT_LT(peakKilobytes() - before, 70 * 1024) << "kilobytes more at the peak";
    }
}

// A 57-byte file whose chunk claims a gigabyte: refused before anything of that size is had.
TEST(DamageRule, APngChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeAllocating)
{
    TempDir dir;
    for (const char* type : {"iTXt", "tEXt", "zTXt", "sPLT", "pCAL", "sCAL"}) {
        SCOPED_TRACE(type);
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes ihdr;
        be32(ihdr, 1);
        be32(ihdr, 1);
        ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
        chunk(png, "IHDR", ihdr);
        be32(png, 0x3FFFFFFF);
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), {'k', 'e', 'y', 0, 'x', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        ASSERT_EQ(png.size(), 57u);
        const std::string path = dir / (std::string(type) + ".png");
        ASSERT_TRUE(damaged::writeFile(path, png));
        const long before = peakKilobytes();
        io::Image img;
        std::string error;
        EXPECT_FALSE(io::readImage(path, img, error));
        EXPECT_EQ(error, "'" + path + "' is not a readable PNG file: its " + type +
                             " chunk claims 1073741823 bytes, more than the file holds");
        io::Metadata metadata;
        io::readMetadata(path, metadata);
        EXPECT_LT(peakKilobytes() - before, 64 * 1024) << "kilobytes more at the peak";
    }
}

// A chunk's length is held to the file with its CRC's four bytes: a chunk whose CRC ends with the
// file passes the check (the file is refused for what it lacks after it), one whose CRC is cut by
// a byte, or whose data are, claims more than the file holds.
TEST(DamageRule, APngChunksCrcIsPartOfWhatTheFileMustHold)
{
    TempDir dir;
    Bytes start = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, 1);
    be32(ihdr, 1);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    chunk(start, "IHDR", ihdr);
    Bytes text;
    chunk(text, "tEXt", {'k', 'e', 'y', 0, 'a', ' ', 'n', 'o', 't', 'e', ' ', 'o', 'f', ' ', 'i', 't'});
    ASSERT_EQ(text.size(), 4u + 4u + 16u + 4u);
    for (size_t cut : {size_t(0), size_t(1), size_t(4), size_t(5)}) {
        SCOPED_TRACE(testing::Message() << cut << " bytes of the chunk cut");
        Bytes png = start;
        png.insert(png.end(), text.begin(), text.end() - long(cut));
        const std::string path = dir / "crc.png";
        ASSERT_TRUE(damaged::writeFile(path, png));
        io::Image img;
        std::string error;
        EXPECT_FALSE(io::readImage(path, img, error));
        const std::string claims = "its tEXt chunk claims 16 bytes, more than the file holds";
        EXPECT_EQ(error.find(claims) != std::string::npos, cut > 0) << error;
    }
}

// --- BMP ----------------------------------------------------------------------------------------

void le16(Bytes& v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void le32(Bytes& v, uint32_t x)
{
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}

// A bitmap of `w` x `h` with a 40-byte header and `palette` colours, its pixel data `data`.
Bytes bmp(int w, int h, int bits, uint32_t compression, const Bytes& data, int palette, const Bytes& masks = {})
{
    Bytes v = {'B', 'M'};
    const uint32_t offset = uint32_t(14 + 40 + masks.size() + size_t(palette) * 4);
    le32(v, uint32_t(offset + data.size()));
    le32(v, 0);
    le32(v, offset);
    le32(v, 40);
    le32(v, uint32_t(w));
    le32(v, uint32_t(h));
    le16(v, 1);
    le16(v, uint32_t(bits));
    le32(v, compression);
    le32(v, uint32_t(data.size()));
    le32(v, 2835);
    le32(v, 2835);
    le32(v, uint32_t(palette));
    le32(v, 0);
    v.insert(v.end(), masks.begin(), masks.end());
    for (int i = 0; i < palette; ++i)
        for (uint8_t b : {uint8_t(i), uint8_t(255 - i), uint8_t(i * 2), uint8_t(0)})
            v.push_back(b);
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// RLE rows of `w` pixels: runs of at most 254, an end of line after each, the end of the bitmap
// after the last when asked.
Bytes rle(int w, int rows, bool endCode)
{
    Bytes d;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < w;) {
            const int n = std::min(254, w - x);
            d.push_back(uint8_t(n));
            d.push_back(uint8_t(y * 16 + 1));
            x += n;
        }
        d.push_back(0);
        d.push_back(0);
    }
    if (endCode) {
        d.push_back(0);
        d.push_back(1);
    }
    return d;
}

TEST(DamageRule, BitmapsWhoseDataEndBeforeTheLastRowAreRefused)
{
    TempDir dir;
    const Bytes rows = rle(320, 240, true);
    const Bytes masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};  // 5-6-5
    Bytes pixels16(size_t(320) * 2 * 240, 0x5A);
    const struct {
        const char* name;
        Bytes bytes;
        bool whole;
    } cases[] = {
        {"rle8.bmp", bmp(320, 240, 8, 1, rows, 256), true},
        // Cut off after 113 rows: 127 would be made up.
        {"rle8-cut.bmp", bmp(320, 240, 8, 1, rle(320, 113, false), 256), false},
        {"rle8-cut-in-a-row.bmp", bmp(320, 240, 8, 1, Bytes(rows.begin(), rows.end() - 6), 256), false},
        {"rle4-cut.bmp", bmp(320, 240, 4, 2, rle(320, 200, false), 16), false},
        // The end of the bitmap early: the rows not reached would be made up (Pillow refuses it).
        {"rle8-early-end.bmp", bmp(320, 240, 8, 1, rle(320, 100, true), 256), false},
        // Every row coded: the end code can be left out.
        {"rle8-no-end-code.bmp", bmp(320, 240, 8, 1, rle(320, 240, false), 256), true},
        // The last row's pixels all given, without its end of line: whole; one pixel short: cut.
        {"rle8-last-row-unended.bmp", bmp(320, 240, 8, 1, Bytes(rows.begin(), rows.end() - 4), 256), true},
        {"rle8-last-row-a-pixel-short.bmp", bmp(320, 240, 8, 1, [&] {
             Bytes b(rows.begin(), rows.end() - 4);
             b[b.size() - 2] = uint8_t(b[b.size() - 2] - 1);
             return b;
         }(), 256), false},
        // The row before the last given whole without its end of line: the last row is missing.
        {"rle8-next-to-last-row-unended.bmp", bmp(320, 240, 8, 1, [] {
             Bytes b = rle(320, 239, false);
             b.resize(b.size() - 2);
             return b;
         }(), 256), false},
        // A move down past the last row leaves it as the background; a move cut after its first
        // byte is damage.
        {"rle8-moved-past-the-end.bmp", bmp(320, 240, 8, 1, [] {
             Bytes b = rle(320, 239, false);
             b.insert(b.end(), {0, 2, 0, 1});
             return b;
         }(), 256), true},
        {"rle8-move-cut.bmp", bmp(320, 240, 8, 1, [] {
             Bytes b = rle(320, 239, false);
             b.insert(b.end(), {0, 2, 0});
             return b;
         }(), 256), false},
        {"bitfields.bmp", bmp(320, 240, 16, 3, pixels16, 0, masks), true},
        {"bitfields-cut.bmp", bmp(320, 240, 16, 3, Bytes(pixels16.begin(), pixels16.end() - 640), 0, masks), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        io::Image img;
        std::string error;
        const bool read = io::readImage(dir / c.name, img, error);
        EXPECT_EQ(read, c.whole) << error;
        if (read)
            EXPECT_EQ(img.height, 240);
        else
            EXPECT_EQ(error.rfind("'" + (dir / c.name) + "' is not a readable BMP file: ", 0), 0u) << error;
    }
}

}  // namespace

namespace {

// The chunks after the picture's data are read too: a damage there, or a file that ends before its
// end chunk, refuses the file as a damage before them does. The same chunks whole read.
TEST(DamageRule, PngCutAfterItsPictureIsRefusedAndDamagedTextAfterItLeftOut)
{
    TempDir dir;
    const PngParts parts;
    Bytes broken = parts.zTXt;
    broken[10] ^= 1;
    Bytes note = text("Comment");
    note.push_back(0);
    const Bytes words = text("written after the rows");
    note.insert(note.end(), words.begin(), words.end());
    // The file up to its picture's data, then `after`, then (when asked) the end chunk.
    const auto file = [&](const std::function<void(Bytes&)>& after, bool end) {
        Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        chunk(png, "IHDR", parts.ihdr);
        chunk(png, "IDAT", parts.idat);
        after(png);
        if (end)
            chunk(png, "IEND", {});
        return png;
    };
    const struct {
        const char* name;
        Bytes bytes;
        const char* says;  // null: read whole
    } cases[] = {
        {"text-after.png", file([&](Bytes& b) { chunk(b, "tEXt", note); chunk(b, "zTXt", parts.zTXt); }, true), nullptr},
        {"text-crc-after.png", file([&](Bytes& b) { chunk(b, "tEXt", note, true); }, true), nullptr},
        {"ztxt-header-after.png", file([&](Bytes& b) { chunk(b, "zTXt", broken); }, true), nullptr},
        {"no-end.png", file([](Bytes&) {}, false), "the file ends early"},
        {"text-then-no-end.png", file([&](Bytes& b) { chunk(b, "tEXt", note); }, false), "the file ends early"},
        {"end-cut.png", [&] {
             Bytes b = file([](Bytes&) {}, true);
             b.resize(b.size() - 6);
             return b;
         }(), "the file ends early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(damaged::writeFile(dir / c.name, c.bytes));
        io::Image img;
        std::string error;
        const bool read = io::readImage(dir / c.name, img, error);
        if (!c.says) {
            ASSERT_TRUE(read) << error;
            EXPECT_EQ(img.width, 32);
            EXPECT_EQ(img.row(7)[3], uint8_t(3 * 7 + 7 * 13));
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(error.rfind("'" + (dir / c.name) + "' is not a readable PNG file: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_TRUE(img.pixels.empty());
    }
}

}  // namespace
