// The catalogue tree's selection by container id, for the selection steps of the browsing history.
#include "Asset/ContainerViewServices.h"
#include "UI/Trees/DBModel.h"
#include "UI/Trees/DBView.h"

#include <QAbstractProxyModel>

// The list lines up with selection.indexes(): a row without a container adds a null DbID instead
// of being left out. A tree whose model is not a proxy gives an empty list.
QList<DbID> ContainerViewServices::containerIds(DBView* tree, const QItemSelection& selection)
{
    QList<DbID> ids;
    auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
    if (!proxy)
        return ids;
    for (const QModelIndex& index : selection.indexes()) {
        // The internal pointer is a DBItem only in the source model's indexes, so the mapping
        // comes before the cast.
        const QModelIndex source = proxy->mapToSource(index);
        const auto* item = static_cast<const DBItem*>(source.internalPointer());
        ids.append(item && !item->container.isNull() ? item->container->dbId() : DbID());
    }
    return ids;
}

void ContainerViewServices::selectContainers(DBView* tree, const QList<DbID>& ids)
{
    auto* proxy = qobject_cast<QAbstractProxyModel*>(tree->model());
    auto* model = proxy ? dynamic_cast<DBModel*>(proxy->sourceModel()) : nullptr;
    QItemSelection selection;
    if (model) {
        for (const DbID& id : ids) {
            // findID loads rows as it descends, so unopened folders are searched too. An id that
            // is not found maps to an invalid index and is skipped.
            const QModelIndex index = proxy->mapFromSource(model->findID(id, QModelIndex()));
            if (index.isValid())
                selection.select(index, index);
        }
    }
    tree->forceSelection(selection);
}
