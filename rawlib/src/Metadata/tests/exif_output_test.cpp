// EXIF and GPS directories appended to output TIFFs and to the TIFF of a JPEG's APP1 segment:
// entry types, counts and exact rationals, the offset fix-up, the writers' rules, and read-back
// by the codec's EXIF and GPS readers, by exiv2 and by the library's own loaders.

#include "Metadata/ExifFieldInfo.h"
#include "Metadata/ExifList.h"
#include "Utilities/Jpeg/JpegCompressor.h"
#include "TIFF/MemoryFiles.h"
#include "MetadataTestSupport.h"
#include "Options/OptionArrays.h"
#include "TIFF/Tiffer/Tiffer.h"
#include "TIFF/TiffClientIo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace {

// The found flag is dropped, so an entry missing from the list shows up as a wrong text in the
// comparison.
QString text(const ExifList& l, const char* name)
{
    bool found = false;
    return l.getString(QString::fromLatin1(name), 0, found).toQString();
}

// A list with a camera's usual values.
void fill(ExifList& l)
{
    l.setString(QStringLiteral("TIFFTAG_MAKE"), 0, QStringLiteral("Cam"));
    l.setString(QStringLiteral("TIFFTAG_MODEL"), 0, QStringLiteral("Model1"));
    l.setString(QStringLiteral("TIFFTAG_ORIGINALDATETIME"), 0, QStringLiteral("2024:05:06 10:11:12"));
    l.setString(QStringLiteral("TIFFTAG_SUBSECTIMEORIGINAL"), 0, QStringLiteral("25"));
    l.setInt(QStringLiteral("TIFFTAG_ISO"), 0, 400);
    l.setInt(QStringLiteral("TIFFTAG_SENSEMETHOD"), 0, 0x102); // a BYTE keeps the low 8 bits
    // This option and TIFFTAG_SCENECAPTURETYPE share tag 41990. They get different values, 1 and
    // 2, so that the file reveals which of them was written.
    l.setInt(QStringLiteral("TIFFTAG_CAPT"), 0, 1);
    l.setInt(QStringLiteral("TIFFTAG_SCENECAPTURETYPE"), 0, 2);
    // Exposure values are held twice, as a double and as a fraction text. The text carries the
    // exact pair to the file: -2/3 has no exact double, and 28/10 would lose its form if it were
    // rebuilt from 2.8.
    l.setDouble(QStringLiteral("TIFFTAG_EXPOSEURETIME"), 0, 0.004);
    l.setString(QStringLiteral("TIFFTAG_EXPOSEURETIMERAT"), 0, QStringLiteral("1/250"));
    l.setDouble(QStringLiteral("TIFFTAG_FNUMBER"), 0, 2.8);
    l.setString(QStringLiteral("TIFFTAG_FNUMBERRAT"), 0, QStringLiteral("28/10"));
    l.setDouble(QStringLiteral("TIFFTAG_EXPOSUREBIAS"), 0, -2.0 / 3.0);
    l.setString(QStringLiteral("TIFFTAG_EXPOSUREBIASRAT"), 0, QStringLiteral("-2/3"));
    l.setDouble(QStringLiteral("TIFFTAG_FOCALLENGTH"), 0, 50);
    l.setString(QStringLiteral("TIFFTAG_FOCALLENGTHRAT"), 0, QStringLiteral("50/1"));
    // The version is split at the dots into the integers 2, 2, 0 and 0, which end up as four
    // bytes.
    l.setVariant(QStringLiteral("GPSVersionID"), 0, ExifList::makeIntArrayFromString(QStringLiteral("2.2.0.0"), "."));
    l.setString(QStringLiteral("GPSLatitudeRef"), 0, QStringLiteral("N"));
    l.setString(QStringLiteral("GPSLatitudeRAT"), 0, QStringLiteral("48/1,51/1,3049/100"));
    l.setString(QStringLiteral("GPSLongitudeRef"), 0, QStringLiteral("E"));
    l.setString(QStringLiteral("GPSLongitudeRAT"), 0, QStringLiteral("2/1,21/1,0/1"));
    // Another number too wide for its BYTE tag: 0x101 is expected to come out as 1.
    l.setInt(QStringLiteral("GPSAltitudeRef"), 0, 0x101);
    // The zero denominator is deliberate, to see the writer replace the whole fraction with 0/1.
    l.setString(QStringLiteral("GPSAltitudeRAT"), 0, QStringLiteral("12/0"));
    l.setString(QStringLiteral("GPSTimeStamp"), 0, QStringLiteral("14:05:09.250"));
    l.setString(QStringLiteral("GPSDateStamp"), 0, QStringLiteral("2024:05:06"));
    // Three bytes fit into the directory entry itself, while the thirteen of the next text must be
    // stored elsewhere, so both ways of placing an UNDEFINED value are covered.
    l.setString(QStringLiteral("GPSProcessingMethod"), 0, QStringLiteral("GPS"));
    l.setString(QStringLiteral("GPSAreaInformation"), 0, QStringLiteral("Somewhere far"));
}

// A small output image written through the client layer, its metadata added by outputExifIFD.
bool writeTiff(const QString& path, bool le, const ExifList& l)
{
    // The second letter of the mode fixes the byte order of the file, "l" for little-endian and
    // "b" for big-endian, whatever the host uses.
    TIFF* tif = TiffClientIo::openPath(QFile::encodeName(path).constData(), le ? "wl" : "wb");
    if (!tif)
        return false;
    // The codec refuses to set a tag it does not know, and merged definitions belong to one
    // handle, so this has to be done for each new file before its metadata is written.
    TIFFMergeFieldInfo(tif, xtiffFieldInfo, xtiffFieldInfoCount);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_MAKE, "Cam");
    // This runs while the main directory is still open, so the pointers to the new directories can
    // still be set; the directory itself is written on closing. The result is kept rather than
    // returned at once, so the image is completed even when the metadata fails.
    const bool ok = l.outputExifIFD(tif);
    unsigned char row[2] = {1, 2};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFWriteScanline(tif, row, 1, 0);
    TIFFClose(tif);
    return ok;
}

// A file that cannot be opened gives an empty array, for which entriesAt in turn returns an empty
// map.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Entries of a directory as stored: tag -> (type, count, value bytes with numbers in host order).
struct Entry {
    int type = 0;
    int count = 0;
    QByteArray bytes;
};
// The bytes are decoded here without the codec or Tiffer, so a mistake shared by a writer and its
// reader cannot hide. An entry whose value would reach past the end of the file is left out, and a
// repeated tag keeps its last entry.
std::map<int, Entry> entriesAt(const QByteArray& file, quint32 offset, bool le)
{
    std::map<int, Entry> out;
    const uchar* p = reinterpret_cast<const uchar*>(file.constData());
    auto u16 = [&](quint32 at) { return le ? qFromLittleEndian<quint16>(p + at) : qFromBigEndian<quint16>(p + at); };
    auto u32 = [&](quint32 at) { return le ? qFromLittleEndian<quint32>(p + at) : qFromBigEndian<quint32>(p + at); };
    // Bytes per value, indexed by TIFF type: 3 (SHORT) takes 2 and 5 (RATIONAL) takes 8. Types
    // from 13 on count as width 0 and get no bytes.
    static const int widths[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    if (offset + 2 > quint32(file.size()))
        return out;
    const int n = u16(offset);
    for (int i = 0; i < n; ++i) {
        // Entries are 12 bytes each and follow the 2-byte count, so in a directory at offset 8 the
        // second one (i = 1) starts at 22.
        const quint32 e = offset + 2 + 12 * quint32(i);
        Entry entry;
        entry.type = u16(e + 2);
        entry.count = int(u32(e + 4));
        const int width = entry.type < 13 ? widths[entry.type] : 0;
        const int size = width * entry.count;
        // A value of up to four bytes sits in the entry's last field; for a larger one that field
        // holds its offset. A text of 4 bytes is read in place, a rational's 8 bytes are looked
        // up.
        const quint32 at = size <= 4 ? e + 8 : u32(e + 8);
        if (at + quint32(size) > quint32(file.size()))
            continue;
        const int unit = width == 8 ? 4 : width; // rationals: two 32-bit words
        // The step is never zero, even for an unknown type whose width is 0.
        for (int k = 0; k < size; k += std::max(unit, 1)) {
            if (unit == 2) {
                const quint16 v = u16(at + quint32(k));
                entry.bytes.append(reinterpret_cast<const char*>(&v), 2);
            } else if (unit == 4) {
                const quint32 v = u32(at + quint32(k));
                entry.bytes.append(reinterpret_cast<const char*>(&v), 4);
            } else {
                entry.bytes.append(char(p[at + quint32(k)]));
            }
        }
        out[u16(e)] = entry;
    }
    return out;
}

// Picks the 32-bit number at index i, already in host order. For rationals, number r has its
// numerator at index 2r and its denominator at 2r + 1. Nothing checks the length, so the caller
// must know that the entry holds that many bytes; memcpy avoids any demand on alignment.
quint32 word(const QByteArray& b, int i)
{
    quint32 v;
    std::memcpy(&v, b.constData() + 4 * i, 4);
    return v;
}

// The parameter is the byte order, true for little-endian. The tables are built once for the
// suite, while each test gets its own temporary directory, which is removed with the fixture.
class ExifOutput : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }
    QTemporaryDir dir;
};

TEST_P(ExifOutput, DirectoriesKeepTypesCountsAndExactRationals)
{
    const bool le = GetParam();
    ExifList l;
    fill(l);
    const QString path = dir.filePath(QStringLiteral("out.tif"));
    ASSERT_TRUE(writeTiff(path, le, l));
    const QByteArray file = readAll(path);
    ASSERT_EQ(file.left(2), le ? QByteArray("II") : QByteArray("MM"));

    // QBuffer wants an array it may change, so Tiffer works on a copy and the original stays for
    // the raw decoding below.
    QByteArray copy = file;
    QBuffer device(&copy);
    Tiffer tiffer(device, 0);
    ITiffer::IIfdBase* first = tiffer.getIfd(0);
    // The directory is parsed before its values are asked for.
    first->parse({}, true);
    const quint32 exifAt = first->value(34665).toUInt(), gpsAt = first->value(34853).toUInt();
    // No directory can lie at offset 0, where the file header is, so zero here means that a
    // pointer was not written.
    ASSERT_NE(exifAt, 0u);
    ASSERT_NE(gpsAt, 0u);

    auto exif = entriesAt(file, exifAt, le);
    // Tag, then type and count. Counts of ASCII values include the closing zero: "Cam" takes 4 and
    // a date of 19 characters takes 20. Tags 306 and 37520 are not set by fill; they hold the time
    // of writing.
    const std::map<int, std::pair<int, int>> types = {
        {34855, {TIFF_SHORT, 1}}, {41495, {TIFF_BYTE, 1}}, {41990, {TIFF_SHORT, 1}}, {271, {TIFF_ASCII, 4}},
        {306, {TIFF_ASCII, 20}}, {37520, {TIFF_ASCII, 4}}, {36867, {TIFF_ASCII, 20}}, {33434, {TIFF_RATIONAL, 1}},
        {33437, {TIFF_RATIONAL, 1}}, {37380, {TIFF_SRATIONAL, 1}}, {37386, {TIFF_RATIONAL, 1}}};
    for (const auto& [tag, tc] : types) {
        ASSERT_TRUE(exif.count(tag)) << tag;
        EXPECT_EQ(exif[tag].type, tc.first) << tag;
        EXPECT_EQ(exif[tag].count, tc.second) << tag;
    }
    EXPECT_EQ(exif.count(37381), 0u); // not in the list: not written
    EXPECT_EQ(uchar(exif[41495].bytes[0]), 2);
    quint16 scene;
    std::memcpy(&scene, exif[41990].bytes.constData(), 2);
    EXPECT_EQ(scene, 2); // SceneCaptureType wins over the capture option
    EXPECT_EQ(word(exif[33434].bytes, 0), 1u);
    EXPECT_EQ(word(exif[33434].bytes, 1), 250u);
    EXPECT_EQ(word(exif[33437].bytes, 0), 28u);
    EXPECT_EQ(word(exif[33437].bytes, 1), 10u);
    // The numerator is stored as a 32-bit pattern, so it is cast back to a signed number before it
    // is compared with -2.
    EXPECT_EQ(qint32(word(exif[37380].bytes, 0)), -2);
    EXPECT_EQ(word(exif[37380].bytes, 1), 3u);

    auto gps = entriesAt(file, gpsAt, le);
    EXPECT_EQ(gps[0].type, TIFF_BYTE);
    // The explicit length is needed because the expected bytes contain zeros, at which a plain
    // literal would end.
    EXPECT_EQ(gps[0].bytes, QByteArray("\x02\x02\x00\x00", 4));
    EXPECT_EQ(gps[2].count, 3);
    // Three rationals as numerator and denominator pairs: degrees, minutes and seconds. 3049/100
    // must arrive as it was given, not recalculated from 30.49.
    const quint32 lat[] = {48, 1, 51, 1, 3049, 100};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(word(gps[2].bytes, i), lat[i]);
    EXPECT_EQ(gps[5].bytes, QByteArray("\x01", 1));
    EXPECT_EQ(word(gps[6].bytes, 0), 0u); // 12/0 becomes 0/1
    EXPECT_EQ(word(gps[6].bytes, 1), 1u);
    // Fractional seconds go into one rational in thousandths, so 09.250 becomes 9 * 1000 + 250
    // over 1000.
    const quint32 time[] = {14, 1, 5, 1, 9250, 1000};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(word(gps[7].bytes, i), time[i]);
    // Undefined texts: their bytes with their length; four bytes or fewer stay in the entry.
    EXPECT_EQ(gps[27].type, TIFF_UNDEFINED);
    EXPECT_EQ(gps[27].bytes, QByteArray("GPS"));
    EXPECT_EQ(gps[28].bytes, QByteArray("Somewhere far"));
    EXPECT_EQ(gps.count(10), 0u); // the measure mode is not a text option
}

// Each number and text option of the EXIF directory lands at its own tag, as SHORT or ASCII.
TEST_P(ExifOutput, EveryShortAndTextOptionHasItsOwnTag)
{
    const bool le = GetParam();
    // TIFFTAG_CAPT can be tested at tag 41990 here because TIFFTAG_SCENECAPTURETYPE, which would
    // win over it, is not set.
    const std::pair<int, const char*> shorts[] = {
        {34850, "TIFFTAG_EXPOSUREPROGRAM"}, {37383, "TIFFTAG_METERINGMODE"}, {37384, "TIFFTAG_LIGHT"},
        {41488, "TIFFTAG_FOCALUNIT"}, {41986, "TIFFTAG_EXPMODE"}, {41987, "TIFFTAG_WBMODE"},
        {41989, "TIFFTAG_FL35"}, {41990, "TIFFTAG_CAPT"}, {41992, "TIFFTAG_CONT"}, {41993, "TIFFTAG_SAT"},
        {41994, "TIFFTAG_SHARP"}, {41996, "TIFFTAG_DIST"}, {37385, "TIFFTAG_FLASH"}, {34855, "TIFFTAG_ISO"}};
    const std::pair<int, const char*> texts[] = {{271, "TIFFTAG_MAKE"}, {272, "TIFFTAG_MODEL"},
                                                 {270, "TIFFTAG_IMAGEDESCRIPTION"}, {33432, "TIFFTAG_COPYRIGHT"}};
    ExifList l;
    // The numbers count up from 11 and each text names its own tag, so two options written to each
    // other's place cannot pass.
    int value = 11;
    for (const auto& [tag, name] : shorts)
        ASSERT_TRUE(l.setInt(QString::fromLatin1(name), 0, value++)) << name;
    for (const auto& [tag, name] : texts)
        ASSERT_TRUE(l.setString(QString::fromLatin1(name), 0, QStringLiteral("text of %1").arg(tag))) << name;
    const QString path = dir.filePath(QStringLiteral("tags.tif"));
    ASSERT_TRUE(writeTiff(path, le, l));
    const QByteArray file = readAll(path);
    QByteArray copy = file;
    QBuffer device(&copy);
    Tiffer tiffer(device, 0);
    ITiffer::IIfdBase* first = tiffer.getIfd(0);
    first->parse({}, true);
    auto exif = entriesAt(file, first->value(34665).toUInt(), le);
    // The counter starts again, so this loop must walk the options in the same order as the one
    // that set them.
    value = 11;
    for (const auto& [tag, name] : shorts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exif.count(tag));
        EXPECT_EQ(exif[tag].type, TIFF_SHORT);
        EXPECT_EQ(exif[tag].count, 1);
        quint16 v = 0;
        std::memcpy(&v, exif[tag].bytes.constData(), 2);
        EXPECT_EQ(v, value++);
    }
    for (const auto& [tag, name] : texts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(exif.count(tag));
        EXPECT_EQ(exif[tag].type, TIFF_ASCII);
        // The zero that closes an ASCII value is part of the stored bytes, so it is added to the
        // expected text.
        EXPECT_EQ(exif[tag].bytes, QStringLiteral("text of %1").arg(tag).toLatin1() + '\0');
    }
}

TEST_P(ExifOutput, CodecExiv2AndOwnLoadersReadItBack)
{
    const bool le = GetParam();
    ExifList l;
    fill(l);
    const QString path = dir.filePath(QStringLiteral("back.tif"));
    ASSERT_TRUE(writeTiff(path, le, l));

    // The codec's own EXIF and GPS directory readers.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    // The codec writes these offsets through the pointer as 64-bit numbers, and a variadic call
    // would not notice a narrower variable. Both are fetched now because reading the EXIF
    // directory replaces the fields the handle currently holds.
    uint64_t exifAt = 0, gpsAt = 0;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifAt));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_GPSIFD, &gpsAt));
    ASSERT_TRUE(TIFFReadEXIFDirectory(tif, exifAt));
    float exposure = 0; // the codec keeps this rational in single precision
    // TIFFGetField cannot check the type of the variable behind its pointer. This makes sure the
    // codec will write four bytes before it is handed the address of a float.
    ASSERT_EQ(TIFFFieldSetGetSize(TIFFFindField(tif, EXIFTAG_EXPOSURETIME, TIFF_ANY)), 4);
    ASSERT_TRUE(TIFFGetField(tif, EXIFTAG_EXPOSURETIME, &exposure));
    EXPECT_EQ(exposure, 0.004f);
    char* original = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, EXIFTAG_DATETIMEORIGINAL, &original));
    EXPECT_STREQ(original, "2024:05:06 10:11:12");
    ASSERT_TRUE(TIFFReadGPSDirectory(tif, gpsAt));
    // The text belongs to the handle, so it is compared before TIFFClose.
    char* ref = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, GPSTAG_LATITUDEREF, &ref));
    EXPECT_STREQ(ref, "N");
    TIFFClose(tif);

    // exiv2.
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData& data = image->exifData();
    // A missing key gives -999/-999, a value no expectation uses, so the test fails cleanly
    // instead of reading through the end iterator.
    auto rational = [&](const char* key, long i = 0) {
        auto it = data.findKey(Exiv2::ExifKey(key));
        return it == data.end() ? Exiv2::Rational(-999, -999) : it->toRational(i);
    };
    EXPECT_EQ(rational("Exif.Photo.ExposureTime"), Exiv2::Rational(1, 250));
    EXPECT_EQ(rational("Exif.Photo.FNumber"), Exiv2::Rational(28, 10));
    EXPECT_EQ(rational("Exif.Photo.ExposureBiasValue"), Exiv2::Rational(-2, 3));
    EXPECT_EQ(rational("Exif.GPSInfo.GPSLatitude", 2), Exiv2::Rational(3049, 100));
    EXPECT_EQ(rational("Exif.GPSInfo.GPSTimeStamp", 2), Exiv2::Rational(9250, 1000));
    EXPECT_EQ(data["Exif.Photo.DateTimeOriginal"].toString(), "2024:05:06 10:11:12");
    EXPECT_EQ(data["Exif.GPSInfo.GPSLatitudeRef"].toString(), "N");

    // The loaders over the codec and over the library's own reader.
    for (int way = 0; way < 2; ++way) {
        // A new list for each way keeps the second loader from passing on values the first one
        // left behind. Way 0 opens the file by its path and reports success as 0; way 1 reads
        // through a Tiffer over an open file.
        ExifList back;
        if (way == 0) {
            BString p(path);
            ASSERT_EQ(back.loadExif(p), 0);
        } else {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            Tiffer tiffer(f, 0);
            back.loadExif(tiffer);
        }
        SCOPED_TRACE(way);
        EXPECT_EQ(text(back, "TIFFTAG_EXPOSEURETIMERAT"), QStringLiteral("1/250"));
        // Still 28/10 and not 14/5: the loaders hand back the stored pair without reducing it.
        EXPECT_EQ(text(back, "TIFFTAG_FNUMBERRAT"), QStringLiteral("28/10"));
        EXPECT_EQ(text(back, "TIFFTAG_EXPOSUREBIASRAT"), QStringLiteral("-2/3"));
        EXPECT_EQ(text(back, "TIFFTAG_ORIGINALDATETIME"), QStringLiteral("2024:05:06 10:11:12"));
        EXPECT_EQ(text(back, "TIFFTAG_SUBSECTIMEORIGINAL"), QStringLiteral("25"));
        EXPECT_EQ(text(back, "GPSLatitudeRAT"), QStringLiteral("48/1,51/1,3049/100"));
        // The three rationals turn back into the original text, with 9250/1000 giving "09.250",
        // padding and thousandths included.
        EXPECT_EQ(text(back, "GPSTimeStamp"), QStringLiteral("14:05:09.250"));
        EXPECT_EQ(text(back, "GPSDateStamp"), QStringLiteral("2024:05:06"));
        bool found = false;
        EXPECT_EQ(back.getInt(QStringLiteral("TIFFTAG_ISO"), 0, found), 400);
    }
}

// Runs each test of the suite twice, once for each byte order.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifOutput, ::testing::Bool());

// These rules do not depend on the byte order, so the files are all little-endian and the tests
// run once.
class ExifOutputRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }
    QTemporaryDir dir;
    // Writes the list to a new file and returns the entries of the directory that the given
    // pointer tag leads to: 34665 for EXIF, 34853 for GPS. An empty map means that the pointer is
    // absent. The file's bytes are handed out as well when fileOut is given.
    std::map<int, Entry> written(const ExifList& l, int pointer, QByteArray* fileOut = nullptr)
    {
        const QString path = dir.filePath(QStringLiteral("r%1.tif").arg(++n));
        EXPECT_TRUE(writeTiff(path, true, l));
        QByteArray file = readAll(path);
        if (fileOut)
            *fileOut = file;
        QBuffer device(&file);
        Tiffer tiffer(device, 0);
        tiffer.getIfd(0)->parse({}, true);
        const quint32 at = tiffer.getIfd(0)->value(quint16(pointer)).toUInt();
        return at ? entriesAt(file, at, true) : std::map<int, Entry>();
    }
    // Numbers the files of one test, so repeated calls of written never reuse a name.
    int n = 0;
};

TEST_F(ExifOutputRules, EmptyListStillGetsTimeOfWriting)
{
    ExifList l;
    QByteArray file;
    // The two entries are the date and its sub-second part, taken at the time of writing. Their
    // counts include the closing zero, 19 + 1 and 3 + 1. A GPS directory has no such default and
    // is not created.
    auto exif = written(l, 34665, &file);
    ASSERT_EQ(exif.size(), 2u);
    EXPECT_EQ(exif[306].count, 20);
    EXPECT_EQ(exif[37520].count, 4);
    EXPECT_EQ(written(l, 34853).size(), 0u);
}

TEST_F(ExifOutputRules, RationalWriterTakesOnlyOneSlash)
{
    ExifList l;
    l.setDouble(QStringLiteral("TIFFTAG_FNUMBER"), 0, 2.8);
    // With two slashes the text is no fraction, so the writer has to fall back on the double set
    // above.
    l.setString(QStringLiteral("TIFFTAG_FNUMBERRAT"), 0, QStringLiteral("5/2/1"));
    auto exif = written(l, 34665);
    // Only the quotient is compared, because the fraction made from the double 2.8 may be any
    // close pair. The check that the numerator is not 5 rules out a partly read text.
    const double q = double(word(exif[33437].bytes, 0)) / double(word(exif[33437].bytes, 1));
    EXPECT_NEAR(q, 2.8, 1e-6);
    EXPECT_NE(word(exif[33437].bytes, 0), 5u);
}

TEST_F(ExifOutputRules, GpsNeedsBothCoordinatesAndThreeTimeParts)
{
    ExifList l;
    // A latitude alone is not enough: not just the tag but the whole GPS directory is left out.
    l.setString(QStringLiteral("GPSLatitudeRAT"), 0, QStringLiteral("48/1,51/1,2436/100"));
    EXPECT_EQ(written(l, 34853).size(), 0u);

    // The parts are read one by one: "2" without a slash gets the denominator 1, and the
    // unreadable numerator in "x/1" counts as 0. The entry therefore always has three rationals
    // here.
    l.setString(QStringLiteral("GPSLongitudeRAT"), 0, QStringLiteral("2,21/1,x/1"));
    // Two parts are no time of day, so only the time stamp is dropped while the coordinates are
    // still written.
    l.setString(QStringLiteral("GPSTimeStamp"), 0, QStringLiteral("14:05"));
    auto gps = written(l, 34853);
    EXPECT_EQ(gps.count(7), 0u);
    const quint32 lon[] = {2, 1, 21, 1, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(word(gps[4].bytes, i), lon[i]);

    l.setString(QStringLiteral("GPSTimeStamp"), 0, QStringLiteral("14:05:09"));
    gps = written(l, 34853);
    // Without a fraction the seconds keep the denominator 1; thousandths appear only when the text
    // has them.
    const quint32 time[] = {14, 1, 5, 1, 9, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(word(gps[7].bytes, i), time[i]);
}

// The time stamp and coordinates come from the photo's own metadata: every part is written inside
// its range (a time of day; a rational's 32 bits), whatever number or text the list holds.
TEST_F(ExifOutputRules, TimeStampAndRationalPartsAreHeldToTheirRanges)
{
    // One negative number, zero, one too large for any integer type, the largest int, a text that
    // some parsers take for a number, and one that is no number.
    const char* const values[] = {"-1", "0", "1e30", "2147483647", "nan", "x"};
    // The result expected for a part of the time: the two huge values stop at the part's upper
    // limit, and all the others, the negative one included, give 0.
    auto atMost = [](const char* v, quint32 most) -> quint32 {
        const QString t = QString::fromLatin1(v);
        return t == "1e30" || t == "2147483647" ? most : 0;
    };
    ExifList l;
    l.setString(QStringLiteral("GPSLongitudeRAT"), 0, QStringLiteral("2/1,21/1,0/1"));
    // Hours, minutes, seconds; then whole seconds and thousandths of a fractional second.
    const struct {
        const char* format;
        quint32 most;
        int word;
        quint32 scale;
        quint32 rest;
    } parts[] = {
        {"%1:05:09", 23, 0, 1, 0},       {"14:%1:09", 59, 2, 1, 0},       {"14:05:%1", 60, 4, 1, 0},
        {"14:05:%1.250", 60, 4, 1000, 250}, {"14:05:09.%1", 999, 4, 1, 9000},
    };
    for (const auto& part : parts) {
        for (const char* v : values) {
            const QString stamp = QString::fromLatin1(part.format).arg(QString::fromLatin1(v));
            SCOPED_TRACE(stamp.toStdString());
            l.setString(QStringLiteral("GPSLatitudeRAT"), 0, QStringLiteral("48/1,51/1,3049/100"));
            l.setString(QStringLiteral("GPSTimeStamp"), 0, stamp);
            auto gps = written(l, 34853);
            ASSERT_EQ(gps[7].bytes.size(), 24);
            EXPECT_EQ(word(gps[7].bytes, part.word), atMost(v, part.most) * part.scale + part.rest);
            EXPECT_LE(word(gps[7].bytes, 0), 23u);
            EXPECT_LE(word(gps[7].bytes, 2), 59u);
            // Seconds may reach 60 and thousandths 999, so the quotient can be 60.999 but must
            // stay under 61.
            EXPECT_LE(double(word(gps[7].bytes, 4)) / double(word(gps[7].bytes, 5)), 61.0);
        }
    }
    l.setString(QStringLiteral("GPSTimeStamp"), 0, QStringLiteral("14:05:09"));
    for (const char* v : values) {
        SCOPED_TRACE(v);
        const QString t = QString::fromLatin1(v);
        // Coordinates have only the limit of 32 bits: 1e30 stops at 4294967295, and 2147483647
        // passes unchanged. Here -1 also comes out as 4294967295, unlike in the time stamp, where
        // it becomes 0.
        const quint32 numerator = t == "-1" ? 4294967295u : t == "1e30" ? 4294967295u : t == "2147483647" ? 2147483647u : 0;
        l.setString(QStringLiteral("GPSLatitudeRAT"), 0, QStringLiteral("48/1,51/1,%1/100").arg(t));
        auto gps = written(l, 34853);
        ASSERT_EQ(gps[2].bytes.size(), 24);
        EXPECT_EQ(word(gps[2].bytes, 4), numerator);
        EXPECT_EQ(word(gps[2].bytes, 5), 100u);

        // The same texts now stand in the denominator and are read in the same way, so the
        // expected numerator from above serves again. Those that read as 0 would make a division
        // by zero, and the whole part becomes 0/1 instead of 30/0.
        l.setString(QStringLiteral("GPSLatitudeRAT"), 0, QStringLiteral("48/1,51/1,30/%1").arg(t));
        gps = written(l, 34853);
        ASSERT_EQ(gps[2].bytes.size(), 24);
        const bool zero = numerator == 0;
        EXPECT_EQ(word(gps[2].bytes, 4), zero ? 0u : 30u);
        EXPECT_EQ(word(gps[2].bytes, 5), zero ? 1u : numerator);
    }
}

TEST_F(ExifOutputRules, WritersRefuseMissingHandleNameOrValue)
{
    DebugLines lines;
    ExifList l;
    // The value exists in the list, so the refusals that follow can only come from the missing
    // handle or name.
    l.setString(QStringLiteral("GPSLatitudeRAT"), 0, QStringLiteral("1/1"));
    EXPECT_FALSE(l.writeTiffRationalArrayTag(nullptr, 2, "GPSLatitudeRAT", l));
    // The pointer is not null but no real handle either. The call has to return before it touches
    // the handle, so the order of checks inside the writer matters.
    EXPECT_FALSE(l.writeTiffRationalArrayTag(reinterpret_cast<TIFF*>(&l), 2, nullptr, l));
    EXPECT_FALSE(l.writeExifGPSTimeStamp(nullptr, 7, "GPSTimeStamp", l));
    EXPECT_FALSE(l.writeExifGPSTimeStamp(reinterpret_cast<TIFF*>(&l), 7, nullptr, l));
    EXPECT_EQ(lines.count(QStringLiteral("ExifList::writeTiffRationalArrayTag() - NULL tiff pointer")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("ExifList::writeTiffRationalArrayTag() - NULL tag name")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("ExifList::writeExifGPSTimeStamp() - NULL tiff pointer")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("ExifList::writeExifGPSTimeStamp() - NULL tag name")), 1);
    EXPECT_FALSE(l.writeTiffStringTag(reinterpret_cast<TIFF*>(&l), 271, "TIFFTAG_MAKE", l)); // not held
    EXPECT_FALSE(l.writeTiffUShortTag(nullptr, 34855, "TIFFTAG_ISO", l));
}

TEST_F(ExifOutputRules, NoFreeMemoryFileLeavesTheOutputAlone)
{
    // Memory files are opened until none is left, and their numbers are kept so that all can be
    // released again. The directories are built in such a file, so outputExifIFD must then fail.
    std::vector<long> held;
    for (long fd; (fd = mfs_open(nullptr, 0, 0, "w")) >= 0;)
        held.push_back(fd);
    const QString path = dir.filePath(QStringLiteral("full.tif"));
    DebugLines lines;
    ExifList l;
    EXPECT_FALSE(writeTiff(path, true, l));
    EXPECT_EQ(lines.count(QStringLiteral("ExifList::outputExifIFD() - mfs_open failed")), 1);
    // The memory files are shared by the whole process; without this, later tests could not open
    // one.
    for (long fd : held) {
        mfs_close(fd);
        mfs_destroy(fd, true);
    }
    QByteArray file = readAll(path);
    QBuffer device(&file);
    Tiffer tiffer(device, 0);
    tiffer.getIfd(0)->parse({}, true);
    // The output is still a readable TIFF, and it has no EXIF pointer that would lead to a
    // directory never written.
    EXPECT_FALSE(tiffer.getIfd(0)->contains(34665));
}

TEST(ExifOffsets, FixOffsetsMovesOnlyValuesOutsideTheEntry)
{
    buildMetadataTables();
    struct Case {
        quint16 type;
        quint32 count;
        bool moved;
    };
    // A value moves when count times width exceeds four bytes: two SHORTs fill the entry exactly
    // and stay, three need 6 bytes and move. The unknown type 99 is treated as lying outside the
    // entry.
    const Case cases[] = {{TIFF_BYTE, 4, false},      {TIFF_BYTE, 5, true},  {TIFF_ASCII, 4, false},
                          {TIFF_SHORT, 2, false},     {TIFF_SHORT, 3, true}, {TIFF_LONG, 1, false},
                          {TIFF_LONG, 2, true},       {TIFF_RATIONAL, 1, true}, {TIFF_SRATIONAL, 1, true},
                          {TIFF_UNDEFINED, 4, false}, {TIFF_UNDEFINED, 5, true}, {TIFF_SSHORT, 2, false},
                          {TIFF_SLONG, 1, false},     {TIFF_FLOAT, 1, false}, {TIFF_DOUBLE, 1, true},
                          {TIFF_SBYTE, 4, false},     {99, 1, true}};
    ExifList l;
    for (bool le : {true, false}) {
        for (const Case& c : cases) {
            QByteArray b = le ? QByteArray("II*\0\x08\0\0\0", 8) : QByteArray("MM\0*\0\0\0\x08", 8);
            // These lambdas build numbers byte by byte in the order of the file, so the test does
            // not depend on the host.
            auto n16 = [&](quint16 v) { return le ? QByteArray(1, char(v & 0xFF)) + char(v >> 8) : QByteArray(1, char(v >> 8)) + char(v & 0xFF); };
            auto n32 = [&](quint32 v) { return n16(le ? quint16(v) : quint16(v >> 16)) + n16(le ? quint16(v >> 16) : quint16(v)); };
            // One directory behind the 8-byte header: its count is at 8, the entry at 10 with the
            // value field at 18, and the next-directory word at 22. The value 26 is the end of the
            // buffer, so adding the base 1000 gives 1026 when it is taken as an offset.
            b += n16(1) + n16(0x100) + n16(c.type) + n32(c.count) + n32(26) + n32(0);
            l.tiffFixOffsets(reinterpret_cast<uchar*>(b.data()), b.size(), 1000);
            EXPECT_EQ(b.mid(18, 4), n32(c.moved ? 1026 : 26)) << c.type << " " << c.count;
            EXPECT_EQ(b.mid(22, 4), n32(0)); // the next-directory word stays
        }
    }
    // The count promises one entry but the buffer ends right behind it. Nothing may be changed or
    // read past the end.
    QByteArray shortBuffer("II*\0\x08\0\0\0\x01\0", 10);
    l.tiffFixOffsets(reinterpret_cast<uchar*>(shortBuffer.data()), shortBuffer.size(), 5);
    EXPECT_EQ(shortBuffer, QByteArray("II*\0\x08\0\0\0\x01\0", 10));
}

TEST(ExifOffsets, FixExifRewritesThePointerEntry)
{
    buildMetadataTables();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.tif"));
    ExifList l;
    // Even an empty list gets an EXIF directory with the time of writing, so there is a pointer to
    // rewrite.
    ASSERT_TRUE(writeTiff(path, false, l));
    QFile file0(path);
    // The codec's handle is opened for reading only, yet the pointer is changed in the file. The
    // device below it must therefore be writable.
    ASSERT_TRUE(file0.open(QIODevice::ReadWrite));
    TIFF* tif = TiffClientIo::openQFile(&file0, "p", "r");
    ASSERT_NE(tif, nullptr);
    // Four different bytes in a big-endian file, so a pointer written in the wrong order would
    // read back as another number.
    EXPECT_TRUE(l.tiffFixExif(tif, 0x01020304));
    // The handle works on file0, so it is closed first.
    TIFFClose(tif);
    file0.close();
    QByteArray file = readAll(path);
    QBuffer device(&file);
    Tiffer tiffer(device, 0);
    tiffer.getIfd(0)->parse({}, true);
    EXPECT_EQ(tiffer.getIfd(0)->value(34665).toUInt(), 0x01020304u);
}

TEST(ExifFieldTable, CustomDefinitions)
{
    EXPECT_EQ(xtiffFieldInfoCount, 105);
    int sceneCapture = 0;
    for (int i = 0; i < xtiffFieldInfoCount; ++i) {
        // 65 is the codec's FIELD_CUSTOM, which stores a tag in the list of custom values instead
        // of a fixed member of the directory.
        EXPECT_EQ(xtiffFieldInfo[i].field_bit, 65);
        EXPECT_EQ(xtiffFieldInfo[i].field_oktochange, 1);
        sceneCapture += xtiffFieldInfo[i].field_tag == 41990 ? 1 : 0;
    }
    // Two options share this tag, so it has two rows; a lookup by tag alone cannot tell them
    // apart.
    EXPECT_EQ(sceneCapture, 2);
    EXPECT_EQ(xtiffFieldInfo[0].field_tag, 33434u);
    EXPECT_STREQ(xtiffFieldInfo[1].field_name, "Intergraph TIFFTAG_FNUMBER");
    EXPECT_EQ(xtiffFieldInfo[45].field_tag, 50706u);
    EXPECT_EQ(xtiffFieldInfo[45].field_readcount, 4);
    EXPECT_EQ(xtiffFieldInfo[104].field_tag, 30u);
    EXPECT_EQ(xtiffFieldInfo[104].field_type, TIFF_SHORT);
    EXPECT_EQ(xtiffFieldInfo[73].field_tag, 34853u);
}

// Each definition of the table, in its order: tag, name, type, counts and whether a count comes
// before the value; a handle the table is merged into knows every GPS tag by the name and type
// of its row (tags 0 to 30 are no tags of the codec's own directory, so each row is taken).
TEST(ExifFieldTable, EveryDefinitionIsThePublishedOne)
{
    // A count that is not fixed by the definition. Rows with passCount 1 expect the caller to give
    // the count before the value, so changing that column alone would make TIFFSetField misread
    // its arguments.
    constexpr int V = TIFF_VARIABLE;
    struct Row {
        unsigned tag;
        const char* name;
        TIFFDataType type;
        int count;
        int passCount;
    };
    // Compared by index with the real table, so the order matters. It is not sorted by tag: 41990
    // comes before 41986 and again after 41989.
    const Row rows[] = {
        {33434, "TIFFTAG_EXPOSEURETIME", TIFF_RATIONAL, V, 1},
        {33437, "Intergraph TIFFTAG_FNUMBER", TIFF_RATIONAL, V, 1},
        {34850, "TIFFTAG_EXPOSUREPROGRAM", TIFF_SHORT, V, 1},
        {34855, "TIFFTAG_ISO", TIFF_SHORT, V, 1},
        {36864, "TIFFTAG_EXIFVERSION", TIFF_BYTE, V, 1},
        {36867, "TIFFTAG_ORIGINALDATETIME", TIFF_ASCII, V, 0},
        {36868, "TIFFTAG_DIGITZEDDATETIME", TIFF_ASCII, V, 0},
        {37121, "TIFFTAG_COMPONENTS", TIFF_BYTE, V, 1},
        {37122, "TIFFTAG_COMPBITPERPIX", TIFF_RATIONAL, V, 1},
        {37377, "TIFFTAG_SHUTTER", TIFF_RATIONAL, V, 1},
        {37378, "TIFFTAG_APERTURE", TIFF_RATIONAL, V, 1},
        {37379, "TIFFTAG_BRIGHTNESS", TIFF_RATIONAL, V, 1},
        {37380, "TIFFTAG_EXPOSUREBIAS", TIFF_SRATIONAL, V, 1},
        {37381, "TIFFTAG_MAXAPERTURE", TIFF_RATIONAL, V, 1},
        {37382, "TIFFTAG_SUBDISTANCE", TIFF_RATIONAL, V, 1},
        {37383, "TIFFTAG_METERINGMODE", TIFF_SHORT, V, 1},
        {37384, "TIFFTAG_LIGHT", TIFF_SHORT, V, 1},
        {37385, "TIFFTAG_FLASH", TIFF_SHORT, V, 1},
        {37386, "TIFFTAG_FOCALLENGTH", TIFF_RATIONAL, V, 1},
        {37500, "TIFFTAG_MAKERDATE", TIFF_UNDEFINED, V, 1},
        {37510, "TIFFTAG_USERCOMMENT", TIFF_BYTE, V, 1},
        {37520, "TIFFTAG_SUBSECTIME", TIFF_ASCII, V, 0},
        {37521, "TIFFTAG_SUBSECTIMEORIGINAL", TIFF_ASCII, V, 0},
        {37522, "TIFFTAG_SUBSECTIMEDIGITIZED", TIFF_ASCII, V, 0},
        {41495, "TIFFTAG_SENSEMETHOD", TIFF_BYTE, V, 1},
        {41729, "TIFFTAG_SCENETYPE", TIFF_BYTE, V, 1},
        {41990, "TIFFTAG_SCENECAPTURETYPE", TIFF_SHORT, V, 1},
        {41986, "TIFFTAG_EXPMODE", TIFF_SHORT, V, 1},
        {41987, "TIFFTAG_WBMODE", TIFF_SHORT, V, 1},
        {41989, "TIFFTAG_FL35", TIFF_SHORT, V, 1},
        {41990, "TIFFTAG_CAPT", TIFF_SHORT, V, 1},
        {41992, "TIFFTAG_CONT", TIFF_SHORT, V, 1},
        {41993, "TIFFTAG_SAT", TIFF_SHORT, V, 1},
        {41994, "TIFFTAG_SHARP", TIFF_SHORT, V, 1},
        {41996, "TIFFTAG_DIST", TIFF_SHORT, V, 1},
        {40960, "TIFFTAG_FLASHPIXVER", TIFF_UNDEFINED, V, 1},
        {40961, "TIFFTAG_COLORSPACE", TIFF_SHORT, V, 1},
        {40962, "TIFFTAG_EWIDTH", TIFF_SHORT, V, 1},
        {40963, "TIFFTAG_EHEIGHT", TIFF_SHORT, V, 1},
        {40964, "TIFFTAG_SOUNDSFILE", TIFF_ASCII, V, 0},
        {40965, "TIFFTAG_IMAGEFILE", TIFF_LONG, V, 0},
        {41486, "TIFFTAG_FOCALX", TIFF_RATIONAL, V, 1},
        {41487, "TIFFTAG_FOCALY", TIFF_RATIONAL, V, 1},
        {41488, "TIFFTAG_FOCALUNIT", TIFF_SHORT, V, 1},
        {34665, "TIFFTAG_EXIFOFFSET", TIFF_LONG, V, 1},
        {50706, "DNGVersion", TIFF_BYTE, 4, 1},
        {50708, "DNG_UniqueCameraModel", TIFF_ASCII, V, 0},
        {50713, "DNG_BlackLevelRepeatDim", TIFF_SHORT, 2, 0},
        {50714, "DNG_BlackLevel", TIFF_RATIONAL, V, 1},
        {50721, "DNG_ColorMatrix1", TIFF_SRATIONAL, V, 1},
        {50778, "DNG_CalibrationIlluminant1", TIFF_SHORT, 1, 0},
        {50779, "DNG_CalibrationIlluminant2", TIFF_SHORT, 1, 0},
        {50717, "DNG_WhiteLevel", TIFF_SHORT, 1, 0},
        {50719, "DNG_DefaultCropOrigin", TIFF_RATIONAL, 2, 0},
        {50720, "DNG_DefaultCropSize", TIFF_RATIONAL, 2, 0},
        {50728, "DNG_AsShotNeutral", TIFF_RATIONAL, 3, 0},
        {50730, "DNG_BaselineExposure", TIFF_SRATIONAL, 1, 0},
        {50731, "DNG_BaselineNoise", TIFF_RATIONAL, 1, 0},
        {50732, "DNG_BaselineSharpness", TIFF_RATIONAL, 1, 0},
        {50733, "DNG_BayerGreenSplit", TIFF_LONG, 1, 0},
        {50734, "DNG_LinearResponseLimit", TIFF_RATIONAL, 1, 0},
        {50735, "DNG_CameraSerialNumber", TIFF_ASCII, V, 0},
        {50736, "DNG_LensInfo", TIFF_RATIONAL, 4, 0},
        {50738, "DNG_AntiAliasStrength", TIFF_RATIONAL, 1, 0},
        {50739, "DNG_ShadowScale", TIFF_RATIONAL, 1, 0},
        {50740, "DNG_DNGPrivateData", TIFF_BYTE, V, 1},
        {50741, "DNG_MakerNoteSafety", TIFF_SHORT, V, 0},
        {50781, "DNG_RawDataUniqueID", TIFF_BYTE, 16, 0},
        {50827, "DNG_OriginalRawFileName", TIFF_ASCII, V, 0},
        {50828, "DNG_OriginalRawFileData", TIFF_UNDEFINED, V, 1},
        {50829, "DNG_ActiveArea", TIFF_LONG, 4, 0},
        {33422, "CFAPattern", TIFF_BYTE, V, 1},
        {33421, "CFARepeatPatternDim", TIFF_SHORT, 2, 1},
        {34853, "TIFFTAG_GPSOFFSET", TIFF_LONG, V, 1},
        {0, "GPSVersionID", TIFF_BYTE, V, 1},
        {1, "GPSLatitudeRef", TIFF_ASCII, V, 0},
        {2, "GPSLatitude", TIFF_RATIONAL, V, 1},
        {3, "GPSLongitudeRef", TIFF_ASCII, V, 0},
        {4, "GPSLongitude", TIFF_RATIONAL, V, 1},
        {5, "GPSAltitudeRef", TIFF_BYTE, V, 1},
        {6, "GPSAltitude", TIFF_RATIONAL, V, 1},
        {7, "GPSTimeStamp", TIFF_RATIONAL, V, 1},
        {8, "GPSSatellites", TIFF_ASCII, V, 0},
        {9, "GPSStatus", TIFF_ASCII, V, 0},
        {10, "GPSMeasureMode", TIFF_ASCII, V, 0},
        {11, "GPSDOP", TIFF_RATIONAL, V, 1},
        {12, "GPSSpeedRef", TIFF_ASCII, V, 0},
        {13, "GPSSpeed", TIFF_RATIONAL, V, 1},
        {14, "GPSTrackRef", TIFF_ASCII, V, 0},
        {15, "GPSTrack", TIFF_RATIONAL, V, 1},
        {16, "GPSImgDirectionRef", TIFF_ASCII, V, 0},
        {17, "GPSImgDirection", TIFF_RATIONAL, V, 1},
        {18, "GPSMapDatum", TIFF_ASCII, V, 0},
        {19, "GPSDestLatitudeRef", TIFF_ASCII, V, 0},
        {20, "GPSDestLatitude", TIFF_RATIONAL, V, 1},
        {21, "GPSDestLongitudeRef", TIFF_ASCII, V, 0},
        {22, "GPSDestLongitude", TIFF_RATIONAL, V, 1},
        {23, "GPSDestBearingRef", TIFF_ASCII, V, 0},
        {24, "GPSDestBearing", TIFF_RATIONAL, V, 1},
        {25, "GPSDestDistanceRef", TIFF_ASCII, V, 0},
        {26, "GPSDestDistance", TIFF_RATIONAL, V, 1},
        {27, "GPSProcessingMethod", TIFF_UNDEFINED, V, 1},
        {28, "GPSAreaInformation", TIFF_UNDEFINED, V, 1},
        {29, "GPSDateStamp", TIFF_ASCII, V, 0},
        {30, "GPSDifferential", TIFF_SHORT, V, 1},
    };
    // Stops here when the sizes differ, since the loop indexes both tables with one counter.
    ASSERT_EQ(int(std::size(rows)), xtiffFieldInfoCount);
    for (int i = 0; i < xtiffFieldInfoCount; ++i) {
        const TIFFFieldInfo& f = xtiffFieldInfo[i];
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(f.field_tag, r.tag);
        EXPECT_STREQ(f.field_name, r.name);
        EXPECT_EQ(f.field_type, r.type);
        EXPECT_EQ(f.field_readcount, r.count);
        EXPECT_EQ(f.field_writecount, r.count);
        EXPECT_EQ(int(f.field_passcount), r.passCount);
    }

    const long fd = mfs_open(nullptr, 0, 0, "w");
    ASSERT_GE(fd, 0);
    // A memory file is enough for a handle that only has to answer lookups, so nothing is written
    // to disk.
    TIFF* tif = TIFFMemOpen(int(fd), "GPS", "wl");
    ASSERT_NE(tif, nullptr);
    TIFFMergeFieldInfo(tif, xtiffFieldInfo, xtiffFieldInfoCount);
    int gps = 0;
    for (const Row& r : rows) {
        if (r.tag > 30)
            continue;
        ++gps;
        SCOPED_TRACE(r.name);
        // Asking for any type leaves the choice of definition to the codec, so the type it reports
        // is a real check against the row.
        const TIFFField* known = TIFFFindField(tif, r.tag, TIFF_ANY);
        ASSERT_NE(known, nullptr);
        EXPECT_STREQ(TIFFFieldName(known), r.name);
        EXPECT_EQ(TIFFFieldDataType(known), r.type);
        EXPECT_EQ(TIFFFieldPassCount(known), r.passCount);
    }
    // Tags 0 to 30 make 31 rows; the count shows that none was skipped by the filter above.
    EXPECT_EQ(gps, 31);
    TIFFClose(tif);
    // The handle still uses the memory file while it closes, so the file is destroyed after it.
    mfs_destroy(fd, true);
}

// The JPEG output's way: a big-endian TIFF in a memory file becomes the APP1 "Exif" segment.
TEST(ExifInJpeg, App1SegmentReadsBack)
{
    buildMetadataTables();
    ExifList l;
    fill(l);
    const long fd = mfs_open(nullptr, 0, 0, "w");
    ASSERT_GE(fd, 0);
    TIFF* tif = TIFFMemOpen(int(fd), "JFIF", "wb");
    ASSERT_NE(tif, nullptr);
    TIFFMergeFieldInfo(tif, xtiffFieldInfo, xtiffFieldInfoCount);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_MAKE, "Cam");
    EXPECT_TRUE(l.outputExifIFD(tif));
    unsigned char strip[2] = {0, 0}; // the codec reads no TIFF without a strip
    TIFFWriteScanline(tif, strip, 0, 0);
    // The directory has to be in the memory file before this is mapped; leaving it to TIFFClose
    // would be too late for the copy taken below.
    TIFFWriteDirectory(tif);
    char* base = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(mfs_map(fd, &base, &size), 0);
    // The mapped bytes belong to the memory file, which is destroyed two lines further down, so
    // they are copied now.
    const QByteArray tiff(base, int(size));
    TIFFClose(tif);
    mfs_destroy(fd, true);

    JpegCompressor c;
    c.create();
    std::unique_ptr<IBufferedJpegCompressor> out(c.createAndInitBufferedCompressor());
    c.setImageWidth(8);
    c.setImageHeight(8);
    // Three components and colour space 2, which is RGB in libjpeg, describe the input. They are
    // set before the defaults, which depend on the colour space, and the quality comes after them
    // because the defaults would reset it.
    c.setInputComponents(3);
    c.setInputColorSpace(2);
    c.setDefaults();
    c.setQuality(90, true);
    c.start(true);
    // The identifier is six bytes, "Exif" and two zeros, and needs its explicit length. Offsets in
    // the TIFF count from its own header behind this prefix, so they stay valid inside the
    // segment.
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // libjpeg takes extra markers only after the start of compression and before the first
    // scanline, so this call cannot move.
    jpeg_write_marker(c.codec(), JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.constData()), unsigned(app1.size()));
    // One row of 8 pixels with 3 bytes each, all mid grey; the same row is written 8 times.
    std::vector<unsigned char> row(24, 128);
    for (int y = 0; y < 8; ++y) {
        unsigned char* rows[1] = {row.data()};
        c.writeScanlines(rows, 1);
    }
    c.finish();
    // The size is asked for after finish, when the buffered stream is complete.
    std::vector<unsigned char> jpeg(out->size());
    out->serializeData(jpeg.data());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size()));
    f.close();

    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData& data = image->exifData();
    EXPECT_EQ(data["Exif.Photo.ExposureTime"].toRational(), Exiv2::Rational(1, 250));
    EXPECT_EQ(data["Exif.Photo.ExposureBiasValue"].toRational(), Exiv2::Rational(-2, 3));
    EXPECT_EQ(data["Exif.GPSInfo.GPSLatitude"].toRational(2), Exiv2::Rational(3049, 100));
    EXPECT_EQ(data["Exif.Image.Make"].toString(), "Cam");

    // The segment's TIFF through both loaders.
    const QString tiffPath = dir.filePath(QStringLiteral("app1.tif"));
    QFile t(tiffPath);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(tiff);
    t.close();
    TIFF* codec = TIFFOpen(QFile::encodeName(tiffPath).constData(), "r");
    ASSERT_NE(codec, nullptr);
    // As above, 64-bit offsets, both read before the handle is switched to the EXIF directory.
    uint64_t exifAt = 0, gpsAt = 0;
    ASSERT_TRUE(TIFFGetField(codec, TIFFTAG_EXIFIFD, &exifAt));
    ASSERT_TRUE(TIFFGetField(codec, TIFFTAG_GPSIFD, &gpsAt));
    ASSERT_TRUE(TIFFReadEXIFDirectory(codec, exifAt));
    float exposure = 0;
    ASSERT_TRUE(TIFFGetField(codec, EXIFTAG_EXPOSURETIME, &exposure));
    EXPECT_EQ(exposure, 0.004f);
    ASSERT_TRUE(TIFFReadGPSDirectory(codec, gpsAt));
    char* ref = nullptr;
    ASSERT_TRUE(TIFFGetField(codec, GPSTAG_LATITUDEREF, &ref));
    EXPECT_STREQ(ref, "N");
    TIFFClose(codec);

    // One list is loaded through the codec from the file, the other through Tiffer from memory;
    // both must give the exact fractions, not rounded ones.
    ExifList viaCodec, viaReader;
    BString p(tiffPath);
    ASSERT_EQ(viaCodec.loadExif(p), 0);
    QByteArray copy = tiff;
    QBuffer device(&copy);
    Tiffer tiffer(device, 0);
    viaReader.loadExif(tiffer);
    for (const ExifList* back : {&viaCodec, &viaReader}) {
        EXPECT_EQ(text(*back, "TIFFTAG_EXPOSEURETIMERAT"), QStringLiteral("1/250"));
        EXPECT_EQ(text(*back, "TIFFTAG_EXPOSUREBIASRAT"), QStringLiteral("-2/3"));
        EXPECT_EQ(text(*back, "GPSLatitudeRAT"), QStringLiteral("48/1,51/1,3049/100"));
    }
}

} // namespace

// Only the directory's own entries are looked at: the next-directory offset behind them is no
// entry, even when its low half reads as the EXIF pointer's tag.
TEST(ExifOffsets, FixExifLooksOnlyAtTheEntriesOfTheDirectory)
{
    buildMetadataTables();
    QByteArray bytes("II*\0\x08\0\0\0", 8);
    // Tag, type, count and value of a one-pixel image without an EXIF pointer. The strip offset
    // 150 lies behind the directory, which ends with its next-directory word at byte 110.
    const quint16 entries[][4] = {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, 1},
                                  {262, 3, 1, 1}, {273, 4, 1, 150}, {278, 3, 1, 1}, {279, 4, 1, 1}};
    // Both lambdas write the low half first, which puts 0x8769 right behind the last entry, just
    // where the tag of a ninth entry would be.
    auto put16 = [&](quint16 v) { bytes.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put16(8);
    for (const auto& e : entries) {
        put16(e[0]);
        put16(e[1]);
        put32(e[2]);
        put32(e[3]);
    }
    put32(0x8769); // the next directory, at an offset whose low half is the EXIF pointer's tag
    // Zeros fill the file up to 151 bytes, so the strip's single byte at offset 150 exists.
    bytes.append(QByteArray(150 - bytes.size() + 1, '\0'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("noexif.tif"));
    {
        // The block closes the file, which flushes it to disk before it is opened again.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    QFile file(path);
    // Opened for writing too, so that a wrong rewrite would really reach the file and be seen in
    // the last comparison.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    TIFF* tif = TiffClientIo::openQFile(&file, "noexif", "r");
    ASSERT_NE(tif, nullptr);
    ExifList l;
    EXPECT_FALSE(l.tiffFixExif(tif, 0x01020304)) << "no EXIF pointer to rewrite";
    TIFFClose(tif);
    file.close();
    // A false result alone would not prove that nothing was touched, so the whole file is compared
    // byte for byte.
    EXPECT_EQ(readAll(path), bytes);
}
