// Folders that exist both in a catalogue and on disk: the import's level-by-level folder creation
// through the container assets (what the file utilities ask of the catalogue is in
// CatalogueFolderServices.cpp).
#include "Asset/AssetManager.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"
#include "Asset/FolderImportAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "Catalogue/SettledWait.h"
#include "Tasks/TMMangler.h"

#include <QDir>
#include <QFileInfo>

namespace {

AssetPtr<ContainerAsset> folderContainer(const DbID& path)
{
    return AssetPtr<ContainerAsset>(
        AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", path));
}

// The code of a run of the container. Another import waiting on the same container may queue its
// next run between the release and the read here, and a queued run starts with no error: a wait
// that says 0 for a container that is not valid is waited again, on that run. (Once the tasks
// stop, no run comes: the code stands.) A wait that timed out says nothing of the container, whose
// run goes on: it is waited again too, not taken for a container without rows.
int settledCode(const AssetPtr<ContainerAsset>& container, AutoUser& held)
{
    for (;;) {
        const int code = settledWait(container, held);
        if (code != 0 || container->valid() || TMMangler::instance()->isStopRequested())
            return code;
    }
}

// Waits for the container; one without rows is then created under parent and waited for again.
bool ensureContainer(const AssetPtr<ContainerAsset>& container, const AssetPtr<ContainerAsset>& parent,
                     unsigned long long db, bool reference, AutoUser& held)
{
    if (settledCode(container, held) == 0)
        return true;
    {
        QMutexLocker lock(container->dataLock());
        container->parent = parent;
        if (!parent.isNull())
            container->item.parentID = parent->dbId();
        container->createIfMissing = true;
        container->stage = 0;
        if (container->item.reference.id == 0)
            container->item.reference = DbID(db, reference ? 1 : 0);
    }
    // "Not found" comes only from a run that began before it was told to make the folder (another
    // import's first look): the next run makes it.
    int code;
    do
        code = settledCode(container, held);
    while (code == 2 && !TMMangler::instance()->isStopRequested());
    return code == 0;
}

} // namespace

bool FolderImportAsset::DBmkdirRecursive(BaseAssetPtr, QString path, bool, unsigned long long db, bool reference)
{
    AutoUser held;
    PathTable& paths = AssetManager::instance()->pathTable;
    const QStringList parts = path.split(QLatin1Char('/'));
    QString level;
    AssetPtr<ContainerAsset> parent;
    AssetPtr<ContainerAsset> grandparent;
    for (const QString& part : parts) {
        level += part;
        if (parent.isNull()) {
            parent = folderContainer(DbID(db, 1));
            if (parent.isNull())
                return false;
        }
        if (!ensureContainer(parent, grandparent, db, reference, held))
            return false;
        // The empty first level of an absolute path is the catalogue's root record.
        PathTableItem record;
        if (level.isEmpty())
            record.id = DbID(db, 1);
        else if (!paths.doesPathExist(record, db, BString(level)) && !paths.addItems(record, db, BString(level)))
            return false;
        AssetPtr<ContainerAsset> container = folderContainer(record.id);
        if (container.isNull() || !ensureContainer(container, parent, db, reference, held))
            return false;
        grandparent = parent;
        if (!level.isEmpty()) {
            const QString onDisk = DbManager::instance()->expandFilesystemPath(db, BString(level));
            if (!QFileInfo(onDisk).isDir() && !QDir().mkpath(onDisk))
                return false;
        }
        level += QLatin1Char('/');
        parent = container;
    }
    return true;
}

AssetPtr<ContainerAsset> FolderImportAsset::madeFolderContainer(const QString& path, unsigned long long db, bool reference,
                                                                AutoUser& held, AssetPtr<PathAsset>* pathAsset)
{
    // A level that could not be made leaves the path without an asset, which the look-up tells.
    DBmkdirRecursive(BaseAssetPtr(), path, true, db, reference);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> found(paths ? AssetRef(paths->findAsset(BString(path), db)) : AssetRef());
    if (pathAsset)
        *pathAsset = found;
    if (found.isNull())
        return AssetPtr<ContainerAsset>();
    found->waitBlock(held);
    AssetPtr<ContainerAsset> container = folderContainer(found->dbId());
    if (!container.isNull())
        container->waitBlock(held);
    return container;
}
