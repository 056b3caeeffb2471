// What the file utilities ask of the catalogue: its folder, and a folder container for each folder
// they create inside it. A file of its own, so that a program which stands in for these two does
// not also take them from here when it links the catalogue's folder creation.
#include "Asset/AssetManager.h"
#include "DbManager/DbManager.h"
#include "Utilities/FileUtilities.h"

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
