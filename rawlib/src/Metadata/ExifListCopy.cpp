// A version's edited metadata (captions, IPTC fields, keywords, dates, GPS position) laid over an
// image's metadata list before an output file is written from it.
#include "Metadata/ExifList.h"

#include "Metadata/BModulator.h"
#include "Metadata/MetadataServices.h"
#include "Options/OptionArrays.h"
#include "Options/OptionList.h"


namespace {

// Case matters in this pattern: MM is the month and mm the minutes, and the date part is joined by
// colons as EXIF stores it.
const QString kExifDate = QStringLiteral("yyyy:MM:dd HH:mm:ss");

bool holds(OptionList* options, const char* name)
{
    return options->contains(QString::fromLatin1(name), 0);
}

QString text(OptionList* options, const char* name)
{
    return options->getString(QString::fromLatin1(name));
}

// Names whose text goes through withoutLanguageTag before copyMetaData stores it; the comparison
// is exact and case-sensitive.
bool isLanguageAlternative(const QString& name)
{
    return name == QLatin1String("title") || name == QLatin1String("description") ||
           name == QLatin1String("UsageTerms") || name == QLatin1String("rights");
}

// Text that is no date is expected to come back as an invalid QDateTime, so callers test isValid()
// before they write anything.
QDateTime dateOf(OptionList* options, const char* name)
{
    return metadataConverter().toQDateTime(BString(text(options, name)));
}

} // namespace

QVariant ExifList::makeIntArrayFromString(QString text, const char* separator)
{
    const QStringList parts = text.split(QString::fromLatin1(separator), Qt::KeepEmptyParts, Qt::CaseSensitive);
    int2Array array;
    array.resize(parts.size(), 1);
    for (int row = 0; row < parts.size(); ++row)
        array.set(0, row, static_cast<unsigned short>(parts.at(row).toInt() & 0xFFFF));
    return QVariant::fromValue(array);
}

// Runs as a series of independent steps, each taken only when the version holds the option, so
// entries the version does not mention keep the file's value. Order matters in two places: the
// digitized date comes before the creation date, and the remaining GPS names come last. A null
// argument leaves the list unchanged.
void ExifList::copyMetaData(OptionList* options)
{
    if (!options)
        return;
    // EXIF dates stop at whole seconds, so the fraction goes to a separate entry as three digits:
    // 40 ms becomes "040". That entry is written only for a nonzero fraction.
    auto setDate = [this](const char* date, const char* subSecond, const QDateTime& value) {
        setString(QString::fromLatin1(date), 0, value.toString(kExifDate));
        if (value.time().msec() != 0)
            setString(QString::fromLatin1(subSecond), 0, value.toString(QStringLiteral("zzz")));
    };

    // An empty caption is skipped, so it cannot replace the one read from the file. The same text
    // goes to the TIFF tag and to the description entry to keep the two in step.
    if (holds(options, "description") && !text(options, "description").isEmpty()) {
        const QString caption = withoutLanguageTag(text(options, "description"), true);
        setString(QStringLiteral("TIFFTAG_IMAGEDESCRIPTION"), 0, caption);
        setString(QStringLiteral("description"), 0, caption);
    }
    if (holds(options, "DigitizedDateTime")) {
        const QDateTime digitized = dateOf(options, "DigitizedDateTime");
        if (digitized.isValid())
            setDate("TIFFTAG_DIGITZEDDATETIME", "TIFFTAG_SUBSECTIMEDIGITIZED", digitized);
    }
    if (holds(options, "Date")) {
        const QDateTime created = dateOf(options, "Date");
        if (created.isValid()) {
            setDate("TIFFTAG_ORIGINALDATETIME", "TIFFTAG_SUBSECTIMEORIGINAL", created);
            // The creation date stands in for the digitized date only when the list has none,
            // whether from the file or from the step above. Testing before that step would let
            // this date block or replace the version's own.
            if (!contains(QStringLiteral("TIFFTAG_DIGITZEDDATETIME"), 0))
                setDate("TIFFTAG_DIGITZEDDATETIME", "TIFFTAG_SUBSECTIMEDIGITIZED", created);
            setDate("TIFFTAG_DATETIME", "TIFFTAG_SUBSECTIME", created);
            // These two entries split the moment into compact forms: 4 March 2021, 05:06:07 gives
            // "20210304" and "050607".
            setString(QStringLiteral("Date"), 0, created.toString(QStringLiteral("yyyyMMdd")));
            setString(QStringLiteral("Time"), 0, created.toString(QStringLiteral("HHmmss")));
        }
    }
    if (holds(options, "rights")) {
        const QString rights = withoutLanguageTag(text(options, "rights"), true);
        setString(QStringLiteral("TIFFTAG_COPYRIGHT"), 0, rights);
        setString(QStringLiteral("rights"), 0, rights);
    }
    // The name table ends with a null pointer, which stops the loop. Empty values are passed on
    // here too, unlike the caption above.
    for (int i = 0; BaseOptionList::iptcnames[i]; ++i) {
        const char* name = BaseOptionList::iptcnames[i];
        if (!holds(options, name))
            continue;
        const QString value = text(options, name);
        storeIptcText(name, -1, isLanguageAlternative(QString::fromLatin1(name)) ? withoutLanguageTag(value, true) : value);
    }
    // The version's keywordlist is stored under another name, subject, and an empty list leaves
    // the file's keywords in place.
    if (holds(options, "keywordlist") && !text(options, "keywordlist").isEmpty())
        setString(QStringLiteral("subject"), 0, text(options, "keywordlist"));
    if (holds(options, "SupplementalCategory") && !text(options, "SupplementalCategory").isEmpty())
        setString(QStringLiteral("SupplementalCategory"), 0, text(options, "SupplementalCategory"));
    if (holds(options, "GPSVersionID"))
        setVariant(QStringLiteral("GPSVersionID"), 0, makeIntArrayFromString(text(options, "GPSVersionID"), "."));
    // One version option feeds two entries, since EXIF keeps the GPS date and time of day apart.
    // The time keeps its milliseconds, as in "14:05:09.250".
    if (holds(options, "GPSTimeStamp")) {
        const QDateTime stamp = dateOf(options, "GPSTimeStamp");
        if (stamp.isValid()) {
            setString(QStringLiteral("GPSDateStamp"), 0, stamp.toString(QStringLiteral("yyyy:MM:dd")));
            setString(QStringLiteral("GPSTimeStamp"), 0, stamp.toString(QStringLiteral("HH:mm:ss.zzz")));
        }
    }
    const struct {
        const char* option;
        const char* rational;
        const char* reference;
    } coordinates[] = {{"GPSLatitude", "GPSLatitudeRAT", "GPSLatitudeRef"},
                       {"GPSLongitude", "GPSLongitudeRAT", "GPSLongitudeRef"}};
    // The coordinate and its hemisphere letter are written together, and only after the text has
    // been converted. A failed conversion therefore leaves the file's pair intact rather than
    // mixing a new value with an old letter.
    for (const auto& coordinate : coordinates) {
        QString triple;
        QString letter;
        if (holds(options, coordinate.option) &&
            makeEXIFLongLatStrings(text(options, coordinate.option), triple, letter)) {
            setString(QString::fromLatin1(coordinate.rational), 0, triple);
            setString(QString::fromLatin1(coordinate.reference), 0, letter);
        }
    }
    // The altitude is stored without a sign, which moves to the reference: "-12.5" becomes "12.5"
    // with reference 1, below sea level, while "12.5" gets reference 0.
    if (holds(options, "GPSAltitude")) {
        QString altitude = text(options, "GPSAltitude");
        const bool below = altitude.startsWith(QLatin1Char('-'));
        if (below)
            altitude.remove(0, 1);
        setString(QStringLiteral("GPSAltitudeRAT"), 0, altitude);
        setInt(QStringLiteral("GPSAltitudeRef"), 0, below ? 1 : 0);
    }
    // The file's own GPS details win over the version's.
    for (int i = 0; BaseOptionList::gpsnames[i]; ++i) {
        // This loop must stay last: contains() then also sees the GPS entries written above, so
        // they are not overwritten here.
        const char* name = BaseOptionList::gpsnames[i];
        if (holds(options, name) && !contains(QString::fromLatin1(name), 0))
            storeIptcText(name, -1, text(options, name));
    }
}
