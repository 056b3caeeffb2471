#pragma once
// Conversions of single metadata values between their EXIF, XMP, SQL and display forms: tag labels,
// enumerated EXIF values in words, dates, GPS coordinates, and quoting for SQL, file and folder
// names. One process-wide converter lives in Globals; its tables are filled on construction and
// only read afterwards, so any thread may use it without a lock.

#include "Utilities/BString.h"
#include "Options/OptionTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QVariant>

class BModulator {
public:
    BModulator();
    ~BModulator();

    // Tag labels: the English label of a metadata id, and the id of a label (-1 when unknown).
    BString getName(int id) const;
    int getTag(BString label) const;
    // The text-codec name of an IPTC coded-character-set escape, or an empty text.
    QString IPTCCodeToCodecName(const char* code, unsigned short length) const;

    // Quoting: doubled single quotes for SQL literals; one safe file name; a relative folder path.
    BString quoteForSQL(const BString& text);
    BString quoteForFileName(const BString& text);
    BString quoteForDirectoryName(const BString& text);

    // The auto-rotate value (0, 1, 2, 3) that shows an image of that TIFF orientation upright.
    int TIFFOrientationToAutoRotate(int orientation);
    // A fraction with a power-of-two denominator, in lowest terms; 0/1 for negative or NaN values.
    void toFraction(double value, unsigned long& numerator, unsigned long& denominator);

    // Dates between their EXIF, ISO, SQL and QDateTime forms.
    QStringList parseDate(const BString& text);
    bool dateHasOffset(const BString& text);
    QDateTime toQDateTime(const BString& text);
    BString offsetString(const QDateTime& dateTime);
    BString toSQLDate(const QDateTime& dateTime);
    BString fromISODateToSQLDate(const BString& text);
    BString exifToISODate(const BString& date, const BString& subSecond);
    BString exifToSQLDate(const BString& date, const BString& subSecond);
    BString subsecToMillisec(const BString& subSecond);

    // Calendar texts of the browse views' date hierarchy.
    QString longMonthName(int month);
    QString shortMonthName(int month);
    QString dayName(int year, int month, int day);
    QString timeString(int hour);
    QString ordinateEnglish(int day);

    // Display texts: of an EXIF value by tag id, of any value by field name, and of a metadata key.
    BString displayString(QVariant& value, int id);
    BString displayString(QVariant& value, const QString& name);
    BString displayString(const BString& key);

    // XMP texts of option values, and GPS coordinates between their XMP and display texts.
    BString xmpString(QVariant& value, int id);
    QVariant fromXmpString(const BString& text, int id, OptionTable::optionType type);
    QString xmpLongLatStringToDisplayString(QString text);
    QString longLatDisplayStringToXmp(const QString& text);

private:
    void initELTags();
    void initIPTCCodes();

    QMap<int, BString> m_tagLabels;
    QMap<BString, int> m_labelIndex;
    QMap<QByteArray, QString> m_iptcCodes;
};

// Names of the working spaces by their option value, ended by an empty entry.
extern const char* const profilesDisplay[];
