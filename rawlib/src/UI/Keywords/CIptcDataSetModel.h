#pragma once
// The metadata sets in the metadata set manager: the sets at the top level and under each set the
// fields it holds, in one column. Renames and drops become requests to the metadata set
// controller, which announces its changes here through the manager window.

#include <QAbstractItemModel>

class CIptcData;
class CIptcDataSet;
class CIptcDataSetController;

class CIptcDataSetModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit CIptcDataSetModel(CIptcDataSetController* controller);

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

    QModelIndex createModelIndex(CIptcDataSet* set, CIptcData* item) const;
    void dataChanged(CIptcDataSet* first, CIptcDataSet* last);
    void dataChanged(CIptcData* item);
    void beginInsert(CIptcDataSet* set, int first, int last);
    void endInsert();
    void beginRemove(CIptcDataSet* set);
    void beginRemove(CIptcData* item);
    void endRemove();

private:
    QObject* objectOf(const QModelIndex& index) const;

    CIptcDataSetController* m_controller;
};
