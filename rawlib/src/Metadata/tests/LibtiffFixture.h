#pragma once
// TIFF files written by the TIFF codec for the metadata tests: a first directory with a small
// image, an EXIF and a GPS directory written as custom directories, and a thumbnail directory
// without image fields linked as the second directory (as cameras write it). Entries the codec
// does not define get a definition of the type the test asks for; rational entries get exact
// pairs (zero denominators too) written over the codec's own conversions.

#include "TIFF/TiffClientIo.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <tiffio.h>

namespace fixture {

struct Tag {
    uint32_t tag;
    TIFFDataType type;
    uint32_t count;
    QByteArray values;            // host order, packed by type (ASCII: the text, no zero byte)
    std::vector<quint32> pairs;   // RATIONAL / SRATIONAL
};

template <typename T>
QByteArray packed(std::initializer_list<T> v)
{
    QByteArray b;
    for (T x : v)
        b.append(reinterpret_cast<const char*>(&x), sizeof x);
    return b;
}

inline Tag rat(uint32_t tag, std::vector<quint32> pairs, TIFFDataType type = TIFF_RATIONAL)
{
    return Tag{tag, type, uint32_t(pairs.size() / 2), QByteArray(), pairs};
}
inline Tag srat(uint32_t tag, std::vector<qint32> pairs)
{
    std::vector<quint32> w(pairs.begin(), pairs.end());
    return rat(tag, w, TIFF_SRATIONAL);
}
inline Tag ascii(uint32_t tag, const QByteArray& text) { return Tag{tag, TIFF_ASCII, uint32_t(text.size() + 1), text, {}}; }
inline Tag bytes(uint32_t tag, const QByteArray& b, TIFFDataType type = TIFF_UNDEFINED)
{
    return Tag{tag, type, uint32_t(b.size()), b, {}};
}
inline Tag shorts(uint32_t tag, std::initializer_list<uint16_t> v) { return Tag{tag, TIFF_SHORT, uint32_t(v.size()), packed(v), {}}; }
inline Tag longs(uint32_t tag, std::initializer_list<uint32_t> v) { return Tag{tag, TIFF_LONG, uint32_t(v.size()), packed(v), {}}; }

struct Layout {
    QVector<Tag> main, exif, gps, second;
    bool withExif = true, withGps = true, withSecond = false;
};

// Offsets of the directories written, for tests that damage them.
struct Written {
    uint64_t first = 0, exif = 0, gps = 0, second = 0;
};

namespace detail {

inline const char* keepName(uint32_t tag)
{
    static std::deque<std::string> names;
    names.push_back("Test" + std::to_string(tag));
    return names.back().c_str();
}

inline bool set(TIFF* tif, const Tag& t)
{
    // The codec's own definition stays for tags it knows (see retype for other types).
    if (!TIFFFindField(tif, t.tag, TIFF_ANY)) {
        static std::deque<TIFFFieldInfo> infos;
        infos.push_back(TIFFFieldInfo{t.tag, TIFF_VARIABLE2, TIFF_VARIABLE2, t.type, FIELD_CUSTOM, 1,
                                      uint8_t(t.type != TIFF_ASCII), const_cast<char*>(keepName(t.tag))});
        TIFFMergeFieldInfo(tif, &infos.back(), 1);
    }
    const TIFFField* f = TIFFFindField(tif, t.tag, TIFF_ANY);
    if (!f)
        return false;
    if (t.type == TIFF_RATIONAL || t.type == TIFF_SRATIONAL) {
        std::vector<float> q;
        for (size_t i = 0; i + 1 < t.pairs.size(); i += 2) {
            const double d = t.type == TIFF_SRATIONAL ? double(qint32(t.pairs[i + 1])) : double(t.pairs[i + 1]);
            const double n = t.type == TIFF_SRATIONAL ? double(qint32(t.pairs[i])) : double(t.pairs[i]);
            q.push_back(d == 0 ? 0.0f : float(std::fabs(n / d)));
        }
        if (TiffClientIo::HandleData* d = TiffClientIo::data(tif))
            d->rationals[t.tag] = QByteArray(reinterpret_cast<const char*>(t.pairs.data()), int(4 * t.pairs.size()));
        if (!TIFFFieldPassCount(f))
            return TIFFSetField(tif, t.tag, double(q[0]));
        return TIFFFieldWriteCount(f) == TIFF_VARIABLE2 ? TIFFSetField(tif, t.tag, uint32_t(q.size()), q.data())
                                                         : TIFFSetField(tif, t.tag, int(q.size()), q.data());
    }
    if (t.type == TIFF_ASCII)
        return TIFFSetField(tif, t.tag, t.values.constData());
    if (TIFFFieldDataType(f) == TIFF_IFD8) {
        uint32_t v;
        std::memcpy(&v, t.values.constData(), 4);
        return TIFFSetField(tif, t.tag, uint64_t(v));
    }
    if (!TIFFFieldPassCount(f)) {
        uint32_t v = 0;
        std::memcpy(&v, t.values.constData(), std::min<size_t>(4, size_t(t.values.size())));
        return TIFFSetField(tif, t.tag, t.type == TIFF_SHORT ? uint32_t(uint16_t(v)) : v);
    }
    return TIFFFieldWriteCount(f) == TIFF_VARIABLE2 ? TIFFSetField(tif, t.tag, t.count, t.values.constData())
                                                     : TIFFSetField(tif, t.tag, int(t.count), t.values.constData());
}

inline void newDirectory(TIFF* tif)
{
    TIFFFreeDirectory(tif); // a new directory does not free the values of the last one
    TIFFCreateDirectory(tif);
}

inline uint64_t writeCustom(TIFF* tif, const QVector<Tag>& tags)
{
    newDirectory(tif);
    for (const Tag& t : tags)
        set(tif, t);
    // The directory goes to the end of the file.
    const uint64_t at = TIFFGetSeekProc(tif)(TIFFClientdata(tif), 0, SEEK_END);
    uint64_t unused = 0;
    TIFFWriteCustomDirectory(tif, &unused);
    const uint64_t dir = (at + 1) & ~uint64_t(1);
    TiffClientIo::writeExactRationals(tif, dir);
    return dir;
}

inline void patch32(QByteArray& file, bool le, uint64_t at, uint32_t v)
{
    uchar b[4];
    le ? qToLittleEndian(v, b) : qToBigEndian(v, b);
    file.replace(int(at), 4, reinterpret_cast<const char*>(b), 4);
}

} // namespace detail

// Writes the file; returns the directory offsets.
inline Written write(const QString& path, bool le, const Layout& layout)
{
    Written w;
    TIFF* tif = TiffClientIo::openPath(QFile::encodeName(path).constData(), le ? "wl" : "wb");
    if (!tif)
        return w;
    // The codec writes no directory without entries: a pointer to one would point at nothing.
    const bool withExif = layout.withExif && !layout.exif.isEmpty(), withGps = layout.withGps && !layout.gps.isEmpty();
    if (withExif)
        w.exif = detail::writeCustom(tif, layout.exif);
    if (withGps)
        w.gps = detail::writeCustom(tif, layout.gps);
    if (layout.withSecond)
        w.second = detail::writeCustom(tif, layout.second);

    detail::newDirectory(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 2);
    for (const Tag& t : layout.main)
        detail::set(tif, t);
    if (withExif)
        TIFFSetField(tif, TIFFTAG_EXIFIFD, w.exif);
    if (withGps)
        TIFFSetField(tif, TIFFTAG_GPSIFD, w.gps);
    unsigned char row[2] = {10, 20};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFWriteScanline(tif, row, 1, 0);
    TIFFWriteDirectory(tif);
    w.first = TiffClientIo::firstDirectoryOffset(tif);
    TiffClientIo::writeExactRationals(tif, w.first);
    TIFFClose(tif);

    if (layout.withSecond) {
        // Link the thumbnail directory behind the first one.
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        QByteArray file = f.readAll();
        const uchar* p = reinterpret_cast<const uchar*>(file.constData()) + w.first;
        const uint16_t n = le ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
        detail::patch32(file, le, w.first + 2 + 12 * uint64_t(n), uint32_t(w.second));
        f.seek(0);
        f.write(file);
    }
    return w;
}

// Rewrites the type and count of one entry of a directory (for types the codec will not write).
inline void retype(const QString& path, bool le, uint64_t dir, uint16_t tag, uint16_t type, uint32_t count)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    QByteArray file = f.readAll();
    auto u16 = [&](uint64_t at) {
        const uchar* p = reinterpret_cast<const uchar*>(file.constData()) + at;
        return le ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    };
    const uint16_t n = u16(dir);
    for (uint16_t i = 0; i < n; ++i) {
        const uint64_t e = dir + 2 + 12 * uint64_t(i);
        if (u16(e) != tag)
            continue;
        uchar b[2];
        le ? qToLittleEndian(type, b) : qToBigEndian(type, b);
        file.replace(int(e + 2), 2, reinterpret_cast<const char*>(b), 2);
        detail::patch32(file, le, e + 4, count);
    }
    f.seek(0);
    f.write(file);
}

} // namespace fixture
