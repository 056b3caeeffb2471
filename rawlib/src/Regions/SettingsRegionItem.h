#pragma once
// The graphics-item base of every region's editing item on the viewer, the one road by which an
// edit becomes an undoable settings change, and the posted request to delete a region.

#include "Asset/Asset.h"

#include <QEvent>
#include <QGraphicsItem>
#include <QMap>
#include <QString>

class OptionList;
class SettingsAsset;
class SettingsLayer;
class SettingsRegion;
class VersionAsset;

// Hooks into the viewer, which brings the image item and the tool bar.
namespace RegionViewer {
// Region tools of the image tool bar: circle, polygon, curve, brush.
enum CursorMode { CUR_CIRC = 7, CUR_POLY = 8, CUR_CURV = 9, CUR_BRUSH = 10 };
// Whether the item is the viewer's image item.
bool isImageItem(QGraphicsItem* item);
// Asks the viewer's image item to render again.
void scheduleChange(QGraphicsItem* imageItem);
// The tool bar's cursor mode.
int cursorMode();
bool isRegionCursorMode(int mode);
// The preference "/Preferences/wheelUpZoomsIn" (default true).
bool wheelUpZoomsIn();
}

class SettingsRegionItem : public QGraphicsItem
{
public:
    SettingsRegionItem(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                       SettingsRegion* region, int layerId, int layerPosition, int regionId, QGraphicsScene* scene,
                       QGraphicsItem* parent);
    ~SettingsRegionItem() override;

    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    virtual void myUpdate(SettingsRegion* region, SettingsLayer* layer);
    void scheduleChange();

    int layerId;
    int layerPosition;
    int regionId;
    DbID versionId;
    int regionType = 0;
    bool positionBeingSet = false;
    AssetPtr<VersionAsset> version;
    AssetPtr<SettingsAsset> settingsAsset;

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent*) override {}
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    // The region of the settings asset's current settings for this item's layer and region ids.
    SettingsRegion* lookUpRegion() const;
};

namespace CommandHelper {
// Posts the edited copies (region id -> copy, owned by the command) as a one-layer change set.
void postRegionsChange(const QMap<int, SettingsRegion*>& regions, OptionList* options, SettingsRegionItem& item,
                       QString text, bool schedule, bool difference);
}

// Asks the region manager to delete a region through its undoable path.
class DeleteRegionEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(QEvent::User + 65);
    DeleteRegionEvent(int layerPosition, int regionId)
        : QEvent(kType), layerPosition(layerPosition), regionId(regionId)
    {
    }
    int layerPosition;
    int regionId;
};

// The receiver of DeleteRegionEvent (the region manager); null while there is none.
QObject* regionManagerReceiver();
void setRegionManagerReceiver(QObject* receiver);
