#pragma once
// The settings selection tree as an item model: column 0 the entries with their tri-state check
// marks, column 1 their values. An index's internal pointer is its CSettingsItem; the controller's
// current root is the invisible root.

#include <QAbstractItemModel>
#include <QPointer>

class CSettingsItem;
class CSettingsTreeController;

class CSettingsTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit CSettingsTreeModel(CSettingsTreeController* controller);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QModelIndex createModelIndex(CSettingsItem* item) const;
    // Null for either: the model is reset.
    void dataChanged(CSettingsItem* first, CSettingsItem* last);

private:
    CSettingsItem* root() const;

    // The dialog deletes the controller before its views, which may still lay out the tree.
    QPointer<CSettingsTreeController> m_controller;
};
