#pragma once
// The flat table of copy sets that the copy-set preferences page shows: one row per set of the
// page's list, columns "Name" and "Shortcut". Editing a shortcut takes the key from another
// holder only when the user agrees.

#include <QAbstractItemModel>
#include <QList>

class CopySetData;
class CopySetDataController;

class CopySetDataModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit CopySetDataModel(CopySetDataController* controller);

    // The list shown (not owned); no reset notice.
    void addList(QList<CopySetData*>* list) { m_list = list; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // For the preferences page, around its own changes of the list.
    QModelIndex createModelIndex(CopySetData* set) const;
    // Either null: the whole model is reset.
    void dataChanged(CopySetData* first, CopySetData* last);
    void beginRemove(CopySetData* set);
    void endRemove() { endRemoveRows(); }
    void beginInsert(CopySetData* parent, int first, int last);
    void endInsert() { endInsertRows(); }

    using QAbstractItemModel::dataChanged;

private:
    int rowOf(CopySetData* set) const;

    CopySetDataController* m_controller;
    QList<CopySetData*>* m_list = nullptr;
};
