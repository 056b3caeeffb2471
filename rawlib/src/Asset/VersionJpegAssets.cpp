/*
 * Loads a version's stored thumbnail and preview JPEGs into the data buffers of two assets, as
 * runs of the task scheduler. Each run first waits for the assets it reads from; a wait that
 * blocks ends the run, and the next run repeats the checks from the top. The bytes and m_valid
 * change together under the data lock, and finishRun() then reports 0 or, on failure, 1.
 * VersionThumbAsset and VersionPreviewAsset use that failure to fall back to the master's JPEG.
 */
#include "Asset/VersionJpegAssets.h"
#include "lmv/RegularQFile.h"

#include "Asset/AssetManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/PathAsset.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>

#include <new>

namespace {

// waitRedispatch() returns with the wait-list lock held. If `needed` is valid the lock is released
// here; if not, it stays locked and travels with the Blocked status, so the asset cannot become
// valid unnoticed between the check and the wait. A caller that gets false must return `blocked`
// at once.
bool waitValid(AutoUser& user, Asset* needed, TMReturnStatus& blocked)
{
    user.record(needed);
    TMWaitList* list = needed->waitRedispatch();
    if (!needed->valid()) {
        blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    return true;
}

void touched(Asset* asset)
{
    if (Allocator* a = asset->allocator())
        a->touchAsset(asset);
}

// Looked up at each construction, so an asset made before the heavy allocator exists goes to the
// default one.
Allocator* heavy() { return Asset::s_heavyAllocator ? Asset::s_heavyAllocator : Asset::s_allocator; }

} // namespace

bool previewContainer(VersionAsset& version, AutoUser& user, AssetPtr<ContainerAsset>& container,
                      TMReturnStatus& blocked)
{
    // `container` is both input and result. The preview asset passes its member, so a run that
    // follows a block skips the database lookup and goes on from the container already found.
    if (container.isNull()) {
        const DbID id = version.getPreviewContainerID();
        if (id.isValid())
            container = AssetPtr<ContainerAsset>(AssetManager::instance()->getAsset(id, "", false));
        if (container.isNull())
            return true;
    }
    if (!waitValid(user, container.get(), blocked))
        return false;
    DbID path, parentId;
    AssetPtr<ContainerAsset> parent;
    {
        // Copied out so that the data lock is not held during the asset lookup and the wait below.
        QMutexLocker lock(container->dataLock());
        path = container->item.pathID;
        parentId = container->item.parentID;
        parent = container->parent;
    }
    // A path ID needs both halves: {3, 0} counts as no folder just as {0, 0} does, and the parent
    // is tried instead.
    if (path.db == 0 || path.id == 0) {
        if (parent.isNull() && parentId.isValid())
            parent = AssetPtr<ContainerAsset>(AssetManager::instance()->getAsset(parentId, "", false));
        // Replaced even when there is no parent, so the caller sees null rather than a container
        // without a folder.
        container = parent;
        if (container.isNull())
            return true;
        if (!waitValid(user, container.get(), blocked))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- thumbnail

VersionThumbJpegAsset::VersionThumbJpegAsset(const AssetPtr<VersionAsset>& version)
    : IoDataAsset(BaseAssetPtr(version), heavy())
{
}

VersionThumbJpegAsset::~VersionThumbJpegAsset() = default;

QString VersionThumbJpegAsset::caption() { return QStringLiteral("VersionThumbJpeg"); }

TMReturnStatus VersionThumbJpegAsset::run()
{
    AutoUser user;
    user.record(this);
    AssetPtr<VersionAsset> version{AssetRef(parent())};
    if (version.isNull()) {
        qDebug("VersionThumbJpegAsset::run() no version");
        return finishRun(1);
    }
    TMReturnStatus blocked;
    if (!waitValid(user, version.get(), blocked))
        return blocked;
    const DbID thumbID = version->row().thumbID;
    // A version without a stored thumbnail is no failure: the run ends with 0 and leaves the
    // buffer and m_valid as they were.
    if (thumbID.db == 0 || thumbID.id == 0) {
        touched(this);
        return finishRun(0);
    }
    ThumbTable::ThumbTableData blob = AssetManager::instance()->thumbTable.getThumb(thumbID);
    bool empty;
    {
        // The database read above is done before the lock is taken, so readers of the buffer wait
        // only for the copy.
        QMutexLocker lock(dataLock());
        if (blob.data && blob.size > 0) {
            m_data.allocate(blob.size, -1);
            m_data.copy(blob.data, blob.size);
            m_valid = true;
        } else {
            m_data.deref();
            m_valid = false;
        }
        empty = m_data.size() == 0;
    }
    // The blob belongs to this run and m_data has its own copy, so it is freed on both paths;
    // delete[] accepts null.
    delete[] blob.data;
    if (empty)
        return finishRun(1);
    touched(this);
    return finishRun(0);
}

// ---------------------------------------------------------------- preview

VersionPreviewJpegAsset::VersionPreviewJpegAsset(const AssetPtr<VersionAsset>& version)
    : IoDataAsset(BaseAssetPtr(version), heavy())
{
}

VersionPreviewJpegAsset::~VersionPreviewJpegAsset() = default;

TMReturnStatus VersionPreviewJpegAsset::run()
{
    AutoUser user;
    user.record(this);
    AssetPtr<VersionAsset> version{AssetRef(parent())};
    if (version.isNull()) {
        qDebug("VersionPreviewJpegAsset::run() - no version");
        return finishRun(1);
    }
    TMReturnStatus blocked;
    if (!waitValid(user, version.get(), blocked))
        return blocked;
    AssetPtr<ImageMasterAsset> master = version->imageMaster();
    if (master.isNull()) {
        qDebug("VersionPreviewJpegAsset::run() - no image master");
        return finishRun(1);
    }
    if (!waitValid(user, master.get(), blocked))
        return blocked;
    if (!previewContainer(*version, user, m_container, blocked))
        return blocked;
    // previewContainer() also returns true when there is no container, so null has to be tested
    // separately.
    if (m_container.isNull()) {
        qDebug("VersionPreviewJpegAsset::run() - no container");
        return finishRun(1);
    }
    AssetPtr<PathAsset> folder = m_container->pathAsset();
    if (folder.isNull()) {
        qDebug("VersionPreviewJpegAsset::run() - no container");
        return finishRun(1);
    }
    if (!waitValid(user, folder.get(), blocked))
        return blocked;

    // The path lock is taken before the data lock, and both are held from building the file name
    // to the end of the read.
    QReadLocker paths(&PathAsset::s_rwlock);
    QMutexLocker lock(dataLock());
    const QString name = version->getPreviewFileName(folder).toQString();
    // Every failure after this point leaves an empty, invalid buffer. The data lock is released
    // before finishRun(), as on the success path; the locker remembers this and does not unlock
    // twice.
    auto fail = [&](const QString& message) {
        m_data.deref();
        m_valid = false;
        qDebug().noquote() << message;
        lock.unlock();
        return finishRun(1);
    };
    QFile file(name);
    const qint64 length = name.isEmpty() ? 0 : QFileInfo(name).size();
    // The length must fit an int: 5,000 bytes stay 5,000, while anything above 2,147,483,647 is
    // cut to that value.
    const int n = int(qMin<qint64>(length, 0x7fffffff));
    // The size comes from the file on disk, so a failed allocation is turned into a failed run
    // instead of escaping into the scheduler.
    try {
        m_data.allocate(unsigned(qMax(n, 0)), -1);
    } catch (...) {
        return fail(QStringLiteral("Failed to allocate memory for file read"));
    }
    if (name.isEmpty() || !lmv::openRegular(file))
        return fail(QStringLiteral("VersionPreviewJpegAsset::run() - unable to open file \"%1\"").arg(name));
    const int64_t got = n > 0 ? m_data.read(&file, 0, unsigned(n), nullptr) : 0;
    file.close();
    // A short read fails: 4,096 bytes out of 5,000 are not kept. An empty file needs its own test,
    // because 0 < 0 is false.
    if (got < n || n == 0)
        return fail(QStringLiteral("VersionPreviewJpegAsset::run() - read error in \"%1\"").arg(name));
    m_valid = true;
    lock.unlock();
    touched(this);
    return finishRun(0);
}

// ---------------------------------------------------------------- the version's makers

Asset* makeVersionThumbJpegAsset(const AssetPtr<VersionAsset>& version) { return new VersionThumbJpegAsset(version); }

// The version becomes the new asset's parent, which run() reads back through parent().
Asset* makeVersionPreviewJpegAsset(const AssetPtr<VersionAsset>& version)
{
    return new VersionPreviewJpegAsset(version);
}
