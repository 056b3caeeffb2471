/*
 * Runs a small state machine that brings the files of a view's items to the file watcher. Collect
 * copies the unwatched versions out of the view, HandOver loads them and passes their paths on,
 * and the run then collects again, so items added meanwhile are caught; a collection with nothing
 * to pass on ends it. A run blocked on loading keeps its stage and versions and resumes there.
 * restart sends the machine back to Collect.
 */
#include "Asset/ThumbPathAsset.h"

#include "DbManager/DbManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/ThumbViewServices.h"

#include <QDebug>
#include <QFileInfo>

ThumbPathAsset::Watcher* ThumbPathAsset::s_watcher = nullptr;

namespace {

struct ProcessWatcher : ThumbPathAsset::Watcher
{
    bool watches(HID hid) override { return FileWatcherServices::isRegistered(hid); }
    void addItems(const QMap<QString, WatchedFile>& items) override { FileWatcherServices::addItems(items); }
    void importItems(const FileWatcherServices::ImportRequest& request) override
    {
        FileWatcherServices::importItems(request);
    }
};

// The wait list of an asset that is not loaded yet, locked; null once it is valid.
TMWaitList* waitOn(Asset* asset, AutoUser& user)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
    // A list returned here stays locked, as the Blocked status hands it on in that state; a valid
    // asset's list is unlocked at once.
    if (!asset->valid())
        return list;
    list->lock()->unlock();
    return nullptr;
}

} // namespace

ThumbPathAsset::ThumbPathAsset(ThumbView* view) : Asset(BaseAssetPtr(), Asset::s_allocator), m_view(view) {}

ThumbPathAsset::~ThumbPathAsset() = default;

bool ThumbPathAsset::valid() { return m_valid.load(); }

void ThumbPathAsset::restart()
{
    // Under the wait list's lock, so a run that is just finishing cannot mark it valid again.
    QMutex* lock = waitList()->lock();
    lock->lock();
    m_valid.store(false);
    m_stage.store(Collect);
    waitRedispatchLocked();
    lock->unlock();
}

bool ThumbPathAsset::collect(Watcher& watcher)
{
    m_versions.clear();
    // The item lock is held only for this copy; the asset pointers in m_versions let the loading
    // go on without it.
    QMutexLocker lock(ThumbViewServices::itemLock(m_view));
    const QMap<HID, ThumbItem*>& items = ThumbViewServices::items(m_view);
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        if (watcher.watches(it.key()))
            continue;
        AssetPtr<VersionAsset> version =
            it.value() ? ThumbViewServices::version(it.value()) : AssetPtr<VersionAsset>();
        if (version.isNull()) {
            qDebug() << "ThumbPathAsset::run(): Version is NULL. HID = " << it.key();
            continue;
        }
        m_versions.insert(it.key(), version);
    }
    return !m_versions.isEmpty();
}

TMWaitList* ThumbPathAsset::load(AutoUser& user)
{
    // Stops at the first asset not yet valid. A resumed run walks from the start again, in the
    // order version, master, folder, because each is reached through the one before.
    for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it) {
        if (TMWaitList* list = waitOn(it.value().get(), user))
            return list;
        AssetPtr<ImageMasterAsset> master = it.value()->imageMaster();
        if (master.isNull())
            continue;
        if (TMWaitList* list = waitOn(master.get(), user))
            return list;
        AssetPtr<PathAsset> folder = master->pathAsset();
        if (!folder.isNull())
            if (TMWaitList* list = waitOn(folder.get(), user))
                return list;
    }
    return nullptr;
}

void ThumbPathAsset::handOver(Watcher& watcher)
{
    QMap<QString, WatchedFile> paths;
    FileWatcherServices::ImportRequest request;
    for (auto it = m_versions.constBegin(); it != m_versions.constEnd(); ++it) {
        const HID hid = it.key();
        AssetPtr<ImageMasterAsset> master = it.value()->imageMaster();
        if (master.isNull()) {
            qDebug() << "ThumbPathAsset::run(): no image master. HID = " << hid;
            continue;
        }
        const bool temporary = hid.db == DbManager::s_tmpDb;
        // The watcher needs the file-system path, not the catalogue's stored form.
        const QString file = DbManager::instance()->expandFilesystemPath(hid.db, master->filePathName());
        WatchedFile data;
        data.hid = hid;
        data.versionId = it.value()->dbId();
        if (temporary) {
            // For /photos/a.jpg the sidecar is /photos/a.jpg.xmp, with the suffix added to the
            // full name; the lower-case one wins where both exist.
            const QFileInfo lower(file + QStringLiteral(".xmp"));
            const QFileInfo upper(file + QStringLiteral(".XMP"));
            if (lower.exists())
                data.xmpPath = lower.absoluteFilePath();
            else if (upper.exists())
                data.xmpPath = upper.absoluteFilePath();
        }
        paths.insert(file, data);
        // Sidecar changes count only in the temporary catalogue.
        if (master->isStale(!temporary)) {
            // /photos/a.jpg is filed under its catalogue and the folder /photos, with the item's
            // id and the name a.jpg.
            const QFileInfo info(file);
            request[hid.db].insert(info.absolutePath(), qMakePair(hid, info.fileName()));
        }
    }
    watcher.importItems(request);
    watcher.addItems(paths);
}

TMReturnStatus ThumbPathAsset::run()
{
    ProcessWatcher process;
    Watcher& watcher = s_watcher ? *s_watcher : process;
    AutoUser user;
    for (;;) {
        switch (m_stage.load()) {
        case Collect:
            m_stage.store(collect(watcher) ? HandOver : Finished);
            break;
        case HandOver:
            if (TMWaitList* list = load(user))
                return TMReturnStatus(TMReturnStatus::Blocked, list);
            handOver(watcher);
            m_versions.clear();
            // Versions and uses are let go before collecting again, so nothing of this batch is
            // carried into the next.
            user.clear();
            m_stage.store(Collect);
            break;
        default: {
            TMWaitList* own = waitList();
            // restart takes the same lock: it either comes first, and the test below sees its
            // Collect, or it waits and then clears the valid flag set here.
            own->lock()->lock();
            // A restart between the stage test and the lock asks for a new collection.
            if (m_stage.load() != Finished) {
                own->lock()->unlock();
                break;
            }
            m_valid.store(true);
            // The list is returned with its lock still held.
            return TMReturnStatus(TMReturnStatus::Done, own);
        }
        }
    }
}
