// The selection model's construction and the paths the controller records in its command.
#include "UI/Browse/BrowseMetaView.h"

#include "MetaBrowser/MetaDataModel.h"

MetaSelectionModel::MetaSelectionModel(QAbstractItemModel* model, BrowseMetaView* v)
    : QItemSelectionModel(model), view(v)
{
}

QStringList MetaSelectionModel::selectedPaths()
{
    QStringList paths;
    for (const QModelIndex& index : selection().indexes())
        if (auto* item = static_cast<BrowseItem*>(index.internalPointer()))
            paths << item->fullPath();
    return paths;
}
