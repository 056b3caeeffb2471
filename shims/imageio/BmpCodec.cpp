// Windows bitmaps: uncompressed 1, 4, 8, 16, 24 and 32 bits a pixel (with bit fields) and RLE8
// and RLE4 on reading, with an embedded profile; 24-bit (or 32-bit with alpha) on writing, with a version 5 header that
// embeds the ICC profile when one is given.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Codecs.h"

namespace lmv::imageio::detail {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void put16(std::vector<uint8_t>& v, uint16_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); }
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// Extracts the field of `mask` from `v`, scaled to 0..255.
uint8_t field(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const uint32_t max = mask >> shift;
    return uint8_t(((v & mask) >> shift) * 255u / max);
}

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Expands RLE8/RLE4 data into one palette index a pixel, rows bottom-up as stored. The data end
// with the end-of-bitmap code once every row is reached, or once every row is coded: data that run
// out before either, or end the bitmap early, were cut off, and the rows not reached would be made
// up.
bool decodeRle(const uint8_t* p, size_t n, bool four, int w, int h, std::vector<uint8_t>& idx)
{
    idx.assign(size_t(w) * size_t(h), 0);
    int x = 0, y = 0;
    size_t i = 0;
    auto put = [&](uint8_t v) {
        if (x < w && y < h)
            idx[size_t(y) * w + x] = v;
        ++x;
    };
    while (i + 1 < n && y < h) {
        const uint8_t count = p[i], value = p[i + 1];
        i += 2;
        if (count) {
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            // The end of the bitmap before its last pixel: the rows not reached would be made up.
            return uint64_t(y) * uint64_t(w) + uint64_t(std::min(x, w)) >= uint64_t(w) * uint64_t(h);
        } else if (value == 2) {
            if (i + 1 >= n)
                return false;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n)
                return false;
            for (int k = 0; k < value; ++k)
                put(four ? ((k & 1) ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
    return y >= h || (y == h - 1 && x >= w);
}

}  // namespace

bool readBmp(const std::string& path, Image& out, SourceInfo& info, std::string& error)
{
    FILE* f = lmv::openRegularStream(path.c_str());
    if (!f) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::vector<uint8_t> data;
    {
        uint8_t buf[65536];
        size_t n;
        try {
            while ((n = fread(buf, 1, sizeof buf, f)) > 0)
                data.insert(data.end(), buf, buf + n);
        } catch (const std::bad_alloc&) {
            // Read only: closing it loses nothing.
            (void)fclose(f);  // passed on with the file closed
            throw;
        }
        // Read only: closing it loses nothing.
        (void)fclose(f);
    }
    const std::string bad = "'" + path + "' is not a readable BMP file: ";
    if (data.size() < 26 || data[0] != 'B' || data[1] != 'M') {
        error = bad + "no bitmap header";
        return false;
    }
    uint32_t offset = le32(&data[10]);
    const uint32_t hsize = le32(&data[14]);
    // The bitmap headers there are: another size is a damaged header.
    if (hsize != 12 && hsize != 40 && hsize != 52 && hsize != 56 && hsize != 64 && hsize != 108 && hsize != 124) {
        error = bad + "unknown header (" + std::to_string(hsize) + " bytes)";
        return false;
    }
    if (14 + size_t(hsize) > data.size()) {
        error = bad + "truncated header";
        return false;
    }
    const uint8_t* hd = &data[14];
    int32_t w, h;
    uint16_t bpp;
    uint32_t compression = BI_RGB, colours = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (hsize == 12) {
        w = le16(hd + 4);
        h = int16_t(le16(hd + 6));
        bpp = le16(hd + 10);
    } else {
        w = int32_t(le32(hd + 4));
        h = int32_t(le32(hd + 8));
        bpp = le16(hd + 14);
        compression = le32(hd + 16);
        colours = le32(hd + 32);
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            // Masks follow a 40-byte header, or are part of a larger one.
            const size_t at = 14 + 40;
            const int count = (hsize >= 56 || compression == BI_ALPHABITFIELDS) ? 4 : 3;
            if (at + size_t(count) * 4 > data.size()) {
                error = bad + "truncated header";
                return false;
            }
            for (int i = 0; i < count; ++i)
                masks[i] = le32(&data[at + size_t(i) * 4]);
        }
    }
    if (hsize >= 124 && le32(hd + 56) == 0x4D424544u) {  // an embedded profile ('MBED')
        const size_t at = 14 + size_t(le32(hd + 112)), size = le32(hd + 116);
        // The profile is kept after the pixels: a file cut there would read as sRGB.
        if (size > 0 && at + size > data.size()) {
            error = bad + "its embedded profile lies past the end of the file (cut off or damaged)";
            return false;
        }
        if (size > 0)
            info.iccProfile.assign(data.begin() + long(at), data.begin() + long(at + size));
    }
    const bool topDown = h < 0;
    if (topDown)
        h = h == INT32_MIN ? 0 : -h;  // INT32_MIN has no positive counterpart: refused below
    if (w <= 0 || h <= 0 || w > 1 << 20 || h > 1 << 20) {
        error = bad + "bad size";
        return false;
    }
    const bool paletted = bpp <= 8;
    if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ||
        // Alpha bit fields (compression 6) are refused, as the tolerant readers refuse them.
        !(compression == BI_RGB || compression == BI_BITFIELDS || (compression == BI_RLE8 && bpp == 8) ||
          (compression == BI_RLE4 && bpp == 4))) {
        error = bad + "unsupported layout (" + std::to_string(bpp) + " bits, compression " + std::to_string(compression) + ")";
        return false;
    }
    // Where the headers (and the bit fields and palette after them) end.
    size_t headersEnd =
        14 + hsize + (hsize != 40 ? 0 : compression == BI_ALPHABITFIELDS ? 16 : compression == BI_BITFIELDS ? 12 : 0);
    std::vector<uint8_t> palette;  // 3 bytes an entry, RGB
    size_t paletteCount = 0;       // the entries the file declares
    if (paletted) {
        const size_t entry = hsize == 12 ? 3 : 4;
        const size_t count = colours ? colours : (size_t(1) << bpp);
        paletteCount = count;
        const size_t at = 14 + hsize + (compression == BI_BITFIELDS && hsize == 40 ? 12 : 0);
        if (count > 256 || at + count * entry > data.size()) {
            error = bad + "bad palette";
            return false;
        }
        palette.assign(256 * 3, 0);
        for (size_t i = 0; i < count; ++i) {
            palette[i * 3 + 0] = data[at + i * entry + 2];
            palette[i * 3 + 1] = data[at + i * entry + 1];
            palette[i * 3 + 2] = data[at + i * entry + 0];
        }
        info.model = ColorModel::Indexed;
        headersEnd = at + count * entry;
    }
    // No offset stands for pixels right after the headers (as Pillow reads it); one inside them is
    // a damaged offset.
    if (offset == 0)
        offset = uint32_t(headersEnd);
    else if (offset < headersEnd) {
        error = bad + "its pixels' offset (" + std::to_string(offset) + ") lies inside its headers";
        return false;
    }
    // Bit fields all zero stand for the layout of no bit fields (as Pillow reads them).
    if (masks[0] == 0 && masks[1] == 0 && masks[2] == 0 && masks[3] == 0)
        compression = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS ? BI_RGB : compression;
    if (bpp == 16 && compression == BI_RGB) {
        masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F;
    }
    if (bpp == 32 && compression == BI_RGB) {
        masks[0] = 0x00FF0000; masks[1] = 0x0000FF00; masks[2] = 0x000000FF;
    }
    if (bpp == 16 || bpp == 32) {
        // Each colour a run of bits of its own: a mask of none, of bits apart or shared with
        // another colour has no meaning.
        const char* const names[] = {"red", "green", "blue", "alpha"};
        for (int i = 0; i < 4; ++i) {
            const uint32_t m = masks[i];
            const uint32_t low = m & (~m + 1);
            const bool runOfBits = m != 0 && ((m + low) & m) == 0;
            if ((i < 3 && m == 0) || (m != 0 && !runOfBits) || (bpp == 16 && m > 0xFFFF)) {
                error = bad + "its bit fields give " + names[i] + " no run of bits";
                return false;
            }
            for (int j = 0; j < i; ++j)
                if (masks[j] & m) {
                    error = bad + "its bit fields give " + names[i] + " bits of " + names[j];
                    return false;
                }
        }
    }
    const bool alpha = (bpp == 16 || bpp == 32) && masks[3] != 0;
    info.hasAlpha = alpha;
    if (offset >= data.size()) {
        error = bad + "no pixel data";
        return false;
    }
    const uint8_t* pix = &data[offset];
    const size_t avail = data.size() - offset;
    const bool runLength = compression == BI_RLE8 || compression == BI_RLE4;
    // Before anything is allocated: stored rows must all be in the file, and runs cannot
    // stand for more than a few hundred pixels a byte.
    if (!runLength && ((size_t(w) * bpp + 31) / 32) * 4 * size_t(h) > avail) {
        error = bad + "truncated pixel data (the header claims " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels)";
        return false;
    }
    if (runLength && !plausibleSize(uint64_t(w), uint64_t(h), kRlePixelsPerByte, avail)) {
        error = bad + "the header claims " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, more than the file can hold";
        return false;
    }
    if (!out.allocate(w, h, alpha ? 4 : 3, 8)) {
        error = "'" + path + "': image too large";
        return false;
    }
    std::vector<uint8_t> rle;
    if (runLength && !decodeRle(pix, avail, compression == BI_RLE4, w, h, rle)) {
        error = bad + "its run-length data end before the last row (cut off or damaged)";
        return false;
    }
    const size_t rowBytes = ((size_t(w) * bpp + 31) / 32) * 4;
    // An index past the colours the file declares has no colour.
    if (paletted) {
        unsigned most = 0;
        for (uint8_t i : rle)
            most = std::max<unsigned>(most, i);
        for (int y = 0; rle.empty() && y < h; ++y) {
            const uint8_t* s = pix + size_t(y) * rowBytes;
            for (int x = 0; x < w; ++x) {
                const size_t bit = size_t(x) * bpp;
                most = std::max<unsigned>(most, (s[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1));
            }
        }
        if (most >= paletteCount) {
            out = Image();
            error = bad + "a palette index (" + std::to_string(most) + ") past its " + std::to_string(paletteCount) +
                    " colours";
            return false;
        }
    }
    for (int y = 0; y < h; ++y) {
        const int srcY = topDown ? y : h - 1 - y;
        uint8_t* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            uint8_t r, g, b, a = 255;
            if (!rle.empty()) {
                const uint8_t* e = &palette[size_t(rle[size_t(srcY) * w + x]) * 3];
                r = e[0]; g = e[1]; b = e[2];
            } else {
                const uint8_t* s = pix + size_t(srcY) * rowBytes;
                if (paletted) {
                    const size_t bit = size_t(x) * bpp;
                    const uint8_t byte = s[bit / 8];
                    const unsigned index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                    const uint8_t* e = &palette[index * 3];
                    r = e[0]; g = e[1]; b = e[2];
                } else if (bpp == 24) {
                    b = s[x * 3]; g = s[x * 3 + 1]; r = s[x * 3 + 2];
                } else {
                    const uint32_t v = bpp == 16 ? le16(s + x * 2) : le32(s + x * 4);
                    r = field(v, masks[0]); g = field(v, masks[1]); b = field(v, masks[2]);
                    if (alpha)
                        a = field(v, masks[3]);
                }
            }
            *d++ = r; *d++ = g; *d++ = b;
            if (alpha)
                *d++ = a;
        }
    }
    return true;
}

bool writeBmp(const Image& image, const WriteOptions& options, std::vector<uint8_t>& out, std::string& error)
{
    const bool alpha = image.channels == 4;
    const int bpp = alpha ? 32 : 24;
    const bool v5 = alpha || !options.iccProfile.empty();
    const uint32_t headerSize = v5 ? 124 : 40;
    const size_t rowBytes = ((size_t(image.width) * bpp + 31) / 32) * 4;
    const uint64_t pixelBytes = uint64_t(rowBytes) * uint64_t(image.height);
    const uint32_t pixelOffset = 14 + headerSize;
    const uint64_t total = pixelOffset + pixelBytes + options.iccProfile.size();
    if (total > 0xFFFFFFFFull) {
        error = "image too large for a BMP file";
        return false;
    }
    std::vector<uint8_t> head;
    head.push_back('B');
    head.push_back('M');
    put32(head, uint32_t(total));
    put32(head, 0);
    put32(head, pixelOffset);
    put32(head, headerSize);
    put32(head, uint32_t(image.width));
    put32(head, uint32_t(image.height));  // bottom-up
    put16(head, 1);
    put16(head, uint16_t(bpp));
    put32(head, alpha ? BI_BITFIELDS : BI_RGB);
    put32(head, uint32_t(pixelBytes));
    put32(head, 2835);
    put32(head, 2835);
    put32(head, 0);
    put32(head, 0);
    if (v5) {
        put32(head, alpha ? 0x00FF0000 : 0);
        put32(head, alpha ? 0x0000FF00 : 0);
        put32(head, alpha ? 0x000000FF : 0);
        put32(head, alpha ? 0xFF000000 : 0);
        // Colour space: an embedded profile ('MBED') or sRGB ('sRGB').
        put32(head, options.iccProfile.empty() ? 0x73524742u : 0x4D424544u);
        for (int i = 0; i < 9 + 3; ++i)  // endpoints and gamma: unused
            put32(head, 0);
        put32(head, 4);  // intent: LCS_GM_IMAGES (perceptual)
        put32(head, options.iccProfile.empty() ? 0 : uint32_t(pixelOffset + pixelBytes - 14));
        put32(head, uint32_t(options.iccProfile.size()));
        put32(head, 0);
    }
    out = std::move(head);
    out.reserve(size_t(total));
    std::vector<uint8_t> line(rowBytes, 0);
    const size_t sb = size_t(image.bitsPerSample / 8);
    const size_t high = sb - 1;  // 16-bit samples keep their high byte
    const size_t bppIn = image.bytesPerPixel();
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* s = image.row(y);
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = s + size_t(x) * bppIn;
            uint8_t* d = &line[size_t(x) * (bpp / 8)];
            d[0] = p[2 * sb + high];
            d[1] = p[1 * sb + high];
            d[2] = p[0 * sb + high];
            if (alpha)
                d[3] = p[3 * sb + high];
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    out.insert(out.end(), options.iccProfile.begin(), options.iccProfile.end());
    return true;
}

}  // namespace lmv::imageio::detail
