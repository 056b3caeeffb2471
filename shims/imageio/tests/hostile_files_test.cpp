// Small malformed files whose headers claim huge pictures, or that end inside a table: each is
// refused at once with a message naming the fault, before anything large is allocated. Flat
// pictures, the most compressible real files, still read.
#include <gtest/gtest.h>

#include <zlib.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "TempDir.h"

namespace io = lmv::imageio;

namespace {

using Bytes = std::vector<uint8_t>;

void le16(Bytes& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void le32(Bytes& v, uint32_t x) { le16(v, x & 0xFFFF); le16(v, x >> 16); }
void be32(Bytes& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

Bytes gifHeader(uint16_t w, uint16_t h, uint8_t flags)
{
    Bytes v = {'G', 'I', 'F', '8', '9', 'a'};
    le16(v, w);
    le16(v, h);
    v.push_back(flags);
    v.push_back(0);  // background
    v.push_back(0);  // aspect
    return v;
}

// A screen and a frame of w x h with a two-colour table and a few bytes of picture data.
Bytes hugeGif(uint16_t w, uint16_t h)
{
    Bytes v = gifHeader(w, h, 0x80);
    for (uint8_t b : {0, 0, 0, 255, 255, 255})
        v.push_back(b);
    v.push_back(',');
    le16(v, 0);
    le16(v, 0);
    le16(v, w);
    le16(v, h);
    v.push_back(0);
    v.push_back(2);  // LZW minimum code size
    v.push_back(4);
    for (uint8_t b : {0x84, 0x8F, 0xA9, 0xCB})
        v.push_back(b);
    v.push_back(0);
    v.push_back(';');
    return v;
}

void pngChunk(Bytes& v, const char* type, const Bytes& data)
{
    be32(v, uint32_t(data.size()));
    const size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data.begin(), data.end());
    be32(v, uint32_t(crc32(0, v.data() + start, uInt(v.size() - start))));
}

Bytes hugePng(uint32_t w, uint32_t h)
{
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    for (uint8_t b : {8, 2, 0, 0, 0})
        ihdr.push_back(b);
    pngChunk(v, "IHDR", ihdr);
    Bytes raw(64, 0), packed(128);
    uLongf n = packed.size();
    compress(packed.data(), &n, raw.data(), raw.size());
    packed.resize(n);
    pngChunk(v, "IDAT", packed);
    pngChunk(v, "IEND", {});
    return v;
}

Bytes bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, const Bytes& palette, size_t dataBytes)
{
    Bytes v = {'B', 'M'};
    const uint32_t offset = uint32_t(14 + 40 + palette.size());
    le32(v, uint32_t(offset + dataBytes));
    le32(v, 0);
    le32(v, offset);
    le32(v, 40);
    le32(v, uint32_t(w));
    le32(v, uint32_t(h));
    le16(v, 1);
    le16(v, bpp);
    le32(v, compression);
    le32(v, uint32_t(dataBytes));
    le32(v, 2835);
    le32(v, 2835);
    le32(v, uint32_t(palette.size() / 4));
    le32(v, 0);
    v.insert(v.end(), palette.begin(), palette.end());
    // Runs of 255 pixels of colour 1: a valid start for RLE8, and plain bytes otherwise.
    for (size_t i = 0; i < dataBytes; i += 2) {
        v.push_back(255);
        v.push_back(1);
    }
    return v;
}

// A little-endian TIFF with one strip of `stripBytes` bytes.
Bytes tiff(uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photometric, uint16_t compression,
           uint32_t stripBytes)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const std::vector<Entry> entries = {
        {256, 4, 1, w},           {257, 4, 1, h},           {258, 3, 1, bps},          {259, 3, 1, compression},
        {262, 3, 1, photometric}, {273, 4, 1, 0},           {277, 3, 1, spp},          {278, 4, 1, h},
        {279, 4, 1, stripBytes},
    };
    Bytes v = {'I', 'I', 42, 0};
    le32(v, 8);
    le16(v, uint16_t(entries.size()));
    const uint32_t data = uint32_t(8 + 2 + entries.size() * 12 + 4);
    for (const Entry& e : entries) {
        le16(v, e.tag);
        le16(v, e.type);
        le32(v, e.count);
        const uint32_t value = e.tag == 273 ? data : e.value;
        if (e.type == 3) {
            le16(v, value);
            le16(v, 0);
        } else {
            le32(v, value);
        }
    }
    le32(v, 0);
    v.resize(v.size() + stripBytes, 0x80);
    return v;
}

Bytes jpegWithSize(uint16_t w, uint16_t h)
{
    TempDir dir;
    io::Image img;
    EXPECT_TRUE(img.allocate(16, 16, 3, 8));
    std::string error;
    EXPECT_TRUE(io::writeImage(dir / "s.jpg", img, io::FileType::Jpeg, {}, error)) << error;
    std::ifstream f(dir / "s.jpg", std::ios::binary);
    Bytes v((std::istreambuf_iterator<char>(f)), {});
    for (size_t i = 0; i + 8 < v.size(); ++i)
        if (v[i] == 0xFF && v[i + 1] == 0xC0) {
            v[i + 5] = uint8_t(h >> 8);
            v[i + 6] = uint8_t(h);
            v[i + 7] = uint8_t(w >> 8);
            v[i + 8] = uint8_t(w);
            break;
        }
    return v;
}

TEST(HostileFiles, AreRefusedWithTheirReason)
{
    const Bytes twoColours = {0, 0, 0, 0, 255, 255, 255, 0};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    Bytes cutGif = gifHeader(2, 2, 0xF7);  // a 256-colour table, cut after two bytes
    cutGif.push_back(1);
    cutGif.push_back(2);
    const std::vector<Case> cases = {
        {"cut-in-colour-table.gif", cutGif, "not a readable GIF file"},
        {"huge.gif", hugeGif(65535, 65535), "more than the file can hold"},
        {"huge-frame.gif", [] { Bytes v = hugeGif(16, 16); v[6 + 7 + 6 + 5] = 0xFF; v[6 + 7 + 6 + 6] = 0xFF;
                                 v[6 + 7 + 6 + 7] = 0xFF; v[6 + 7 + 6 + 8] = 0xFF; return v; }(),
         "more than the file can hold"},
        {"huge.png", hugePng(32768, 32768), "more than the file can hold"},
        {"huge.jpg", jpegWithSize(65000, 65000), "more than the file can hold"},
        {"huge.bmp", bmp(30000, 30000, 24, 0, {}, 384), "truncated pixel data"},
        {"huge-rle.bmp", bmp(20000, 20000, 8, 1, twoColours, 900), "more than the file can hold"},
        {"lowest-height.bmp", bmp(4, INT32_MIN, 24, 0, {}, 48), "bad size"},
        {"huge.tif", tiff(40000, 40000, 8, 3, 2, 1, 1200), "more than the file can hold"},
        {"huge-lzw-palette.tif", tiff(40000, 40000, 8, 1, 3, 5, 1200), "more than the file can hold"},
        {"huge-packbits-4bit.tif", tiff(60000, 60000, 4, 1, 1, 32773, 1200), "more than the file can hold"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(dir / c.name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        io::Image img;
        io::SourceInfo info;
        std::string error;
        EXPECT_FALSE(io::readImage(dir / c.name, img, info, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_TRUE(img.pixels.empty());
    }
}

// Every prefix of a GIF either reads or is refused with a message (the colour table cut was a crash).
TEST(HostileFiles, EveryPrefixOfAGifIsHandled)
{
    const Bytes whole = hugeGif(4, 4);
    TempDir dir;
    for (size_t n = 0; n <= whole.size(); ++n) {
        std::ofstream(dir / "p.gif", std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), std::streamsize(n));
        io::Image img;
        std::string error;
        if (!io::readImage(dir / "p.gif", img, error)) {
            EXPECT_FALSE(error.empty()) << n;
        }
    }
}

TEST(HostileFiles, FlatPicturesStillRead)
{
    // The most a real file compresses: one colour all over, at a size a camera makes.
    io::Image flat8, flat16;
    ASSERT_TRUE(flat8.allocate(2048, 1024, 3, 8));
    ASSERT_TRUE(flat16.allocate(2048, 1024, 3, 16));
    std::fill(flat8.pixels.begin(), flat8.pixels.end(), uint8_t(200));
    std::fill(flat16.pixels.begin(), flat16.pixels.end(), uint8_t(200));
    TempDir dir;
    const struct {
        const char* name;
        const io::Image* image;
        io::FileType type;
    } cases[] = {
        {"f.jpg", &flat8, io::FileType::Jpeg}, {"f.png", &flat8, io::FileType::Png},
        {"f16.png", &flat16, io::FileType::Png}, {"f.tif", &flat8, io::FileType::Tiff},
        {"f16.tif", &flat16, io::FileType::Tiff}, {"f.bmp", &flat8, io::FileType::Bmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        ASSERT_TRUE(io::writeImage(dir / c.name, *c.image, c.type, {}, error)) << error;
        io::Image back;
        ASSERT_TRUE(io::readImage(dir / c.name, back, error)) << error;
        EXPECT_EQ(back.width, 2048);
        EXPECT_EQ(back.height, 1024);
    }
}

}  // namespace
