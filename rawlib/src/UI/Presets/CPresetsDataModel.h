#pragma once
// The item model of the presets tree: column 0 the names (editable in manage mode), column 1 the
// favourites check box of presets. An index's internal pointer is its CPresetsItem; the root has
// no index. Presets are dragged as file URLs.

#include <QAbstractItemModel>
#include <QIcon>

class CPresetsController;
class CPresetsItem;

class CPresetsDataModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Takes over the controller, unless told otherwise with releaseController.
    explicit CPresetsDataModel(CPresetsController* controller);
    ~CPresetsDataModel() override;

    QModelIndex createModelIndex(CPresetsItem* item) const;
    CPresetsItem* itemFor(const QModelIndex& index) const;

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

    // Null for either: the whole model is reset.
    void dataChanged(CPresetsItem* first, CPresetsItem* last);
    void beginInsert(CPresetsItem* parent, int first, int last);
    void endInsert();
    void beginRemove(CPresetsItem* item);
    void endRemove();

    CPresetsController* controller() const { return m_controller; }
    // The panel that deletes the controller itself tells the model not to.
    void releaseController() { m_ownsController = false; }

private:
    CPresetsItem* root() const;

    CPresetsController* m_controller;
    QIcon m_folderIcon;
    bool m_ownsController = true;
};
