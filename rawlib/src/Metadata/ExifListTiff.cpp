// The metadata list filled through the TIFF codec: the current directory, the EXIF directory,
// the thumbnail pointers of the second directory and the GPS directory. The codec moves between
// directories; the values of tags it does not define come from the raw entries that the client
// layer keeps for the directory read last (a count and the values in the file's type).

#include "Metadata/ExifIds.h"
#include "lmv/RegularQFile.h"
#include "Metadata/ExifList.h"

#include "Options/OptionArrays.h"
#include "TIFF/TiffClientIo.h"

#include <QDebug>
#include <QFile>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Values of the directory the handle read last.
class RawDirectory {
public:
    // Just the handle is kept, not a copy of its entries: each lookup asks the client layer again.
    // An object therefore describes its directory until the next scan, and a new one is made after
    // every move. The byte order is read once, and a handle without client data counts as
    // little-endian.
    explicit RawDirectory(TIFF* tif) : m_tif(tif)
    {
        const TiffClientIo::HandleData* d = TiffClientIo::data(tif);
        m_bigEndian = d && d->bigEndian;
    }

    bool has(unsigned tag) const { return TiffClientIo::entry(m_tif, tag) != nullptr; }
    // An absent entry counts as 0, so callers test one number for both "missing" and "empty"
    // before they ask for values.
    quint32 count(unsigned tag) const
    {
        const TiffClientIo::RawEntry* e = TiffClientIo::entry(m_tif, tag);
        return e ? e->count : 0;
    }

    // The values of an integer entry (BYTE, SHORT, LONG, their signed forms, UNDEFINED, IFD).
    bool integers(unsigned tag, std::vector<qint64>& out) const
    {
        const TiffClientIo::RawEntry* e = TiffClientIo::entry(m_tif, tag);
        QByteArray b;
        // On this exit `out` keeps what it held before, so callers must go by the result and not
        // by the vector.
        if (!e || e->count == 0 || !TiffClientIo::entryBytes(m_tif, tag, b))
            return false;
        const uchar* p = reinterpret_cast<const uchar*>(b.constData());
        const int width = TiffClientIo::typeWidth(e->type);
        out.clear();
        // Whole values only: five bytes of a SHORT entry give two numbers and the odd byte is
        // left. A type without a case below leaves the function on its first value, so lists of
        // mixed meaning cannot arise.
        for (int i = 0; i + width <= b.size(); i += width) {
            switch (e->type) {
            case TIFF_BYTE:
            case TIFF_UNDEFINED: out.push_back(p[i]); break;
            // The narrow signed cast comes before the widening to 64 bits: the byte 0xFF gives -1
            // here and 255 as a BYTE. The SSHORT and SLONG cases work the same way.
            case TIFF_SBYTE: out.push_back(qint8(p[i])); break;
            case TIFF_SHORT: out.push_back(u16(p + i)); break;
            case TIFF_SSHORT: out.push_back(qint16(u16(p + i))); break;
            case TIFF_LONG:
            case TIFF_IFD: out.push_back(u32(p + i)); break;
            case TIFF_SLONG: out.push_back(qint32(u32(p + i))); break;
            default: return false;
            }
        }
        return !out.empty();
    }
    // The first value stands for the entry, however many it has. `v` is left untouched on failure,
    // which is why callers may declare it without a value but must test the result.
    bool integer(unsigned tag, qint64& v) const
    {
        std::vector<qint64> all;
        if (!integers(tag, all))
            return false;
        v = all.front();
        return true;
    }

    // The bytes of an entry up to its first zero byte (or all of them).
    bool text(unsigned tag, QByteArray& out) const
    {
        // The entry's type is not checked, so text stored as BYTE or UNDEFINED is read like ASCII.
        // An entry that begins with a zero byte succeeds with an empty text.
        QByteArray b;
        if (count(tag) == 0 || !TiffClientIo::entryBytes(m_tif, tag, b))
            return false;
        const int zero = b.indexOf('\0');
        out = zero < 0 ? b : b.left(zero);
        return true;
    }
    // Nothing is cut at a zero byte and nothing is reordered: a caller that finds 16-bit numbers
    // inside must apply the file's byte order itself, as the CFA pattern code does.
    bool bytes(unsigned tag, QByteArray& out) const { return count(tag) > 0 && TiffClientIo::entryBytes(m_tif, tag, out); }

    // The single-precision quotients of a RATIONAL or SRATIONAL entry as the codec gives them:
    // 0/0 is a quiet NaN; another zero denominator gives 1 for a single value and makes an
    // entry of several values absent.
    bool reals(unsigned tag, std::vector<float>& out) const
    {
        const TiffClientIo::RawEntry* e = TiffClientIo::entry(m_tif, tag);
        QByteArray b;
        if (!e || (e->type != TIFF_RATIONAL && e->type != TIFF_SRATIONAL) || e->count == 0
            || !TiffClientIo::entryBytes(m_tif, tag, b))
            return false;
        // The sign decides the quotient: the words 0xFFFFFFFF and 3 are -1/3 as SRATIONAL but
        // 1431655765 as RATIONAL.
        const bool isSigned = e->type == TIFF_SRATIONAL;
        const uchar* p = reinterpret_cast<const uchar*>(b.constData());
        out.clear();
        for (int i = 0; i + 8 <= b.size(); i += 8) {
            const quint32 n = u32(p + i), d = u32(p + i + 4);
            if (d == 0) {
                if (n == 0)
                    out.push_back(std::numeric_limits<float>::quiet_NaN());
                else if (e->count == 1)
                    out.push_back(1.0f);
                else
                    return false;
            } else {
                // Both parts are exact in double precision, so the division happens there and the
                // narrowing to single precision comes last. Converting the parts to float first
                // would already lose digits of numbers above 2^24.
                out.push_back(isSigned ? float(double(qint32(n)) / double(qint32(d))) : float(double(n) / double(d)));
            }
        }
        return !out.empty();
    }
    // May deliver NaN for 0/0. Callers that need an integer or a logarithm have to allow for it.
    bool real(unsigned tag, float& v) const
    {
        std::vector<float> all;
        if (!reals(tag, all))
            return false;
        v = all.front();
        return true;
    }

private:
    quint16 u16(const uchar* p) const { return m_bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[0] | p[1] << 8); }
    // Each byte is widened to an unsigned 32-bit number before the shift; a byte of 0x80 or more
    // promoted to int would be shifted into the sign bit. The bytes 00 00 01 00 read as 256 in
    // big-endian order and as 65536 in little-endian order.
    quint32 u32(const uchar* p) const
    {
        return m_bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                           : quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }

    // Borrowed: this class does not close the handle, which must outlive the object.
    TIFF* m_tif;
    bool m_bigEndian = false;
};

// Single precision and back, as the APEX values are kept.
double viaFloat(double v) { return double(float(v)); }

// A number that fits an integer when truncated; NaN and huge values do not.
bool truncatable(double v) { return std::isfinite(v) && std::fabs(v) < 9.0e15; }

// Enters a directory of the main chain again and rescans its raw entries.
bool returnTo(TIFF* tif, tdir_t d)
{
    // The codec's move does not refresh the raw entries, so the scan has to follow it. Without it
    // the next RawDirectory would still answer with the tags of the EXIF, thumbnail or GPS
    // directory just left.
    const bool ok = TIFFSetDirectory(tif, d) != 0;
    TiffClientIo::scanCurrentDirectory(tif);
    return ok;
}

} // namespace

bool ExifList::isEmptyTIFF(tiff* tif) const { return TiffClientIo::isEmptyHandle(tif); }

// Gives 1 when the file or its TIFF structure cannot be opened, and otherwise the code of
// loadExifCommon, which does the reading.
int ExifList::loadExif(BString& path)
{
    QFile* file = new QFile(path.toQString());
    if (!lmv::openRegular(*file)) {
        qDebug("Failed to open file in loadexif");
        // No handle has taken the file yet, so it is freed here; after the call to openOwnedFile
        // this function must not delete it.
        delete file;
        return 1;
    }
    // From here the handle owns the file.
    TIFF* tif = TiffClientIo::openOwnedFile(file, path.local8Bit(), "rmc");
    if (!tif) {
        qDebug().noquote() << "Failed to open tiff in loadexif for " << QStringLiteral("\"%1\"").arg(path.toQString());
        return 1;
    }
    return loadExifCommon(tif);
}

// A short way to two options, without a walk through the EXIF or GPS directories. The result tells
// that the TIFF could be opened, not that a make or model was found; an absent tag leaves its
// option as it was.
bool ExifList::loadMakerAndModel(const BString& path)
{
    QFile* file = new QFile(path.toQString());
    if (!lmv::openRegular(*file)) {
        qWarning().noquote() << "Failed to open file in loadMakerAndModel():" << QStringLiteral("\"%1\"").arg(path.toQString());
        delete file;
        return false;
    }
    // In libtiff's mode letters, r opens for reading, m turns memory mapping off and c turns the
    // splitting of large strips off.
    TIFF* tif = TiffClientIo::openOwnedFile(file, path.local8Bit(), "rmc");
    if (!tif)
        return false;
    // TIFFGetField hands out a pointer into the handle's own memory. It is not freed here, and the
    // text is copied into a QString before TIFFClose makes it invalid.
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_MAKE, &text) && text)
        BaseOptionList::setString(QStringLiteral("TIFFTAG_MAKE"), 0, QString::fromUtf8(text));
    text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_MODEL, &text) && text)
        BaseOptionList::setString(QStringLiteral("TIFFTAG_MODEL"), 0, QString::fromUtf8(text));
    TIFFClose(tif);
    return true;
}

// The order of the steps ranks the sources: a value from the EXIF directory is stored after one of
// the same name from the current directory and so takes its place. Gives -1 for a null handle,
// kExifDamaged for damaged data, and 0 for an empty handle or a finished load.
int ExifList::loadExifCommon(tiff* tif)
{
    if (!tif) {
        qDebug("ExifList::loadExifCommon() NULL TIFF pointer");
        return -1;
    }
    if (isEmptyTIFF(tif))
        return 0;
    // Damaged EXIF data are not read in part: a lost orientation or white would be taken for
    // the file's own.
    const QString damage = TiffClientIo::exifDamage(tif);
    // Cleared before the test, so that a sound file does not keep the message of a damaged one
    // loaded earlier into the same list.
    m_exifDamage.clear();
    if (!damage.isEmpty()) {
        m_exifDamage = QStringLiteral("its EXIF data are damaged: ") + damage;
        TIFFClose(tif);
        return kExifDamaged;
    }

    // These helpers hide the members of the same names inside this function and go straight to the
    // base list, so no override in a derived class takes part.
    auto setInt = [this](const char* name, qint64 v) { BaseOptionList::setInt(QString::fromLatin1(name), 0, int(v)); };
    auto setDouble = [this](const char* name, double v) { BaseOptionList::setDouble(QString::fromLatin1(name), 0, v); };
    auto setText = [this](const char* name, const QString& v) { BaseOptionList::setString(QString::fromLatin1(name), 0, v); };

    // Rows shared by the current and the EXIF directory.
    auto readText = [&](const RawDirectory& dir, unsigned tag, std::initializer_list<const char*> names) {
        // A missing entry leaves all the named options alone, while a present but empty one stores
        // an empty text in each.
        QByteArray b;
        if (dir.text(tag, b))
            for (const char* name : names)
                setText(name, QString::fromUtf8(b));
    };
    auto readInt = [&](const RawDirectory& dir, unsigned tag, const char* name) {
        qint64 v;
        if (dir.integer(tag, v))
            setInt(name, v);
    };
    // A rational with its exact text; `condition` 0: present, 1: not 0, 2: neither 0 nor 1.
    auto readRational = [&](const RawDirectory& dir, unsigned tag, int condition, const char* name,
                            const char* ratName, float* value = nullptr) {
        float v;
        // NaN compares unequal to both 0 and 1, so a 0/0 rational passes all three conditions and
        // is stored.
        if (!dir.real(tag, v) || (condition >= 1 && v == 0.0f) || (condition >= 2 && v == 1.0f))
            return false;
        setDouble(name, double(v));
        // The entry can be used without a null test because dir.real() has just found it, provided
        // `dir` describes the directory the handle read last. The type picks the text form, so
        // that -1/3 is not written as 4294967295/3.
        const bool isSigned = TiffClientIo::entry(tif, tag)->type == TIFF_SRATIONAL;
        setText(ratName, isSigned ? fromTifRatS(tif, int(tag)) : fromTifRat(tif, int(tag)));
        if (value)
            *value = v;
        return true;
    };
    auto exposure = [&](const RawDirectory& dir) {
        float t, n;
        // APEX shutter value from the time in seconds: 1/64 s gives -log2(1/64) = 6. Condition 1
        // keeps out a zero time, whose logarithm is infinite. `t` is set only when readRational
        // succeeds.
        if (readRational(dir, 0x829A, 1, "TIFFTAG_EXPOSEURETIME", "TIFFTAG_EXPOSEURETIMERAT", &t))
            setDouble("TIFFTAG_SHUTTER", viaFloat(-std::log2(double(t))));
        // APEX aperture from the f-number: f/8 gives 2 * log2(8) = 6, and f/1 gives 0. A zero
        // f-number is kept out for the same reason as a zero time.
        if (readRational(dir, 0x829D, 1, "TIFFTAG_FNUMBER", "TIFFTAG_FNUMBERRAT", &n))
            setDouble("TIFFTAG_APERTURE", viaFloat(2.0 * std::log2(double(n))));
    };

    // The current directory.
    {
        const RawDirectory dir(tif);
        uint32_t u32v = 0;
        uint16_t u16v = 0;
        float fv = 0;
        char* s = nullptr;
        // For text tags that the codec defines. The pointer belongs to the handle, and the QString
        // is a copy of what it points to.
        auto known = [&](uint32_t tag, const char* name) {
            s = nullptr;
            if (TIFFGetField(tif, tag, &s) && s)
                setText(name, QString::fromUtf8(s));
        };
        // TIFFGetField takes untyped arguments and writes through the pointer in the width of the
        // tag's definition: 32 bits for the image sizes, 16 for the short tags, a float for the
        // resolutions. A variable of another width would be half filled or overrun.
        if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &u32v))
            setInt("TIFFTAG_IMAGEWIDTH", u32v);
        if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &u16v))
            setInt("TIFFTAG_BITSPERSAMPLE", u16v);
        if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &u16v))
            setInt("TIFFTAG_COMPRESSION", u16v);
        if (TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &u32v))
            setInt("TIFFTAG_IMAGELENGTH", u32v);
        known(TIFFTAG_MAKE, "TIFFTAG_MAKE");
        known(TIFFTAG_MODEL, "TIFFTAG_MODEL");
        s = nullptr;
        // One date serves as the fallback for all three. The original and digitized dates are read
        // from their own tags after it, here and again in the EXIF directory, and replace it when
        // present; read earlier, they would be lost.
        if (TIFFGetField(tif, TIFFTAG_DATETIME, &s) && s)
            for (const char* name : {"TIFFTAG_DATETIME", "TIFFTAG_ORIGINALDATETIME", "TIFFTAG_DIGITZEDDATETIME"})
                setText(name, QString::fromUtf8(s));
        readText(dir, 0x9003, {"TIFFTAG_ORIGINALDATETIME"});
        readText(dir, 0x9004, {"TIFFTAG_DIGITZEDDATETIME"});
        readText(dir, 0x9290, {"TIFFTAG_SUBSECTIME"});
        readText(dir, 0x9291, {"TIFFTAG_SUBSECTIMEORIGINAL"});
        readText(dir, 0x9292, {"TIFFTAG_SUBSECTIMEDIGITIZED"});
        known(TIFFTAG_SOFTWARE, "TIFFTAG_SOFTWARE");
        known(TIFFTAG_IMAGEDESCRIPTION, "TIFFTAG_IMAGEDESCRIPTION");
        known(TIFFTAG_COPYRIGHT, "TIFFTAG_COPYRIGHT");
        QByteArray iptc;
        // The data sets arrive as options of this list. The result is not tested, since parseIPTC
        // returns false on every path.
        if (dir.bytes(0x83BB, iptc))
            parseIPTC(iptc.constData(), iptc.size()); // the bytes exactly as stored in the file
        if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &u16v))
            setInt("TIFFTAG_ORIENTATION", u16v);
        if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &fv)) {
            setDouble("TIFFTAG_XRESOLUTION", double(fv));
            setText("TIFFTAG_XRESOLUTIONRAT", fromTifRat(tif, 0x011A));
        }
        if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &fv)) {
            setDouble("TIFFTAG_YRESOLUTION", double(fv));
            setText("TIFFTAG_YRESOLUTIONRAT", fromTifRat(tif, 0x011B));
        }
        if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &u16v))
            setInt("TIFFTAG_RESOLUTIONUNIT", u16v);
        // Comes before the direct APEX entries, so that a recorded aperture replaces the one
        // computed from the f-number.
        exposure(dir);
        readInt(dir, 0x8822, "TIFFTAG_EXPOSUREPROGRAM");
        readRational(dir, 0x9205, 2, "TIFFTAG_MAXAPERTURE", "TIFFTAG_MAXAPERTURERAT");
        readRational(dir, 0x9202, 2, "TIFFTAG_APERTURE", "TIFFTAG_APERTURERAT");
        readRational(dir, 0x9204, 1, "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_EXPOSUREBIASRAT");
        readInt(dir, 0x9207, "TIFFTAG_METERINGMODE");
        readInt(dir, 0x9209, "TIFFTAG_FLASH");
        readRational(dir, 0x920A, 2, "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT");
        readInt(dir, 0x8827, "TIFFTAG_ISO");
        // A rational in the file but an integer option: 1005/10 is 100.5 and is stored as 100.
        float index;
        if (dir.real(0x9215, index) && truncatable(double(index))) // NaN has no integer value
            setInt("TIFFTAG_EXPOSUREINDEX", qint64(std::trunc(double(index))));
    }

    // Remembered now, because reading the EXIF directory replaces the codec's current directory.
    const tdir_t start = TIFFCurrentDirectory(tif);
    qint64 exifOffset = 0;
    if (RawDirectory(tif).integer(0x8769, exifOffset)) {
        const quint32 offset = quint32(exifOffset);
        const bool entered = TIFFReadEXIFDirectory(tif, offset) != 0;
        // Runs after a failed entry too, since the attempt may have moved the codec; `dir` below
        // must be built after this scan to see the EXIF tags.
        TiffClientIo::scanCurrentDirectory(tif);
        if (!entered) {
            qDebug().noquote() << "TIFFSetSubDirectory returned an error for offset " << QString::number(offset);
        } else {
            const RawDirectory dir(tif);
            readText(dir, 0x010F, {"TIFFTAG_MAKE"});
            readText(dir, 0x0110, {"TIFFTAG_MODEL"});
            // The computed values go in first and the recorded ones below replace them: 1/125 s
            // gives a shutter value of about 6.966, and a recorded 7/1 then makes it 7.
            exposure(dir);
            readInt(dir, 0x8822, "TIFFTAG_EXPOSUREPROGRAM");
            readInt(dir, 0x9208, "TIFFTAG_LIGHT");
            readRational(dir, 0x9205, 2, "TIFFTAG_MAXAPERTURE", "TIFFTAG_MAXAPERTURERAT");
            readRational(dir, 0x9202, 2, "TIFFTAG_APERTURE", "TIFFTAG_APERTURERAT");
            // Condition 1 passes over a recorded 0, so the value computed from the exposure time
            // stays. A recorded 1, which means half a second, is a normal value and is kept.
            readRational(dir, 0x9201, 1, "TIFFTAG_SHUTTER", "TIFFTAG_SHUTTERRAT");
            float brightness;
            // Read without readRational because the text is taken as signed whatever the entry's
            // type; a brightness of 0 or below is a valid APEX value and is stored.
            if (dir.real(0x9203, brightness)) {
                setText("TIFFTAG_BRIGHTNESSRAT", fromTifRatS(tif, 0x9203));
                setDouble("TIFFTAG_BRIGHTNESS", double(brightness));
            }
            readInt(dir, 0xA217, "TIFFTAG_SENSEMETHOD");
            readInt(dir, 0xA301, "TIFFTAG_SCENETYPE");
            readInt(dir, 0xA406, "TIFFTAG_SCENECAPTURETYPE");
            readText(dir, 0x9290, {"TIFFTAG_SUBSECTIME"});
            readText(dir, 0x9291, {"TIFFTAG_SUBSECTIMEORIGINAL"});
            readText(dir, 0x9292, {"TIFFTAG_SUBSECTIMEDIGITIZED"});
            readInt(dir, 0xA402, "TIFFTAG_EXPMODE");
            readInt(dir, 0xA403, "TIFFTAG_WBMODE");
            readInt(dir, 0xA405, "TIFFTAG_FL35");
            // The same entry as TIFFTAG_SCENECAPTURETYPE above, kept under both names.
            // outputExifIFD writes tag 41990 from each of them, the scene capture type last.
            readInt(dir, 0xA406, "TIFFTAG_CAPT");
            readInt(dir, 0xA408, "TIFFTAG_CONT");
            readInt(dir, 0xA409, "TIFFTAG_SAT");
            readInt(dir, 0xA40A, "TIFFTAG_SHARP");
            readInt(dir, 0xA40C, "TIFFTAG_DIST");
            // Condition 0 lets a bias of 0 through, so it replaces a different bias found in the
            // current directory, where condition 1 passes over zeros.
            readRational(dir, 0x9204, 0, "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_EXPOSUREBIASRAT");
            readInt(dir, 0x9207, "TIFFTAG_METERINGMODE");
            readInt(dir, 0x9209, "TIFFTAG_FLASH");
            readRational(dir, 0x920A, 2, "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT");
            readInt(dir, 0x8827, "TIFFTAG_ISO");
            readText(dir, 0x9003, {"TIFFTAG_ORIGINALDATETIME"});
            readText(dir, 0x9004, {"TIFFTAG_DIGITZEDDATETIME"});

            // A maximum aperture of exactly 1 already in the list takes the aperture.
            bool found = false;
            // Condition 2 keeps readRational from storing a 1, so a 1 found here was in the list
            // before this load. Without an aperture to take, it stays.
            const double maxAperture = getDouble(QStringLiteral("TIFFTAG_MAXAPERTURE"), 0, found);
            if (found && float(maxAperture) == 1.0f && contains(QStringLiteral("TIFFTAG_APERTURE"), 0))
                setDouble("TIFFTAG_MAXAPERTURE", viaFloat(getDouble(QStringLiteral("TIFFTAG_APERTURE"), 0, found)));

            std::vector<float> lens;
            if (dir.reals(0xA432, lens) && lens.size() >= 4) { // fewer than four values: passed over
                // Six significant digits hide the single-precision error: the quotient 28/10 is
                // held as 2.79999995 and printed as 2.8. A 0/0, used for an unknown aperture, is
                // printed as nan.
                const QString text = QString::asprintf("%g %g %g %g", double(lens[0]), double(lens[1]),
                                                       double(lens[2]), double(lens[3]));
                qDebug().noquote() << "Lens Spec  0xA432 (cmn):" << QStringLiteral("\"%1\"").arg(text);
                setText("EL_TIFFTAG_LENSID", text);
            }
            QByteArray model;
            if (dir.text(0xA434, model)) {
                const QString text = QString::fromLatin1(model).trimmed();
                qDebug().noquote() << "Lens Model 0xA434 (cmn):" << QStringLiteral("\"%1\"").arg(text);
                setText("TIFFTAG_LENS", text);
            }
            QByteArray cfa;
            // Two 16-bit counts in the file's byte order, then one byte per cell. The four bytes
            // must be there before the counts are read.
            if (dir.bytes(0xA302, cfa) && cfa.size() >= 4) {
                const uchar* p = reinterpret_cast<const uchar*>(cfa.constData());
                const bool be = TiffClientIo::data(tif)->bigEndian;
                const quint32 m = be ? quint32(p[0] << 8 | p[1]) : quint32(p[0] | p[1] << 8);
                const quint32 n = be ? quint32(p[2] << 8 | p[3]) : quint32(p[2] | p[3] << 8);
                // Tested before the loop, so that no cell is read past the entry. The bytes 00 02
                // 00 02 00 01 01 02 in big-endian order give 2 by 2 and the values "0 1 1 2 ",
                // with the space after the last one kept. The largest product, 65535 * 65535,
                // still fits the loop's 32-bit counter.
                if (quint64(cfa.size()) >= 4 + quint64(m) * n) {
                    QString values;
                    for (quint32 k = 0; k < m * n; ++k)
                        values += QString::number(p[4 + k]) + QLatin1Char(' ');
                    setInt("CFAPatternColumns", m);
                    setInt("CFAPatternRows", n);
                    setText("CFAPatternValues", values);
                    setText("CFAPattern", QStringLiteral("%1 %2 %3")
                        .arg(QString::number(m), QString::number(n), values));
                }
            }
        }
        // Back to the starting directory also after a failed entry, so that the GPS pointer
        // is looked up where it belongs.
        returnTo(tif, start);
    }

    // Thumbnail pointers of the second directory of the main chain. It is entered by its
    // offset with the reader that does not insist on image fields: a thumbnail directory
    // usually has no image size.
    const uint64_t second = TiffClientIo::nextDirectoryOffset(tif, TiffClientIo::firstDirectoryOffset(tif));
    // An offset of 0 ends the chain: the file has one directory and no thumbnail directory to look
    // at.
    if (second != 0) {
        if (TIFFReadEXIFDirectory(tif, second)) {
            TiffClientIo::scanCurrentDirectory(tif);
            const RawDirectory dir(tif);
            qint64 offset, length;
            // Stored as a pair or not at all, since an offset without a length is of no use to a
            // reader of the thumbnail.
            if (dir.integer(0x0201, offset) && dir.integer(0x0202, length)) {
                setInt("TIFFTAG_JPEGIFOFFSET", offset);
                setInt("TIFFTAG_JPEGIFBYTECOUNT", length);
            }
        }
        // Needed after a failed read as well: loadExifGPS looks for its pointer in whichever
        // directory is current.
        returnTo(tif, start);
    }

    // Must run before TIFFClose and with the starting directory current.
    loadExifGPS(tif);
    TIFFClose(tif);
    return 0;
}

// Expects the handle in the directory that holds the GPS pointer, leaves it there and does not
// close it. The result is 0 on every path, so a caller cannot tell from it whether GPS data were
// found.
int ExifList::loadExifGPS(tiff* tif)
{
    if (!tif || isEmptyTIFF(tif))
        return 0;
    qint64 pointer = 0;
    // A pointer of 0 is treated like a missing one, since offset 0 is the TIFF header and no
    // directory can begin there.
    if (!RawDirectory(tif).integer(0x8825, pointer) || quint32(pointer) == 0)
        return 0;
    const tdir_t start = TIFFCurrentDirectory(tif);
    const bool entered = TIFFReadGPSDirectory(tif, quint32(pointer)) != 0;
    TiffClientIo::scanCurrentDirectory(tif);
    if (!entered) {
        // Leave the handle usable for its caller.
        returnTo(tif, start);
        return 0;
    }

    const RawDirectory dir(tif);
    // Options are addressed by number here, and the bytes are read as Latin-1, the form in which
    // setText writes them back.
    auto text = [&](unsigned tag, int id) {
        QByteArray b;
        if (dir.text(tag, b))
            BaseOptionList::setString(id, 0, QString::fromLatin1(b), false);
    };
    // Rationals of exactly `n` values as an n x 1 array of their quotients and the signed text.
    auto coordinates = [&](unsigned tag, int n, int id, int ratId) {
        std::vector<float> v;
        // The count must match exactly: a latitude of two values is passed over as a whole. 41/1,
        // 24/1, 122/10 becomes 41, 24 and 12.2, and the text keeps the pairs that the
        // single-precision quotients cannot.
        if (dir.count(tag) != quint32(n) || !dir.reals(tag, v))
            return;
        float2Array a;
        a.resize(n, 1);
        for (int k = 0; k < n; ++k)
            a.set(0, k, double(v[size_t(k)]));
        BaseOptionList::setVariant(id, 0, QVariant::fromValue(a), false);
        BaseOptionList::setString(ratId, 0, fromTifRatS(tif, int(tag), n), false);
    };

    std::vector<qint64> version;
    if (dir.count(0x00) == 4 && dir.integers(0x00, version)) {
        // The bytes go in at (0, k), and writeTiffUCharArrayTag reads the cells column by column,
        // so their order survives a load and a write.
        int2Array a;
        a.resize(4, 1);
        for (int k = 0; k < 4; ++k)
            a.set(0, k, quint16(version[size_t(k)]));
        BaseOptionList::setVariant(int(ExifId::kGPSVersionID), 0, QVariant::fromValue(a), false);
    }
    // The ids of the texts and coordinates are the tag number plus 100: 0x1D is 29 and goes to
    // 129. The exact texts of the coordinates have ids of their own, 148 to 150.
    text(0x01, 101);
    text(0x03, 103);
    qint64 altitudeRef;
    if (dir.count(0x05) == 1 && dir.integer(0x05, altitudeRef))
        BaseOptionList::setInt(int(ExifId::kGPSAltitudeRef), 0, int(altitudeRef), false);
    std::vector<float> time;
    // All three parts are checked before any conversion, because turning NaN or a huge real into
    // an integer is undefined in C++. One bad part drops the whole time stamp.
    if (dir.count(0x07) == 3 && dir.reals(0x07, time) && truncatable(double(time[0])) && truncatable(double(time[1]))
        && truncatable(double(time[2]))) {
        const qint64 h = qint64(std::trunc(double(time[0]))), m = qint64(std::trunc(double(time[1])));
        const double s = double(time[2]);
        // Rounded to hundredths as a whole; .995 and above carry into the seconds.
        const qint64 rounded = qint64(std::trunc((s + 0.005) * 100.0));
        // 7.25 s becomes 725 hundredths, so 7 and 25. 59.996 s becomes 6000, so 60 and no
        // fraction, which writeExifGPSTimeStamp accepts as seconds.
        const qint64 si = rounded / 100;
        const qint64 f = rounded % 100;
        QString stamp = QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'))
                            .arg(si, 2, 10, QLatin1Char('0'));
        // Hundredths are written as three digits because writeExifGPSTimeStamp reads the digits
        // after the point as thousandths: 5 hundredths become ".050" and are read back as 50.
        // Without the padding, ".50" would be the same 50 thousandths for half a second. Whole
        // seconds get no point.
        if (f != 0)
            stamp += QLatin1Char('.') + QStringLiteral("%1").arg(10 * f, 3, 10, QLatin1Char('0'));
        BaseOptionList::setString(int(ExifId::kGPSTimeStamp), 0, stamp, false);
    }
    text(0x08, 108);
    // GPSMeasureMode: a conforming value (a digit and its zero byte) is not stored.
    text(0x09, 109);
    text(0x1D, 129);
    text(0x12, 118);
    coordinates(0x04, 3, 104, 149);
    coordinates(0x02, 3, 102, 148);
    coordinates(0x06, 1, 106, 150);

    // The raw entries are rescanned along with the move, so the caller finds the handle as it was
    // on entry.
    returnTo(tif, start);
    return 0;
}
