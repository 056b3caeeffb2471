// Dates between their EXIF ("yyyy:MM:dd HH:mm:ss" plus sub-second digits), ISO 8601, SQL
// ("yyyy-MM-dd HH:mm:ss.zzz" plus an optional offset) and QDateTime forms, and the calendar texts
// of the browse views.
#include "Metadata/BModulator.h"

#include "Metadata/MetadataServices.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QRegularExpression>

#include <cstdlib>

namespace {

// Seconds east of UTC of an offset text such as "+05:30", "-0030" or "+2". The sign is the sign
// character's, so "-00:30" stays negative; four digits without a colon are hours and minutes.
int offsetSeconds(const QString& offset)
{
    const bool negative = offset.startsWith(QLatin1Char('-'));
    QString digits = offset;
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits.remove(0, 1);
    QString hours = digits;
    QString minutes;
    // With a colon, "+05:30" splits into "05" and "30". Without one, the last two digits are the
    // minutes, so "-0030" gives "00" and "30", and "530" gives "5" and "30". One or two digits, as
    // in "+2", are hours alone and leave the minutes empty.
    if (digits.contains(QLatin1Char(':'))) {
        hours = digits.section(QLatin1Char(':'), 0, 0);
        minutes = digits.section(QLatin1Char(':'), 1, 1);
    } else if (digits.size() > 2) {
        hours = digits.left(digits.size() - 2);
        minutes = digits.right(2);
    }
    // The pattern lets any run of digits through: the hours and minutes of a clock, so that a
    // packet's "+99999999" cannot overflow the seconds.
    const int seconds = lmv::wholeFrom(hours, QStringLiteral("offset hours"), 0, 0, 23) * 3600 +
                        lmv::wholeFrom(minutes, QStringLiteral("offset minutes"), 0, 0, 59) * 60;
    // "+05:30" gives 5 * 3600 + 30 * 60 = 19800, and "-00:30" gives -1800. The sign is applied
    // last because hours of "00" could not carry it.
    return negative ? -seconds : seconds;
}

// Common first step of exifToISODate() and exifToSQLDate(). A date that does not fit the EXIF
// layout comes back invalid, which both callers turn into an empty text.
QDateTime fromExif(BModulator& converter, const BString& date, const BString& subSecond)
{
    QDateTime dateTime = QDateTime::fromString(QString(date), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    if (dateTime.isValid())
        dateTime = dateTime.addMSecs(QString(converter.subsecToMillisec(subSecond)).toInt());
    return dateTime;
}

} // namespace

QStringList BModulator::parseDate(const BString& text)
{
    const QString value = text;
    // An empty text just means no date, so unlike a malformed one it is not logged.
    if (value.isEmpty())
        return QStringList();
    const QRegularExpressionMatch match = compiledPattern(MetadataPattern::DateTime).match(value);
    if (!match.hasMatch()) {
        qDebug() << "Bad date format " << value;
        return QStringList();
    }
    // The list holds the whole match and then groups 1 to 6. A group that took no part is stored
    // as an empty string, so callers that have ruled out an empty list may index any of the seven
    // entries. toQDateTime() reads the date from 1, the time from 3, the sub-seconds from 4 and
    // the offset from 5.
    QStringList captures;
    for (int i = 0; i <= 6; ++i)
        captures << match.captured(i);
    return captures;
}

bool BModulator::dateHasOffset(const BString& text)
{
    const QStringList parts = parseDate(text);
    // Text that does not parse counts as having no offset.
    return !parts.isEmpty() && !parts.at(5).isEmpty();
}

QDateTime BModulator::toQDateTime(const BString& text)
{
    const QStringList parts = parseDate(text);
    if (parts.isEmpty())
        return QDateTime();
    // The pattern checks only the shape of the text; a day that is not in the calendar can still
    // fail here and is returned as an invalid value.
    QDateTime dateTime = QDateTime::fromString(parts.at(1) + QLatin1Char('T') + parts.at(3), Qt::ISODate);
    if (!dateTime.isValid())
        return dateTime;
    // Without an offset in the text, the value stays in the local time of the machine.
    dateTime.setTimeSpec(Qt::LocalTime);
    if (!parts.at(4).isEmpty())
        dateTime = dateTime.addMSecs(QString(subsecToMillisec(BString(parts.at(4)))).toInt());
    // A final "Z" alone keeps local time: the wall-clock fields are what callers compare.
    if (!parts.at(5).isEmpty())
        dateTime.setOffsetFromUtc(offsetSeconds(parts.at(5)));
    return dateTime;
}

BString BModulator::offsetString(const QDateTime& dateTime)
{
    // For a local-time value this is the offset of the machine's zone at that date, so the
    // resulting text depends on where it runs. An offset of zero adds no text.
    int seconds = dateTime.offsetFromUtc();
    if (seconds == 0)
        return BString();
    const QChar sign = seconds > 0 ? QLatin1Char('+') : QLatin1Char('-');
    // The sign is already kept, so hours and minutes are worked out from the absolute value. For
    // -19800 that is 19800 / 3600 = 5 and 330 % 60 = 30, giving "-05:30".
    seconds = std::abs(seconds);
    return BString(QStringLiteral("%1%2:%3")
                       .arg(QString(sign),
                            QString::number(seconds / 3600).rightJustified(2, QLatin1Char('0')),
                            QString::number((seconds / 60) % 60).rightJustified(2, QLatin1Char('0'))));
}

BString BModulator::toSQLDate(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return BString();
    // The wall-clock fields are written as they stand, with the offset after them; nothing is
    // converted to UTC.
    return BString(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QString(offsetString(dateTime)));
}

BString BModulator::fromISODateToSQLDate(const BString& text)
{
    // This is a text edit without parsing: "2020-01-02T03:04:05Z" becomes "2020-01-02 03:04:05". A
    // numeric offset stays in place, and a malformed text is passed on rather than rejected.
    QString value = text;
    if (value.endsWith(QLatin1Char('Z')))
        value.chop(1);
    value.replace(QLatin1Char('T'), QLatin1Char(' '));
    return BString(value);
}

BString BModulator::exifToISODate(const BString& date, const BString& subSecond)
{
    const QDateTime dateTime = fromExif(*this, date, subSecond);
    // "2020:01:02 03:04:05" with sub-seconds "5" gives "2020-01-02T03:04:05.500". EXIF dates carry
    // no offset here, so none is written.
    return BString(dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) : QString());
}

BString BModulator::exifToSQLDate(const BString& date, const BString& subSecond)
{
    const QDateTime dateTime = fromExif(*this, date, subSecond);
    return BString(dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString());
}

// EXIF sub-seconds are the digits of the fraction, so the first three are the milliseconds.
BString BModulator::subsecToMillisec(const BString& subSecond)
{
    const QString text = subSecond;
    // Further digits are cut off, not rounded: "1239" gives "123".
    if (text.simplified().size() > 2)
        return BString(text.left(3));
    // Zeros go on the right because the digits are a fraction: "5" is half a second, "500", and
    // "12" is "120". An empty text becomes "000", so callers can add the result without a check.
    return BString(text.leftJustified(3, QLatin1Char('0')));
}

QString BModulator::longMonthName(int month)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    return month >= 1 && month <= 12 ? translated(names[month - 1]) : translated("Unknown");
}

QString BModulator::shortMonthName(int month)
{
    // Not every name has three letters, so these cannot be made by cutting the long names.
    static const char* const names[] = {"Jan",  "Feb", "Mar",  "Apr", "May", "June",
                                        "July", "Aug", "Sept", "Oct", "Nov", "Dec"};
    return month >= 1 && month <= 12 ? translated(names[month - 1]) : translated("Unknown");
}

QString BModulator::dayName(int year, int month, int day)
{
    // Starts on Monday because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday. A date
    // that does not exist, such as 30 February, has no weekday and reads as unknown.
    static const char* const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const QDate date(year, month, day);
    return date.isValid() ? translated(names[date.dayOfWeek() - 1]) : translated("Unknown");
}

QString BModulator::timeString(int hour)
{
    // Midnight and noon are handled first, since the rules below would give "0 AM" and "0 PM".
    // From 13 on, 12 is taken off: 13 reads "1 PM".
    if (hour == 0)
        return translated(" midnight");
    if (hour == 12)
        return translated(" noon");
    if (hour < 12)
        return QString::number(hour) + translated(" AM");
    return QString::number(hour - 12) + translated(" PM");
}

QString BModulator::ordinateEnglish(int day)
{
    const QString number = QString::number(day);
    // The last digit picks the suffix, except for 11, 12 and 13, which fall through to "th".
    // Comparing the whole number is enough for days of a month: 21 gives "21st", and 111 does not
    // occur.
    if (number.endsWith(QLatin1Char('1')) && number != QLatin1String("11"))
        return number + QLatin1String("st");
    if (number.endsWith(QLatin1Char('2')) && number != QLatin1String("12"))
        return number + QLatin1String("nd");
    if (number.endsWith(QLatin1Char('3')) && number != QLatin1String("13"))
        return number + QLatin1String("rd");
    return number + QLatin1String("th");
}
