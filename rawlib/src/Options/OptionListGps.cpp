// GPS positions, altitudes and dates between the EXIF forms, the option list's text forms and XMP.
// Coordinates: EXIF keeps three rationals and a hemisphere letter; the option list and XMP keep
// "51,30,15N" or "51,30.25N". Altitudes: the list keeps a signed text, XMP the unsigned value and a
// reference. Dates: the list keeps "yyyy-MM-dd HH:mm:ss[.zzz][+hh:mm]", XMP the ISO 8601 form.
#include "Metadata/BModulator.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"

#include <QDebug>

#include <cmath>

namespace {

// Null, empty and whitespace-only text is blank. The date methods use this to leave out a property
// or an option that has no real value.
bool isBlank(const QString& text)
{
    return text.simplified().isEmpty();
}

// A rational part read as a real: a zero denominator leaves the numerator undivided.
double ratio(long long numerator, long long denominator)
{
    // The casts come before the division so that fractions survive: 1 over 2 gives 0.5, not 0.
    // With a denominator of 0, a numerator of 30 stays 30.
    return denominator == 0 ? double(numerator) : double(numerator) / double(denominator);
}

// A coordinate text that the EXIF form refuses is no position: it is neither kept from a packet
// nor written into one (an exported photograph would carry "91,61.5N" as it stood).
bool isPosition(const QString& text)
{
    // The two results are thrown away; only the verdict of the conversion counts, so reading and
    // writing use exactly the same rules for a valid position.
    QString rationals, reference;
    return BaseOptionList::makeEXIFLongLatStrings(text, rationals, reference);
}

} // namespace

// A decimal point decides the form: without one the text must be degrees, minutes and seconds,
// with one it must be degrees and decimal minutes. Use the results only when true is returned,
// since reference may already be filled when a later check fails.
bool BaseOptionList::makeEXIFLongLatStrings(QString xmpText, QString& rationals, QString& reference)
{
    if (!xmpText.contains(QLatin1Char('.'))) {
        QStringList parts = xmpText.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            return false;
        // The hemisphere letter is taken from the end of the last part and cut off, because
        // toInt() would refuse "15N".
        reference = parts[2].right(1);
        parts[2].chop(1);
        int numbers[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            numbers[i] = parts[i].trimmed().toInt(&ok, 10);
            // Degrees of at most 180, minutes and seconds of at most 60: a packet's other
            // numbers are no position.
            if (!ok || numbers[i] < 0 || numbers[i] > (i == 0 ? 180 : 60))
                return false;
        }
        // Each whole number becomes a rational over 1, padded with a blank to two places:
        // "51,30,15N" gives "51/1,30/1,15/1" and the reference "N", while 5 degrees becomes "
        // 5/1".
        rationals = QStringLiteral("%1/1,%2/1,%3/1")
                        .arg(numbers[0], 2, 10, QLatin1Char(' '))
                        .arg(numbers[1], 2, 10, QLatin1Char(' '))
                        .arg(numbers[2], 2, 10, QLatin1Char(' '));
        return true;
    }
    QStringList parts = xmpText.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    reference = parts[1].right(1);
    parts[1].chop(1);
    bool okDegrees = false;
    bool okMinutes = false;
    // Degrees must be a whole number here; only the minutes may have a fraction.
    int degrees = parts[0].trimmed().toInt(&okDegrees, 10);
    double minutes = parts[1].trimmed().toDouble(&okMinutes);
    // The minutes are tested as a negated range so that a NaN, which fails every comparison, is
    // refused as well.
    if (!okDegrees || !okMinutes || degrees < 0 || degrees > 180 || !(minutes >= 0 && minutes <= 60))
        return false;
    double whole = std::floor(minutes);
    // The fraction of a minute becomes seconds in units of 1/6000. For "51,30.25N" it is 0.25 * 60
    // * 6000 = 90000, and 90000/6000 is 15 seconds. Anything finer than one unit is cut off, not
    // rounded.
    long long seconds = static_cast<long long>((minutes - whole) * 60.0 * 6000.0);
    rationals = QStringLiteral("%1/1,%2/1,%3/6000")
        .arg(QString::number(degrees), QString::number(static_cast<long long>(whole)), QString::number(seconds));
    return true;
}

// The reverse of makeEXIFLongLatStrings(). An empty result stands for no usable coordinate: one of
// the two options is absent, or the value does not have three parts.
QString BaseOptionList::makeXMPLongLatString(QString valueName, QString referenceName)
{
    if (!contains(valueName, kspOptionOwner) || !contains(referenceName, kspOptionOwner))
        return QString();
    const QString value = getString(valueName);
    QList<long long> numbers;
    if (!value.isEmpty()) {
        for (const QString& part : value.split(QLatin1Char(','))) {
            const QStringList pieces = part.split(QLatin1Char('/'));
            if (pieces.size() == 2) {
                // Numerators land at the even positions and denominators at the odd ones, which
                // the index arithmetic below relies on.
                numbers << pieces[0].trimmed().toLongLong() << pieces[1].trimmed().toLongLong();
            } else {
                numbers << 1 << 1;
            }
        }
    }
    // Three rationals make six numbers. An empty value or another count of parts ends here, before
    // the fixed indexes are used.
    if (numbers.size() != 6)
        return QString();
    QString text;
    // When all denominators are 1 the three numbers are whole and can be written as they are:
    // "51/1,30/1,15/1" becomes "51,30,15".
    if (numbers[1] == 1 && numbers[3] == 1 && numbers[5] == 1) {
        text = QStringLiteral("%1,%2,%3")
            .arg(QString::number(numbers[0]), QString::number(numbers[2]), QString::number(numbers[4]));
    } else {
        // Any other denominator leads to decimal minutes. For "51/1,30/1,90000/6000" the seconds
        // are 15, the minutes 30 + 15/60 = 30.25, and the text "51,30.25".
        const double degrees = ratio(numbers[0], numbers[1]);
        const double whole = std::floor(degrees);
        // A fraction in the degrees is carried into the minutes: 515/10 is 51.5 degrees, so 51
        // stays and 30 minutes are added.
        const double minutes = 60.0 * (degrees - whole) + ratio(numbers[2], numbers[3]);
        const double seconds = ratio(numbers[4], numbers[5]);
        // The minutes are given with six significant digits, not six decimals.
        text = QStringLiteral("%1,%2")
            .arg(QString::number(static_cast<long long>(whole)), QString::number(minutes + seconds / 60.0, 'g', 6));
    }
    return text + QString(getString(referenceName));
}

bool BaseOptionList::writeXmpLongLatTag(TXMPMeta<XQString>& meta, const char* valueName, const char* referenceName,
                                        const char* xmpPath, bool force)
{
    const QString text = makeXMPLongLatString(QString::fromUtf8(valueName), QString::fromUtf8(referenceName));
    // With force set, an empty text is still written; without it an unusable coordinate leaves the
    // packet as it is and the result is false.
    if (text.isEmpty() && !force)
        return false;
    // A null path means the property named by the description of the value option.
    const QString path = xmpPath ? QString::fromUtf8(xmpPath) : getDescription(QString::fromUtf8(valueName));
    writeXmpTag(meta, path, XQString(text));
    return true;
}

// The sign of the stored text alone decides the reference; the GPSAltitudeRef option is not
// consulted for its value. "-12.5" is written as altitude "12.5" with reference "1", and "12.5"
// with reference "0". This fits the reading side, which puts the sign into the text.
bool OptionList::writeXmpGPSAltitudeTag(TXMPMeta<XQString>& meta)
{
    if (!contains(OptionId::kGPSAltitude, kspOptionOwner))
        return false;
    bool found = false;
    QString text = getString(OptionId::kGPSAltitude, kspOptionOwner, found);
    const bool below = text.startsWith(QLatin1Char('-'));
    if (below)
        text.remove(0, 1);
    QString altitudePath = getDescription(OptionId::kGPSAltitude, kspOptionOwner, found);
    QString referencePath = getDescription(OptionId::kGPSAltitudeRef, kspOptionOwner, found);
    writeXmpTag(meta, altitudePath, XQString(text));
    writeXmpTag(meta, referencePath, XQString(below ? QStringLiteral("1") : QStringLiteral("0")));
    return true;
}

// Returns false and writes nothing when the name is null, the option is absent or its text is
// blank.
bool OptionList::writeXMPDateTag(TXMPMeta<XQString>& meta, const char* name, int owner)
{
    if (!name)
        return false;
    const QString option = QString::fromUtf8(name);
    if (!contains(option, owner))
        return false;
    bool found = false;
    QString text = getString(option, owner, found);
    if (isBlank(text))
        return false;
    // Turns "yyyy-MM-dd HH:mm:ss" into the ISO form with a T between date and time.
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    // A time with neither an offset nor a Z is marked as UTC. A text that already states its
    // offset, such as one ending in "+02:00", must not get a Z as well.
    if (!optionValueConverter().dateHasOffset(BString(text)) && !text.endsWith(QLatin1Char('Z'))
        && !text.endsWith(QLatin1Char('z')))
        text += QLatin1Char('Z');
    writeXmpTag(meta, getDescription(option), XQString(text));
    return true;
}

// The result tells whether the property exists, not whether the option changed: a blank date
// returns true and leaves the stored one alone.
bool OptionList::readXMPDateTag(TXMPMeta<XQString>& meta, const char* name, int owner)
{
    const QString option = QString::fromUtf8(name);
    XQString value;
    if (!readXmpTag(meta, getDescription(option), value))
        return false;
    if (!isBlank(value.value())) {
        QString date = optionValueConverter().fromISODateToSQLDate(BString(value.value()));
        setString(idFromName(option, owner), owner, date, false);
    }
    return true;
}

void OptionList::writeGPSToXMP(TXMPMeta<XQString>& meta)
{
    writeStdXmpTag(meta, "GPSVersionID", nullptr);
    // The coordinates are checked first, so a stored text that is no position is left out while
    // the other GPS fields are still written.
    for (const char* name : {"GPSLatitude", "GPSLongitude"})
        if (isPosition(getString(QString::fromLatin1(name))))
            writeStdXmpTag(meta, name, nullptr);
    writeXmpGPSAltitudeTag(meta);
    writeXMPDateTag(meta, "GPSTimeStamp", kspOptionOwner);
    for (const char* name : {"GPSSatellites", "GPSStatus", "GPSMeasureMode", "GPSMapDatum", "GPSAreaInformation",
                             "GPSProcessingMethod"})
        writeStdXmpTag(meta, name, nullptr);
}

// Fields that the packet does not have are skipped one by one. The altitude and its reference are
// both read before they are combined, since the sign can be set only when both are in the list.
void OptionList::readGPSFromXMP(TXMPMeta<XQString>& meta, bool unused)
{
    (void)unused;
    try {
        readXmpStringTag(meta, "GPSVersionID", nullptr);
        for (const char* name : {"GPSSatellites", "GPSStatus", "GPSMeasureMode", "GPSMapDatum", "GPSAreaInformation",
                                 "GPSProcessingMethod"})
            readXmpStringTag(meta, name, nullptr);
        readXMPDateTag(meta, "GPSTimeStamp", kspOptionOwner);
        readXmpUShortTag(meta, "GPSAltitudeRef", nullptr);
        readXmpStringTag(meta, "GPSAltitude", nullptr);
        if (contains(OptionId::kGPSAltitude, kspOptionOwner) && contains(OptionId::kGPSAltitudeRef, kspOptionOwner)) {
            bool found = false;
            QString altitude = getString(OptionId::kGPSAltitude, kspOptionOwner, found);
            // An empty altitude gets no sign, which would otherwise leave a lone minus as the
            // value.
            if (!altitude.isEmpty()) {
                // The list keeps no separate sign: a reference other than 0 means below sea level,
                // so "12.5" becomes "-12.5". The test for a leading minus keeps a second pass from
                // adding another one.
                if (getInt(OptionId::kGPSAltitudeRef, kspOptionOwner, found) != 0 && !altitude.startsWith(QLatin1Char('-')))
                    altitude.prepend(QLatin1Char('-'));
                setString(OptionId::kGPSAltitude, kspOptionOwner, altitude, false);
            }
        }
        // A coordinate that is no position is not stored, so the one the list held stays.
        for (const char* name : {"GPSLatitude", "GPSLongitude"}) {
            const QString option = QString::fromLatin1(name);
            XQString value;
            if (!readXmpTag(meta, getDescription(option), value))
                continue;
            const QString text = value.value();
            if (!isPosition(text)) {
                qDebug().noquote() << QStringLiteral("OptionList::readGPSFromXMP() %1 \"%2\" is no position: left out")
                                          .arg(option, text);
                continue;
            }
            setString(option, kspOptionOwner, text);
        }
    } catch (const XMP_Error& error) {
        // The error ends the reading, but fields already stored stay. The caller is not told,
        // because the method returns nothing.
        qDebug() << "OptionList::readGPSFromXMP() XMP Error: " << error.GetID() << ", " << error.GetErrMsg();
    }
}
