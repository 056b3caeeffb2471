// Selective colour data: its text form, reading back, version and spare-range rules.
#include "Asset/CSelectiveColorData.h"

#include <gtest/gtest.h>

namespace {

// Only degree and hue vary. ExampleLine compares this text with a range in which just the hue was
// set, so the other figures here must stay equal to a range's defaults.
QString line(double deg, double hue)
{
    return QString("Deg = %1 ; Hue = %2 ; Sat = 0 ; Lum = 0 ; Window = 20 ; Dist = 30 ; SatFalloff = 0.5 ; "
                   "ValFalloff = 0.15 ; Red = 255 ; Grn = 255 ; Blu = 255 ; ShowMask = 0 ; \n")
        .arg(deg)
        .arg(hue);
}

TEST(SelectiveColorData, DefaultsGiveEmptyText)
{
    CSelectiveColorData d;
    EXPECT_EQ(d.data(), QString());
    d.range(2).hue = 5;
    // Empty text is a reset, not a no-op: the hue of 5 set just before goes back to 0.
    d.setData(QString());
    EXPECT_EQ(d.range(2).hue, 0);
    EXPECT_EQ(d.range(2).degree, 120);
    EXPECT_EQ(d.data(), QString());
}

TEST(SelectiveColorData, ExampleLine)
{
    CSelectiveColorData d;
    d.range(1).hue = 10;
    EXPECT_EQ(d.data(), "Version = 1\n" + line(60, 10));
}

TEST(SelectiveColorData, RoundTripEveryField)
{
    CSelectiveColorData d;
    CSelectiveColorData::Range& r = d.range(4);
    r.hue = -12.5;
    // The fields take values unlike their defaults, so one left out of the writing or the reading
    // would show. The whole texts are compared first, then single fields, which would catch two
    // fields swapped on both ways.
    r.saturation = 0.333333;
    r.lightness = 7;
    r.window = 15;
    r.distance = 45;
    r.saturationFalloff = 0.25;
    r.valueFalloff = 0.3;
    r.red = 10;
    r.green = 20;
    r.blue = 30;
    r.showMask = true;
    d.range(6).degree = 33.5;
    const QString text = d.data();
    CSelectiveColorData e;
    e.setData(text);
    EXPECT_EQ(e.data(), text);
    EXPECT_EQ(e.range(4).red, 10);
    EXPECT_EQ(e.range(4).blue, 30);
    EXPECT_TRUE(e.range(4).showMask);
    EXPECT_DOUBLE_EQ(e.range(4).saturationFalloff, 0.25);
    EXPECT_DOUBLE_EQ(e.range(6).degree, 33.5);
    EXPECT_EQ(e.indexForHue(33.5), 6);
}

// A value that is no number, or one past what its control makes, is held where it enters: the
// panel converts each to a whole number.
TEST(SelectiveColorData, ValuesAreHeldToTheirControlsAsTheyAreRead)
{
    // A finite value out of range goes to the nearer limit (1e300 to 180, -5 to 0), while nan and
    // inf give the default (window 20, falloff 0.5). The third row is within the limits, at the
    // very edge for window and falloff, and stays as it is.
    const struct {
        const char* text;
        double hue, window, satFalloff;
        int red;
    } cases[] = {
        {"Hue = 1e300 ; Sat = 0 ; Lum = 0 ; Window = nan ; Dist = 30 ; SatFalloff = inf ; ValFalloff = 0.15 ; "
         "Red = 300 ; Grn = 255 ; Blu = 255 ; ShowMask = 0 ;", 180, 20, 0.5, 255},
        {"Hue = nan ; Sat = 0 ; Lum = 0 ; Window = -1e300 ; Dist = 30 ; SatFalloff = -2 ; ValFalloff = 0.15 ; "
         "Red = -5 ; Grn = 255 ; Blu = 255 ; ShowMask = 0 ;", 0, 0, 0, 0},
        {"Hue = -12.5 ; Sat = 0 ; Lum = 0 ; Window = 120 ; Dist = 30 ; SatFalloff = 1 ; ValFalloff = 0.15 ; "
         "Red = 10 ; Grn = 255 ; Blu = 255 ; ShowMask = 0 ;", -12.5, 120, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CSelectiveColorData d;
        d.setData(QStringLiteral("Version = 1\nDeg = 120 ; %1\n").arg(QLatin1String(c.text)));
        const CSelectiveColorData::Range& r = d.range(2);
        EXPECT_DOUBLE_EQ(r.hue, c.hue);
        EXPECT_DOUBLE_EQ(r.window, c.window);
        EXPECT_DOUBLE_EQ(r.saturationFalloff, c.satFalloff);
        EXPECT_EQ(r.red, c.red);
    }
    CSelectiveColorData d;
    // The second line is well formed and would set range 2 to 7; it stays 0 because reading
    // stopped at the line before.
    d.setData(QStringLiteral("Version = 1\nDeg = nan ; Hue = 5\nDeg = 120 ; Hue = 7\n"));
    EXPECT_EQ(d.range(2).hue, 0) << "a degree that is no number ends the reading";
}

TEST(SelectiveColorData, VersionTwoLeavesDefaults)
{
    CSelectiveColorData d;
    d.setData("Version = 2\n" + line(60, 10));
    EXPECT_EQ(d.range(1).hue, 0);
    EXPECT_EQ(d.data(), QString());
}

TEST(SelectiveColorData, SpareRanges)
{
    CSelectiveColorData d;
    // A degree of 30 belongs to no fixed range, so each such line takes the next spare one, 6 and
    // then 7, even when the degree repeats. Degree 0 goes to its fixed range 0.
    d.setData("Version = 1\n" + line(30, 1) + line(30, 2) + line(0, 3));
    EXPECT_EQ(d.range(6).degree, 30);
    EXPECT_EQ(d.range(6).hue, 1);
    EXPECT_EQ(d.range(7).degree, 30);
    EXPECT_EQ(d.range(7).hue, 2);
    EXPECT_EQ(d.range(0).hue, 3);
    EXPECT_EQ(d.range(8).degree, 0);
    EXPECT_EQ(d.indexForHue(30), 6);
    // The two lookups differ: indexForHue finds the range already holding 30, while
    // dataIndexForHue tells where another line of 30 would go, the free spare 8. For 240 that is
    // the fixed range 240 / 60 = 4.
    EXPECT_EQ(d.dataIndexForHue(30), 8);
    EXPECT_EQ(d.dataIndexForHue(240), 4);
    EXPECT_EQ(d.indexForHue(45), -1);

    QString text = "Version = 1\n";
    // Seven degrees, 10 to 16, meet six spare ranges, 6 to 11, so 16 is dropped. The spares used
    // by the text before must be freed first, or 10 would not land in range 6.
    for (int i = 0; i < 7; ++i)
        text += line(10 + i, i + 1);
    d.setData(text);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(d.range(6 + i).degree, 10 + i) << i;
    EXPECT_EQ(d.indexForHue(16), -1);
    EXPECT_EQ(d.dataIndexForHue(16), -1);
}

TEST(SelectiveColorData, EmptyLineEndsReading)
{
    CSelectiveColorData d;
    d.setData("Version = 1\n" + line(60, 4) + "\n" + line(120, 5));
    EXPECT_EQ(d.range(1).hue, 4);
    EXPECT_EQ(d.range(2).hue, 0);
}

} // namespace
