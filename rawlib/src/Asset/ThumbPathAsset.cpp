#include "Asset/ThumbPathAsset.h"

#include "DbManager/DbManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PathAsset.h"
#include "UI/Organize/ThumbItem.h"
#include "UI/Organize/ThumbView.h"

#include <QDebug>
#include <QFileInfo>

ThumbPathAsset::Watcher* ThumbPathAsset::s_watcher = nullptr;

namespace {

struct ProcessWatcher : ThumbPathAsset::Watcher
{
    bool watches(HID hid) override { return FileWatcher::instance().isRegistered(hid); }
    void addItems(const QMap<QString, FileWatcher::PathData>& items) override { FileWatcher::instance().addItems(items); }
    void importItems(const FileWatcher::ImportRequest& request) override { FileWatcher::importItems(request); }
};

// The wait list of an asset that is not loaded yet, locked; null once it is valid.
TMWaitList* waitOn(Asset* asset, AutoUser& user)
{
    user.record(asset);
    TMWaitList* list = asset->waitRedispatch();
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
    QMutexLocker lock(&m_view->m_itemLock);
    for (auto it = m_view->m_items.constBegin(); it != m_view->m_items.constEnd(); ++it) {
        if (watcher.watches(it.key()))
            continue;
        AssetPtr<VersionAsset> version = it.value() ? it.value()->version() : AssetPtr<VersionAsset>();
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
    QMap<QString, FileWatcher::PathData> paths;
    FileWatcher::ImportRequest request;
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
        FileWatcher::PathData data;
        data.hid = hid;
        data.versionId = it.value()->dbId();
        if (temporary) {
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
            user.clear();
            m_stage.store(Collect);
            break;
        default: {
            TMWaitList* own = waitList();
            own->lock()->lock();
            // A restart between the stage test and the lock asks for a new collection.
            if (m_stage.load() != Finished) {
                own->lock()->unlock();
                break;
            }
            m_valid.store(true);
            return TMReturnStatus(TMReturnStatus::Done, own);
        }
        }
    }
}
