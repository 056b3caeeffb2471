/*
 * Turns an ordinary RGB photograph into a Fujifilm RAF file and reports in the result the figures
 * the file was built from. Control runs straight through one function: it checks the request,
 * derives white balance and colour matrices, computes a sample for every sensor position, then
 * builds preview, metadata directory and raw container as separate byte arrays. The header comes
 * last, because it needs the offset and length of those three parts. The byte helpers append to
 * the end of an array, so the order of the calls is the file layout.
 */
#include "FujiRafFixture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

// One row per output channel (red, green, blue), one column each for X, Y and Z. The bit depth
// also fixes the white level: 14 bits give 16383.
struct Model
{
    const char* name;
    FujiRafFixture::Sensor sensor;
    double xyzToCamera[9]; // LibRaw's figures for the model
    int bits;
};

// The lookup goes by sensor and keeps the last match, so a second model with the same sensor would
// hide the first.
const Model kModels[] = {
    {"X-A1", FujiRafFixture::Sensor::Bayer,
     {1.1086, -0.4555, -0.0839, -0.3512, 1.1310, 0.2517, -0.0815, 0.1341, 0.5940}, 14},
    {"X-E1", FujiRafFixture::Sensor::Xtrans,
     {1.0413, -0.3996, -0.0993, -0.3721, 1.1640, 0.2361, -0.0733, 0.1540, 0.6011}, 14},
};

// The X-Trans layout from the raw origin, and the Bayer one (red first) repeated.
const uint8_t kXtrans[6][6] = {{1, 1, 0, 1, 1, 2}, {1, 1, 2, 1, 1, 0}, {2, 0, 1, 0, 2, 1},
                               {1, 1, 2, 1, 1, 0}, {1, 1, 0, 1, 1, 2}, {0, 2, 1, 2, 0, 1}};

// Twelve samples on every side: LibRaw places the visible area at half the difference, rounded
// down to even, which keeps both layouts' phase at the visible corner.
const int kMargin = 12;

void be16(QByteArray& b, unsigned v)
{
    b.append(char(v >> 8 & 0xff));
    b.append(char(v & 0xff));
}
void be32(QByteArray& b, unsigned v)
{
    be16(b, v >> 16);
    be16(b, v & 0xffff);
}
void le16(QByteArray& b, unsigned v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8 & 0xff));
}
void le32(QByteArray& b, unsigned v)
{
    le16(b, v & 0xffff);
    le16(b, v >> 16);
}
// Overwrites four bytes in place. The length stays the same, so offsets already taken from the
// array remain valid.
void setBe32(QByteArray& b, int at, unsigned v)
{
    QByteArray t;
    be32(t, v);
    b.replace(at, 4, t);
}

// Undoes the sRGB transfer curve, since matrices and exposure work on linear light: 255 gives 1,
// 128 about 0.216.
double linear(int v)
{
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// A big-endian TIFF holding the maker and model, the EXIF of the preview.
QByteArray exifOf(const QByteArray& make, const QByteArray& model)
{
    // The length is passed because the text holds a NUL. The strings start at 8 + 2 + 24 + 4 = 38,
    // so after "FUJIFILM" and its NUL the model sits at 47. TIFF keeps values of up to four bytes
    // inside the entry, so writing an offset is right only for strings of four or more characters:
    // "X-A1" with its NUL takes five.
    QByteArray t("MM\0*", 4);
    be32(t, 8);
    be16(t, 2);
    const unsigned strings = 8 + 2 + 2 * 12 + 4;
    be16(t, 0x10f);
    be16(t, 2);
    be32(t, unsigned(make.size() + 1));
    be32(t, strings);
    be16(t, 0x110);
    be16(t, 2);
    be32(t, unsigned(model.size() + 1));
    be32(t, strings + unsigned(make.size() + 1));
    be32(t, 0);
    t.append(make).append('\0').append(model).append('\0');
    return t;
}

} // namespace

bool FujiRafFixture::write(const QString& path, const Options& o, Result& r, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const Model* m = nullptr;
    for (const Model& k : kModels)
        if (k.sensor == o.sensor)
            m = &k;
    const QImage photo = o.photo.convertToFormat(QImage::Format_RGB888);
    // Sizes in multiples of 6 keep the colour pattern whole. A larger photograph is accepted, but
    // only its top left part of the requested size is used.
    if (!m || photo.isNull() || o.width < 24 || o.height < 24 || o.width % 6 || o.height % 6 ||
        photo.width() < o.width || photo.height() < o.height)
        return fail(QStringLiteral("the photograph or the size does not fit"));
    // A tail of zero or more bytes selects the compressed form; zero gives the header alone.
    const bool compressed = o.compressedTail >= 0;
    if (compressed && (o.sensor != Sensor::Xtrans || (o.width + 2 * kMargin) % 24 || o.width + 2 * kMargin < 768))
        return fail(QStringLiteral("a compressed file needs an X-Trans raw width a multiple of 24 from 768"));

    // Refusals above leave the caller's result untouched; a failure from here on leaves it partly
    // filled.
    r = Result();
    r.make = QStringLiteral("Fujifilm");
    r.model = QString::fromLatin1(m->name);
    r.width = o.width;
    r.height = o.height;
    r.left = r.top = kMargin;
    r.rawWidth = o.width + 2 * kMargin;
    r.rawHeight = o.height + 2 * kMargin;
    r.white = (1 << m->bits) - 1;
    const bool xtrans = o.sensor == Sensor::Xtrans;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            r.layout[y][x] = xtrans ? kXtrans[y][x] : uint8_t((x & 1) + (y & 1));
    // Black per pattern position: the Bayer one per channel (both greens apart), the X-Trans one
    // flat as those cameras record it.
    r.blackRepeat = xtrans ? 6 : 2;
    r.black = xtrans ? std::vector<int>(36, 1024) : std::vector<int>{256, 258, 257, 255};
    std::copy(m->xyzToCamera, m->xyzToCamera + 9, r.xyzToCamera);

    // The camera's response to the as-shot white (Y 1), peak 1, and its white-balance levels.
    const double d65[3] = {0.95047, 1.0, 1.08883};
    const bool given = o.asShotXyz[0] > 0 || o.asShotXyz[1] > 0 || o.asShotXyz[2] > 0;
    double white[3];
    for (int i = 0; i < 3; ++i)
        white[i] = given ? o.asShotXyz[i] / o.asShotXyz[1] : d65[i];
    double peak = 0, response[3];
    for (int c = 0; c < 3; ++c) {
        response[c] = 0;
        for (int i = 0; i < 3; ++i)
            response[c] += m->xyzToCamera[c * 3 + i] * white[i];
        peak = std::max(peak, response[c]);
    }
    if (!(peak > 0) || !(response[0] > 0) || !(response[1] > 0) || !(response[2] > 0))
        return fail(QStringLiteral("the as-shot white has no positive response"));
    // Green is the reference at 512, and a weaker channel gets a larger level. With D65 the X-A1
    // responds with about 0.507, 1.071 and 0.703, which gives levels 1082, 512 and 780 and a
    // neutral of 0.473, 1 and 0.657.
    for (int c = 0; c < 3; ++c) {
        r.neutral[c] = response[c] / peak;
        r.asShotLevels[c] = int(std::lround(512 * response[1] / response[c]));
    }

    // The scene: the photograph's XYZ (its white D65) lit by the as-shot white instead, through
    // the Bradford cone response.
    static const double srgbToXyz[9] = {0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                                        0.0721750, 0.0193339, 0.1191920, 0.9503041};
    static const double bradford[9] = {0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    static const double bradfordInverse[9] = {0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                                              0.0492912, -0.0085287, 0.0400428, 0.9684867};
    // Row-major 3x3 product a * b. The output must not be one of the inputs, as it is written
    // while they are still being read.
    auto times = [](const double* a, const double* b, double* out) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                out[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    };
    double from[3], to[3], cone[9], adapt[9], toXyz[9];
    for (int i = 0; i < 3; ++i) {
        from[i] = to[i] = 0;
        for (int k = 0; k < 3; ++k) {
            from[i] += bradford[i * 3 + k] * d65[k];
            to[i] += bradford[i * 3 + k] * white[k];
        }
    }
    // Scales each cone row by target white over D65. Without a given as-shot white the ratios are
    // 1 and the adaptation is practically the identity.
    for (int i = 0; i < 9; ++i)
        cone[i] = bradford[i] * to[i / 3] / from[i / 3];
    times(bradfordInverse, cone, adapt);
    times(adapt, srgbToXyz, toXyz);

    // The samples: the scene clamped at its edges over the margins.
    r.samples.resize(size_t(r.rawWidth) * size_t(r.rawHeight));
    for (int y = 0; y < r.rawHeight; ++y) {
        // Rows are fetched through the scan line call because QImage may pad them. The raw
        // position less the margin is clamped: column 5 becomes -7, then 0.
        const uchar* line = photo.constScanLine(std::min(std::max(y - r.top, 0), o.height - 1));
        for (int x = 0; x < r.rawWidth; ++x) {
            const uchar* p = line + 3 * std::min(std::max(x - r.left, 0), o.width - 1);
            const double rgb[3] = {linear(p[0]), linear(p[1]), linear(p[2])};
            const int c = r.layout[y % 6][x % 6];
            double v = 0;
            for (int i = 0; i < 3; ++i) {
                double xyz = 0;
                for (int k = 0; k < 3; ++k)
                    xyz += toXyz[i * 3 + k] * rgb[k];
                v += m->xyzToCamera[c * 3 + i] * xyz;
            }
            const int black = r.black[size_t((y % r.blackRepeat) * r.blackRepeat + x % r.blackRepeat)];
            // At exposure 1 a white pixel brings the strongest channel to the white level; on an
            // X-A1 with D65, red then lands near 256 + 16127 * 0.473 = 7886. Saturated colours can
            // make the value negative, so a sample may fall below black, and the clamp keeps it
            // within 0 and white.
            const double s = black + o.exposure * (r.white - black) * v / peak;
            r.samples[size_t(y) * size_t(r.rawWidth) + size_t(x)] =
                uint16_t(std::lround(std::min(double(r.white), std::max(0.0, s))));
        }
    }

    // The preview: a JPEG of the visible area with the EXIF spliced in after its start marker.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (!photo.copy(0, 0, o.width, o.height).save(&buffer, "JPEG", 85) || jpeg.size() < 4)
            return fail(QStringLiteral("the preview could not be encoded"));
    }
    const QByteArray exif = exifOf("FUJIFILM", m->name);
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes and the six of the Exif signature, but not the
    // marker.
    be16(app1, unsigned(2 + 6 + exif.size()));
    app1.append(QByteArray("Exif\0\0", 6)).append(exif);
    r.preview = jpeg.left(2) + app1 + jpeg.mid(2);

    // The metadata directory.
    QByteArray meta;
    int entries = 0;
    // Each entry is tag, byte length and data, without padding. The count has to precede the
    // entries, so they are collected here first and joined to it afterwards.
    auto entry = [&](unsigned tag, const QByteArray& data) {
        be16(meta, tag);
        be16(meta, unsigned(data.size()));
        meta.append(data);
        ++entries;
    };
    QByteArray d;
    be16(d, unsigned(r.rawHeight));
    be16(d, unsigned(r.rawWidth));
    entry(0x100, d);
    d.clear();
    be16(d, unsigned(r.height));
    be16(d, unsigned(r.width));
    entry(0x121, d);
    entry(0x130, QByteArray("\x00\x08", 2)); // plain rows and columns, no rotated layout
    if (xtrans) {
        // Stored last position first.
        d.clear();
        for (int k = 35; k >= 0; --k)
            d.append(char(r.layout[k / 6][k % 6]));
        entry(0x131, d);
    }
    d.clear();
    for (int c : {1, 0, 1, 2}) // green, red, green, blue
        be16(d, unsigned(r.asShotLevels[c]));
    entry(0x2ff0, d);
    QByteArray directory;
    be32(directory, unsigned(entries));
    directory.append(meta);

    // The raw container: IFD0 points at the private directory.
    QByteArray raw;
    const unsigned sub = 8 + 2 + 12 + 4;
    const unsigned subEntries = 6;
    const unsigned blackAt = sub + 2 + 12 * subEntries + 4;
    // Offsets in the container count from its own first byte. Blacks start at 104; the samples
    // follow at the next multiple of 16, 128 for the four Bayer blacks and 256 for the 36 of
    // X-Trans.
    const unsigned samplesAt = (blackAt + 4 * unsigned(r.black.size()) + 15) / 16 * 16;
    // The compressed header: signature, version, type, bits, height, rounded width, width, block
    // size, blocks per row, lines of six rows (big-endian).
    QByteArray packed;
    if (compressed) {
        be16(packed, 0x4953);
        packed.append(char(1)).append(char(16)).append(char(m->bits));
        for (int v : {r.rawHeight, r.rawWidth, r.rawWidth, 768})
            be16(packed, unsigned(v));
        packed.append(char(r.rawWidth / 768));
        be16(packed, unsigned(r.rawHeight / 6));
        packed.append(QByteArray(o.compressedTail, '\0'));
    }
    const unsigned bytes = compressed ? unsigned(packed.size()) : unsigned(r.samples.size() * 2);
    raw.append("II*\0", 4);
    le32(raw, 8);
    le16(raw, 1);
    le16(raw, 0xf000);
    le16(raw, 13);
    le32(raw, 1);
    le32(raw, sub);
    le32(raw, 0);
    le16(raw, subEntries);
    const unsigned fields[6][3] = {{0xf001, 1, unsigned(r.rawWidth)},  {0xf002, 1, unsigned(r.rawHeight)},
                                   {0xf003, 1, unsigned(m->bits)},     {0xf007, 1, samplesAt},
                                   {0xf008, 1, bytes},                 {0xf00a, unsigned(r.black.size()), blackAt}};
    // Type 4 is a 32-bit number in TIFF. Fields with count 1 hold their value directly, while the
    // blacks, being several, are reached by offset.
    for (const auto& f : fields) {
        le16(raw, f[0]);
        le16(raw, 4);
        le32(raw, f[1]);
        le32(raw, f[2]);
    }
    le32(raw, 0);
    for (int b : r.black)
        le32(raw, unsigned(b));
    raw.append(QByteArray(int(samplesAt) - raw.size(), '\0'));
    raw.reserve(raw.size() + int(bytes));
    // The compressed body is just the header and zero bytes, though the result still carries the
    // computed samples. Either body stores its 16-bit numbers high byte first, unlike the
    // container around it.
    if (compressed)
        raw.append(packed);
    else
        for (uint16_t s : r.samples)
            be16(raw, s);

    // The header, then the parts in order.
    QByteArray file("FUJIFILMCCD-RAW 0201FF129502", 28);
    QByteArray name(m->name);
    name.append(QByteArray(32 - name.size(), '\0'));
    file.append(name).append("0100", 4).append(QByteArray(20, '\0'));
    const int offsets = file.size(); // 84: preview, directory, raw container (offset, length each)
    file.append(QByteArray(24, '\0'));
    file.append(QByteArray(0x100 - file.size(), '\0'));
    // Each offset is the file size just before its part is appended, so these calls must stay
    // ahead of the append. The preview therefore starts at 256.
    setBe32(file, offsets, unsigned(file.size()));
    setBe32(file, offsets + 4, unsigned(r.preview.size()));
    file.append(r.preview);
    setBe32(file, offsets + 8, unsigned(file.size()));
    setBe32(file, offsets + 12, unsigned(directory.size()));
    file.append(directory);
    // Adds 0 to 15 bytes so that the container, and with it the samples, starts on a multiple of
    // 16.
    file.append(QByteArray((16 - file.size() % 16) % 16, '\0'));
    setBe32(file, offsets + 16, unsigned(file.size()));
    setBe32(file, offsets + 20, unsigned(raw.size()));
    file.append(raw);

    // QSaveFile replaces the target only on commit, so after a failed or short write a file
    // already at that path stays as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        return fail(QStringLiteral("'%1' could not be written").arg(path));
    return true;
}
