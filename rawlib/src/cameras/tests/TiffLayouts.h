/*
 * Writes small test TIFFs whose samples come from one formula of x, y and channel, so a test can
 * work out a pixel's value without a stored reference picture. write() turns a Layout into libtiff
 * tags and then fills bilevel rows, tiles or strips with samples; an old-style JPEG goes to
 * writeOldJpeg() instead, which builds the file byte by byte. expected16() applies the same
 * formula as the writer, so the two must change together. rendered() and notRendered() supply the
 * layouts, the second with the refusal text that belongs to each.
 */
#pragma once
// Small TIFFs of one picture in the layouts libtiff writes (strips or tiles, contiguous or
// separate planes, 8 and 16 bits, 32-bit floating point, RGB, YCbCr in JPEG, CMYK, grey,
// palette, bilevel) and an old-style JPEG TIFF laid out by hand, its directory after the data.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <tiffio.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tifflayouts {

// The picture: smooth, so that JPEG keeps it within a few levels.
inline uint8_t sample(int x, int y, int c)
{
    // The channels differ in direction, so swapped channels or axes show up: pixel (0, 0) is 20,
    // 30, 200. The values fit a byte only in a small picture: red reaches 254 at x = 78 and wraps
    // to 1 at x = 79, and green wraps from y = 57.
    switch (c) {
    case 0: return uint8_t(20 + x * 3);
    case 1: return uint8_t(30 + y * 4);
    default: return uint8_t(200 - x - y);
    }
}
// Multiplying by 257 repeats the byte in both halves, and the remainder then makes the low byte
// differ at most pixels. Pixel (1, 0) in red is 23 * 257 + 1 = 5912, so a reader that cuts 16 bits
// down to 8 does not give the same number.
inline uint16_t sample16(int x, int y, int c) { return uint16_t(sample(x, y, c) * 257 + (x + y) % 7); }

// An aggregate filled by position in the lists below, so the order of the fields matters: a new
// one put in the middle would shift the values of those entries. Fields left out keep the defaults
// here, which describe 8-bit contiguous RGB in uncompressed strips of 8 rows.
struct Layout
{
    const char* name;
    uint16_t compression = COMPRESSION_NONE;
    int bits = 8;
    bool isFloat = false;
    bool planar = false;
    bool tiled = false;
    uint16_t photometric = PHOTOMETRIC_RGB;
    int samples = 3;
    // A number above the picture's height puts the whole plane in one strip; the lists use 1000
    // for this.
    uint32_t rowsPerStrip = 8;
    // When set, write() hands over to writeOldJpeg() and the other fields have no effect on the
    // file.
    bool oldJpeg = false;
    bool big = false; // BigTIFF
};

// The value a renderer gives for sample c of pixel (x, y) at 16 bits (8-bit values widened).
inline uint16_t expected16(const Layout& l, int x, int y, int c)
{
    // Floating-point files store sample16() / 65535, so they come back to the 16-bit value.
    if (l.bits == 16 || l.isFloat)
        return sample16(x, y, c);
    // Widening is a shift and not a multiplication by 257: 20 becomes 5120, not 5140.
    return uint16_t(sample(x, y, c) << 8);
}

inline bool writeOldJpeg(const std::string& path, int w, int h)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be in place before the compressor is created, because creation itself
    // reports errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the memory and grows it as needed; the
    // caller has to free it.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. For RGB input they
    // choose YCbCr with chroma halved both ways, which is what tags 262 and 530 below declare.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = sample(x, y, c);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The size is final only after jpeg_finish_compress(), and the library's buffer is released
    // once this copy is made.
    std::vector<uint8_t> jpeg(data, data + size);
    std::free(data);

    // A little-endian classic TIFF header. Its last four bytes hold the directory's offset, which
    // is unknown until the JPEG data has been placed, so they are filled in afterwards.
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    const uint32_t jpegAt = 8;
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    // TIFF directories start on an even offset. The pad byte is not part of the JPEG data, so the
    // byte counts below use jpeg.size().
    if (out.size() & 1)
        out.push_back(0);
    const uint32_t bitsAt = uint32_t(out.size());
    // Three 16-bit values take 6 bytes and do not fit an entry's 4-byte value field, so they stand
    // here and tag 258 holds their offset. Six bytes also leave the directory on an even offset.
    u16(8); u16(8); u16(8);
    const uint32_t ifdAt = uint32_t(out.size());
    out[4] = uint8_t(ifdAt); out[5] = uint8_t(ifdAt >> 8); out[6] = uint8_t(ifdAt >> 16); out[7] = uint8_t(ifdAt >> 24);
    struct Entry { uint16_t tag, type; uint32_t count, value; };
    // The entries stand in ascending tag order, as TIFF requires. A single 16-bit value can be
    // written as a 32-bit one because the file is little-endian and its low half comes first; by
    // the same rule 2 | 2 << 16 in tag 530 is the pair 2, 2.
    const Entry entries[] = {
        {256, 4, 1, uint32_t(w)},
        {257, 4, 1, uint32_t(h)},
        {258, 3, 3, bitsAt},
        {259, 3, 1, COMPRESSION_OJPEG},
        {262, 3, 1, PHOTOMETRIC_YCBCR},
        {273, 4, 1, jpegAt},
        {277, 3, 1, 3},
        {279, 4, 1, uint32_t(jpeg.size())},
        {284, 3, 1, 1},
        {513, 4, 1, jpegAt},
        {514, 4, 1, uint32_t(jpeg.size())},
        {530, 3, 2, 2 | 2 << 16},
        // A private tag of a type no reader knows, as old writers left them: passed over.
        {65000, 0, 1, 0},
    };
    u16(uint16_t(sizeof entries / sizeof entries[0]));
    for (const Entry& e : entries) {
        u16(e.tag); u16(e.type); u32(e.count); u32(e.value);
    }
    // A next-directory offset of zero ends the chain: the file holds one picture.
    u32(0);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // Closing flushes the buffered bytes, so a full disk may be noticed only here. The file is
    // closed even when the write fell short.
    return std::fclose(f) == 0 && ok;
}

// Writes the picture, w x h, in the layout.
inline bool write(const std::string& path, const Layout& l, int w, int h)
{
    if (l.oldJpeg)
        return writeOldJpeg(path, w, h);
    TIFF* t = TIFFOpen(path.c_str(), l.big ? "w8" : "w");
    if (!t)
        return false;
    const bool jpegYcc = l.compression == COMPRESSION_JPEG && l.photometric == PHOTOMETRIC_YCBCR;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(l.samples));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    // The compression is set before the JPEG settings further down, since libtiff knows those tags
    // only once the JPEG codec has been chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    if (l.isFloat)
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    if (l.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
    if (l.photometric == PHOTOMETRIC_RGB && l.samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (l.photometric == PHOTOMETRIC_MINISBLACK && l.samples == 2) {
        uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<uint16_t> map;
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        // The colour map needs one entry for each index, so its length follows the bits. At 8 bits
        // it is a grey ramp of 256 entries in steps of 257, from 0 to 65535.
        map.resize(size_t(1) << l.bits);
        for (size_t i = 0; i < map.size(); ++i)
            map[i] = uint16_t(i * 65535 / (map.size() - 1));
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    if (jpegYcc) {
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
        // Lets the rows be handed over as RGB; the codec converts them to YCbCr itself.
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // What one pixel's sample s holds, in the file's own terms.
    auto value = [&](int x, int y, int s, uint8_t* to) {
        // Floating point is tested before the bit count, so that 32 and 64 bits do not fall
        // through to the byte cases. The copies go through memcpy because the target is a place in
        // a byte buffer.
        if (l.isFloat) {
            const float f = float(sample16(x, y, s)) / 65535.0f;
            if (l.bits == 64) {
                const double d = f;
                std::memcpy(to, &d, 8);
            } else {
                std::memcpy(to, &f, 4);
            }
        } else if (l.bits == 16) {
            const uint16_t v = sample16(x, y, s);
            std::memcpy(to, &v, 2);
        } else if (l.photometric == PHOTOMETRIC_SEPARATED) {
            *to = s < 3 ? uint8_t(255 - sample(x, y, s)) : 0;
        } else {
            *to = sample(x, y, s % 3);
        }
    };
    // With separate planes a row holds one sample per pixel, and the loops below run once for each
    // plane instead.
    const int inRow = l.planar ? 1 : l.samples;
    const size_t bytes = size_t(l.bits) / 8;
    bool ok = true;
    if (l.bits == 1) {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
        // Bits are packed from the top of each byte, and the row is cleared first because bits are
        // only ever added. Red passes 120 from x = 34 (122), which sets 0x20 in byte 4.
        std::vector<uint8_t> row(size_t(w + 7) / 8);
        for (int y = 0; y < h && ok; ++y) {
            std::fill(row.begin(), row.end(), uint8_t(0));
            for (int x = 0; x < w; ++x)
                if (sample(x, y, 0) > 120)
                    row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
            ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
        }
    } else if (l.tiled) {
        const int side = 16;
        TIFFSetField(t, TIFFTAG_TILEWIDTH, uint32_t(side));
        TIFFSetField(t, TIFFTAG_TILELENGTH, uint32_t(side));
        std::vector<uint8_t> tile(size_t(side) * side * size_t(inRow) * bytes);
        for (int s = 0; s < (l.planar ? l.samples : 1) && ok; ++s)
            for (int ty = 0; ty < h && ok; ty += side)
                for (int tx = 0; tx < w && ok; tx += side) {
                    // Tiles at the right and lower edges reach past the picture. Clearing the
                    // buffer keeps the previous tile's pixels out of that margin.
                    std::fill(tile.begin(), tile.end(), uint8_t(0));
                    for (int y = 0; y < side && ty + y < h; ++y)
                        for (int x = 0; x < side && tx + x < w; ++x)
                            for (int k = 0; k < inRow; ++k)
                                value(tx + x, ty + y, l.planar ? s : k,
                                      &tile[((size_t(y) * side + size_t(x)) * size_t(inRow) + size_t(k)) * bytes]);
                    ok = TIFFWriteTile(t, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(s)) > 0;
                }
    } else {
        // Chroma halved vertically makes JPEG work in blocks of 16 rows, so a strip of YCbCr has
        // to be a multiple of 16; the default of 8 would not do.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, jpegYcc ? 16u : l.rowsPerStrip);
        std::vector<uint8_t> row(size_t(w) * size_t(inRow) * bytes);
        // One plane is written from top to bottom before the next begins, which keeps the rows of
        // a compressed strip in sequence.
        for (int s = 0; s < (l.planar ? l.samples : 1) && ok; ++s)
            for (int y = 0; y < h && ok; ++y) {
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < inRow; ++k)
                        value(x, y, l.planar ? s : k, &row[(size_t(x) * size_t(inRow) + size_t(k)) * bytes]);
                ok = TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(s)) == 1;
            }
    }
    TIFFClose(t);
    return ok;
}

// The layouts the renderer renders, each of which the import takes.
inline std::vector<Layout> rendered()
{
    // The short entries rely on the defaults of Layout; where a field far down the list changes, a
    // named Layout is altered and then added.
    std::vector<Layout> v;
    v.push_back({"strips"});
    v.push_back({"LZW 16-bit", COMPRESSION_LZW, 16});
    v.push_back({"deflate 16-bit", COMPRESSION_ADOBE_DEFLATE, 16});
    v.push_back({"PackBits", COMPRESSION_PACKBITS});
    v.push_back({"one strip, LZW", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_RGB, 3, 1000});
    Layout planar{"separate planes, LZW", COMPRESSION_LZW};
    planar.planar = true;
    v.push_back(planar);
    Layout planar16{"separate planes, 16-bit, one strip each", COMPRESSION_ADOBE_DEFLATE, 16};
    planar16.planar = true;
    planar16.rowsPerStrip = 1000;
    v.push_back(planar16);
    v.push_back({"32-bit floating point", COMPRESSION_NONE, 32, true});
    Layout floatPlanar{"32-bit floating point, separate planes, deflate", COMPRESSION_ADOBE_DEFLATE, 32, true};
    floatPlanar.planar = true;
    v.push_back(floatPlanar);
    v.push_back({"JPEG, YCbCr", COMPRESSION_JPEG, 8, false, false, false, PHOTOMETRIC_YCBCR});
    v.push_back({"JPEG, RGB", COMPRESSION_JPEG, 8, false, false, false, PHOTOMETRIC_RGB, 3, 16});
    v.push_back({"CMYK", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_SEPARATED, 4});
    v.push_back({"RGBA", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_RGB, 4});
    Layout big{"BigTIFF, LZW", COMPRESSION_LZW};
    big.big = true;
    v.push_back(big);
    Layout old{"old-style JPEG, its directory after the data"};
    old.oldJpeg = true;
    v.push_back(old);
    return v;
}

// Layouts the renderer does not render, each with what the refusal says of it.
struct Refused
{
    // The layout is a valid file that write() can produce; it is the renderer that turns it down.
    Layout layout;
    const char* says;
};
inline std::vector<Refused> notRendered()
{
    // Tiles appear with four compressions but one refusal text, so that text follows the storage
    // and not the codec.
    std::vector<Refused> v;
    Layout tiles{"tiles, LZW", COMPRESSION_LZW};
    tiles.tiled = true;
    v.push_back({tiles, "its image is stored in tiles"});
    Layout plainTiles{"tiles"};
    plainTiles.tiled = true;
    v.push_back({plainTiles, "its image is stored in tiles"});
    Layout deflateTiles{"tiles, 16-bit deflate", COMPRESSION_ADOBE_DEFLATE, 16};
    deflateTiles.tiled = true;
    v.push_back({deflateTiles, "its image is stored in tiles"});
    Layout jpegTiles{"tiles, JPEG", COMPRESSION_JPEG, 8, false, false, true, PHOTOMETRIC_YCBCR};
    v.push_back({jpegTiles, "its image is stored in tiles"});
    v.push_back({{"grey", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_MINISBLACK, 1}, "it is a greyscale image"});
    v.push_back({{"grey 16-bit", COMPRESSION_NONE, 16, false, false, false, PHOTOMETRIC_MINISBLACK, 1},
                 "it is a greyscale image"});
    v.push_back({{"grey and alpha", COMPRESSION_NONE, 8, false, false, false, PHOTOMETRIC_MINISBLACK, 2},
                 "it is a greyscale image (2 samples a pixel"});
    v.push_back({{"palette", COMPRESSION_LZW, 8, false, false, false, PHOTOMETRIC_PALETTE, 1}, "it is a palette image"});
    v.push_back({{"bilevel, G4", COMPRESSION_CCITTFAX4, 1, false, false, false, PHOTOMETRIC_MINISWHITE, 1, 1000},
                 "it is a bilevel (black and white) image"});
    v.push_back({{"64-bit floating point", COMPRESSION_NONE, 64, true},
                 "its samples are 64-bit floating point (32-bit ones are rendered)"});
    return v;
}

} // namespace tifflayouts
