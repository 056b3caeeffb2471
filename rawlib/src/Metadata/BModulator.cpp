#include "BModulator.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

namespace {

const char* const kLabelNames[] = {"", "Red", "Yellow", "Green", "Blue", "Purple"};

QString labelName(int index)
{
    return index >= 1 && index <= 5 ? QString::fromLatin1(kLabelNames[index]) : QString();
}

// The offset of a date-time as "+HH:MM" or "-HH:MM".
QString offsetText(int seconds)
{
    QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    seconds = std::abs(seconds);
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

} // namespace

BModulator::BModulator()
{
    initELTags();
}

void BModulator::initELTags()
{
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
    // In id order, so that a label used twice ends on its higher id.
    for (const auto& entry : labels) {
        m_tagLabels.insert(entry.id, BString(entry.label));
        m_labelIndex.insert(BString(entry.label), entry.id);
    }
}

BString BModulator::getName(int id) const
{
    return m_tagLabels.value(id);
}

BString BModulator::xmpString(QVariant& value, int id)
{
    if (id == 226)
        return BString(labelName(value.toInt()));
    if (id >= 138 && id <= 147 && id != 139 && id != 142) {
        const QString text = value.toString().trimmed();
        const int slash = text.indexOf(QLatin1Char('/'));
        int numerator = (slash < 0 ? text : text.left(slash)).toInt();
        int denominator = slash < 0 ? 1 : text.mid(slash + 1).toInt();
        if (denominator == 0) {
            numerator = 0;
            denominator = 1;
        }
        return BString(QString::asprintf("%d/%d", numerator, denominator));
    }
    return BString(value.toString().simplified());
}

QVariant BModulator::fromXmpString(const BString& text, int id, OptionTable::optionType type)
{
    const QString value = text;
    switch (id) {
    case 4:
    case 5:
    case 6:
    case 126:
        return QVariant(QString(fromISODateToSQLDate(text)));
    case 98:
    case 99:
    case 131:
        return QVariant(value.trimmed());
    case 226:
        for (int i = 1; i <= 5; ++i)
            if (value.trimmed().compare(QLatin1String(kLabelNames[i]), Qt::CaseInsensitive) == 0)
                return QVariant(i);
        if (value.trimmed().isEmpty())
            return QVariant(0);
        return QVariant();
    default:
        break;
    }
    switch (type) {
    case OptionTable::IntType:
        return QVariant(value.trimmed().toInt());
    case OptionTable::DoubleType:
        return QVariant(value.trimmed().toDouble());
    case OptionTable::BoolType:
        return QVariant(value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    case OptionTable::StringType:
        return QVariant(value.trimmed());
    default:
        qDebug() << "fromXmpString - invalid option type";
        return QVariant();
    }
}

BString BModulator::displayString(QVariant& value, const QString& name)
{
    if (name == QLatin1String("label"))
        return BString(labelName(value.toInt()));
    return BString(value.toString());
}

BString BModulator::subsecToMillisec(const BString& subsec)
{
    QString text = QString(subsec).simplified();
    if (text.size() > 2)
        return BString(text.left(3));
    return BString(text.leftJustified(3, QLatin1Char('0')));
}

static QDateTime exifDate(const BString& date, const BString& subsec, BModulator& converter)
{
    QDateTime dateTime = QDateTime::fromString(QString(date).trimmed(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (dateTime.isValid())
        dateTime = dateTime.addMSecs(QString(converter.subsecToMillisec(subsec)).toInt());
    return dateTime;
}

BString BModulator::exifToISODate(const BString& date, const BString& subSecond)
{
    QDateTime dateTime = exifDate(date, subSecond, *this);
    return BString(dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString());
}

BString BModulator::exifToSQLDate(const BString& date, const BString& subsec)
{
    QDateTime dateTime = exifDate(date, subsec, *this);
    return BString(dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString());
}

BString BModulator::fromISODateToSQLDate(const BString& text)
{
    QString value = text;
    if (value.endsWith(QLatin1Char('Z')))
        value.chop(1);
    value.replace(QLatin1Char('T'), QLatin1Char(' '));
    return BString(value);
}

BString BModulator::toSQLDate(const QDateTime& dateTime)
{
    QString text = dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (dateTime.timeSpec() == Qt::OffsetFromUTC)
        text += offsetText(dateTime.offsetFromUtc());
    return BString(text);
}

QStringList BModulator::parseDate(const BString& text)
{
    const QString value = text;
    if (value.isEmpty())
        return QStringList();
    static const QRegularExpression pattern(QStringLiteral(
        "([0-9]{1,4}-[0-9]{1,2}-[0-9]{1,2})( |T)+([0-9]{1,2}\\:[0-9]{1,2}\\:[0-9]{1,2})\\.?([0-9]*)?([\\+\\-][0-9\\:]+)?(Z)?"));
    QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch()) {
        qDebug() << "Bad date format " << value;
        return QStringList();
    }
    QStringList captures;
    for (int i = 0; i <= 6; ++i)
        captures << match.captured(i);
    return captures;
}

bool BModulator::dateHasOffset(const BString& text)
{
    const QStringList parts = parseDate(text);
    return !parts.isEmpty() && !parts.at(5).isEmpty();
}

QDateTime BModulator::toQDateTime(const BString& text)
{
    const QStringList parts = parseDate(text);
    if (parts.isEmpty())
        return QDateTime();
    QDate date = QDate::fromString(parts.at(1), QStringLiteral("yyyy-M-d"));
    QTime time = QTime::fromString(parts.at(3), QStringLiteral("H:m:s"));
    QDateTime dateTime(date, time);
    if (!parts.at(4).isEmpty())
        dateTime = dateTime.addMSecs(QString(subsecToMillisec(BString(parts.at(4)))).toInt());
    QString offset = parts.at(5);
    if (!offset.isEmpty()) {
        const int sign = offset.startsWith(QLatin1Char('-')) ? -1 : 1;
        const QString digits = offset.mid(1).remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.mid(2, 2).toInt();
        dateTime.setOffsetFromUtc(sign * (hours * 3600 + minutes * 60));
    } else if (!parts.at(6).isEmpty()) {
        dateTime.setTimeSpec(Qt::UTC);
    }
    return dateTime;
}
