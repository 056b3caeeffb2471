/*
 * Finds or builds the live asset of a catalogue version and runs settings operations over the
 * versions that are live. Single ids go through create(), lists through findAssets() with one
 * query per database, and both end in build(), which registers the new asset. The index m_byId is
 * shared between threads under m_nameLock. The list operations take a reference through live() and
 * then work without that lock.
 */
#include "Asset/VersionAllocator.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetManager.h"
#include "Asset/ImageMasterAllocator.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QSqlError>

VersionAllocator::VersionAllocator(Allocator** slot, const QString& name, unsigned purgeFactor, unsigned cacheFactor,
                                   unsigned cacheMinimum)
    : DbidNamedAllocator(slot, purgeFactor, cacheFactor, cacheMinimum, false, name)
{
}

VersionAllocator::~VersionAllocator() = default;

// Null when no allocator of this type is registered under the name.
VersionAllocator* VersionAllocator::instance()
{
    return dynamic_cast<VersionAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Version")));
}

// The row is already at hand, so the version is marked loaded before it is registered and needs no
// run() to read it. Callers go on with the pointer that registerAssetNamed() answers. A null
// master or an exception gives null.
Asset* VersionAllocator::build(const VersionTableItem& row, const BaseAssetPtr& master)
{
    AssetPtr<ImageMasterAsset> typed{AssetRef(master)};
    if (typed.isNull())
        return nullptr;
    VersionAsset* version = nullptr;
    try {
        version = new VersionAsset(typed, nullptr);
        version->setRow(row);
        version->setValid(true);
    } catch (...) {
        qDebug() << "Failed to new IoAsset: " << QString(typed->fileName());
        return nullptr;
    }
    return registerAssetNamed(version);
}

// Null when the row cannot be read, names no valid master, or its master cannot be found.
Asset* VersionAllocator::create(DbID id)
{
    VersionTableItem row;
    row.id = id;
    if (!AssetManager::instance()->versionTable.getItem(row))
        return nullptr;
    if (!row.masterID.isValid())
        return nullptr;
    ImageMasterAllocator* masters = ImageMasterAllocator::instance();
    if (!masters)
        return nullptr;
    return build(row, masters->findAsset(row.masterID));
}

// A version cannot be made from a name, only from its id.
Asset* VersionAllocator::create(const BString&) { return nullptr; }

BaseAssetPtr VersionAllocator::findAsset(DbID id)
{
    if (!AssetManager::instance()->versionTable.isIDValid(id))
        return BaseAssetPtr();
    return DbidNamedAllocator::findAsset(id);
}

// Leaves out the table check of findAsset(), so an id the table no longer calls valid is still
// looked up.
BaseAssetPtr VersionAllocator::findDeadAsset(DbID id) { return DbidNamedAllocator::findAsset(id); }

int VersionAllocator::findAssets(QMultiMap<unsigned long long, QPair<DbID, AssetPtr<VersionAsset>>> map)
{
    // Ids grouped by database, since a query runs against one of them. Ids 5 and 9 of database 1
    // and id 7 of database 2 make two queries, with the lists "5,9" and "7".
    QMap<quint64, QList<quint64>> toRead;
    {
        // Held only while the index is searched; the database is read after it is released.
        QMutexLocker lock(&m_nameLock);
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto found = m_byId.constFind(it.value().first);
            if (found != m_byId.constEnd())
                it.value().second = AssetPtr<VersionAsset>(static_cast<VersionAsset*>(found.value()));
            else
                toRead[it.value().first.db].append(it.value().first.id);
        }
    }
    QMap<DbID, QPair<VersionTableItem, QPair<DbID, BString>>> rows;
    for (auto it = toRead.constBegin(); it != toRead.constEnd(); ++it) {
        const quint64 db = it.key();
        QStringList ids;
        for (quint64 id : it.value())
            ids << QString::number(id);
        BSqlQuery query(db, false);
        // The values are read by position below: columns 0 to 10 fill the version's row, 11 and 12
        // are the path id and file name of its master. A change to this list must be matched
        // there.
        const QString text =
            QStringLiteral("SELECT masterID, thumbID, settingID, importSettingID, name, rating, label, tag, "
                           "sortdate,Version.uuid, Version.id, pathID, filename FROM Version, MasterFile WHERE "
                           "Version.id in (%1) AND MasterFile.id=masterID")
                .arg(ids.join(QLatin1Char(',')));
        if (!query.exec(text)) {
            qDebug() << query.lastQuery();
            qDebug() << query.lastError().text();
            // Only this database's ids go without a row; the other databases are still read.
            continue;
        }
        while (query.next()) {
            VersionTableItem row;
            row.masterID = DbID(db, query.value(0).toULongLong());
            row.thumbID = DbID(db, query.value(1).toULongLong());
            row.settingID = DbID(db, query.value(2).toULongLong());
            row.importSettingID = DbID(db, query.value(3).toULongLong());
            row.name = BString(query.value(4).toString());
            row.rating = query.value(5).toInt();
            row.label = query.value(6).toInt();
            row.tag = query.value(7).toInt();
            row.sortdate = BString(query.value(8).toString());
            row.uuid = BString(query.value(9).toString());
            row.id = DbID(db, query.value(10).toULongLong());
            rows.insert(row.id, qMakePair(row, qMakePair(DbID(db, query.value(11).toULongLong()),
                                                         BString(query.value(12).toString()))));
        }
    }
    ImageMasterAllocator* masters = ImageMasterAllocator::instance();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Passes over entries that were already live, entries without a row, and all of them if
        // there is no master allocator.
        if (!it.value().second.isNull() || !rows.contains(it.value().first) || !masters)
            continue;
        const auto& entry = rows[it.value().first];
        // The joined query already gave the master's file name and path id, so the master is found
        // by these rather than by its id.
        BaseAssetPtr master = masters->findAsset(entry.second.second, entry.second.first);
        if (Asset* version = build(entry.first, master))
            it.value().second = AssetPtr<VersionAsset>(static_cast<VersionAsset*>(version));
    }
    return map.size();
}

AssetPtr<VersionAsset> VersionAllocator::live(const DbID& id)
{
    // The reference is taken while the lock is held; after it, the asset could leave the index and
    // be destroyed before the caller had a hold on it.
    QMutexLocker lock(&m_nameLock);
    auto found = m_byId.constFind(id);
    if (found == m_byId.constEnd())
        return AssetPtr<VersionAsset>();
    return AssetPtr<VersionAsset>(static_cast<VersionAsset*>(found.value()));
}

AssetPtr<SettingsAsset> VersionAllocator::liveSettings(DbID id)
{
    AssetPtr<VersionAsset> version = live(id);
    // Asked first because settingsAsset() would create the settings it does not find.
    if (version.isNull() || !version->hasSettingsAsset())
        return AssetPtr<SettingsAsset>();
    return version->settingsAsset();
}

QStringList VersionAllocator::writeSettings(bool reload, QList<DbID> ids)
{
    QStringList failures;
    for (const DbID& id : ids) {
        AssetPtr<VersionAsset> version = live(id);
        if (version.isNull())
            continue;
        AutoUser user;
        user.record(version.get());
        // Without a settings asset nothing can be pending, so a reload only has to mark the row as
        // not loaded.
        if (!version->hasSettingsAsset()) {
            if (reload)
                version->setValid(false);
            continue;
        }
        AssetPtr<SettingsAsset> settings = version->settingsAsset();
        user.record(settings.get());
        QString failure;
        {
            // One lock spans the dirty check, the write and the invalidation, so an edit made
            // under the same lock cannot fall between them and be lost by the reload.
            QMutexLocker lock(settings->dataLock());
            if (settings->isDirty() && !settings->write(BaseAssetPtr()))
                failure = settings->writeFailure();
            // Reloaded, settings the catalogue refused would be lost: they stay live.
            else if (reload) {
                settings->setValidFlag(false);
                settings->loadStage = 0;
            }
        }
        if (!failure.isEmpty()) {
            const AssetPtr<ImageMasterAsset> master = version->imageMaster();
            // A version without a master is named by its id, such as "#17".
            const QString name = master.isNull() ? QStringLiteral("#%1").arg(id.id) : master->filePathName().toQString();
            failures.append(QStringLiteral("'%1': %2").arg(name, failure));
            // Skips the invalidation below, so that a refused version stays as it is shown.
            continue;
        }
        // The version's next run() reads its row from the table again.
        if (reload)
            version->setValid(false);
    }
    return failures;
}

QString VersionAllocator::notStoredText(const QString& action, const QStringList& failures)
{
    // Both texts go into a single arg() call, which replaces in one pass: a "%1" inside a file
    // name is left alone.
    return tr("%1 was not done: the catalog could not store the pending settings of %2. They are kept as they are "
              "shown, and the next change stores them.")
        .arg(action, failures.join(QStringLiteral("; ")));
}

void VersionAllocator::fakeSettingsChange(const QList<DbID>& ids, Settings* settings)
{
    for (const DbID& id : ids) {
        AssetPtr<VersionAsset> version = live(id);
        if (version.isNull() || !version->hasSettingsAsset())
            continue;
        AutoUser user;
        user.record(version.get());
        // An unnamed temporary: it is built and destroyed within this statement, before
        // settingsChanged() is called.
        NotifySettingsChanged{version->settingsAsset(), version, settings, false};
        version->settingsChanged(settings);
    }
}

void VersionAllocator::doGuiSettingsChanged()
{
    QList<DbID> ids;
    {
        QMutexLocker lock(&m_nameLock);
        // Copied because live() takes the same lock for each id. A version that goes away after
        // the copy comes back null and is skipped.
        ids = m_byId.keys();
    }
    for (const DbID& id : ids) {
        AssetPtr<VersionAsset> version = live(id);
        if (version.isNull())
            continue;
        AutoUser user;
        user.record(version.get());
        version->doGuiSettingsChanged();
    }
}

Allocator* VersionAllocatorRegistration::createAllocator()
{
    return new VersionAllocator(&VersionAsset::s_allocator, QStringLiteral("Version"), 200, 200, 50);
}

namespace {
const AllocatorRegistration s_registration(&VersionAllocatorRegistration::createAllocator);
}
