// The converter's tables (tag labels, IPTC character sets), quoting, orientations and fractions.
#include "Metadata/BModulator.h"
#include "Metadata/MetadataServices.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

BModulator::BModulator()
{
    initELTags();
    initIPTCCodes();
}

BModulator::~BModulator()
{
    m_iptcCodes.clear();
    m_labelIndex.clear();
    m_tagLabels.clear();
}

void BModulator::initELTags()
{
    if (!m_tagLabels.isEmpty())
        return;
    static const struct {
        int id;
        const char* label;
    } labels[] = {
        {0, "Camera Make"}, {1, "Camera Model"}, {2, "Original Width"}, {3, "Original Height"},
        {4, "Date/Time"}, {5, "Original Date/Time"}, {6, "Digitized Date/Time"}, {7, "Copyright"},
        {8, "Description"}, {9, "Software"}, {10, "Flash"}, {11, "Resolution"}, {12, "Orientation"},
        {13, "X-Resolution"}, {14, "Y-Resolution"}, {15, "Shutter Speed"}, {16, "Shutter"}, {17, "F-Number"},
        {18, "Aperture"}, {19, "Max Aperture"}, {20, "Exposure Bias"}, {21, "Focal Length"},
        {22, "Exposure Index"}, {23, "Light Source"}, {24, "Brightness"}, {25, "Sense Method"},
        {26, "Scene Type"}, {27, "Exposure Mode"}, {28, "Whitebalance Mode"}, {29, "35mm Focal Length"},
        {30, "Scene Capture Type"}, {31, "EXIF Contrast"}, {32, "EXIF Saturation"}, {33, "Distance"},
        {34, "AF Mode"}, {35, "Exposure Program"}, {36, "Flash Mode"}, {37, "Macro"}, {38, "Metering Mode"},
        {39, "Sharpening"}, {40, "Contrast"}, {41, "Saturation"}, {42, "AF Mode"}, {43, "Color Mode"},
        {44, "Flash Mode"}, {45, "Flash Type"}, {46, "Max Focal Length"}, {47, "Min Focal Length"}, {48, "ISO"},
        {49, "Lens"}, {50, "WB Mode"}, {51, "Tone"}, {52, "EXIF Sharpening"}, {98, "Sub Second Time"},
        {99, "Sub Second Time Original"}, {126, "Date/Time"}, {131, "Sub Second Time Digitized"},
        {134, "Bit Depth"}, {152, "File Type"},
    };
    for (const auto& entry : labels)
        m_tagLabels.insert(entry.id, BString(entry.label));
    // Walked in id order, so that a label used twice ends on its higher id.
    for (auto it = m_tagLabels.constBegin(); it != m_tagLabels.constEnd(); ++it)
        m_labelIndex.insert(it.value(), it.key());
}

void BModulator::initIPTCCodes()
{
    if (!m_iptcCodes.isEmpty())
        return;
    m_iptcCodes.insert(QByteArray("\x1b\x25\x47", 3), QStringLiteral("UTF-8"));
}

BString BModulator::getName(int id) const
{
    auto it = m_tagLabels.constFind(id);
    return it == m_tagLabels.constEnd() ? BString() : it.value();
}

int BModulator::getTag(BString label) const
{
    auto it = m_labelIndex.constFind(label);
    return it == m_labelIndex.constEnd() ? -1 : it.value();
}

QString BModulator::IPTCCodeToCodecName(const char* code, unsigned short length) const
{
    if (!code)
        return QString();
    return m_iptcCodes.value(QByteArray(code, length));
}

BString BModulator::quoteForSQL(const BString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return BString(quoted);
}

// Metadata names files and folders on rename and export, and comes from outside files: "." and
// ".." would name the folder itself or its parent, so they are replaced as well.
BString BModulator::quoteForFileName(const BString& text)
{
    QString name = QString(text).simplified();
    name.replace(compiledPattern(MetadataPattern::FileNameForbidden), QStringLiteral("_"));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("_");
    return BString(name);
}

// Slashes may name nested folders, but the result always stays below the target folder: empty,
// "." and ".." components and leading slashes are dropped.
BString BModulator::quoteForDirectoryName(const BString& text)
{
    QString name = QString(text).simplified();
    name.replace(compiledPattern(MetadataPattern::DirectoryNameForbidden), QStringLiteral("_"));
    QStringList kept;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            kept << part;
    return BString(kept.join(QLatin1Char('/')));
}

int BModulator::TIFFOrientationToAutoRotate(int orientation)
{
    static const int turns[9] = {0, 0, 0, 2, 0, 0, 3, 0, 1};
    return orientation >= 0 && orientation <= 8 ? turns[orientation] : 0;
}

void BModulator::toFraction(double value, unsigned long& numerator, unsigned long& denominator)
{
    const double limit = 268435456.0; // 2^28
    double v = value > 0.0 ? value : 0.0; // NaN fails the comparison and reads as 0
    unsigned long d = 1;
    if (v > 0.0 && v < limit) {
        do {
            v *= 8.0;
            d *= 8;
        } while (v < limit && d < 268435456UL);
    }
    // Values from 2^31 - 0.5 up have no 32-bit numerator: clamp instead of converting out of range.
    const double rounded = v + 0.5;
    long n = rounded >= 2147483647.0 ? long(INT_MAX) : long(int(rounded));
    if (n != 0) {
        unsigned long a = static_cast<unsigned long>(n);
        unsigned long b = d;
        while (b != 0) {
            const unsigned long t = a % b;
            a = b;
            b = t;
        }
        n = long(static_cast<unsigned long>(n) / a);
        d /= a;
    }
    numerator = static_cast<unsigned long>(n);
    denominator = d;
}
