// GPS coordinates, altitudes and dates between the EXIF forms, the option list and XMP.
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Meta = TXMPMeta<XQString>;
const char* const kExif = lmvxmp::kNsExif;
const char* const kPhotoshop = lmvxmp::kNsPhotoshop;

// The option table is built once for the suite, because the lists resolve names and defaults
// through it. Each test then starts with a fresh packet and a list that holds nothing.
class GpsDates : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OptionList::buildFactoryDefaults(); }
    void SetUp() override { registerXMP(meta); }

    // A missing property comes back as the marker "<absent>", so a test can tell it from a
    // property that is present but empty.
    QString property(const char* ns, const char* name)
    {
        XQString value;
        return meta.GetProperty(ns, name, &value, nullptr) ? value.value() : QString("<absent>");
    }

    Meta meta;
    // Constructed with true, the list begins empty: contains() is false for an option until it is
    // set, while the getters still answer with the table's default.
    OptionList list{true};
};

// Two spellings are accepted: degrees with decimal minutes, and whole degrees, minutes and
// seconds. In the first, the fraction of a minute becomes seconds over 6000: 30.25 gives 30/1 and
// 0.25 * 60 = 15 s, written 90000/6000. The fraction is truncated, not rounded, so 30.7 yields
// 251999 rather than 252000. In the second, numbers below ten are padded to two places, hence "
// 5/1".
TEST_F(GpsDates, XmpCoordinateToRationals)
{
    struct Case {
        const char* xmp;
        // The return value decides whether the rationals may be used; the reference alone proves
        // nothing. Text with one comma and a dot, or two commas and no dot, gets its letter stored
        // before the numbers are checked, so "51,60.5N" fails yet leaves "N". Text of another
        // shape, such as "51,30N", leaves both outputs alone.
        bool ok;
        const char* rationals;
        const char* reference;
    } cases[] = {
        {"51,30.25N", true, "51/1,30/1,90000/6000", "N"},
        {"5,3,7E", true, " 5/1, 3/1, 7/1", "E"},
        {"51,30,15N", true, "51/1,30/1,15/1", "N"},
        {"123,4,5W", true, "123/1, 4/1, 5/1", "W"},
        {"51,30.7N", true, "51/1,30/1,251999/6000", "N"},
        {"51,30N", false, "<kept>", "<kept>"},
        {"51.5,0N", false, "<kept>", "N"},
        {"51,30,15.5N", false, "<kept>", "<kept>"},
        {"", false, "<kept>", "<kept>"},
        // A packet's numbers that are no position: refused, not converted.
        {"51,1.5e300N", false, "<kept>", "N"},
        {"51,60.5N", false, "<kept>", "N"},
        {"-1,30.5N", false, "<kept>", "N"},
        {"2147483647,0.5E", false, "<kept>", "E"},
        {"999,3,7E", false, "<kept>", "E"},
        {"5,3,-7E", false, "<kept>", "E"},
        {"5,61,7E", false, "<kept>", "E"},
        {"180,60,60W", true, "180/1,60/1,60/1", "W"},
    };
    for (const Case& c : cases) {
        // Both outputs are seeded with a marker so that a refused conversion shows which of them
        // it wrote to.
        QString rationals = "<kept>", reference = "<kept>";
        EXPECT_EQ(BaseOptionList::makeEXIFLongLatStrings(c.xmp, rationals, reference), c.ok) << c.xmp;
        EXPECT_EQ(rationals, c.rationals) << c.xmp;
        EXPECT_EQ(reference, c.reference) << c.xmp;
    }
}

// Three rationals over 1 are written as they stand, "51,30,15N". With another denominator among
// them, the seconds are folded into decimal minutes: 1512/100 s is 15.12 / 60 = 0.252, giving
// "51,30.252N". A fraction of a degree moves down as well: 103/2 is 51.5, so 0.5 * 60 + 0.5 makes
// 30.5 minutes. Results carry six significant digits, as in 5.00714, and fewer than three
// rationals give an empty string.
TEST_F(GpsDates, RationalsToXmpCoordinate)
{
    auto table = std::make_unique<OptionTable>(); // the metadata list's two coordinate fields
    table->addString(148, 0, "GPSLatitudeRAT", "", "", "", "", "", 0);
    table->addString(101, 0, "GPSLatitudeRef", "", "", "", "", "", 0);
    table->finalize();
    // ExifList finds its fields through this static pointer, which does not own the table. It has
    // to be in place before the lists below are used by name.
    ExifList::s_table = table.get();
    struct Case {
        const char* value;
        const char* reference;
        const char* xmp;
    } cases[] = {
        {"51/1,30/1,15/1", "N", "51,30,15N"},
        {"51/1,3025/100,0/1", "N", "51,30.25N"},
        {"51/1,30/1,1512/100", "N", "51,30.252N"},
        {"12/1,5/1,3/7", "E", "12,5.00714E"},
        {"51/1,3000/100,0/1", "N", "51,30N"},
        {"103/2,50/100,0/1", "N", "51,30.5N"},
        {"51,30,15", "N", "1,1,1N"},
        {"51/1,30/1", "N", ""},
        {"10/0,30/1,0/2", "S", "10,30S"}, // a zero denominator leaves the numerator
    };
    for (const Case& c : cases) {
        ExifList exif;
        exif.setString("GPSLatitudeRAT", 0, c.value);
        exif.setString("GPSLatitudeRef", 0, c.reference);
        EXPECT_EQ(exif.makeXMPLongLatString("GPSLatitudeRAT", "GPSLatitudeRef"), c.xmp) << c.value;
    }
    // Without a hemisphere letter the coordinate has no meaning in XMP, so complete rationals
    // alone still give an empty string.
    ExifList withoutReference;
    withoutReference.setString("GPSLatitudeRAT", 0, "51/1,30/1,15/1");
    EXPECT_EQ(withoutReference.makeXMPLongLatString("GPSLatitudeRAT", "GPSLatitudeRef"), "");

    // Both directions agree where both forms exist.
    ExifList exif;
    exif.setString("GPSLatitudeRef", 0, "S");
    // "33,52.5S" becomes 33/1,52/1,180000/6000. That is a whole 30 seconds, but the denominator
    // 6000 sends it back through the decimal form, so the original spelling returns instead of
    // "33,52,30S".
    for (const char* xmp : {"51,30,15S", "33,52.5S", "0,0,1S"}) {
        QString rationals, reference;
        ASSERT_TRUE(BaseOptionList::makeEXIFLongLatStrings(xmp, rationals, reference));
        exif.setString("GPSLatitudeRAT", 0, rationals);
        EXPECT_EQ(exif.makeXMPLongLatString("GPSLatitudeRAT", "GPSLatitudeRef"), xmp);
    }
    // The coordinate writer takes the value option's path unless it is given one.
    EXPECT_TRUE(exif.writeXmpLongLatTag(meta, "GPSLatitudeRAT", "GPSLatitudeRef", "exif:GPSDestLatitude", false));
    // The list still holds the rationals from the last pass of the loop above, so the value
    // expected here is that of "0,0,1S".
    EXPECT_EQ(property(kExif, "GPSDestLatitude"), "0,0,1S");
    // With neither the coordinate nor its reference held there is nothing to write, and the writer
    // reports that with false.
    ExifList empty;
    EXPECT_FALSE(empty.writeXmpLongLatTag(meta, "GPSLatitudeRAT", "GPSLatitudeRef", "exif:GPSDestLongitude", false));
    // The table is freed when this test ends, so the static pointer must be cleared before then or
    // later users would follow it into released memory.
    ExifList::s_table = nullptr;
}

// XMP keeps the altitude unsigned and puts the sign in a separate reference, 1 for below sea level
// and 0 for above. The writer strips a leading minus and derives the reference from it: "-1234/10"
// becomes "1234/10" with "1". A lone "-" leaves no number, so only the reference is written, and
// the call still returns true.
TEST_F(GpsDates, AltitudeSignAndReference)
{
    struct Case {
        const char* held;
        const char* altitude;
        const char* reference;
    } cases[] = {{"-1234/10", "1234/10", "1"}, {"1234/10", "1234/10", "0"}, {"-", "<absent>", "1"}};
    for (const Case& c : cases) {
        Meta packet;
        OptionList l(true);
        l.setString("GPSAltitude", 0, c.held);
        l.setInt("GPSAltitudeRef", 0, 0); // the reference follows the sign alone
        EXPECT_TRUE(l.writeXmpGPSAltitudeTag(packet));
        XQString value;
        EXPECT_EQ(packet.GetProperty(kExif, "GPSAltitude", &value, nullptr) ? value.value() : "<absent>", c.altitude);
        ASSERT_TRUE(packet.GetProperty(kExif, "GPSAltitudeRef", &value, nullptr));
        EXPECT_EQ(value.value(), c.reference);
    }
    // With no altitude held the call fails and must not leave a reference behind on its own.
    EXPECT_FALSE(list.writeXmpGPSAltitudeTag(meta));
    EXPECT_EQ(property(kExif, "GPSAltitudeRef"), "<absent>");
}

// Reading reverses the split made on writing: reference 1 puts the minus back in front of the
// stored altitude, and the reference is held as an option too.
TEST_F(GpsDates, AltitudeReadBackSigned)
{
    meta.SetProperty(kExif, "GPSAltitude", "100/1");
    meta.SetProperty(kExif, "GPSAltitudeRef", "1");
    list.readGPSFromXMP(meta, false);
    EXPECT_EQ(QString(list.getString("GPSAltitude")), "-100/1");
    EXPECT_EQ(list.getInt("GPSAltitudeRef"), 1);

    Meta above;
    above.SetProperty(kExif, "GPSAltitude", "100/1");
    above.SetProperty(kExif, "GPSAltitudeRef", "0");
    OptionList l(true);
    l.readGPSFromXMP(above, false);
    EXPECT_EQ(QString(l.getString("GPSAltitude")), "100/1");

    // The list already holds "-100/1" from the first read. A packet that brings only the reference
    // must not put a second minus in front of it.
    Meta referenceOnly;
    referenceOnly.SetProperty(kExif, "GPSAltitudeRef", "1");
    list.readGPSFromXMP(referenceOnly, false);
    EXPECT_EQ(QString(list.getString("GPSAltitude")), "-100/1");
}

// The list holds dates with a space between day and time, XMP wants a "T". Writing swaps the space
// and appends "Z" only where no zone is given; an offset or a lower-case "z" counts as one. The
// text is not checked to be a date, so each space in "not a date" is replaced and a "Z" added.
TEST_F(GpsDates, DatesBetweenSqlAndIsoForms)
{
    struct Case {
        const char* held;
        const char* written;
    } writes[] = {
        {"2011-06-01 14:03:22", "2011-06-01T14:03:22Z"},
        {"2011-06-01 14:03:22.000+02:00", "2011-06-01T14:03:22.000+02:00"},
        {"2011-06-01 14:03:22z", "2011-06-01T14:03:22z"},
        {"not a date", "notTaTdateZ"},
    };
    for (const Case& c : writes) {
        Meta packet;
        OptionList l(true);
        l.setString("Date", 0, c.held);
        EXPECT_TRUE(l.writeXMPDateTag(packet, "Date", 0));
        XQString value;
        ASSERT_TRUE(packet.GetProperty(kPhotoshop, "DateCreated", &value, nullptr));
        EXPECT_EQ(value.value(), c.written);
    }
    // A null option name is refused rather than looked up.
    EXPECT_FALSE(list.writeXMPDateTag(meta, nullptr, 0));
    EXPECT_FALSE(list.writeXMPDateTag(meta, "Date", 0)); // not held
    EXPECT_EQ(property(kPhotoshop, "DateCreated"), "<absent>");

    // Reading turns the "T" into a space and drops a closing "Z", which is what writing added. An
    // offset such as +02:00 is kept, since the time would mean something else without it.
    struct Read {
        const char* property;
        const char* held;
    } reads[] = {{"2011-06-01T14:03:22Z", "2011-06-01 14:03:22"},
                 {"2011-06-01T14:03:22+02:00", "2011-06-01 14:03:22+02:00"}};
    for (const Read& r : reads) {
        Meta packet;
        packet.SetProperty(kPhotoshop, "DateCreated", r.property);
        OptionList l(true);
        EXPECT_TRUE(l.readXMPDateTag(packet, "Date", 0));
        EXPECT_EQ(QString(l.getString("Date")), r.held);
    }
    // A property of blanks counts as found, so the read returns true, but nothing is stored. Only
    // a packet without the property, as in the last check, returns false.
    Meta blank;
    blank.SetProperty(kPhotoshop, "DateCreated", "   ");
    EXPECT_TRUE(list.readXMPDateTag(blank, "Date", 0));
    EXPECT_FALSE(list.contains("Date", 0));
    EXPECT_FALSE(list.readXMPDateTag(meta, "Date", 0));
}

// The GPS writer and reader must be inverse to each other for the fields they share. The altitude
// reference is not set on the source: it arises from the minus in "-25/2" on writing and is held
// by the copy after reading.
TEST_F(GpsDates, GpsBlockRoundTrip)
{
    OptionList source(true);
    source.setString("GPSVersionID", 0, "2.2.0.0");
    source.setString("GPSLatitude", 0, "51,30.25N");
    source.setString("GPSLongitude", 0, "0,7,39W");
    source.setString("GPSAltitude", 0, "-25/2");
    source.setString("GPSTimeStamp", 0, "2011-06-01 14:03:22");
    source.setString("GPSSatellites", 0, "7");
    source.setString("GPSStatus", 0, "V");
    source.setString("GPSMeasureMode", 0, "3");
    source.setString("GPSMapDatum", 0, "WGS-84");
    source.setString("GPSAreaInformation", 0, "Harbour");
    source.setString("GPSProcessingMethod", 0, "GPS");
    source.setString("GPSDateStamp", 0, "2011:06:01");
    source.writeGPSToXMP(meta);
    // The time stamp goes through the date conversion: a "T" and a "Z" in the packet, the plain
    // form again in the copy.
    EXPECT_EQ(property(kExif, "GPSTimeStamp"), "2011-06-01T14:03:22Z");
    EXPECT_EQ(property(kExif, "GPSAltitudeRef"), "1");

    OptionList copy(true);
    copy.readGPSFromXMP(meta, false);
    for (const char* name : {"GPSVersionID", "GPSLatitude", "GPSLongitude", "GPSAltitude", "GPSTimeStamp", "GPSSatellites",
                             "GPSStatus", "GPSMeasureMode", "GPSMapDatum", "GPSAreaInformation", "GPSProcessingMethod"})
        EXPECT_EQ(QString(copy.getString(name)), QString(source.getString(name))) << name;
    EXPECT_EQ(copy.getInt("GPSAltitudeRef"), 1);
    EXPECT_FALSE(copy.contains("GPSDateStamp", 0)); // has no XMP property

    // Nothing held, nothing written: not even the default status "A".
    Meta empty;
    OptionList none(true);
    none.writeGPSToXMP(empty);
    XQString value;
    EXPECT_FALSE(empty.GetProperty(kExif, "GPSStatus", &value, nullptr));
}

// A sidecar's coordinate that the EXIF form refuses is no position: it is not read into the list
// (which keeps the one it held), and one the list holds is not written into a photograph's packet; the other coordinate stays.
TEST_F(GpsDates, ACoordinateTheExifFormRefusesIsNeitherReadNorWritten)
{
    // These fail by range or by form: the first has a degree count one above the largest signed
    // 32-bit integer, the second has 61.5 minutes, and the rest do not give finite degrees and
    // minutes.
    for (const char* bad : {"2147483648,0N", "91,61.5N", "1e30/1", "inf", "nan,0N"}) {
        SCOPED_TRACE(bad);
        Meta sidecar;
        registerXMP(sidecar);
        sidecar.SetProperty(kExif, "GPSLatitude", bad, 0);
        sidecar.SetProperty(kExif, "GPSLongitude", "0,7,39W", 0);
        OptionList read(true);
        read.readGPSFromXMP(sidecar, false);
        EXPECT_FALSE(read.contains("GPSLatitude", 0));
        // The longitude shows that one refused coordinate does not stop the rest of the block from
        // being read.
        EXPECT_EQ(QString(read.getString("GPSLongitude")), QString("0,7,39W"));
        // The position the list held before the sidecar was read is kept.
        OptionList known(true);
        known.setString("GPSLatitude", 0, "51,30.25N");
        known.readGPSFromXMP(sidecar, false);
        EXPECT_EQ(QString(known.getString("GPSLatitude")), QString("51,30.25N"));

        // The setter stores the text unchecked, so the refusal has to happen while the packet is
        // being written.
        OptionList held(true);
        held.setString("GPSLatitude", 0, bad);
        held.setString("GPSLongitude", 0, "0,7,39W");
        Meta out;
        registerXMP(out);
        held.writeGPSToXMP(out);
        XQString value;
        EXPECT_FALSE(out.GetProperty(kExif, "GPSLatitude", &value, nullptr)) << value.value().toStdString();
        ASSERT_TRUE(out.GetProperty(kExif, "GPSLongitude", &value, nullptr));
        EXPECT_EQ(value.value(), QString("0,7,39W"));
    }
}

} // namespace
