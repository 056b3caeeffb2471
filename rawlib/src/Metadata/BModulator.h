#pragma once
// Conversions of single metadata values between their EXIF, XMP, SQL and display forms.

#include "BString.h"
#include "OptionTable.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QVariant>

class BModulator {
public:
    BModulator();

    // The English label of a metadata id, or an empty text.
    BString getName(int id) const;

    // The XMP text of a value for an option id (colour label names, rationals, simplified text).
    BString xmpString(QVariant& value, int id);
    // The option value of an XMP text for an option id and type; invalid when it has none.
    QVariant fromXmpString(const BString& text, int id, OptionTable::optionType type);
    // The display text of a value for the named option.
    BString displayString(QVariant& value, const QString& name);

    // "yyyy:MM:dd HH:mm:ss" and sub-seconds to "yyyy-MM-ddTHH:mm:ss.zzz".
    BString exifToISODate(const BString& date, const BString& subSecond);
    // Sub-second digits as three millisecond digits.
    BString subsecToMillisec(const BString& subsec);
    // "yyyy:MM:dd HH:mm:ss" and sub-seconds to "yyyy-MM-dd HH:mm:ss.zzz"; empty when unreadable.
    BString exifToSQLDate(const BString& date, const BString& subsec);
    // Drops one final "Z" and turns every "T" into a space.
    BString fromISODateToSQLDate(const BString& text);
    // "yyyy-MM-dd HH:mm:ss.zzz", followed by the offset when the time carries one.
    BString toSQLDate(const QDateTime& dateTime);
    // Whole match, date, separator, time, fraction, offset and "Z"; empty when no date is found.
    QStringList parseDate(const BString& text);
    bool dateHasOffset(const BString& text);
    QDateTime toQDateTime(const BString& text);

private:
    void initELTags();

    QMap<int, BString> m_tagLabels;
    QMap<BString, int> m_labelIndex;
};
