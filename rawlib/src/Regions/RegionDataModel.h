#pragma once
// The region manager's layers (top-level rows by position) and their regions (child rows by
// position) as a one-column item model. An index's internal pointer is the ILayer it stands for.

#include <QAbstractItemModel>

class CRegionManager;
class ILayer;
class SettingsLayer;
class SettingsRegion;

class CRegionDataModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit CRegionDataModel(CRegionManager* manager);

    // A region's index when given one (the layer is then not consulted), else the layer's.
    QModelIndex createModelIndex(SettingsLayer* layer, SettingsRegion* region) const;
    static ILayer* objectOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The panel resets the model after every settings change.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    QModelIndex indexFor(int row, int column, ILayer* object) const;

    CRegionManager* m_manager;
};
