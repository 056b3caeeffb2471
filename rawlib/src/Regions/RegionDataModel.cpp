// The layers and regions of the hot version as an item model over the region manager.
#include "Regions/RegionDataModel.h"

#include "Regions/ILayer.h"
#include "Regions/RegionManager.h"
#include "Regions/RegionMimeData.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"

#include <QDebug>

CRegionDataModel::CRegionDataModel(CRegionManager* manager) : QAbstractItemModel(nullptr), m_manager(manager) {}

// The index must come from this model, since the pointer is cast back unchecked. It points into
// the manager's settings, so an index kept across a settings change may outlive its object; reset
// the model before using indexes again.
ILayer* CRegionDataModel::objectOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<ILayer*>(index.internalPointer()) : nullptr;
}

QModelIndex CRegionDataModel::indexFor(int row, int column, ILayer* object) const
{
    // The pointer kept is the ILayer part, which the readers cast back from.
    return createIndex(row, column, static_cast<void*>(object));
}

QModelIndex CRegionDataModel::createModelIndex(SettingsLayer* layer, SettingsRegion* region) const
{
    if (region)
        return indexFor(region->regionpos, 0, region);
    if (layer)
        return indexFor(layer->layerPos, 0, layer);
    return QModelIndex();
}

QModelIndex CRegionDataModel::index(int row, int column, const QModelIndex& parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, so a bad row is refused
    // before any lookup.
    if (!hasIndex(row, column, parent) || !m_manager)
        return QModelIndex();
    if (parent.isValid()) {
        auto* layer = dynamic_cast<SettingsLayer*>(objectOf(parent));
        // Regions have no children, so a parent that is not a layer yields nothing.
        if (!layer)
            return QModelIndex();
        SettingsRegion* region = m_manager->getRegion(layer, row);
        // A position that holds no region gives an invalid index instead of one with a null
        // pointer, which the other methods would take for an empty item.
        return region ? indexFor(row, column, region) : QModelIndex();
    }
    SettingsLayer* layer = m_manager->getLayer(row);
    return layer ? indexFor(row, column, layer) : QModelIndex();
}

QModelIndex CRegionDataModel::parent(const QModelIndex& child) const
{
    // An invalid child gives a null object, and dynamic_cast passes null through, so it ends as an
    // invalid parent. Layers end the same way because the cast fails, which makes them top-level
    // rows.
    auto* region = dynamic_cast<SettingsRegion*>(objectOf(child));
    // The index does not store its layer, so the manager searches its layers for the region's
    // pointer.
    SettingsLayer* layer = region && m_manager ? m_manager->layerForRegion(region) : nullptr;
    return layer ? indexFor(layer->layerPos, 0, layer) : QModelIndex();
}

int CRegionDataModel::rowCount(const QModelIndex& parent) const
{
    // Children hang from column 0 alone, the usual rule for Qt tree models.
    if (parent.column() >= 1 || !m_manager)
        return 0;
    if (!parent.isValid())
        return m_manager->layerCount();
    if (auto* layer = dynamic_cast<SettingsLayer*>(objectOf(parent)))
        return m_manager->regionCount(layer);
    return 0;
}

int CRegionDataModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CRegionDataModel::data(const QModelIndex& index, int role) const
{
    ILayer* object = objectOf(index);
    if (!object || !m_manager)
        return QVariant();
    auto* layer = dynamic_cast<SettingsLayer*>(object);
    // An object is treated as a region just when it is not a layer, so at most one of the two
    // pointers is set.
    auto* region = layer ? nullptr : dynamic_cast<SettingsRegion*>(object);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (layer)
            return m_manager->layerName(layer);
        if (region)
            return m_manager->regionName(region);
    } else if (role == Qt::CheckStateRole) {
        // An empty value for the check state means that the view draws no check box, so the main
        // layer cannot be switched off here.
        if (layer)
            return layer->layerId == Settings::kMainLayerId ? QVariant()
                                                            : QVariant(layer->enabled() ? Qt::Checked : Qt::Unchecked);
        if (region)
            return region->enabled() ? Qt::Checked : Qt::Unchecked;
    }
    return QVariant();
}

// Changes nothing in place and emits no dataChanged: the manager posts a settings change as a
// command, and the rows show the new value once the model is reset.
bool CRegionDataModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ILayer* object = objectOf(index);
    if (!object || !m_manager || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    auto* layer = dynamic_cast<SettingsLayer*>(object);
    auto* region = layer ? nullptr : dynamic_cast<SettingsRegion*>(object);
    if (!layer && !region)
        return false;
    if (role == Qt::CheckStateRole) {
        // A partially checked value counts as off.
        const bool on = value.toInt() == Qt::Checked;
        if (layer)
            m_manager->setLayerEnabled(layer, on);
        else
            m_manager->setRegionEnabled(region, on);
    } else {
        if (layer)
            m_manager->setLayerName(layer, value.toString());
        else
            m_manager->setRegionName(region, value.toString());
    }
    return true;
}

Qt::ItemFlags CRegionDataModel::flags(const QModelIndex& index) const
{
    // The empty space around the rows accepts drops, and so do the gaps between top-level rows,
    // whose parent is the invalid index. Layer moves depend on it, as dropMove refuses a layer
    // that lands on another one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    ILayer* object = objectOf(index);
    const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (auto* layer = dynamic_cast<SettingsLayer*>(object)) {
        // The main layer can be selected but not renamed, unchecked, dragged or dropped on.
        if (layer->layerId == Settings::kMainLayerId)
            return base;
        const Qt::ItemFlags shared = base | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable;
        // The heal/clone layer takes dropped regions but cannot itself be dragged.
        return layer->layerId == Settings::kHealCloneLayerId ? shared : shared | Qt::ItemIsDragEnabled;
    }
    // Regions do not accept drops, so a region is dropped on a layer or between that layer's rows.
    if (dynamic_cast<SettingsRegion*>(object))
        return base | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable;
    return Qt::NoItemFlags;
}

QVariant CRegionDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(section);
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Name");
    return QVariant();
}

QStringList CRegionDataModel::mimeTypes() const
{
    return {RegionMimeData::regionListFormat()};
}

Qt::DropActions CRegionDataModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

// The caller, normally the view starting the drag, takes ownership of the result.
QMimeData* CRegionDataModel::mimeData(const QModelIndexList& indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new RegionMimeData;
    data->setRegionData(indexes, m_manager);
    return data;
}

bool CRegionDataModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    // The action is tested as a bit, and a copy or link drop is refused.
    if (!(action & Qt::MoveAction) || !m_manager)
        return false;
    // The cast succeeds just for the object made by mimeData in this process; foreign data of the
    // same format gives null and is refused.
    auto* regions = qobject_cast<const RegionMimeData*>(data);
    if (!regions)
        return false;
    // Null when the drop lands between top-level rows, which dropMove takes as a layer move. Qt
    // passes row -1 when the drop is on the item itself and not between its rows.
    auto* target = dynamic_cast<SettingsLayer*>(objectOf(parent));
    qDebug() << "RegionInfo Drop...";
    for (const RegionMimeData::RegionInfo& info : regions->regionInfo()) {
        QString line = QStringLiteral("Position: %1, ID: %2, Type: %3")
            .arg(QString::number(info.position), QString::number(info.id), QString::number(info.type));
        if (info.parentPosition != -1)
            line += QStringLiteral(", Parent Pos: %1").arg(info.parentPosition);
        qDebug().noquote() << line << " drop onto Row: " << row << ", Col: " << column << ", Parent: " << parent;
    }
    return m_manager->dropMove(regions, row, column, target);
}
