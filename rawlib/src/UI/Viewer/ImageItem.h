/*
 * Ties one version's assets to what is on screen. setImage waits for the assets and registers the
 * item with them; from then on, asset callbacks and settings changes update the private state
 * between startUpdateImageParameters and updateImageParameters, which tell the viewport and the
 * view image what differs. paint draws the view image's frame and answers the ready wait
 * assetWantsToChange may have kept, so that one change is shown before the next is let through.
 * Tool overlays and the region surface are items of their own, created by this one.
 */
#pragma once
// The graphics item that shows the processed image of one version from its view image's
// frames, follows the version's settings, orientation and crop, hosts the region items and
// turns clicks of the click tools into undoable settings changes.

#include "Asset/AssetRequestor.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Browser/SnooperHub.h"

#include <QGraphicsItem>
#include <QMap>
#include <QObject>
#include <QTransform>
#include <QVariant>

class ArgyllCameraProfiler;
class CroppingItem;
class ImageViewportItem;
class QTimer;
class RedeyeItem;
class SettingsRegion;
class SettingsRegionItem;
class StraightenTool;
class ViewImage;
class VersionAsset;

// The parent of the region items; maps unprocessed-image coordinates onto the image item.
class RegionSurfaceItem : public QGraphicsItem
{
public:
    explicit RegionSurfaceItem(QGraphicsItem* parent);
    QRectF boundingRect() const override { return m_geometry; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    // Ignores a rectangle equal to the current one within rounding, so repeated updates do not
    // disturb the scene.
    void setGeometry(const QRectF& rect);

private:
    QRectF m_geometry{0, 0, 0, 0};
};

class ImageItem : public QObject, public QGraphicsItem, public AssetRequestor, public SettingsSnooper
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem AssetRequestor)
public:
    enum Properties { Property0 = 0, Property1 = 1 };
    // A number of its own above UserType, which together with type() lets qgraphicsitem_cast
    // recognise the item.
    enum { Type = UserType + 4120 };
    class Private;

    ImageItem();
    ~ImageItem() override;

    int type() const override { return Type; }
    // Blocks until the needed assets have loaded; false means that one was missing or failed.
    bool setImage(const AssetPtr<VersionAsset>& version);
    const AssetPtr<VersionAsset>& version() const;
    // An inactive item no longer hears of changes to its version; switching back on makes the view
    // image update.
    void setActive(bool active);
    void setAnimationMode(bool on);
    void setImageViewportItem(ImageViewportItem* viewport);
    void viewportChanged(const QSize& size, const QTransform& transform);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Opens a change of size, orientation, rotation or crop state; updateImageParameters closes it
    // and repaints where something differs.
    void startUpdateImageParameters();
    void updateImageParameters();
    QVariant property(Properties index) const;
    void setProperty(Properties index, QVariant value);
    // Asks for a sendChange after a short pause; further calls during the pause start it afresh.
    void scheduleChange();
    ViewImage* viewImage() const;
    // (-1, -1) while there is no version or no tile stack to read it from.
    QSize imageSize() const;
    int orientation() const;
    bool isUncropped() const;
    // False from a change of the version's asset until the next full paint.
    bool paintedSinceChange() const;

    // The tool overlays, each present only while its tool is on.
    CroppingItem* cropFrame() const { return m_cropFrame; }
    RedeyeItem* redeyeMarks() const { return m_redeyeMarks; }
    StraightenTool* straightenLine() const { return m_straightenLine; }
    // The camera profiler of the profiling menu, null outside profiler mode; the item takes
    // ownership of a replacement and deletes the one it had.
    ArgyllCameraProfiler* profiler() const;
    void setProfiler(ArgyllCameraProfiler* profiler);

    void assetComplete(const BaseAssetPtr& asset, int error) override;
    void assetChanged(const BaseAssetPtr& asset) override;
    // May keep the wait beyond the call, so it must stay valid until this item has submitted
    // Ready.
    void assetWantsToChange(const BaseAssetPtr& asset, ReadyWait* wait) override;
    void settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>& version,
                         Settings* change, bool before) override;
    // Wraps the single version in a list for the overload below; a null version is ignored.
    void snoopedSettingsChanged(const AssetPtr<SettingsAsset>&, const AssetPtr<VersionAsset>& version,
                                Settings* change) override;
    void snoopedSettingsChanged(const QList<DbID>& versions, Settings* change) override;
    void snoopedVersionsMastersDirty(const QList<DbID>&) override {}

    // Regions.
    void updateSurface();
    void updateRegions(const AssetPtr<VersionAsset>& version, const AssetPtr<SettingsAsset>& settingsAsset,
                       Settings* change, bool before);
    void cleanupRegions();
    virtual QGraphicsItem* getBrushItem() const;
    virtual void hideRegions();
    virtual void showRegions();
    RegionSurfaceItem* regionSurface() const;
    const QMap<int, QMap<int, SettingsRegionItem*>*>& regionItems() const { return m_regionItems; }
    int regionLayer() const { return m_regionLayer; }

    // Sampling of the click tools: averages of the (n + 1) x (n + 1) spot at a step.
    void sampleSpot(QPointF position, int step, float& r, float& g, float& b, int* count = nullptr);

public Q_SLOTS:
    void doRepaint();
    void actionTriggered(bool) {}
    void cropToolEnabled(bool enabled);
    void redeyeToolEnable(bool enabled);
    void straightenToolEnabled(bool enabled);
    // Announces changed settings at once, where scheduleChange gathers several calls into one.
    void sendChange();
    void cursorModeChanged(DorrinToolBar::cursorModes eMode);
    void guiSettingsChanged();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

private:
    // Adds the item to the version, its settings and its master as far as they exist;
    // removeVersionAsset is the counterpart and must see the same version.
    void addVersionAsset(const AssetPtr<VersionAsset>& version);
    void removeVersionAsset(const AssetPtr<VersionAsset>& version);
    void deleteRegionItem(SettingsRegionItem* item);
    SettingsRegionItem* makeRegionItem(SettingsRegion* region, int layerId, int layerPos, int id,
                                       const AssetPtr<SettingsAsset>& settingsAsset);
    bool clickWhiteBalance(QGraphicsSceneMouseEvent* event);
    bool clickCurvesPoint(QGraphicsSceneMouseEvent* event, int mode);
    bool clickRegion(QGraphicsSceneMouseEvent* event, int mode);
    void readSizeFromStack();
    // Reads the current toolbar mode; with a new version the overlay of that mode is rebuilt,
    // otherwise it is kept.
    void createToolOverlay(bool newVersion);

    // Owned by the item and null while there is no overlay; the code tests these pointers to tell
    // whether a tool is on.
    CroppingItem* m_cropFrame = nullptr;
    RedeyeItem* m_redeyeMarks = nullptr;
    StraightenTool* m_straightenLine = nullptr;
    // Created in the constructor and deleted as the last step of the destructor.
    Private* d;
    // The inner maps are held by pointer, so a copy of the outer map would share them.
    QMap<int, QMap<int, SettingsRegionItem*>*> m_regionItems;
    int m_regionLayer = -1;
    // Single-shot; set to null in the destructor, which is why scheduleChange tests it.
    QTimer* m_changeTimer;
};
