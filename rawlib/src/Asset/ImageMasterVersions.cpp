// Version rows of an image master: made for new and copied versions, for imported files and
// bare rows for a settings asset, with the naming rule of new versions.
#include "Asset/ImageMasterAsset.h"

#include "Asset/AssetManager.h"
#include "Options/OptionIds.h"
#include "Settings/SettingsAsset.h"
#include "Options/OptionList.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUuid>

#include <limits>

namespace {

// The text form of QUuid keeps its braces, so a version that takes its uuid as its name shows them
// too.
QString newUuidText() { return QUuid::createUuid().toString(); }

void logFailed(const DbID& master)
{
    qDebug() << "Failed to create version for master: " << master;
}
} // namespace

// The name is worked out under dataLock, and the row is added after that lock is released. addItem
// fills item.id, which the caller receives; if the row cannot be added, the failure is logged and
// an invalid DbID comes back, so the result has to be checked.
DbID ImageMasterAsset::createVersion(const DbID& settingID, const DbID& importSettingID)
{
    const QFileInfo file(filePathName().toQString());
    QString name;
    {
        QMutexLocker lock(dataLock());
        if (m_versions.isEmpty()) {
            name = file.fileName();
        } else {
            // A number counts only at the very end of a name: "IMG_v3" gives 3, while
            // "IMG_v3.jpg", the form addVersion makes from a file, gives none.
            static const QRegularExpression numbered(QStringLiteral("_v([0-9]+)$"));
            int largest = 0;
            for (const DbID& id : m_versions) {
                VersionTableItem item;
                item.id = id;
                // A version whose row cannot be read gives no number, yet it still counts in
                // m_versions.size() below.
                if (!AssetManager::instance()->versionTable.getItem(item))
                    continue;
                const QRegularExpressionMatch m = numbered.match(item.name.toQString());
                if (m.hasMatch())
                    // A name is the user's text: its number is held where one more still fits.
                    largest = qMax(largest, lmv::wholeFrom(m.captured(1), QStringLiteral("a version's number"), 0, 0,
                                                           std::numeric_limits<int>::max() - 1));
            }
            // With IMG.jpg, IMG_v2 and IMG_v5 the largest number is 5 and the new name is IMG_v6:
            // the gap is not filled. When no name ends in a number the count stands in, so two
            // such versions lead to _v3.
            const int next = (largest != 0 ? largest : m_versions.size()) + 1;
            name = file.completeBaseName() + QStringLiteral("_v") + QString::number(next);
        }
    }
    VersionTableItem item;
    item.name = BString(name);
    item.masterID = dbId();
    item.settingID = settingID;
    item.importSettingID = importSettingID;
    item.uuid = BString(newUuidText());
    if (!AssetManager::instance()->versionTable.addItem(item, dbId().db)) {
        logFailed(dbId());
        return DbID();
    }
    return item.id;
}

// Both addVersion overloads hold dataLock while they call this. m_versions is changed here without
// taking the lock, so a new caller must hold it too.
DbID ImageMasterAsset::insertVersion(const QString& name, const DbID& settingID, const DbID& importSettingID,
                                     Settings& settings, const QString& sortdate, const QString& uuid)
{
    // Rating, label and tag stay 0 when the settings have no layer 0 or that layer has no options.
    int rating = 0, label = 0, tag = 0;
    if (SettingsLayer* main = settings.layerByID(0)) {
        if (OptionList* options = main->options) {
            bool found = false;
            rating = options->getInt(OptionId::kRating, 0, found);
            label = options->getInt(OptionId::kLabel, 0, found);
            tag = options->getInt(OptionId::kTag, 0, found);
        }
    }
    VersionTableItem item;
    item.name = BString(name);
    item.masterID = dbId();
    item.settingID = settingID;
    item.importSettingID = importSettingID;
    item.sortdate = BString(sortdate);
    item.rating = rating;
    item.label = label;
    item.tag = tag;
    item.uuid = BString(uuid);
    if (!AssetManager::instance()->versionTable.addItem(item, dbId().db)) {
        logFailed(dbId());
        return DbID();
    }
    // Appended only once the row is stored: a failed insert leaves the list, and the numbers taken
    // from its size, as they were.
    m_versions.append(item.id);
    return item.id;
}

DbID ImageMasterAsset::addVersion(const DbID& settingID, const DbID& importSettingID, const QFileInfo& file,
                                  Settings& settings, const QString& sortdate)
{
    QMutexLocker lock(dataLock());
    QString name;
    if (m_versions.isEmpty()) {
        name = file.fileName();
    } else {
        // The number comes from the count, not from the names as in createVersion. baseName()
        // stops at the first dot and completeSuffix() holds the rest, so a second version of
        // a.b.jpg becomes a_v2.b.jpg.
        name = file.baseName() + QStringLiteral("_v") + QString::number(m_versions.size() + 1);
        const QString suffix = file.completeSuffix();
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
    }
    return insertVersion(name, settingID, importSettingID, settings, sortdate, newUuidText());
}

DbID ImageMasterAsset::addVersion(const DbID& settingID, const DbID& importSettingID, const QString& name,
                                  Settings& settings, const QString& sortdate)
{
    QMutexLocker lock(dataLock());
    const QString uuid = newUuidText();
    // An empty name is replaced by the same text that goes into the row's uuid.
    return insertVersion(name.isEmpty() ? uuid : name, settingID, importSettingID, settings, sortdate, uuid);
}

AssetPtr<VersionAsset> ImageMasterAsset::newVersion(const AssetPtr<SettingsAsset>& settings)
{
    QMutexLocker lock(dataLock());
    if (!m_row.id.isValid() || settings.isNull() || !settings->dbId().isValid())
        return AssetPtr<VersionAsset>();
    AssetManager* tables = AssetManager::instance();
    const unsigned long long db = dbId().db;
    BSqlQuery query(db, true);
    // One transaction spans the new row, its settings and the link between them. The commit is the
    // last link of the chain below, reached only when the earlier steps succeeded.
    TransactionLevel level(query);
    VersionTableItem item;
    item.masterID = dbId();
    // A row without a uuid would share its preview file with every other such row.
    item.uuid = BString(newUuidText());
    if (!tables->versionTable.addItem(item, db))
        return AssetPtr<VersionAsset>();
    // The new row keeps a copy of the stored settings under its own id, where its settings asset,
    // the bulk commands and every reader through settingID meet.
    if (!tables->newSettingsTable.duplicateSettings(settings->dbId(), item.id, true).isValid() ||
        !tables->settingsTable.addSettings(item.id, db) || !tables->versionTable.setSettingID(item.id, item.id) ||
        !level.commit())
        return AssetPtr<VersionAsset>();
    // Released first, so that getAsset does not run under this master's lock.
    lock.unlock();
    return AssetPtr<VersionAsset>(AssetManager::instance()->getAsset(item.id, "", false));
}
