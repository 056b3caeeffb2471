// A version's edited metadata laid over an image's metadata list before an output file is written.
#include "MetadataTestSupport.h"

#include "Options/OptionArrays.h"

#include <gtest/gtest.h>

namespace {

// Lays the options of a version over a metadata list with copyMetaData and checks what the list
// then holds. Tests on the shared members fill options and exif first, call copy() and read the
// result through text(). gtest builds a new fixture object for each test, so both lists start
// afresh, while the tag table is built once for the suite. Cases that need another starting state
// use local lists.
class MetadataListCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite() { buildMetadataTables(); }

    // getString also answers for an entry the list does not hold, with the table default, so
    // contains is asked first. This keeps a stored empty text apart from a missing entry.
    QString text(const char* name) { return exif.contains(name, 0) ? QString(exif.getString(name)) : "<absent>"; }
    void copy() { exif.copyMetaData(&options); }

    OptionList options{true};
    ExifList exif;
};

} // namespace

TEST_F(MetadataListCopy, CaptionsAndRights)
{
    // The tag ends at the first bar, so "de-DE|Text|mit Strich" keeps its second bar. "Notes" and
    // "en" lack the second part a tag needs and stay in the text. A bare "en-US" counts as a tag
    // with no text and gives an empty caption.
    const struct {
        const char* caption;
        const char* copied;
    } cases[] = {
        {"x-default|A day at the sea", "A day at the sea"},
        {"de-DE|Text|mit Strich", "Text|mit Strich"},
        {"Notes|more", "Notes|more"},
        {"en|Text", "en|Text"},
        {"en-US", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        ExifList list;
        OptionList version(true);
        version.setString("description", 0, c.caption);
        list.copyMetaData(&version);
        EXPECT_EQ(QString(list.getString("TIFFTAG_IMAGEDESCRIPTION")), c.copied);
        EXPECT_EQ(QString(list.getString("description")), c.copied);
    }

    exif.setString("TIFFTAG_IMAGEDESCRIPTION", 0, "file caption");
    exif.setString("TIFFTAG_COPYRIGHT", 0, "file rights");
    options.setString("description", 0, "");
    options.setString("rights", 0, "");
    options.setString("Headline", 0, "x-default|News");
    options.setString("title", 0, "x-default|News");
    copy();
    EXPECT_EQ(text("TIFFTAG_IMAGEDESCRIPTION"), "file caption");
    EXPECT_EQ(text("TIFFTAG_COPYRIGHT"), "");
    EXPECT_EQ(text("rights"), "");
    EXPECT_EQ(text("Headline"), "x-default|News");
    EXPECT_EQ(text("title"), "News");
}

TEST_F(MetadataListCopy, Dates)
{
    exif.setString("TIFFTAG_DIGITZEDDATETIME", 0, "2001:01:01 00:00:00");
    exif.setString("TIFFTAG_SUBSECTIME", 0, "9");
    options.setString("Date", 0, "2012-03-04 05:06:07.250");
    // A date that cannot be parsed leaves the digitized entry as it was, and Date does not fill it
    // in its place.
    options.setString("DigitizedDateTime", 0, "not a date");
    copy();
    EXPECT_EQ(text("TIFFTAG_ORIGINALDATETIME"), "2012:03:04 05:06:07");
    EXPECT_EQ(text("TIFFTAG_DATETIME"), "2012:03:04 05:06:07");
    EXPECT_EQ(text("TIFFTAG_SUBSECTIMEORIGINAL"), "250");
    EXPECT_EQ(text("TIFFTAG_SUBSECTIME"), "250");
    EXPECT_EQ(text("TIFFTAG_DIGITZEDDATETIME"), "2001:01:01 00:00:00");
    EXPECT_EQ(text("TIFFTAG_SUBSECTIMEDIGITIZED"), "<absent>");
    EXPECT_EQ(text("Date"), "20120304");
    EXPECT_EQ(text("Time"), "050607");

    ExifList whole;
    whole.setString("TIFFTAG_SUBSECTIME", 0, "9");
    OptionList version(true);
    // Without a DigitizedDateTime option, Date fills the digitized entry too. The offset is
    // dropped without shifting the clock time, and a date with no fraction leaves the old
    // subsecond text "9" standing.
    version.setString("Date", 0, "2012-03-04T05:06:07+02:00");
    whole.copyMetaData(&version);
    EXPECT_EQ(QString(whole.getString("TIFFTAG_DIGITZEDDATETIME")), "2012:03:04 05:06:07");
    EXPECT_EQ(QString(whole.getString("TIFFTAG_SUBSECTIME")), "9");
    EXPECT_FALSE(whole.contains("TIFFTAG_SUBSECTIMEORIGINAL", 0));

    ExifList digitized;
    OptionList both(true);
    both.setString("DigitizedDateTime", 0, "2010-01-02 03:04:05.006");
    // Date does not override a digitized date given on its own, although it is set later.
    both.setString("Date", 0, "2012-03-04 05:06:07");
    digitized.copyMetaData(&both);
    EXPECT_EQ(QString(digitized.getString("TIFFTAG_DIGITZEDDATETIME")), "2010:01:02 03:04:05");
    EXPECT_EQ(QString(digitized.getString("TIFFTAG_SUBSECTIMEDIGITIZED")), "006");
}

TEST_F(MetadataListCopy, IptcFieldsAndKeywords)
{
    options.setString("subject", 0, "from subject");
    options.setString("City", 0, "Porto");
    options.setString("Priority", 0, "4");
    options.setString("CiAdrCity", 0, "Lisbon");
    // The keyword list wins over the subject option: both are given here and "sea,sun" ends up in
    // subject.
    options.setString("keywordlist", 0, "sea,sun");
    options.setString("SupplementalCategory", 0, "");
    exif.setString("SupplementalCategory", 0, "from file");
    copy();
    EXPECT_EQ(text("subject"), "sea,sun");
    EXPECT_EQ(text("City"), "Porto");
    EXPECT_EQ(text("CiAdrCity"), "Lisbon");
    EXPECT_EQ(exif.getInt("Priority"), 4);
    EXPECT_EQ(text("SupplementalCategory"), "from file");
    EXPECT_EQ(text("Country"), "<absent>");
}

TEST_F(MetadataListCopy, GpsPosition)
{
    options.setString("GPSVersionID", 0, "2.2.0.0");
    options.setString("GPSTimeStamp", 0, "2012-03-04 05:06:07");
    options.setString("GPSLatitude", 0, "51,30.5N");
    options.setString("GPSLongitude", 0, "5,3,7W");
    // The sign moves into GPSAltitudeRef: -123/10 is stored as 123/10 with reference 1.
    options.setString("GPSAltitude", 0, "-123/10");
    options.setString("GPSStatus", 0, "V");
    options.setString("GPSMapDatum", 0, "WGS-84");
    exif.setString("GPSStatus", 0, "A");
    copy();
    const int2Array version = exif.getVariant("GPSVersionID").value<int2Array>();
    ASSERT_EQ(version.rows(), 4);
    ASSERT_EQ(version.columns(), 1);
    EXPECT_EQ(version.get(0, 0), 2);
    // get takes the column first and the row second, so the four version parts lie in rows 0 to 3
    // of column 0.
    EXPECT_EQ(version.get(0, 1), 2);
    EXPECT_EQ(version.get(0, 3), 0);
    EXPECT_EQ(text("GPSDateStamp"), "2012:03:04");
    EXPECT_EQ(text("GPSTimeStamp"), "05:06:07.000");
    // Decimal minutes become seconds: 30.5 minutes are 30 minutes and 0.5 * 60 = 30 seconds,
    // written as 180000/6000.
    EXPECT_EQ(text("GPSLatitudeRAT"), "51/1,30/1,180000/6000");
    EXPECT_EQ(text("GPSLatitudeRef"), "N");
    EXPECT_EQ(text("GPSLongitudeRAT"), " 5/1, 3/1, 7/1");
    EXPECT_EQ(text("GPSLongitudeRef"), "W");
    EXPECT_EQ(text("GPSAltitudeRAT"), "123/10");
    EXPECT_EQ(exif.getInt("GPSAltitudeRef"), 1);
    EXPECT_EQ(text("GPSStatus"), "A");
    EXPECT_EQ(text("GPSMapDatum"), "WGS-84");

    ExifList kept;
    kept.setString("GPSLatitudeRAT", 0, "1/1,2/1,3/1");
    OptionList bad(true);
    // A latitude without minutes is not accepted, and the rationals already in the list survive
    // it.
    bad.setString("GPSLatitude", 0, "51N");
    bad.setString("GPSAltitude", 0, "123/10");
    kept.copyMetaData(&bad);
    EXPECT_EQ(QString(kept.getString("GPSLatitudeRAT")), "1/1,2/1,3/1");
    EXPECT_EQ(QString(kept.getString("GPSAltitudeRAT")), "123/10");
    EXPECT_EQ(kept.getInt("GPSAltitudeRef"), 0);
    // The reference is stored for a positive altitude too; getInt alone could not show this, as it
    // also answers for missing entries.
    EXPECT_TRUE(kept.contains("GPSAltitudeRef", 0));
}

TEST(MetadataListArrays, IntArrayFromText)
{
    buildMetadataTables();
    const int2Array empty = ExifList::makeIntArrayFromString("", ".").value<int2Array>();
    ASSERT_EQ(empty.rows(), 1);
    EXPECT_EQ(empty.get(0, 0), 0);
    // Elements hold 16 bits, so 65537 wraps to 65537 - 65536 = 1. Text that is no number and an
    // empty part each give 0 and keep their place, so 7 stays in row 3.
    const int2Array wide = ExifList::makeIntArrayFromString("65537;x;;7", ";").value<int2Array>();
    ASSERT_EQ(wide.rows(), 4);
    EXPECT_EQ(wide.get(0, 0), 1);
    EXPECT_EQ(wide.get(0, 1), 0);
    EXPECT_EQ(wide.get(0, 2), 0);
    EXPECT_EQ(wide.get(0, 3), 7);
}
