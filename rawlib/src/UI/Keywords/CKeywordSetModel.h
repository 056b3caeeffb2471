#pragma once
// The keyword sets in item views: the sets at the top level and under each set the keywords it
// holds, in two columns (name, shortcut). Edits and drops become requests to the keyword sets
// controller, which announces its changes here through the manager window.

#include <QAbstractItemModel>

class CKeyword;
class CKeywordSet;
class CKeywordSetsController;

class CKeywordSetModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CKeywordSetModel(CKeywordSetsController* controller);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // With a keyword: its row in `set` (row -1 when the set lacks it); without: the set's row.
    QModelIndex createModelIndex(CKeywordSet* set, CKeyword* keyword) const;
    void dataChanged(CKeywordSet* first, CKeywordSet* last);
    void dataChanged(CKeyword* keyword);
    void beginInsert(CKeywordSet* set, int first, int last);
    void endInsert();
    void beginRemove(CKeywordSet* set);
    void beginRemove(CKeyword* keyword);
    void endRemove();

private:
    QObject* objectOf(const QModelIndex& index) const;

    CKeywordSetsController* m_controller;
};
