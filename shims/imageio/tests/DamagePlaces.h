// The places in a file where damage can meet a read, listed from the file itself so that a segment,
// chunk or tag a file carries is a place whether or not a test names it: a JPEG's segments (the
// headers, each APPn and COM, the tables), each scan's coded data and the end marker; a PNG's
// chunks; a TIFF's header, first directory, each tag whose data lie outside it and each strip or
// tile; a BMP's headers, palette and pixels; a GIF's blocks. For each place, the copies of the file damaged there: cut inside it, bytes flipped in it
// (for a PNG also with the chunk's CRC made right again, which only zlib can then tell), a PNG's
// palette a colour short, a TIFF tag's data pointed past the end. Shared by the tests of every reader; needs no library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace places {

using Bytes = std::vector<uint8_t>;

struct Place {
    std::string name;  // "APP1", "scan 0", "iCCP", "tag 34675", "strip 2", ...
    size_t from = 0, to = 0;
    bool pixels = false;  // coded picture data: flipped at many places
    size_t entry = 0;     // a TIFF tag's directory entry, where its data's offset is stored
};

struct Copy {
    std::string what;
    Bytes bytes;
};

inline uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// JPEG: every marker segment by its name, each scan's coded data (restart markers inside), the end.
inline std::vector<Place> jpegPlaces(const Bytes& f)
{
    std::vector<Place> out;
    out.push_back({"SOI", 0, 2});
    size_t at = 2;
    int scans = 0;
    while (at + 2 <= f.size() && f[at] == 0xFF) {
        const int m = f[at + 1];
        if (m == 0xD9) {
            out.push_back({"EOI", at, at + 2});
            break;
        }
        if (at + 4 > f.size())
            break;
        const size_t end = at + 2 + (size_t(f[at + 2]) << 8 | f[at + 3]);
        const std::string name = m >= 0xE0 && m <= 0xEF ? "APP" + std::to_string(m - 0xE0)
                                 : m == 0xFE             ? "COM"
                                 : m == 0xDB             ? "DQT"
                                 : m == 0xC4             ? "DHT"
                                 : m == 0xDD             ? "DRI"
                                 : m == 0xDA             ? "SOS"
                                 : m >= 0xC0 && m <= 0xCF ? "SOF" + std::to_string(m - 0xC0)
                                                          : "marker " + std::to_string(m);
        out.push_back({name + " at " + std::to_string(at), at, std::min(end, f.size())});
        at = end;
        if (m == 0xDA) {
            size_t data = at;
            while (at + 1 < f.size() && !(f[at] == 0xFF && f[at + 1] != 0 && (f[at + 1] < 0xD0 || f[at + 1] > 0xD7)))
                ++at;
            Place scan{"scan " + std::to_string(scans++), data, at};
            scan.pixels = true;
            out.push_back(scan);
            // Fill bytes before the next marker belong to it.
            while (at + 1 < f.size() && f[at] == 0xFF && f[at + 1] == 0xFF)
                ++at;
        }
    }
    return out;
}

// PNG: every chunk, by its name and number.
inline std::vector<Place> pngPlaces(const Bytes& f)
{
    std::vector<Place> out;
    out.push_back({"signature", 0, 8});
    size_t at = 8;
    for (int n = 0; at + 12 <= f.size(); ++n) {
        const size_t length = be32(f.data() + at);
        if (length > f.size() - at - 12)
            break;
        Place p{std::string(reinterpret_cast<const char*>(f.data() + at + 4), 4) + " " + std::to_string(n), at,
                at + 12 + length};
        p.pixels = p.name.compare(0, 4, "IDAT") == 0;
        out.push_back(p);
        at += 12 + length;
    }
    return out;
}

// TIFF (classic): the header, the first directory, each tag whose data lie outside it, each strip
// or tile.
inline std::vector<Place> tiffPlaces(const Bytes& f)
{
    std::vector<Place> out;
    if (f.size() < 8)
        return out;
    const bool little = f[0] == 'I';
    const auto u16 = [&](size_t a) -> uint32_t { return little ? f[a] | f[a + 1] << 8 : f[a] << 8 | f[a + 1]; };
    const auto u32 = [&](size_t a) -> uint32_t { return little ? u16(a) | u16(a + 2) << 16 : u16(a) << 16 | u16(a + 2); };
    out.push_back({"header", 0, 8});
    const size_t ifd = u32(4);
    if (ifd + 2 > f.size())
        return out;
    const size_t entries = u16(ifd);
    out.push_back({"directory", ifd, std::min(f.size(), ifd + 2 + 12 * entries + 4)});
    static const uint32_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    std::vector<uint32_t> offsets, counts;
    for (size_t i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= f.size(); ++i) {
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        const uint32_t unit = type < 14 ? kTypeBytes[type] : 0;
        const uint64_t bytes = uint64_t(count) * unit;
        const auto values = [&](std::vector<uint32_t>& v) {
            const size_t base = bytes <= 4 ? e + 8 : u32(e + 8);
            for (uint32_t k = 0; k < count && base + (k + 1) * unit <= f.size(); ++k)
                v.push_back(unit == 2 ? u16(base + k * 2) : u32(base + k * 4));
        };
        if (tag == 273 || tag == 324)
            values(offsets);
        if (tag == 279 || tag == 325)
            values(counts);
        if (bytes > 4) {
            Place p{"tag " + std::to_string(tag), u32(e + 8), size_t(std::min<uint64_t>(f.size(), u32(e + 8) + bytes))};
            p.entry = e;
            out.push_back(p);
        }
    }
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i) {
        Place p{"strip or tile " + std::to_string(i), offsets[i], std::min<size_t>(f.size(), size_t(offsets[i]) + counts[i])};
        p.pixels = true;
        out.push_back(p);
    }
    return out;
}

// PNG's CRC (ISO 3309) of `n` bytes.
inline uint32_t pngCrc(const uint8_t* p, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// The copy of a PNG whose chunk holding `at` has its CRC made right again.
inline void fixPngCrc(Bytes& f, const Place& chunk)
{
    const size_t length = chunk.to - chunk.from - 12;
    const uint32_t crc = pngCrc(f.data() + chunk.from + 4, length + 4);
    for (int k = 0; k < 4; ++k)
        f[chunk.from + 8 + length + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
}

// The copy of a PNG whose palette chunk `plte` keeps only its first `entries` colours, its length
// and CRC right: the pixels' indexes stay as they were.
inline Bytes withPaletteCut(const Bytes& f, const Place& plte, size_t entries)
{
    const size_t kept = 3 * entries;
    Bytes v(f.begin(), f.begin() + long(plte.from + 8 + kept));
    v.insert(v.end(), 4, 0);
    v.insert(v.end(), f.begin() + long(plte.to), f.end());
    for (int k = 0; k < 4; ++k)
        v[plte.from + size_t(k)] = uint8_t(kept >> (24 - 8 * k));
    fixPngCrc(v, Place{plte.name, plte.from, plte.from + 12 + kept});
    return v;
}

enum class Format { Jpeg, Png, Tiff, Bmp, Gif };

// BMP: the file header, the bitmap header, its bit fields, its palette, the pixels, an embedded
// profile.
inline std::vector<Place> bmpPlaces(const Bytes& f)
{
    std::vector<Place> out;
    if (f.size() < 54)
        return out;
    const auto le32 = [&](size_t a) { return uint32_t(f[a]) | uint32_t(f[a + 1]) << 8 | uint32_t(f[a + 2]) << 16 | uint32_t(f[a + 3]) << 24; };
    const uint32_t offset = le32(10), header = le32(14), compression = le32(30), colours = le32(46);
    const uint32_t bits = uint32_t(f[28] | f[29] << 8);
    out.push_back({"file header", 0, 14});
    out.push_back({"bitmap header", 14, std::min<size_t>(f.size(), 14 + header)});
    size_t at = 14 + header;
    if (compression == 3 && header == 40) {
        out.push_back({"bit fields", at, std::min<size_t>(f.size(), at + 12)});
        at += 12;
    }
    if (bits <= 8) {
        const size_t entries = colours ? colours : size_t(1) << bits;
        out.push_back({"palette", at, std::min<size_t>(f.size(), at + entries * 4)});
    }
    size_t end = f.size();
    if (header >= 124 && le32(14 + 56) == 0x4D424544u) {
        const size_t icc = 14 + size_t(le32(14 + 112));
        if (icc < f.size()) {
            out.push_back({"profile", icc, std::min<size_t>(f.size(), icc + le32(14 + 116))});
            end = std::min(end, icc);
        }
    }
    Place pixels{"pixels", offset, end};
    pixels.pixels = true;
    if (offset < end)
        out.push_back(pixels);
    return out;
}

// GIF: the header, the logical screen, the colour tables, each extension, the image descriptor,
// its coded data, the trailer.
inline std::vector<Place> gifPlaces(const Bytes& f)
{
    std::vector<Place> out;
    if (f.size() < 13)
        return out;
    out.push_back({"header", 0, 6});
    out.push_back({"logical screen", 6, 13});
    size_t at = 13;
    if (f[10] & 0x80) {
        const size_t table = 3 * (size_t(2) << (f[10] & 7));
        out.push_back({"global colour table", at, std::min(f.size(), at + table)});
        at += table;
    }
    const auto subBlocks = [&](size_t k) {
        while (k < f.size() && f[k] != 0)
            k += 1 + f[k];
        return std::min(f.size(), k + 1);
    };
    while (at < f.size()) {
        if (f[at] == 0x21 && at + 2 < f.size()) {
            const size_t end = subBlocks(at + 2);
            out.push_back({"extension " + std::to_string(f[at + 1]) + " at " + std::to_string(at), at, end});
            at = end;
        } else if (f[at] == 0x2C && at + 10 <= f.size()) {
            out.push_back({"image descriptor", at, at + 10});
            const uint8_t flags = f[at + 9];
            at += 10;
            if (flags & 0x80) {
                const size_t table = 3 * (size_t(2) << (flags & 7));
                out.push_back({"local colour table", at, std::min(f.size(), at + table)});
                at += table;
            }
            const size_t end = subBlocks(at + 1);
            Place data{"image data", at, end};
            data.pixels = true;
            out.push_back(data);
            at = end;
        } else {
            if (f[at] == 0x3B)
                out.push_back({"trailer", at, at + 1});
            break;
        }
    }
    return out;
}

// The damaged copies of `f` at `p`: cut inside it and at its last byte, one bit flipped at its first,
// middle and last byte (at many places in coded picture data), for a PNG the same with the CRC
// right again, for a TIFF tag its data pointed past the end.
inline std::vector<Copy> damagedAt(const Bytes& f, const Place& p, Format format)
{
    std::vector<Copy> out;
    if (p.to <= p.from || p.to > f.size())
        return out;
    out.push_back({"cut inside", Bytes(f.begin(), f.begin() + long(p.from + (p.to - p.from) / 2))});
    out.push_back({"cut at its last byte", Bytes(f.begin(), f.begin() + long(p.to - 1))});
    std::vector<size_t> at = {p.from, p.from + (p.to - p.from) / 2, p.to - 1};
    if (p.pixels) {
        const size_t step = std::max<size_t>(1, (p.to - p.from) / 96);
        for (size_t k = p.from + 1; k < p.to; k += step)
            at.push_back(k);
    }
    for (size_t k : at) {
        Bytes v = f;
        v[k] ^= uint8_t(1u << (k % 8));
        out.push_back({"bit " + std::to_string(k % 8) + " flipped at " + std::to_string(k), v});
        if (format == Format::Png && p.to - p.from >= 12 && k >= p.from + 8 && k < p.to - 4) {
            fixPngCrc(v, p);
            out.push_back({"bit " + std::to_string(k % 8) + " flipped at " + std::to_string(k) + ", CRC right", v});
        }
    }
    if (format == Format::Png && p.to - p.from > 24 && p.name.compare(0, 4, "IEND") != 0) {
        // The last bytes of the chunk's data: a zlib stream's check.
        Bytes v = f;
        v[p.to - 5] ^= 0x01;
        fixPngCrc(v, p);
        out.push_back({"its data's last byte changed, CRC right", v});
    }
    if (format == Format::Png && p.name.compare(0, 4, "PLTE") == 0 && p.to - p.from >= 12 + 6)
        out.push_back({"its table one colour short, CRC right", withPaletteCut(f, p, (p.to - p.from - 12) / 3 - 1)});
    if (format == Format::Tiff && p.entry) {
        Bytes v = f;
        const bool little = v[0] == 'I';
        const uint32_t past = uint32_t(v.size() - (p.to - p.from) / 2);
        for (int k = 0; k < 4; ++k)
            v[p.entry + 8 + size_t(k)] = uint8_t(past >> (little ? 8 * k : 24 - 8 * k));
        out.push_back({"its data pointed past the end", v});
    }
    return out;
}

}  // namespace places
