// Construction, copying and the region edits of one settings layer.
#include "Settings/SettingsLayer.h"

#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Regions/RegionFactory.h"
#include "Settings/Settings.h"
#include "Regions/SettingsRegion.h"

#include <QDebug>

namespace {

// A new bare list holding exactly what the source holds.
OptionList* copyOf(OptionList* source)
{
    // A null source gives null, so a copied layer lacks a list exactly where the original does.
    // The caller owns the result.
    if (!source)
        return nullptr;
    OptionList* copy = new OptionList(true);
    copy->update(source, false);
    return copy;
}
}

SettingsLayer::SettingsLayer() = default;

SettingsLayer::SettingsLayer(OptionList* options, const QMap<int, SettingsRegion*>& regions)
    : regions(regions), options(options), currentRegion(-1)
{
    // The regions keep the positions they came with; this only builds regionsByPosition from them,
    // leaving out null entries.
    reorderRegions(false);
}

SettingsLayer::SettingsLayer(const SettingsLayer* other)
{
    if (!other)
        return;
    layerId = other->layerId;
    layerPos = other->layerPos;
    name = other->name;
    currentRegion = other->currentRegion;
    deletedRegions = other->deletedRegions;
    m_enabled = other->m_enabled;
    options = copyOf(other->options);
    removedOptions = copyOf(other->removedOptions);
    // regionsByPosition isn't copied, because its pointers belong to the other layer; addRegion
    // enters each duplicate in both maps of this one.
    for (SettingsRegion* region : other->regions) {
        if (SettingsRegion* copy = region ? region->duplicate() : nullptr)
            addRegion(copy);
    }
}

SettingsLayer::~SettingsLayer()
{
    delete options;
    delete removedOptions;
    // The id map owns the regions. regionsByPosition refers to the same objects, so deleting
    // through it as well would free them twice.
    qDeleteAll(regions);
}

void SettingsLayer::setEnabled(bool on)
{
    if (layerId == Settings::kMainLayerId)
        return;
    m_enabled = on;
}

void SettingsLayer::addRegion(SettingsRegion* region)
{
    if (!region)
        return;
    // With ids 1 and 2 in use, a region that arrives as 1 becomes 3. The region itself is changed,
    // so its regionid and its key agree.
    while (regions.contains(region->regionid)) {
        qDebug() << "ERROR: Layer already contains region ID = " << region->regionid << ", something is wrong here!";
        ++region->regionid;
    }
    regions.insert(region->regionid, region);
    // A position of -1 means not placed yet: the region goes after the last one, or to 0 in an
    // empty layer.
    if (region->regionpos == -1)
        region->regionpos = regionsByPosition.isEmpty() ? 0 : regionsByPosition.lastKey() + 1;
    regionsByPosition.insert(region->regionpos, region);
}

void SettingsLayer::removeRegionWithID(int id)
{
    SettingsRegion* region = regions.value(id, nullptr);
    if (!regions.contains(id))
        return;
    regions.remove(id);
    if (region) {
        // Another region may hold this position in the index, so the entry goes only if it is this
        // very region.
        auto own = regionsByPosition.find(region->regionpos);
        if (own != regionsByPosition.end() && own.value() == region)
            regionsByPosition.erase(own);
    }
    delete region;
    reorderRegions(true);
}

void SettingsLayer::reorderRegions(bool renumber)
{
    if (renumber) {
        // Closes gaps: positions 0, 2, 5 become 0, 1, 2. The index is rebuilt below because its
        // keys still carry the old numbers.
        int pos = 0;
        for (SettingsRegion* region : regionsByPosition)
            if (region)
                region->regionpos = pos++;
    }
    regionsByPosition.clear();
    for (SettingsRegion* region : regions)
        if (region)
            regionsByPosition.insert(region->regionpos, region);
}

void SettingsLayer::moveRegion(int from, int to)
{
    if (!regionsByPosition.contains(from))
        return;
    QList<SettingsRegion*> order = regionsByPosition.values();
    if (from < 0 || from >= order.size())
        return;
    if (to < 0 || to >= order.size())
        to = order.size() - 1;
    order.move(from, to);
    regionsByPosition.clear();
    for (int i = 0; i < order.size(); ++i) {
        order[i]->regionpos = i;
        regionsByPosition.insert(i, order[i]);
    }
}

void SettingsLayer::resetRegionCaches()
{
    for (SettingsRegion* region : regionsByPosition)
        if (region)
            RegionFactory::resetShapeCache(region);
}

bool SettingsLayer::isTransparent() const
{
    // Without an option list a layer counts as neither transparent nor opaque.
    bool found = false;
    return options && options->getDouble(OptionId::kLayerOpacity, 0, found) <= 0.0001;
}

bool SettingsLayer::isOpaque() const
{
    bool found = false;
    return options && options->getDouble(OptionId::kLayerOpacity, 0, found) >= 0.9999;
}
