// The metadata list filled from a file read with the library's own TIFF directory reader: the
// first directory, the EXIF and GPS directories, IPTC, lens tags and both CFA pattern forms.

#include "Metadata/ExifList.h"

#include "Options/OptionArrays.h"
#include "TIFF/Tiffer/Tiffer.h"

#include <QDebug>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Turns TIFF directory entries into named options of an ExifList. Loading starts with the tiffer's
// first directory and then follows its 0x8769 pointer; the directory loader parses with the tag
// set below, and its switch stores a number, a text or a quotient with its exact fraction for each
// tag it knows. GPS data is reached from inside that switch through the 0x8825 pointer, using the
// same device, file offset and byte order. Entry bytes come through bytesOf, which yields an empty
// array on failure, so size checks stand in front of the word reads. Both CFA pattern readers end
// in storeCfa, which gives them one common set of names.
const QSet<unsigned short> kIfdTags = {
    0x0100, 0x0101, 0x0102, 0x0103, 0x010E, 0x010F, 0x0110, 0x0112, 0x011A, 0x011B, 0x0128, 0x0131, 0x0132,
    0x8298, 0x829A, 0x829D, 0x83BB, 0x8769, 0x8822, 0x8825, 0x8827, 0x9003, 0x9004, 0x9201, 0x9202, 0x9203,
    0x9204, 0x9205, 0x9207, 0x9208, 0x9209, 0x920A, 0x9215, 0x9290, 0x9291, 0x9292, 0xA217, 0xA301, 0xA302,
    0xA402, 0xA403, 0xA405, 0xA406, 0xA408, 0xA409, 0xA40A, 0xA40C, 0xA432, 0xA434};

// A failed read and an empty entry look the same to callers: both give an empty array, even if
// read left something in the buffer. With convert left true the callers take words straight in
// host order; with false they treat the data as plain bytes or decode the file's byte order
// themselves.
QByteArray bytesOf(ITiffer::IIfdBase& ifd, unsigned short tag, bool convert = true)
{
    QByteArray b;
    if (ifd.read(tag, b, convert) <= 0)
        return QByteArray();
    return b;
}

// Stops at the first zero byte, so padding or a second string after the terminator is dropped; an
// entry without a terminator is used whole.
QByteArray upToZero(const QByteArray& b)
{
    const int z = b.indexOf('\0');
    return z < 0 ? b : b.left(z);
}

// The index counts 32-bit words, not bytes, and nothing is checked here: the caller must have made
// sure of 4 * i + 4 bytes, so word(b, 5) needs at least 24. memcpy is used because the array's
// data need not be aligned for a quint32.
quint32 word(const QByteArray& b, int i)
{
    quint32 v;
    std::memcpy(&v, b.constData() + 4 * i, 4);
    return v;
}

// Each code is followed by a space, the last one too: bytes 0 1 1 2 give "0 1 1 2 ". The uchar
// cast keeps codes above 127 from printing as negative numbers.
QString codesText(const QByteArray& codes)
{
    QString text;
    for (char c : codes)
        text += QString::number(uchar(c)) + QLatin1Char(' ');
    return text;
}

} // namespace

// The fraction is kept as it was stored and not reduced, so 10 and 2500 give "10/2500".
QString ExifList::ratString(unsigned int numerator, unsigned int denominator)
{
    return QString::number(numerator) + QLatin1Char('/') + QString::number(denominator);
}

// The signed overload matters for the same bits: the word 0xFFFFFFFF prints as -1 here and as
// 4294967295 in the unsigned one.
QString ExifList::ratString(int numerator, int denominator)
{
    return QString::number(numerator) + QLatin1Char('/') + QString::number(denominator);
}

// Here n counts pairs, so values must hold 2 * n words: 1 2 3 4 with n = 2 gives "1/2,3/4". With n
// = 0 the pointer is not touched and the text is empty, which is what the fromTifRat calls rely on
// when they pass the data of an empty vector.
QString ExifList::ratString(unsigned int* values, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << ratString(values[2 * i], values[2 * i + 1]);
    return parts.join(QLatin1Char(','));
}

QString ExifList::ratString(int* values, int n)
{
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts << ratString(values[2 * i], values[2 * i + 1]);
    return parts.join(QLatin1Char(','));
}

void ExifList::loadExif(ITiffer& tiffer)
{
    ITiffer::IIfdBase* first = tiffer.getIfd(0);
    if (!first)
        return;
    // The main directory goes first, so whatever the EXIF directory sets under the same name is
    // set after it.
    loadExif(*first);
    if (first->contains(0x8769)) {
        // The directory object lives only for this block; loadExif copies what it needs into the
        // list before it goes away.
        Tiffer::Ifd exif(*tiffer.device(), first->value(0x8769).toUInt(), tiffer.fileOffset(0),
                         tiffer.littleEndian(), 0);
        loadExif(exif);
    }
}

void ExifList::loadExif(ITiffer::IIfdBase& ifd)
{
    // 0x8769 is in the set although the switch has no case for it: the pointer is followed by the
    // overload that takes the tiffer, and here it falls through to default.
    ifd.parse(kIfdTags, false);
    const QList<unsigned short> tags = ifd.tagData().keys();
    auto setInt = [&](unsigned short tag, const char* name) {
        BaseOptionList::setInt(QString::fromLatin1(name), 0, ifd.value(tag).toInt());
    };
    // One entry can fill several names. The text is stored even when it comes out empty, unlike
    // the lens model case, which skips an empty read.
    auto setText = [&](unsigned short tag, std::initializer_list<const char*> names) {
        const QString text = QString::fromUtf8(upToZero(bytesOf(ifd, tag)));
        for (const char* name : names)
            BaseOptionList::setString(QString::fromLatin1(name), 0, text);
    };
    // A rational shorter than its 8 bytes is passed over. Returns the quotient through `q`.
    auto setRational = [&](unsigned short tag, bool isSigned, const char* name, const char* ratName, double* q) {
        const QByteArray b = bytesOf(ifd, tag);
        if (b.size() < 8)
            return false;
        // The words are fetched unsigned and reinterpreted only where the tag is signed:
        // 0xFFFFFFFF over 3 becomes -1/3 for a signed tag. The division is done in double, so no
        // fraction is lost before it is stored.
        const quint32 num = word(b, 0), den = word(b, 1);
        const double v = isSigned ? double(qint32(num)) / double(qint32(den)) : double(num) / double(den);
        BaseOptionList::setDouble(QString::fromLatin1(name), 0, v);
        if (ratName)
            BaseOptionList::setString(QString::fromLatin1(ratName), 0,
                                      isSigned ? ratString(int(num), int(den)) : ratString(num, den));
        if (q)
            *q = v;
        return true;
    };

    for (unsigned short tag : tags) {
        double q = 0;
        switch (tag) {
        case 0x0100: setInt(tag, "TIFFTAG_IMAGEWIDTH"); break;
        case 0x0101: setInt(tag, "TIFFTAG_IMAGELENGTH"); break;
        case 0x0102: setInt(tag, "TIFFTAG_BITSPERSAMPLE"); break;
        case 0x0103: setInt(tag, "TIFFTAG_COMPRESSION"); break;
        case 0x010E: setText(tag, {"TIFFTAG_IMAGEDESCRIPTION"}); break;
        case 0x010F: setText(tag, {"TIFFTAG_MAKE"}); break;
        case 0x0110: setText(tag, {"TIFFTAG_MODEL"}); break;
        case 0x0112: setInt(tag, "TIFFTAG_ORIENTATION"); break;
        case 0x011A: setRational(tag, false, "TIFFTAG_XRESOLUTION", "TIFFTAG_XRESOLUTIONRAT", nullptr); break;
        case 0x011B: setRational(tag, false, "TIFFTAG_YRESOLUTION", "TIFFTAG_YRESOLUTIONRAT", nullptr); break;
        case 0x0128: setInt(tag, "TIFFTAG_RESOLUTIONUNIT"); break;
        case 0x0131: setText(tag, {"TIFFTAG_SOFTWARE"}); break;
        // The general date also fills the original and digitized names, so they have a value when
        // 0x9003 and 0x9004 are absent. Those two tags write the same names themselves.
        case 0x0132: setText(tag, {"TIFFTAG_DATETIME", "TIFFTAG_ORIGINALDATETIME", "TIFFTAG_DIGITZEDDATETIME"}); break;
        case 0x8298: setText(tag, {"TIFFTAG_COPYRIGHT"}); break;
        case 0x829A:
            // Exposure time becomes an APEX shutter value, -log2(t): 1/8 second gives 3. It is
            // derived only when the rational was long enough to be stored. Tag 0x9201 writes the
            // same name directly.
            if (setRational(tag, false, "TIFFTAG_EXPOSEURETIME", "TIFFTAG_EXPOSEURETIMERAT", &q))
                BaseOptionList::setDouble(QStringLiteral("TIFFTAG_SHUTTER"), 0, -std::log2(q));
            break;
        case 0x829D:
            // The f-number becomes an APEX aperture value, 2 * log2(N): f/4 gives 4. Tag 0x9202
            // writes the same name directly.
            if (setRational(tag, false, "TIFFTAG_FNUMBER", "TIFFTAG_FNUMBERRAT", &q))
                BaseOptionList::setDouble(QStringLiteral("TIFFTAG_APERTURE"), 0, 2.0 * std::log2(q));
            break;
        case 0x83BB: {
            // IPTC is a byte stream with its own structure, so it is fetched without conversion.
            const QByteArray iptc = bytesOf(ifd, tag, false);
            parseIPTC(iptc.constData(), iptc.size());
            break;
        }
        case 0x8822: setInt(tag, "TIFFTAG_EXPOSUREPROGRAM"); break;
        case 0x8825: {
            Tiffer::Ifd gps(*ifd.device(), ifd.value(tag).toUInt(), ifd.fileOffset(0), ifd.littleEndian(), 0);
            loadExifGPS(gps);
            break;
        }
        case 0x8827: setInt(tag, "TIFFTAG_ISO"); break;
        case 0x9003: setText(tag, {"TIFFTAG_ORIGINALDATETIME"}); break;
        case 0x9004: setText(tag, {"TIFFTAG_DIGITZEDDATETIME"}); break;
        case 0x9201: setRational(tag, true, "TIFFTAG_SHUTTER", "TIFFTAG_SHUTTERRAT", nullptr); break;
        case 0x9202: setRational(tag, false, "TIFFTAG_APERTURE", "TIFFTAG_APERTURERAT", nullptr); break;
        case 0x9203: setRational(tag, true, "TIFFTAG_BRIGHTNESS", "TIFFTAG_BRIGHTNESSRAT", nullptr); break;
        case 0x9204: setRational(tag, true, "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_EXPOSUREBIASRAT", nullptr); break;
        case 0x9205: setRational(tag, false, "TIFFTAG_MAXAPERTURE", "TIFFTAG_MAXAPERTURERAT", nullptr); break;
        case 0x9207: setInt(tag, "TIFFTAG_METERINGMODE"); break;
        case 0x9208: setInt(tag, "TIFFTAG_LIGHT"); break;
        case 0x9209: setInt(tag, "TIFFTAG_FLASH"); break;
        case 0x920A: setRational(tag, false, "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT", nullptr); break;
        case 0x9215: {
            const QByteArray b = bytesOf(ifd, tag);
            // Converting an infinity or NaN to int is undefined in C++, hence the test before the
            // cast. The quotient is cut, not rounded: 5/2 is stored as 2.
            if (b.size() >= 8 && word(b, 1) != 0) // no integer for a zero denominator
                BaseOptionList::setInt(QStringLiteral("TIFFTAG_EXPOSUREINDEX"), 0,
                                       int(std::trunc(double(word(b, 0)) / double(word(b, 1)))));
            break;
        }
        case 0x9290: setText(tag, {"TIFFTAG_SUBSECTIME"}); break;
        case 0x9291: setText(tag, {"TIFFTAG_SUBSECTIMEORIGINAL"}); break;
        case 0x9292: setText(tag, {"TIFFTAG_SUBSECTIMEDIGITIZED"}); break;
        case 0xA217: setInt(tag, "TIFFTAG_SENSEMETHOD"); break;
        case 0xA301: setInt(tag, "TIFFTAG_SCENETYPE"); break;
        case 0xA302: parseExifCfaPattern(ifd); break;
        case 0xA402: setInt(tag, "TIFFTAG_EXPMODE"); break;
        case 0xA403: setInt(tag, "TIFFTAG_WBMODE"); break;
        case 0xA405: setInt(tag, "TIFFTAG_FL35"); break;
        case 0xA406: setInt(tag, "TIFFTAG_SCENECAPTURETYPE"); break;
        case 0xA408: setInt(tag, "TIFFTAG_CONT"); break;
        case 0xA409: setInt(tag, "TIFFTAG_SAT"); break;
        case 0xA40A: setInt(tag, "TIFFTAG_SHARP"); break;
        case 0xA40C: setInt(tag, "TIFFTAG_DIST"); break;
        case 0xA432: {
            const QByteArray b = bytesOf(ifd, tag);
            if (b.size() < 32) // fewer than four rationals: passed over
                break;
            double v[4];
            for (int i = 0; i < 4; ++i) {
                const quint32 den = word(b, 2 * i + 1);
                // An unknown value is commonly written as 0/0, and it becomes 0 here instead of
                // NaN. For example 24/1, 70/1, 28/10 and 0/0 give "24 70 2.8 0".
                v[i] = den == 0 ? 0.0 : double(word(b, 2 * i)) / double(den);
            }
            const QString text = QStringLiteral("%1 %2 %3 %4").arg(QString::number(v[0], 'g', 6),
                                                                   QString::number(v[1], 'g', 6),
                                                                   QString::number(v[2], 'g', 6),
                                                                   QString::number(v[3], 'g', 6));
            qDebug().noquote() << "Lens Spec  0xA432 (ifd):" << QStringLiteral("\"%1\"").arg(text);
            BaseOptionList::setString(QStringLiteral("EL_TIFFTAG_LENSID"), 0, text);
            break;
        }
        case 0xA434: {
            const QByteArray b = bytesOf(ifd, tag);
            if (b.isEmpty())
                break;
            // Cut at the terminator first and trimmed after, so blanks that pad the name in front
            // of the zero byte go too.
            const QString text = QString::fromLatin1(upToZero(b)).trimmed();
            qDebug().noquote() << "Lens Model 0xA434 (ifd):" << QStringLiteral("\"%1\"").arg(text);
            BaseOptionList::setString(QStringLiteral("TIFFTAG_LENS"), 0, text);
            break;
        }
        default: break;
        }
    }

    // This has to wait until the loop is done, because either aperture tag may come first. A
    // maximum aperture of exactly 1.0 in float precision is replaced by the aperture: 1.0 with an
    // aperture of 4 becomes 4. The values are looked up in the list and not in the directory, so
    // an entry stored from an earlier directory counts as well.
    bool found = false;
    const double maxAperture = getDouble(QStringLiteral("TIFFTAG_MAXAPERTURE"), 0, found);
    if (found && float(maxAperture) == 1.0f && contains(QStringLiteral("TIFFTAG_APERTURE"), 0)) {
        const double aperture = getDouble(QStringLiteral("TIFFTAG_APERTURE"), 0, found);
        BaseOptionList::setDouble(QStringLiteral("TIFFTAG_MAXAPERTURE"), 0, double(float(aperture)));
    }
}

namespace {

// Columns come before rows in the arguments and in the combined text. A 2 by 2 pattern with codes
// 0 1 1 2 is stored as "2 2 0 1 1 2 ", with the trailing space that codesText leaves.
void storeCfa(ExifList& list, int columns, int rows, const QByteArray& codes)
{
    const QString values = codesText(codes);
    list.setInt(QStringLiteral("CFAPatternColumns"), 0, columns);
    list.setInt(QStringLiteral("CFAPatternRows"), 0, rows);
    list.setString(QStringLiteral("CFAPatternValues"), 0, values);
    list.setString(QStringLiteral("CFAPattern"), 0, QStringLiteral("%1 %2 %3")
        .arg(QString::number(columns), QString::number(rows), values));
}

} // namespace

void ExifList::parseExifCfaPattern(ITiffer::IIfdBase& ifd)
{
    if (!ifd.contains(0xA302))
        return;
    // The entry mixes two 16-bit counts with single-byte codes, so it is read unconverted and only
    // the counts are decoded, by the directory's byte order.
    const QByteArray b = bytesOf(ifd, 0xA302, false);
    if (b.size() < 4)
        return;
    const uchar* p = reinterpret_cast<const uchar*>(b.constData());
    const quint32 m = ifd.littleEndian() ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    const quint32 n = ifd.littleEndian() ? qFromLittleEndian<quint16>(p + 2) : qFromBigEndian<quint16>(p + 2);
    // Widened before multiplying, since two counts of up to 65535 can exceed the range of int. The
    // size test below then bounds cells by the array's length, which makes the later cast to int
    // lossless. In a big-endian file the bytes 00 02 00 02 00 01 01 02 give 2 by 2, four cells,
    // and just meet the required 8 bytes.
    const quint64 cells = quint64(m) * n;
    if (quint64(b.size()) < 4 + cells)
        return;
    storeCfa(*this, int(m), int(n), b.mid(4, int(cells)));
}

void ExifList::parseTiffCfaPattern(ITiffer::IIfdBase& ifd)
{
    if (!ifd.contains(0x828D) || !ifd.contains(0x828E))
        return;
    const QByteArray dim = bytesOf(ifd, 0x828D);
    if (dim.size() < 4) // fewer than two SHORTs: passed over
        return;
    // The TIFF form holds rows first and columns second, the reverse of the EXIF form, so the two
    // are swapped again in the storeCfa call. They were read with conversion and are copied in
    // host order.
    quint16 rows, columns;
    std::memcpy(&rows, dim.constData(), 2);
    std::memcpy(&columns, dim.constData() + 2, 2);
    const QByteArray codes = bytesOf(ifd, 0x828E, false);
    const quint64 cells = quint64(rows) * columns;
    // Too few codes drop the whole pattern, so no partial one is stored; surplus codes are cut off
    // below.
    if (quint64(codes.size()) < cells)
        return;
    storeCfa(*this, columns, rows, codes.left(int(cells)));
}

void ExifList::loadExifGPS(ITiffer::IIfdBase& ifd)
{
    ifd.parse(s_gpsTags, false);
    const QList<unsigned short> tags = ifd.tagData().keys();
    // GPS texts are decoded as Latin-1, where the texts of the main and EXIF directories are taken
    // as UTF-8.
    auto text = [&](unsigned short tag, const char* name) {
        BaseOptionList::setString(QString::fromLatin1(name), 0, QString::fromLatin1(upToZero(bytesOf(ifd, tag))));
    };
    // Stores the raw bytes as numbers in an array of b.size() by 1; the uchar cast keeps them
    // within 0 to 255.
    auto bytesArray = [&](const QByteArray& b, const char* name) {
        int2Array a;
        a.resize(b.size(), 1);
        for (int k = 0; k < b.size(); ++k)
            a.set(0, k, uchar(b[k]));
        BaseOptionList::setVariant(QString::fromLatin1(name), 0, QVariant::fromValue(a));
    };
    // The caller guarantees 8 * n bytes. Quotients and exact words are filled in one pass, so the
    // array and its text list the same pairs in the same order: 48/1, 30/1, 0/1 give 48, 30, 0 and
    // "48/1,30/1,0/1".
    auto rationals = [&](const QByteArray& b, int n, const char* name, const char* ratName) {
        float2Array a;
        a.resize(n, 1);
        QVector<unsigned int> words(2 * n);
        for (int k = 0; k < n; ++k) {
            words[2 * k] = word(b, 2 * k);
            words[2 * k + 1] = word(b, 2 * k + 1);
            a.set(0, k, double(words[2 * k]) / double(words[2 * k + 1]));
        }
        BaseOptionList::setVariant(QString::fromLatin1(name), 0, QVariant::fromValue(a));
        BaseOptionList::setString(QString::fromLatin1(ratName), 0, ratString(words.data(), n));
    };

    for (unsigned short tag : tags) {
        switch (tag) {
        case 0x00: {
            const QByteArray b = bytesOf(ifd, tag);
            if (b.size() == 4)
                bytesArray(b, "GPSVersionID");
            break;
        }
        case 0x01: text(tag, "GPSLatitudeRef"); break;
        case 0x02:
        case 0x04: {
            const QByteArray b = bytesOf(ifd, tag);
            // 24 to 31 bytes means exactly three whole rationals, for degrees, minutes and
            // seconds. Two are too few for the words read, and a fourth makes the entry be passed
            // over.
            if (b.size() >= 24 && b.size() <= 31)
                tag == 2 ? rationals(b, 3, "GPSLatitude", "GPSLatitudeRAT")
                         : rationals(b, 3, "GPSLongitude", "GPSLongitudeRAT");
            break;
        }
        case 0x03: text(tag, "GPSLongitudeRef"); break;
        case 0x05: BaseOptionList::setInt(QStringLiteral("GPSAltitudeRef"), 0, ifd.value(tag).toInt()); break;
        case 0x06: {
            const QByteArray b = bytesOf(ifd, tag);
            if (b.size() >= 8 && b.size() <= 15)
                rationals(b, 1, "GPSAltitude", "GPSAltitudeRAT");
            break;
        }
        case 0x07: {
            const QByteArray b = bytesOf(ifd, tag);
            // The size tests must stay in front, as word reads without a bounds check. The zero
            // tests protect the integer divisions for hours and minutes, which would otherwise be
            // undefined.
            if (b.size() < 24 || b.size() > 31 || !word(b, 1) || !word(b, 3) || !word(b, 5))
                break;
            // Hours and minutes are whole-number divisions, so a fraction is dropped: 25/2 hours
            // gives 12. Only the seconds keep theirs.
            const quint32 h = word(b, 0) / word(b, 1), m = word(b, 2) / word(b, 3);
            const double s = double(word(b, 4)) / double(word(b, 5));
            // Rounded to hundredths as a whole; .995 and above carry into the seconds.
            const qint64 rounded = qint64(std::trunc((s + 0.005) * 100.0));
            // Seconds of 7.996 become 800 hundredths, so whole is 8 and no fraction is left; 30.5
            // becomes 3050, which splits into 30 and 50.
            const qint64 whole = rounded / 100;
            const qint64 hundredths = rounded % 100;
            QString stamp = QStringLiteral("%1:%2:%3").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'))
                                .arg(whole, 2, 10, QLatin1Char('0'));
            // The fraction is written with three digits, hence the factor of 10 and the zero
            // padding: 5 hundredths give ".050" and 50 give ".500". A whole second gets no
            // fraction at all.
            if (hundredths != 0)
                stamp += QLatin1Char('.') + QStringLiteral("%1").arg(hundredths * 10, 3, 10, QLatin1Char('0'));
            BaseOptionList::setString(QStringLiteral("GPSTimeStamp"), 0, stamp);
            break;
        }
        case 0x08: text(tag, "GPSSatellites"); break;
        case 0x09: text(tag, "GPSStatus"); break;
        case 0x0A: {
            const QByteArray b = bytesOf(ifd, tag);
            // Both bytes are kept as numbers, including a terminator: the character "2" followed
            // by zero is stored as 50 and 0.
            if (b.size() == 2)
                bytesArray(b, "GPSMeasureMode");
            break;
        }
        case 0x12: text(tag, "GPSMapDatum"); break;
        case 0x1D: text(tag, "GPSDateStamp"); break;
        default: break;
        }
    }
}
