// Dates between their EXIF, ISO, SQL and QDateTime forms, and the calendar texts.
#include "Metadata/BModulator.h"
#include "MetadataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Turns a BString into a QString through its implicit conversion, so that EXPECT_EQ can compare it
// with a literal and a failure prints through PrintTo.
QString q(const BString& text)
{
    return text;
}

} // namespace

// The seven parts are the whole match at index 0 and the six captures of the date pattern. The
// count holds even when a capture such as the "Z" is empty.
TEST(ConverterDates, ParseDateCaptures)
{
    BModulator m;
    const QStringList parts = m.parseDate(BString("2019-07-04T09:05:01.25+02:00"));
    ASSERT_EQ(parts.size(), 7);
    EXPECT_EQ(parts.at(1), "2019-07-04");
    EXPECT_EQ(parts.at(2), "T");
    EXPECT_EQ(parts.at(3), "09:05:01");
    EXPECT_EQ(parts.at(4), "25");
    EXPECT_EQ(parts.at(5), "+02:00");
    EXPECT_EQ(parts.at(6), "");
    // The date may stand anywhere in the text. value(1) gives an empty string if nothing matched,
    // where at(1) would assert.
    EXPECT_EQ(m.parseDate(BString("Taken 2019-07-04 09:05:01")).value(1), "2019-07-04");

    // The count runs on over the life of this object: still 0 after the empty text, which is
    // refused silently, then 1 after the EXIF form with colons, which is reported.
    DebugLines lines;
    EXPECT_TRUE(m.parseDate(BString("")).isEmpty());
    EXPECT_EQ(lines.count("Bad date format"), 0);
    EXPECT_TRUE(m.parseDate(BString("2019:07:04 09:05:01")).isEmpty());
    EXPECT_EQ(lines.count("Bad date format"), 1);
}

TEST(ConverterDates, ReadDateTexts)
{
    BModulator m;
    // Offsets are in seconds: "+05:30" is 5 * 3600 + 30 * 60 = 19800. In "-00:30" the sign has to
    // come from the text, because an hour of zero cannot carry it. The row ending in "Z" expects
    // local time, just like a text without an offset.
    const struct {
        const char* text;
        const char* wallClock; // yyyy-MM-dd HH:mm:ss.zzz, empty when the text gives no date
        bool hasOffset;
        int offset;
    } cases[] = {
        {"2019-07-04 09:05:01.25+02:00", "2019-07-04 09:05:01.250", true, 7200},
        {"2019-07-04T09:05:01.25+02:00", "2019-07-04 09:05:01.250", true, 7200},
        {"2019-07-04T09:05:01+05:30", "2019-07-04 09:05:01.000", true, 19800},
        {"2019-07-04T09:05:01-05:00", "2019-07-04 09:05:01.000", true, -18000},
        {"2019-07-04T09:05:01-00:30", "2019-07-04 09:05:01.000", true, -1800},
        {"2019-07-04T09:05:01+0530", "2019-07-04 09:05:01.000", true, 19800},
        {"2019-07-04T09:05:01-0030", "2019-07-04 09:05:01.000", true, -1800},
        {"2019-07-04T09:05:01.123456", "2019-07-04 09:05:01.123", false, 0},
        {"2019-07-04T09:05:01.5Z", "2019-07-04 09:05:01.500", false, 0},
        {"2019-7-4 9:05:01", "", false, 0},
        {"", "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime value = m.toQDateTime(BString(c.text));
        // Rows without a wall clock check only that the date is invalid; the remaining checks
        // would mean nothing for them.
        if (!*c.wallClock) {
            EXPECT_FALSE(value.isValid());
            continue;
        }
        ASSERT_TRUE(value.isValid());
        EXPECT_EQ(value.toString("yyyy-MM-dd HH:mm:ss.zzz"), c.wallClock);
        EXPECT_EQ(m.dateHasOffset(BString(c.text)), c.hasOffset);
        if (c.hasOffset) {
            // Qt itself turns an offset of zero into Qt::UTC, so the expected time spec depends on
            // the offset.
            EXPECT_EQ(value.timeSpec(), c.offset ? Qt::OffsetFromUTC : Qt::UTC);
            EXPECT_EQ(value.offsetFromUtc(), c.offset);
        } else {
            EXPECT_EQ(value.timeSpec(), Qt::LocalTime);
        }
    }
}

// The pattern takes any run of digits as an offset: its hours and minutes are held to a clock's,
// so that no text overflows the seconds.
TEST(ConverterDates, OutsideOffsetsAreHeldToAClock)
{
    BModulator m;
    // Hours and minutes are capped separately: "+24:60" becomes 23:59, or 86340 seconds, while
    // "+2147483647:00" becomes 23:00 and keeps its zero minutes. Missing digits count as zero, so
    // "-1:" is one hour back.
    const struct {
        const char* offset;
        int seconds;
    } cases[] = {
        {"+2147483647:00", 23 * 3600},
        {"-99999999999", -(23 * 3600 + 59 * 60)},
        {"+24:60", 23 * 3600 + 59 * 60},
        {"+00:2147483647", 59 * 60},
        {"-1:", -3600},
        {"+:", 0},
        {"+0:0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        const QDateTime value = m.toQDateTime(BString(QString("2019-07-04T09:05:01") + QLatin1String(c.offset)));
        ASSERT_TRUE(value.isValid());
        EXPECT_EQ(value.offsetFromUtc(), c.seconds);
        // Capping the offset must not shift the date and time as written.
        EXPECT_EQ(value.toString("yyyy-MM-dd HH:mm:ss"), "2019-07-04 09:05:01");
    }
}

TEST(ConverterDates, SqlTextsRoundTrip)
{
    BModulator m;
    // The 7 ms check the zero padding (".007"), and the negative offset with half an hour checks
    // that the sign covers the minutes too.
    QDateTime withOffset(QDate(2020, 2, 29), QTime(23, 59, 58, 7), Qt::OffsetFromUTC, -(3 * 3600 + 30 * 60));
    EXPECT_EQ(q(m.toSQLDate(withOffset)), "2020-02-29 23:59:58.007-03:30");
    const QDateTime back = m.toQDateTime(m.toSQLDate(withOffset));
    EXPECT_EQ(back, withOffset);
    // QDateTime compares moments in time, so two equal values may still differ in offset; it needs
    // a check of its own.
    EXPECT_EQ(back.offsetFromUtc(), withOffset.offsetFromUtc());

    // The offset of a local time depends on the machine's time zone, so it is compared with that
    // of the source value and not with a literal.
    const QDateTime local(QDate(2021, 6, 1), QTime(8, 0, 0, 250), Qt::LocalTime);
    const QDateTime localBack = m.toQDateTime(m.toSQLDate(local));
    EXPECT_EQ(localBack.toString("yyyy-MM-dd HH:mm:ss.zzz"), "2021-06-01 08:00:00.250");
    EXPECT_EQ(localBack.offsetFromUtc(), local.offsetFromUtc());

    // UTC is written without any suffix, and an invalid date gives an empty text.
    EXPECT_EQ(q(m.toSQLDate(QDateTime(QDate(2021, 6, 1), QTime(8, 0), Qt::UTC))), "2021-06-01 08:00:00.000");
    EXPECT_EQ(q(m.toSQLDate(QDateTime())), "");
}

TEST(ConverterDates, OffsetTexts)
{
    BModulator m;
    const QDate day(2020, 1, 1);
    EXPECT_EQ(q(m.offsetString(QDateTime(day, QTime(0, 0), Qt::UTC))), "");
    EXPECT_EQ(q(m.offsetString(QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, 19800))), "+05:30");
    EXPECT_EQ(q(m.offsetString(QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, -28800))), "-08:00");
    // The hour is zero here, so the minus sign must be taken from the whole offset.
    EXPECT_EQ(q(m.offsetString(QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, -1800))), "-00:30");
}

TEST(ConverterDates, IsoAndExifForms)
{
    BModulator m;
    // This conversion keeps the fraction as it stands, ".5", whereas exifToSQLDate below fills it
    // up to three digits. Only a capital "Z" is dropped; the small one stays in the text.
    EXPECT_EQ(q(m.fromISODateToSQLDate(BString("2010-05-06T12:34:56.5+02:00"))), "2010-05-06 12:34:56.5+02:00");
    EXPECT_EQ(q(m.fromISODateToSQLDate(BString("2010-05-06T12:34:56Z"))), "2010-05-06 12:34:56");
    EXPECT_EQ(q(m.fromISODateToSQLDate(BString("2010-05-06T12:34:56z"))), "2010-05-06 12:34:56z");

    // A sub-second text that is no number counts as zero. The all-zero date and the date with
    // hyphens give an empty text in both forms.
    const struct {
        const char* date;
        const char* subSecond;
        const char* sql;
        const char* iso;
    } cases[] = {
        {"2019:07:04 09:05:01", "5", "2019-07-04 09:05:01.500", "2019-07-04T09:05:01.500"},
        {"2019:07:04 09:05:01", "", "2019-07-04 09:05:01.000", "2019-07-04T09:05:01.000"},
        {"2019:07:04 09:05:01", "123456", "2019-07-04 09:05:01.123", "2019-07-04T09:05:01.123"},
        {"2019:07:04 09:05:01", "ab", "2019-07-04 09:05:01.000", "2019-07-04T09:05:01.000"},
        {"0000:00:00 00:00:00", "", "", ""},
        {"2019-07-04 09:05:01", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(q(m.exifToSQLDate(BString(c.date), BString(c.subSecond))), c.sql);
        EXPECT_EQ(q(m.exifToISODate(BString(c.date), BString(c.subSecond))), c.iso);
    }

    // The digits are a decimal fraction, not a count of milliseconds: "5" is 500 and "05" is 050.
    // Longer texts are cut after the third digit.
    const char* const subSeconds[][2] = {{"5", "500"},   {"50", "500"},    {"05", "050"}, {"500", "500"},
                                         {"5000", "500"}, {"123456", "123"}, {"", "000"}};
    for (const auto& c : subSeconds)
        EXPECT_EQ(q(m.subsecToMillisec(BString(c[0]))), c[1]) << c[0];
}

TEST(ConverterDates, CalendarTexts)
{
    BModulator m;
    EXPECT_EQ(m.longMonthName(1), "January");
    EXPECT_EQ(m.longMonthName(12), "December");
    EXPECT_EQ(m.longMonthName(13), "Unknown");
    // June, July and Sept are longer than three letters, so these names cannot be had by cutting
    // the long ones.
    const char* const shortNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "June", "July", "Aug", "Sept", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(m.shortMonthName(month), shortNames[month - 1]);
    EXPECT_EQ(m.shortMonthName(0), "Unknown");
    EXPECT_EQ(m.shortMonthName(13), "Unknown");

    EXPECT_EQ(m.dayName(2019, 7, 4), "Thursday");
    EXPECT_EQ(m.dayName(2024, 3, 3), "Sunday");
    // A day that the month does not have gives "Unknown", as does a month out of range.
    EXPECT_EQ(m.dayName(2024, 2, 30), "Unknown");
    EXPECT_EQ(m.dayName(2024, 13, 1), "Unknown");

    // The space before "midnight" and "noon" is part of the expected text.
    const struct {
        int hour;
        const char* text;
    } hours[] = {{0, " midnight"}, {1, "1 AM"}, {11, "11 AM"}, {12, " noon"}, {13, "1 PM"}, {23, "11 PM"}, {-2, "-2 AM"}};
    for (const auto& h : hours)
        EXPECT_EQ(m.timeString(h.hour), h.text) << h.hour;

    // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22 and 23 follow their last
    // digit again.
    const struct {
        int day;
        const char* text;
    } days[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
                {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {31, "31st"}, {111, "111st"}};
    for (const auto& d : days)
        EXPECT_EQ(m.ordinateEnglish(d.day), d.text) << d.day;
}
