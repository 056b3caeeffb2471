// The metadata list filled through the library's own TIFF directory reader, from hand-made files
// in both byte orders: TIFF, EXIF and GPS values, rationals, lens tags, CFA patterns and IPTC.

#include "Metadata/ExifList.h"
#include "MetadataTestSupport.h"
#include "Options/OptionArrays.h"
#include "TIFF/Tiffer/Tiffer.h"
#include "../../TIFF/Tiffer/tests/TiffBuilder.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>

namespace {

using V = TiffBuilder::Value;

// `s` with its zero byte, or in `size` bytes: cut, or filled with zero bytes (a sample file holds
// no byte left unset, so damaged copies of it read the same in every run).
QByteArray ascii(const char* s, int size = -1)
{
    QByteArray b(s);
    if (size < 0)
        b += '\0';
    else if (size <= b.size())
        b.truncate(size);
    else
        b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

// The entries of `base` with those of `extra` added, an extra one replacing one of the same tag.
QVector<V> merged(QVector<V> base, const QVector<V>& extra)
{
    for (const V& e : extra) {
        base.erase(std::remove_if(base.begin(), base.end(), [&](const V& b) { return b.tag == e.tag; }), base.end());
        base.append(e);
    }
    std::sort(base.begin(), base.end(), [](const V& a, const V& b) { return a.tag < b.tag; });
    return base;
}

// A file: first directory -> EXIF directory -> GPS directory (the GPS pointer in the EXIF one).
QByteArray sampleFile(bool le, const QVector<V>& extraExif = {}, const QVector<V>& extraGps = {})
{
    TiffBuilder t(le);
    t.header(8);
    const QVector<V> first = {
        {0x0100, 4, 1, t.n32(4000)},
        {0x0102, 3, 3, t.words16({8, 8, 8})},
        {0x010F, 2, 8, ascii("Cam", 8)},
        {0x0110, 2, 6, QByteArray("Model1")}, // no zero byte: all bytes
        {0x011A, 5, 1, t.words32({300, 1})},
        {0x0132, 2, 20, ascii("2024:05:06 07:08:09")},
        {0x8769, 4, 1, t.n32(0)}, // patched below
    };
    const quint32 ifd0 = t.ifdWithData(first, 0);
    QVector<V> exif = {
        {0x829A, 5, 1, t.words32({1, 250})},
        {0x829D, 5, 1, t.words32({28, 10})},
        {0x8769, 4, 1, t.n32(8)}, // a second EXIF pointer is not followed
        {0x8825, 4, 1, t.n32(0)}, // patched below
        {0x8827, 3, 2, t.words16({100, 200})},
        {0x9003, 2, 20, ascii("2024:05:06 10:11:12")},
        {0x9204, 10, 1, t.words32({quint32(-2), 3})},
        {0x9205, 5, 1, t.words32({1, 1})},
        {0x9215, 5, 1, t.words32({640, 3})},
        {0xA302, 7, 8, le ? QByteArray("\x02\x00\x02\x00\x00\x01\x01\x02", 8) : QByteArray("\x00\x02\x00\x02\x00\x01\x01\x02", 8)},
        {0xA432, 5, 4, t.words32({24, 1, 70, 1, 0, 0, 0, 0})},
        {0xA434, 2, 15, ascii("  Zoom 24-70  ")},
    };
    exif = merged(exif, extraExif);
    const quint32 exifAt = t.ifdWithData(exif, 0);
    QVector<V> gps = {
        {0x00, 1, 4, QByteArray("\x02\x02\x00\x00", 4)},
        {0x01, 2, 2, ascii("N")},
        {0x02, 5, 3, t.words32({48, 1, 51, 1, 3049, 100})},
        {0x05, 1, 1, QByteArray("\x01", 1)},
        {0x06, 5, 1, t.words32({2350, 10})},
        {0x07, 5, 3, t.words32({14, 1, 5, 1, 75, 10})},
        {0x0A, 2, 2, ascii("2")},
    };
    gps = merged(gps, extraGps);
    const quint32 gpsAt = t.ifdWithData(gps, 0);
    // Patch the two pointers (value fields of the last entry of IFD0 and of the 0x8825 entry).
    t.patch32(ifd0 + 2 + 12 * 6 + 8, exifAt);
    int gpsIndex = 0;
    while (exif[gpsIndex].tag != 0x8825)
        ++gpsIndex;
    t.patch32(exifAt + 2 + 12 * quint32(gpsIndex) + 8, gpsAt);
    return t.data;
}

void load(ExifList& list, const QByteArray& file)
{
    QByteArray bytes = file;
    QBuffer device(&bytes);
    Tiffer tiffer(device, 0);
    list.loadExif(tiffer);
}

QString text(ExifList& l, const char* name)
{
    bool found = false;
    return l.getString(QString::fromLatin1(name), 0, found);
}
double number(ExifList& l, const char* name)
{
    bool found = false;
    const double v = l.getDouble(QString::fromLatin1(name), 0, found);
    EXPECT_TRUE(found) << name;
    return v;
}
int integer(ExifList& l, const char* name)
{
    bool found = false;
    return l.getInt(QString::fromLatin1(name), 0, found);
}

class TifferMetadata : public ::testing::TestWithParam<bool>
{
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }
};

TEST_P(TifferMetadata, FirstExifAndGpsDirectories)
{
    ExifList l;
    load(l, sampleFile(GetParam()));
    EXPECT_EQ(integer(l, "TIFFTAG_IMAGEWIDTH"), 4000);
    EXPECT_EQ(integer(l, "TIFFTAG_BITSPERSAMPLE"), 0); // three values: no single value
    EXPECT_EQ(integer(l, "TIFFTAG_ISO"), 0);
    EXPECT_EQ(text(l, "TIFFTAG_MAKE"), QStringLiteral("Cam"));
    EXPECT_EQ(text(l, "TIFFTAG_MODEL"), QStringLiteral("Model1"));
    EXPECT_DOUBLE_EQ(number(l, "TIFFTAG_XRESOLUTION"), 300.0);
    EXPECT_EQ(text(l, "TIFFTAG_XRESOLUTIONRAT"), QStringLiteral("300/1"));
    EXPECT_EQ(text(l, "TIFFTAG_DATETIME"), QStringLiteral("2024:05:06 07:08:09"));
    EXPECT_EQ(text(l, "TIFFTAG_DIGITZEDDATETIME"), QStringLiteral("2024:05:06 07:08:09"));
    EXPECT_EQ(text(l, "TIFFTAG_ORIGINALDATETIME"), QStringLiteral("2024:05:06 10:11:12"));

    EXPECT_EQ(number(l, "TIFFTAG_EXPOSEURETIME"), 0.004);
    EXPECT_EQ(text(l, "TIFFTAG_EXPOSEURETIMERAT"), QStringLiteral("1/250"));
    EXPECT_EQ(number(l, "TIFFTAG_SHUTTER"), 7.965784284662087);
    EXPECT_EQ(number(l, "TIFFTAG_FNUMBER"), 2.8);
    EXPECT_EQ(text(l, "TIFFTAG_FNUMBERRAT"), QStringLiteral("28/10"));
    EXPECT_EQ(number(l, "TIFFTAG_APERTURE"), 2.9708536543404835);
    EXPECT_EQ(number(l, "TIFFTAG_EXPOSUREBIAS"), -0.6666666666666666);
    EXPECT_EQ(text(l, "TIFFTAG_EXPOSUREBIASRAT"), QStringLiteral("-2/3"));
    EXPECT_EQ(integer(l, "TIFFTAG_EXPOSUREINDEX"), 213);
    // MaxApertureValue 1/1 takes the aperture, in single precision; its text stays.
    EXPECT_EQ(number(l, "TIFFTAG_MAXAPERTURE"), 2.970853567123413);
    EXPECT_EQ(text(l, "TIFFTAG_MAXAPERTURERAT"), QStringLiteral("1/1"));
    EXPECT_EQ(text(l, "EL_TIFFTAG_LENSID"), QStringLiteral("24 70 0 0"));
    EXPECT_EQ(text(l, "TIFFTAG_LENS"), QStringLiteral("Zoom 24-70"));

    EXPECT_EQ(integer(l, "CFAPatternColumns"), 2);
    EXPECT_EQ(integer(l, "CFAPatternRows"), 2);
    EXPECT_EQ(text(l, "CFAPatternValues"), QStringLiteral("0 1 1 2 "));
    EXPECT_EQ(text(l, "CFAPattern"), QStringLiteral("2 2 0 1 1 2 "));

    bool found = false;
    const int2Array version = l.getVariant(QStringLiteral("GPSVersionID"), 0, found).value<int2Array>();
    ASSERT_TRUE(found);
    ASSERT_EQ(version.size(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(version.get(0, k), k < 2 ? 2 : 0);
    EXPECT_EQ(text(l, "GPSLatitudeRef"), QStringLiteral("N"));
    const float2Array lat = l.getVariant(QStringLiteral("GPSLatitude"), 0, found).value<float2Array>();
    ASSERT_TRUE(found);
    EXPECT_FLOAT_EQ(float(lat.get(0, 2)), 30.49f);
    EXPECT_EQ(text(l, "GPSLatitudeRAT"), QStringLiteral("48/1,51/1,3049/100"));
    EXPECT_EQ(integer(l, "GPSAltitudeRef"), 1);
    EXPECT_EQ(text(l, "GPSAltitudeRAT"), QStringLiteral("2350/10"));
    EXPECT_EQ(text(l, "GPSTimeStamp"), QStringLiteral("14:05:07.500"));
    const int2Array mode = l.getVariant(QStringLiteral("GPSMeasureMode"), 0, found).value<int2Array>();
    ASSERT_TRUE(found);
    EXPECT_EQ(mode.get(0, 0), 50);
    EXPECT_EQ(mode.get(0, 1), 0);
}

TEST_P(TifferMetadata, ApexValuesReplaceDerivedOnesAndShortValuesArePassedOver)
{
    const bool le = GetParam();
    TiffBuilder t(le);
    ExifList l;
    load(l, sampleFile(le,
                       {{0x9201, 10, 1, t.words32({7, 1})},
                        {0x9202, 5, 1, t.words32({4, 1})},
                        {0x920A, 3, 3, t.words16({50, 1, 0})}}, // 6 bytes: short of a rational
                       {{0x00, 1, 5, QByteArray("\x02\x02\x00\x00\x01", 5)}, // a version of 5 bytes
                        {0x04, 5, 2, t.words32({1, 1, 2, 1})}, // two rationals only
                        {0x0A, 2, 3, ascii("23")},             // a measure mode of 3 bytes
                        {0x1D, 2, 11, ascii("2024:05:06")}}));
    EXPECT_EQ(number(l, "TIFFTAG_SHUTTER"), 7.0);
    EXPECT_EQ(number(l, "TIFFTAG_APERTURE"), 4.0);
    EXPECT_EQ(number(l, "TIFFTAG_MAXAPERTURE"), 4.0);
    EXPECT_FALSE(l.contains(QStringLiteral("TIFFTAG_FOCALLENGTHRAT"), 0));
    EXPECT_FALSE(l.contains(QStringLiteral("GPSLongitudeRAT"), 0));
    EXPECT_FALSE(l.contains(QStringLiteral("GPSVersionID"), 0));
    EXPECT_FALSE(l.contains(QStringLiteral("GPSMeasureMode"), 0));
    EXPECT_EQ(text(l, "GPSDateStamp"), QStringLiteral("2024:05:06"));
}

// The lens range tag (focal lengths and apertures): its first four rationals as quotients (a zero denominator gives 0),
// shortest text; fewer than four rationals leave the lens ID unset.
TEST_P(TifferMetadata, LensRangeIsItsFourQuotients)
{
    const bool le = GetParam();
    TiffBuilder t(le);
    struct Case {
        QVector<quint32> words;
        const char* text; // nullptr: not set
    };
    const Case cases[] = {
        {{24, 1, 70, 1, 28, 10, 40, 10}, "24 70 2.8 4"},
        {{180, 10, 6000, 100, 35, 10, 63, 10}, "18 60 3.5 6.3"},
        {{50, 1, 50, 1, 14, 10, 14, 10, 99, 1}, "50 50 1.4 1.4"},
        {{1, 3, 2, 0, 7, 2, 0, 5}, "0.333333 0 3.5 0"},
        {{24, 1, 70, 1, 28, 10}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "three rationals");
        QByteArray words;
        for (quint32 w : c.words)
            words += t.n32(w);
        ExifList l;
        load(l, sampleFile(le, {{0xA432, 5, quint32(c.words.size() / 2), words}}));
        if (c.text)
            EXPECT_EQ(text(l, "EL_TIFFTAG_LENSID"), QString::fromLatin1(c.text));
        else
            EXPECT_FALSE(l.contains(QStringLiteral("EL_TIFFTAG_LENSID"), 0));
        EXPECT_EQ(text(l, "TIFFTAG_LENS"), QStringLiteral("Zoom 24-70")) << "the lens model beside it";
    }
}

TEST_P(TifferMetadata, TimeStamps)
{
    const bool le = GetParam();
    TiffBuilder t(le);
    struct Case
    {
        std::initializer_list<quint32> words;
        const char* expected; // null: nothing stored
    };
    const Case cases[] = {
        {{14, 1, 30, 1, 5, 1}, "14:30:05"},
        {{9, 1, 0, 1, 725, 100}, "09:00:07.250"},
        {{23, 1, 59, 1, 59999, 1000}, "23:59:60"},
        {{14, 1, 30, 1, 5996, 1000}, "14:30:06"},
        {{14, 1, 30, 1, 59950, 10000}, "14:30:06"},
        {{14, 1, 30, 1, 5994, 1000}, "14:30:05.990"},
        {{14, 1, 30, 1, 5004, 1000}, "14:30:05"},
        {{14, 1, 30, 1, 1234, 100}, "14:30:12.340"},
        {{14, 0, 30, 1, 5, 1}, nullptr},
        {{14, 1, 30, 0, 5, 1}, nullptr},
        {{14, 1, 30, 1, 5, 0}, nullptr},
    };
    for (const Case& c : cases) {
        ExifList l;
        load(l, sampleFile(le, {}, {{0x07, 5, 3, t.words32(c.words)}}));
        if (c.expected)
            EXPECT_EQ(text(l, "GPSTimeStamp"), QString::fromLatin1(c.expected));
        else
            EXPECT_FALSE(l.contains(QStringLiteral("GPSTimeStamp"), 0));
    }
}

TEST_P(TifferMetadata, TiffCfaPatternAndIptc)
{
    const bool le = GetParam();
    TiffBuilder t(le);
    t.header(8);
    // IPTC as LONGs: the bytes reach the IPTC reader in file order.
    QByteArray iptc("\x1c\x02\x05\x00\x04Name", 9);
    iptc += QByteArray(3, '\0');
    t.ifdWithData({{0x828D, 3, 2, t.words16({2, 4})},
                   {0x828E, 1, 8, QByteArray("\x00\x01\x00\x01\x01\x02\x01\x02", 8)},
                   {0x83BB, 4, 3, iptc}},
                  0);
    QByteArray bytes = t.data;
    QBuffer device(&bytes);
    Tiffer tiffer(device, 0);
    ExifList l;
    tiffer.getIfd(0)->parse({0x828D, 0x828E}, false);
    l.parseTiffCfaPattern(*tiffer.getIfd(0));
    EXPECT_EQ(integer(l, "CFAPatternRows"), 2);
    EXPECT_EQ(integer(l, "CFAPatternColumns"), 4);
    EXPECT_TRUE(text(l, "CFAPattern").startsWith(QStringLiteral("4 2 0 1")));

    l.loadExif(tiffer);
    EXPECT_EQ(text(l, "title"), QStringLiteral("Name"));
}

TEST_P(TifferMetadata, CutCfaValuesStoreNothing)
{
    const bool le = GetParam();
    ExifList l;
    QByteArray cfa = le ? QByteArray("\x02\x00\x02\x00\x00\x01\x01", 7) : QByteArray("\x00\x02\x00\x02\x00\x01\x01", 7);
    load(l, sampleFile(le, {{0xA302, 7, 7, cfa}}));
    EXPECT_FALSE(l.contains(QStringLiteral("CFAPatternColumns"), 0));
    EXPECT_FALSE(l.contains(QStringLiteral("CFAPattern"), 0));
}

// A file device that answers a read starting at one of the given offsets with no bytes, as a
// device failing part-way through a file does. Unbuffered, so each value is one read of its own.
class HoleyBuffer : public QBuffer
{
public:
    HoleyBuffer(QByteArray* data, const QList<qint64>& holes) : QBuffer(data), m_holes(holes) {}

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        return m_holes.contains(pos()) ? 0 : QBuffer::readData(data, maxSize);
    }

private:
    QList<qint64> m_holes;
};

// The lens range and lens model values whose read reports no bytes store nothing.
TEST_P(TifferMetadata, LensValuesReadAsNoBytesStoreNothing)
{
    const bool le = GetParam();
    TiffBuilder t(le);
    QByteArray bytes = sampleFile(le);
    const qint64 model = bytes.indexOf("  Zoom 24-70  ");
    const qint64 range = bytes.indexOf(t.words32({24, 1, 70, 1, 0, 0, 0, 0}));
    ASSERT_GT(model, 0);
    ASSERT_GT(range, 0);
    for (const bool holes : {false, true}) {
        SCOPED_TRACE(holes);
        HoleyBuffer device(&bytes, holes ? QList<qint64>{model, range} : QList<qint64>());
        ASSERT_TRUE(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        Tiffer tiffer(device, 0);
        ExifList l;
        l.loadExif(tiffer);
        EXPECT_EQ(l.contains(QStringLiteral("TIFFTAG_LENS"), 0), !holes);
        EXPECT_EQ(l.contains(QStringLiteral("EL_TIFFTAG_LENSID"), 0), !holes);
        EXPECT_EQ(text(l, "TIFFTAG_MAKE"), QStringLiteral("Cam")) << "the other values are read";
        EXPECT_EQ(text(l, "CFAPattern"), QStringLiteral("2 2 0 1 1 2 "));
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, TifferMetadata, ::testing::Bool());

TEST(RationalTexts, SignedUnsignedAndLists)
{
    EXPECT_EQ(ExifList::ratString(-2, 3), QStringLiteral("-2/3"));
    EXPECT_EQ(ExifList::ratString(4294967294u, 3u), QStringLiteral("4294967294/3"));
    EXPECT_EQ(ExifList::ratString(5u, 0u), QStringLiteral("5/0"));
    unsigned int gps[] = {48, 1, 51, 1, 3049, 100};
    EXPECT_EQ(ExifList::ratString(gps, 3), QStringLiteral("48/1,51/1,3049/100"));
    EXPECT_EQ(ExifList::ratString(gps, 0), QString());
    int s[] = {-1, 1, -55, 10};
    EXPECT_EQ(ExifList::ratString(s, 2), QStringLiteral("-1/1,-55/10"));
}

} // namespace
