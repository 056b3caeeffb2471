// The region items of the image item: the surface they sit on, their synchronisation with
// settings notices, their visibility by cursor mode and the routing of their events.
#include "UI/Viewer/ImageItem.h"

#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Regions/SettingsRegionItem.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QGraphicsScene>

namespace {
// Reaches an item's own event handling without passing the scene's filters again.
struct EventAccess : QGraphicsItem
{
    // Keeps one graphics item for each region of the current layer, all children of a surface that
    // carries the tile stack's transform. A settings notice arrives in two passes: the one before
    // the change removes items of deleted regions and layers, the one after it creates, rebuilds
    // and updates items. The cursor mode then decides which items show, how high the brush lies
    // and, through the scene event filter, whether an event goes to the region, the brush or the
    // image item.
    static bool send(QGraphicsItem* item, QEvent* event) { return static_cast<EventAccess*>(item)->sceneEvent(event); }
    // prepareGeometryChange is protected in QGraphicsItem, hence the way through this struct.
    static void announce(QGraphicsItem* item) { static_cast<EventAccess*>(item)->prepareGeometryChange(); }
};
bool isRegionMode(int mode) { return mode >= DorrinToolBar::CUR_CIRC && mode <= DorrinToolBar::CUR_BRUSH; }
}

void ImageItem::updateSurface()
{
    if (version().isNull())
        return;
    AssetPtr<TileStack> s = version()->tileStack(0, !isUncropped());
    if (s.isNull())
        return;
    const QSize size = s->size();
    // The surface takes the stack's size and transform, so region coordinates stay the same
    // whatever the crop state; clickRegion maps clicks back through this transform.
    regionSurface()->setGeometry(QRectF(0, 0, size.width(), size.height()));
    regionSurface()->setTransform(s->transform());
}

// Leaves m_regionItems alone: the caller has to take the item out of its map or replace the entry,
// or a dangling pointer stays there.
void ImageItem::deleteRegionItem(SettingsRegionItem* item)
{
    EventAccess::announce(item);
    if (item->scene())
        item->scene()->removeItem(item);
    delete item;
}

void ImageItem::cleanupRegions()
{
    for (auto* inner : qAsConst(m_regionItems)) {
        for (SettingsRegionItem* item : qAsConst(*inner))
            deleteRegionItem(item);
        delete inner;
    }
    m_regionItems.clear();
    // -1 means that no layer has items, so the next change that names a layer counts as a switch.
    m_regionLayer = -1;
}

SettingsRegionItem* ImageItem::makeRegionItem(SettingsRegion* region, int layerId, int layerPos, int id,
                                              const AssetPtr<SettingsAsset>& settingsAsset)
{
    SettingsRegionItem* item =
        region->createGraphicsItem(version(), settingsAsset, layerId, layerPos, id, scene(), regionSurface());
    if (item) {
        // Qt installs scene event filters only on items that are in a scene, and the parent brings
        // the item into one, so this comes first. A region may yield no item, and null is then
        // passed on.
        if (item->parentItem() != regionSurface())
            item->setParentItem(regionSurface());
        item->installSceneEventFilter(this);
    }
    return item;
}

// Called once with before set and once without. Deletions belong to the first pass, creation and
// updates to the second.
void ImageItem::updateRegions(const AssetPtr<VersionAsset>&, const AssetPtr<SettingsAsset>& settingsAsset,
                              Settings* change, bool before)
{
    if (settingsAsset.isNull() || !change)
        return;
    AutoUser user;
    settingsAsset->waitBlock(user);
    // A switch to another layer drops all items. The first pass stores -1, so the second sees a
    // difference again and records the new layer. A curLayer of -1 in the change leaves the items
    // as they are.
    if (change->curLayer != -1 && change->curLayer != m_regionLayer) {
        cleanupRegions();
        m_regionLayer = before ? -1 : change->curLayer;
    }
    const int current = settingsAsset->settings.curLayer;
    const int mode = DorrinToolBar::currentMode();
    for (auto it = change->layers.cbegin(); it != change->layers.cend(); ++it) {
        SettingsLayer* L = it.value();
        if (it.key() != current)
            continue;
        if (before) {
            // take removes the entry from the map before the item is deleted.
            if (auto* inner = m_regionItems.value(it.key(), nullptr))
                for (int id : qAsConst(L->deletedRegions))
                    if (SettingsRegionItem* item = inner->take(id))
                        deleteRegionItem(item);
            continue;
        }
        // A reference into the outer map, so the assignment below stores the new inner map there.
        auto*& inner = m_regionItems[it.key()];
        if (!inner)
            inner = new QMap<int, SettingsRegionItem*>;
        SettingsLayer* full = settingsAsset->settings.layerByID(it.key());
        for (auto r = L->regions.cbegin(); r != L->regions.cend(); ++r) {
            const int e = r.key();
            SettingsRegion* R = r.value();
            // The change may name a region that the settings no longer hold; such a region gets no
            // item.
            if (!full || !full->regions.contains(e) || !R)
                continue;
            SettingsRegionItem* item = inner->value(e, nullptr);
            if (!item)
                item = makeRegionItem(R, it.key(), L->layerPos, e, settingsAsset);
            // An id can come back with another kind of region: numberRegion hands out the highest
            // id plus one, so when region 3 was the last and is deleted, the next one is 3 again.
            // Its item must then be rebuilt.
            if (item && item->regionType != int(R->type())) {
                deleteRegionItem(item);
                item = makeRegionItem(R, it.key(), L->layerPos, e, settingsAsset);
            }
            if (!item) {
                // Also clears the pointer to an item deleted just above when no replacement could
                // be made.
                inner->remove(e);
                continue;
            }
            inner->insert(e, item);
            if (item->regionType == SettingsRegion::Brush && mode == DorrinToolBar::CUR_BRUSH)
                item->setZValue(10000);
            item->setVisible(isRegionMode(mode) && L->enabled());
            item->myUpdate(R, L);
        }
    }
    if (before) {
        for (int i = change->delLayers.size() - 1; i >= 0; --i) {
            // Deleted layers are cleared whether or not they are the current one.
            auto* inner = m_regionItems.take(change->delLayers.at(i));
            if (!inner)
                continue;
            for (SettingsRegionItem* item : qAsConst(*inner))
                deleteRegionItem(item);
            delete inner;
        }
    }
}

QGraphicsItem* ImageItem::getBrushItem() const
{
    for (QGraphicsItem* c : regionSurface()->childItems()) {
        auto* item = dynamic_cast<SettingsRegionItem*>(c);
        if (item && item->regionType == SettingsRegion::Brush)
            return item;
    }
    return nullptr;
}

void ImageItem::hideRegions()
{
    for (QGraphicsItem* c : regionSurface()->childItems())
        if (dynamic_cast<SettingsRegionItem*>(c))
            c->hide();
}

// With no layer, or a disabled one, the items keep the visibility they have.
void ImageItem::showRegions()
{
    if (version().isNull())
        return;
    AutoUser user;
    version()->waitBlock(user);
    AssetPtr<SettingsAsset> s = version()->settingsAsset();
    if (s.isNull() || s->waitBlock(user) != 0)
        return;
    SettingsLayer* layer = s->settings.layerByID(s->settings.curLayer);
    if (!layer || !layer->enabled())
        return;
    for (QGraphicsItem* c : regionSurface()->childItems())
        if (dynamic_cast<SettingsRegionItem*>(c))
            c->show();
}

void ImageItem::cursorModeChanged(DorrinToolBar::cursorModes mode)
{
    if (QGraphicsItem* brush = getBrushItem()) {
        if (mode == DorrinToolBar::CUR_BRUSH) {
            // Qt offers events to the topmost item first, so in brush mode the brush must lie
            // above the other regions, and in any other mode below them, where it doesn't cover
            // their handles.
            brush->setZValue(10000);
            showRegions();
            update();
            return;
        }
        brush->setZValue(-10000);
    }
    if (isRegionMode(mode))
        showRegions();
    else
        hideRegions();
    update();
}

// True ends the delivery, false lets the watched item handle the event. Outside the region modes
// the image item takes it. In brush mode the brush gets the events of all regions. In the other
// region modes the brush's own events go to the image item, so a click there can still add a
// shape.
bool ImageItem::sceneEventFilter(QGraphicsItem* watched, QEvent* event)
{
    if (!dynamic_cast<SettingsRegionItem*>(watched))
        return QGraphicsItem::sceneEventFilter(watched, event);
    const int mode = DorrinToolBar::currentMode();
    if (!isRegionMode(mode))
        return sceneEvent(event);
    QGraphicsItem* brush = getBrushItem();
    if (!brush)
        return QGraphicsItem::sceneEventFilter(watched, event);
    if (mode == DorrinToolBar::CUR_BRUSH)
        return EventAccess::send(brush, event);
    if (watched == brush)
        return sceneEvent(event);
    return false;
}

// Hooks of the region items into the viewer.
namespace RegionViewer {
bool isImageItem(QGraphicsItem* item) { return item && item->type() == ImageItem::Type; }
// Items of another type, and null, are ignored.
void scheduleChange(QGraphicsItem* item)
{
    if (isImageItem(item))
        static_cast<ImageItem*>(item)->scheduleChange();
}
}
