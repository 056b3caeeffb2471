// Display texts of metadata and processing values, the label map, a list entry's display value,
// XMP value texts and GPS coordinate texts.
#include "Metadata/BModulator.h"
#include "MetadataTestSupport.h"
#include "Options/OptionArrays.h"

#include <gtest/gtest.h>

namespace {

// Each call uses a fresh converter and a copy of the value, so nothing carries over from one table
// row to the next and the const row stays as written.
QString byId(const QVariant& value, int id)
{
    BModulator m;
    QVariant v = value;
    return m.displayString(v, id);
}

// The QString argument selects the overload that looks the value up by name, which knows
// processing settings as well as tags.
QString byName(const QVariant& value, const char* name)
{
    BModulator m;
    QVariant v = value;
    return m.displayString(v, QString(name));
}

// The literal in a row decides the type the QVariant holds: 16 is an int, 0.004 a double and
// "-2/3" a string. Changing how a number is spelled therefore changes what is tested.
struct Case {
    QVariant value;
    int id;
    const char* text;
};

} // namespace

// Exposures under one second show the rounded reciprocal: 0.4 gives 1 / 0.4 = 2.5 and so "1/3
// sec", while 0.8 gives 1.25 and so "1/1 sec". Id 19 holds an aperture as a power: 5.0 becomes
// 2^(5/2) = 5.66, shown as "f/5.7". Flash values are looked up whole, so 64 alone is "None"
// although 95 is 31 with that bit added.
TEST(DisplayTexts, ExifValuesById)
{
    // Bias fractions (id 143) lose their whole part, so "-3/2" reads "-1 1/2 EV", but they are not
    // brought to lowest terms: "4/8" shows as "2/4" and "6/9" stays. A text without a usable
    // fraction, such as "5" or "3/0", comes back as it is, without the unit. An id of -1 leaves
    // even the outer spaces alone.
    const Case cases[] = {
        {16, 10, "Flash did not fire, compulsory flash mode"},
        {95, 10, "Flash fired, auto mode, return light detected, red-eye reduction mode"},
        {31, 10, "Flash fired, auto mode, return light detected"},
        {32, 10, "No flash function"},
        {2, 10, "None"},
        {64, 10, "None"},
        {"abc", 10, ""},
        {2, 11, "Inches"},
        {7, 11, "Unknown units"},
        {8, 12, "Portrait - CCW"},
        {6, 12, "Portrait - CW"},
        {3, 12, "Landscape"},
        {0, 12, "Unknown"},
        {9, 12, "Unknown"},
        {0.004, 15, "1/250 sec"},
        {0.0125, 15, "1/80 sec"},
        {0.4, 15, "1/3 sec"},
        {0.6, 15, "1/2 sec"},
        {0.8, 15, "1/1 sec"},
        {1.0, 15, "1 sec"},
        {2.5, 15, "2.5 sec"},
        {0.0, 15, "0"},
        // The shortest exposure an unsigned rational holds, and one past an int's range.
        {1.0 / 4294967295.0, 15, "1/4294967295 sec"},
        {1.0 / 2147483648.0, 15, "1/2147483648 sec"},
        {5.6, 17, "f/5.6"},
        {8.0, 17, "f/8"},
        {0.95, 17, "f/0.95"},
        {128.0, 17, "f/1.3e+02"},
        {3.0, 19, "f/2.8"},
        {5.0, 19, "f/5.7"},
        {6.0, 19, "f/8"},
        {9.0, 19, "f/23"},
        {18.5, 21, "18.5 mm"},
        {255, 23, "Other light source "},
        {12, 23, "Daylight fluorescent (D 5700 - 7100K)"},
        {24, 23, "ISO studio tungsten"},
        {0, 26, "Other"},
        {1, 26, "Directly Photographed"},
        {2, 27, "Auto Bracket"},
        {3, 27, "Other"},
        {"x", 28, "Auto"},
        {3, 28, "Manual"},
        {50, 29, " 50 mm"},
        {105, 29, "105 mm"},
        {1000, 29, "1000 mm"},
        {6, 35, "Action (High Speed)"},
        {0, 35, "Other"},
        {2, 38, "Center-Weighted Average"},
        {255, 38, "Other"},
        {0, 134, "Not Set"},
        {16, 134, "16 bits per sample"},
        {"-2/3", 143, "-2/3 EV"},
        {"2/6", 143, "1/3 EV"},
        {"4/8", 143, "2/4 EV"},
        {"6/9", 143, "6/9 EV"},
        {"3/2", 143, "1 1/2 EV"},
        {"-3/2", 143, "-1 1/2 EV"},
        {"6/3", 143, "2 EV"},
        {"-4/2", 143, "-2 EV"},
        {"10/10", 143, "5/5 EV"},
        {"0/3", 143, "0 EV"},
        {" 1/3 ", 143, "1/3 EV"},
        {"5", 143, "5"},
        {"3/0", 143, "3/0"},
        // The most negative numerator a signed rational holds keeps its sign.
        {"-2147483648/2", 143, "-1073741824 EV"},
        {"-2147483648/1", 143, "-2147483648 EV"},
        {"-2147483648/3", 143, "-715827882 2/3 EV"},
        {"-2147483648/2147483647", 143, "-1 1/2147483647 EV"},
        {-1.5, 20, "-1.5"},
        {" keep ", -1, " keep "},
    };
    // Many rows share an id, so a failure prints the value next to it.
    for (const Case& c : cases)
        EXPECT_EQ(byId(c.value, c.id), c.text) << c.id << " " << c.value.toString().toStdString();
}

// Whether case matters depends on the name: "LABEL" and "shutter speed" are found, but "Title" and
// "gpsaltitude" are treated as unknown names, whose text is only trimmed.
TEST(DisplayTexts, ValuesByName)
{
    // A language prefix is cut at the first bar only, so "en-US|A|B" leaves "A|B", and
    // "Hello|World" stays whole because "Hello" is no language code. Numbers outside a list give
    // an empty text for "label" and "tag", but a fallback entry for some settings: -1 reads "As
    // Shot" for "whitetype". Altitudes divide out with two decimals, 1234/10 giving "123.40 m",
    // unless the denominator is 1.
    const struct {
        QVariant value;
        const char* name;
        const char* text;
    } cases[] = {
        {3, "label", "Green"},
        {3, "LABEL", "Green"},
        {0, "label", ""},
        {6, "label", ""},
        {1, "tag", "Tagged as Pick"},
        {0, "tag", "Untagged"},
        {2, "tag", "Tagged as Reject"},
        {3, "Tag", ""},
        {-1, "tag", ""},
        {-100000, "tag", ""},
        {100000, "tag", ""},
        {-1, "label", ""},
        {-100000, "label", ""},
        {100000, "label", ""},
        {"x-default|Sunset", "title", "Sunset"},
        {"en-US|A|B", "description", "A|B"},
        {"Hello|World", "rights", "Hello|World"},
        {"  plain  ", "UsageTerms", "plain"},
        {"en-US", "title", "en-US"},
        {"x-default|Sunset", "Title", "x-default|Sunset"},
        {0.004, "Shutter Speed", "1/250 sec"},
        {0.004, "TIFFTAG_EXPOSEURETIME", "1/250 sec"},
        {0.004, "shutter speed", "1/250 sec"},
        {1.0 / 4294967295.0, "Shutter Speed", "1/4294967295 sec"},
        {"-2147483648/2", "TIFFTAG_EXPOSUREBIASRAT", "-1073741824 EV"},
        {0, "TIFFTAG_SCENETYPE", "Unknown"},
        {2, "Scene Type", "Other"},
        {3, "Resolution", "Centimeters"},
        {3, "TIFFTAG_RESOLUTIONUNIT", "Centimeters"},
        {"-2/3", "TIFFTAG_EXPOSUREBIASRAT", "-2/3 EV"},
        {"7/0", "TIFFTAG_EXPOSUREBIASRAT", "7/0"},
        {"1234/10", "GPSAltitude", "123.40 m"},
        {"150/1", "GPSAltitude", "150 m"},
        {"-50/1", "GPSAltitude", "-50 m"},
        {"80", "GPSAltitude", "80"},
        {"1234/10", "gpsaltitude", "1234/10"},
        {5, "m_curves_n", "Number of curve points"},
        {1, "whitetype", "Fluorescent"},
        {8, "whitetype", "As Shot"},
        {-1, "whitetype", "As Shot"},
        {0, "fringe", "Standard"},
        {0, "pctintmeta", "Tint Max"},
        {2, "pctintmeta", "Tint Off"},
        {1, "colormode", "ICC Profiled"},
        {1, "workingspace", "sRGB"},
        {13, "workingspace", "RIMM"},
        {14, "workingspace", "Pro Photo RGB"},
        {-1, "workingspace", "Pro Photo RGB"},
        {4, "newTone", "Product Reduced"},
        {9, "newTone", "Product Reduced"},
        {8, "newTone", "High Contrast"},
        {2, "autorotate", "Rotated 180\u00b0"},
        {0, "autorotate", "None"},
        {1, "fillmask", "Higher Contrast"},
        {"not a date", "Date", ""},
        {"  Lens  ", "anything", "Lens"},
        {"  hello  ", "anything", "hello"},
        {"Tag", "TIFFTAG_MAKE", "Flag"},
    };
    // The expected texts are read as UTF-8 because the degree sign in the "autorotate" row takes
    // more than one byte in the literal.
    for (const auto& c : cases)
        EXPECT_EQ(byName(c.value, c.name), QString::fromUtf8(c.text)) << c.name;
}

TEST(DisplayTexts, LevelsAndCatalogueDates)
{
    // The four rows are the combined curve, red, green and blue, in this order. Note that resize
    // takes the row count first while set takes the row second.
    int2Array ints;
    ints.resize(4, 1);
    // Levels of 16 bits are shown as 8 bits, padded to three digits: 32768 / 256 = 128, 65535
    // gives 255 and 256 gives 001.
    const unsigned short cells[] = {0, 32768, 65535, 256};
    for (int row = 0; row < 4; ++row)
        ints.set(0, row, cells[row]);
    EXPECT_EQ(byName(QVariant::fromValue(ints), "curves_m_ilo"), "RGB: 000 R: 128 G: 255 B: 001");
    int2Array shortInts;
    // With only two rows present, green and blue have no level of their own and show as 255, while
    // the two unset cells read as 0.
    shortInts.resize(2, 1);
    EXPECT_EQ(byName(QVariant::fromValue(shortInts), "curves_m_ohi"), "RGB: 000 R: 000 G: 255 B: 255");

    float2Array reals;
    reals.resize(4, 1);
    // Real values are not scaled like the integer levels; they are just shown with two decimals.
    const double values[] = {1.0, 0.5, 1.25, 2};
    for (int row = 0; row < 4; ++row)
        reals.set(0, row, values[row]);
    EXPECT_EQ(byName(QVariant::fromValue(reals), "curves_m_imid"), "RGB: 1.00 R: 0.50 G: 1.25 B: 2.00");

    // With no library globals the default format applies.
    const QDateTime moment(QDate(2014, 5, 3), QTime(14, 7, 9));
    // The milliseconds of the catalogue text are dropped. Formatting the same moment through
    // QDateTime gives the expected text without spelling out the am/pm marker; with that marker in
    // the format, hour 14 shows as 2.
    EXPECT_EQ(byName("2014-05-03 14:07:09.123", "Date"), moment.toString("yyyy-MM-dd h:mm:ss a"));
}

TEST(DisplayTexts, LabelMap)
{
    BModulator m;
    // The match is exact in case and spacing: "EXIF" is mapped but "exif" is not, and " Lens"
    // keeps its leading space. A label without an entry comes back unchanged.
    const char* const cases[][2] = {{"Tag", "Flag"},          {"F-Number", "Aperture"},
                                    {"EXIF", "Photo Info"},   {"Whitebalance Mode", "White Balance Mode"},
                                    {"rights", "Rights"},     {"Light Source", "Light Source"},
                                    {"Rights", "Rights"},     {"RATING", "RATING"},
                                    {"exif", "exif"},         {" Lens", " Lens"},
                                    {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(QString(m.displayString(BString(c[0]))), c[1]) << c[0];
}

TEST(DisplayTexts, EntryOfAMetadataList)
{
    // The tables are built before the list is constructed, as in the other tests that use an
    // ExifList.
    buildMetadataTables();
    ExifList list;
    // Nothing has been set yet, but some entries still have something to show: the ISO reads "0"
    // and the resolution unit "Inches", while the GPS entries further down are empty.
    EXPECT_EQ(list.getDisplayValue("TIFFTAG_ISO"), "0");
    EXPECT_EQ(list.getDisplayValue("TIFFTAG_RESOLUTIONUNIT"), "Inches");
    list.setDouble("TIFFTAG_EXPOSEURETIME", 0, 0.004);
    EXPECT_EQ(list.getDisplayValue("TIFFTAG_EXPOSEURETIME"), "1/250 sec");
    list.setInt("TIFFTAG_FLASH", 0, 16);
    EXPECT_EQ(list.getDisplayValue("TIFFTAG_FLASH"), "Flash did not fire, compulsory flash mode");
    // The spaces are trimmed on the way out, by the display conversion, so a caller that needs the
    // stored text must not take it from here.
    list.setString("TIFFTAG_MAKE", 0, "  Lens ");
    EXPECT_EQ(list.getDisplayValue("TIFFTAG_MAKE"), "Lens");
    list.setString("TIFFTAG_AFMODE", 0, "Single");
    EXPECT_EQ(list.getDisplayValue("TIFFTAG_AFMODE"), "Single");
    EXPECT_EQ(list.getDisplayValue("GPSLatitude"), "");
    EXPECT_EQ(list.getDisplayValue("GPSMeasureMode"), "");
    // An unknown name gives an empty string that is not null, so callers cannot use isNull to find
    // out whether the entry exists.
    const QString unknown = list.getDisplayValue("NoSuchTag");
    EXPECT_TRUE(unknown.isEmpty());
    EXPECT_FALSE(unknown.isNull());
}

TEST(XmpValueTexts, ToXmp)
{
    BModulator m;
    // Id 138 insists on a fraction with a nonzero denominator and falls back to "0/1", whereas ids
    // 139 and 142 pass "3/0" through. Fractions are not reduced ("10/4" stays) and a second slash
    // ends the value, so "7/2/9" gives "7/2". For the colour label (id 226), 0 and numbers past
    // the list give an empty text.
    const struct {
        QVariant value;
        int id;
        const char* text;
    } cases[] = {
        {"1/250", 138, "1/250"}, {" 10/4 ", 138, "10/4"}, {"3/0", 138, "0/1"},     {"5", 138, "0/1"},
        {"0.004", 138, "0/1"},   {"-1/3", 143, "-1/3"},   {"3/0", 139, "3/0"},     {"3/0", 142, "3/0"},
        {"7/2/9", 147, "7/2"},   {0, 226, ""},            {2, 226, "Yellow"},      {5, 226, "Purple"},
        {6, 226, ""},            {-1, 226, ""},           {"  a   b  ", 12, "a b"},
    };
    for (const auto& c : cases) {
        QVariant v = c.value;
        EXPECT_EQ(QString(m.xmpString(v, c.id)), c.text) << c.id << " " << c.value.toString().toStdString();
    }
}

TEST(XmpValueTexts, FromXmp)
{
    BModulator m;
    auto from = [&m](const char* text, int id, OptionTable::optionType type) {
        return m.fromXmpString(BString(text), id, type);
    };
    // A trailing Z is dropped, but a numeric offset and a fraction of a second stay in the text,
    // as the next line shows.
    EXPECT_EQ(from("2010-05-06T12:34:56Z", 5, OptionTable::StringType).toString(), "2010-05-06 12:34:56");
    EXPECT_EQ(from("2010-05-06T12:34:56.5+02:00", 126, OptionTable::StringType).toString(), "2010-05-06 12:34:56.5+02:00");
    // The sub-second ids take just the fraction out of a full time, as milliseconds: ".25" becomes
    // "250". Without a fraction the result is an invalid QVariant, not an empty or zero text.
    EXPECT_EQ(from("2010-05-06T12:34:56.25", 98, OptionTable::StringType).toString(), "250");
    EXPECT_FALSE(from("2010-05-06T12:34:56", 99, OptionTable::StringType).isValid());
    EXPECT_FALSE(from("12.000", 131, OptionTable::StringType).isValid());
    // Colour names are matched in any case. An empty text is a valid 0, meaning no label, while an
    // unknown name is invalid, so a caller can tell a cleared label from one it could not read.
    EXPECT_EQ(from("red", 226, OptionTable::IntType), QVariant(1));
    EXPECT_EQ(from("PURPLE", 226, OptionTable::IntType), QVariant(5));
    EXPECT_EQ(from("", 226, OptionTable::IntType), QVariant(0));
    EXPECT_FALSE(from("Orange", 226, OptionTable::IntType).isValid());
    // Only the word "true", in any case, counts as true; "yes" and even "1" read as false.
    EXPECT_EQ(from("TRUE", 9, OptionTable::BoolType), QVariant(true));
    EXPECT_EQ(from("yes", 9, OptionTable::BoolType), QVariant(false));
    EXPECT_EQ(from("1", 9, OptionTable::BoolType), QVariant(false));
    EXPECT_EQ(from("2.5", 9, OptionTable::DoubleType), QVariant(2.5));
    // The text is parsed as an integer rather than cut to one, so "2.5" fails and gives 0, not 2.
    EXPECT_EQ(from("2.5", 9, OptionTable::IntType), QVariant(0));
    EXPECT_EQ(from("  x  ", 9, OptionTable::StringType), QVariant(QString("x")));
    // The collector has to exist before the call to catch its message. An unsupported option type
    // is reported once and answered with a valid false, not an invalid variant.
    DebugLines lines;
    EXPECT_EQ(from("x", 9, OptionTable::VariantType), QVariant(false));
    EXPECT_EQ(lines.count("fromXmpString - invalid option type"), 1);
}

TEST(XmpValueTexts, GpsCoordinates)
{
    BModulator m;
    // The display form uses U+02DA, the ring above, and not the degree sign U+00B0; a text with
    // the latter is among the rejected ones below.
    const QString ring(QChar(0x02DA));
    auto shown = [&ring](const char* degrees, const char* minutes, const char* seconds, const char* direction) {
        return QString("%1%2 %3' %4\" %5").arg(degrees, ring, minutes, seconds, direction);
    };
    // Decimal minutes split into minutes and seconds: 30.5 becomes 30' and 0.5 * 60 = 30.00". The
    // last character is taken as the direction whatever it is, so "51,30.5" leaves "30." as
    // minutes and "5" as direction. Whole minutes need a seconds part, and seconds with decimals
    // are refused.
    const struct {
        const char* xmp;
        QString display;
    } toDisplay[] = {
        {"51,30.5N", shown("51", "30", "30.00", "N")},
        {"51,30,15N", shown("51", "30", "15.00", "N")},
        {"51,30.5", shown("51", "30", "0.00", "5")},
        {"51,30,15.5N", QString()},
        {"51,30N", QString()},
        {"51N", QString()},
        {"", QString()},
    };
    for (const auto& c : toDisplay) {
        const QString text = m.xmpLongLatStringToDisplayString(c.xmp);
        EXPECT_EQ(text, c.display) << c.xmp;
        // QString treats a null and an empty string as equal, so the null result of a refused text
        // needs a check of its own.
        EXPECT_EQ(text.isNull(), c.display.isNull()) << c.xmp;
    }

    // Half a second is added before the seconds become decimal minutes: 30' 30.00" gives 30 + 30.5
    // / 60 = 30.5083, and 59.50" carries over to a whole 31. The number has six significant
    // digits, so small minutes keep more decimals ("2.05833"). Text around the coordinate is
    // ignored.
    const struct {
        QString display;
        const char* xmp;
    } toXmp[] = {
        {shown("51", "30", "30.00", "N"), "51,30.5083N"},
        {shown("51", "30", "0.00", "N"), "51,30.0083N"},
        {shown("12", "34", "56.78", "E"), "12,34.9547E"},
        {shown("51", "30", "59.50", "N"), "51,31N"},
        {shown("51.5", "30", "30.00", "N"), "51.5,30.5083N"},
        {"at " + shown("1", "2", "3.00", "S") + " here", "1,2.05833S"},
    };
    for (const auto& c : toXmp)
        EXPECT_EQ(m.longLatDisplayStringToXmp(c.display), c.xmp) << c.display.toStdString();
    // The added half second survives a round trip: 30.00" goes out as 30.5083 minutes and comes
    // back as 30.50".
    EXPECT_EQ(m.xmpLongLatStringToDisplayString(m.longLatDisplayStringToXmp(shown("51", "30", "30.00", "N"))),
              shown("51", "30", "30.50", "N"));

    DebugLines lines;
    // The direction must be a capital letter, minutes may not be negative and seconds need a
    // decimal point. Five texts are refused but four messages are expected, so a null result does
    // not imply a message.
    const QString rejected[] = {QString("51\u00b0 30' 30.00\" N"), shown("51", "30", "30.00", "n"),
                                shown("51", "-30", "30.00", "N"), shown("51", "30", "30,00", "N"), ""};
    for (const QString& text : rejected)
        EXPECT_TRUE(m.longLatDisplayStringToXmp(text).isNull()) << text.toStdString();
    EXPECT_EQ(lines.count("Bad longLat format"), 4);
}

// A coordinate's minutes become whole minutes (an int) and seconds: a packet's minutes are held
// to those of a degree, and no number is refused like any failed part.
TEST(XmpValueTexts, GpsMinutesAreHeldToADegree)
{
    BModulator m;
    const QString ring(QChar(0x02DA));
    // Degrees and direction are fixed, so the rows differ only in what becomes of the minutes.
    auto shown = [&ring](const char* minutes, const char* seconds) {
        return QString("51%1 %2' %3\" N").arg(ring, minutes, seconds);
    };
    // Every text has a dot, since whole minutes without seconds would be refused before their
    // range mattered. 59.75 splits into 59' and 0.75 * 60 = 45.00"; negative minutes become 0 and
    // huge ones 60, which also keeps the conversion to int inside its range. A number that
    // overflows a double is refused, not clamped.
    const struct {
        const char* xmp;
        QString display;
    } cases[] = {
        {"51,-1.5N", shown("0", "0.00")},
        {"51,0.0N", shown("0", "0.00")},
        {"51,59.75N", shown("59", "45.00")},
        {"51,1.0e30N", shown("60", "0.00")},
        {"51,2147483647.5N", shown("60", "0.00")},
        {"51,1.5e999N", QString()},
        {"51,a.bN", QString()},
        {"51,nan.", QString()}, // "." as the direction leaves "nan" as the minutes
    };
    for (const auto& c : cases) {
        const QString text = m.xmpLongLatStringToDisplayString(c.xmp);
        EXPECT_EQ(text, c.display) << c.xmp;
        EXPECT_EQ(text.isNull(), c.display.isNull()) << c.xmp;
    }
}
