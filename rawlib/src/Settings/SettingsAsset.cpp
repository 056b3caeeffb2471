// A catalogue version's settings asset: staged loading, changes with their notices, the history
// of changes and the write back to the catalogue.
#include "Settings/SettingsAsset.h"

#include "Asset/Allocator.h"
#include "Asset/AssetManager.h"
#include "Metadata/BModulator.h"
#include "DbManager/Database.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Options/OptionServices.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Asset/SettingsRequestor.h"
#include "Browser/SnooperHub.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QReadLocker>

namespace {

AssetManager* tables() { return AssetManager::instance(); }

// The general allocator, which exists once the memory manager has been built.
Allocator* generalAllocator()
{
    MemoryManager::instance();
    return Asset::s_allocator;
}

DbID versionId(const AssetPtr<VersionAsset>& version)
{
    return version.isNull() ? DbID() : version->dbId();
}
} // namespace

// ---- history records ----

SettingsHistoryRecord::SettingsHistoryRecord(SettingsAsset* asset, Settings* change, QString text)
    : owner(asset), text(std::move(text))
{
    // The record keeps its own copy of the change, so the caller still owns the one it passed in.
    redoSettings = new Settings(static_cast<const Settings*>(change));
    undoSettings = new Settings(false);
    // The revert is worked out against the asset's settings as they stand now, so a record has to
    // be made before its change is applied. Made afterwards, it would find the new values in the
    // base and undo to those.
    undoSettings->inverse(&asset->settings, change);
    // Undoing a geometry change is one, redoing the record is applied as recorded.
    if (redoSettings->geometryChanged) {
        redoSettings->geometryChanged = false;
        undoSettings->geometryChanged = true;
    }
    // The number is drawn from the catalogue's counter even if the record never enters the
    // history. write() later stores the record's rows under it as their revision.
    historyId = asset->nextHistoryId();
    // These rows also need the settings from before the change, since with a base given they hold
    // the difference from it.
    change->toSettingsItems(items, asset->dbId(), true, &asset->settings);
}

// A stored record starts without any Settings object; redo() and undo() build theirs from the rows
// when first asked. It also starts open and unsaved like a new one, so run() sets both flags
// itself.
SettingsHistoryRecord::SettingsHistoryRecord(SettingsAsset* asset, const QMultiMap<int, NewSettingsItem>& items,
                                             QString text, qint64 historyId)
    : owner(asset), text(std::move(text)), items(items), historyId(historyId)
{
}

SettingsHistoryRecord::~SettingsHistoryRecord()
{
    delete redoSettings;
    delete undoSettings;
}

// The result is built once, kept and owned by the record, so callers must not delete it. It is
// null for a record that has neither a change nor rows.
Settings* SettingsHistoryRecord::redo()
{
    if (!redoSettings && !items.isEmpty()) {
        redoSettings = new Settings(false);
        redoSettings->fromSettingsItems(items, DbID(), false, true);
    }
    return redoSettings;
}

Settings* SettingsHistoryRecord::undo()
{
    if (!undoSettings && !items.isEmpty()) {
        undoSettings = new Settings(false);
        // The same rows serve both directions: the last argument false reads their old texts,
        // where redo() reads the new ones.
        undoSettings->fromSettingsItems(items, DbID(), false, false);
    }
    return undoSettings;
}

// Applies the change through the owner with its notices, but leaves currentHistory alone. False
// means that there was nothing to apply or that changeSettings() returned false.
bool SettingsHistoryRecord::doRedo()
{
    Settings* change = redo();
    return change && owner->changeSettings(change);
}

bool SettingsHistoryRecord::doUndo()
{
    Settings* change = undo();
    return change && owner->changeSettings(change);
}

// Folds a follow-up change into this record. Only the redo side is replaced, while the undo side
// still leads back to the state before the first change: after 0 to 1 and then 1 to 2, redo gives
// 2 and undo gives 0. A stored record whose two sides have not both been built refuses.
bool SettingsHistoryRecord::merge(Settings* change)
{
    if (!undoSettings || !redoSettings || !change || !redoSettings->similar(change))
        return false;
    delete redoSettings;
    redoSettings = new Settings(static_cast<const Settings*>(change));
    return true;
}

// ---- the asset ----

SettingsAsset::SettingsAsset(const AssetPtr<VersionAsset>& version) : IoAsset(version, generalAllocator())
{
    const DbID id = versionId(version);
    setDbId(id);
    // write() hands a copy of this item to the settings table, so it needs the id as well.
    settingsItem.id = id;
}

SettingsAsset::~SettingsAsset()
{
    // The asset owns the records in its history; those taken out by pruneHistory() belong to
    // whoever holds that list.
    qDeleteAll(history);
}

AssetPtr<VersionAsset> SettingsAsset::version() const
{
    return AssetPtr<VersionAsset>(AssetRef(parent()));
}

// run() holds the same lock while it loads, so a call made during a load waits until that run lets
// go of it.
bool SettingsAsset::valid()
{
    QMutexLocker lock(dataLock());
    return m_valid;
}

void SettingsAsset::setValidFlag(bool v)
{
    QMutexLocker lock(dataLock());
    m_valid = v;
}

TMReturnStatus SettingsAsset::run()
{
    // Held until run() returns, so no holder of the write lock can get in between reading the
    // settings rows and reading the history.
    QReadLocker storeLock(&NewSettingsTable::s_rwLock);
    QMutexLocker lock(dataLock());
    const DbID id = dbId();
    if (id.db == 0 || id.id == 0) {
        qDebug("SettingsAsset::run() - table item has bad ID");
        lock.unlock();
        return finishRun(1);
    }
    // loadStage lets a run resume: 0 reads the rows, 1 turns older regions, 2 has nothing left to
    // load. A run that blocks in stage 1 returns with the stage unchanged, and the next one goes
    // on there without reading the rows again.
    if (loadStage == 0) {
        SettingsTableItem row;
        row.id = id;
        const qint64 wanted = tables()->settingsTable.getItem(row) ? row.currentHistory : -2;

        // fromSettingsItems() fills settings that have no layers, so whatever an earlier attempt
        // left is dropped first.
        settings = Settings(false);
        QMultiMap<int, NewSettingsItem> rows;
        // Settings made from rows that were not read would be defaults, written back later.
        if (!tables()->newSettingsTable.getItems(rows, id, -1)) {
            qDebug("SettingsAsset::run() - the settings rows could not be read");
            lock.unlock();
            return finishRun(1);
        }
        settings.fromSettingsItems(rows, id, true, true);

        QMultiMap<long long, NewSettingsItem> stored;
        if (!tables()->historyTable.getHistory(stored, id)) {
            qDebug("SettingsAsset::run() - getHistory returned an error");
            lock.unlock();
            return finishRun(1);
        }
        if (!stored.isEmpty()) {
            // The old records are owned here and have to be freed before the list is refilled.
            // With no stored history this block is skipped, and the records in memory stay.
            qDeleteAll(history);
            history.clear();
            currentHistory = -1;
            // The keys come out in ascending order, so the history list runs from the lowest
            // revision to the highest.
            const QList<long long> revisions = stored.uniqueKeys();
            QMap<long long, QString> names;
            // Unread, the steps show without their names.
            (void)tables()->revisionTable.revisionNames(names, revisions, id.db);
            for (int i = 0; i < revisions.size(); ++i) {
                // The history rows arrive keyed by revision, while a record wants them keyed by
                // layer id, so they are regrouped for each revision.
                QMultiMap<int, NewSettingsItem> items;
                for (const NewSettingsItem& item : stored.values(revisions.at(i)))
                    items.insert(item.layer, item);
                auto* record = new SettingsHistoryRecord(this, items, names.value(revisions.at(i)), revisions.at(i));
                // Closed, a stored record takes no further merges; not unsaved, it is passed over
                // by write().
                record->closed = true;
                record->unsaved = false;
                history.append(record);
                // The table names the current step by its revision number, the asset by its index
                // in the list: with revisions 4, 7 and 9 and 7 wanted, currentHistory becomes 1.
                if (revisions.at(i) == wanted)
                    currentHistory = i;
            }
            if (currentHistory < -1 || currentHistory >= history.size())
                currentHistory = history.size() - 1;
        }
        // Reached only when both reads succeeded. After a failed read the stage is still 0, and
        // the next run starts over.
        loadStage = 1;
    }
    if (loadStage == 1) {
        TMReturnStatus wait(TMReturnStatus::Done, nullptr);
        // False only means that another asset has to load first; `wait` then carries the list to
        // wait on and is returned as it is.
        if (!convertRegionCoordinates(wait)) {
            lock.unlock();
            return wait;
        }
        // Set whether or not any region had to be turned, so that the same regions are not turned
        // a second time.
        settings.respectsTransform = true;
        loadStage = 2;
    }
    m_valid = true;
    lock.unlock();
    allocator()->touchAsset(this);
    return finishRun(0);
}

bool SettingsAsset::convertRegionCoordinates(TMReturnStatus& wait)
{
    SettingsLayer* main = settings.layerByID(Settings::kMainLayerId);
    // There is work only for settings marked as older that have a layer besides the main one and a
    // rotation stored in the main layer. In all other cases true lets the load go on.
    if (settings.respectsTransform || settings.layers.size() < 2 || !main || !main->options
        || !main->options->contains(OptionId::kRotateangle, 0))
        return true;
    const double angle = SpatialDistortionFilter::rotateAngleRadians(main->options);
    if (angle == 0.0)
        return true;

    AssetPtr<VersionAsset> v = version();
    if (v.isNull())
        return true;
    AutoUser user;
    user.record(v.get());
    // The wait list is fetched before valid() is asked. Its lock is released here only when the
    // version is valid; the blocked return passes the list on without unlocking it. The master
    // below is handled the same way.
    TMWaitList* list = v->waitRedispatch();
    if (!v->valid()) {
        wait = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    AssetPtr<ImageMasterAsset> master = v->imageMaster();
    if (master.isNull()) {
        qDebug("SettingsAsset::run() - no image master to turn older regions by");
        return true;
    }
    user.record(master.get());
    list = master->waitRedispatch();
    if (!master->valid()) {
        wait = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();

    // The rotation depends on the image size as well as the angle, which is why the master has to
    // be valid by now. The inverse is applied, as the regions are turned back.
    const QTransform back = SpatialDistortionFilter::createTransform(angle, master->mipSize(0)).inverted();
    for (SettingsLayer* layer : settings.layers) {
        // Only adjustment layers are converted; the main layer and the heal and clone layer keep
        // their regions as stored.
        if (layer->layerId == Settings::kMainLayerId || layer->layerId == Settings::kHealCloneLayerId)
            continue;
        for (SettingsRegion* region : layer->regions)
            if (region)
                region->applyTransform(back);
    }
    return true;
}

// Applies a change, with a notice before and one after. The change is copied where it is needed
// and remains the caller's. A history record for it has to be made or merged before this call,
// because both compare the change with the settings still unchanged.
bool SettingsAsset::changeSettings(Settings* change)
{
    AssetPtr<VersionAsset> v = version();
    AssetPtr<SettingsAsset> self(this);
    NotifySettingsChanged{self, v, change, true};
    // On the GUI thread the before-notice runs now, while the settings are still unchanged.
    QCoreApplication::sendPostedEvents();
    {
        // write() holds this lock throughout, so the settings cannot change halfway through being
        // stored. It is released again before the master and the second notice.
        QMutexLocker lock(dataLock());
        settings.update(change, true);
    }
    setDirty(true);
    // The master's metadata and sidecar carry the settings too.
    AssetPtr<ImageMasterAsset> master = v.isNull() ? AssetPtr<ImageMasterAsset>() : v->imageMaster();
    if (!master.isNull()) {
        master->setSidecarSync(true);
        master->setDirty(true);
    }
    sendAssetChanged();
    NotifySettingsChanged{self, v, change, false};
    // By now the settings have been updated, marked dirty and announced, so false here does not
    // mean that nothing changed.
    if (v.isNull())
        return false;
    SettingsRequestor::instance()->addVersion(v);
    return v->settingsChanged(change);
}

// Tries to fold the change into the open record, so that a run of like changes makes one history
// step. On false the record is untouched and the change needs a record of its own. The change must
// be similar to lastChange, which is not updated here.
bool SettingsAsset::merge(Settings* change)
{
    QMutexLocker lock(dataLock());
    SettingsHistoryRecord* record = currentHistoryRecord();
    if (!record || record->closed || !lastChange.similar(change))
        return false;
    QMultiMap<int, NewSettingsItem> rows;
    change->toSettingsItems(rows, dbId(), true, &settings);
    for (const NewSettingsItem& row : rows) {
        for (auto it = record->items.begin(); it != record->items.end(); ++it) {
            // Only the value is taken over; the rest of the record's row stays as the first change
            // left it, so the step still starts from the same place.
            if (it->layer == row.layer && it->name == row.name) {
                it->value = row.value;
                break;
            }
        }
    }
    record->merge(change);
    return true;
}

// The caller owns the new record until addHistory() takes it.
SettingsHistoryRecord* SettingsAsset::makeNewSettingsHistoryRecord(Settings* change, QString text)
{
    return new SettingsHistoryRecord(this, change, std::move(text));
}

bool SettingsAsset::addHistory(SettingsHistoryRecord* record)
{
    // The writer walks the history on its own thread.
    QMutexLocker lock(dataLock());
    // A new step discards the steps that could have been redone. With five records and
    // currentHistory 2, those at 3 and 4 are deleted and the new one goes in at 3.
    while (history.size() > currentHistory + 1)
        delete history.takeLast();
    history.append(record);
    currentHistory = history.size() - 1;
    return true;
}

// Takes out the steps after the current one without deleting them; the caller owns them until
// restoreHistory() puts them back. Prepending keeps their order: with four records and
// currentHistory 1, index 3 is taken first, then 2, and the list reads 2, 3.
QList<SettingsHistoryRecord*> SettingsAsset::pruneHistory()
{
    QMutexLocker lock(dataLock());
    QList<SettingsHistoryRecord*> pruned;
    while (history.size() > currentHistory + 1)
        pruned.prepend(history.takeLast());
    return pruned;
}

void SettingsAsset::restoreHistory(QList<SettingsHistoryRecord*>& records)
{
    QMutexLocker lock(dataLock());
    // currentHistory stays where it is, so the records are steps to redo again. The caller's list
    // is not emptied, but its records belong to the asset from here on.
    history.append(records);
}

void SettingsAsset::closeCurrentHistory()
{
    QMutexLocker lock(dataLock());
    // merge() refuses a closed record, so the next change starts a new step even if it is similar.
    if (SettingsHistoryRecord* record = currentHistoryRecord())
        record->closed = true;
}

SettingsHistoryRecord* SettingsAsset::currentHistoryRecord() const
{
    return historyAt(currentHistory);
}

SettingsHistoryRecord* SettingsAsset::historyAt(int index) const
{
    // An index out of range gives null, including the -1 that currentHistory holds when no step is
    // current. No lock is taken here.
    return index >= 0 && index < history.size() ? history.at(index) : nullptr;
}

qint64 SettingsAsset::nextHistoryId()
{
    RevisionTable& revisions = tables()->revisionTable;
    // Reading and raising happen under one lock, so two versions in the same catalogue cannot draw
    // the same number. A catalogue without an entry yet gives 0 and stores 1.
    QMutexLocker lock(&revisions.m_mutex);
    const qint64 next = revisions.m_nextRevision.value(dbId().db, 0);
    revisions.m_nextRevision[dbId().db] = next + 1;
    return next;
}

bool SettingsAsset::write(const BaseAssetPtr&)
{
    AutoUser user;
    user.record(this);
    // Settings without changes count as stored, and the database is not touched.
    if (!isDirty())
        return true;
    QMutexLocker lock(dataLock());
    const DbID id = dbId();
    // Compared again after a failure, to tell whether the last failure text belongs to this write
    // or to an earlier one.
    const quint64 failuresBefore = Database::writeFailures();
    BSqlTransaction transaction(id.db, true);
    transaction.transaction();

    QMultiMap<int, NewSettingsItem> rows;
    settings.toSettingsItems(rows, id, true, nullptr);
    bool ok = tables()->newSettingsTable.addOrUpdate(rows, id.db, true, false);

    // Records are marked saved only once the commit has succeeded.
    QList<SettingsHistoryRecord*> stored;
    for (SettingsHistoryRecord* record : history) {
        if (!ok)
            break;
        if (!record->unsaved)
            continue;
        // The revision is set on a copy, so the record's own rows stay as they are if the write
        // fails.
        QMultiMap<int, NewSettingsItem> items = record->items;
        for (auto it = items.begin(); it != items.end(); ++it)
            it->revision = record->historyId;
        // A negative result means that the revision was refused, and its rows are then not stored
        // either.
        ok = tables()->revisionTable.writeRevision(id.db, record->text, record->historyId) >= 0
            && tables()->historyTable.addHistory(items, id, true);
        stored.append(record);
    }
    // Changes go into a copy that replaces settingsItem only after the commit, so a failed write
    // leaves the member as it was.
    SettingsTableItem item = settingsItem;
    if (ok) {
        if (SettingsHistoryRecord* current = currentHistoryRecord())
            item.currentHistory = current->historyId;
        item.modifiedDate = optionValueConverter().toSQLDate(QDateTime::currentDateTime().toUTC());
        ok = tables()->settingsTable.updateSettings(item);
    }
    if (!ok)
        (void)transaction.rollback(); // failing already; the handle logs a refused one
    // A refused commit has ended its level (rolled back) itself.
    if (!ok || !transaction.commit()) {
        m_writeFailure = Database::writeFailures() != failuresBefore
                           ? Database::lastWriteFailureText()
                           : QCoreApplication::translate("SettingsAsset", "the catalog refused them");
        qDebug().noquote() << "SettingsAsset::write() - the settings could not be stored; kept for the next write:"
                           << m_writeFailure;
        return false;
    }
    m_writeFailure.clear();
    for (SettingsHistoryRecord* record : stored) {
        // The record now has rows in the catalogue, so later changes must not be merged into it.
        record->closed = true;
        record->unsaved = false;
    }
    settingsItem = item;
    setDirty(false);
    return true;
}

// ---- notices ----

NotifySettingsChanged::NotifySettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                             const AssetPtr<VersionAsset>& version, Settings* settings,
                                             bool preliminary)
{
    // The leading bool picks the carrying constructor. Calling the posting one here would make it
    // call itself without end.
    AssetHub::instance()->send(new NotifySettingsChanged(true, settingsAsset, version, settings, preliminary));
}

// The notice holds its own copy of the settings, because it runs later, when the caller may have
// altered or deleted the change.
NotifySettingsChanged::NotifySettingsChanged(bool, const AssetPtr<SettingsAsset>& settingsAsset,
                                             const AssetPtr<VersionAsset>& version, Settings* settings,
                                             bool preliminary)
    : version(version), settingsAsset(settingsAsset), settings(static_cast<const Settings*>(settings)),
      preliminary(preliminary)
{
}

NotifySettingsChanged::~NotifySettingsChanged() = default;

void NotifySettingsChanged::run()
{
    if (!settingsAsset.isNull()) {
        AssetCallbackList requestors(settingsAsset);
        while (requestors.next())
            if (AssetRequestor* r = requestors.requestor())
                r->settingsChanged(settingsAsset, version, &settings, preliminary);
    }
    // Requestors hear of a change both before and after it, the snooper hub only once it has been
    // applied.
    if (!preliminary)
        SnooperHub::postSettingsChanged(settingsAsset, version, &settings);
}
