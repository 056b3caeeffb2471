/*
 * Holds the twelve ranges of a selective colour correction and converts them to and from text. The
 * hue in degrees identifies a range: the six fixed hues have set places, and a picked hue occupies
 * a spare place, where degree 0 means free. data() writes just the ranges that differ from the
 * defaults, and setData() resets everything before reading, so ranges absent from the text end up
 * at their defaults. Both go by the order of the values in a line, which must therefore stay the
 * same in the two methods.
 */
#include "Asset/CSelectiveColorData.h"

#include <algorithm>
#include <cmath>

#include <QTextStream>

#include <algorithm>

namespace {
const double kFixedHues[CSelectiveColorData::kFixedRanges] = {0, 60, 120, 180, 240, 300};

// Compares exactly: 60 gives index 1, while 60.5 gives -1 and counts as a picked hue.
int fixedIndex(double degree)
{
    for (int i = 0; i < CSelectiveColorData::kFixedRanges; ++i)
        if (degree == kFixedHues[i])
            return i;
    return -1;
}
} // namespace

CSelectiveColorData::CSelectiveColorData() { initDefaults(); }

CSelectiveColorData::~CSelectiveColorData() = default;

void CSelectiveColorData::initDefaults()
{
    for (int i = 0; i < kRanges; ++i) {
        m_ranges[i] = Range();
        if (i < kFixedRanges)
            m_ranges[i].degree = kFixedHues[i];
    }
}

bool CSelectiveColorData::isDefault(int i) const
{
    const Range& r = m_ranges[i];
    // A spare range with a picked hue is written even when its other values are untouched, since
    // the hue itself would otherwise be lost.
    if (i >= kFixedRanges && r.degree != 0)
        return false;
    return r.hue == 0 && r.saturation == 0 && r.lightness == 0 && r.window == 20 && r.distance == 30 &&
           r.saturationFalloff == 0.5 && r.valueFalloff == 0.15 && r.red == 255 && r.green == 255 &&
           r.blue == 255 && !r.showMask;
}

QString CSelectiveColorData::data() const
{
    QString out;
    QTextStream s(&out);
    bool any = false;
    for (int i = 0; i < kRanges; ++i) {
        if (isDefault(i))
            continue;
        // The version line is written once, ahead of the first range that is not default; with
        // none, the text stays empty and setData() reads that back as all defaults.
        if (!any)
            s << "Version = " << 1 << "\n";
        any = true;
        const Range& r = m_ranges[i];
        s << "Deg" << " = " << r.degree << " ; ";
        s << "Hue" << " = " << r.hue << " ; ";
        s << "Sat" << " = " << r.saturation << " ; ";
        s << "Lum" << " = " << r.lightness << " ; ";
        s << "Window" << " = " << r.window << " ; ";
        s << "Dist" << " = " << r.distance << " ; ";
        s << "SatFalloff" << " = " << r.saturationFalloff << " ; ";
        s << "ValFalloff" << " = " << r.valueFalloff << " ; ";
        s << "Red" << " = " << r.red << " ; ";
        s << "Grn" << " = " << r.green << " ; ";
        s << "Blu" << " = " << r.blue << " ; ";
        s << "ShowMask" << " = " << int(r.showMask) << " ; ";
        s << "\n";
    }
    s.flush();
    return any ? out : QString();
}

void CSelectiveColorData::setData(const QString& text)
{
    initDefaults();
    QString copy = text;
    QTextStream in(&copy, QIODevice::ReadOnly);
    const QString first = in.readLine();
    if (first.isEmpty())
        return;
    {
        QString head = first;
        QTextStream line(&head, QIODevice::ReadOnly);
        QString w1, w2;
        int version = 0;
        // "Version = 1" splits at the blanks into a word, the equals sign and the number; any
        // other number leaves the defaults in place.
        line >> w1 >> w2 >> version;
        if (version != 1)
            return;
    }
    while (!in.atEnd()) {
        QString text = in.readLine();
        if (text.isEmpty())
            break;
        QTextStream line(&text, QIODevice::ReadOnly);
        QString w1, w2;
        double degree = 0;
        line >> w1 >> w2 >> degree;
        // The text reads "nan" and "1e300" as numbers: a degree that is none ends the reading as
        // an unknown one does.
        if (!std::isfinite(degree))
            return;
        int index = fixedIndex(degree);
        if (index < 0) {
            // Picked hues take the spare places in the order of their lines. A seventh finds none
            // free and ends the reading, with the ranges read so far kept.
            index = dataIndexForHue(degree);
            if (index < 0)
                return;
            m_ranges[index].degree = degree;
        }
        Range& r = m_ranges[index];
        QString sep, key, eq;
        // Each value held to what its control makes (the panel shows them as whole numbers): one
        // that is no number takes the default.
        const Range defaults;
        // The rows point into the range and follow the order in which data() writes the values. A
        // saturation of 250 becomes 100, and one read as "nan" becomes 0.
        const struct {
            double* value;
            double fallback, low, high;
        } doubles[] = {{&r.hue, defaults.hue, -180, 180},
                       {&r.saturation, defaults.saturation, -100, 100},
                       {&r.lightness, defaults.lightness, -100, 100},
                       {&r.window, defaults.window, 0, 120},
                       {&r.distance, defaults.distance, 0, 180},
                       {&r.saturationFalloff, defaults.saturationFalloff, 0, 1},
                       {&r.valueFalloff, defaults.valueFalloff, 0, 1}};
        for (const auto& d : doubles) {
            // Consumes a piece such as "; Hue = 10" as separator, key, equals sign and value. The
            // key is not compared with anything, so position alone decides where the value goes.
            line >> sep >> key >> eq >> *d.value;
            *d.value = std::isfinite(*d.value) ? std::min(std::max(*d.value, d.low), d.high) : d.fallback;
        }
        int* ints[] = {&r.red, &r.green, &r.blue};
        for (int* v : ints) {
            line >> sep >> key >> eq >> *v;
            *v = std::min(std::max(*v, 0), 255);
        }
        int mask = 0;
        line >> sep >> key >> eq >> mask;
        r.showMask = mask != 0;
    }
}

// Finds the place to store a hue: its fixed range, or else the first free spare one, or -1 when
// all six are taken. It does not look for a spare range that already has this hue; indexForHue()
// does that.
int CSelectiveColorData::dataIndexForHue(double degree) const
{
    const int fixed = fixedIndex(degree);
    if (fixed >= 0)
        return fixed;
    for (int i = kFixedRanges; i < kRanges; ++i)
        if (m_ranges[i].degree == 0)
            return i;
    return -1;
}

// Finds a range that already has this hue, by exact comparison, and gives -1 if there is none.
// Zero resolves to fixed range 0, so a free spare range is never returned.
int CSelectiveColorData::indexForHue(double degree) const
{
    const int fixed = fixedIndex(degree);
    if (fixed >= 0)
        return fixed;
    for (int i = kFixedRanges; i < kRanges; ++i)
        if (m_ranges[i].degree == degree)
            return i;
    return -1;
}

void CSelectiveColorData::setColor(int index, const QColor& color)
{
    if (index < kFixedRanges || index >= kRanges)
        return;
    Range& r = m_ranges[index];
    r.red = color.red();
    r.green = color.green();
    r.blue = color.blue();
    const double red = r.red / 255.0, green = r.green / 255.0, blue = r.blue / 255.0;
    const double max = std::max(red, std::max(green, blue));
    const double min = std::min(red, std::min(green, blue));
    const double d = max - min;
    double hue = 0;
    // Black and greys have no hue and would divide by zero, so they keep 0.
    if (max != 0 && d != 0) {
        if (red == max)
            hue = (green - blue) / d;
        else if (green == max)
            hue = (blue - red) / d + 2;
        else
            hue = (red - green) / d + 4;
        // Each step of the sector number is 60 degrees. Colour (255, 128, 0) gives 0.502 and so
        // about 30.1 degrees; (255, 0, 128) gives -0.502, about -30.1, which is wrapped to 329.9.
        hue *= 60;
        if (hue < 0)
            hue += 360;
        if (hue >= 360)
            hue -= 360;
    }
    r.degree = hue;
}
