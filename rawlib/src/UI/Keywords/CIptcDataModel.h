#pragma once
// The metadata field tree in the metadata set manager: one column of display labels, a source of
// drags only, shown through a proxy that sorts by label in plain code-unit order.

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>

class CIptcData;
class CIptcDataController;

class CIptcDataModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CIptcDataModel(CIptcDataController* controller);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Fields are fixed: an edit changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // The field tree takes no drops.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    // Dragging fields out never takes them from the tree.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex createModelIndex(CIptcData* item) const;
    void dataChanged(CIptcData* first, CIptcData* last);
    void beginInsert(CIptcData* parent, int first, int last);
    void endInsert();
    void beginRemove(CIptcData* item);
    void endRemove();
    // A refill replaces every field at once.
    void beginReset();
    void endReset();

private:
    CIptcData* itemOf(const QModelIndex& index) const;

    CIptcDataController* m_controller;
};

class CIptcDataProxyModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit CIptcDataProxyModel(QObject* parent);

protected:
    // Case-sensitive UTF-16 code-unit order, not locale-aware: "Z" before "a", "10" before "2".
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
