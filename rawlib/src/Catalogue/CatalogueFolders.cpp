// Folders that exist both in a catalogue and on disk: what the file utilities ask of the
// catalogue (its folder, and a folder container for each folder they create inside it), and the
// import's level-by-level folder creation through the container assets.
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

namespace FileUtilitiesServices {

QString catalogueFolder(uint64_t catalogue)
{
    DbManager* manager = DbManager::instance();
    return manager ? QString(manager->spec(catalogue).url) : QString();
}

// Finds or adds the folder's node and, when it has no container yet, a container placed as a
// child of the parent folder's container, all in one level.
bool registerFolder(uint64_t catalogue, const QString& parent, const QString& folder)
{
    DbManager* manager = DbManager::instance();
    if (!manager || !manager->connection(catalogue))
        return false;
    AssetManager* a = AssetManager::instance();
    BSqlQuery query(catalogue, true);
    TransactionLevel level(query);

    PathTableItem parentNode;
    ContainerItem parentContainer;
    if (a->pathTable.doesPathExist(parentNode, catalogue, manager->compressFilesystemPath(catalogue, parent))) {
        parentContainer.pathID = parentNode.id;
        // Its children are not needed to add one: a list that cannot be read is no refusal.
        if (a->containerInfoTable.getForLibPath(parentContainer, catalogue))
            (void)a->containerTable.getItem(parentContainer);
    }
    PathTableItem node;
    if (!a->pathTable.getItemOrAdd(node, catalogue, manager->compressFilesystemPath(catalogue, folder)))
        return false;
    ContainerItem container;
    container.pathID = node.id;
    if (!a->containerInfoTable.getForLibPath(container, catalogue) || container.id.isNull()) {
        container = ContainerItem();
        container.pathID = node.id;
        container.id = a->idTable.addID(IDTable::Container, catalogue, 0);
        if (container.id.isNull())
            return false;
        container.parentID = parentContainer.id;
        if (parentContainer.id.isValid()) {
            ContainerChildItem child;
            child.childID = container.id;
            child.type = IDTable::Container;
            child.name = QFileInfo(folder).fileName();
            if (!a->containerTable.addChildItem(parentContainer, child, true))
                return false;
        }
        if (!a->containerInfoTable.addItem(container, IDTable::Container, catalogue))
            return false;
    }
    return level.commit();
}

} // namespace FileUtilitiesServices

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
