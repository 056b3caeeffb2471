// Generators of small malformed image files (headers claiming huge pictures, files cut inside a
// table), shared by the image layer's tests and the command-line program's.
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageIO.h"
#include "TempDir.h"

namespace malformed {

using Bytes = std::vector<uint8_t>;

// Each writer appends to the end, so the order of calls is the file's layout. The low byte goes
// first and bits above 16 are dropped: 0x1234 gives 34 12.
inline void le16(Bytes& v, uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
inline void le32(Bytes& v, uint32_t x) { le16(v, x & 0xFFFF); le16(v, x >> 16); }
inline void be32(Bytes& v, uint32_t x)
{
    // The shift counter must be signed: the loop ends when it falls below zero.
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

// In `flags`, bit 7 announces a colour table of 2^(low three bits + 1) entries: 0x80 means 2
// colours, 0xF7 means 256. The caller appends the table itself.
inline Bytes gifHeader(uint16_t w, uint16_t h, uint8_t flags)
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
inline Bytes hugeGif(uint16_t w, uint16_t h)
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
    // Picture data goes in blocks led by their length: four bytes here, then a zero length ends
    // them.
    v.push_back(4);
    for (uint8_t b : {0x84, 0x8F, 0xA9, 0xCB})
        v.push_back(b);
    v.push_back(0);
    v.push_back(';');
    return v;
}

// The length counts `data` alone, while the checksum covers type and data. Hence `start` is taken
// after the length is written.
inline void pngChunk(Bytes& v, const char* type, const Bytes& data)
{
    be32(v, uint32_t(data.size()));
    const size_t start = v.size();
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data.begin(), data.end());
    be32(v, uint32_t(crc32(0, v.data() + start, uInt(v.size() - start))));
}

inline Bytes hugePng(uint32_t w, uint32_t h)
{
    Bytes v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Eight bits a sample, colour type 2 (RGB), then compression, filter and interlace methods of
    // 0.
    for (uint8_t b : {8, 2, 0, 0, 0})
        ihdr.push_back(b);
    pngChunk(v, "IHDR", ihdr);
    // The stream and checksums are valid, but it unpacks to just 64 bytes; 1000 x 1000 RGB would
    // need 3,001,000. `n` goes in as the room in `packed` and comes back as the length used.
    Bytes raw(64, 0), packed(128);
    uLongf n = packed.size();
    compress(packed.data(), &n, raw.data(), raw.size());
    packed.resize(n);
    pngChunk(v, "IDAT", packed);
    pngChunk(v, "IEND", {});
    return v;
}

inline Bytes bmp(int32_t w, int32_t h, uint16_t bpp, uint32_t compression, const Bytes& palette, size_t dataBytes)
{
    Bytes v = {'B', 'M'};
    // File header, info header, then four bytes per palette entry: two colours put the pixels at
    // 14 + 40 + 8 = 62.
    const uint32_t offset = uint32_t(14 + 40 + palette.size());
    le32(v, uint32_t(offset + dataBytes));
    le32(v, 0);
    le32(v, offset);
    le32(v, 40);
    le32(v, uint32_t(w));
    // A negative height keeps its bits through the cast; BMP reads it as rows stored top-down.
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
inline Bytes tiff(uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photometric, uint16_t compression,
           uint32_t stripBytes)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // TIFF wants entries in ascending tag order. Tag 273, the strip's offset, is 0 here because it
    // depends on the number of entries; the loop below fills it in.
    const std::vector<Entry> entries = {
        {256, 4, 1, w},           {257, 4, 1, h},           {258, 3, 1, bps},          {259, 3, 1, compression},
        {262, 3, 1, photometric}, {273, 4, 1, 0},           {277, 3, 1, spp},          {278, 4, 1, h},
        {279, 4, 1, stripBytes},
    };
    Bytes v = {'I', 'I', 42, 0};
    le32(v, 8);
    le16(v, uint16_t(entries.size()));
    // Header, entry count, entries and next-directory offset: 8 + 2 + 9 * 12 + 4 = 122.
    const uint32_t data = uint32_t(8 + 2 + entries.size() * 12 + 4);
    for (const Entry& e : entries) {
        le16(v, e.tag);
        le16(v, e.type);
        le32(v, e.count);
        const uint32_t value = e.tag == 273 ? data : e.value;
        // A 16-bit value takes the first half of the four-byte field, so two zero bytes keep the
        // entry at 12.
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

// Encodes a real 16 x 16 picture and changes only the size in its frame header, so the coded data
// stays that of the small one.
inline Bytes jpegWithSize(uint16_t w, uint16_t h)
{
    TempDir dir;
    lmv::imageio::Image img;
    EXPECT_TRUE(img.allocate(16, 16, 3, 8));
    std::string error;
    EXPECT_TRUE(lmv::imageio::writeImage(dir / "s.jpg", img, lmv::imageio::FileType::Jpeg, {}, error)) << error;
    std::ifstream f(dir / "s.jpg", std::ios::binary);
    Bytes v((std::istreambuf_iterator<char>(f)), {});
    // After the FF C0 marker come two length bytes and one of precision, then height before width,
    // high byte first. The bound keeps `i + 8` inside the file; without such a marker the bytes
    // return unchanged.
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

// A GIF whose screen announces a 256-colour table that the file ends inside (15 bytes).
inline Bytes gifCutInColourTable()
{
    // The table announced would take 256 * 3 = 768 bytes; two follow.
    Bytes v = gifHeader(16, 16, 0xF7);
    v.push_back(1);
    v.push_back(2);
    return v;
}

inline void save(const std::string& path, const Bytes& bytes)
{
    // An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace malformed
