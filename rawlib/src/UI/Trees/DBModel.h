#pragma once
// The catalogue tree's items and item model: one top-level row per mounted catalogue, below it
// the catalogue's folders, loaded when a row is first opened or counted. Below a disk-linked
// folder a run of folders that each hold one folder is skipped and its end shown as "...name".

#include "Asset/AssetRequestor.h"
#include "Asset/ContainerAsset.h"
#include "Catalogue/DbID.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QItemSelectionModel>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QVariant>

class DBModel;
class DBView;
class QMenu;

// Every index of the model carries its item as internal pointer.
class DBItem : public QObject, public AssetRequestor
{
    Q_OBJECT
public:
    // An item without container or model (the root's form).
    DBItem();
    // Throws an int when `id` names no container.
    DBItem(DbID id, DBItem* parent, DBModel* model);
    ~DBItem() override;

    virtual QVariant data(int column) const;
    void assetChanged(const BaseAssetPtr& asset) override;
    void assetComplete(const BaseAssetPtr& asset, int) override;
    void containerChildrenAdded(const AssetPtr<ContainerAsset>& asset, const QList<ContainerChildItem>& list) override;
    void containerChildrenRemoved(const AssetPtr<ContainerAsset>& asset,
                                  const QList<ContainerChildItem>& list) override;

    void getChildren();
    int childCount();
    DBItem* child(int row);
    int row() const;
    DBItem* childItem(DbID id) const;
    bool isEmpty();
    // Shows the container's name again when `asset` is the item's container.
    void setItemData(const BaseAssetPtr& asset, int role);
    void setupMenu(QMenu& menu);

    bool isManaged() const;
    bool isCatalogRoot() const;
    DbID containerId() const;

    QList<DBItem*> childItems;
    QList<QVariant> itemData;
    DBItem* parentItem = nullptr;
    AssetPtr<ContainerAsset> container;
    AssetPtr<ContainerAsset> walkContainer;
    QList<AssetPtr<ContainerAsset>> skippedContainers;
    bool childrenLoaded = false;
    bool collapseChains = true;
    DBModel* model = nullptr;
    bool holdsImages = false;

Q_SIGNALS:
    void itemChanged(DBItem* i);

protected:
    // The label: the catalogue's name for its root, else ["..."] and the folder's last name.
    QString label() const;
    // Child items for the container's folders, a run of single folders below a disk-linked item
    // skipped; the item's own rows are left alone.
    QList<DBItem*> loadChildren();
    void rebuild();
    QModelIndex modelIndex() const;
};

// The invisible root: one child per mounted catalogue but the temporary one.
class RootDBItem : public DBItem
{
    Q_OBJECT
public:
    explicit RootDBItem(DBModel* model);

public Q_SLOTS:
    void databaseMounted(DbIndex index);
    void databaseUnmounted(DbIndex index);
};

class DBModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit DBModel(QObject* parent = nullptr);
    ~DBModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The index of a container at or below `start` (the whole tree when invalid); depth first.
    QModelIndex findID(DbID id, QModelIndex start);
    void emitBeginReOpen(const QModelIndex& index) { emit beginReOpen(index); }
    void emitEndReOpen() { emit endReOpen(); }

    // The item of an index; the root for an invalid one.
    DBItem* itemOf(const QModelIndex& index) const;
    QModelIndex indexOf(DBItem* item) const;
    RootDBItem* rootItem() const { return m_root; }

    // For the rows' change notices around a load made inside a notification.
    void beginInsert(const QModelIndex& parent, int first, int last) { beginInsertRows(parent, first, last); }
    void endInsert() { endInsertRows(); }
    void beginRemove(const QModelIndex& parent, int first, int last) { beginRemoveRows(parent, first, last); }
    void endRemove() { endRemoveRows(); }

    QFont itemFont;
    QFont boldFont;

Q_SIGNALS:
    void beginReOpen(QModelIndex m);
    void endReOpen();

public Q_SLOTS:
    void itemChanged(DBItem* i);

private:
    RootDBItem* m_root = nullptr;
};

// The dragged folders' container ids.
class ContainerDbIDMime : public QMimeData
{
    Q_OBJECT
public:
    explicit ContainerDbIDMime(const QList<DbID>& ids) : ids(ids) {}
    QList<DbID> ids;
};

// Tells the view's container selection controller around every selection that changes.
class DBSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    DBSelectionModel(QAbstractItemModel* model, DBView* view);

    QList<DbID> getSelectedDbIDs();

    DBView* view;

    // Not a slot of its own: the base's slot reaches it, and it passes on to the one below.
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override
    {
        select(QItemSelection(index, index), command);
    }

public Q_SLOTS:
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
};
