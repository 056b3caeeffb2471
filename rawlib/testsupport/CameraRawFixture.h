#pragma once
// Writes small camera raw files of real models for tests and benchmarks: one writer per
// family, each in the container and the simplest compression LibRaw decodes for that model,
// with the make and model strings and the maker-note fields LibRaw reads the camera's levels,
// sensor borders and as-shot white from.
//
// The picture is made as DngFixture makes it: an sRGB photograph made linear, taken to XYZ,
// mapped to camera values by the model's own XYZ-to-camera matrix (the one LibRaw holds for
// it), scaled so the camera's white under D65 peaks at 1, mosaiced in the model's CFA and
// scaled to its white level above its black levels. The as-shot multipliers written are the
// inverse of that neutral, so a development by the file's own white gives the photograph back.
//
// `Result` keeps the whole raw area as LibRaw should decode it, and what the file says about it.

#include "DngFixture.h"
#include "LosslessJpegWriter.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace CameraRawFixture {

enum class Family { Cr2, Nef, Arw, Orf, Rw2, Pef, Srw, Crw, Mrw };

// A camera model as LibRaw knows it: its names, its matrix and levels, the sensor's CFA.
struct Camera
{
    Family family;
    const char* extension;  // "cr2", "nef", ...
    const char* fileMake;   // the Make string the camera writes
    const char* fileModel;  // the Model string the camera writes
    const char* make;       // LibRaw's normalised make and model
    const char* model;
    double xyzToCamera[9];  // LibRaw's matrix for the model (its table's values / 10000)
    int black[4];           // per 2x2 position of the raw area, row by row
    int white;              // the level LibRaw takes as the maximum
    int bits;               // bits per sample as stored
    int redPosition;        // 0..3: where red sits in the 2x2 pattern at the raw area's corner
};

inline void PrintTo(const Camera& c, std::ostream* os) { *os << c.make << ' ' << c.model; }

struct Options
{
    QImage photo;       // any format
    int width = 0;      // visible size, taken from the photo's top-left; 0: the whole photo (even)
    int height = 0;
    double exposure = 0.9; // white of the photo lands at this part of white - black
    bool preview = true;   // an embedded JPEG preview of the photograph
    QByteArray previewJpeg; // not empty: the preview's bytes as they are, in place of the photograph's
    double headroom = 1.0; // samples reach up to this multiple of white - black (an over-exposed
                           // sensor's beyond a white level set low), within the bits stored
    double light[3] = {1, 1, 1}; // the scene's light in camera values, as parts of D65's (a warm
                                 // lamp: red above 1, blue below); the preview stays the photograph
    bool cameraChoseWhite = false; // CRW: the shot record names no white-balance setting (auto)
    bool dataLast = false; // the raw data after everything else, as cameras lay them out, so that a
                           // file cut short loses the end of its data (a CRW's place is fixed: no)
};

struct Result
{
    int rawWidth = 0, rawHeight = 0;
    int left = 0, top = 0, width = 0, height = 0; // the visible area in the raw area
    std::vector<uint16_t> raw;                    // every sample as LibRaw decodes it, row by row
    double neutral[3] = {1, 1, 1};                // camera values of D65 white, peak 1
    double multipliers[4] = {1, 1, 1, 1};         // as-shot R, G, B, G as the file stores them (any scale)
    QByteArray preview;                           // the embedded JPEG, if any
    bool dataLast = false;                        // the raw data end with the file
};

// ---- the models -------------------------------------------------------------------------

inline const std::vector<Camera>& cameras()
{
    static const std::vector<Camera> list = {
        {Family::Cr2, "cr2", "Canon", "Canon EOS 5D Mark II", "Canon", "EOS 5D Mark II",
         {0.4716, 0.0603, -0.0830, -0.7798, 1.5474, 0.2480, -0.1496, 0.1937, 0.6651},
         {1023, 1025, 1024, 1022}, 15600, 14, 0},
        {Family::Nef, "nef", "NIKON CORPORATION", "NIKON D810", "Nikon", "D810",
         {0.9369, -0.3195, -0.0791, -0.4488, 1.2430, 0.2301, -0.0893, 0.1796, 0.6872},
         {600, 600, 600, 600}, 16383, 14, 0},
        {Family::Arw, "arw", "SONY", "ILCE-7M3", "Sony", "ILCE-7M3",
         {0.7374, -0.2389, -0.0551, -0.5435, 1.3162, 0.2519, -0.1006, 0.1795, 0.6552},
         {512, 512, 512, 512}, 16383, 14, 0},
        {Family::Orf, "orf", "OLYMPUS IMAGING CORP.", "E-M5MarkII", "Olympus", "E-M5 Mark II",
         {0.9422, -0.3258, -0.0711, -0.2655, 1.0898, 0.2015, -0.0512, 0.1354, 0.5512},
         {254, 256, 255, 253}, 4095, 12, 0},
        {Family::Rw2, "rw2", "Panasonic", "DMC-GH4", "Panasonic", "DMC-GH4",
         {0.7122, -0.2108, -0.0512, -0.3155, 1.1201, 0.2231, -0.0541, 0.1423, 0.5045},
         {143, 144, 144, 142}, 4095, 12, 0},
        {Family::Pef, "pef", "PENTAX Corporation", "PENTAX K-5", "Pentax", "K-5",
         {0.8713, -0.2833, -0.0743, -0.4342, 1.1900, 0.2772, -0.0722, 0.1543, 0.6247},
         {128, 129, 129, 127}, 4095, 12, 0},
        {Family::Srw, "srw", "SAMSUNG", "NX100", "Samsung", "NX100",
         {1.0332, -0.3234, -0.1168, -0.6111, 1.4639, 0.1520, -0.1352, 0.2647, 0.8331},
         {128, 127, 128, 129}, 4095, 12, 0},
        {Family::Crw, "crw", "Canon", "Canon EOS D30", "Canon", "EOS D30",
         {0.9900, -0.2771, -0.1324, -0.7072, 1.4229, 0.3140, -0.2790, 0.3344, 0.8861},
         {0, 0, 0, 0}, 4095, 12, 0},
        {Family::Mrw, "mrw", "Minolta Co., Ltd.", "DiMAGE A2", "Minolta", "DiMAGE A2",
         {0.9097, -0.2726, -0.1053, -0.8073, 1.5506, 0.2762, -0.0966, 0.0981, 0.7763},
         {0, 0, 0, 0}, 3983, 12, 0},
    };
    return list;
}

inline const Camera* camera(Family f)
{
    for (const Camera& c : cameras())
        if (c.family == f)
            return &c;
    return nullptr;
}

// ---- bytes ------------------------------------------------------------------------------

// Little- or big-endian numbers into a byte array.
struct Order
{
    bool big = false;
    void u16(QByteArray& b, uint32_t v) const
    {
        if (big) {
            b.append(char(v >> 8));
            b.append(char(v));
        } else {
            b.append(char(v));
            b.append(char(v >> 8));
        }
    }
    void u32(QByteArray& b, uint32_t v) const
    {
        if (big) {
            u16(b, v >> 16);
            u16(b, v & 0xffff);
        } else {
            u16(b, v & 0xffff);
            u16(b, v >> 16);
        }
    }
    void put32(QByteArray& b, int at, uint32_t v) const
    {
        QByteArray t;
        u32(t, v);
        b.replace(at, 4, t);
    }
};

enum Type { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SRational = 10 };

struct Entry
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    QByteArray data;   // the value in the file's byte order
    int64_t at = -1;   // >= 0: the value is already in the file there (relative to the IFD's base)
};

inline Entry shorts(const Order& o, uint16_t tag, std::initializer_list<uint32_t> v)
{
    Entry e{tag, Short, uint32_t(v.size()), {}};
    for (uint32_t x : v)
        o.u16(e.data, x);
    return e;
}

inline Entry shortsOf(const Order& o, uint16_t tag, const std::vector<uint16_t>& v)
{
    Entry e{tag, Short, uint32_t(v.size()), {}};
    for (uint16_t x : v)
        o.u16(e.data, x);
    return e;
}

inline Entry longs(const Order& o, uint16_t tag, std::initializer_list<uint32_t> v)
{
    Entry e{tag, Long, uint32_t(v.size()), {}};
    for (uint32_t x : v)
        o.u32(e.data, x);
    return e;
}

inline Entry rationals(const Order& o, uint16_t tag, std::initializer_list<double> v, uint32_t den = 10000)
{
    Entry e{tag, Rational, uint32_t(v.size()), {}};
    for (double x : v) {
        o.u32(e.data, uint32_t(std::lround(x * den)));
        o.u32(e.data, den);
    }
    return e;
}

inline Entry ascii(uint16_t tag, const char* s)
{
    Entry e{tag, Ascii, 0, QByteArray(s)};
    e.data.append('\0');
    e.count = uint32_t(e.data.size());
    return e;
}

inline Entry bytes(uint16_t tag, uint16_t type, const QByteArray& b) { return Entry{tag, type, uint32_t(b.size()), b}; }

// A value already written into the file at `at` (e.g. strips, a maker note).
inline Entry placed(uint16_t tag, uint16_t type, uint32_t count, int64_t at) { return Entry{tag, type, count, {}, at}; }

// A TIFF-structured file built front to back: blobs are appended where they fall, and an IFD
// is written after its values and its children, so that every offset is known when written.
class TiffFile
{
public:
    explicit TiffFile(bool big) { order.big = big; }

    Order order;
    QByteArray bytes;
    bool rawLast = false; // save() moves the raw data (appendRaw) to the file's end

    uint32_t append(const QByteArray& blob)
    {
        if (bytes.size() & 1)
            bytes.append('\0');
        const uint32_t at = uint32_t(bytes.size());
        bytes.append(blob);
        return at;
    }

    // The raw data: appended as any blob, and moved last by save() when rawLast is set.
    uint32_t appendRaw(const QByteArray& blob)
    {
        m_rawAt = append(blob);
        m_rawLength = uint32_t(blob.size());
        return m_rawAt;
    }

    // Writes an IFD at the end of the file, its out-of-line values after it; offsets in it count
    // from `base`. Returns the IFD's position in the file.
    uint32_t appendIfd(std::vector<Entry> entries, uint32_t next = 0, uint32_t base = 0)
    {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        if (bytes.size() & 1)
            bytes.append('\0');
        const uint32_t at = uint32_t(bytes.size());
        QByteArray ifd, values;
        const uint32_t valuesAt = at + 2 + uint32_t(entries.size()) * 12 + 4;
        order.u16(ifd, uint32_t(entries.size()));
        for (const Entry& e : entries) {
            order.u16(ifd, e.tag);
            order.u16(ifd, e.type);
            order.u32(ifd, e.count);
            if (e.at >= 0) {
                order.u32(ifd, uint32_t(e.at));
            } else if (e.data.size() <= 4) {
                QByteArray v = e.data;
                v.append(QByteArray(4 - v.size(), '\0'));
                ifd.append(v);
            } else {
                order.u32(ifd, valuesAt + uint32_t(values.size()) - base);
                values.append(e.data);
                if (values.size() & 1)
                    values.append('\0');
            }
        }
        order.u32(ifd, next);
        bytes.append(ifd);
        bytes.append(values);
        m_ifds.push_back({at, base});
        return at;
    }

    // Sets the value field of `tag`'s entry in the IFD at `ifdAt` (e.g. an offset known only later).
    void patchEntry(uint32_t ifdAt, uint16_t tag, uint32_t value)
    {
        auto u16 = [&](uint32_t at) {
            const uint32_t a = uchar(bytes[int(at)]), b = uchar(bytes[int(at + 1)]);
            return order.big ? (a << 8 | b) : (b << 8 | a);
        };
        for (uint32_t i = 0, n = u16(ifdAt); i < n; ++i)
            if (u16(ifdAt + 2 + i * 12) == tag)
                order.put32(bytes, int(ifdAt + 2 + i * 12 + 8), value);
    }

    // Whole or not at all: a failed write leaves an earlier file of that name as it was.
    bool save(const QString& path) const
    {
        const QByteArray out = rawLast ? withRawLast() : bytes;
        QSaveFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(out) == out.size() && f.commit();
    }
    // The file with its raw data moved to the end: every strip offset (273) and raw data offset
    // (280, Panasonic's) that points into them points at the copy, and their old place is zeros.
    QByteArray withRawLast() const
    {
        QByteArray out = bytes;
        if (m_rawLength == 0)
            return out;
        if (out.size() & 1)
            out.append('\0');
        const uint32_t to = uint32_t(out.size());
        out.append(bytes.mid(int(m_rawAt), int(m_rawLength)));
        out.replace(int(m_rawAt), int(m_rawLength), QByteArray(int(m_rawLength), '\0'));
        auto u16 = [&](uint32_t at) {
            const uint32_t a = uchar(out[int(at)]), b = uchar(out[int(at + 1)]);
            return order.big ? (a << 8 | b) : (b << 8 | a);
        };
        auto u32 = [&](uint32_t at) { return order.big ? u16(at) << 16 | u16(at + 2) : u16(at + 2) << 16 | u16(at); };
        for (const auto& ifd : m_ifds)
            for (uint32_t i = 0, n = u16(ifd.first); i < n; ++i) {
                const uint32_t e = ifd.first + 2 + i * 12, tag = u16(e), count = u32(e + 4);
                if ((tag != 0x0111 && tag != 0x0118) || u16(e + 2) != Long)
                    continue;
                const uint32_t values = count == 1 ? e + 8 : u32(e + 8) + ifd.second;
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t v = u32(values + 4 * k);
                    if (v >= m_rawAt && v < m_rawAt + m_rawLength)
                        order.put32(out, int(values + 4 * k), v - m_rawAt + to);
                }
            }
        return out;
    }

private:
    uint32_t m_rawAt = 0, m_rawLength = 0;
    std::vector<std::pair<uint32_t, uint32_t>> m_ifds; // each IFD written and the base of its offsets
};

// Samples as a stream of `bits`-bit codes, first bit first (big-endian bit order).
inline QByteArray packMsbFirst(const std::vector<uint16_t>& samples, int bits)
{
    QByteArray out;
    out.reserve(int(samples.size() * size_t(bits) / 8 + 1));
    uint32_t acc = 0;
    int pending = 0;
    for (uint16_t s : samples) {
        acc = (acc << bits) | s;
        pending += bits;
        while (pending >= 8) {
            pending -= 8;
            out.append(char((acc >> pending) & 255));
        }
    }
    if (pending > 0)
        out.append(char((acc << (8 - pending)) & 255));
    return out;
}

inline QByteArray words16(const Order& o, const std::vector<uint16_t>& samples, int shift = 0)
{
    QByteArray out;
    out.reserve(int(samples.size() * 2));
    for (uint16_t s : samples)
        o.u16(out, uint32_t(s) << shift);
    return out;
}

// ---- the picture ------------------------------------------------------------------------

// The mosaic of the photograph under the camera, with `left`/`top`/`right`/`bottom` samples of
// masked border (at the black level) around the visible area.
inline bool mosaic(const Camera& cam, const Options& o, int left, int top, int right, int bottom, Result& r)
{
    const QImage photo = o.photo.convertToFormat(QImage::Format_RGB888);
    const int w = o.width ? o.width : photo.width() & ~1, h = o.height ? o.height : photo.height() & ~1;
    if (photo.width() < w || photo.height() < h || (w & 1) || (h & 1) || w < 8 || h < 8)
        return false;
    r.left = left;
    r.top = top;
    r.width = w;
    r.height = h;
    r.rawWidth = w + left + right;
    r.rawHeight = h + top + bottom;
    DngFixture::neutralOf(cam.xyzToCamera, r.neutral);
    double peak = 0;
    {
        const double d65[3] = {0.95047, 1.0, 1.08883};
        for (int i = 0; i < 3; ++i)
            peak = std::max(peak, cam.xyzToCamera[i * 3] * d65[0] + cam.xyzToCamera[i * 3 + 1] * d65[1] +
                                      cam.xyzToCamera[i * 3 + 2] * d65[2]);
    }
    r.multipliers[0] = r.neutral[1] / r.neutral[0];
    r.multipliers[1] = r.multipliers[3] = 1;
    r.multipliers[2] = r.neutral[1] / r.neutral[2];
    const int ry = cam.redPosition / 2, rx = cam.redPosition % 2;
    r.raw.assign(size_t(r.rawWidth) * size_t(r.rawHeight), 0);
    for (int y = 0; y < r.rawHeight; ++y) {
        for (int x = 0; x < r.rawWidth; ++x) {
            const int px = x & 1, py = y & 1;
            const int colour = py == ry ? (px == rx ? 0 : 1) : (px == rx ? 1 : 2);
            const int black = cam.black[py * 2 + px];
            const int vx = x - left, vy = y - top;
            double value = 0;
            if (vx >= 0 && vy >= 0 && vx < w && vy < h) {
                const uchar* p = photo.constScanLine(vy) + vx * 3;
                const double rgb[3] = {DngFixture::srgbToLinear(p[0] / 255.0), DngFixture::srgbToLinear(p[1] / 255.0),
                                       DngFixture::srgbToLinear(p[2] / 255.0)};
                double xyz[3], c[3];
                DngFixture::srgbToXyz(rgb, xyz);
                for (int i = 0; i < 3; ++i)
                    c[i] = (cam.xyzToCamera[i * 3] * xyz[0] + cam.xyzToCamera[i * 3 + 1] * xyz[1] +
                            cam.xyzToCamera[i * 3 + 2] * xyz[2]) /
                           peak;
                value = std::max(0.0, std::min(o.headroom, c[colour] * o.light[colour] * o.exposure));
            }
            const double level = std::min(black + value * (cam.white - black), double((1 << cam.bits) - 1));
            r.raw[size_t(y) * size_t(r.rawWidth) + size_t(x)] = uint16_t(std::lround(level));
        }
    }
    if (o.preview)
        r.preview = !o.previewJpeg.isEmpty()
                        ? o.previewJpeg
                        : DngFixture::jpegOf(photo.copy(0, 0, w, h).scaled(w / 2, h / 2).convertToFormat(QImage::Format_RGB888));
    return true;
}

// The CFA pattern entry of a 2x2 sensor (0 red, 1 green, 2 blue, row by row).
inline Entry cfaPattern(const Camera& cam)
{
    static const char pattern[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    return bytes(0x828e, Byte, QByteArray(pattern[cam.redPosition], 4));
}

// The entries of a directory that holds the JPEG preview, as IFD0 of most raw files does.
inline void previewEntries(const Order& od, const Result& r, uint32_t previewAt, std::vector<Entry>& ifd)
{
    ifd.push_back(longs(od, 0x0100, {uint32_t(r.width / 2)}));
    ifd.push_back(longs(od, 0x0101, {uint32_t(r.height / 2)}));
    ifd.push_back(shorts(od, 0x0103, {6}));
    ifd.push_back(longs(od, 0x0201, {previewAt}));
    ifd.push_back(longs(od, 0x0202, {uint32_t(r.preview.size())}));
}

// An EXIF IFD with exposure, ISO and the maker note (already in the file at `makerNoteAt`).
inline uint32_t exifIfd(TiffFile& f, uint32_t makerNoteAt, uint32_t makerNoteSize)
{
    return f.appendIfd({rationals(f.order, 0x829a, {1.0 / 125}, 1000000), rationals(f.order, 0x829d, {5.6}, 10),
                        shorts(f.order, 0x8827, {200}),
                        placed(0x927c, Undefined, makerNoteSize, makerNoteAt)});
}

// ---- Canon CR2: lossless JPEG in vertical slices --------------------------------------------

inline bool writeCr2(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    // The sensor's masked border: columns on the left and rows on top.
    if (!mosaic(cam, o, 42, 14, 0, 0, r))
        return false;
    TiffFile f(false);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("II*\0\0\0\0\0CR\2\0\0\0\0\0", 16);
    const uint32_t previewAt = r.preview.isEmpty() ? 0 : f.append(r.preview);

    // The raw stream: two components, so the frame is half the raw width; three slices,
    // the last narrower than the others as the camera has them.
    const int sliceWidth = (r.rawWidth / 3 + 2) & ~1, lastWidth = r.rawWidth - 2 * sliceWidth;
    LosslessJpegWriter::Options jo;
    jo.precision = cam.bits;
    jo.frameComponents = 2;
    const QByteArray ljpeg = LosslessJpegWriter::encode(
        LosslessJpegWriter::sliceOrder(r.raw, r.rawWidth, r.rawHeight, 2, sliceWidth, lastWidth), r.rawWidth / 2,
        r.rawHeight, jo);
    const uint32_t rawAt = f.appendRaw(ljpeg);

    // Maker note: the model id, the sensor's borders, and the colour data of this body
    // (version 4, sub-version 6): as-shot RGGB levels, per-channel black, white levels.
    const Order& od = f.order;
    std::vector<uint16_t> colour(1250, 0);
    colour[0] = 6;
    const double gain = 1024;
    const int rggb[4] = {0, 1, 3, 2}; // R G G B in the multipliers' R G B G
    for (int c = 0; c < 4; ++c)
        colour[0x3f + size_t(c)] = uint16_t(std::lround(r.multipliers[rggb[c]] * gain));
    for (int c = 0; c < 4; ++c)
        r.multipliers[rggb[c]] = colour[0x3f + size_t(c)];
    for (int c = 0; c < 4; ++c)
        colour[0x2cb + size_t(c)] = uint16_t(cam.black[c]);
    colour[0x2cf] = uint16_t(cam.white);
    colour[0x2d0] = uint16_t(cam.white);
    std::vector<uint16_t> sensor(17, 0);
    sensor[0] = 34;
    sensor[1] = uint16_t(r.rawWidth);
    sensor[2] = uint16_t(r.rawHeight);
    sensor[5] = uint16_t(r.left);
    sensor[6] = uint16_t(r.top);
    sensor[7] = uint16_t(r.left + r.width); // LibRaw takes right - left as the width
    sensor[8] = uint16_t(r.top + r.height);
    sensor[9] = 2;
    sensor[10] = uint16_t(r.top);
    sensor[11] = uint16_t(r.left - 4);
    sensor[12] = uint16_t(r.top + r.height - 1);
    const uint32_t makerNote = f.appendIfd({longs(od, 0x0010, {0x80000218}), shortsOf(od, 0x00e0, sensor),
                                            shortsOf(od, 0x4001, colour)});
    const uint32_t makerNoteSize = uint32_t(f.bytes.size()) - makerNote;
    const uint32_t exif = exifIfd(f, makerNote, makerNoteSize);

    // IFD3: the raw image, its slices.
    const uint32_t ifd3 = f.appendIfd({shorts(od, 0x0103, {6}), longs(od, 0x0111, {rawAt}),
                                       longs(od, 0x0117, {uint32_t(ljpeg.size())}), shorts(od, 0xc5d8, {1}),
                                       shorts(od, 0xc640, {2, uint32_t(sliceWidth), uint32_t(lastWidth)})});
    std::vector<Entry> ifd0 = {ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel), shorts(od, 0x0112, {1}),
                               longs(od, 0x8769, {exif})};
    if (previewAt) {
        ifd0.push_back(longs(od, 0x0100, {uint32_t(r.width / 2)}));
        ifd0.push_back(longs(od, 0x0101, {uint32_t(r.height / 2)}));
        ifd0.push_back(shorts(od, 0x0103, {6}));
        ifd0.push_back(longs(od, 0x0111, {previewAt}));
        ifd0.push_back(longs(od, 0x0117, {uint32_t(r.preview.size())}));
    }
    const uint32_t ifd0At = f.appendIfd(ifd0, ifd3);
    od.put32(f.bytes, 4, ifd0At);
    od.put32(f.bytes, 12, ifd3);
    return f.save(path);
}

// ---- Nikon NEF: 14-bit uncompressed, big-endian ----------------------------------------------

inline bool writeNef(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    if (!mosaic(cam, o, 0, 0, 0, 0, r))
        return false;
    TiffFile f(true);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("MM\0*\0\0\0\0", 8);
    const Order& od = f.order;
    const uint32_t previewAt = r.preview.isEmpty() ? 0 : f.append(r.preview);
    const QByteArray samples = words16(od, r.raw);
    const uint32_t rawAt = f.appendRaw(samples);

    // Maker note: "Nikon" and a TIFF header of its own that its offsets count from.
    QByteArray head("Nikon\0\2\x10\0\0MM\0*\0\0\0\x08", 18);
    const uint32_t makerNote = f.append(head);
    const uint32_t base = makerNote + 10;
    QByteArray version("0210", 4);
    // White balance as R and B levels over green; the black per channel, R G G B.
    const double red = std::round(r.multipliers[0] * 256) / 256, blue = std::round(r.multipliers[2] * 256) / 256;
    r.multipliers[0] = red;
    r.multipliers[2] = blue;
    f.appendIfd({bytes(0x0001, Undefined, version), rationals(od, 0x000c, {red, blue, 1, 1}, 256),
                 shorts(od, 0x003d, {uint32_t(cam.black[0]), uint32_t(cam.black[1]), uint32_t(cam.black[2]),
                                     uint32_t(cam.black[3])}),
                 shorts(od, 0x0093, {3})},
                0, base);
    const uint32_t makerNoteSize = uint32_t(f.bytes.size()) - makerNote;
    const uint32_t exif = exifIfd(f, makerNote, makerNoteSize);

    const int stripRows = 16;
    std::vector<uint32_t> offsets, counts;
    for (int y = 0; y < r.rawHeight; y += stripRows) {
        offsets.push_back(rawAt + uint32_t(y) * uint32_t(r.rawWidth) * 2);
        counts.push_back(uint32_t(std::min(stripRows, r.rawHeight - y)) * uint32_t(r.rawWidth) * 2);
    }
    Entry so{0x0111, Long, uint32_t(offsets.size()), {}}, sc{0x0117, Long, uint32_t(counts.size()), {}};
    for (size_t i = 0; i < offsets.size(); ++i) {
        od.u32(so.data, offsets[i]);
        od.u32(sc.data, counts[i]);
    }
    const uint32_t rawIfd = f.appendIfd({longs(od, 0x00fe, {0}), longs(od, 0x0100, {uint32_t(r.rawWidth)}),
                                         longs(od, 0x0101, {uint32_t(r.rawHeight)}), shorts(od, 0x0102, {14}),
                                         shorts(od, 0x0103, {1}), shorts(od, 0x0106, {32803}), so,
                                         shorts(od, 0x0115, {1}), longs(od, 0x0116, {uint32_t(stripRows)}), sc,
                                         shorts(od, 0x011c, {1}), shorts(od, 0x828d, {2, 2}),
                                         cfaPattern(cam)});
    std::vector<Entry> ifd0 = {longs(od, 0x00fe, {1}), ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel),
                               shorts(od, 0x0112, {1}), longs(od, 0x014a, {rawIfd}), longs(od, 0x8769, {exif})};
    if (previewAt)
        previewEntries(od, r, previewAt, ifd0);
    od.put32(f.bytes, 4, f.appendIfd(ifd0));
    return f.save(path);
}

// ---- Sony ARW: 14-bit uncompressed, levels and white in the enciphered SR2 directory ----------

// The keystream Sony files encipher their SR2 directory with (XOR, so it also deciphers):
// 32-bit words from a seeded shift register, taken as big-endian bytes.
inline void sonyCipher(QByteArray& data, uint32_t key)
{
    uint32_t pad[128];
    for (int p = 0; p < 4; ++p)
        pad[p] = key = key * 48828125u + 1u;
    pad[3] = pad[3] << 1 | (pad[0] ^ pad[2]) >> 31;
    for (int p = 4; p < 127; ++p)
        pad[p] = (pad[p - 4] ^ pad[p - 2]) << 1 | (pad[p - 3] ^ pad[p - 1]) >> 31;
    unsigned p = 127;
    for (int i = 0; i + 4 <= data.size(); i += 4, ++p) {
        const uint32_t word = pad[p & 127] = pad[(p + 1) & 127] ^ pad[(p + 65) & 127];
        for (int b = 0; b < 4; ++b)
            data[i + b] = char(uchar(data[i + b]) ^ uchar(word >> (24 - 8 * b)));
    }
}

inline bool writeArw(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    if (!mosaic(cam, o, 0, 0, 0, 0, r))
        return false;
    TiffFile f(false);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("II*\0\0\0\0\0", 8);
    const Order& od = f.order;
    const uint32_t previewAt = r.preview.isEmpty() ? 0 : f.append(r.preview);
    const uint32_t rawAt = f.appendRaw(words16(od, r.raw));

    // SR2 directory: the as-shot white as R G G B levels, black per channel, the white level.
    const double scale = 1024;
    uint32_t rggb[4] = {uint32_t(std::lround(r.multipliers[0] * scale)), 1024, 1024,
                        uint32_t(std::lround(r.multipliers[2] * scale))};
    r.multipliers[0] = rggb[0];
    r.multipliers[1] = r.multipliers[3] = 1024;
    r.multipliers[2] = rggb[3];
    const uint32_t sr2At = uint32_t(f.bytes.size() + 1) & ~1u;
    TiffFile sr2(false);
    sr2.bytes = QByteArray(int(sr2At), '\0');
    sr2.appendIfd({shorts(od, 0x7310, {uint32_t(cam.black[0]), uint32_t(cam.black[1]), uint32_t(cam.black[2]),
                                       uint32_t(cam.black[3])}),
                   shorts(od, 0x7313, {rggb[0], rggb[1], rggb[2], rggb[3]}),
                   shorts(od, 0x787f, {uint32_t(cam.white), uint32_t(cam.white), uint32_t(cam.white)})});
    QByteArray sub = sr2.bytes.mid(int(sr2At));
    sub.append(QByteArray((4 - sub.size() % 4) % 4, '\0'));
    const uint32_t key = 0x2d3f61a5;
    sonyCipher(sub, key);
    if (f.append(sub) != sr2At)
        return false;
    const uint32_t sr2Private = f.appendIfd({longs(od, 0x7200, {sr2At}), longs(od, 0x7201, {uint32_t(sub.size())}),
                                             longs(od, 0x7221, {key})});

    const QByteArray makerNote("SONY DSC \0\0\0\0\0\0\0\0\0", 18); // the header, an empty directory
    const uint32_t makerNoteAt = f.append(makerNote);
    const uint32_t exif = exifIfd(f, makerNoteAt, uint32_t(makerNote.size()));
    const uint32_t rawIfd = f.appendIfd({longs(od, 0x00fe, {0}), longs(od, 0x0100, {uint32_t(r.rawWidth)}),
                                         longs(od, 0x0101, {uint32_t(r.rawHeight)}), shorts(od, 0x0102, {14}),
                                         shorts(od, 0x0103, {1}), shorts(od, 0x0106, {32803}),
                                         longs(od, 0x0111, {rawAt}), shorts(od, 0x0115, {1}),
                                         longs(od, 0x0116, {uint32_t(r.rawHeight)}),
                                         longs(od, 0x0117, {uint32_t(r.raw.size() * 2)}), shorts(od, 0x828d, {2, 2}),
                                         cfaPattern(cam)});
    std::vector<Entry> ifd0 = {longs(od, 0x00fe, {1}), ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel),
                               shorts(od, 0x0112, {1}), longs(od, 0x014a, {rawIfd}), longs(od, 0x8769, {exif}),
                               longs(od, 0xc634, {sr2Private})};
    if (previewAt)
        previewEntries(od, r, previewAt, ifd0);
    od.put32(f.bytes, 4, f.appendIfd(ifd0));
    return f.save(path);
}

// ---- Olympus ORF: 12-bit packed in little-endian 32-bit words ---------------------------------

inline bool writeOrf(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    if (!mosaic(cam, o, 0, 0, 0, 0, r) || (r.rawWidth * r.rawHeight) % 8)
        return false;
    TiffFile f(false);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("IIRO\x08\0\0\0", 8);
    const Order& od = f.order;
    // The codes first bit first, each 32-bit group stored least significant byte first.
    QByteArray packed = packMsbFirst(r.raw, cam.bits);
    char* p = packed.data();
    for (int i = 0; i + 4 <= packed.size(); i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
    const uint32_t rawAt = f.appendRaw(packed);

    // Maker note: "OLYMPUS", its byte order, version 3, offsets from its own start; its image
    // processing directory holds the as-shot R and B levels (over 256) and the black per channel.
    const uint32_t makerNote = f.append(QByteArray("OLYMPUS\0II\3\0", 12));
    const uint32_t red = uint32_t(std::lround(r.multipliers[0] * 256)), blue = uint32_t(std::lround(r.multipliers[2] * 256));
    r.multipliers[0] = red;
    r.multipliers[1] = r.multipliers[3] = 256;
    r.multipliers[2] = blue;
    // The main directory follows the header; the image processing directory and the JPEG
    // thumbnail come after it, their offsets filled in once written.
    std::vector<Entry> main = {bytes(0x0000, Undefined, QByteArray("0100", 4)), longs(od, 0x2040, {0})};
    main[1].type = 13;
    if (!r.preview.isEmpty())
        main.push_back(Entry{0x0100, Undefined, uint32_t(r.preview.size()), QByteArray(4, '\0')});
    const uint32_t mainAt = f.appendIfd(main, 0, makerNote);
    const uint32_t processing =
        f.appendIfd({bytes(0x0000, Undefined, QByteArray("0112", 4)), shorts(od, 0x0100, {red, blue}),
                     shorts(od, 0x0600, {uint32_t(cam.black[0]), uint32_t(cam.black[1]), uint32_t(cam.black[2]),
                                         uint32_t(cam.black[3])})},
                    0, makerNote);
    f.patchEntry(mainAt, 0x2040, processing - makerNote);
    if (!r.preview.isEmpty())
        f.patchEntry(mainAt, 0x0100, f.append(r.preview) - makerNote);
    const uint32_t makerNoteSize = uint32_t(f.bytes.size()) - makerNote;
    const uint32_t exif = exifIfd(f, makerNote, makerNoteSize);

    std::vector<Entry> ifd0 = {longs(od, 0x00fe, {0}), longs(od, 0x0100, {uint32_t(r.rawWidth)}),
                               longs(od, 0x0101, {uint32_t(r.rawHeight)}), shorts(od, 0x0102, {12}),
                               shorts(od, 0x0103, {1}), shorts(od, 0x0106, {32803}), ascii(0x010f, cam.fileMake),
                               ascii(0x0110, cam.fileModel), longs(od, 0x0111, {rawAt}), shorts(od, 0x0112, {1}),
                               shorts(od, 0x0115, {1}), longs(od, 0x0116, {uint32_t(r.rawHeight)}),
                               longs(od, 0x0117, {uint32_t(packed.size())}), shorts(od, 0x828d, {2, 2}),
                               cfaPattern(cam), longs(od, 0x8769, {exif})};
    od.put32(f.bytes, 4, f.appendIfd(ifd0));
    return f.save(path);
}

// ---- Panasonic RW2: the camera's block code ---------------------------------------------------

// The code Panasonic bodies store their raw data in: each run of 14 samples of a row is 128
// bits, taken from the top down. The first sample of each colour is absolute (8 + 4 bits);
// then, three samples at a time, a 2-bit step size and an 8-bit code per sample that moves
// the colour's running value in units of that step. Big steps cannot hit every level, so the
// encoder picks, per three samples, the step that lands nearest, and `raw` is replaced by
// what the decoder gives back. The 128-bit blocks are stored least significant byte first
// and every 0x4000 bytes are rotated by 0x2008, as the camera writes them.
inline QByteArray panasonicEncode(std::vector<uint16_t>& raw, int width, int height)
{
    struct Bits
    {
        uint64_t hi = 0, lo = 0; // the 128-bit block, written from the top
        int used = 0;
        void put(uint32_t v, int n)
        {
            for (int i = n - 1; i >= 0; --i, ++used) {
                const int at = 127 - used;
                if ((v >> i) & 1)
                    (at >= 64 ? hi : lo) |= uint64_t(1) << (at & 63);
            }
        }
    };
    // The decoder's step: the new running value for code j at step `sh`.
    auto step = [](int old, int j, int sh) {
        if (j == 0)
            return old;
        int t = old - (0x80 << sh);
        if (t < 0 || sh == 4)
            t &= ~(~0u << sh);
        return t + (j << sh);
    };
    auto bestCode = [&](int old, int target, int sh, int& code) {
        int t = old - (0x80 << sh);
        if (t < 0 || sh == 4)
            t &= ~(~0u << sh);
        code = std::max(1, std::min(255, int(std::lround(double(target - t) / double(1 << sh)))));
        if (std::abs(step(old, code, sh) - target) >= std::abs(old - target))
            code = 0;
        return step(old, code, sh);
    };
    QByteArray blocks;
    for (int row = 0; row < height; ++row) {
        uint16_t* line = raw.data() + size_t(row) * size_t(width);
        for (int x0 = 0; x0 < width; x0 += 14) {
            Bits b;
            int pred[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                const int v = std::max(16, int(line[x0 + i])); // the first code must not be 0
                b.put(uint32_t(v >> 4), 8);
                b.put(uint32_t(v & 15), 4);
                line[x0 + i] = uint16_t(pred[i] = v);
            }
            for (int i = 2; i < 14; i += 3) {
                static const int steps[4] = {0, 1, 2, 4};
                int bestSel = 0, bestError = INT32_MAX;
                for (int sel = 0; sel < 4; ++sel) {
                    int p[2] = {pred[0], pred[1]}, error = 0, code;
                    for (int k = i; k < i + 3; ++k) {
                        p[k & 1] = bestCode(p[k & 1], line[x0 + k], steps[sel], code);
                        error += std::abs(p[k & 1] - line[x0 + k]);
                    }
                    if (error < bestError) {
                        bestError = error;
                        bestSel = sel;
                    }
                }
                b.put(uint32_t(bestSel), 2);
                for (int k = i; k < i + 3; ++k) {
                    int code;
                    pred[k & 1] = bestCode(pred[k & 1], line[x0 + k], steps[bestSel], code);
                    b.put(uint32_t(code), 8);
                    line[x0 + k] = uint16_t(pred[k & 1]);
                }
            }
            for (int k = 0; k < 8; ++k)
                blocks.append(char(b.lo >> (8 * k)));
            for (int k = 0; k < 8; ++k)
                blocks.append(char(b.hi >> (8 * k)));
        }
    }
    blocks.append(QByteArray((0x4000 - blocks.size() % 0x4000) % 0x4000, '\0'));
    QByteArray out;
    out.reserve(blocks.size());
    for (int at = 0; at < blocks.size(); at += 0x4000)
        out.append(blocks.mid(at + 0x2008, 0x4000 - 0x2008)).append(blocks.mid(at, 0x2008));
    return out;
}

inline bool writeRw2(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    // Masked columns on the right, so that rows are whole blocks of 14 (LibRaw shows all rows).
    const int w = o.width ? o.width : o.photo.width() & ~1;
    if (!mosaic(cam, o, 0, 0, 8 + (14 - (w + 8) % 14) % 14, 0, r))
        return false;
    TiffFile f(false);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("IIU\0\x08\0\0\0", 8);
    const Order& od = f.order;
    const QByteArray coded = panasonicEncode(r.raw, r.rawWidth, r.rawHeight);
    const uint32_t rawAt = f.appendRaw(coded);
    // The as-shot white as R, G, B levels; the black per colour, less the 15 that the camera's
    // raw format 4 adds to it.
    const uint32_t red = uint32_t(std::lround(r.multipliers[0] * 256)), blue = uint32_t(std::lround(r.multipliers[2] * 256));
    r.multipliers[0] = red;
    r.multipliers[1] = r.multipliers[3] = 256;
    r.multipliers[2] = blue;
    const int ry = cam.redPosition / 2, rx = cam.redPosition % 2;
    const int redBlack = cam.black[ry * 2 + rx], greenBlack = cam.black[ry * 2 + (1 - rx)],
              blueBlack = cam.black[(1 - ry) * 2 + (1 - rx)];
    const uint32_t makerNote = f.append(QByteArray("Panasonic\0\0\0", 12));
    f.appendIfd({bytes(0x0001, Undefined, QByteArray("0130", 4))});
    const uint32_t exif = exifIfd(f, makerNote, uint32_t(f.bytes.size()) - makerNote);
    std::vector<Entry> ifd0 = {
        longs(od, 0x8769, {exif}), shorts(od, 0x002f, {uint32_t(r.top)}), shorts(od, 0x0030, {uint32_t(r.left)}),
        shorts(od, 0x0031, {uint32_t(r.top + r.height)}), shorts(od, 0x0032, {uint32_t(r.left + r.width)}),
        bytes(0x0001, Undefined, QByteArray("0200", 4)), shorts(od, 0x0002, {uint32_t(r.rawWidth)}),
        shorts(od, 0x0003, {uint32_t(r.rawHeight)}), shorts(od, 0x0004, {uint32_t(r.top)}),
        shorts(od, 0x0005, {uint32_t(r.left)}), shorts(od, 0x0006, {uint32_t(r.top + r.height)}),
        shorts(od, 0x0007, {uint32_t(r.left + r.width)}), shorts(od, 0x0009, {uint32_t(1 + cam.redPosition)}),
        shorts(od, 0x000a, {uint32_t(cam.bits)}), shorts(od, 0x0017, {200}), shorts(od, 0x002d, {4}),
        shorts(od, 0x001c, {uint32_t(redBlack - 15)}), shorts(od, 0x001d, {uint32_t(greenBlack - 15)}),
        shorts(od, 0x001e, {uint32_t(blueBlack - 15)}), shorts(od, 0x0024, {red}), shorts(od, 0x0025, {256}),
        shorts(od, 0x0026, {blue}), ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel),
        shorts(od, 0x0112, {1}), longs(od, 0x0116, {uint32_t(r.rawHeight)}),
        longs(od, 0x0117, {uint32_t(coded.size())}), longs(od, 0x0118, {rawAt})};
    if (!r.preview.isEmpty()) {
        const uint32_t at = f.append(r.preview);
        ifd0.push_back(placed(0x002e, Undefined, uint32_t(r.preview.size()), at));
    }
    od.put32(f.bytes, 4, f.appendIfd(ifd0));
    return f.save(path);
}

// ---- Pentax PEF: 12-bit packed, big-endian ---------------------------------------------------

inline bool writePef(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    if (!mosaic(cam, o, 0, 0, 0, 0, r))
        return false;
    TiffFile f(true);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("MM\0*\0\0\0\0", 8);
    const Order& od = f.order;
    const uint32_t previewAt = r.preview.isEmpty() ? 0 : f.append(r.preview);
    const QByteArray packed = packMsbFirst(r.raw, cam.bits);
    const uint32_t rawAt = f.appendRaw(packed);

    // Maker note: "AOC", its byte order, then a directory whose offsets count from the file's
    // start: the black per channel and the as-shot white as R G G B levels.
    const uint32_t makerNote = f.append(QByteArray("AOC\0MM", 6));
    uint32_t rggb[4] = {uint32_t(std::lround(r.multipliers[0] * 8192)), 8192, 8192,
                        uint32_t(std::lround(r.multipliers[2] * 8192))};
    r.multipliers[0] = rggb[0];
    r.multipliers[1] = r.multipliers[3] = 8192;
    r.multipliers[2] = rggb[3];
    f.appendIfd({shorts(od, 0x0200, {uint32_t(cam.black[0]), uint32_t(cam.black[1]), uint32_t(cam.black[2]),
                                     uint32_t(cam.black[3])}),
                 shorts(od, 0x0201, {rggb[0], rggb[1], rggb[2], rggb[3]})});
    const uint32_t exif = exifIfd(f, makerNote, uint32_t(f.bytes.size()) - makerNote);

    std::vector<Entry> ifd0 = {longs(od, 0x0100, {uint32_t(r.rawWidth)}), longs(od, 0x0101, {uint32_t(r.rawHeight)}),
                               shorts(od, 0x0102, {uint32_t(cam.bits)}), shorts(od, 0x0103, {1}),
                               shorts(od, 0x0106, {32803}), ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel),
                               longs(od, 0x0111, {rawAt}), shorts(od, 0x0112, {1}), shorts(od, 0x0115, {1}),
                               longs(od, 0x0116, {uint32_t(r.rawHeight)}), longs(od, 0x0117, {uint32_t(packed.size())}),
                               shorts(od, 0x828d, {2, 2}), cfaPattern(cam), longs(od, 0x8769, {exif})};
    uint32_t thumbnail = 0;
    if (previewAt)
        thumbnail = f.appendIfd({longs(od, 0x0201, {previewAt}), longs(od, 0x0202, {uint32_t(r.preview.size())})});
    od.put32(f.bytes, 4, f.appendIfd(ifd0, thumbnail));
    return f.save(path);
}

// ---- Samsung SRW: 12-bit packed ------------------------------------------------------------

inline bool writeSrw(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    if (!mosaic(cam, o, 0, 0, 0, 0, r))
        return false;
    TiffFile f(false);
    f.rawLast = r.dataLast = o.dataLast;
    f.bytes = QByteArray("II*\0\0\0\0\0", 8);
    const Order& od = f.order;
    const uint32_t previewAt = r.preview.isEmpty() ? 0 : f.append(r.preview);
    const QByteArray packed = packMsbFirst(r.raw, cam.bits);
    const uint32_t rawAt = f.appendRaw(packed);

    // Maker note: a bare directory whose offsets count from its own start. Its levels are
    // stored plus the note's key: the as-shot white as R G G B levels, the black per channel.
    const uint32_t makerNote = uint32_t(f.bytes.size() + 1) & ~1u;
    const uint32_t key[11] = {17, 5, 23, 11, 3, 19, 7, 13, 29, 2, 31};
    uint32_t rggb[4] = {uint32_t(std::lround(r.multipliers[0] * 4096)), 4096, 4096,
                        uint32_t(std::lround(r.multipliers[2] * 4096))};
    r.multipliers[0] = rggb[0];
    r.multipliers[1] = r.multipliers[3] = 4096;
    r.multipliers[2] = rggb[3];
    Entry keys{0xa020, Long, 11, {}}, white{0xa021, Long, 4, {}}, black{0xa028, Long, 4, {}};
    for (uint32_t k : key)
        od.u32(keys.data, k);
    for (int c = 0; c < 4; ++c) {
        od.u32(white.data, rggb[c] + key[c]);
        od.u32(black.data, uint32_t(cam.black[c]) + key[c]);
    }
    if (f.appendIfd({bytes(0x0001, Undefined, QByteArray("0100", 4)), longs(od, 0x0002, {0x2000}), keys, white, black},
                    0, makerNote) != makerNote)
        return false;
    const uint32_t exif = exifIfd(f, makerNote, uint32_t(f.bytes.size()) - makerNote);

    std::vector<Entry> raw = {longs(od, 0x00fe, {0}), longs(od, 0x0100, {uint32_t(r.rawWidth)}),
                              longs(od, 0x0101, {uint32_t(r.rawHeight)}), shorts(od, 0x0102, {uint32_t(cam.bits)}),
                              shorts(od, 0x0103, {32770}), shorts(od, 0x0106, {32803}), longs(od, 0x0111, {rawAt}),
                              shorts(od, 0x0115, {1}), longs(od, 0x0116, {uint32_t(r.rawHeight)}),
                              longs(od, 0x0117, {uint32_t(packed.size())}), shorts(od, 0x828d, {2, 2}), cfaPattern(cam)};
    const uint32_t rawIfd = f.appendIfd(raw);
    std::vector<Entry> ifd0 = {longs(od, 0x00fe, {1}), ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel),
                               shorts(od, 0x0112, {1}), longs(od, 0x014a, {rawIfd}), longs(od, 0x8769, {exif})};
    if (previewAt)
        previewEntries(od, r, previewAt, ifd0);
    od.put32(f.bytes, 4, f.appendIfd(ifd0));
    return f.save(path);
}

// ---- Canon CRW: a CIFF heap, Canon's block code --------------------------------------------

// Canon's first code for CRW data (decoder table 0): the high ten bits of every sample, in
// blocks of 64 samples in raster order, as differences from the sample two places back in its
// row (512 at a row's start); each block a Huffman-coded first difference (relative to the
// previous block's) and run-length and Huffman coded others. The low two bits of every sample
// are stored ahead of the code, four samples to a byte. A 0xFF in the code is followed by 0.
namespace crw {

// The table's code lengths (how many codes of 1 to 16 bits) and its leaves, in code order.
const uint8_t kFirstTree[29] = {0,    1,    4,    2,    3,    1,    2,    0,    0,    0,    0,    0,    0,    0,    0,
                                0,    0x04, 0x03, 0x05, 0x06, 0x02, 0x07, 0x01, 0x08, 0x09, 0x00, 0x0a, 0x0b, 0xff};
const uint8_t kSecondTree[178] = {
    0,    2,    2,    2,    1,    4,    2,    1,    2,    5,    1,    1,    0,    0,    0,    139,  0x03, 0x04,
    0x02, 0x05, 0x01, 0x06, 0x07, 0x08, 0x12, 0x13, 0x11, 0x14, 0x09, 0x15, 0x22, 0x00, 0x21, 0x16, 0x0a, 0xf0,
    0x23, 0x17, 0x24, 0x31, 0x32, 0x18, 0x19, 0x33, 0x25, 0x41, 0x34, 0x42, 0x35, 0x51, 0x36, 0x37, 0x38, 0x29,
    0x79, 0x26, 0x1a, 0x39, 0x56, 0x57, 0x28, 0x27, 0x52, 0x55, 0x58, 0x43, 0x76, 0x59, 0x77, 0x54, 0x61, 0xf9,
    0x71, 0x78, 0x75, 0x96, 0x97, 0x49, 0xb7, 0x53, 0xd7, 0x74, 0xb6, 0x98, 0x47, 0x48, 0x95, 0x69, 0x99, 0x91,
    0xfa, 0xb8, 0x68, 0xb5, 0xb9, 0xd6, 0xf7, 0xd8, 0x67, 0x46, 0x45, 0x94, 0x89, 0xf8, 0x81, 0xd5, 0xf6, 0xb4,
    0x88, 0xb1, 0x2a, 0x44, 0x72, 0xd9, 0x87, 0x66, 0xd4, 0xf5, 0x3a, 0xa7, 0x73, 0xa9, 0xa8, 0x86, 0x62, 0xc7,
    0x65, 0xc8, 0xc9, 0xa1, 0xf4, 0xd1, 0xe9, 0x5a, 0x92, 0x85, 0xa6, 0xe7, 0x93, 0xe8, 0xc1, 0xc6, 0x7a, 0x64,
    0xe1, 0x4a, 0x6a, 0xe6, 0xb3, 0xf1, 0xd3, 0xa5, 0x8a, 0xb2, 0x9a, 0xba, 0x84, 0xa4, 0x63, 0xe5, 0xc5, 0xf3,
    0xd2, 0xc4, 0x82, 0xaa, 0xda, 0xe4, 0xf2, 0xca, 0x83, 0xa3, 0xa2, 0xc3, 0xea, 0xc2, 0xe2, 0xe3};

// Canonical codes of a table: shorter codes first, in leaf order within a length.
struct Codes
{
    uint32_t code[256] = {};
    int length[256] = {};
    explicit Codes(const uint8_t* table)
    {
        uint32_t next = 0;
        const uint8_t* leaf = table + 16;
        for (int len = 1; len <= 16; ++len, next <<= 1)
            for (int i = 0; i < table[len - 1]; ++i, ++leaf, ++next)
                if (length[*leaf] == 0) {
                    code[*leaf] = next;
                    length[*leaf] = len;
                }
    }
};

// Bits first bit first, a stuffed 0 after every 0xFF.
struct Bits
{
    QByteArray out;
    uint32_t acc = 0;
    int pending = 0;
    void put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((v >> i) & 1);
            if (++pending == 8) {
                out.append(char(acc));
                if ((acc & 0xff) == 0xff)
                    out.append('\0');
                acc = 0;
                pending = 0;
            }
        }
    }
    void flush()
    {
        if (pending)
            put(0, 8 - pending);
    }
};

inline int bitLength(int v)
{
    int n = 0;
    for (v = std::abs(v); v; v >>= 1)
        ++n;
    return n;
}

// A difference as its leaf's length and the bits after it.
inline void putDifference(Bits& b, int v, int len)
{
    if (len)
        b.put(uint32_t(v > 0 ? v : v + (1 << len) - 1), len);
}

inline QByteArray encode(const std::vector<uint16_t>& high, int width)
{
    static const Codes first(kFirstTree), second(kSecondTree);
    Bits b;
    int carry = 0;
    for (size_t start = 0; start < high.size(); start += 64) {
        int d[64];
        for (int i = 0; i < 64; ++i) {
            const size_t at = start + size_t(i);
            const int column = int(at % size_t(width));
            d[i] = int(high[at]) - (column < 2 ? 512 : int(high[at - 2]));
        }
        const int dc = d[0] - carry;
        carry = d[0];
        const int dcLength = bitLength(dc);
        b.put(first.code[dcLength], first.length[dcLength]);
        putDifference(b, dc, dcLength);
        int last = 0;
        for (int i = 1; i < 64; ++i) {
            if (d[i] == 0)
                continue;
            int run = i - last - 1;
            for (; run > 15; run -= 16)
                b.put(second.code[0xf0], second.length[0xf0]);
            const int len = bitLength(d[i]);
            const int leaf = run << 4 | len;
            b.put(second.code[leaf], second.length[leaf]);
            putDifference(b, d[i], len);
            last = i;
        }
        if (last < 63)
            b.put(second.code[0], second.length[0]);
    }
    b.flush();
    return b.out;
}

// A heap record: its type, and its data in the heap (or, for types of in-record storage, the
// eight bytes of the record itself).
struct Record
{
    uint16_t type;
    QByteArray data;
};

inline QByteArray u16s(std::initializer_list<uint32_t> v)
{
    QByteArray b;
    Order o;
    for (uint32_t x : v)
        o.u16(b, x);
    return b;
}

inline QByteArray u32s(std::initializer_list<uint32_t> v)
{
    QByteArray b;
    Order o;
    for (uint32_t x : v)
        o.u32(b, x);
    return b;
}

inline uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace crw

// The CRW a Canon EOS D30 writes: a 26-byte header, then the heap: the low bits and the code of
// the raw data at the places LibRaw reads them from, the records, and the heap's directory last.
// Sensor rows and columns are padded on the right and bottom to whole blocks of eight.
inline bool writeCrw(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    const int w = o.width ? o.width : o.photo.width() & ~1, h = o.height ? o.height : o.photo.height() & ~1;
    if (!mosaic(cam, o, 0, 0, (8 - w % 8) % 8 + 8, (8 - h % 8) % 8, r))
        return false;
    const int n = r.rawWidth * r.rawHeight;
    const int lowBytes = n / 4, codeAt = 540 + lowBytes;
    // LibRaw takes the low bits to be there only when a 0xFF followed by another byte than 0 lies
    // in the 16 KiB from byte 540 on: the gap after the low bits says so, or (a large picture)
    // two bytes of the low bits themselves, four samples' bits 3 and one's at least 1.
    const bool gapAt540 = 26 + lowBytes <= 540;
    if (!gapAt540) {
        uint16_t* s = r.raw.data() + (540 - 26) * 4;
        for (int i = 0; i < 4; ++i)
            s[i] = uint16_t(s[i] | 3);
        s[4] = uint16_t(s[4] | 1);
    }
    std::vector<uint16_t> high(static_cast<size_t>(n));
    QByteArray low(lowBytes, '\0');
    for (int i = 0; i < n; ++i) {
        high[size_t(i)] = uint16_t(r.raw[size_t(i)] >> 2);
        low[i / 4] = char(uchar(low[i / 4]) | (r.raw[size_t(i)] & 3) << (2 * (i % 4)));
    }
    QByteArray f("II\x1a\0\0\0HEAPCCDR\0\0\1\0\0\0\0\0\0\0\0\0", 26);
    f.append(low);
    f.append(QByteArray(codeAt - f.size(), '\0'));
    if (gapAt540) {
        f[540] = char(0xff);
        f[541] = char(0x01);
    }
    f.append(crw::encode(high, r.rawWidth));
    f.append(QByteArray(8, '\0')); // what the decoder reads ahead
    const int rawLength = f.size() - 26;

    // The as-shot white as the D30 keeps it: 1024 over each of R, G, G, B, 72 bytes into its
    // colour record; read only when the shot record names a white-balance setting.
    const uint32_t red = uint32_t(std::lround(1024 / r.multipliers[0])), blue = uint32_t(std::lround(1024 / r.multipliers[2]));
    r.multipliers[0] = 1024.0 / red;
    r.multipliers[1] = r.multipliers[3] = 1;
    r.multipliers[2] = 1024.0 / blue;
    QByteArray colour(768, '\0');
    colour.replace(72, 8, crw::u16s({red, 1024, 1024, blue}));
    QByteArray names = QByteArray(cam.fileMake) + '\0' + cam.fileModel + '\0';
    names.append(QByteArray(128 - names.size(), '\0'));
    std::vector<crw::Record> records = {
        {0x080a, names},
        // Shot information: its eighth value is the white-balance setting (1 daylight, 0 auto); its
        // ISO, aperture and time are left to the records after it.
        {0x102a, crw::u16s({0, 0, 0, 0, 0, 0, 0, o.cameraChoseWhite ? 0u : 1u, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {0x0032, colour},
        {0x1810, crw::u32s({uint32_t(r.width), uint32_t(r.height), crw::floatBits(1.0f), 0})},
        {0x1031, crw::u16s({34, uint32_t(r.rawWidth), uint32_t(r.rawHeight), 1, 1, 0, 0, uint32_t(r.width),
                            uint32_t(r.height), 0, 0, 0, 0, 0, 0, 0, 0})},
        {0x1835, crw::u32s({0})},
        // Exposure as APEX values: time 7 (1/128 s), aperture 5 (f/5.6).
        {0x1818, crw::u32s({0, crw::floatBits(7.0f), crw::floatBits(5.0f)})},
        {0x180e, crw::u32s({1000000000u, 0, 0})},
        {0x501c, crw::u32s({200, 0})},
        {0x5029, crw::u32s({35u << 16 | 1, 0})},
    };
    if (!r.preview.isEmpty())
        records.push_back({0x2007, r.preview});
    // Heap offsets count from the heap's start (byte 26); the raw data is the heap's first record.
    QByteArray directory;
    Order od;
    od.u16(directory, uint32_t(records.size() + 1));
    od.u16(directory, 0x2005);
    od.u32(directory, uint32_t(rawLength));
    od.u32(directory, 0);
    for (const crw::Record& rec : records) {
        od.u16(directory, rec.type);
        if ((rec.type & 0xc000) == 0x4000) {
            directory.append(rec.data.left(8));
            continue;
        }
        if (f.size() & 1)
            f.append('\0');
        od.u32(directory, uint32_t(rec.data.size()));
        od.u32(directory, uint32_t(f.size() - 26));
        f.append(rec.data);
    }
    if (f.size() & 1)
        f.append('\0');
    const uint32_t directoryAt = uint32_t(f.size() - 26);
    f.append(directory);
    od.u32(f, directoryAt);
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(f) == f.size() && out.commit();
}

// ---- Minolta MRW: its blocks first, then 12-bit packed data -------------------------------

// The MRW a Minolta DiMAGE A2 writes, big-endian: "\0MRM" and the length of the blocks that
// follow (the sensor's size, the as-shot white, a TIFF of its own with the names and the
// preview), the raw data after them, 12-bit codes first bit first.
inline bool writeMrw(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    if (!mosaic(cam, o, 0, 0, 0, 0, r))
        return false;
    const Order be{true};
    // The preview lies in the TIFF, named by the maker note (offsets from the TIFF's start).
    TiffFile ttw(true);
    ttw.bytes = QByteArray("MM\0*\0\0\0\0", 8);
    const uint32_t previewAt = r.preview.isEmpty() ? 0 : ttw.append(r.preview);
    std::vector<Entry> note;
    if (previewAt) {
        note.push_back(longs(be, 0x0088, {previewAt}));
        note.push_back(longs(be, 0x0089, {uint32_t(r.preview.size())}));
    }
    note.push_back(longs(be, 0x0000, {0x4d4c5430})); // "MLT0", the note's version
    const uint32_t makerNote = ttw.appendIfd(note);
    const uint32_t exif = exifIfd(ttw, makerNote, uint32_t(ttw.bytes.size()) - makerNote);
    be.put32(ttw.bytes, 4,
             ttw.appendIfd({ascii(0x010f, cam.fileMake), ascii(0x0110, cam.fileModel), shorts(be, 0x0112, {1}),
                            longs(be, 0x8769, {exif})}));
    auto block = [&](const char* name, const QByteArray& payload) {
        QByteArray b(1, '\0');
        b.append(name, 3);
        be.u32(b, uint32_t(payload.size()));
        return b + payload;
    };
    QByteArray prd("21810002", 8);
    be.u16(prd, uint32_t(r.rawHeight));
    be.u16(prd, uint32_t(r.rawWidth));
    be.u16(prd, uint32_t(r.height));
    be.u16(prd, uint32_t(r.width));
    prd.append(char(12)).append(char(12)).append(char(0x59)).append('\0');
    be.u16(prd, 0);
    be.u16(prd, 1); // red, green / green, blue
    // The as-shot white as R, G, G, B levels over 256.
    const uint32_t red = uint32_t(std::lround(r.multipliers[0] * 256)), blue = uint32_t(std::lround(r.multipliers[2] * 256));
    r.multipliers[0] = red;
    r.multipliers[1] = r.multipliers[3] = 256;
    r.multipliers[2] = blue;
    QByteArray wbg(4, '\0');
    for (uint32_t v : {red, 256u, 256u, blue})
        be.u16(wbg, v);
    const QByteArray blocks = block("PRD", prd) + block("WBG", wbg) + block("TTW", ttw.bytes);
    QByteArray f("\0MRM", 4);
    be.u32(f, uint32_t(blocks.size()));
    f.append(blocks);
    f.append(packMsbFirst(r.raw, cam.bits));
    r.dataLast = true;
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(f) == f.size() && out.commit();
}

// ---- any family ---------------------------------------------------------------------------

inline bool write(const QString& path, const Camera& cam, const Options& o, Result& r)
{
    switch (cam.family) {
    case Family::Cr2: return writeCr2(path, cam, o, r);
    case Family::Nef: return writeNef(path, cam, o, r);
    case Family::Arw: return writeArw(path, cam, o, r);
    case Family::Orf: return writeOrf(path, cam, o, r);
    case Family::Rw2: return writeRw2(path, cam, o, r);
    case Family::Pef: return writePef(path, cam, o, r);
    case Family::Srw: return writeSrw(path, cam, o, r);
    case Family::Crw: return writeCrw(path, cam, o, r);
    case Family::Mrw: return writeMrw(path, cam, o, r);
    default: return false;
    }
}

} // namespace CameraRawFixture
