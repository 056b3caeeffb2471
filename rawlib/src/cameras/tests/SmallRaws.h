#pragma once
// Small raw files of the makers' families for the readers' tests, and numbers in a file's byte
// order.

// First: its writer has a member named as a Qt keyword.
#include "../../../testsupport/CameraRawFixture.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace smallraws {

// A 96 x 64 shot of the test photograph without a preview: quick to write, one of each case.
inline CameraRawFixture::Options options()
{
    CameraRawFixture::Options o;
    o.photo = QImage(QStringLiteral(LMV_TESTDATA_DIR "/photos/chelsea.png"));
    o.width = 96;
    o.height = 64;
    o.preview = false;
    return o;
}

// A NEF of 32 columns and `rows` rows, named `name` in `dir`, the photograph scaled to its height;
// none when the writer fails or gives the picture rows above or below.
inline QString writeNefOfRows(const QTemporaryDir& dir, const QString& name, int rows)
{
    CameraRawFixture::Options o = options();
    o.photo = o.photo.scaled(64, rows);
    o.width = 32;
    o.height = rows;
    CameraRawFixture::Result r;
    const QString path = dir.filePath(name);
    if (!CameraRawFixture::write(path, *CameraRawFixture::camera(CameraRawFixture::Family::Nef), o, r) ||
        r.rawHeight != rows)
        return QString();
    return path;
}

// v as the n bytes a file of that byte order holds it in.
inline QByteArray word(bool big, uint32_t v, int n = 4)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[big ? n - 1 - i : i] = char(v >> (8 * i));
    return b;
}

// Where a TIFF-based raw file keeps the places and byte counts of the strips that start at
// `dataOffset` (its raw data), or with `dataOffset` 0 of the strips whose counts add up to most:
// the file positions of each value and their width in bytes. Tiles count as strips; a Panasonic
// file's raw data offset (tag 280) stands for its strip offsets. Empty when no directory of the main chain or its
// sub-directories has such strips.
struct StripValues
{
    bool big = false;
    int width = 4, countWidth = 4;    // bytes of each offset, of each count
    std::vector<int> offsets, counts; // file positions of the values
};

inline StripValues stripsAt(const QByteArray& b, uint32_t dataOffset)
{
    StripValues found;
    if (b.size() < 8)
        return found;
    const bool big = b[0] == 'M';
    const auto u16 = [&](uint32_t a) -> uint32_t {
        const uint32_t x = uchar(b[int(a)]), y = uchar(b[int(a + 1)]);
        return big ? x << 8 | y : y << 8 | x;
    };
    const auto u32 = [&](uint32_t a) { return big ? u16(a) << 16 | u16(a + 2) : u16(a + 2) << 16 | u16(a); };
    const bool panasonic = b[2] == 'U';
    std::vector<uint32_t> pending{u32(4)}, seen;
    while (!pending.empty()) {
        const uint32_t at = pending.back();
        pending.pop_back();
        if (at == 0 || at + 2 > uint32_t(b.size()) || std::find(seen.begin(), seen.end(), at) != seen.end())
            continue;
        seen.push_back(at);
        const uint32_t n = u16(at);
        StripValues here;
        here.big = big;
        for (uint32_t i = 0; i < n && at + 2 + 12 * i + 12 <= uint32_t(b.size()); ++i) {
            const uint32_t e = at + 2 + 12 * i, tag = u16(e), type = u16(e + 2), count = u32(e + 4);
            const int width = type == 3 ? 2 : 4;
            const uint32_t values = count * uint32_t(width) <= 4 ? e + 8 : u32(e + 8);
            std::vector<int> positions;
            for (uint32_t k = 0; k < count; ++k)
                positions.push_back(int(values + uint32_t(width) * k));
            if (tag == 330)
                for (int v : positions)
                    pending.push_back(u32(uint32_t(v)));
            if (tag == 273 || tag == 324 || (panasonic && tag == 280)) {
                here.offsets = positions;
                here.width = width;
            }
            if (tag == 279 || tag == 325) {
                here.counts = positions;
                here.countWidth = width;
            }
        }
        const auto value = [&](int at, int width) { return width == 2 ? u16(uint32_t(at)) : u32(uint32_t(at)); };
        if (!here.offsets.empty() && here.offsets.size() == here.counts.size()) {
            if (dataOffset != 0 && value(here.offsets[0], here.width) == dataOffset)
                return here;
            const auto total = [&](const StripValues& v) {
                uint64_t sum = 0;
                for (int at : v.counts)
                    sum += value(at, v.countWidth);
                return sum;
            };
            if (dataOffset == 0 && (found.counts.empty() || total(here) > total(found)))
                found = here;
        }
        if (n * 12 + 2 + at + 4 <= uint32_t(b.size()))
            pending.push_back(u32(at + 2 + 12 * n));
    }
    return found;
}

// The value of `width` bytes at `at`, and a new one put there, in the file's byte order.
inline uint32_t valueAt(const QByteArray& b, bool big, int at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(uchar(b[at + (big ? width - 1 - i : i)])) << (8 * i);
    return v;
}
inline void putValue(QByteArray& b, bool big, int at, int width, uint32_t v) { b.replace(at, width, word(big, v, width)); }

// Every strip of the raw data moved on by `by` bytes, as if the data lay that much later.
inline void moveStrips(QByteArray& b, const StripValues& s, uint32_t by)
{
    for (int at : s.offsets)
        putValue(b, s.big, at, s.width, valueAt(b, s.big, at, s.width) + by);
}

} // namespace smallraws
