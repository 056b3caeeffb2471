#pragma once
// The item model of the metadata browser's tree: one tree of browse items that mirrors the
// metadata paths the counting asset has counts for, each showing its name and how many versions
// carry it. It owns the virtual container the browser counts over and refines, and the counting
// asset; after every completed count it brings the tree in line row by row, so that views keep
// their expansion and selection.

#include "Asset/AssetRequestor.h"
#include "MetaBrowser/MetaCountingAsset.h"
#include "Asset/NContainerAsset.h"

#include <QAbstractItemModel>
#include <QMap>
#include <QString>

class MetaDataModel;

// Text in the browse order: numbers by value before texts by the locale's collation; names that
// tie there ("1" and "01") go by their characters, so every distinct name is its own key.
class SQString : public QString
{
public:
    SQString() = default;
    SQString(const QString& text) : QString(text) {}
    bool operator<(const SQString& other) const;
};

class BrowseItem
{
public:
    BrowseItem(const QString& name, BrowseItem* parent, MetaDataModel* model);
    ~BrowseItem();
    BrowseItem(const BrowseItem&) = delete;
    BrowseItem& operator=(const BrowseItem&) = delete;

    void updateItem(const QString& path, int count, bool hasChildren);
    void clearOldItems();
    QString displayName() const;
    // The text that names the value with what kind of value it is ("3 Stars", "Keywords: A; B").
    QString FullDisplayName() const;

    QList<BrowseItem*> children() const { return m_children.values(); }
    int childCount() const { return m_children.size(); }
    BrowseItem* child(int row) const;
    int row() const;
    int rowOf(const BrowseItem* item) const;
    int rowOf(const QString& name) const;
    QModelIndex childModelIndex(BrowseItem* child) const;
    int count() const;

    const QString& name() const { return m_name; }
    const QString& fullPath() const { return m_fullPath; }
    const QString& type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    BrowseItem* parent() const { return m_parent; }
    BrowseItem* findChild(const QString& name) const { return m_children.value(SQString(name)); }

private:
    QModelIndex ownIndex() const;

    QString m_name;
    QString m_fullPath;
    QString m_type;
    BrowseItem* m_parent;
    MetaDataModel* m_model;
    int m_count = 0;
    bool m_hasChildren = false;
    QMap<SQString, BrowseItem*> m_children;
};

class MetaDataModel : public QAbstractItemModel, public AssetRequestor
{
    Q_OBJECT
public:
    explicit MetaDataModel(QObject* parent = nullptr);
    ~MetaDataModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    // The index of the item with that full path; invalid when there is none.
    QModelIndex index(const QString& path);
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void updateTree();
    void doDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, bool layoutToo);

    BrowseItem* rootItem() const { return m_root; }
    BrowseItem* itemOf(const QModelIndex& index) const;
    MetaCountingAsset* counter() const { return m_counting.get(); }
    const AssetPtr<NContainerAsset>& container() const { return m_container; }

public slots:
    void repopulate();
    void activateIndex(const QModelIndex& index);
    void deactivateIndex(const QModelIndex& index);

private:
    friend class BrowseItem;
    void createRootItem();

    BrowseItem* m_root = nullptr;
    AssetPtr<NContainerAsset> m_container;
    AssetPtr<MetaCountingAsset> m_counting;
};
