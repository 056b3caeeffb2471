// The value converter's tag labels, IPTC character sets, quoting, orientations and fractions.
#include "Metadata/BModulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Returning the BString through a QString return type makes the conversion, so EXPECT_EQ compares
// and prints QStrings rather than the converter's own string type.
QString q(const BString& text)
{
    return text;
}

} // namespace

TEST(ConverterLabels, LabelsAndIds)
{
    // The two lookups are no exact inverses: ids 4 and 126 share the label "Date/Time", and getTag
    // answers 126 for it.
    BModulator m;
    EXPECT_EQ(q(m.getName(4)), "Date/Time");
    EXPECT_EQ(q(m.getName(126)), "Date/Time");
    EXPECT_EQ(q(m.getName(152)), "File Type");
    EXPECT_EQ(q(m.getName(53)), "");
    EXPECT_EQ(q(m.getName(-1)), "");
    // The reverse lookup is case-sensitive, so "camera make" misses where "Camera Make" gives 0.
    // As 0 is a real id, a miss has to be told by -1.
    const struct {
        const char* label;
        int id;
    } cases[] = {{"Date/Time", 126}, {"AF Mode", 42},    {"Flash Mode", 44}, {"Camera Make", 0},
                 {"Bit Depth", 134}, {"camera make", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(m.getTag(BString(c.label)), c.id) << c.label;

    // A second converter has tables of its own with the same content.
    BModulator other;
    EXPECT_EQ(q(other.getName(99)), "Sub Second Time Original");
    EXPECT_EQ(other.getTag(BString("Whitebalance Mode")), 28);
}

TEST(ConverterLabels, IptcCharacterSets)
{
    BModulator m;
    EXPECT_EQ(m.IPTCCodeToCodecName("\x1b\x25\x47", 3), "UTF-8");
    // The length counts exactly: the same three bytes with a zero behind them are no longer
    // recognised. An unrecognised sequence gives an empty name, not a default.
    EXPECT_EQ(m.IPTCCodeToCodecName("\x1b\x25\x47\x00", 4), "");
    EXPECT_EQ(m.IPTCCodeToCodecName("\x1b\x25", 2), "");
    EXPECT_EQ(m.IPTCCodeToCodecName("\x1b\x2d\x41", 3), "");
}

TEST(ConverterLabels, Quoting)
{
    BModulator m;
    // Folder names keep separators but lose empty and dot segments. These are dropped, not
    // resolved: "a/../b" becomes "a/b", not "b". A file name turns each slash into an underscore,
    // and "..." counts as an ordinary name in both.
    const struct {
        const char* text;
        const char* sql;
        const char* file;
        const char* folder;
    } cases[] = {
        {"O'Brien", "O''Brien", "O'Brien", "O'Brien"},
        {"''", "''''", "''", "''"},
        {"  plain  ", "  plain  ", "plain", "plain"},
        {"  Trip: 2019/20  ", "  Trip: 2019/20  ", "Trip_ 2019_20", "Trip_ 2019/20"},
        {"a\\b", "a\\b", "a_b", "a\\b"},
        {"one\ttwo\nthree", "one\ttwo\nthree", "one two three", "one two three"},
        {"*?<>|\"", "*?<>|\"", "______", "______"},
        {"", "", "", ""},
        {".", ".", "_", ""},
        {"..", "..", "_", ""},
        {"...", "...", "...", "..."},
        {"../x", "../x", ".._x", "x"},
        {"/etc/x", "/etc/x", "_etc_x", "etc/x"},
        {"a/../b", "a/../b", "a_.._b", "a/b"},
        {"a//./b/", "a//./b/", "a__._b_", "a/b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(q(m.quoteForSQL(BString(c.text))), c.sql);
        EXPECT_EQ(q(m.quoteForFileName(BString(c.text))), c.file);
        EXPECT_EQ(q(m.quoteForDirectoryName(BString(c.text))), c.folder);
    }
}

TEST(ConverterLabels, OrientationToAutoRotate)
{
    BModulator m;
    // Only 3, 6 and 8 give a rotation; the mirrored orientations 2, 4, 5 and 7 give 0, as do
    // numbers outside 1 to 8.
    const int expected[][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 0}, {5, 0},
                               {6, 3}, {7, 0}, {8, 1}, {9, 0}, {1000, 0}, {-1, 0}};
    for (const auto& c : expected)
        EXPECT_EQ(m.TIFFOrientationToAutoRotate(c[0]), c[1]) << c[0];
}

TEST(ConverterLabels, Fractions)
{
    BModulator m;
    // Inexact values get a power of two below them, at most 2^30 here: 0.1 * 536870912 is
    // 53687091.2, kept as 53687091. Negative numbers and NaN give 0/1, and large ones stop at
    // 2147483647.
    const struct {
        double value;
        unsigned long numerator;
        unsigned long denominator;
    } cases[] = {
        {0.5, 1, 2},
        {0.75, 3, 4},
        {1.5, 3, 2},
        {100.0, 100, 1},
        {0.1, 53687091, 536870912},
        {1.0 / 3.0, 357913941, 1073741824},
        {268435456.0, 268435456, 1},
        {0.0, 0, 1},
        {-3.0, 0, 1},
        {1e-12, 0, 1073741824},
        {std::numeric_limits<double>::quiet_NaN(), 0, 1},
        {2147483647.0, 2147483647, 1},
        {5e9, 2147483647, 1},
        {std::numeric_limits<double>::infinity(), 2147483647, 1},
    };
    for (const auto& c : cases) {
        // No row expects 99, so an output that toFraction left unset would fail the comparison.
        unsigned long n = 99;
        unsigned long d = 99;
        m.toFraction(c.value, n, d);
        EXPECT_EQ(n, c.numerator) << c.value;
        EXPECT_EQ(d, c.denominator) << c.value;
    }
    // Just below the clamp the value still rounds normally.
    unsigned long n = 0;
    unsigned long d = 0;
    m.toFraction(2147483646.0, n, d);
    EXPECT_EQ(n, 2147483646UL);
    EXPECT_EQ(d, 1UL);
}
