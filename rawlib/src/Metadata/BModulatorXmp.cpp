// Option values as XMP property texts and back, and GPS coordinates between their XMP text
// ("51,30.5N" or "51,30,15N") and the display text (degrees, minutes, seconds and direction).
#include "Metadata/BModulator.h"

#include "Metadata/MetadataServices.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QLocale>
#include <QRegExp>

#include <cmath>

namespace {

// U+02DA, not the degree sign U+00B0. Both directions use this constant, because the pattern in
// longLatDisplayStringToXmp has to find the character that the display text was built with.
const QChar kRingAbove(0x02DA);

// The real options a standard packet fills are EXIF rationals, whose 32-bit parts no quotient
// leaves; NaN and infinity are none a camera wrote.
const double kMostRational = 4294967295.0;

// Ids of rational rows whose text xmpString rewrites as "n/d". Other rational rows, such as 136
// and 137, pass through with just their white space simplified.
bool normalisedRational(int id)
{
    switch (id) {
    case 138:
    case 140:
    case 141:
    case 143:
    case 144:
    case 145:
    case 146:
    case 147:
        return true;
    default:
        return false;
    }
}

} // namespace

BString BModulator::xmpString(QVariant& value, int id)
{
    if (id == 226) {
        const int index = value.toInt();
        return BString(index >= 0 && index <= 5 ? QString::fromLatin1(kColourLabelNames[index]) : QString());
    }
    if (normalisedRational(id)) {
        const QString text = value.toString().trimmed();
        int numerator = text.section(QLatin1Char('/'), 0, 0).toInt();
        int denominator = text.section(QLatin1Char('/'), 1, 1).toInt();
        // A zero or missing denominator is written as 0/1, so that the packet holds no fraction
        // with a zero below the line: "0/0", "5" and an empty text become "0/1".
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
    case 131: {
        const QString milliseconds = subsecToMillisec(BString(value.section(QLatin1Char('.'), 1, 1)));
        // A missing or zero fraction yields an invalid variant rather than a zero text, which the
        // caller can tell from a real value. The section taken is the one after the first point:
        // "10:20:30.25" passes "25" on.
        return milliseconds.toInt() != 0 ? QVariant(milliseconds) : QVariant();
    }
    case 226:
        // Reverse of the label branch in xmpString: the name gives back its index 0 to 5, in
        // whatever case it is written. An unknown name gives an invalid variant.
        for (int i = 0; i <= 5; ++i)
            if (value.compare(QLatin1String(kColourLabelNames[i]), Qt::CaseInsensitive) == 0)
                return QVariant(i);
        return QVariant();
    default:
        break;
    }
    switch (type) {
    case OptionTable::IntType:
        return QVariant(value.toInt());
    case OptionTable::DoubleType:
        return QVariant(lmv::realFrom(value, QStringLiteral("XMP real"), 0.0, -kMostRational, kMostRational));
    case OptionTable::BoolType:
        // Any text other than "True" counts as false, "1" included; case does not matter.
        return QVariant(value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    case OptionTable::StringType:
        return QVariant(value.trimmed());
    default:
        qDebug() << "fromXmpString - invalid option type";
        return QVariant(false);
    }
}

QString BModulator::xmpLongLatStringToDisplayString(QString text)
{
    if (text.isEmpty())
        return QString();
    // Dropping empty parts means that a part has at least one character, which the at(size - 1)
    // calls below rely on.
    QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    int degrees = 0;
    int minutes = 0;
    double seconds = 0.0;
    QChar direction;
    bool ok = true;
    // The point tells the two notations apart. "51,30,15N" needs three parts and has whole
    // seconds. "51,30.5N" needs two, and its 30.5 minutes split into 30 minutes and 0.5 * 60 = 30
    // seconds.
    if (!text.contains(QLatin1Char('.'))) {
        if (parts.size() != 3)
            return QString();
        direction = parts[2].at(parts[2].size() - 1);
        parts[2].chop(1);
        bool okMinutes = false;
        bool okSeconds = false;
        degrees = parts[0].toInt(&ok, 10);
        minutes = parts[1].toInt(&okMinutes, 10);
        seconds = parts[2].toInt(&okSeconds, 10);
        ok = ok && okMinutes && okSeconds;
    } else {
        if (parts.size() != 2)
            return QString();
        direction = parts[1].at(parts[1].size() - 1);
        parts[1].chop(1);
        degrees = parts[0].toInt(&ok, 10);
        // Minutes of arc, so that the whole minutes fit an int; no number gives NaN, a failure.
        const double m = lmv::realFrom(parts[1], QStringLiteral("GPS minutes"), std::nan(""), 0.0, 60.0);
        ok = ok && !std::isnan(m);
        minutes = int(std::floor(m));
        seconds = (m - std::floor(m)) * 60.0;
    }
    if (!ok)
        return QString();
    const QString format = QStringLiteral("%1%2 %3' %L4") + QLatin1Char('"') + QStringLiteral(" %5");
    return format
        .arg(QString::number(degrees),
             QString(kRingAbove),
             QString::number(minutes),
             QLocale().toString(seconds, 'f', 2),
             QString(direction));
}

QString BModulator::longLatDisplayStringToXmp(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Groups 1 to 4 capture degrees, minutes, seconds and direction. Text without the ring, the
    // quote marks or a direction letter fails to match and gives an empty result.
    QRegExp pattern(QStringLiteral("([0-9.]+)%1 ([0-9.]+)' ([0-9.]+)").arg(kRingAbove) + QLatin1Char('"') +
                    QStringLiteral(" ((N|S|E|W))"));
    if (pattern.indexIn(text) < 0) {
        qDebug() << "Bad longLat format " << text;
        return QString();
    }
    const double minutes = pattern.cap(2).toDouble();
    const double seconds = pattern.cap(3).toDouble();
    return QStringLiteral("%1,%2%3")
        .arg(pattern.cap(1), QString::number((seconds + 0.5) / 60.0 + minutes), pattern.cap(4));
}
