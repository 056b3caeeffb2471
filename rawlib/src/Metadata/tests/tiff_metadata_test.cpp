// The metadata list filled through the TIFF codec from files the codec wrote, in both byte
// orders: the first, EXIF, GPS and thumbnail directories, the codec's rational quotients and
// the exact texts beside them, the conditions on each row, the directory position, bad files,
// and agreement with the loader over the library's own directory reader.

#include "Utilities/BError.h"
#include "Metadata/ExifList.h"
#include "LibtiffFixture.h"
#include "TIFF/Tiffer/MakerData.h"
#include "MetadataTestSupport.h"
#include "Options/OptionArrays.h"
#include "TIFF/Tiffer/Tiffer.h"
#include "TIFF/TiffClientIo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace fixture;

// Builds a CFA pattern value: two 16-bit dimension words (2 and 2) in the file's byte order, then
// the one-byte cells 0 1 1 2. The explicit length 8 is needed because the literals hold zero
// bytes. A smaller size cuts from the end: 7 drops one cell, 3 and 1 cut into the dimension words.
QByteArray cfaBytes(bool le, int size = 8)
{
    QByteArray b = le ? QByteArray("\x02\x00\x02\x00\x00\x01\x01\x02", 8) : QByteArray("\x00\x02\x00\x02\x00\x01\x01\x02", 8);
    return b.left(size);
}

// One IPTC dataset: marker 0x1C, record 2, dataset 5, a two-byte length of 4, then "Name", nine
// bytes in all. Three zero bytes pad it to twelve, so that SampleFile can relabel the same bytes
// as three LONGs.
QByteArray iptcBlock()
{
    QByteArray b("\x1c\x02\x05\x00\x04Name", 9);
    return b + QByteArray(3, '\0');
}

// The full file that several tests share. A change to a value here also changes the expectations
// in SampleFile, BothLoadersAgree, MakeAndModelOnly and the GPS handle test.
Layout sampleLayout(bool le)
{
    Layout l;
    // The exposure bias 0/3 stands here as well as -2/3 in the EXIF directory. A zero bias in the
    // main directory is not stored, so the EXIF value must be the one that ends up in the list.
    l.main = {ascii(TIFFTAG_MAKE, "Cam"),
              ascii(TIFFTAG_MODEL, "Model1"),
              ascii(TIFFTAG_DATETIME, "2024:05:06 07:08:09"),
              rat(TIFFTAG_XRESOLUTION, {300, 1}),
              srat(0x9204, {0, 3}),
              rat(0x9215, {640, 3}),
              bytes(0x83BB, iptcBlock())};
    // Holds both the exposure time and f-number and the APEX shutter and aperture values, so a
    // load has to choose between a derived value and a recorded one. The last two lens pairs are
    // 0/0, and the lens name has blanks on both sides.
    l.exif = {rat(0x829A, {1, 250}),
              rat(0x829D, {28, 10}),
              rat(0x9202, {297, 100}),
              srat(0x9201, {-1, 1}),
              srat(0x9203, {-55, 10}),
              srat(0x9204, {-2, 3}),
              ascii(0x9003, "2024:05:06 10:11:12"),
              ascii(0x9291, "25"),
              ascii(0x9292, "50"),
              shorts(0xA406, {2}),
              shorts(0x8827, {400}),
              bytes(0xA302, cfaBytes(le)),
              rat(0xA432, {24, 1, 70, 1, 0, 0, 0, 0}),
              ascii(0xA434, "  Zoom 24-70  ")};
    l.gps = {bytes(0x00, QByteArray("\x02\x03\x00\x00", 4), TIFF_BYTE),
             ascii(0x01, "N"),
             rat(0x02, {48, 1, 51, 1, 3049, 100}),
             ascii(0x03, "E"),
             rat(0x04, {8, 1, 32, 1, 1587, 100}),
             bytes(0x05, QByteArray("\x01", 1), TIFF_BYTE),
             rat(0x06, {3500, 10}),
             rat(0x07, {14, 1, 5, 1, 75, 10}),
             ascii(0x0A, "2"),
             ascii(0x1D, "2024:05:06")};
    // The offset 70000 does not fit in 16 bits, so a reader that narrows it would show a different
    // number.
    l.second = {longs(0x0201, {70000}), longs(0x0202, {1234})};
    l.withSecond = true;
    return l;
}

// Unlike real() and integer(), this drops the found flag, so a missing entry does not fail here by
// itself. Where presence matters, the tests ask has() as well.
QString text(const ExifList& l, const char* name)
{
    bool found = false;
    return l.getString(QString::fromLatin1(name), 0, found).toQString();
}
// A missing entry is reported by name but does not stop the test. The comparisons on the result
// are exact, so expected values must be written as the widened single-precision number, not as the
// decimal fraction.
double real(const ExifList& l, const char* name)
{
    bool found = false;
    const double v = l.getDouble(QString::fromLatin1(name), 0, found);
    EXPECT_TRUE(found) << name;
    return v;
}
int integer(const ExifList& l, const char* name)
{
    bool found = false;
    const int v = l.getInt(QString::fromLatin1(name), 0, found);
    EXPECT_TRUE(found) << name;
    return v;
}
bool has(const ExifList& l, const char* name) { return l.contains(QString::fromLatin1(name), 0); }

// The parameter is the byte order of the files written: true for little-endian, false for
// big-endian. GoogleTest makes a new fixture object for each test, so the directory and the file
// counter start afresh each time.
class TiffMetadata : public ::testing::TestWithParam<bool> {
protected:
    // The metadata tables are built once, before the first test of the suite runs.
    static void SetUpTestSuite() { buildMetadataTables(); }
    // Writes the layout in the test's byte order under a new name (f1.tif, f2.tif and so on), so a
    // second call within one test does not overwrite the first file. Pass written when the test
    // has to patch the file afterwards: it gives the offset of the first directory.
    QString file(const Layout& layout, Written* written = nullptr)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.tif").arg(++n));
        const Written w = fixture::write(path, GetParam(), layout);
        if (written)
            *written = w;
        return path;
    }
    static int load(ExifList& l, const QString& path)
    {
        BString p(path);
        return l.loadExif(p);
    }
    QTemporaryDir dir;
    int n = 0;
};

TEST_P(TiffMetadata, SampleFile)
{
    const bool le = GetParam();
    Written w;
    const QString path = file(sampleLayout(le), &w);
    // Only the type and count of the entry change; the twelve bytes stay as they are. The title
    // must still read "Name" in both byte orders, so no swapping of LONG values may show in the
    // text.
    fixture::retype(path, le, w.first, 0x83BB, TIFF_LONG, 3); // IPTC as three LONGs
    ExifList l;
    ASSERT_EQ(load(l, path), 0);

    EXPECT_EQ(integer(l, "TIFFTAG_IMAGEWIDTH"), 2);
    EXPECT_EQ(integer(l, "TIFFTAG_BITSPERSAMPLE"), 8);
    EXPECT_EQ(text(l, "TIFFTAG_MAKE"), QStringLiteral("Cam"));
    EXPECT_EQ(text(l, "TIFFTAG_MODEL"), QStringLiteral("Model1"));
    EXPECT_EQ(real(l, "TIFFTAG_XRESOLUTION"), 300.0);
    EXPECT_EQ(text(l, "TIFFTAG_XRESOLUTIONRAT"), QStringLiteral("300/1"));
    EXPECT_EQ(text(l, "TIFFTAG_DATETIME"), QStringLiteral("2024:05:06 07:08:09"));
    // The layout has no digitized date of its own, so the main directory's date is expected here,
    // while the original date comes from EXIF tag 0x9003.
    EXPECT_EQ(text(l, "TIFFTAG_DIGITZEDDATETIME"), QStringLiteral("2024:05:06 07:08:09"));
    EXPECT_EQ(text(l, "TIFFTAG_ORIGINALDATETIME"), QStringLiteral("2024:05:06 10:11:12"));
    EXPECT_EQ(text(l, "TIFFTAG_SUBSECTIMEORIGINAL"), QStringLiteral("25"));
    EXPECT_EQ(text(l, "TIFFTAG_SUBSECTIMEDIGITIZED"), QStringLiteral("50"));
    // 640/3 is 213.33, which is stored as the whole number 213.
    EXPECT_EQ(integer(l, "TIFFTAG_EXPOSUREINDEX"), 213);
    EXPECT_EQ(integer(l, "TIFFTAG_ISO"), 400);
    EXPECT_EQ(integer(l, "TIFFTAG_SCENECAPTURETYPE"), 2);
    EXPECT_EQ(integer(l, "TIFFTAG_CAPT"), 2);
    EXPECT_EQ(text(l, "title"), QStringLiteral("Name"));

    // Single-precision quotients widened to double, APEX values through single precision.
    EXPECT_EQ(real(l, "TIFFTAG_EXPOSEURETIME"), 0.004000000189989805);
    EXPECT_EQ(text(l, "TIFFTAG_EXPOSEURETIMERAT"), QStringLiteral("1/250"));
    EXPECT_EQ(real(l, "TIFFTAG_FNUMBER"), 2.799999952316284);
    EXPECT_EQ(text(l, "TIFFTAG_FNUMBERRAT"), QStringLiteral("28/10"));
    EXPECT_EQ(real(l, "TIFFTAG_APERTURE"), double(2.97f)); // ApertureValue replaces 2*log2(N)
    EXPECT_EQ(text(l, "TIFFTAG_APERTURERAT"), QStringLiteral("297/100"));
    EXPECT_EQ(real(l, "TIFFTAG_SHUTTER"), -1.0); // ShutterSpeedValue replaces -log2(t)
    EXPECT_EQ(text(l, "TIFFTAG_SHUTTERRAT"), QStringLiteral("-1/1"));
    EXPECT_EQ(text(l, "TIFFTAG_BRIGHTNESSRAT"), QStringLiteral("-55/10"));
    EXPECT_EQ(real(l, "TIFFTAG_BRIGHTNESS"), double(-5.5f));
    // Text and quotient both come from the EXIF pair -2/3, not from the 0/3 of the main directory.
    EXPECT_EQ(text(l, "TIFFTAG_EXPOSUREBIASRAT"), QStringLiteral("-2/3"));
    EXPECT_EQ(real(l, "TIFFTAG_EXPOSUREBIAS"), double(float(-2.0 / 3.0)));

    // All four lens pairs are divided and joined with blanks: 24/1 and 70/1 give whole numbers,
    // and each 0/0 gives "nan" instead of dropping the row.
    EXPECT_EQ(text(l, "EL_TIFFTAG_LENSID"), QStringLiteral("24 70 nan nan"));
    EXPECT_EQ(text(l, "TIFFTAG_LENS"), QStringLiteral("Zoom 24-70"));
    EXPECT_EQ(integer(l, "CFAPatternColumns"), 2);
    EXPECT_EQ(integer(l, "CFAPatternRows"), 2);
    // Each cell is followed by a blank, the last one too. CFAPattern below is the same text with
    // the two dimensions in front.
    EXPECT_EQ(text(l, "CFAPatternValues"), QStringLiteral("0 1 1 2 "));
    EXPECT_EQ(text(l, "CFAPattern"), QStringLiteral("2 2 0 1 1 2 "));
    // The next two values stand in the second directory, so they also show that the load goes on
    // past the first one.
    EXPECT_EQ(integer(l, "TIFFTAG_JPEGIFOFFSET"), 70000);
    EXPECT_EQ(integer(l, "TIFFTAG_JPEGIFBYTECOUNT"), 1234);

    bool found = false;
    const int2Array version = l.getVariant(QStringLiteral("GPSVersionID"), 0, found).value<int2Array>();
    ASSERT_EQ(version.size(), 4);
    EXPECT_EQ(version.get(0, 0), 2);
    EXPECT_EQ(version.get(0, 1), 3);
    EXPECT_EQ(version.get(0, 3), 0);
    EXPECT_EQ(text(l, "GPSLatitudeRef"), QStringLiteral("N"));
    const float2Array lat = l.getVariant(QStringLiteral("GPSLatitude"), 0, found).value<float2Array>();
    ASSERT_EQ(lat.size(), 3);
    EXPECT_EQ(lat.get(0, 0), 48.0);
    // 3049/100 is 30.49; the nearest single-precision number, widened to double, is
    // 30.489999771118164.
    EXPECT_EQ(lat.get(0, 2), 30.489999771118164);
    EXPECT_EQ(text(l, "GPSLatitudeRAT"), QStringLiteral("48/1,51/1,3049/100"));
    EXPECT_EQ(text(l, "GPSLongitudeRAT"), QStringLiteral("8/1,32/1,1587/100"));
    EXPECT_EQ(integer(l, "GPSAltitudeRef"), 1);
    // The reference byte 1 does not make the altitude negative: 3500/10 stays 350, and a user of
    // the list has to combine the two entries.
    EXPECT_EQ(l.getVariant(QStringLiteral("GPSAltitude"), 0, found).value<float2Array>().get(0, 0), 350.0);
    EXPECT_EQ(text(l, "GPSAltitudeRAT"), QStringLiteral("3500/10"));
    // The seconds are 75/10, or 7.5. A fraction is written with three digits, and hours, minutes
    // and seconds are padded to two.
    EXPECT_EQ(text(l, "GPSTimeStamp"), QStringLiteral("14:05:07.500"));
    EXPECT_EQ(text(l, "GPSDateStamp"), QStringLiteral("2024:05:06"));
    EXPECT_FALSE(has(l, "GPSMeasureMode")); // a conforming value is not stored
}

// One rational row at a time: its conditions, the codec's zero-denominator quotients and the
// exact text beside them.
TEST_P(TiffMetadata, RationalRowConditions)
{
    // inExif chooses the directory that gets the tag, because some rows store a value from one
    // directory and pass over the same value in the other.
    struct Case {
        bool inExif;
        Tag tag;
        const char* name;
        const char* ratName;
        double value; // NaN: nothing stored
        const char* ratText;
    };
    // NaN marks "nothing stored". It compares unequal even to itself, so the loop has to test it
    // with std::isnan.
    const double none = std::nan("");
    // The conditions differ from row to row. A zero is dropped for exposure time and shutter but
    // kept for brightness; a zero exposure bias is kept only from the EXIF directory. A focal
    // length or maximum aperture of 1/1 is dropped. With a zero denominator, exposure time 10/0 is
    // stored as 1.0 beside the exact text "10/0", while focal length 50/0 is not stored at all.
    const Case cases[] = {
        {true, rat(0x829A, {0, 1}), "TIFFTAG_EXPOSEURETIME", "TIFFTAG_EXPOSEURETIMERAT", none, nullptr},
        {true, rat(0x829A, {10, 0}), "TIFFTAG_EXPOSEURETIME", "TIFFTAG_EXPOSEURETIMERAT", 1.0, "10/0"},
        {true, rat(0x920A, {1, 1}), "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT", none, nullptr},
        {true, rat(0x920A, {50, 0}), "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT", none, nullptr},
        {true, rat(0x920A, {50, 1}), "TIFFTAG_FOCALLENGTH", "TIFFTAG_FOCALLENGTHRAT", 50.0, "50/1"},
        {false, srat(0x9204, {0, 3}), "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_EXPOSUREBIASRAT", none, nullptr},
        {true, srat(0x9204, {0, 3}), "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_EXPOSUREBIASRAT", 0.0, "0/3"},
        {true, rat(0x9205, {1, 1}), "TIFFTAG_MAXAPERTURE", "TIFFTAG_MAXAPERTURERAT", none, nullptr},
        {false, rat(0x9205, {35, 10}), "TIFFTAG_MAXAPERTURE", "TIFFTAG_MAXAPERTURERAT", double(3.5f), "35/10"},
        {true, srat(0x9203, {0, 1}), "TIFFTAG_BRIGHTNESS", "TIFFTAG_BRIGHTNESSRAT", 0.0, "0/1"},
        {true, srat(0x9201, {0, 1}), "TIFFTAG_SHUTTER", "TIFFTAG_SHUTTERRAT", none, nullptr},
    };
    // Each case has its own file and its own list, so neither a neighbouring tag nor an earlier
    // case can supply or replace the value.
    for (const Case& c : cases) {
        Layout layout;
        (c.inExif ? layout.exif : layout.main) = {c.tag};
        ExifList l;
        ASSERT_EQ(load(l, file(layout)), 0);
        SCOPED_TRACE(c.name);
        if (std::isnan(c.value)) {
            // The quotient and its exact text go together: when a condition rejects the row,
            // neither may be stored.
            EXPECT_FALSE(has(l, c.name));
            EXPECT_FALSE(has(l, c.ratName));
        } else {
            EXPECT_EQ(real(l, c.name), c.value);
            EXPECT_EQ(text(l, c.ratName), QString::fromLatin1(c.ratText));
        }
    }
}

TEST_P(TiffMetadata, DerivedAndTruncatedValues)
{
    // All tags go into the main directory alone, with no recorded APEX value beside them, so
    // shutter and aperture have to be computed.
    struct Case {
        Tag tag;
        const char* name;
        double value; // NaN: nothing stored
    };
    // Shutter is -log2(1/250), about 7.96578, and aperture is 2*log2(2.8), about 2.97085, both
    // rounded to single precision. The exposure index 51200 lies above the signed 16-bit range and
    // must come through whole, 640/3 becomes 213, and 0/0 stores nothing.
    const Case cases[] = {
        {rat(0x829A, {1, 250}), "TIFFTAG_SHUTTER", 7.965784072875977},
        {rat(0x829D, {28, 10}), "TIFFTAG_APERTURE", 2.970853567123413},
        {rat(0x9215, {51200, 1}), "TIFFTAG_EXPOSUREINDEX", 51200},
        {rat(0x9215, {640, 3}), "TIFFTAG_EXPOSUREINDEX", 213},
        {rat(0x9215, {0, 0}), "TIFFTAG_EXPOSUREINDEX", std::nan("")},
    };
    for (const Case& c : cases) {
        Layout layout;
        layout.main = {c.tag};
        ExifList l;
        ASSERT_EQ(load(l, file(layout)), 0);
        SCOPED_TRACE(c.name);
        if (std::isnan(c.value))
            EXPECT_FALSE(has(l, c.name));
        else if (c.tag.tag == 0x9215)
            EXPECT_EQ(integer(l, c.name), int(c.value));
        else
            EXPECT_EQ(real(l, c.name), c.value);
    }
}

TEST_P(TiffMetadata, GpsRows)
{
    struct Case {
        Tag tag;
        const char* name;
        const char* expected; // null: nothing stored
    };
    // The time cases fit rounding the seconds to hundredths first and printing three digits only
    // if a fraction is left: 5.996 becomes 6.00 and prints "06", 5.994 becomes 5.99 and prints
    // "05.990". 59.999 becomes 60 and is not carried into the minutes, hence "23:59:60". Rows with
    // the wrong number of values are dropped: two for a time or latitude, three for the version,
    // two for the altitude. Text such as "07" keeps its leading zero.
    const Case cases[] = {
        {rat(0x07, {14, 1, 5, 1, 30, 1}), "GPSTimeStamp", "14:05:30"},
        {rat(0x07, {9, 1, 0, 1, 725, 100}), "GPSTimeStamp", "09:00:07.250"},
        {rat(0x07, {23, 1, 59, 1, 59999, 1000}), "GPSTimeStamp", "23:59:60"},
        {rat(0x07, {14, 1, 30, 1, 5996, 1000}), "GPSTimeStamp", "14:30:06"},
        {rat(0x07, {14, 1, 30, 1, 5994, 1000}), "GPSTimeStamp", "14:30:05.990"},
        {rat(0x07, {14, 1, 5, 1}), "GPSTimeStamp", nullptr},
        {rat(0x07, {14, 1, 0, 0, 5, 1}), "GPSTimeStamp", nullptr}, // 0/0: no whole number
        {rat(0x07, {14, 1, 5, 0, 5, 1}), "GPSTimeStamp", nullptr}, // absent: several values, n/0
        {bytes(0x00, QByteArray("\x02\x02\x00", 3), TIFF_BYTE), "GPSVersionID", nullptr},
        {rat(0x06, {1, 1, 2, 1}), "GPSAltitudeRAT", nullptr},
        {rat(0x06, {12, 0}), "GPSAltitudeRAT", "12/0"},
        {rat(0x02, {1, 1, 2, 1}), "GPSLatitudeRAT", nullptr},
        {ascii(0x12, "WGS-84"), "GPSMapDatum", "WGS-84"},
        {ascii(0x08, "07"), "GPSSatellites", "07"},
        {ascii(0x09, "A"), "GPSStatus", "A"},
    };
    for (const Case& c : cases) {
        Layout layout;
        layout.gps = {c.tag};
        ExifList l;
        ASSERT_EQ(load(l, file(layout)), 0);
        SCOPED_TRACE(c.name);
        if (c.expected)
            EXPECT_EQ(text(l, c.name), QString::fromLatin1(c.expected));
        else
            EXPECT_FALSE(has(l, c.name));
    }
}

TEST_P(TiffMetadata, MaximumApertureRuleLooksAtTheList)
{
    // The list already holds a maximum aperture of 1.0 before the load. The file's ApertureValue
    // 4/1 replaces it, although the file has no maximum aperture tag.
    Layout layout;
    layout.exif = {rat(0x9202, {4, 1})};
    const QString withAperture = file(layout);
    ExifList l;
    l.setDouble(QStringLiteral("TIFFTAG_MAXAPERTURE"), 0, 1.0);
    ASSERT_EQ(load(l, withAperture), 0);
    EXPECT_EQ(real(l, "TIFFTAG_MAXAPERTURE"), 4.0);

    // Assigning the whole EXIF list drops the aperture tag. This second file holds only the
    // metering mode, so there is no aperture to take and the 1.0 set beforehand must stay.
    layout.exif = {shorts(0x9207, {2})};
    ExifList alone;
    alone.setDouble(QStringLiteral("TIFFTAG_MAXAPERTURE"), 0, 1.0);
    ASSERT_EQ(load(alone, file(layout)), 0);
    EXPECT_EQ(real(alone, "TIFFTAG_MAXAPERTURE"), 1.0);
}

// A CFA pattern shorter than its values or than its own 4-byte dimensions (1 and 3 bytes: read
// beyond them, a sanitizer sees it), and short lens values, are passed over.
TEST_P(TiffMetadata, ShortValuesArePassedOver)
{
    const bool le = GetParam();
    // Seven bytes keep both dimension words but only three of the four cells they promise; three
    // bytes cut the second word, one byte the first.
    for (int size : {7, 3, 1}) {
        SCOPED_TRACE(size);
        Layout layout;
        // The lens specification has three pairs instead of four, and the lens name is nothing but
        // blanks.
        layout.exif = {bytes(0xA302, cfaBytes(le, size)), rat(0xA432, {24, 1, 70, 1, 28, 10}), ascii(0xA434, "   ")};
        ExifList l;
        ASSERT_EQ(load(l, file(layout)), 0);
        for (const char* name : {"CFAPatternColumns", "CFAPatternRows", "CFAPatternValues", "CFAPattern", "EL_TIFFTAG_LENSID"})
            EXPECT_FALSE(has(l, name)) << name;
        // A blank lens name is trimmed to an empty text and still stored. The presence check is
        // needed because the comparison with an empty text does not prove that the entry exists.
        EXPECT_TRUE(has(l, "TIFFTAG_LENS"));
        EXPECT_EQ(text(l, "TIFFTAG_LENS"), QString());
    }
}

// Both dimension words are whole 16-bit numbers in the file's byte order, also above 255.
TEST_P(TiffMetadata, CfaPatternDimensionsAboveAByte)
{
    const bool le = GetParam();
    // The words are 256 columns and 1 row. Read in the wrong byte order they would be 1 and 256,
    // which still multiply to 256 cells, so the cell values alone would not show the mistake; the
    // two dimension checks do.
    QByteArray cfa = le ? QByteArray("\x00\x01\x01\x00", 4) : QByteArray("\x01\x00\x00\x01", 4);
    QString values;
    // The cells run 0 1 2 0 1 2 and so on, and the expected text grows along with them, with a
    // blank after each value.
    for (int k = 0; k < 256; ++k) {
        cfa.append(char(k % 3));
        values += QString::number(k % 3) + QLatin1Char(' ');
    }
    Layout layout;
    layout.exif = {bytes(0xA302, cfa)};
    ExifList l;
    ASSERT_EQ(load(l, file(layout)), 0);
    EXPECT_EQ(integer(l, "CFAPatternColumns"), 256);
    EXPECT_EQ(integer(l, "CFAPatternRows"), 1);
    EXPECT_EQ(text(l, "CFAPatternValues"), values);
}

TEST_P(TiffMetadata, SecondDirectoryNeedsBothThumbnailPointers)
{
    Layout layout;
    layout.withSecond = true;
    // Only the thumbnail offset is written, without its byte count. Half of the pair is of no use,
    // so neither entry may appear.
    layout.second = {longs(0x0201, {70000})};
    ExifList l;
    ASSERT_EQ(load(l, file(layout)), 0);
    EXPECT_FALSE(has(l, "TIFFTAG_JPEGIFOFFSET"));
    EXPECT_FALSE(has(l, "TIFFTAG_JPEGIFBYTECOUNT"));
}

// An EXIF pointer past the end of the file is damage: nothing of the file is read, not even its
// sound GPS directory, and the list says why.
TEST_P(TiffMetadata, ExifDirectoryThatCannotBeEnteredRefusesTheFile)
{
    const bool le = GetParam();
    Layout layout = sampleLayout(le);
    layout.withSecond = false;
    Written w;
    const QString path = file(layout, &w);
    // Point the EXIF pointer past the end of the file.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData()) + w.first;
    // A classic TIFF directory starts with a 16-bit entry count, followed by entries of 12 bytes:
    // tag, type, count and, at byte 8, the value or offset.
    const int n = le ? qFromLittleEndian<quint16>(p) : qFromBigEndian<quint16>(p);
    for (int i = 0; i < n; ++i) {
        const uchar* e = p + 2 + 12 * i;
        // Finds the EXIF pointer and overwrites its offset field. For i = 3 the entry starts at
        // w.first + 38 and the field at w.first + 46. The new offset is close to 2 GiB, far beyond
        // this small file.
        if ((le ? qFromLittleEndian<quint16>(e) : qFromBigEndian<quint16>(e)) == 0x8769)
            detail::patch32(bytes, le, w.first + 2 + 12 * uint64_t(i) + 8, 0x7FFFFF00);
    }
    // The patch keeps the length, so writing from the start replaces the old content completely.
    f.seek(0);
    f.write(bytes);
    f.close();

    ExifList l;
    ASSERT_EQ(load(l, path), ExifList::kExifDamaged);
    EXPECT_EQ(l.exifDamage(), QStringLiteral("its EXIF data are damaged: its EXIF directory lies past the end of the file"));
    // The make stands in the main directory, which is still readable, so its absence shows that
    // the refusal covers the whole file and not just the damaged part.
    EXPECT_FALSE(has(l, "TIFFTAG_MAKE"));
    EXPECT_FALSE(has(l, "GPSLatitudeRAT"));
}

TEST_P(TiffMetadata, GpsLeavesTheHandleWhereItWas)
{
    const QString path = file(sampleLayout(GetParam()));
    TIFF* tif = TiffClientIo::openPath(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    // The GPS loader has to enter another directory to do its work. A caller that goes on reading
    // from the same handle depends on being put back, so the position is compared before and
    // after.
    const tdir_t before = TIFFCurrentDirectory(tif);
    ExifList l;
    EXPECT_EQ(l.loadExifGPS(tif), 0);
    EXPECT_EQ(TIFFCurrentDirectory(tif), before);
    EXPECT_EQ(text(l, "GPSLatitudeRef"), QStringLiteral("N"));
    // The first directory's values are still there for a second look.
    EXPECT_EQ(ExifList::fromTifRat(tif, 0x011A), QStringLiteral("300/1"));
    // Tags are 16-bit numbers, so 0x10000 can match none; the answer is an empty text.
    EXPECT_EQ(ExifList::fromTifRat(tif, 0x10000), QString());
    TIFFClose(tif);
}

TEST_P(TiffMetadata, MakeAndModelOnly)
{
    ExifList l;
    EXPECT_TRUE(l.loadMakerAndModel(BString(file(sampleLayout(GetParam())))));
    EXPECT_EQ(text(l, "TIFFTAG_MAKE"), QStringLiteral("Cam"));
    EXPECT_EQ(text(l, "TIFFTAG_MODEL"), QStringLiteral("Model1"));
    // The EXIF directory of this file does hold an exposure time, so its absence shows that the
    // short loader stores less than loadExif().
    EXPECT_FALSE(has(l, "TIFFTAG_EXPOSEURETIME"));

    // A file with neither tag still returns true: the result tells that the file could be read,
    // not that a make or model was found.
    ExifList bare;
    EXPECT_TRUE(bare.loadMakerAndModel(BString(file(Layout()))));
    EXPECT_FALSE(has(bare, "TIFFTAG_MAKE"));
    EXPECT_FALSE(has(bare, "TIFFTAG_MODEL"));
}

// A maker note in the EXIF directory: the client layer finds it, the maker-note reader takes its
// entries from the note and, for a value outside it, from the file.
TEST_P(TiffMetadata, MakerNoteOfACodecWrittenFile)
{
    const bool le = GetParam();
    // These two helpers give a number as raw bytes in the file's byte order, because the note is
    // written as an opaque block that the codec does not swap.
    auto n16 = [le](quint16 v) {
        QByteArray b(2, '\0');
        le ? qToLittleEndian(v, reinterpret_cast<uchar*>(b.data())) : qToBigEndian(v, reinterpret_cast<uchar*>(b.data()));
        return b;
    };
    auto n32 = [le](quint32 v) {
        QByteArray b(4, '\0');
        le ? qToLittleEndian(v, reinterpret_cast<uchar*>(b.data())) : qToBigEndian(v, reinterpret_cast<uchar*>(b.data()));
        return b;
    };
    QByteArray note("Maker\0\x02\x10\0\0\0\0", 12); // a 12-byte header before the directory
    note += n16(2);
    // Tag 1 is a single SHORT, 7, that fits in the four-byte value field; the second n16 fills the
    // field up.
    note += n16(0x01) + n16(TIFF_SHORT) + n32(1) + n16(7) + n16(0);
    // Eight bytes do not fit in the value field, so it holds an offset instead. Offset 0 is
    // counted from the start of the file, which lies outside the note.
    note += n16(0x02) + n16(TIFF_BYTE) + n32(8) + n32(0); // the file's first eight bytes
    note += n32(0);
    Layout layout;
    layout.exif = {bytes(0x927C, note)};
    const QString path = file(layout);

    TIFF* tif = TiffClientIo::openPath(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint64_t exifAt = 0;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifAt));
    ASSERT_TRUE(TIFFReadEXIFDirectory(tif, exifAt));
    // The scan looks at the current directory, so it has to come after the EXIF directory is
    // entered and before the maker data offset is read.
    TiffClientIo::scanCurrentDirectory(tif);
    // Copied out while the handle is open, since it is needed after TIFFClose.
    const quint32 at = TiffClientIo::data(tif)->makerDataOffset;
    QByteArray buffer;
    ASSERT_TRUE(TiffClientIo::entryBytes(tif, 0x927C, buffer));
    TIFFClose(tif);
    ASSERT_EQ(buffer, note);
    EXPECT_NE(at, 0u);

    MakerData maker({0x01, 0x02});
    // The reader gets the note's position in the file, a big-endian flag (hence !le), the path for
    // values outside the note, and 12, the length of the header before the directory.
    maker.parse(reinterpret_cast<const unsigned char*>(buffer.constData()), unsigned(buffer.size()), at, !le, path, 12);
    ASSERT_TRUE(maker.tagData().contains(0x01));
    EXPECT_EQ(maker.tagData()[0x01]->variant().toInt(), 7);
    ASSERT_TRUE(maker.tagData().contains(0x02));
    // The first four bytes of a classic TIFF file: the byte order mark and the number 42 in that
    // order.
    EXPECT_EQ(QByteArray(maker.tagData()[0x02]->data(), 4), le ? QByteArray("II*\0", 4) : QByteArray("MM\0*", 4));
}

// Runs each TEST_P of the fixture for both byte orders. GoogleTest matches tests and
// instantiations when it starts, so BothLoadersAgree is covered although it is defined further
// down.
INSTANTIATE_TEST_SUITE_P(ByteOrders, TiffMetadata, ::testing::Bool());

// Not parameterized: the tests here either need no TIFF file or go through both byte orders
// themselves.
class TiffMetadataFailures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }
    QTemporaryDir dir;
};

TEST_F(TiffMetadataFailures, FilesThatAreNotTiff)
{
    const QString jpeg = dir.filePath(QStringLiteral("a.jpg"));
    QFile f(jpeg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A minimal JPEG of 22 bytes: start marker, JFIF segment, end marker. It opens as a file but
    // is not a TIFF, which separates the two ways to fail.
    f.write(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xD9", 22));
    f.close();
    // Must exist before the calls whose messages are counted.
    DebugLines lines;
    ExifList l;
    BString missing(dir.filePath(QStringLiteral("none.tif")));
    EXPECT_EQ(l.loadExif(missing), 1);
    EXPECT_EQ(lines.count(QStringLiteral("Failed to open file in loadexif")), 1);
    BString notTiff(jpeg);
    EXPECT_EQ(l.loadExif(notTiff), 1);
    // Both failures return 1; only the message tells a file that cannot be opened from one that is
    // not a TIFF.
    EXPECT_EQ(lines.count(QStringLiteral("Failed to open tiff in loadexif for  \"%1\"").arg(jpeg)), 1);
    EXPECT_FALSE(l.loadMakerAndModel(notTiff));
    EXPECT_FALSE(l.loadMakerAndModel(missing));
    EXPECT_EQ(lines.count(QStringLiteral("Failed to open file in loadMakerAndModel():")), 1);
    EXPECT_FALSE(has(l, "TIFFTAG_MAKE"));
}

TEST_F(TiffMetadataFailures, NullAndEmptyHandles)
{
    DebugLines lines;
    ExifList l;
    // An entry set beforehand shows that loading from a null or empty handle leaves the list as it
    // was.
    l.setString(QStringLiteral("TIFFTAG_MAKE"), 0, QStringLiteral("Kept"));
    EXPECT_EQ(l.loadExifCommon(nullptr), -1);
    EXPECT_EQ(lines.count(QStringLiteral("ExifList::loadExifCommon() NULL TIFF pointer")), 1);
    EXPECT_TRUE(l.isEmptyTIFF(TiffClientIo::emptyHandle()));
    // An empty handle counts as a success with nothing to read, whereas a null pointer is an error
    // and returns -1.
    EXPECT_EQ(l.loadExifCommon(TiffClientIo::emptyHandle()), 0);
    EXPECT_EQ(l.loadExifGPS(TiffClientIo::emptyHandle()), 0);
    EXPECT_EQ(text(l, "TIFFTAG_MAKE"), QStringLiteral("Kept"));
}

// Cut and damaged copies of a good file: each load ends with a result, never past the data.
TEST_F(TiffMetadataFailures, TruncatedAndDamagedFiles)
{
    for (bool le : {true, false}) {
        const QString good = dir.filePath(QStringLiteral("good.tif"));
        fixture::write(good, le, sampleLayout(le));
        QFile g(good);
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        const QByteArray bytes = g.readAll();
        g.close();
        const QString bad = dir.filePath(QStringLiteral("bad.tif"));
        // cut is used twice: as the length of the shortened copy, and as the position of the one
        // changed byte in the full-length copy. At 0 the shortened file is empty.
        for (int cut = 0; cut < bytes.size(); cut += 5) {
            for (int damage = 0; damage < 2; ++damage) {
                QByteArray b = damage ? bytes : bytes.left(cut);
                // The XOR mask is not zero, so the byte differs from the original whatever its
                // value. Changing b leaves bytes intact for the next round, as Qt copies shared
                // data on write.
                if (damage)
                    b[cut] = char(b[cut] ^ 0xA5);
                QFile f(bad);
                // Truncate matters because a full-length copy is followed by a shorter one, which
                // would otherwise keep the old tail.
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(b);
                f.close();
                ExifList l;
                BString p(bad);
                const int r = l.loadExif(p);
                // Success is allowed too, since a changed byte may lie where the metadata does not
                // depend on it. The test asks for one of the defined results, not for a failure.
                EXPECT_TRUE(r == 0 || r == 1 || r == ExifList::kExifDamaged) << r;
                // The same bytes also go through the library's own directory reader, from memory.
                QBuffer device(&b);
                try {
                    Tiffer tiffer(device, 0);
                    ExifList t;
                    t.loadExif(tiffer);
                } catch (const BError&) {
                    // the directory reader reports damage by throwing
                }
            }
        }
    }
}

// Where the two loaders' rules agree, a file gives the same entries through both.
TEST_P(TiffMetadata, BothLoadersAgree)
{
    const bool le = GetParam();
    Layout layout = sampleLayout(le);
    // The measure mode is stored by one loader only.
    layout.gps.erase(std::remove_if(layout.gps.begin(), layout.gps.end(), [](const Tag& t) { return t.tag == 0x0A; }),
                     layout.gps.end());
    Written w;
    const QString path = file(layout, &w);
    ExifList viaCodec;
    ASSERT_EQ(load(viaCodec, path), 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The reader works on the open file, so f has to stay open until the load is done.
    Tiffer tiffer(f, 0);
    ExifList viaReader;
    viaReader.loadExif(tiffer);

    for (const char* name : {"TIFFTAG_MAKE", "TIFFTAG_MODEL", "TIFFTAG_DATETIME", "TIFFTAG_ORIGINALDATETIME",
                             "TIFFTAG_DIGITZEDDATETIME", "TIFFTAG_SUBSECTIMEORIGINAL", "TIFFTAG_SUBSECTIMEDIGITIZED",
                             "TIFFTAG_XRESOLUTIONRAT", "TIFFTAG_EXPOSEURETIMERAT", "TIFFTAG_FNUMBERRAT",
                             "TIFFTAG_APERTURERAT", "TIFFTAG_SHUTTERRAT", "TIFFTAG_BRIGHTNESSRAT",
                             "TIFFTAG_EXPOSUREBIASRAT", "TIFFTAG_LENS", "CFAPattern", "CFAPatternValues", "title",
                             "GPSLatitudeRef", "GPSLongitudeRef", "GPSLatitudeRAT", "GPSLongitudeRAT",
                             "GPSAltitudeRAT", "GPSTimeStamp", "GPSDateStamp"}) {
        // Without this check, an entry missing from both lists could pass as two equal texts.
        EXPECT_TRUE(has(viaCodec, name)) << name;
        EXPECT_EQ(text(viaCodec, name), text(viaReader, name)) << name;
    }
    for (const char* name : {"TIFFTAG_IMAGEWIDTH", "TIFFTAG_ISO", "TIFFTAG_EXPOSUREINDEX", "TIFFTAG_SCENECAPTURETYPE",
                             "CFAPatternColumns", "CFAPatternRows", "GPSAltitudeRef"})
        EXPECT_EQ(integer(viaCodec, name), integer(viaReader, name)) << name;
    // Quotients agree to single precision.
    for (const char* name : {"TIFFTAG_EXPOSEURETIME", "TIFFTAG_FNUMBER", "TIFFTAG_APERTURE", "TIFFTAG_SHUTTER",
                             "TIFFTAG_BRIGHTNESS", "TIFFTAG_EXPOSUREBIAS", "TIFFTAG_XRESOLUTION"})
        EXPECT_EQ(float(real(viaCodec, name)), float(real(viaReader, name))) << name;
    bool found = false;
    // The second version byte, 3, differs from the other three (2, 0, 0), so a shifted position
    // would show.
    EXPECT_EQ(viaCodec.getVariant(QStringLiteral("GPSVersionID"), 0, found).value<int2Array>().get(0, 1),
              viaReader.getVariant(QStringLiteral("GPSVersionID"), 0, found).value<int2Array>().get(0, 1));
}

} // namespace
