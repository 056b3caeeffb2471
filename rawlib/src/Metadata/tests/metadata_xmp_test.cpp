// A metadata list in XMP: its own packet round trip, standard properties, and the single readers.
#include "MetadataTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Meta = TXMPMeta<XQString>;

// Carries metadata lists through XMP and back, in two forms: the list's own packet through
// encodeXMP and decodeXMP, and standard properties through encodeStandardXMP and readStandardXMP.
// Tests fill a list, encode it, read the packet into a fresh list and compare the two; others
// build a packet by hand or call a single reader on the meta object. The meta member is new for
// each test and has its namespaces registered in SetUp before a property is used. The tag table
// must exist first, so the suite builds it once.
class MetadataXmp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }

    void SetUp() override { registerXMP(meta); }

    // Gives "<absent>" for a property that cannot be read, so that a missing property and an empty
    // one look different in a failed check.
    QString property(const char* name)
    {
        XQString value;
        return BaseOptionList::readXmpTag(meta, name, value) ? value.value() : QString("<absent>");
    }

    Meta meta;
};

// A list holding a value of its own in every row type and every entry the packet carries.
void fill(ExifList& list)
{
    // The letter outside ASCII shows whether text survives the way through the packet's encoding.
    list.setString("TIFFTAG_MODEL", 0, "Model Ü 7");
    list.setString("TIFFTAG_MAKE", 0, "Maker");
    list.setString("TIFFTAG_SOFTWARE", 0, "Firmware 1.0");
    list.setString("EL_FILETYPE", 0, "RAW");
    const char* const shorts[] = {"TIFFTAG_IMAGEWIDTH", "TIFFTAG_IMAGELENGTH", "TIFFTAG_EXPOSUREPROGRAM",
                                  "TIFFTAG_METERINGMODE", "TIFFTAG_LIGHT", "TIFFTAG_FOCALUNIT", "TIFFTAG_EXPMODE",
                                  "TIFFTAG_WBMODE", "TIFFTAG_FL35", "TIFFTAG_CAPT", "TIFFTAG_CONT", "TIFFTAG_SAT",
                                  "TIFFTAG_SHARP", "TIFFTAG_DIST", "TIFFTAG_ISO", "TIFFTAG_FLASH",
                                  "TIFFTAG_RESOLUTIONUNIT", "TIFFTAG_ORIENTATION", "TIFFTAG_BITSPERSAMPLE",
                                  "CFAPatternRows", "CFAPatternColumns"};
    // Every entry gets a number of its own, 6000 to 6020, so two entries swapped on the way would
    // show. All of them fit in 16 bits, which the own packet needs.
    int value = 6000;
    for (const char* name : shorts)
        list.setInt(name, 0, value++);
    const char* const rationals[][2] = {
        {"TIFFTAG_MAXAPERTURE", "7/2"},    {"TIFFTAG_APERTURE", "497/100"}, {"TIFFTAG_SHUTTER", "-3/4"},
        {"TIFFTAG_BRIGHTNESS", "-1/8"},    {"TIFFTAG_EXPOSEURETIME", "1/250"}, {"TIFFTAG_FNUMBER", "28/10"},
        {"TIFFTAG_EXPOSUREBIAS", "-2/3"},  {"TIFFTAG_FOCALLENGTH", "50/1"}, {"TIFFTAG_XRESOLUTION", "300/1"},
        {"TIFFTAG_YRESOLUTION", "240/1"}};
    for (const auto& r : rationals) {
        const QString text = r[1];
        // The real is computed from the same text as the rational, so the pair agrees: "497/100"
        // gives 4.97. The round trip compares both, and a real that did not match its rational
        // would come back changed.
        list.setDouble(r[0], 0, text.section('/', 0, 0).toDouble() / text.section('/', 1, 1).toDouble());
        list.setString(QString(r[0]) + "RAT", 0, text);
    }
    list.setString("CFAPatternValues", 0, "0,1,1,2");
}

} // namespace

TEST_F(MetadataXmp, OwnPacketRoundTrip)
{
    ExifList written;
    fill(written);
    XQString packet("stale");
    ASSERT_TRUE(written.encodeXMP(packet));
    // The own packet is bare XMP without the xpacket wrapper.
    EXPECT_FALSE(packet.value().contains("xpacket"));
    EXPECT_TRUE(packet.value().contains("exif:ISOSpeedRating"));

    ExifList read;
    ASSERT_TRUE(read.decodeXMP(packet));
    EXPECT_EQ(read.count(), written.count());
    // Runs over the whole table and not just the filled names, so an entry that appears from
    // nowhere fails as much as one that is lost.
    for (int index = 0; index < ExifList::s_table->count(); ++index) {
        const OptionDefinition* row = ExifList::s_table->definition(index);
        SCOPED_TRACE(row->name.toStdString());
        EXPECT_EQ(read.contains(row->id, 0), written.contains(row->id, 0));
        // The getters would answer with table defaults on both sides here, so comparing values
        // would prove nothing.
        if (!written.contains(row->id, 0))
            continue;
        switch (row->type) {
        case OptionTable::IntType:
            EXPECT_EQ(read.getInt(row->name), written.getInt(row->name));
            break;
        case OptionTable::DoubleType:
            EXPECT_DOUBLE_EQ(read.getDouble(row->name), written.getDouble(row->name));
            break;
        default:
            EXPECT_EQ(QString(read.getString(row->name)), QString(written.getString(row->name)));
            break;
        }
    }
}

TEST_F(MetadataXmp, OwnPacketEdges)
{
    ExifList written;
    // Too large for 16 bits. It reads back as 0, not as the wrapped value 70000 - 65536 = 4464.
    written.setInt("TIFFTAG_IMAGEWIDTH", 0, 70000);
    // A real set without its rational loses its fraction: 4.97 is written as "4", and both the
    // real and the rational are read back from that.
    written.setDouble("TIFFTAG_APERTURE", 0, 4.97);
    // The same zero denominator ends differently by entry: the shutter keeps the text "3/0" with a
    // stored real of 0, while the f-number rational comes back as "0/1".
    written.setString("TIFFTAG_SHUTTERRAT", 0, "3/0");
    written.setString("TIFFTAG_FNUMBERRAT", 0, "3/0");
    // A text of blanks counts as no text, so the entry is missing after reading, not empty.
    written.setString("TIFFTAG_MAKE", 0, "   ");
    XQString packet;
    ASSERT_TRUE(written.encodeXMP(packet));
    ExifList read;
    ASSERT_TRUE(read.decodeXMP(packet));
    EXPECT_EQ(read.getInt("TIFFTAG_IMAGEWIDTH"), 0);
    EXPECT_DOUBLE_EQ(read.getDouble("TIFFTAG_APERTURE"), 4.0);
    EXPECT_EQ(QString(read.getString("TIFFTAG_APERTURERAT")), "4");
    EXPECT_EQ(QString(read.getString("TIFFTAG_SHUTTERRAT")), "3/0");
    EXPECT_DOUBLE_EQ(read.getDouble("TIFFTAG_SHUTTER"), 0.0);
    EXPECT_TRUE(read.contains("TIFFTAG_SHUTTER", 0));
    EXPECT_EQ(QString(read.getString("TIFFTAG_FNUMBERRAT")), "0/1");
    EXPECT_FALSE(read.contains("TIFFTAG_MAKE", 0));
    EXPECT_FALSE(read.contains("CFAPatternRows", 0));
}

TEST_F(MetadataXmp, MalformedPacketChangesNothing)
{
    ExifList list;
    list.setString("TIFFTAG_MAKE", 0, "Kept");
    // Collects the debug output from here on, so the failed decode can be held to exactly one
    // line.
    DebugLines lines;
    EXPECT_FALSE(list.decodeXMP(XQString(QString("<x:xmpmeta><rdf:RDF>"))));
    EXPECT_EQ(lines.count("ExifList::decodeXMP:  XMP Error: "), 1);
    EXPECT_EQ(lines.lines().size(), 1);
    // A packet that fails to parse must leave the list as it was, with neither entries added nor
    // the old one cleared.
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(QString(list.getString("TIFFTAG_MAKE")), "Kept");
    EXPECT_FALSE(list.readStandardXMP(XQString(QString("not xml <"))));
    EXPECT_EQ(lines.count("ExifList::readStandardXMP XMP Error: "), 1);
}

TEST_F(MetadataXmp, StandardPropertiesAndOrientation)
{
    ExifList list;
    list.setInt("TIFFTAG_ORIENTATION", 0, 6);
    list.setDouble("TIFFTAG_APERTURE", 0, 4.97);
    list.setString("TIFFTAG_MAKE", 0, "  Maker   One ");
    list.setInt("CFAPatternRows", 0, 2);
    // With true as second argument the orientation is left out; the call with false below writes
    // it.
    list.encodeStandardXMP(meta, true);
    EXPECT_EQ(property("tiff:Orientation"), "<absent>");
    // There is no rational for the aperture yet, so the real is written as a whole number, 4.97 as
    // "4". Once the rational is set, its text "497/100" is written instead.
    EXPECT_EQ(property("exif:ApertureValue"), "4");
    // Blanks at the ends are removed and inner runs shrink to one.
    EXPECT_EQ(property("tiff:Make"), "Maker One");
    EXPECT_EQ(property("tiff:XResolution"), "<absent>"); // the table default is not written
    // The row count is held back while the list has no CFAPatternValues entry. In the second
    // encoding that entry exists, though empty, and the count is written.
    EXPECT_EQ(property("exif:CFAPatternRows"), "<absent>");

    list.setString("TIFFTAG_APERTURERAT", 0, "497/100");
    list.setString("CFAPatternValues", 0, "");
    list.encodeStandardXMP(meta, false);
    EXPECT_EQ(property("tiff:Orientation"), "6");
    EXPECT_EQ(property("exif:ApertureValue"), "497/100");
    EXPECT_EQ(property("exif:CFAPatternRows"), "2");
}

TEST_F(MetadataXmp, StandardPacketReadBack)
{
    ExifList written;
    fill(written);
    written.encodeStandardXMP(meta, false);
    XQString packet;
    meta.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper | kXMP_UseCompactFormat, 0);

    ExifList read;
    ASSERT_TRUE(read.readStandardXMP(packet));
    // Only the rational entries are compared, because the standard reading puts a text such as
    // "497/100" there and does not work out the matching real.
    for (const char* name : {"TIFFTAG_MODEL", "TIFFTAG_MAKE", "TIFFTAG_SOFTWARE", "TIFFTAG_MAXAPERTURERAT",
                             "TIFFTAG_APERTURERAT", "TIFFTAG_SHUTTERRAT", "TIFFTAG_BRIGHTNESSRAT",
                             "TIFFTAG_EXPOSEURETIMERAT", "TIFFTAG_FNUMBERRAT", "TIFFTAG_EXPOSUREBIASRAT",
                             "TIFFTAG_FOCALLENGTHRAT", "TIFFTAG_XRESOLUTIONRAT", "TIFFTAG_YRESOLUTIONRAT"})
        EXPECT_EQ(QString(read.getString(name)), QString(written.getString(name))) << name;
    for (const char* name : {"TIFFTAG_IMAGEWIDTH", "TIFFTAG_IMAGELENGTH", "TIFFTAG_EXPOSUREPROGRAM",
                             "TIFFTAG_METERINGMODE", "TIFFTAG_LIGHT", "TIFFTAG_FOCALUNIT", "TIFFTAG_EXPMODE",
                             "TIFFTAG_WBMODE", "TIFFTAG_FL35", "TIFFTAG_CAPT", "TIFFTAG_CONT", "TIFFTAG_SAT",
                             "TIFFTAG_SHARP", "TIFFTAG_DIST", "TIFFTAG_ISO", "TIFFTAG_FLASH",
                             "TIFFTAG_RESOLUTIONUNIT", "TIFFTAG_ORIENTATION"})
        EXPECT_EQ(read.getInt(name), written.getInt(name)) << name;
    // Not carried by the standard reading.
    EXPECT_FALSE(read.contains("EL_FILETYPE", 0));
    // These were in the written list, so their absence shows a limit of the standard form and not
    // of the test data.
    EXPECT_FALSE(read.contains("TIFFTAG_BITSPERSAMPLE", 0));
    EXPECT_FALSE(read.contains("CFAPatternValues", 0));
}

TEST_F(MetadataXmp, ReadStandardPacket)
{
    Meta source;
    source.SetProperty(lmvxmp::kNsTiff, "Make", "Maker");
    // The standard reading takes 70000 in full, whereas the list's own packet brings the same
    // width back as 0.
    source.SetProperty(lmvxmp::kNsTiff, "ImageWidth", "70000");
    source.SetProperty(lmvxmp::kNsExif, "ApertureValue", "497/100");
    // The clock time is taken as written and the offset is ignored, so the hour stays 12. The
    // fraction .5 becomes "500", in thousandths.
    source.SetProperty(lmvxmp::kNsExif, "DateTimeOriginal", "2010-05-06T12:34:56.5+02:00");
    // Captions are not taken over by this reader, so the list's earlier description has to
    // survive.
    source.SetLocalizedText(lmvxmp::kNsDublinCore, "description", "", "x-default", "Caption");
    XQString packet;
    source.SerializeToBuffer(&packet, 0x50, 0);

    ExifList list;
    list.setString("TIFFTAG_IMAGEDESCRIPTION", 0, "Before");
    ASSERT_TRUE(list.readStandardXMP(packet));
    EXPECT_EQ(QString(list.getString("TIFFTAG_MAKE")), "Maker");
    EXPECT_EQ(list.getInt("TIFFTAG_IMAGEWIDTH"), 70000);
    // The fraction goes to the rational entry alone; the real stays at 0 and does not become 4.97.
    EXPECT_DOUBLE_EQ(list.getDouble("TIFFTAG_APERTURE"), 0.0);
    EXPECT_EQ(QString(list.getString("TIFFTAG_APERTURERAT")), "497/100");
    EXPECT_EQ(QString(list.getString("TIFFTAG_ORIGINALDATETIME")), "2010:05:06 12:34:56");
    EXPECT_EQ(QString(list.getString("TIFFTAG_SUBSECTIMEORIGINAL")), "500");
    EXPECT_EQ(QString(list.getString("TIFFTAG_IMAGEDESCRIPTION")), "Before");
}

// A packet may give any text for a real entry: each number the standard reading takes into a real
// lies in the range of a rational's parts; no number (1e400 overflows a double) gives 0.
TEST_F(MetadataXmp, StandardPacketRealsAreHeldToARationalsRange)
{
    // Names of the reals themselves, without the RAT ending: a plain number in the packet goes to
    // the real, unlike a text with a slash.
    const char* const reals[] = {"TIFFTAG_FOCALX",     "TIFFTAG_FOCALY",        "TIFFTAG_MAXAPERTURE",
                                 "TIFFTAG_APERTURE",   "TIFFTAG_SHUTTER",       "TIFFTAG_BRIGHTNESS",
                                 "TIFFTAG_EXPOSEURETIME", "TIFFTAG_FNUMBER",    "TIFFTAG_EXPOSUREBIAS",
                                 "TIFFTAG_FOCALLENGTH", "TIFFTAG_XRESOLUTION",  "TIFFTAG_YRESOLUTION"};
    // Values beyond the range are held at 4294967295, which is 2^32 - 1, with the sign kept: -1e30
    // gives -4294967295. "inf" is held at the limit too, but "1e400" fails as a number and gives
    // 0, as "nan" and "words" do.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"-1", -1.0},          {"0", 0.0},      {"2.8", 2.8},           {"1e30", 4294967295.0},
        {"-1e30", -4294967295.0}, {"2147483647", 2147483647.0}, {"1e400", 0.0},
        {"inf", 4294967295.0}, {"nan", 0.0},    {"words", 0.0},
    };
    ExifList probe;
    for (const char* name : reals) {
        // The table's description of an entry is its XMP name. An empty one would leave nothing to
        // write under, so the test stops there.
        const QString tag = probe.getDescription(QString::fromLatin1(name));
        ASSERT_FALSE(tag.isEmpty()) << name;
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 = %2").arg(name, c.text).toStdString());
            Meta source;
            registerXMP(source);
            ASSERT_TRUE(BaseOptionList::writeXmpTag(source, tag, XQString(QString::fromLatin1(c.text))));
            XQString packet;
            source.SerializeToBuffer(&packet, 0x50, 0);
            // A new list for every case, so a value that was not read cannot be hidden by the one
            // from the case before.
            ExifList list;
            // A text that is no number does not make the reading fail; the packet is accepted and
            // the entry reads 0.
            ASSERT_TRUE(list.readStandardXMP(packet));
            const double v = list.getDouble(QString::fromLatin1(name));
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_DOUBLE_EQ(v, c.expected);
        }
    }
}

TEST_F(MetadataXmp, SingleReaders)
{
    ExifList list;
    meta.SetProperty(lmvxmp::kNsTiff, "DateTime", "2010-05-06T12:34:56");
    EXPECT_TRUE(list.readXMPDateTag(meta, "TIFFTAG_DATETIME", "TIFFTAG_SUBSECTIME", 0));
    EXPECT_EQ(QString(list.getString("TIFFTAG_DATETIME")), "2010:05:06 12:34:56");
    // A date without a fraction still writes the subseconds, as "000".
    EXPECT_EQ(QString(list.getString("TIFFTAG_SUBSECTIME")), "000");
    meta.SetProperty(lmvxmp::kNsTiff, "DateTime", "garbage");
    // A property that is present but unreadable counts as handled: the result is true and both
    // entries are emptied, so the old date does not linger. A missing property gives false, as the
    // original date shows below.
    EXPECT_TRUE(list.readXMPDateTag(meta, "TIFFTAG_DATETIME", "TIFFTAG_SUBSECTIME", 0));
    EXPECT_EQ(QString(list.getString("TIFFTAG_DATETIME")), "");
    EXPECT_EQ(QString(list.getString("TIFFTAG_SUBSECTIME")), "");
    EXPECT_FALSE(list.readXMPDateTag(meta, "TIFFTAG_ORIGINALDATETIME", "TIFFTAG_SUBSECTIMEORIGINAL", 0));

    // No GPSTimeStamp property exists yet. Unlike the date reader, this one returns true for that
    // and stores no date stamp.
    EXPECT_TRUE(list.readXmpGPSTimeStamp(meta));
    EXPECT_FALSE(list.contains("GPSDateStamp", 0));
    meta.SetProperty(lmvxmp::kNsExif, "GPSTimeStamp", "2010-05-06T12:34:56Z");
    EXPECT_TRUE(list.readXmpGPSTimeStamp(meta));
    EXPECT_EQ(QString(list.getString("GPSDateStamp")), "2010:05:06");

    list.setString("GPSLatitudeRAT", 0, "1/1,2/1,3/1");
    list.setString("GPSLatitudeRef", 0, "S");
    // A missing latitude also returns true, but it empties the rational and the reference the list
    // held before. A caller that wants to keep a position has to check for the property first.
    EXPECT_TRUE(list.readXmpLatLongTag(meta, "GPSLatitudeRAT", "GPSLatitudeRef", nullptr));
    EXPECT_EQ(QString(list.getString("GPSLatitudeRAT")), "");
    EXPECT_EQ(QString(list.getString("GPSLatitudeRef")), "");
    meta.SetProperty(lmvxmp::kNsExif, "GPSLatitude", "51,30.5N");
    EXPECT_TRUE(list.readXmpLatLongTag(meta, "GPSLatitudeRAT", "GPSLatitudeRef", nullptr));
    // 30.5 minutes split into 30 minutes and 0.5 * 60 = 30 seconds, stored as 180000/6000.
    EXPECT_EQ(QString(list.getString("GPSLatitudeRAT")), "51/1,30/1,180000/6000");
    EXPECT_EQ(QString(list.getString("GPSLatitudeRef")), "N");
    // Decimal degrees without minutes are not a form this reader takes. It returns false and
    // stores nothing, so false here means a malformed position and not a missing one.
    meta.SetProperty(lmvxmp::kNsExif, "GPSLongitude", "12.5E");
    EXPECT_FALSE(list.readXmpLatLongTag(meta, "GPSLongitudeRAT", "GPSLongitudeRef", "exif:GPSLongitude"));
    EXPECT_FALSE(list.contains("GPSLongitudeRAT", 0));
}
