// Display texts of metadata and processing values: EXIF enumerations in words, units and number
// formats, by tag id or by field name, and the labels of the metadata browser's keys.
#include "Metadata/BModulator.h"

#include "Metadata/MetadataServices.h"
#include "Options/OptionArrays.h"

#include <QRegExp>

#include <cmath>

// Indexed by the stored workingspace value, so the order is fixed: 0 is Adobe RGB (1998), 2 is Pro
// Photo RGB, 13 is RIMM. The empty string at the end is the stop mark for the counting loop in
// displayString, so a new profile goes just before it.
const char* const profilesDisplay[] = {"Adobe RGB (1998)", "sRGB",           "Pro Photo RGB",  "L-Star RGB",
                                       "Apple RGB",        "CIERGB",         "ColorMatch RGB", "NTSC (1953)",
                                       "PAL/SECAM",        "SMPTE-C",        "WideGamut RGB",  "Bruce RGB",
                                       "Ekta Space PS 5",  "RIMM",           ""};

namespace {

// One row of a value-to-text table. Rows are searched by value, so gaps are allowed, the order is
// free and several values may share a text.
struct Entry {
    int value;
    const char* text;
};

// The text of a value in a table, or the catch-all text.
template <size_t N>
QString lookUp(const Entry (&table)[N], int value, const char* other)
{
    // Linear search in which the first row with the value wins. A value without a row gets the
    // catch-all: 9 looked up in kMetering gives the translated "Other".
    for (const Entry& entry : table)
        if (entry.value == value)
            return translated(entry.text);
    return translated(other);
}

// EXIF packs the flash state into bits, but the table is matched on the whole number. 73 is 64 + 8
// + 1: red-eye reduction, compulsory mode, fired. A combination without a row, such as 8, gets the
// "None" that exifText passes as catch-all.
const Entry kFlash[] = {
    {0, "Flash did not fire"},
    {1, "Flash fired"},
    {5, "Strobe return light not detected"},
    {7, "Strobe return light detected"},
    {9, "Flash fired, compulsory flash mode"},
    {13, "Flash fired, compulsory flash mode, return light not detected"},
    {15, "Flash fired, compulsory flash mode, return light detected"},
    {16, "Flash did not fire, compulsory flash mode"},
    {24, "Flash did not fire, auto mode"},
    {25, "Flash fired, auto mode"},
    {29, "Flash fired, auto mode, return light not detected"},
    {31, "Flash fired, auto mode, return light detected"},
    {32, "No flash function"},
    {65, "Flash fired, red-eye reduction mode"},
    {69, "Flash fired, red-eye reduction mode, return light not detected"},
    {71, "Flash fired, red-eye reduction mode, return light detected"},
    {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
    {77, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not detected"},
    {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
    {89, "Flash fired, auto mode, red-eye reduction mode"},
    {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
    {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"},
};

// The numbering has gaps (5 to 8, and 16). These values and those above 24 end in the catch-all
// text that exifText passes for id 23.
const Entry kLight[] = {
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (incandescent light)"},
    {4, "Flash"},
    {9, "Fine weather"},
    {10, "Cloudy weather"},
    {11, "Shade"},
    {12, "Daylight fluorescent (D 5700 - 7100K)"},
    {13, "Day white fluorescent (N 4600 - 5400K)"},
    {14, "Cool white fluorescent (W 3900 - 4500K)"},
    {15, "White fluorescent (WW 3200 - 3700K)"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO studio tungsten"},
};

// Values 1 to 4 keep the stored width and height, 5 to 8 swap them, hence landscape against
// portrait. The mirrored variants 2, 4, 5 and 7 share the text of an unmirrored one, so the value
// cannot be recovered from the text.
const Entry kOrientation[] = {{1, "Landscape"},      {2, "Landscape"},      {3, "Landscape"},
                              {4, "Landscape"},      {5, "Portrait - CCW"}, {8, "Portrait - CCW"},
                              {6, "Portrait - CW"},  {7, "Portrait - CW"}};

const Entry kProgram[] = {{1, "Manual"},
                          {2, "Program AE"},
                          {3, "Aperture Priority"},
                          {4, "Shutter Speed Priority"},
                          {5, "Creative (Slow Speed)"},
                          {6, "Action (High Speed)"},
                          {7, "Portrait"},
                          {8, "Landscape"}};

const Entry kMetering[] = {{1, "Average"},    {2, "Center-Weighted Average"}, {3, "Spot"},
                           {4, "Multi-Spot"}, {5, "Multi-Segment"},           {6, "Partial"}};

const Entry kResolutionUnit[] = {{1, "No units"}, {2, "Inches"}, {3, "Centimeters"}};
const Entry kExposureMode[] = {{0, "Auto Exposure"}, {1, "Manual Exposure"}, {2, "Auto Bracket"}};
const Entry kSceneType[] = {{1, "Directly Photographed"}};
const Entry kSceneTypeByName[] = {{0, "Unknown"}, {1, "Directly Photographed"}};

// Indexed directly by the stored tag value. displayString checks the range 0 to 2 first, and that
// check has to grow with the array.
const char* const kPickTags[] = {"Untagged", "Tagged as Pick", "Tagged as Reject"};

// Keeps two significant digits: 2.8284 gives "f/2.8" and 11.0 gives "f/11".
QString fNumber(double value)
{
    return translated("f/%1").arg(value, 0, 'g', 2);
}

// Zero is handled first because the next branch divides by the time. Below one second the
// reciprocal is rounded to a whole number: 0.004 gives 250 + 0.5, cut to 250, so "1/250 sec". From
// one second on the number itself is shown, as in "2.5 sec".
QString exposureTime(double seconds)
{
    if (seconds == 0.0)
        return QStringLiteral("0");
    if (seconds < 1.0) {
        // A camera may store 1/4294967295 s: the whole part does not fit an int.
        const double whole = std::trunc(1.0 / seconds + 0.5);
        // A qlonglong ends near 9.22e18, so this limit keeps the cast defined. A larger
        // reciprocal, from an extremely small time, is formatted as a double without decimals
        // instead.
        if (std::fabs(whole) < 9.0e18)
            return translated("1/%1 sec").arg(qlonglong(whole));
        return translated("1/%1 sec").arg(whole, 0, 'f', 0);
    }
    return translated("%1 sec").arg(seconds, 0, 'g', -1);
}

// "n/d" read as two integers; a missing or non-numeric part reads as 0.
void fraction(const QString& text, int& numerator, int& denominator)
{
    // toInt gives 0 for text it cannot read and for numbers beyond the int range. "5" has no
    // second section and yields 5 and 0, which is why both callers test the denominator before
    // they divide.
    numerator = text.section(QLatin1Char('/'), 0, 0).toInt();
    denominator = text.section(QLatin1Char('/'), 1, 1).toInt();
}

// Turns a stored rational into a mixed number. "-5/3" becomes "-1 2/3 EV", "-4/6" becomes "-2/3
// EV" and "6/2" becomes "3 EV". An empty or non-numeric text reads as 0/0 and gives "0 EV".
QString exposureBias(const QString& stored)
{
    const QString text = stored.trimmed();
    int storedN = 0;
    int storedD = 0;
    fraction(text, storedN, storedD);
    // In 64 bits, so that a numerator of -2147483648 keeps its size and sign.
    qint64 n = storedN;
    qint64 d = storedD;
    // The sign is set aside and the steps below work on the magnitude, so that a mixed number
    // carries the sign once, before its whole part: "-1 2/3", not "-1 -2/3".
    const bool negative = n < 0;
    n = n < 0 ? -n : n;
    // One common factor of two is taken out, which turns 2/6 into 1/3 and 2/2 into 1/1. The latter
    // then takes the d == 1 branch and is shown as a whole number.
    if (n % 2 == 0 && d % 2 == 0) {
        n /= 2;
        d /= 2;
    }
    const qint64 sign = negative ? -1 : 1;
    QString shown;
    // Zero is tested before the denominator, so 0/0 shows as "0 EV", while 5/0 or a plain "5" goes
    // back as stored, without the unit.
    if (n == 0) {
        shown = QStringLiteral("0");
    } else if (d == 0) {
        // Nothing to divide by: the value as the file gave it.
        return text;
    } else if (d == 1) {
        shown = QString::asprintf("%lld", qlonglong(sign * n));
    } else if (n > d) {
        const qint64 whole = n / d;
        const qint64 rest = n % d;
        shown = rest != 0 ? QString::asprintf("%lld %lld/%lld", qlonglong(sign * whole), qlonglong(rest), qlonglong(d))
                          : QString::asprintf("%lld", qlonglong(sign * whole));
    } else {
        shown = QString::asprintf("%lld/%lld", qlonglong(sign * n), qlonglong(d));
    }
    return shown + QLatin1String(" EV");
}

// The EXIF rules shared by the display by id and by name, keyed by tag id. By name, scene type 0
// reads "Unknown" rather than "Other". Returns false for an id without a rule.
bool exifText(QVariant& value, int id, bool byName, QString& text)
{
    // A failed conversion leaves the text empty but the function still returns true: the id has a
    // rule, so the display by id does not fall back to the raw value.
    bool ok = true;
    switch (id) {
    case 10: {
        const uint v = value.toUInt(&ok);
        text = ok ? lookUp(kFlash, int(v), "None") : QString();
        return true;
    }
    case 11: {
        const int v = value.toInt(&ok);
        text = ok ? lookUp(kResolutionUnit, v, "Unknown units") : QString();
        return true;
    }
    case 12: {
        const int v = value.toInt(&ok);
        text = ok ? lookUp(kOrientation, v, "Unknown") : QString();
        return true;
    }
    case 15: {
        const double v = value.toDouble(&ok);
        text = ok ? exposureTime(v) : QString();
        return true;
    }
    case 17: {
        const double v = value.toDouble(&ok);
        text = ok ? fNumber(v) : QString();
        return true;
    }
    case 19: {
        const double v = value.toDouble(&ok);
        // The stored value is an APEX aperture, whose f-number is 2 to the power v/2: 3 gives
        // 2.83, shown as "f/2.8", and 4 gives "f/4".
        text = ok ? fNumber(std::pow(2.0, v / 2.0)).trimmed() : QString();
        return true;
    }
    case 21: {
        const double v = value.toDouble(&ok);
        text = ok ? translated("%1 mm").arg(v, 0, 'g', -1) : QString();
        return true;
    }
    case 23: {
        const int v = value.toInt(&ok);
        text = ok ? lookUp(kLight, v, "Other light source ") : QString();
        return true;
    }
    case 26: {
        const int v = value.toInt(&ok);
        text = ok ? (byName ? lookUp(kSceneTypeByName, v, "Other") : lookUp(kSceneType, v, "Other")) : QString();
        return true;
    }
    case 27: {
        const int v = value.toInt(&ok);
        text = ok ? lookUp(kExposureMode, v, "Other") : QString();
        return true;
    }
    case 28:
        text = value.toUInt() == 0 ? translated("Auto") : translated("Manual");
        return true;
    case 29: {
        const int v = value.toInt(&ok);
        // Right-aligned in three places, so 50 is shown as " 50 mm" and 105 as "105 mm".
        text = ok ? translated("%1 mm").arg(v, 3, 10, QLatin1Char(' ')) : QString();
        return true;
    }
    case 35: {
        const int v = value.toInt(&ok);
        text = ok ? lookUp(kProgram, v, "Other") : QString();
        return true;
    }
    case 38: {
        const int v = value.toInt(&ok);
        text = ok ? lookUp(kMetering, v, "Other") : QString();
        return true;
    }
    case 134: {
        const int v = value.toInt(&ok);
        // 0 is the default of the bit depth row in ExifList, so it reads as "Not Set" rather than
        // as a depth of zero bits.
        text = !ok ? QString() : v == 0 ? translated("Not Set") : translated("%1 bits per sample").arg(v);
        return true;
    }
    case 143:
        text = exposureBias(value.toString()).trimmed();
        return true;
    default:
        return false;
    }
}

// Tags known by name: internal name, and the label also accepted (none for the exposure bias).
const struct {
    // Has to equal the row name in ExifList apart from case, including spellings such as
    // TIFFTAG_EXPOSEURETIME.
    const char* name;
    // Independent of the display names in ExifList, which call id 17 "Aperture" where this label
    // says "F-Number".
    const char* label;
    // Needs a case in exifText. displayString ignores the returned flag, so an id without a case
    // would show as empty text.
    int id;
} kExifByName[] = {
    {"TIFFTAG_MAXAPERTURE", "Max Aperture", 19},     {"TIFFTAG_EXPOSEURETIME", "Shutter Speed", 15},
    {"TIFFTAG_EXPOSUREBIASRAT", nullptr, 143},       {"TIFFTAG_FNUMBER", "F-Number", 17},
    {"TIFFTAG_FOCALLENGTH", "Focal Length", 21},     {"TIFFTAG_SCENETYPE", "Scene Type", 26},
    {"TIFFTAG_METERINGMODE", "Metering Mode", 38},   {"TIFFTAG_EXPMODE", "Exposure Mode", 27},
    {"TIFFTAG_ORIENTATION", "Orientation", 12},      {"TIFFTAG_EXPOSUREPROGRAM", "Exposure Program", 35},
    {"TIFFTAG_FLASH", "Flash", 10},                  {"TIFFTAG_FL35", "35mm Focal Length", 29},
    {"TIFFTAG_BITSPERSAMPLE", "Bit Depth", 134},     {"TIFFTAG_WBMODE", "Whitebalance Mode", 28},
    {"TIFFTAG_LIGHT", "Light Source", 23},           {"TIFFTAG_RESOLUTIONUNIT", "Resolution", 11},
};

// A null b matches nothing, which lets the exposure bias row leave out its label.
bool sameIgnoringCase(const QString& a, const char* b)
{
    return b && a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Expects the "n/d" text of a rational: "120/1" gives "120 m" and "1234/10" gives "123.40 m". With
// a zero or missing denominator the trimmed text is shown as stored, without a unit.
QString altitude(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    int n = 0;
    int d = 0;
    fraction(text, n, d);
    if (d == 0)
        return text;
    if (d == 1)
        return QString::asprintf("%d m", n);
    return QString::asprintf("%.2f m", double(float(n) / float(d))).trimmed();
}

// Reads the elements (0, 0) to (0, 3) in the order RGB, R, G, B. An arg call fills the
// lowest-numbered marker left, so the loop order decides which value lands beside which label.
// Integers lose their low eight bits and are padded to three digits: 4096 >> 8 is 16, shown as
// "016".
QString levels(const QVariant& value, bool integers)
{
    QString text = translated("RGB: %1 R: %2 G: %3 B: %4");
    if (integers) {
        const int2Array array = value.value<int2Array>();
        for (int row = 0; row < 4; ++row)
            text = text.arg(array.get(0, row) >> 8, 3, 10, QLatin1Char('0'));
    } else {
        const float2Array array = value.value<float2Array>();
        for (int row = 0; row < 4; ++row)
            text = text.arg(array.get(0, row), 0, 'f', 2);
    }
    return text.trimmed();
}

// Processing options whose integer values are shown in words: values from 0 on, and the text of
// any other value.
const struct {
    const char* name;
    // The position of a text is the stored value: for whitetype 0 is "Incandescent" and 7 is
    // "Custom Kelvin". A text inserted in the middle would shift the meaning of the stored values
    // behind it.
    std::initializer_list<const char*> texts;
    const char* other;
} kEnumerations[] = {
    {"whitetype", {"Incandescent", "Fluorescent", "Sunny", "Cloudy", "Shady", "Flash", "Click White", "Custom Kelvin"}, "As Shot"},
    {"fringe", {"Standard"}, "None"},
    {"pctintmeta", {"Tint Max", "Tint Min"}, "Tint Off"},
    {"colormode", {"None - Linear"}, "ICC Profiled"},
    {"newTone", {"Portrait", "Product", "Wedding", "Event", "Product Reduced", "Product Grayscale", "Portrait Reduced", "Portrait Grayscale", "High Contrast"}, "Product Reduced"},
    {"fillmask", {"Normal"}, "Higher Contrast"},
};

// Both bounds are checked before the list is indexed, so -1 or 8 for whitetype gives "As Shot"
// instead of a read outside the list.
QString enumeration(int value, std::initializer_list<const char*> texts, const char* other)
{
    if (value >= 0 && value < int(texts.size()))
        return translated(texts.begin()[value]).trimmed();
    return translated(other).trimmed();
}

} // namespace

// An id without a rule, such as 16, falls back to the variant's own text.
BString BModulator::displayString(QVariant& value, int id)
{
    QString text;
    if (exifText(value, id, false, text))
        return BString(text);
    return BString(value.toString());
}

// Compares the name with one group of fields after another and returns at the first match. The
// EXIF names and labels, "label", "tag" and the two GPS coordinates are compared without regard to
// case; the other names must match exactly. A name that matches nothing ends in the last line,
// where the text of the value, not the name, is looked up among the browser labels.
BString BModulator::displayString(QVariant& value, const QString& name)
{
    if (name.compare(QLatin1String("label"), Qt::CaseInsensitive) == 0) {
        const int v = value.toInt();
        return BString(v >= 0 && v <= 5 ? translated(kColourLabelNames[v]).trimmed() : QString());
    }
    if (name.compare(QLatin1String("tag"), Qt::CaseInsensitive) == 0) {
        const int v = value.toInt();
        return BString(v >= 0 && v <= 2 ? translated(kPickTags[v]).trimmed() : QString());
    }
    // These properties are language alternatives in XMP, so their text goes through
    // withoutLanguageTag before it is trimmed.
    if (name == QLatin1String("title") || name == QLatin1String("description") || name == QLatin1String("UsageTerms") ||
        name == QLatin1String("rights"))
        return BString(withoutLanguageTag(value.toString()).trimmed());
    for (const auto& tag : kExifByName) {
        if (sameIgnoringCase(name, tag.name) || sameIgnoringCase(name, tag.label)) {
            QString text;
            exifText(value, tag.id, true, text);
            return BString(text);
        }
    }
    // The value has to be in XMP notation. A coordinate with the wrong number of parts or
    // unreadable numbers shows as empty text.
    if (sameIgnoringCase(name, "GPSLatitude") || sameIgnoringCase(name, "GPSLongitude"))
        return BString(xmpLongLatStringToDisplayString(value.toString()));
    if (name == QLatin1String("GPSAltitude"))
        return BString(altitude(value));
    if (name == QLatin1String("m_curves_n"))
        return BString(translated("Number of curve points"));
    if (name == QLatin1String("m_curves_y"))
        return BString(translated("Curve Y Points"));
    if (name == QLatin1String("m_curves_x"))
        return BString(translated("Curve X Points"));
    if (name == QLatin1String("curves_m_imid"))
        return BString(levels(value, false));
    if (name == QLatin1String("curves_m_ilo") || name == QLatin1String("curves_m_ihi") ||
        name == QLatin1String("curves_m_olo") || name == QLatin1String("curves_m_ohi"))
        return BString(levels(value, true));
    if (name == QLatin1String("selective_color"))
        return BString(translated("Selective Color Data"));
    for (const auto& entry : kEnumerations)
        if (name == QLatin1String(entry.name))
            return BString(enumeration(value.toInt(), entry.texts, entry.other));
    if (name == QLatin1String("workingspace")) {
        // Counts up to the empty end mark, which gives 14. A negative or too large index falls to
        // 2, Pro Photo RGB.
        int count = 0;
        while (profilesDisplay[count][0])
            ++count;
        int index = value.toInt();
        if (index < 0 || index >= count)
            index = 2;
        return BString(QString::fromUtf8(profilesDisplay[index]).trimmed());
    }
    if (name == QLatin1String("autorotate")) {
        switch (value.toInt()) {
        case 1:
            return BString(translated("Rotated Left 90\u00b0").trimmed());
        case 2:
            return BString(translated("Rotated 180\u00b0").trimmed());
        case 3:
            return BString(translated("Rotated Right 90\u00b0").trimmed());
        default:
            return BString(translated("None").trimmed());
        }
    }
    if (name == QLatin1String("Date")) {
        // The pattern is 19 characters long, so left(19) drops a fraction of a second that follows
        // it. A value holding a date without a time does not fit the pattern and shows as empty
        // text.
        const QDateTime date = QDateTime::fromString(value.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return BString(date.isValid() ? date.toString(metadataDateFormat()) : QString());
    }
    return displayString(BString(value.toString().trimmed()));
}

// The left column is the key, the right one the text that is translated and shown: "Tag" shows as
// "Flag" and "F-Number" as "Aperture". The comparison is exact, and an unlisted key comes back
// unchanged and untranslated. The display by name also ends here, so a value spelled like a key is
// relabelled too.
BString BModulator::displayString(const BString& key)
{
    static const char* const labels[][2] = {
        {"EXIF", "Photo Info"},
        {"Rating", "Rating"},
        {"Color Label", "Color Label"},
        {"Keywords", "Keywords"},
        {"Tag", "Flag"},
        {"F-Number", "Aperture"},
        {"Bit Depth", "Bit Depth"},
        {"Camera Make", "Camera Make"},
        {"Date/Time", "Date/Time"},
        {"File Type", "File Type"},
        {"Flash", "Flash"},
        {"Flash Mode", "Flash Mode"},
        {"Focal Length", "Focal Length"},
        {"ISO", "ISO"},
        {"Metering Mode", "Metering Mode"},
        {"Shutter Speed", "Shutter Speed"},
        {"Whitebalance Mode", "White Balance Mode"},
        {"City", "City"},
        {"Country", "Country"},
        {"Location", "Location"},
        {"State", "State"},
        {"rights", "Rights"},
        {"Source", "Source"},
        {"Image", "Image"},
        {"Status", "Status"},
        {"Lens", "Lens"},
        {"Light Source", "Light Source"},
    };
    const QString text = key;
    for (const auto& label : labels)
        if (text == QLatin1String(label[0]))
            return BString(translated(label[1]));
    return key;
}
