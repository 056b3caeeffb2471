/*
 * Connects a region's editing item on the viewer with the settings it edits. The item keeps ids
 * instead of a region pointer and looks the region up when needed. An edit goes the other way:
 * edited copies are wrapped in a one-layer Settings, pushed as a command, and the image item is
 * then asked to render if the caller wants it. The delete receiver is one pointer shared by the
 * whole program.
 */
#include "Regions/SettingsRegionItem.h"

#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPointer>

SettingsRegionItem::SettingsRegionItem(const AssetPtr<VersionAsset>& v, const AssetPtr<SettingsAsset>& s,
                                       SettingsRegion*, int lid, int lpos, int rid, QGraphicsScene*,
                                       QGraphicsItem* parent)
    : QGraphicsItem(parent), layerId(lid), layerPosition(lpos), regionId(rid),
      versionId(v.isNull() ? DbID() : v->dbId()), version(v), settingsAsset(s)
{
    setFlags(ItemIsMovable | ItemIsFocusable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
}

SettingsRegionItem::~SettingsRegionItem() = default;

QVariant SettingsRegionItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt accepts a scene event filter only between items of the same scene, so the item waits
    // until it has entered one before it starts watching its parent.
    if (change == ItemSceneHasChanged && parentItem()) {
        if (scene())
            installSceneEventFilter(parentItem());
        else
            removeSceneEventFilter(parentItem());
    }
    return QGraphicsItem::itemChange(change, value);
}

void SettingsRegionItem::myUpdate(SettingsRegion*, SettingsLayer* layer)
{
    // A null layer keeps the old ids and only repaints.
    if (layer) {
        layerId = layer->layerId;
        layerPosition = layer->layerPos;
    }
    update();
}

void SettingsRegionItem::scheduleChange()
{
    // The image item is expected two levels up. With any other parentage the request is silently
    // dropped.
    QGraphicsItem* parent = parentItem();
    QGraphicsItem* grand = parent ? parent->parentItem() : nullptr;
    if (grand && RegionViewer::isImageItem(grand))
        RegionViewer::scheduleChange(grand);
}

SettingsRegion* SettingsRegionItem::lookUpRegion() const
{
    if (settingsAsset.isNull())
        return nullptr;
    // Searched anew on each call, so a region that has gone from the settings gives null instead
    // of a dangling pointer.
    SettingsLayer* layer = settingsAsset->settings.layerByID(layerId);
    return layer ? layer->regions.value(regionId, nullptr) : nullptr;
}

namespace CommandHelper {
void postRegionsChange(const QMap<int, SettingsRegion*>& regions, OptionList* options, SettingsRegionItem& item,
                       QString text, bool schedule, bool /*difference: the settings model keeps no such mark*/)
{
    auto* layer = new SettingsLayer(options, regions);
    // The ids tell which layer the change set is meant for, as it holds this one layer only.
    layer->layerId = item.layerId;
    layer->layerPos = item.layerPosition;
    layer->currentRegion = item.regionId;
    auto* settings = new Settings(false);
    settings->addLayer(layer);
    auto* cmd = new SettingsChangedCmd(QList<DbID>() << item.versionId, settings, text, QStringList());
    Commander::instance()->push(cmd);
    if (schedule)
        item.scheduleChange();
}
}

namespace {
// A QPointer turns null by itself when the receiver is destroyed.
QPointer<QObject> s_regionManager;
}

QObject* regionManagerReceiver() { return s_regionManager.data(); }
void setRegionManagerReceiver(QObject* receiver) { s_regionManager = receiver; }

namespace RegionViewer {
// Relies on the four region modes being consecutive, 7 to 10; a new tool must extend the range.
bool isRegionCursorMode(int mode) { return mode >= CUR_CIRC && mode <= CUR_BRUSH; }

bool wheelUpZoomsIn()
{
    if (!globals)
        return true;
    return lmv::readFlag(globals->settings, QStringLiteral("/Preferences/wheelUpZoomsIn"), true);
}
}
