// The in-memory drag payload of layers and regions.
#include "Regions/RegionMimeData.h"

#include "Regions/ILayer.h"
#include "Regions/RegionManager.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"

void RegionMimeData::setRegionData(const QModelIndexList& indexes, CRegionManager* manager)
{
    // A second call replaces the earlier records instead of adding to them.
    m_info.clear();
    for (const QModelIndex& index : indexes) {
        // The model must have stored its pointers as ILayer*, because a cast from void* adjusts
        // nothing. The dynamic casts below then tell layers from regions.
        auto* object = static_cast<ILayer*>(index.internalPointer());
        if (!object)
            continue;
        if (auto* layer = dynamic_cast<SettingsLayer*>(object)) {
            RegionInfo info;
            info.position = layer->layerPos;
            info.id = layer->layerId;
            info.type = 0;
            info.parentPosition = -1;
            m_info << info;
        } else if (auto* region = dynamic_cast<SettingsRegion*>(object)) {
            SettingsLayer* holder = manager ? manager->layerForRegion(region) : nullptr;
            if (!holder)
                continue;
            RegionInfo info;
            info.position = region->regionpos;
            info.id = region->regionid;
            // A region in the layer at position 2 gets type 1 and parentPosition 2.
            info.type = holder->layerPos != -1 ? 1 : 0;
            info.parentPosition = holder->layerPos;
            m_info << info;
        }
    }
}

QStringList RegionMimeData::formats() const
{
    // The format is announced only while there are records. No bytes are stored under it here, so
    // the receiver reads the records through regionInfo().
    QStringList all = QMimeData::formats();
    if (!m_info.isEmpty())
        all.prepend(regionListFormat());
    return all;
}

bool RegionMimeData::hasFormat(const QString& format) const
{
    if (format.compare(regionListFormat(), Qt::CaseInsensitive) == 0)
        return !m_info.isEmpty();
    return QMimeData::hasFormat(format);
}
