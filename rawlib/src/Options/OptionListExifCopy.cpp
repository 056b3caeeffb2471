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

QString text(const BaseOptionList& list, int id)
{
    bool found = false;
    return list.getString(id, kOwner, found);
}

bool holds(const BaseOptionList& list, int id)
{
    return list.contains(id, kOwner);
}

// The first of the ids that the list holds, as text; empty when it holds none.
QString firstHeld(const BaseOptionList& list, std::initializer_list<int> ids)
{
    for (int id : ids)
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
    QString run = digits.match(text(exif, 53)).captured(0);
    if (run.size() == 7 || run.size() == 8)
        date = run.left(4) + QLatin1Char('-') + run.mid(4, 2) + QLatin1Char('-') + run.mid(6);
    QString time = QStringLiteral("00:00:00");
    if (holds(exif, 54)) {
        time.clear();
        static const QRegularExpression pattern(QStringLiteral("([0-9]+)([\\+\\-][0-9]+)?"));
        QRegularExpressionMatch match = pattern.match(text(exif, 54));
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
    if (!holds(*this, 136)) {
        QString value;
        if (holds(*exif, 8))
            value = withDefaultLanguage(text(*exif, 8));
        if (holds(*exif, 63))
            value = withDefaultLanguage(text(*exif, 63));
        if (!value.isEmpty())
            setString(OptionId::kDescription, kOwner, value, false);
    }

    // 2. Creation date: IPTC date and time, else the EXIF dates with their sub-seconds.
    if (!holds(*this, 126)) {
        QString value;
        if (holds(*exif, 53))
            value = iptcDate(*exif);
        else
            value = exifDate(firstHeld(*exif, {5, 6, 4}), firstHeld(*exif, {99, 131, 98}));
        if (!value.isEmpty())
            setString(OptionId::kDate, kOwner, value, false);
    }

    // 3. Digitised date.
    if (!holds(*this, 127) && holds(*exif, 6)) {
        QString value = exifDate(text(*exif, 6), firstHeld(*exif, {131}));
        if (!value.isEmpty())
            setString(OptionId::kDigitizedDateTime, kOwner, value, false);
    }

    // 4. Copyright, tagged with the default language unless it carries a language already.
    if (!holds(*this, 134) && holds(*exif, 7)) {
        QString value = text(*exif, 7);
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
    if (holds(*exif, 73)) {
        const QString current = trimKeywordList(text(*this, 170));
        QStringList entries = current.split(QLatin1Char(','), Qt::SkipEmptyParts);
        QString flat = current;
        flat.replace(QLatin1Char(','), QLatin1Char(';'));
        const QStringList levels = flat.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& piece : trimKeywordList(text(*exif, 73)).split(QLatin1Char(',')))
            if (!levels.contains(piece))
                entries << piece;
        const QString value = entries.join(QLatin1Char(','));
        if (!value.isEmpty())
            setString(OptionId::kKeywordlist, kOwner, value, false);
    }

    // 6. Supplemental categories, merged.
    if (holds(*exif, 58)) {
        QStringList categories = text(*this, 131).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& piece : text(*exif, 58).split(QLatin1Char(',')))
            if (!categories.contains(piece))
                categories << piece;
        const QString value = categories.join(QLatin1Char(','));
        if (!value.isEmpty())
            setString(OptionId::kSupplementalCategory, kOwner, value, false);
    }

    // 7. Title.
    if (!holds(*this, 128) && holds(*exif, 55))
        setString(OptionId::kTitle, kOwner, QStringLiteral("x-default|") + text(*exif, 55), false);

    // 8. The other IPTC fields of the same name.
    copyByName(*this, *exif, iptcnames);

    // 9. GPS version, its numbers joined by ".".
    if (!holds(*this, 1100) && holds(*exif, 100)) {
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
    if (!holds(*this, 1102) && holds(*exif, 102) && holds(*exif, 101)) {
        const QString value = exif->makeXMPLongLatString(QStringLiteral("GPSLatitudeRAT"), QStringLiteral("GPSLatitudeRef"));
        if (!value.isEmpty())
            setString(OptionId::kGPSLatitude, kOwner, value, false);
    }
    if (!holds(*this, 1104) && holds(*exif, 104) && holds(*exif, 103)) {
        const QString value = exif->makeXMPLongLatString(QStringLiteral("GPSLongitudeRAT"), QStringLiteral("GPSLongitudeRef"));
        if (!value.isEmpty())
            setString(OptionId::kGPSLongitude, kOwner, value, false);
    }

    // 12. Altitude, signed by its reference.
    if (!holds(*this, 1106) && holds(*exif, 150)) {
        QString value = text(*exif, 150);
        if (!value.isEmpty()) {
            bool found = false;
            if (exif->getInt(ExifId::kGPSAltitudeRef, kOwner, found) != 0)
                value.prepend(QLatin1Char('-'));
            setString(OptionId::kGPSAltitude, kOwner, value, false);
        }
    }

    // 13. GPS time stamp, dated by the GPS date stamp or else by the image's own dates.
    if (!holds(*this, 1107) && holds(*exif, 107)) {
        const QString time = text(*exif, 107);
        QString date;
        if (holds(*exif, 129)) {
            date = text(*exif, 129).simplified().replace(QLatin1Char(':'), QLatin1Char('-'));
        } else {
            qDebug() << "Didn't find EXIF GPS Date Stamp - using image date stamp";
            QString own = text(*this, 126);
            if (own.isEmpty())
                own = text(*this, 127);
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
