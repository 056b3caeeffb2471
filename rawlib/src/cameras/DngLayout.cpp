/*
 * Turns the directories of a DNG file into a DngLayout: where the raw pieces lie, how the colour
 * pattern sits, the levels, the crop, the colour data and the embedded previews.
 * DngLayoutReader::read() drives it, and the helpers each fill their part of the one layout, some
 * from parts filled before, so their order matters. Tag values come through Directory, which
 * checks the count and position of a stored array before reading it. A helper that meets something
 * it cannot use throws a Refusal, which read() turns into an error text and false.
 */
#include "cameras/DngLayout.h"

#include "Utilities/BError.h"
#include "TIFF/Tiffer/Tiffer.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// TIFF and DNG tag numbers, the keys by which a directory is searched.
enum Tag : unsigned short {
    kNewSubFileType = 254,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kMake = 271,
    kModel = 272,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfig = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIfds = 330,
    kJpegInterchange = 513,
    kJpegInterchangeLength = 514,
    kXmp = 700,
    kCfaRepeatDim = 33421,
    kCfaPattern = 33422,
    kDngVersion = 50706,
    kUniqueCameraModel = 50708,
    kCfaPlaneColor = 50710,
    kCfaLayout = 50711,
    kLinearization = 50712,
    kBlackRepeatDim = 50713,
    kBlackLevel = 50714,
    kWhiteLevel = 50717,
    kDefaultCropOrigin = 50719,
    kDefaultCropSize = 50720,
    kColorMatrix1 = 50721,
    kColorMatrix2 = 50722,
    kAnalogBalance = 50727,
    kAsShotNeutral = 50728,
    kAsShotWhiteXY = 50729,
    kBaselineExposure = 50730,
    kIlluminant1 = 50778,
    kIlluminant2 = 50779,
    kActiveArea = 50829,
};

// Bounds on what a file may claim, so that a damaged size or count is refused instead of being
// allocated for or looped over.
constexpr int kMaxSide = 1 << 20;
constexpr uint64_t kMaxPixels = uint64_t(1) << 30;
constexpr int kMaxSubIfds = 64;
constexpr int kMaxPieces = 1 << 20;
constexpr int kLossyJpeg = 34892; // the compression value of lossy (DCT) JPEG

// Bytes of one value of a TIFF field type. For an unknown type it gives 0, which numbers() refuses
// and bytes() answers with an empty array.
unsigned typeWidth(int type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// Thrown to give up on the file, with the text the user sees. It derives from nothing, so only a
// handler that names it catches it.
struct Refusal
{
    QString text;
};

// Being noreturn, it lets the code after a failed check rely on the check having held.
[[noreturn]] void refuse(const QString& text) { throw Refusal{text}; }

// A checked view of one parsed directory. It keeps a reference and owns nothing, so the directory
// must outlive it.
class Directory
{
public:
    Directory(ITiffer::IIfdBase& ifd, uint64_t fileSize) : m_ifd(ifd), m_fileSize(fileSize) {}

    bool has(unsigned short tag) const { return m_ifd.contains(tag); }

    // Every value of a numeric entry; `maxCount` bounds what a sound file can hold.
    QVector<double> numbers(unsigned short tag, uint32_t maxCount) const
    {
        QVector<double> out;
        if (!m_ifd.contains(tag))
            return out;
        const int type = m_ifd.type(tag);
        const unsigned w = typeWidth(type);
        const unsigned n = m_ifd.size(tag);
        if (w == 0 || type == 2)
            refuse(QStringLiteral("tag %1 has type %2, not a number").arg(QString::number(tag), QString::number(type)));
        // A size of 0 stands for a single value. Rationals are left out here because their eight
        // bytes do not fit in an entry; they are read below with a count of 1.
        if (n == 0 && type != 5 && type != 10) {
            out.append(m_ifd.value(tag).toDouble()); // a single value held in the entry
            return out;
        }
        const uint32_t count = n == 0 ? 1 : n;
        if (count > maxCount)
            refuse(QStringLiteral("tag %1 holds %2 values, more than the %3 it can have")
                .arg(QString::number(tag), QString::number(count), QString::number(maxCount)));
        // Position and length are tested before the read, so a false count cannot ask for data the
        // file does not have.
        checkData(tag, uint64_t(count) * w, count);
        QByteArray bytes;
        if (m_ifd.read(tag, bytes, true) != qint64(uint64_t(count) * w) || uint64_t(bytes.size()) < uint64_t(count) * w)
            refuse(QStringLiteral("tag %1 could not be read whole").arg(tag));
        // The loop decodes little endian whatever the file's own order, so it depends on read()
        // having delivered the values that way.
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
        out.reserve(int(count));
        for (uint32_t i = 0; i < count; ++i, p += w) {
            switch (type) {
            case 1: case 7: out.append(p[0]); break;
            case 6: out.append(qint8(p[0])); break;
            case 3: out.append(qFromLittleEndian<quint16>(p)); break;
            case 8: out.append(qFromLittleEndian<qint16>(p)); break;
            case 4: case 13: out.append(qFromLittleEndian<quint32>(p)); break;
            case 9: out.append(qFromLittleEndian<qint32>(p)); break;
            case 5: {
                // A zero denominator gives 0 rather than an infinity. Where 0 is no usable value,
                // as in the as-shot neutral, the caller's range check then refuses it.
                const quint32 d = qFromLittleEndian<quint32>(p + 4);
                out.append(d ? double(qFromLittleEndian<quint32>(p)) / d : 0.0);
                break;
            }
            case 10: {
                const qint32 d = qFromLittleEndian<qint32>(p + 4);
                out.append(d ? double(qFromLittleEndian<qint32>(p)) / d : 0.0);
                break;
            }
            case 11: {
                float f;
                // Copied out because p need not be aligned for the type; the same holds for the
                // double below.
                std::memcpy(&f, p, 4);
                out.append(f);
                break;
            }
            case 12: {
                double d;
                std::memcpy(&d, p, 8);
                out.append(d);
                break;
            }
            }
        }
        return out;
    }

    // The fallback stands for an absent tag only. An entry with more than one value, or of a type
    // that is not numeric, is refused.
    double number(unsigned short tag, double fallback) const
    {
        const QVector<double> v = numbers(tag, 1);
        return v.isEmpty() ? fallback : v[0];
    }

    // The raw bytes of an entry, in the file's order. Empty when the tag is absent, has an unknown
    // type or reports size 0; maxCount counts values, not bytes.
    QByteArray bytes(unsigned short tag, uint32_t maxCount) const
    {
        QByteArray out;
        if (!m_ifd.contains(tag))
            return out;
        const unsigned w = typeWidth(m_ifd.type(tag));
        const unsigned n = m_ifd.size(tag);
        if (w == 0 || n == 0)
            return out;
        if (n > maxCount)
            refuse(QStringLiteral("tag %1 holds %2 bytes, more than the %3 it can have")
                .arg(QString::number(tag), QString::number(n), QString::number(maxCount)));
        checkData(tag, uint64_t(n) * w, n);
        m_ifd.read(tag, out, false);
        return out;
    }

    // Text up to the first zero byte, with outer white space removed and inner runs made one
    // space. More than 4096 values are refused, not cut.
    QString text(unsigned short tag) const
    {
        QByteArray b = bytes(tag, 4096);
        const int nul = b.indexOf('\0');
        if (nul >= 0)
            b.truncate(nul);
        return QString::fromLatin1(b).simplified();
    }

    uint64_t dataOffset(unsigned short tag) const { return m_ifd.dataOffset(m_ifd.offset(tag)); }

    ITiffer::IIfdBase& ifd() const { return m_ifd; }

private:
    void checkData(unsigned short tag, uint64_t bytes, uint32_t count) const
    {
        // The start is tested first, so the subtraction after it cannot wrap below zero.
        const uint64_t at = m_ifd.dataOffset(m_ifd.offset(tag));
        if (at > m_fileSize || bytes > m_fileSize - at)
            refuse(QStringLiteral("tag %1: %2 values at offset %3 lie past the end of the file")
                .arg(QString::number(tag), QString::number(count), QString::number(at)));
    }

    ITiffer::IIfdBase& m_ifd;
    uint64_t m_fileSize;
};

// A tag value as an int; values no int holds (or not numbers) become -1, which no check takes.
int whole(double v) { return v >= -2147483648.0 && v <= 2147483647.0 ? int(v) : -1; }

// A tag's value as the file holds it, for every refusal that names one: each 32-bit whole number
// in full (six digits, the default, said 1.04858e+06 of 1048577).
QString valueText(double v) { return QString::number(v, 'g', 15); }

// Takes 1 to 1048576 and drops a fraction. The negated test also catches NaN, and an absent tag
// read with fallback 0 ends here as well.
int positive(double v, const char* what)
{
    if (!(v >= 1) || v > kMaxSide)
        refuse(QStringLiteral("%1 %2 is not a usable size").arg(QLatin1String(what), valueText(v)));
    return int(v);
}

// The values of a tag as unsigned whole numbers of at most 32 bits, for offsets, counts and table
// entries. An absent tag gives an empty list, so callers check the size.
QVector<uint64_t> wholeNumbers(const Directory& dir, unsigned short tag, uint32_t maxCount)
{
    const QVector<double> v = dir.numbers(tag, maxCount);
    QVector<uint64_t> out;
    out.reserve(v.size());
    for (double d : v) {
        if (!(d >= 0) || d > 4294967295.0)
            refuse(QStringLiteral("tag %1 holds an impossible value").arg(tag));
        out.append(uint64_t(d));
    }
    return out;
}

// Lists the strips or tiles in reading order, left to right and then down. It needs the width,
// height, bits and compression already set, and sets rawBytes to the sum of the piece lengths.
void readPieces(const Directory& dir, DngLayout& l, uint64_t fileSize)
{
    const bool tiled = dir.has(kTileOffsets);
    l.tiled = tiled;
    int pieceWidth, pieceRows, across, down;
    if (tiled) {
        pieceWidth = positive(dir.number(kTileWidth, 0), "tile width");
        pieceRows = positive(dir.number(kTileLength, 0), "tile length");
        // Rounded up, so a partly filled tile at the edge counts: 6000 columns in tiles of 256
        // need 24, as 6255 / 256 is 24 in whole numbers.
        across = int((int64_t(l.width) + pieceWidth - 1) / pieceWidth);
        down = int((int64_t(l.height) + pieceRows - 1) / pieceRows);
    } else {
        if (!dir.has(kStripOffsets))
            refuse(QStringLiteral("the raw image has neither strips nor tiles"));
        const double rps = dir.number(kRowsPerStrip, l.height);
        // A value at or above the height means one strip. It is caught before positive(), which
        // would refuse the 4294967295 that TIFF uses for this.
        pieceRows = rps >= l.height ? l.height : positive(rps, "rows per strip");
        pieceWidth = l.width;
        across = 1;
        down = int((int64_t(l.height) + pieceRows - 1) / pieceRows);
    }
    const int64_t expected = int64_t(across) * down;
    // Two sides of up to 2^20 can multiply to 2^40, hence the 64-bit product and this limit before
    // the loop index goes back to int.
    if (expected > kMaxPieces)
        refuse(QStringLiteral("the raw image would need %1 pieces").arg(expected));
    const QVector<uint64_t> offsets = wholeNumbers(dir, tiled ? kTileOffsets : kStripOffsets, kMaxPieces);
    const QVector<uint64_t> counts = wholeNumbers(dir, tiled ? kTileByteCounts : kStripByteCounts, kMaxPieces);
    // More entries than needed are let through and the surplus is ignored, but each offset must
    // have its byte count.
    if (offsets.size() < expected || counts.size() != offsets.size())
        refuse(QStringLiteral("%1 %2 offsets and %3 byte counts do not cover the %4 x %5 image (%6 needed)")
                   .arg(QString::number(offsets.size()),
                        QLatin1String(tiled ? "tile" : "strip"),
                        QString::number(counts.size()),
                        QString::number(l.width),
                        QString::number(l.height),
                        QString::number(expected)));
    uint64_t total = 0;
    for (int i = 0; i < int(expected); ++i) {
        DngPiece p;
        p.x = (i % across) * pieceWidth;
        p.y = (i / across) * pieceRows;
        p.width = pieceWidth;
        // Tiles keep their full size past the image's edge, while the last strip is cut. At height
        // 4050, strips of 100 rows end with one of 50; at height 4000, tiles of 256 rows end at
        // 4096.
        p.rows = tiled ? pieceRows : std::min(pieceRows, l.height - p.y);
        p.offset = offsets[i];
        p.length = counts[i];
        // As stated, before an uncompressed piece is read for its rows alone.
        if (p.offset > fileSize || p.length > fileSize - p.offset)
            // What it means leads: a piece that starts inside the file and runs past its end is
            // what a copy cut short leaves; one that starts past it is a damaged offset.
            refuse(QStringLiteral("%1: %2 %3 (%4 bytes at offset %5) lies past the end of the file (%6 bytes)")
                       .arg(p.offset < fileSize ? QStringLiteral("the file is cut off")
                                                : QStringLiteral("the file is damaged or cut off"),
                            QLatin1String(tiled ? "tile" : "strip"),
                            QString::number(i),
                            QString::number(p.length),
                            QString::number(p.offset),
                            QString::number(fileSize)));
        const uint64_t samples = uint64_t(p.width) * uint64_t(p.rows);
        if (l.compression == 1) {
            // Each row starts on a whole byte: 250 samples of 10 bits are 2500 bits and take 313
            // bytes.
            const uint64_t rowBytes = (uint64_t(p.width) * uint64_t(l.bits) + 7) / 8;
            const uint64_t need = rowBytes * uint64_t(p.rows);
            // A whole row more than the rows need: a width or bits per sample that lie.
            if (p.length < need || p.length - need >= rowBytes)
                refuse(QStringLiteral("%1 %2 holds %3 bytes, its rows need %4")
                           
                               .arg(QLatin1String(tiled ? "tile" : "strip"),
                                    QString::number(i),
                                    QString::number(p.length),
                                    QString::number(need)));
            // Less than a row of padding may follow the samples. It is dropped here, so the length
            // matches the rows exactly.
            p.length = need;
        } else if (p.length < samples / 8 + 4) {
            // A lossless JPEG spends at least one bit per sample.
            refuse(QStringLiteral("%1 %2 holds %3 bytes, too few for %4 samples")
                       
                           .arg(QLatin1String(tiled ? "tile" : "strip"),
                                QString::number(i),
                                QString::number(p.length),
                                QString::number(samples)));
        }
        total += p.length;
        l.pieces.append(p);
    }
    // Each piece lies inside the file by now, but pieces that overlap can still add up to more
    // than it holds.
    if (total > fileSize)
        refuse(QStringLiteral("the pieces of the raw image add up to %1 bytes, more than the file holds").arg(total));
    l.rawBytes = total;
}

// The first frame marker (0xC0 to 0xCF, not a table) of the JPEG stream that starts the piece;
// 0 when the piece's first bytes hold none, are no JPEG stream or cannot be read.
int frameMarker(QIODevice& device, const DngPiece& p)
{
    // Reading no more than this keeps the look at a large piece cheap. A frame marker further in
    // counts as not found.
    const qint64 kHead = 1 << 16; // tables before the frame fit in this
    if (!device.seek(qint64(p.offset)))
        return 0;
    const QByteArray head = device.read(qint64(std::min<uint64_t>(p.length, uint64_t(kHead))));
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    const int n = head.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 0;
    for (int at = 2; at + 4 <= n;) {
        if (b[at] != 0xFF)
            return 0;
        if (b[at + 1] == 0xFF) {  // a fill byte before the marker, as libjpeg reads it
            ++at;
            continue;
        }
        const int marker = b[at + 1];
        // 0xC4, 0xC8 and 0xCC share the range but start no frame: they are the Huffman tables, a
        // reserved code and the arithmetic coding conditions.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return marker;
        // A scan or the end of the image before a frame means there is no frame to find.
        if (marker == 0xDA || marker == 0xD9)
            return 0;
        // The segment length counts its own two bytes but not the marker. A table at 2 with length
        // 31 puts the next marker at 35. Even a length of 0 moves on by 2, so the loop ends.
        at += 2 + (b[at + 2] << 8 | b[at + 3]);
    }
    return 0;
}

// Lossy (DCT) JPEG pieces, whichever compression value they come under, are refused with that
// reason: the reader decodes lossless JPEG only.
void refuseLossyJpeg(QIODevice& device, const DngLayout& l)
{
    const QLatin1String piece(l.tiled ? "tile" : "strip");
    if (l.compression == kLossyJpeg)
        refuse(QStringLiteral("lossy JPEG %1s (compression 34892) are not supported").arg(piece));
    // Compression 7 covers lossless and DCT streams alike, so only the stream itself can tell. The
    // pieces must be listed by now, and the first one speaks for all.
    if (l.compression != 7 || l.pieces.isEmpty())
        return;
    // The lossless frames 0xC3, 0xC7, 0xCB and 0xCF go to the default, and so does 0: a stream
    // whose frame was not found is not refused here.
    switch (frameMarker(device, l.pieces.first())) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC5: case 0xC6: case 0xC9: case 0xCA: case 0xCD: case 0xCE:
        // refuse() does not return, so nothing falls into the default.
        refuse(QStringLiteral("lossy JPEG %1s (a DCT frame under compression 7) are not supported").arg(piece));
    default:
        break;
    }
}

// Reads the 2x2 colour pattern and works out where the green of the red rows lies. The pattern
// counts from the active area's corner, so readClip() has to run first.
void readCfa(const Directory& dir, DngLayout& l)
{
    const QVector<double> dim = dir.numbers(kCfaRepeatDim, 2);
    if (dim.size() != 2 || dim[0] != 2 || dim[1] != 2)
        refuse(QStringLiteral("only a 2x2 CFA pattern is supported"));
    if (dir.has(kCfaLayout) && dir.number(kCfaLayout, 1) != 1)
        refuse(QStringLiteral("only a rectangular CFA layout is supported"));
    if (dir.has(kCfaPlaneColor)) {
        const QVector<double> planes = dir.numbers(kCfaPlaneColor, 4);
        if (planes.size() != 3 || planes[0] != 0 || planes[1] != 1 || planes[2] != 2)
            refuse(QStringLiteral("only red, green and blue CFA planes are supported"));
    }
    const QVector<double> p = dir.numbers(kCfaPattern, 4);
    if (p.size() != 4)
        refuse(QStringLiteral("the CFA pattern does not hold four colours"));
    int red = -1, blue = -1, greens = 0;
    // Colour 0 is red, 1 green and 2 blue. A second red or blue sets its index to 9, which the
    // range check below then refuses.
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0)
            red = red < 0 ? i : 9;
        else if (p[i] == 2)
            blue = blue < 0 ? i : 9;
        else if (p[i] == 1)
            ++greens;
        else
            refuse(QStringLiteral("the CFA pattern holds colour %1").arg(valueText(p[i])));
        l.cfa[i] = uint8_t(p[i]);
    }
    // A Bayer pattern: one red, one blue on its diagonal, greens on the other.
    if (red < 0 || red > 3 || blue < 0 || blue > 3 || greens != 2 || red + blue != 3)
        refuse(QStringLiteral("the CFA pattern %1 %2 %3 %4 is not a red/green/blue Bayer pattern")
                   .arg(valueText(p[0]), valueText(p[1]), valueText(p[2]), valueText(p[3])));
    // Cells are numbered 0 1 over 2 3, so a diagonal pair adds up to 3 (0 and 3, or 1 and 2), and
    // the red cell splits into row and column.
    const int ry = red / 2, rx = red % 2;
    // Both become parities in whole-image coordinates. Red in cell 0 with the active area at left
    // 5, top 2 gives gry 0 and grx (0 + 1 + 5) & 1 = 0.
    l.gry = (ry + l.activeArea.top()) & 1;
    l.grx = (rx + 1 + l.activeArea.left()) & 1;
}

// Reads the linearization table, the white level and the black levels. The bits per sample must be
// known, and white comes before black because black is tested against it.
void readLevels(const Directory& dir, DngLayout& l)
{
    if (dir.has(kLinearization)) {
        const QVector<uint64_t> table = wholeNumbers(dir, kLinearization, 65536);
        if (table.isEmpty())
            refuse(QStringLiteral("the linearization table is empty"));
        l.linearization.reserve(table.size());
        for (uint64_t v : table)
            l.linearization.append(uint16_t(std::min<uint64_t>(v, 65535)));
    }
    // Without a table the default white is the largest sample, 16383 at 14 bits. With a table the
    // samples become its 16-bit entries, so the default is 65535 whatever the bits.
    const double full = l.linearization.isEmpty() ? double((1u << l.bits) - 1) : 65535.0;
    const double white = dir.number(kWhiteLevel, full);
    if (!(white >= 1) || white > 65535)
        refuse(QStringLiteral("white level %1 is out of range").arg(valueText(white)));
    l.whiteLevel = int(white);

    int rows = 1, cols = 1;
    if (dir.has(kBlackRepeatDim)) {
        const QVector<double> dim = dir.numbers(kBlackRepeatDim, 2);
        if (dim.size() != 2 || !((dim[0] == 1 || dim[0] == 2) && (dim[1] == 1 || dim[1] == 2)))
            refuse(QStringLiteral("black level repeat must be 1x1 up to 2x2"));
        rows = int(dim[0]);
        cols = int(dim[1]);
    }
    if (dir.has(kBlackLevel)) {
        const QVector<double> b = dir.numbers(kBlackLevel, 4);
        if (b.size() != rows * cols)
            refuse(QStringLiteral("black level holds %1 values for a %2x%3 repeat")
                .arg(QString::number(b.size()), QString::number(rows), QString::number(cols)));
        for (int i = 0; i < 4; ++i) {
            // Spreads a smaller repeat over the four cells of a 2x2 block. With one row and two
            // columns, cell 3 takes row 1 % 1 = 0 and column 1, which is b[1].
            const double v = b[(i / 2 % rows) * cols + (i % 2 % cols)];
            // Keeping each black strictly below white leaves white minus black above zero.
            if (!(v >= 0) || v >= l.whiteLevel)
                refuse(QStringLiteral("black level %1 is not below the white level %2")
                    .arg(valueText(v), QString::number(l.whiteLevel)));
            l.black[i] = v;
        }
    }
}

// Sets the active area and the crop inside it, both in whole-image coordinates. Without their
// tags, the area is the full image and the crop is the full area.
void readClip(const Directory& dir, DngLayout& l)
{
    l.activeArea = QRect(0, 0, l.width, l.height);
    if (dir.has(kActiveArea)) {
        const QVector<double> a = dir.numbers(kActiveArea, 4);
        if (a.size() != 4 || !(a[0] >= 0 && a[1] >= 0 && a[2] > a[0] && a[3] > a[1] && a[2] <= l.height &&
                               a[3] <= l.width))
            refuse(QStringLiteral("the active area does not lie inside the %1 x %2 image")
                .arg(QString::number(l.width), QString::number(l.height)));
        // The tag gives top, left, bottom and right with the last two exclusive, while this QRect
        // constructor takes an inclusive corner. 16, 32, 4016, 6032 becomes 6000 x 4000 at left
        // 32, top 16.
        l.activeArea = QRect(QPoint(int(a[1]), int(a[0])), QPoint(int(a[3]) - 1, int(a[2]) - 1));
    }
    l.crop = l.activeArea;
    if (dir.has(kDefaultCropOrigin) || dir.has(kDefaultCropSize)) {
        QVector<double> o = dir.numbers(kDefaultCropOrigin, 2);
        QVector<double> s = dir.numbers(kDefaultCropSize, 2);
        // Either crop tag may stand alone: a missing origin is the area's corner, a missing size
        // the whole area.
        if (o.isEmpty())
            o = {0, 0};
        if (s.isEmpty())
            s = {double(l.activeArea.width()), double(l.activeArea.height())};
        if (o.size() != 2 || s.size() != 2 || !(o[0] >= 0 && o[1] >= 0 && s[0] >= 1 && s[1] >= 1) ||
            o[0] + s[0] > l.activeArea.width() + 1e-6 || o[1] + s[1] > l.activeArea.height() + 1e-6)
            refuse(QStringLiteral("the default crop does not lie inside the active area"));
        // The origin counts from the active area and may be a fraction. It is rounded to the
        // nearest pixel and the size rounded down: in an area 100 wide, origin 0.6 and size 99.4
        // become 1 and 99, ending right at the edge.
        const int left = l.activeArea.left() + int(std::lround(o[0]));
        const int top = l.activeArea.top() + int(std::lround(o[1]));
        const int w = std::max(1, int(std::floor(s[0])));
        const int h = std::max(1, int(std::floor(s[1])));
        l.crop = QRect(left, top, w, h) & l.activeArea;
    }
}

// Reads the matrices, illuminants, white balance, exposure and analog balance from the first
// directory, not from the raw image's own. What is absent keeps the value a fresh DngLayout has.
void readColour(const Directory& ifd0, DngLayout& l)
{
    auto matrix = [&](unsigned short tag) {
        // Up to 12 values are read though only 9 are used, so the matrix of a four-colour camera
        // is refused by its size in plain words. An absent matrix stays empty.
        QVector<double> m = ifd0.numbers(tag, 12);
        if (!m.isEmpty() && m.size() != 9)
            refuse(QStringLiteral("colour matrix %1 holds %2 values, not 9")
                .arg(QString::number(tag), QString::number(m.size())));
        for (double v : m)
            if (!(std::fabs(v) <= 1e6))
                refuse(QStringLiteral("colour matrix %1 holds an impossible value").arg(tag));
        return m;
    };
    l.colorMatrix1 = matrix(kColorMatrix1);
    l.colorMatrix2 = matrix(kColorMatrix2);
    l.illuminant1 = whole(ifd0.number(kIlluminant1, 0));
    l.illuminant2 = whole(ifd0.number(kIlluminant2, 0));
    if (ifd0.has(kAsShotNeutral)) {
        const QVector<double> n = ifd0.numbers(kAsShotNeutral, 4);
        // Written as negated conditions so that NaN fails too. The lower bound also rejects the 0
        // that a zero denominator gives.
        if (n.size() != 3 || !(n[0] >= 1e-6 && n[1] >= 1e-6 && n[2] >= 1e-6) || !(n[0] + n[1] + n[2] <= 1e6))
            refuse(QStringLiteral("the as-shot neutral is not three positive values"));
        for (int i = 0; i < 3; ++i)
            l.asShotNeutral[i] = n[i];
        l.hasNeutral = true;
    }
    // Independent of the neutral above: a file with both tags sets both flags, and no choice
    // between them is made here.
    if (ifd0.has(kAsShotWhiteXY)) {
        const QVector<double> xy = ifd0.numbers(kAsShotWhiteXY, 2);
        // The bounds hold x, y and the remainder 1 - x - y above 0.01, so a later division by y
        // stays finite.
        if (xy.size() != 2 || !(xy[0] > 0.01 && xy[1] > 0.01 && xy[0] + xy[1] < 0.99))
            refuse(QStringLiteral("the as-shot white is not a chromaticity"));
        l.asShotWhiteXY[0] = xy[0];
        l.asShotWhiteXY[1] = xy[1];
        l.hasWhiteXY = true;
    }
    if (ifd0.has(kBaselineExposure)) {
        const double ev = ifd0.number(kBaselineExposure, 0);
        if (!(std::fabs(ev) <= 16))
            refuse(QStringLiteral("the baseline exposure %1 is out of range").arg(ev));
        l.baselineExposure = ev;
    }
    if (ifd0.has(kAnalogBalance)) {
        const QVector<double> b = ifd0.numbers(kAnalogBalance, 4);
        if (b.size() != 3 || !(b[0] >= 1e-6 && b[1] >= 1e-6 && b[2] >= 1e-6) || !(b[0] + b[1] + b[2] <= 1e6))
            refuse(QStringLiteral("the analog balance is not three positive values"));
        for (int i = 0; i < 3; ++i)
            l.analogBalance[i] = b[i];
    }
}

// A JPEG preview directory: its one strip, or the JPEG interchange pointer of older files.
bool jpegOf(const Directory& dir, uint64_t fileSize, uint64_t& offset, uint64_t& length, int& width)
{
    uint64_t off = 0, len = 0;
    // The interchange pointer is tried first and then needs no compression tag. Otherwise one
    // strip must hold the whole JPEG; a longer strip list throws from numbers().
    if (dir.has(kJpegInterchange) && dir.has(kJpegInterchangeLength)) {
        const double o = dir.number(kJpegInterchange, 0), n = dir.number(kJpegInterchangeLength, 0);
        if (!(o >= 0 && o <= 4294967295.0 && n >= 0 && n <= 4294967295.0))
            return false;
        off = uint64_t(o);
        len = uint64_t(n);
    } else if (dir.number(kCompression, 1) == 7 || dir.number(kCompression, 1) == 6) {
        const QVector<uint64_t> o = wholeNumbers(dir, kStripOffsets, 1);
        const QVector<uint64_t> c = wholeNumbers(dir, kStripByteCounts, 1);
        if (o.size() != 1 || c.size() != 1)
            return false;
        off = o[0];
        len = c[0];
    } else {
        return false;
    }
    // Four bytes would hold just the start and end markers. The upper limits keep offset and
    // length within a signed 32-bit integer.
    if (len < 4 || off > fileSize || len > fileSize - off || len > 0x7fffffff || off > 0x7fffffff)
        return false;
    offset = off;
    length = len;
    // The width only ranks the previews against each other, so an absent one becomes 0 and a huge
    // one is held to kMaxSide instead of being refused.
    width = int(std::max(0.0, std::min(dir.number(kImageWidth, 0), double(kMaxSide))));
    return true;
}

// A directory and, for a sub-directory, its owner. Top-level ones belong to the Tiffer and leave
// owned empty. Moving a Candidate does not move the directory itself, so ifd stays valid.
struct Candidate
{
    std::unique_ptr<Tiffer::Ifd> owned;
    ITiffer::IIfdBase* ifd = nullptr;
};

} // namespace

// The smallest b from 8 to 16 for which 2^b is not below the white level: 16383 gives 14, 65535
// gives 16, and 256 or less gives 8.
int DngLayout::lookupBits() const
{
    int b = 8;
    while (b < 16 && (1 << b) < whiteLevel)
        ++b;
    return b;
}

// The channel at a whole-image position: 0 red, 1 green in a red row, 2 green in a blue row, 3
// blue. With gry 0 and grx 1, the block at the origin reads 0 1 over 2 3.
int DngLayout::channelAt(int x, int y) const
{
    const bool redRow = (y & 1) == gry;
    const bool green = redRow ? (x & 1) == grx : (x & 1) != grx;
    if (green)
        return redRow ? 1 : 2;
    return redRow ? 0 : 3;
}

// Fills l from the file, or returns false with a text in error. The layout is reset first and
// filled step by step, so after a failure it may hold some of its parts and must not be used.
bool DngLayoutReader::read(QIODevice& device, DngLayout& l, QString& error)
{
    l = DngLayout();
    const qint64 size = device.size();
    if (size < 8) {
        error = QStringLiteral("the file is too short to be a DNG");
        return false;
    }
    const uint64_t fileSize = uint64_t(size);
    // A file without a TIFF header is no DNG at all: say so, not what the TIFF parser trips on.
    const QByteArray head = device.seek(0) ? device.peek(4) : QByteArray();
    // The lengths are given because the signatures contain a zero byte. The '*' is TIFF's 42, so
    // BigTIFF, which has 43 there, is turned away as well.
    if (head != QByteArray("II*\0", 4) && head != QByteArray("MM\0*", 4)) {
        error = head.startsWith("\xff\xd8\xff") ? QStringLiteral("it is not a DNG file but a JPEG image")
                                                 : QStringLiteral("it is not a DNG file (no TIFF header)");
        return false;
    }
    // Two kinds of failure end up below: refusals from this code and IBError from the TIFF parser.
    // Both become a text and false.
    try {
        Tiffer tiffer(device, 0);
        if (tiffer.numIfds() < 1)
            refuse(QStringLiteral("the file has no TIFF directory"));
        l.littleEndian = tiffer.littleEndian();
        std::vector<Candidate> dirs;
        // Top-level directories beyond the limit are left unread, whereas a longer list of
        // sub-directories is refused.
        for (int i = 0; i < tiffer.numIfds() && i < kMaxSubIfds; ++i) {
            Candidate c;
            c.ifd = tiffer.getIfd(i);
            c.ifd->parse({}, true);
            dirs.push_back(std::move(c));
        }
        // Refers to the directory itself and not to the element of dirs, so it stays valid when
        // dirs grows below.
        Directory ifd0(*dirs[0].ifd, fileSize);
        if (!ifd0.has(kDngVersion))
            refuse(QStringLiteral("it is not a DNG file (a TIFF without the DNG version tag)"));
        // SubIFDs of the first directory hold the raw image and the previews.
        const QVector<uint64_t> subs = wholeNumbers(ifd0, kSubIfds, kMaxSubIfds);
        for (uint64_t off : subs) {
            // The two bytes are the entry count that opens a directory. Offsets are at most 32
            // bits here, so the sum cannot overflow and the cast to unsigned loses nothing.
            if (off + 2 > fileSize)
                refuse(QStringLiteral("the file is cut off or damaged: a sub-directory offset (%1) lies past the end "
                                      "of the file")
                           .arg(off));
            Candidate c;
            c.owned.reset(new Tiffer::Ifd(device, unsigned(off), 0, l.littleEndian, 0));
            c.ifd = c.owned.get();
            c.ifd->parse({}, true);
            dirs.push_back(std::move(c));
        }
        l.make = ifd0.text(kMake);
        l.model = ifd0.text(kModel);
        l.uniqueCameraModel = ifd0.text(kUniqueCameraModel);
        const double orientation = ifd0.number(kOrientation, 1);
        // An orientation outside 1 to 8 is no reason to refuse a file; it is read as upright.
        l.orientation = orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
        if (ifd0.has(kXmp)) {
            // At most 64 MiB, or the file's size if that is less; a larger packet refuses the
            // file.
            l.xmp = ifd0.bytes(kXmp, uint32_t(std::min<uint64_t>(fileSize, 64u << 20)));
        }

        // Will point into views, which therefore must not grow once the search has begun.
        const Directory* raw = nullptr;
        std::vector<Directory> views;
        views.reserve(size_t(dirs.size()));
        for (const Candidate& c : dirs)
            views.emplace_back(*c.ifd, fileSize);
        // Both start values lose to any real width: -1 lets a preview of unknown width 0 win, and
        // 2^30 lies above the kMaxSide that jpegOf() allows.
        int previewWidth = -1, thumbWidth = 1 << 30;
        for (const Directory& d : views) {
            const int kind = whole(d.number(kNewSubFileType, 0));
            const int photometric = whole(d.number(kPhotometric, 0));
            // An absent subfile type counts as 0, the full-size image. The first such directory
            // with a CFA photometric is taken; once it is found, later ones of type 0 are neither
            // raw nor preview.
            if (kind == 0 && !raw) {
                if (photometric == 32803)
                    raw = &d;
                else if (photometric == 34892)
                    refuse(QStringLiteral("linear DNG files (already demosaiced) are not supported"));
                continue;
            }
            uint64_t off, len;
            int w;
            bool preview = false;
            // The inner handler keeps a refusal raised by a preview's tags from reaching the outer
            // one, which would reject the whole file.
            try {
                preview = kind == 1 && jpegOf(d, fileSize, off, len, w);
            } catch (const Refusal&) {
                preview = false; // a broken preview does not spoil the raw image
            }
            if (preview) {
                if (w > previewWidth) {
                    // The widest JPEG is the preview and the narrowest other one the thumbnail.
                    // With widths 160 and then 1024, the 160 is first the preview and moves to
                    // thumbnail when the 1024 arrives. A lone JPEG leaves the thumbnail unset.
                    if (previewWidth >= 0 && previewWidth < thumbWidth) {
                        l.thumbnailOffset = l.previewOffset;
                        l.thumbnailLength = l.previewLength;
                        thumbWidth = previewWidth;
                    }
                    l.previewOffset = off;
                    l.previewLength = len;
                    previewWidth = w;
                } else if (w < thumbWidth) {
                    l.thumbnailOffset = off;
                    l.thumbnailLength = len;
                    thumbWidth = w;
                }
            }
        }
        if (!raw)
            refuse(QStringLiteral("the file has no full-size CFA raw image"));
        const Directory& dir = *raw;
        l.width = positive(dir.number(kImageWidth, 0), "image width");
        l.height = positive(dir.number(kImageLength, 0), "image height");
        // Each side is at most 2^20 by now, so the product fits in 64 bits.
        if (uint64_t(l.width) * uint64_t(l.height) > kMaxPixels)
            refuse(QStringLiteral("a %1 x %2 raw image is too large")
                .arg(QString::number(l.width), QString::number(l.height)));
        // Even sides make the image a whole number of 2x2 pattern blocks.
        if ((l.width & 1) || (l.height & 1))
            refuse(QStringLiteral("a %1 x %2 raw image has an odd side")
                .arg(QString::number(l.width), QString::number(l.height)));
        if (dir.number(kSamplesPerPixel, 1) != 1)
            refuse(QStringLiteral("the CFA image must have one sample per pixel"));
        const QVector<double> bits = dir.numbers(kBitsPerSample, 4);
        // An absent tag gives an empty list and is refused too; bits.value(0) then puts 0 in the
        // text instead of reading past the end.
        if (bits.size() != 1 || bits[0] < 8 || bits[0] > 16)
            refuse(QStringLiteral("%1 bits per sample are not supported (8 to 16)").arg(bits.value(0)));
        l.bits = int(bits[0]);
        l.compression = whole(dir.number(kCompression, 1));
        // Checked ahead of the general compression test, to name the real reason. readPieces() has
        // not run yet, so tiled is set here for the wording.
        if (l.compression == kLossyJpeg) {
            l.tiled = dir.has(kTileOffsets);
            refuseLossyJpeg(device, l);
        }
        if (l.compression != 1 && l.compression != 7)
            refuse(QStringLiteral("compression %1 is not supported (uncompressed or lossless JPEG only)").arg(l.compression));
        // The order counts: readCfa() needs the active area, readLevels() the bits, and
        // readPieces() the size, bits and compression set above.
        readClip(dir, l);
        readCfa(dir, l);
        readLevels(dir, l);
        readPieces(dir, l, fileSize);
        // The second call can look into the first piece, which the earlier one could not: the
        // pieces are listed only now.
        refuseLossyJpeg(device, l);
        if (l.crop.isEmpty())
            refuse(QStringLiteral("the crop is empty"));
        readColour(ifd0, l);
    } catch (const Refusal& r) {
        error = r.text;
        return false;
    } catch (const IBError& e) {
        error = QStringLiteral("the TIFF structure is broken: ") + e.message();
        return false;
    }
    return true;
}
