// The EXIF and GPS directories of an output TIFF (a TIFF file, or the TIFF inside a JPEG's APP1
// "Exif" segment): each is written by the codec into a memory TIFF of the output's byte order,
// its offsets are moved to where its bytes will lie in the output, the bytes are appended to
// the output and the output's current directory gets the pointer entry. The writers put single
// option values into a handle with their TIFF types; rational writers also keep the exact
// pairs, which replace the codec's own conversions once the directory is written.

#include "Metadata/ExifList.h"

#include "Metadata/ExifFieldInfo.h"
#include "TIFF/MemoryFiles.h"
#include "Options/OptionArrays.h"
#include "TIFF/TiffClientIo.h"
#include "lmv/BoundedSetting.h"

#include <QDateTime>
#include <QDebug>

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kExifPointer = 34665;
constexpr uint32_t kGpsPointer = 34853;
// A rational's parts are 32-bit numbers: no part nor quotient a camera wrote leaves this range,
// and NaN or infinity would reach the TIFF library's own conversion of the reals.
constexpr double kMostRational = 4294967295.0;

// Keeps exact numerator and denominator pairs (host order) for a tag of the next directory.
void keepExactPairs(TIFF* tif, int tag, const std::vector<quint32>& words)
{
    if (TiffClientIo::HandleData* d = TiffClientIo::data(tif))
        d->rationals[unsigned(tag)] = QByteArray(reinterpret_cast<const char*>(words.data()), int(4 * words.size()));
}

// Hands `count` values to a field, in the element type of its definition.
bool setValues(TIFF* tif, int tag, const std::vector<double>& values)
{
    const TIFFField* field = TIFFFindField(tif, uint32_t(tag), TIFF_ANY);
    if (!field || values.empty())
        return false;
    const int count = int(values.size());
    const bool pass = TIFFFieldPassCount(field);
    auto give = [&](auto* array, auto single) {
        if (pass)
            return TIFFSetField(tif, uint32_t(tag), count, array) != 0;
        return count == 1 ? TIFFSetField(tif, uint32_t(tag), single) != 0 : TIFFSetField(tif, uint32_t(tag), array) != 0;
    };
    switch (TIFFFieldDataType(field)) {
    case TIFF_BYTE:
    case TIFF_SBYTE:
    case TIFF_UNDEFINED: {
        std::vector<uint8_t> v;
        for (double x : values)
            v.push_back(uint8_t(qint64(x)));
        return give(v.data(), int(v[0]));
    }
    case TIFF_SHORT:
    case TIFF_SSHORT: {
        std::vector<uint16_t> v;
        for (double x : values)
            v.push_back(uint16_t(qint64(x)));
        return give(v.data(), int(v[0]));
    }
    case TIFF_LONG:
    case TIFF_SLONG:
    case TIFF_IFD: {
        std::vector<uint32_t> v;
        for (double x : values)
            v.push_back(uint32_t(qint64(x)));
        return give(v.data(), v[0]);
    }
    case TIFF_LONG8:
    case TIFF_IFD8: {
        std::vector<uint64_t> v;
        for (double x : values)
            v.push_back(uint64_t(qint64(x)));
        return give(v.data(), v[0]);
    }
    case TIFF_RATIONAL:
    case TIFF_SRATIONAL:
    case TIFF_FLOAT: {
        std::vector<float> v;
        for (double x : values)
            v.push_back(float(x));
        return give(v.data(), double(v[0]));
    }
    case TIFF_DOUBLE: {
        std::vector<double> v = values;
        return give(v.data(), v[0]);
    }
    default:
        return false;
    }
}

// Latin-1 text as a zero-terminated ASCII value, or as bytes with their count for a field of
// another type (GPSProcessingMethod, GPSAreaInformation).
bool setText(TIFF* tif, int tag, const BString& text)
{
    const TIFFField* field = TIFFFindField(tif, uint32_t(tag), TIFF_ANY);
    if (!field)
        return false;
    const char* bytes = text.latin1();
    if (TIFFFieldDataType(field) == TIFF_ASCII)
        return TIFFSetField(tif, uint32_t(tag), bytes) != 0;
    const int length = int(std::strlen(bytes));
    if (TIFFFieldPassCount(field))
        return TIFFSetField(tif, uint32_t(tag), length, bytes) != 0;
    return TIFFSetField(tif, uint32_t(tag), bytes) != 0;
}

// A 32-bit number from decimal text, as a bit pattern; 0 when it is not a number.
quint32 wholeNumber(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    return ok && v >= INT32_MIN && v <= qint64(UINT32_MAX) ? quint32(v) : 0;
}

// A real cut toward zero to a 32-bit pattern; out-of-range values give 0.
quint32 cut(double v)
{
    return std::isfinite(v) && v > double(INT32_MIN) - 1.0 && v < double(UINT32_MAX) + 1.0 ? quint32(qint64(std::trunc(v))) : 0;
}

// One directory written in memory in the output's byte order and appended to the output.
// Returns false when the memory file or TIFF cannot be opened, or the bytes cannot be added.
bool appendDirectory(const ExifList& list, TIFF* out, uint32_t pointerTag, bool onlyWhenNotEmpty,
                     const char* openFailed, const char* memOpenFailed,
                     const std::function<void(TIFF*)>& setEntries)
{
    const long fd = mfs_open(nullptr, 0, 0, "w");
    if (fd < 0) {
        qDebug("%s", openFailed);
        return false;
    }
    TIFF* mem = TIFFMemOpen(int(fd), "Exif", TIFFIsBigEndian(out) ? "wb" : "wl");
    if (!mem) {
        qDebug("%s", memOpenFailed);
        mfs_close(fd);
        mfs_destroy(fd, true);
        return false;
    }
    TIFFMergeFieldInfo(mem, xtiffFieldInfo, xtiffFieldInfoCount);
    setEntries(mem);
    // A directory of the fields set and nothing else (no strip entries), placed right after
    // the header with the data of its entries behind it.
    uint64_t written = 0;
    const bool ok = TIFFWriteCustomDirectory(mem, &written) != 0;
    TiffClientIo::writeExactRationals(mem, 8);
    // The bytes are copied before the memory TIFF is closed.
    char* base = nullptr;
    unsigned long length = 0;
    QByteArray bytes;
    if (ok && mfs_map(fd, &base, &length) == 0 && base)
        bytes = QByteArray(base, int(length));
    // Nothing left for closing to write (the values are freed first: a new directory does not).
    TIFFFreeDirectory(mem);
    TIFFCreateDirectory(mem);
    TIFFClose(mem);
    mfs_destroy(fd, true);
    if (bytes.size() < 14)
        return false;

    // D: where the appended bytes begin, counted as offsets of the output TIFF.
    const thandle_t h = TIFFClientdata(out);
    const toff_t end = TIFFGetSeekProc(out)(h, 0, SEEK_END);
    if (end == toff_t(-1) || end > toff_t(INT32_MAX) - toff_t(bytes.size()))
        return false;
    const int distance = int(end);
    list.tiffFixOffsets(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), distance - 8);
    if (onlyWhenNotEmpty && bytes.size() <= 14)
        return true;
    const tmsize_t tail = tmsize_t(bytes.size() - 8);
    if (TIFFGetWriteProc(out)(h, bytes.data() + 8, tail) != tail)
        return false;
    if (!TIFFFindField(out, pointerTag, TIFF_ANY))
        TIFFMergeFieldInfo(out, xtiffFieldInfo, xtiffFieldInfoCount);
    return setValues(out, int(pointerTag), {double(distance)});
}

} // namespace

bool ExifList::writeTiffUShortTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    if (!tif || !name || !list.contains(QString::fromLatin1(name), 0))
        return false;
    return setValues(tif, tag, {double(quint16(list.getInt(QString::fromLatin1(name))))});
}

bool ExifList::writeTiffShortTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    return writeTiffUShortTag(tif, tag, name, list);
}

bool ExifList::writeTiffUCharTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    return writeTiffUShortTag(tif, tag, name, list);
}

bool ExifList::writeTiffStringTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    if (!tif || !name || !list.contains(QString::fromLatin1(name), 0))
        return false;
    const BString text = list.getString(QString::fromLatin1(name));
    if (!text.isEmpty())
        setText(tif, tag, text);
    return true;
}

bool ExifList::writeTiffRationalTag(tiff* tif, int tag, const char* name, const BaseOptionList& list,
                                    const char* exactName) const
{
    if (!tif || !name || !list.contains(QString::fromLatin1(name), 0))
        return false;
    const bool handed = setValues(tif, tag, {double(float(list.getDouble(QString::fromLatin1(name))))});
    if (exactName) {
        const QString exact = list.getString(QString::fromLatin1(exactName)).toQString();
        const QStringList parts = exact.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        if (!exact.isEmpty() && parts.size() == 2)
            keepExactPairs(tif, tag, {wholeNumber(parts[0]), wholeNumber(parts[1])});
    }
    return handed;
}

bool ExifList::writeTiffUCharArrayTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    if (!tif || !name || !list.contains(QString::fromLatin1(name), 0))
        return false;
    const QVariant value = list.getVariant(QString::fromLatin1(name));
    if (!value.isValid())
        return false;
    const int2Array cells = value.value<int2Array>();
    std::vector<double> bytes;
    for (int column = 0; column < cells.columns(); ++column)
        for (int row = 0; row < cells.rows(); ++row)
            bytes.push_back(double(cells.get(column, row) & 0xFF));
    return setValues(tif, tag, bytes);
}

bool ExifList::writeTiffRationalArrayTag(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    if (!tif) {
        qDebug("ExifList::writeTiffRationalArrayTag() - NULL tiff pointer");
        return false;
    }
    if (!name) {
        qDebug("ExifList::writeTiffRationalArrayTag() - NULL tag name");
        return false;
    }
    bool found = false;
    const QString text = list.getString(QString::fromLatin1(name), 0, found).toQString().simplified();
    if (!found || text.isEmpty())
        return false;
    std::vector<double> reals;
    std::vector<quint32> pairs;
    for (const QString& item : text.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        const QString what = QString::fromLatin1(name);
        const double numerator = lmv::realFrom(parts[0], what, 0.0, -kMostRational, kMostRational);
        if (parts.size() == 2) {
            const double denominator = lmv::realFrom(parts[1], what, 0.0, -kMostRational, kMostRational);
            if (denominator == 0) {
                pairs.insert(pairs.end(), {0, 1});
                reals.push_back(0);
            } else {
                pairs.insert(pairs.end(), {cut(numerator), cut(denominator)});
                reals.push_back(qBound(-kMostRational, numerator / denominator, kMostRational));
            }
        } else {
            pairs.insert(pairs.end(), {cut(numerator), 1});
            reals.push_back(numerator);
        }
    }
    const bool handed = setValues(tif, tag, reals);
    keepExactPairs(tif, tag, pairs);
    return handed;
}

bool ExifList::writeExifGPSTimeStamp(tiff* tif, int tag, const char* name, const BaseOptionList& list) const
{
    if (!tif) {
        qDebug("ExifList::writeExifGPSTimeStamp() - NULL tiff pointer");
        return false;
    }
    if (!name) {
        qDebug("ExifList::writeExifGPSTimeStamp() - NULL tag name");
        return false;
    }
    bool found = false;
    const QString text = list.getString(QString::fromLatin1(name), 0, found).toQString().simplified();
    const QStringList parts = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Hours, minutes and seconds are needed; a shorter text writes nothing.
    if (!found || parts.size() < 3)
        return false;
    // A time of day in UTC (with room for a leap second): a negative part would be written as a
    // 32-bit pattern near 2^32, and a real past the range reaches the TIFF library's conversion.
    const QString what = QString::fromLatin1(name);
    const int hours = lmv::wholeFrom(parts[0], what, 0, 0, 23), minutes = lmv::wholeFrom(parts[1], what, 0, 0, 59);
    std::vector<quint32> pairs = {quint32(hours), 1, quint32(minutes), 1};
    std::vector<double> reals = {double(hours), double(minutes)};
    const QString& seconds = parts[2];
    const int point = seconds.indexOf(QLatin1Char('.'));
    if (point < 0) {
        const int s = lmv::wholeFrom(seconds, what, 0, 0, 60);
        pairs.insert(pairs.end(), {quint32(s), 1});
        reals.push_back(s);
    } else {
        const qint64 whole = lmv::wholeFrom(seconds.left(point), what, 0, 0, 60),
                     thousandths = lmv::wholeFrom(seconds.mid(point + 1), what, 0, 0, 999);
        pairs.insert(pairs.end(), {quint32(whole * 1000 + thousandths), 1000});
        reals.push_back(lmv::realFrom(seconds, what, 0.0, 0.0, 60.999));
    }
    const bool handed = setValues(tif, tag, reals);
    keepExactPairs(tif, tag, pairs);
    return handed;
}

void ExifList::tiffFixOffsets(unsigned char* bytes, int length, int distance) const
{
    if (!bytes || length < 11)
        return;
    const bool be = bytes[0] == 'M';
    auto u16 = [be](const unsigned char* p) { return be ? quint16(p[0] << 8 | p[1]) : quint16(p[0] | p[1] << 8); };
    auto u32 = [be](const unsigned char* p) {
        return be ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                  : quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    };
    // Values of each type that fit the 4-byte value field.
    static const int kInline[] = {0, 4, 4, 2, 1, 0, 4, 4, 2, 1, 0, 1, 0};
    const int n = u16(bytes + 8);
    for (int k = 0; k < n && 10 + 12 * k + 12 <= length; ++k) {
        unsigned char* e = bytes + 10 + 12 * k;
        const int type = u16(e + 2);
        const quint32 count = u32(e + 4);
        const int fits = type >= 0 && type < int(sizeof kInline / sizeof *kInline) ? kInline[type] : 0;
        if (count > quint32(fits)) {
            const quint32 v = u32(e + 8) + quint32(distance);
            for (int i = 0; i < 4; ++i)
                e[8 + i] = be ? uchar(v >> (24 - 8 * i)) : uchar(v >> (8 * i));
        }
    }
}

bool ExifList::tiffFixExif(tiff* tif, int offset) const
{
    if (!tif)
        return false;
    const thandle_t h = TIFFClientdata(tif);
    const TIFFSeekProc seek = TIFFGetSeekProc(tif);
    const TIFFReadWriteProc read = TIFFGetReadProc(tif), write = TIFFGetWriteProc(tif);
    const bool be = TIFFIsBigEndian(tif);
    const toff_t saved = seek(h, 0, SEEK_CUR);
    auto readNumber = [&](int bytes, quint32& v) {
        unsigned char b[4];
        if (read(h, b, bytes) != bytes)
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint32(b[i]) << (be ? 8 * (bytes - 1 - i) : 8 * i);
        return true;
    };
    bool written = false;
    quint32 first = 0, count = 0;
    if (seek(h, 4, SEEK_SET) == 4 && readNumber(4, first) && seek(h, first, SEEK_SET) == first && readNumber(2, count)) {
        for (quint32 i = 0; i < count; ++i) {
            quint32 tag = 0;
            if (!readNumber(2, tag))
                break;
            if (tag == kExifPointer) {
                const toff_t at = seek(h, 6, SEEK_CUR);
                unsigned char b[4];
                for (int k = 0; k < 4; ++k)
                    b[k] = be ? uchar(quint32(offset) >> (24 - 8 * k)) : uchar(quint32(offset) >> (8 * k));
                written = at != toff_t(-1) && write(h, b, 4) == 4;
                break;
            }
            if (seek(h, 10, SEEK_CUR) == toff_t(-1))
                break;
        }
    }
    seek(h, saved, SEEK_SET);
    return written;
}

bool ExifList::outputExifIFD(tiff* tif) const
{
    if (!tif)
        return false;
    const ExifList& list = *this;
    const bool exif = appendDirectory(list, tif, kExifPointer, true, "ExifList::outputExifIFD() - mfs_open failed",
                                      "ExifList::outputExifIFD() - TIFFMemOpen failed", [&](TIFF* mem) {
        for (auto [tag, name] : std::initializer_list<std::pair<int, const char*>>{
                 {34850, "TIFFTAG_EXPOSUREPROGRAM"}, {37383, "TIFFTAG_METERINGMODE"}, {37384, "TIFFTAG_LIGHT"},
                 {41488, "TIFFTAG_FOCALUNIT"}, {41986, "TIFFTAG_EXPMODE"}, {41987, "TIFFTAG_WBMODE"},
                 {41989, "TIFFTAG_FL35"}, {41990, "TIFFTAG_CAPT"}, {41992, "TIFFTAG_CONT"}, {41993, "TIFFTAG_SAT"},
                 {41994, "TIFFTAG_SHARP"}, {41996, "TIFFTAG_DIST"}, {37385, "TIFFTAG_FLASH"}, {34855, "TIFFTAG_ISO"}})
            writeTiffUShortTag(mem, tag, name, list);
        for (auto [tag, name] : std::initializer_list<std::pair<int, const char*>>{
                 {271, "TIFFTAG_MAKE"}, {272, "TIFFTAG_MODEL"}, {270, "TIFFTAG_IMAGEDESCRIPTION"}, {33432, "TIFFTAG_COPYRIGHT"}})
            writeTiffStringTag(mem, tag, name, list);
        // The time of writing, never the list's own DateTime. Like every tag of this block (the
        // writers above answer nothing to it), one refused is left out and the rest is written.
        const QDateTime now = QDateTime::currentDateTime();
        (void)TIFFSetField(mem, 306, now.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1().constData());
        (void)TIFFSetField(mem, 37520, now.toString(QStringLiteral("zzz")).toLatin1().constData());
        writeTiffStringTag(mem, 36867, "TIFFTAG_ORIGINALDATETIME", list);
        writeTiffStringTag(mem, 37521, "TIFFTAG_SUBSECTIMEORIGINAL", list);
        writeTiffStringTag(mem, 36868, "TIFFTAG_DIGITZEDDATETIME", list);
        writeTiffStringTag(mem, 37522, "TIFFTAG_SUBSECTIMEDIGITIZED", list);
        writeTiffUCharTag(mem, 41495, "TIFFTAG_SENSEMETHOD", list);
        writeTiffUCharTag(mem, 41729, "TIFFTAG_SCENETYPE", list);
        writeTiffUShortTag(mem, 41990, "TIFFTAG_SCENECAPTURETYPE", list);
        writeTiffRationalTag(mem, 41486, "TIFFTAG_FOCALX", list, "TIFFTAG_FOCALXRAT");
        writeTiffRationalTag(mem, 41487, "TIFFTAG_FOCALY", list, "TIFFTAG_FOCALYRAT");
        writeTiffUShortTag(mem, 41488, "TIFFTAG_FOCALUNIT", list);
        for (auto [tag, name, exact] : std::initializer_list<std::tuple<int, const char*, const char*>>{
                 {37381, "TIFFTAG_MAXAPERTURE", "TIFFTAG_MAXAPERTURERAT"},
                 {37378, "TIFFTAG_APERTURE", "TIFFTAG_APERTURERAT"},
                 {37377, "TIFFTAG_SHUTTER", "TIFFTAG_SHUTTERRAT"},
                 {37379, "TIFFTAG_BRIGHTNESS", "TIFFTAG_BRIGHTNESSRAT"},
                 {33434, "TIFFTAG_EXPOSEURETIME", "TIFFTAG_EXPOSEURETIMERAT"},
                 {33437, "TIFFTAG_FNUMBER", "TIFFTAG_FNUMBERRAT"},
                 {37380, "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_EXPOSUREBIASRAT"},
                 {37386, "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT"}})
            writeTiffRationalTag(mem, tag, name, list, exact);
    });
    if (!exif)
        return false;
    if (!contains(QStringLiteral("GPSLatitudeRAT"), 0) || !contains(QStringLiteral("GPSLongitudeRAT"), 0))
        return true;
    return appendDirectory(list, tif, kGpsPointer, false, "outputExifIFD - GPS open failed",
                           "outputExifIFD - TIFFMemOpen failed", [&](TIFF* mem) {
        writeTiffUCharArrayTag(mem, 0, "GPSVersionID", list);
        writeTiffStringTag(mem, 1, "GPSLatitudeRef", list);
        writeTiffRationalArrayTag(mem, 2, "GPSLatitudeRAT", list);
        writeTiffStringTag(mem, 3, "GPSLongitudeRef", list);
        writeTiffRationalArrayTag(mem, 4, "GPSLongitudeRAT", list);
        if (list.contains(QStringLiteral("GPSAltitudeRef"), 0))
            setValues(mem, 5, {double(list.getInt(QStringLiteral("GPSAltitudeRef")) & 0xFF)});
        writeTiffRationalArrayTag(mem, 6, "GPSAltitudeRAT", list);
        writeExifGPSTimeStamp(mem, 7, "GPSTimeStamp", list);
        for (auto [tag, name] : std::initializer_list<std::pair<int, const char*>>{
                 {8, "GPSSatellites"}, {9, "GPSStatus"}, {10, "GPSMeasureMode"}, {29, "GPSDateStamp"},
                 {18, "GPSMapDatum"}, {28, "GPSAreaInformation"}, {27, "GPSProcessingMethod"}})
            writeTiffStringTag(mem, tag, name, list);
    });
}
