#pragma once
// The item model of the presets tree; an index's internal pointer is its CPresetsItem.

#include <QAbstractItemModel>

class CPresetsController;

class CPresetsDataModel : public QAbstractItemModel
{
public:
    // Takes over the controller and deletes it with itself.
    explicit CPresetsDataModel(CPresetsController* controller);
    ~CPresetsDataModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    CPresetsController* controller() const { return m_controller; }

private:
    CPresetsController* m_controller;
};
