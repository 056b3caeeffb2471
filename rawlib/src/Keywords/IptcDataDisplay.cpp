/*
 * Resolves a metadata key to one of three sources, the metadata options, a choice of EXIF tags or
 * the file-name fields, and answers from that source. The constructor fills the key lists and
 * sourceOf says which one a key belongs to; names, groups, cell kinds and display values all
 * branch on its answer. Option and EXIF values pass from the version's settings or its master's
 * EXIF data through listValue and variantValue, then through the modulator to become display text.
 * setOptionListValue is the way back into an option list, and autoCompleteList reads stored values
 * straight from the database.
 */
#include "Keywords/IptcDataDisplay.h"

#include "Metadata/BModulator.h"
#include "DbManager/Database.h"
#include "Asset/ExifAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionServices.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDebug>

namespace {
// Put before language-alternative texts by setOptionListValue and cut off again by
// autoCompleteList, so both must use the same marker.
const QString kLanguageDefault = QStringLiteral("x-default|");

// Falls back to optionValueConverter() while there are no globals or they carry no modulator, so
// display text can be made in either case.
BModulator& modulator()
{
    return globals && globals->modulator ? *globals->modulator : optionValueConverter();
}

// These fields get the Keyword cell in getControlType, and autoCompleteList looks their values up
// in NewSettingsMulti instead of NewSettings. A key added or dropped here changes both.
bool isKeywordField(const QString& key)
{
    return key == QLatin1String("keywordlist") || key == QLatin1String("Category") ||
           key == QLatin1String("SupplementalCategory");
}

// Option keys that are shown but not edited: getControlType leaves them a read-only Label.
// GPSTimeStamp is not among them, as it gets a DateTime cell.
bool isGpsLabel(const QString& key)
{
    static const QStringList keys = {"GPSVersionID",  "GPSLatitude",    "GPSLongitude",       "GPSAltitudeRef",
                                     "GPSAltitude",   "GPSSatellites",  "GPSStatus",          "GPSMeasureMode",
                                     "GPSDateStamp",  "GPSMapDatum",    "GPSAreaInformation", "GPSProcessingMethod"};
    return keys.contains(key);
}
} // namespace

QString BaseOptionList::getDisplayName(const QString& name, int owner) const
{
    // Without a table the id is -1, and the overload taking an id decides what to show for that.
    const OptionTable* t = constTable();
    return getDisplayName(t ? t->idFromName(name, owner) : -1, owner);
}

// The option keys must be in place before the EXIF names are checked against them. Both name
// tables end with a null entry, which stops the loops.
IptcDataDisplay::IptcDataDisplay()
{
    addMiscMetadata();
    for (int i = 0; OptionList::metadataNames[i]; ++i)
        m_optionKeys.append(QString::fromLatin1(OptionList::metadataNames[i]));
    for (int i = 0; ExifList::metadataNames[i]; ++i) {
        const QString name = QString::fromLatin1(ExifList::metadataNames[i]);
        // A name found in both tables stays an option only, so its value comes from the settings
        // and not from the EXIF data.
        if (m_optionKeys.contains(name)) {
            qDebug() << "iptcdatadisplay exifmetadata contained in options " << name;
            continue;
        }
        m_exifKeys.append(name);
    }
    for (const QString& key : m_miscKeys.keys())
        if (m_optionKeys.contains(key) || m_exifKeys.contains(key))
            qDebug() << "iptcdatadisplay miscmetadata contained in another list " << key;
}

// The display names are translated when this runs and then kept; another call clears the map and
// translates them afresh.
void IptcDataDisplay::addMiscMetadata()
{
    m_miscKeys.clear();
    const QString filename = QStringLiteral("filename");
    const QString full = QStringLiteral("fullfilename");
    m_miscKeys.insert(filename, {filename, QCoreApplication::translate("QObject", "Filename")});
    m_miscKeys.insert(full, {full, QCoreApplication::translate("QObject", "Full Filename")});
}

// The first match wins, in the order option, EXIF, file name. None means that no list knows the
// key.
IptcDataDisplay::Source IptcDataDisplay::sourceOf(const QString& key) const
{
    if (m_optionKeys.contains(key))
        return Option;
    if (m_exifKeys.contains(key))
        return Exif;
    if (m_miscKeys.contains(key))
        return Misc;
    return None;
}

QStringList IptcDataDisplay::properties() const
{
    return m_optionKeys + m_exifKeys + m_miscKeys.keys();
}

QString IptcDataDisplay::getDisplayName(QString key) const
{
    switch (sourceOf(key)) {
    case Option:
        return m_optionList.getDisplayName(key, 0);
    case Exif:
        return m_exifList.getDisplayName(key, 0);
    case Misc:
        return m_miscKeys.value(key).displayName;
    case None:
        break;
    }
    return QString();
}

QString IptcDataDisplay::getGroupName(QString key) const
{
    switch (sourceOf(key)) {
    case Option:
        return m_optionList.groupName(key, 0);
    case Exif:
        return m_exifList.groupName(key, 0);
    case Misc:
        return QCoreApplication::translate("QObject", "Misc");
    case None:
        break;
    }
    return QString();
}

bool IptcDataDisplay::getControlType(QString key, ControlType& type, bool& readOnly) const
{
    // The starting values are already the answer for whatever is not an option: an EXIF or
    // file-name key returns true with a read-only Label, an unknown key returns false with the
    // same two values.
    type = Label;
    readOnly = true;
    const Source source = sourceOf(key);
    if (source != Option)
        return source != None;
    // Option keys are writable unless the GPS branch takes it back. For example "rating" gives a
    // writable Rating cell, "GPSLatitude" keeps Label and turns read-only, and a key that no
    // branch names gets SingleLine.
    readOnly = false;
    if (isKeywordField(key))
        type = Keyword;
    else if (key == QLatin1String("description"))
        type = MultiLine;
    else if (key == QLatin1String("Date") || key == QLatin1String("DigitizedDateTime") ||
             key == QLatin1String("GPSTimeStamp"))
        type = DateTime;
    else if (key == QLatin1String("lens"))
        type = Combo;
    else if (key == QLatin1String("rating"))
        type = Rating;
    else if (key == QLatin1String("label"))
        type = LabelControl;
    else if (key == QLatin1String("tag"))
        type = TagControl;
    else if (isGpsLabel(key))
        readOnly = true;
    else
        type = SingleLine;
    return true;
}

QVariant IptcDataDisplay::variantValue(BaseOptionList* list, QString& key)
{
    // Asked first so that a field the list does not contain gives an invalid QVariant, not a 0 or
    // false that would look like a real entry.
    if (!list || !list->contains(key, 0))
        return QVariant();
    bool found = false;
    switch (list->getType(key, 0, found)) {
    case OptionTable::IntType:
        return QVariant(list->getInt(key, 0, found));
    case OptionTable::DoubleType:
        return QVariant(list->getDouble(key, 0, found));
    case OptionTable::BoolType:
        return QVariant(list->getBool(key, 0, found));
    case OptionTable::StringType:
        return QVariant(QString(list->getString(key, 0, found)));
    default:
        qDebug() << "Unknown option type for tag " << key;
        return QVariant();
    }
}

// The option's type in the list decides the conversion, whatever type the caller put in the value.
// Qt converts without raising an error: the text "abc" for an integer option is stored as 0.
void IptcDataDisplay::setOptionListValue(OptionList* list, QString& key, QVariant& value)
{
    if (!list)
        return;
    bool found = false;
    switch (list->getType(key, 0, found)) {
    case OptionTable::IntType:
        list->setInt(key, 0, value.toInt());
        break;
    case OptionTable::DoubleType:
        list->setDouble(key, 0, value.toDouble());
        break;
    case OptionTable::BoolType:
        list->setBool(key, 0, value.toBool());
        break;
    case OptionTable::StringType: {
        // A title "Sunset" is stored as "x-default|Sunset"; string fields outside the four named
        // below are stored as given.
        QString text = value.toString();
        // Language-alternative fields carry the default language's marker.
        if (key == QLatin1String("title") || key == QLatin1String("rights") || key == QLatin1String("description") ||
            key == QLatin1String("UsageTerms"))
            text.prepend(kLanguageDefault);
        list->setString(key, 0, text);
        break;
    }
    default:
        qDebug() << "Unknown option type for tag " << key;
        break;
    }
}

// Options are read from the version's own settings, EXIF tags from its master, so versions of one
// master share their EXIF values. A missing link on either way gives an invalid variant.
QVariant IptcDataDisplay::listValue(Source source, QString key, const AssetPtr<VersionAsset>& version)
{
    if (version.isNull())
        return QVariant();
    // Handed to waitBlock on either path and alive until the value has been read. The wait comes
    // before the layer or the EXIF list is touched, so this call can block.
    AutoUser user;
    if (source == Option) {
        AssetPtr<SettingsAsset> settings = version->settingsAsset();
        if (settings.isNull())
            return QVariant();
        settings->waitBlock(user);
        // Settings without a base layer hold no value of any field.
        SettingsLayer* base = settings->settings.layerByID(0);
        return variantValue(base ? base->options : nullptr, key);
    }
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
    if (exif.isNull())
        return QVariant();
    exif->waitBlock(user);
    exif->validate();
    return variantValue(exif->exifList, key);
}

QString IptcDataDisplay::getDisplayValue(QString key, const AssetPtr<VersionAsset>& version)
{
    const Source source = sourceOf(key);
    if (source == Option || source == Exif) {
        QVariant value = listValue(source, key, version);
        return modulator().displayString(value, key);
    }
    if (source == Misc && !version.isNull()) {
        // "fullfilename" is the only other file-name key, so it needs no test of its own; it comes
        // from the master and is empty without one.
        if (key == QLatin1String("filename"))
            return version->row().name;
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        return master.isNull() ? QString() : QString(master->filePathName());
    }
    return QString();
}

// Takes the same way as getDisplayValue but skips the modulator. An invalid variant becomes an
// empty string, so a missing value and an empty one look alike to the caller; file-name keys give
// an empty string too.
QString IptcDataDisplay::getUnModulatedDisplayValue(QString key, const AssetPtr<VersionAsset>& version)
{
    const Source source = sourceOf(key);
    if (source != Option && source != Exif)
        return QString();
    return listValue(source, key, version).toString();
}

// A failed query or an exception gives an empty list, so the caller cannot tell it from a field
// without earlier values.
QStringList IptcDataDisplay::autoCompleteList(QString key, unsigned long long dbIndex)
{
    // A table name cannot be bound as a parameter, so it is put into the statement as text; it is
    // one of these two literals and does not come from the caller.
    const QString table = isKeywordField(key) ? QStringLiteral("NewSettingsMulti") : QStringLiteral("NewSettings");
    QMap<QString, QString> bySortKey;
    try {
        BSqlQuery query(DbIndex(dbIndex), true);
        // The key is bound: a quote in it must not change the statement.
        query.prepare(QStringLiteral("select value, count(*) from %1 where name = :name group by value").arg(table));
        query.bindValue(QStringLiteral(":name"), key);
        if (!query.exec())
            return QStringList();
        while (query.next()) {
            QString value = query.value(0).toString();
            const qlonglong count = query.value(1).toLongLong();
            if (count <= 0 || value.isEmpty())
                continue;
            if (value.startsWith(kLanguageDefault))
                value.remove(0, kLanguageDefault.size());
            QVariant variant(value);
            const QString display = modulator().displayString(variant, key);
            // A value stored 7 times and shown as "Dogs" gets the sort key "7|Dogs". The text is
            // part of the key so that different values with the same count do not replace each
            // other; two with the same count and the same text become one suggestion.
            if (!display.isEmpty())
                bySortKey.insert(QStringLiteral("%1|%2").arg(QString::number(count), display), display);
        }
    } catch (...) {
        return QStringList();
    }
    // Greatest sort key first; the keys compare as text.
    QStringList result;
    // constEnd() is no entry, so the iterator steps back before it is read. With an empty map both
    // ends are equal and the loop does not run.
    for (auto it = bySortKey.constEnd(); it != bySortKey.constBegin();)
        result.append((--it).value());
    return result;
}
