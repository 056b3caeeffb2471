// An image's own EXIF, IPTC and GPS fields copied into its processing option list.
#include "Metadata/ExifList.h"
#include "Options/OptionList.h"
#include "OptionTestSupport.h"

#include <gtest/gtest.h>

// Lets a failed comparison print a QString as quoted text. GoogleTest finds it by
// argument-dependent lookup, so it has to stay in QString's own namespace, the global one, and not
// in the anonymous namespace below.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The metadata fields the copy reads, with the ids and types of the image reader's table.
OptionTable* metadataTable()
{
    static OptionTable* table = nullptr;
    if (table)
        return table;
    table = new OptionTable;
    // Adds a text field with an empty default. The lambda needs no capture because table is
    // static.
    auto text = [](int id, const char* name) { table->addString(id, 0, name, name, "EXIF", "", "", "", 4); };
    for (auto field : std::initializer_list<std::pair<int, const char*>>{
             {4, "TIFFTAG_DATETIME"}, {5, "TIFFTAG_ORIGINALDATETIME"}, {6, "TIFFTAG_DIGITZEDDATETIME"},
             {7, "TIFFTAG_COPYRIGHT"}, {8, "TIFFTAG_IMAGEDESCRIPTION"}, {98, "TIFFTAG_SUBSECTIME"},
             {99, "TIFFTAG_SUBSECTIMEORIGINAL"}, {131, "TIFFTAG_SUBSECTIMEDIGITIZED"}, {53, "Date"}, {54, "Time"},
             {55, "title"}, {58, "SupplementalCategory"}, {63, "description"}, {73, "subject"},
             {101, "GPSLatitudeRef"}, {103, "GPSLongitudeRef"}, {107, "GPSTimeStamp"}, {129, "GPSDateStamp"},
             {148, "GPSLatitudeRAT"}, {149, "GPSLongitudeRAT"}, {150, "GPSAltitudeRAT"}, {160, "Category"},
             {161, "rights"}, {162, "City"}, {163, "GPSMapDatum"}, {164, "GPSStatus"}})
        text(field.first, field.second);
    table->addInt(105, 0, "GPSAltitudeRef", "", "GPS", "", "", 0, 4);
    table->addInt(170, 0, "Priority", "", "IPTC", "", "", 0, 4);
    // The null QVariant leaves these fields without a default value or type; a test supplies both.
    table->addVariant(100, 0, "GPSVersionID", "", "GPS", "", "", QVariant(), 4);
    table->addVariant(102, 0, "GPSLatitude", "", "GPS", "", "", QVariant(), 4);
    table->addVariant(104, 0, "GPSLongitude", "", "GPS", "", "", QVariant(), 4);
    table->addVariant(171, 0, "GPSMeasureMode", "", "GPS", "", "", QVariant(), 4);
    table->finalize();
    return table;
}

class ExifCopy : public ::testing::Test {
protected:
    // Sets both static tables before any fixture is constructed, so the exif and list members are
    // built with their tables in place.
    static void SetUpTestSuite()
    {
        OptionList::buildFactoryDefaults();
        ExifList::s_table = metadataTable();
    }
    // Returns the copied text or "<absent>", which keeps a field that was not written apart from
    // one written as an empty string.
    QString copied(const char* name) { return list.contains(name, 0) ? QString(list.getString(name)) : "<absent>"; }

    ExifList exif;
    OptionList list{true};
};

TEST_F(ExifCopy, CaptionAndCopyright)
{
    exif.setString("TIFFTAG_IMAGEDESCRIPTION", 0, "Beach");
    exif.setString("TIFFTAG_COPYRIGHT", 0, "All rights reserved");
    list.copyMetaData(&exif);
    // Text without a language gets the "x-default|" prefix.
    EXPECT_EQ(copied("description"), "x-default|Beach");
    EXPECT_EQ(copied("rights"), "x-default|All rights reserved");

    ExifList both;
    both.setString("TIFFTAG_IMAGEDESCRIPTION", 0, "Beach");
    both.setString("description", 0, "Sunset");
    both.setString("TIFFTAG_COPYRIGHT", 0, "en-US|Rights reserved");
    both.setString("rights", 0, "IPTC notice");
    OptionList other(true);
    other.copyMetaData(&both);
    EXPECT_EQ(QString(other.getString("description")), "x-default|Sunset");
    EXPECT_EQ(QString(other.getString("rights")), "en-US|Rights reserved");

    ExifList emptyCaption;
    emptyCaption.setString("TIFFTAG_IMAGEDESCRIPTION", 0, "Beach");
    emptyCaption.setString("description", 0, "");
    emptyCaption.setString("rights", 0, "IPTC notice"); // no EXIF copyright: taken by name, unprefixed
    OptionList third(true);
    third.copyMetaData(&emptyCaption);
    // An IPTC description that is present but empty still blocks the EXIF caption, so nothing is
    // written.
    EXPECT_FALSE(third.contains("description", 0));
    EXPECT_EQ(QString(third.getString("rights")), "IPTC notice");
}

TEST_F(ExifCopy, CreationDates)
{
    // A null pointer means that the field is not set at all. IPTC dates are eight digits:
    // "20110304" becomes 2011-03-04 with midnight when no time is given, while "March" yields no
    // date and leaves only a space and the time. Sub-seconds are decimal digits after the point,
    // so "5" gives .500 and "12345" gives .123.
    struct Case {
        const char* iptcDate;
        const char* iptcTime;
        const char* exifDate;
        const char* subsec;
        const char* expected;
    } cases[] = {
        {"20110304", "101500+0100", nullptr, nullptr, "2011-03-04 10:15:00+01:00"},
        {"20110304", nullptr, nullptr, nullptr, "2011-03-04 00:00:00"},
        {"March", "101500", nullptr, nullptr, " 10:15:00"},
        {nullptr, nullptr, "2011:03:04 10:15:00", "5", "2011-03-04 10:15:00.500"},
        {nullptr, nullptr, "2011:03:04 10:15:00", "12345", "2011-03-04 10:15:00.123"},
        {nullptr, nullptr, "garbage", "5", "<absent>"},
    };
    // Each case gets new lists, because a date held from the case before would be kept.
    for (const Case& c : cases) {
        ExifList e;
        OptionList l(true);
        if (c.iptcDate)
            e.setString("Date", 0, c.iptcDate);
        if (c.iptcTime)
            e.setString("Time", 0, c.iptcTime);
        if (c.exifDate)
            e.setString("TIFFTAG_ORIGINALDATETIME", 0, c.exifDate);
        if (c.subsec)
            e.setString("TIFFTAG_SUBSECTIMEORIGINAL", 0, c.subsec);
        l.copyMetaData(&e);
        EXPECT_EQ(l.contains("Date", 0) ? QString(l.getString("Date")) : "<absent>", c.expected);
    }
    // No original date is set here, so the digitised one serves both Date and DigitizedDateTime;
    // sub-seconds "25" become .250.
    exif.setString("TIFFTAG_DIGITZEDDATETIME", 0, "2011:03:04 10:15:00");
    exif.setString("TIFFTAG_SUBSECTIMEDIGITIZED", 0, "25");
    exif.setString("TIFFTAG_DATETIME", 0, "2012:01:01 00:00:00");
    list.copyMetaData(&exif);
    EXPECT_EQ(copied("Date"), "2011-03-04 10:15:00.250"); // digitised before modified
    EXPECT_EQ(copied("DigitizedDateTime"), "2011-03-04 10:15:00.250");
}

TEST_F(ExifCopy, KeywordsAndCategoriesMerge)
{
    list.setString("keywordlist", 0, "Places;France");
    list.setString("SupplementalCategory", 0, "A,B");
    exif.setString("subject", 0, "France, Beach");
    exif.setString("SupplementalCategory", 0, "B,C");
    exif.setString("title", 0, "");
    list.copyMetaData(&exif);
    // Held entries stay first with their own separators, and new ones follow after a comma. France
    // is already held and is skipped; Beach loses its leading space and is added.
    EXPECT_EQ(copied("keywordlist"), "Places;France,Beach");
    EXPECT_EQ(copied("SupplementalCategory"), "A,B,C");
    // An empty title is still written with its language prefix, whereas an empty description is
    // left out.
    EXPECT_EQ(copied("title"), "x-default|");
    EXPECT_EQ(copied("subject"), "France, Beach");
}

TEST_F(ExifCopy, HeldValuesAreKept)
{
    // The name array ends with a null pointer. Options of other types are skipped, since "mine" is
    // a text value.
    for (int i = 0; OptionList::metadataNames[i]; ++i)
        if (list.getType(OptionList::metadataNames[i]) == OptionTable::StringType)
            list.setString(OptionList::metadataNames[i], 0, "mine");
    exif.setString("TIFFTAG_IMAGEDESCRIPTION", 0, "Beach");
    exif.setString("City", 0, "Brest");
    exif.setString("GPSAltitudeRAT", 0, "100/1");
    exif.setString("GPSStatus", 0, "V");
    exif.setString("subject", 0, "Beach");
    list.copyMetaData(&exif);
    EXPECT_EQ(copied("description"), "mine");
    EXPECT_EQ(copied("City"), "mine");
    EXPECT_EQ(copied("GPSAltitude"), "mine");
    EXPECT_EQ(copied("GPSStatus"), "mine");
    // The keyword list is the exception: it is merged with the image's subject and not simply
    // kept.
    EXPECT_EQ(copied("keywordlist"), "mine,Beach");
}

TEST_F(ExifCopy, GpsFields)
{
    int2Array version;
    version.resize(4, 1);
    version.set(0, 0, 2);
    version.set(0, 1, 2);
    exif.setVariant("GPSVersionID", 0, QVariant::fromValue(version));
    // The expected text owes nothing to this 1: degrees, minutes and seconds come from the RAT
    // field and the letter from the Ref field.
    exif.setVariant("GPSLatitude", 0, QVariant(1));
    exif.setString("GPSLatitudeRef", 0, "N");
    // Three rationals: 51/1 is 51 degrees and 3025/100 is 30.25 minutes. The zero seconds are
    // dropped, which gives "51,30.25N"; the longitude below has 39 seconds and keeps all three
    // parts.
    exif.setString("GPSLatitudeRAT", 0, "51/1,3025/100,0/1");
    exif.setVariant("GPSLongitude", 0, QVariant(1));
    exif.setString("GPSLongitudeRef", 0, "W");
    exif.setString("GPSLongitudeRAT", 0, "0/1,7/1,39/1");
    exif.setString("GPSAltitudeRAT", 0, "100/1");
    // EXIF uses 1 for an altitude below sea level, so the copied rational gets a minus sign:
    // "-100/1".
    exif.setInt("GPSAltitudeRef", 0, 1);
    exif.setString("GPSTimeStamp", 0, "14:03:22");
    // The outer spaces are trimmed and the colons become dashes before the date is joined with the
    // time stamp.
    exif.setString("GPSDateStamp", 0, " 2011:06:01 ");
    exif.setString("GPSMapDatum", 0, "WGS-84");
    exif.setInt("Priority", 0, 3);
    list.copyMetaData(&exif);
    EXPECT_EQ(copied("GPSVersionID"), "2.2.0.0");
    EXPECT_EQ(copied("GPSLatitude"), "51,30.25N");
    EXPECT_EQ(copied("GPSLongitude"), "0,7,39W");
    EXPECT_EQ(copied("GPSAltitude"), "-100/1");
    EXPECT_EQ(copied("GPSTimeStamp"), "2011-06-01 14:03:22");
    EXPECT_EQ(copied("GPSMapDatum"), "WGS-84");
    EXPECT_EQ(copied("Priority"), "3");
}

TEST_F(ExifCopy, GpsTimeDatedByTheImage)
{
    exif.setString("GPSTimeStamp", 0, "14:03:22");
    MessageCatcher messages;
    list.copyMetaData(&exif);
    EXPECT_TRUE(messages.saw("Didn't find EXIF GPS Date Stamp - using image date stamp"));
    // With neither a GPS date nor an image date, the time alone is not stored.
    EXPECT_EQ(copied("GPSTimeStamp"), "<absent>");

    exif.setString("TIFFTAG_ORIGINALDATETIME", 0, "2011:03:04 10:15:00");
    // Copying again into the same list works because the first call left GPSTimeStamp unset. The
    // result takes only the day from the image date and keeps the GPS time 14:03:22, not 10:15:00.
    list.copyMetaData(&exif);
    EXPECT_EQ(copied("GPSTimeStamp"), "2011-03-04 14:03:22");
}

} // namespace
