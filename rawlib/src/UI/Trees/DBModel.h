#pragma once
// The item model of the catalogue tree, its items and its selection model. Only what the
// browsing commands and the container selection controller call is declared so far.

#include "ContainerAsset.h"
#include "DbID.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QList>
#include <QObject>

// Every index of the model carries its item as internal pointer.
class DBItem : public QObject
{
public:
    // Shows the container's name and image count again.
    void setItemData(const BaseAssetPtr& asset, int role);

    // The container the item shows; null for the root.
    AssetPtr<ContainerAsset> container;
};

class DBModel : public QAbstractItemModel
{
public:
    using QAbstractItemModel::QAbstractItemModel;

    // The index of a container below `parent` (the root when invalid); invalid when not found.
    QModelIndex findID(DbID id, QModelIndex parent);
};

class DBSelectionModel : public QItemSelectionModel
{
public:
    using QItemSelectionModel::QItemSelectionModel;

    QList<DbID> getSelectedDbIDs();
};
