// An image's own EXIF, IPTC and GPS fields, carried from the image reader's metadata list into the
// processing option list. A value the list holds already is kept; keywords and supplemental
// categories are merged.
#include "Metadata/BModulator.h"
#include "Metadata/ExifIds.h"
#include "Metadata/ExifList.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"

#include <QRegularExpression>

const char* const BaseOptionList::iptcnames[] = {
    "Priority", "Category", "AuthorsPosition", "rights", "Credit", "title", "creator", "CaptionWriter", "City",
    "State", "Country", "CountryCode", "Headline", "Instructions", "TransmissionReference", "Source", "subject",
    "IntellectualGenre", "CiAdrCity", "CiAdrCtry", "CiAdrExtadr", "CiAdrPcode", "CiAdrRegion", "CiEmailWork",
    "CiTelWork", "CiUrlWork", "UsageTerms", "Location", "SubjectCode", "Scene", nullptr};

const char* const BaseOptionList::gpsnames[] = {"GPSMapDatum", "GPSSatellites", "GPSStatus", "GPSMeasureMode",
                                                "GPSProcessingMethod", "GPSAreaInformation", nullptr};

namespace {

const int kOwner = BaseOptionList::kspOptionOwner;

QString textOf(const BaseOptionList& list, int id)
{
    bool found = false;
    return list.getString(id, kOwner, found);
}

// Each list by its own ids: the same numbers mean other fields in the two tables.
QString text(const OptionList& list, OptionId::Id id) { return textOf(list, id); }
QString text(const ExifList& list, ExifId id) { return textOf(list, int(id)); }
bool holds(const OptionList& list, OptionId::Id id) { return list.contains(id, kOwner); }
bool holds(const ExifList& list, ExifId id) { return list.contains(id, kOwner); }

// The first of the ids that the list holds, as text; empty when it holds none.
QString firstHeld(const ExifList& list, std::initializer_list<ExifId> ids)
{
    for (ExifId id : ids)
        if (holds(list, id))
            return text(list, id);
    return QString();
}

QString withDefaultLanguage(const QString& value)
{
    return value.isEmpty() ? value : QStringLiteral("x-default|") + value;
}

// "CCYYMMDD" and "HHMMSS+hhmm" of an IPTC record as "CCYY-MM-DD HH:MM:SS+hh:mm".
QString iptcDate(const ExifList& exif)
{
    QString date;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QString run = digits.match(text(exif, ExifId::kDate)).captured(0);
    if (run.size() == 7 || run.size() == 8)
        date = run.left(4) + QLatin1Char('-') + run.mid(4, 2) + QLatin1Char('-') + run.mid(6);
    QString time = QStringLiteral("00:00:00");
    if (holds(exif, ExifId::kTime)) {
        time.clear();
        static const QRegularExpression pattern(QStringLiteral("([0-9]+)([\\+\\-][0-9]+)?"));
        QRegularExpressionMatch match = pattern.match(text(exif, ExifId::kTime));
        const QString clock = match.captured(1);
        if (clock.size() == 6)
            time = clock.left(2) + QLatin1Char(':') + clock.mid(2, 2) + QLatin1Char(':') + clock.mid(4, 2);
        QString zone = match.captured(2);
        if (!zone.isEmpty()) {
            zone.insert(3, QLatin1Char(':'));
            time += zone;
        }
    }
    return date + QLatin1Char(' ') + time;
}

QString exifDate(const QString& date, const QString& subsec)
{
    if (date.isEmpty())
        return QString();
    BModulator& converter = optionValueConverter();
    return converter.exifToSQLDate(BString(date), converter.subsecToMillisec(BString(subsec)));
}

// Copies the fields named in a list that the source holds and the target lacks, as text.
void copyByName(OptionList& target, const ExifList& exif, const char* const* names)
{
    for (int i = 0; names[i]; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (!exif.contains(name, kOwner) || target.contains(name, kOwner))
            continue;
        bool found = false;
        QString value;
        // Two fields are not texts in the metadata list: an integer and an array.
        switch (exif.getType(name, kOwner, found)) {
        case OptionTable::IntType:
            value = QString::number(exif.getInt(name));
            break;
        case OptionTable::VariantType:
            value = variantToString(exif.getVariant(name));
            break;
        default:
            value = exif.getString(name);
            break;
        }
        target.setString(name, kOwner, value);
    }
}

} // namespace

void OptionList::copyMetaData(ExifList* exif)
{
    if (!exif)
        return;
    BModulator& converter = optionValueConverter();

    // 1. Caption: the IPTC caption wins over the EXIF image description.
    if (!holds(*this, OptionId::kDescription)) {
        QString value;
        if (holds(*exif, ExifId::kImagedescription))
            value = withDefaultLanguage(text(*exif, ExifId::kImagedescription));
        if (holds(*exif, ExifId::kDescription))
            value = withDefaultLanguage(text(*exif, ExifId::kDescription));
        if (!value.isEmpty())
            setString(OptionId::kDescription, kOwner, value, false);
    }

    // 2. Creation date: IPTC date and time, else the EXIF dates with their sub-seconds.
    if (!holds(*this, OptionId::kDate)) {
        QString value;
        if (holds(*exif, ExifId::kDate))
            value = iptcDate(*exif);
        else
            value = exifDate(
                firstHeld(*exif, {ExifId::kOriginaldatetime, ExifId::kDigitzeddatetime, ExifId::kDatetime}),
                firstHeld(*exif, {ExifId::kSubsectimeoriginal, ExifId::kSubsectimedigitized, ExifId::kSubsectime}));
        if (!value.isEmpty())
            setString(OptionId::kDate, kOwner, value, false);
    }

    // 3. Digitised date.
    if (!holds(*this, OptionId::kDigitizedDateTime) && holds(*exif, ExifId::kDigitzeddatetime)) {
        QString value = exifDate(text(*exif, ExifId::kDigitzeddatetime), firstHeld(*exif,
                                 {ExifId::kSubsectimedigitized}));
        if (!value.isEmpty())
            setString(OptionId::kDigitizedDateTime, kOwner, value, false);
    }

    // 4. Copyright, tagged with the default language unless it carries a language already.
    if (!holds(*this, OptionId::kRights) && holds(*exif, ExifId::kCopyright)) {
        QString value = text(*exif, ExifId::kCopyright);
        if (!value.simplified().isEmpty()) {
            static const QRegularExpression language(QStringLiteral("^[A-Za-z]{1,8}-[0-9A-Za-z]{1,8}$"));
            const QString head = value.left(value.indexOf(QLatin1Char('|')) < 0 ? value.size()
                                                                                 : value.indexOf(QLatin1Char('|')));
            if (!language.match(head).hasMatch())
                value.prepend(QStringLiteral("x-default|"));
            setString(OptionId::kRights, kOwner, value, false);
        }
    }

    // 5. Keywords, merged: an IPTC keyword that is a level of a current entry is not added again.
    if (holds(*exif, ExifId::kSubject)) {
        const QString current = trimKeywordList(text(*this, OptionId::kKeywordlist));
        QStringList entries = current.split(QLatin1Char(','), Qt::SkipEmptyParts);
        QString flat = current;
        flat.replace(QLatin1Char(','), QLatin1Char(';'));
        const QStringList levels = flat.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& piece : trimKeywordList(text(*exif, ExifId::kSubject)).split(QLatin1Char(',')))
            if (!levels.contains(piece))
                entries << piece;
        const QString value = entries.join(QLatin1Char(','));
        if (!value.isEmpty())
            setString(OptionId::kKeywordlist, kOwner, value, false);
    }

    // 6. Supplemental categories, merged.
    if (holds(*exif, ExifId::kSupplementalCategory)) {
        QStringList categories = text(*this, OptionId::kSupplementalCategory).split(QLatin1Char(','),
                                      Qt::SkipEmptyParts);
        for (const QString& piece : text(*exif, ExifId::kSupplementalCategory).split(QLatin1Char(',')))
            if (!categories.contains(piece))
                categories << piece;
        const QString value = categories.join(QLatin1Char(','));
        if (!value.isEmpty())
            setString(OptionId::kSupplementalCategory, kOwner, value, false);
    }

    // 7. Title.
    if (!holds(*this, OptionId::kTitle) && holds(*exif, ExifId::kTitle))
        setString(OptionId::kTitle, kOwner, QStringLiteral("x-default|") + text(*exif, ExifId::kTitle), false);

    // 8. The other IPTC fields of the same name.
    copyByName(*this, *exif, iptcnames);

    // 9. GPS version, its numbers joined by ".".
    if (!holds(*this, OptionId::kGPSVersionID) && holds(*exif, ExifId::kGPSVersionID)) {
        bool found = false;
        QVariant version = exif->getVariant(ExifId::kGPSVersionID, kOwner, found);
        if (version.isValid()) {
            int2Array array = version.value<int2Array>();
            const QString value = makeIntArrayString(array, ".");
            if (!value.isEmpty())
                setString(OptionId::kGPSVersionID, kOwner, value, false);
        }
    }

    // 10, 11. Latitude and longitude in the XMP coordinate form.
    if (!holds(*this, OptionId::kGPSLatitude) && holds(*exif, ExifId::kGPSLatitude) && holds(*exif,
        ExifId::kGPSLatitudeRef)) {
        const QString value = exif->makeXMPLongLatString(QStringLiteral("GPSLatitudeRAT"), QStringLiteral("GPSLatitudeRef"));
        if (!value.isEmpty())
            setString(OptionId::kGPSLatitude, kOwner, value, false);
    }
    if (!holds(*this, OptionId::kGPSLongitude) && holds(*exif, ExifId::kGPSLongitude) && holds(*exif,
        ExifId::kGPSLongitudeRef)) {
        const QString value = exif->makeXMPLongLatString(QStringLiteral("GPSLongitudeRAT"), QStringLiteral("GPSLongitudeRef"));
        if (!value.isEmpty())
            setString(OptionId::kGPSLongitude, kOwner, value, false);
    }

    // 12. Altitude, signed by its reference.
    if (!holds(*this, OptionId::kGPSAltitude) && holds(*exif, ExifId::kGPSAltitudeRAT)) {
        QString value = text(*exif, ExifId::kGPSAltitudeRAT);
        if (!value.isEmpty()) {
            bool found = false;
            if (exif->getInt(ExifId::kGPSAltitudeRef, kOwner, found) != 0)
                value.prepend(QLatin1Char('-'));
            setString(OptionId::kGPSAltitude, kOwner, value, false);
        }
    }

    // 13. GPS time stamp, dated by the GPS date stamp or else by the image's own dates.
    if (!holds(*this, OptionId::kGPSTimeStamp) && holds(*exif, ExifId::kGPSTimeStamp)) {
        const QString time = text(*exif, ExifId::kGPSTimeStamp);
        QString date;
        if (holds(*exif, ExifId::kGPSDateStamp)) {
            date = text(*exif, ExifId::kGPSDateStamp).simplified().replace(QLatin1Char(':'), QLatin1Char('-'));
        } else {
            qDebug() << "Didn't find EXIF GPS Date Stamp - using image date stamp";
            QString own = text(*this, OptionId::kDate);
            if (own.isEmpty())
                own = text(*this, OptionId::kDigitizedDateTime);
            QDateTime when = converter.toQDateTime(BString(own));
            if (when.isValid())
                date = when.toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (!date.isEmpty())
            setString(OptionId::kGPSTimeStamp, kOwner, date + QLatin1Char(' ') + time, false);
    }

    // 14. The other GPS fields of the same name.
    copyByName(*this, *exif, gpsnames);
}
