#pragma once
// The thumbnail grid of the organize window: a graphics view over its own scene that shows the
// versions of one container through the thumbnail list model, in a grid or a one-row or
// one-column strip. Items exist only on and near the screen; the loaders fill them from their
// task threads under the item lock. Selection, keys, drag and drop, actions and menus change
// things through undoable commands.

#include "UI/Organize/AssetItemPositionInfo.h"
#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"
#include "Asset/NContainerAsset.h"
#include "Browser/SelectionList.h"
#include "Browser/SnooperHub.h"
#include "UI/Organize/ThumbController.h"
#include "UI/Organize/ThumbItem.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMap>
#include <QMultiMap>
#include <QMutex>
#include <QTimeLine>
#include <QTimer>

class FilterEntry;
class InsertionItem;
class LabelPopup;
class QMenu;
class StackItem;
class StarPopup;
class ThumbDataAsset;
class ThumbFilter;
class ThumbPathAsset;
class ThumbThumbAsset;
class ThumbView;
class ThumbZoomBar;
class UberWindow;
class QGraphicsSceneMouseEvent;

class ThumbScene : public QGraphicsScene
{
public:
    explicit ThumbScene(ThumbView* view);
    ThumbView* m_view;

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
};

// Moves and fades one item while the grid animates from one layout to the next.
class ThumbAnimationTweener
{
public:
    ThumbAnimationTweener(ThumbItem* item, QPointF from, QPointF to, double fromAlpha, double toAlpha)
        : m_item(item), m_from(from), m_to(to), m_fromAlpha(fromAlpha), m_toAlpha(toAlpha)
    {
    }
    void setStep(double t);
    ThumbItem* m_item;
    QPointF m_from, m_to;
    double m_fromAlpha, m_toAlpha;
};

// Asks the grid to place its items once, however many image sizes arrived meanwhile.
class PlaceEvent : public QEvent
{
public:
    PlaceEvent();
};
extern const int PlaceEventType;

class ThumbView : public QGraphicsView, public AssetRequestor, public SettingsSnooper
{
    Q_OBJECT
public:
    enum Mode { Grid = 0, HorizontalStrip = 1, VerticalStrip = 2 };

    explicit ThumbView(QWidget* parent = nullptr, UberWindow* window = nullptr);
    ~ThumbView() override;

    void setMode(Mode mode);
    Mode mode() const { return Mode(m_mode); }
    void setModeToggle(Mode mode, bool restore);
    void setThumbZoomBar(ThumbZoomBar* bar);
    void setupActions(bool) {}
    void setContainer(AssetPtr<NContainerAsset> container);
    ThumbFilter* thumbFilter() const { return m_filter ? m_filter : m_thumbFilter; }
    void activateThumb(HID hid, Qt::KeyboardModifiers modifiers);
    void ensureLastTouchedVisible() { m_ensureLastTouched = true; }

    // What the status bar's image count tells: every version of the shown container (the list
    // model's whole output list), those that pass its filter, and the visible selection. False
    // while the view has no list model. count() is the grid's cells, not these.
    bool imageCounts(int& total, int& shown, int& selected) const;
    // Whether the grid lists the version (it passes the filter of the shown container).
    bool listsVersion(const DbID& version) const;

    // Layout and positions.
    int count() const { return m_positions.size(); }
    QRectF rectOfIndex(int i);
    QRectF rectOfIndexInGridStrip(int i) const;
    QRectF calRectOfIndex(int i);
    QRectF prevRectOfIndex(int i);
    QRectF rectOf(HID hid);
    QRectF prevRectOf(HID hid);
    QPointF positionOf(HID hid) { return rectOf(hid).topLeft(); }
    QPointF prevPositionOf(HID hid) { return prevRectOf(hid).topLeft(); }
    QPointF positionOfIndex(int i) { return rectOfIndex(i).topLeft(); }
    QPointF prevPositionOfIndex(int i) { return prevRectOfIndex(i).topLeft(); }
    bool positionInfoOfIndex(AssetItemPositionInfo& info, int i);
    void refreshPositionInfoOfThumbItem(ThumbItem* item);
    int indexAtPoint(QPointF pt);
    HID hidAt(int i) const { return m_hids.at(i); }
    const FilterEntry& entryOf(HID hid) const;
    void updateSceneRect();
    void setupSizes();
    void updateSplitter();
    QList<SelectionRecord> screenOrder(const QList<SelectionRecord>& records) const;
    QSizeF templateSize() const { return m_templateItem.boundingRect().size(); }

    // Placement.
    void placeItems(bool followup);
    ThumbItem* addToScene(HID hid);
    void updateStackItems();
    StackItem* addStackToScene(DbID stack);
    void selectSpecialVersions();
    void deselectAll();
    void selectHid(HID hid);
    void animateItems();

    // Menus and stacks.
    void setupVItemMenu(QMenu& menu);
    void setupMenu(QMenu&) {}
    void toggleStack(DbID stack);
    // The selective import of actions 92 and 93 with the action selection.
    void importSelectedFiles(SelectionList& selection, int action);

    // Observed settings changes.
    void snoopedSettingsChanged(const AssetPtr<SettingsAsset>& sa, const AssetPtr<VersionAsset>& va,
                                Settings* s) override;
    void snoopedSettingsChanged(const QList<DbID>& versions, Settings* changes) override;
    void snoopedVersionsMastersDirty(const QList<DbID>& versions) override;

    // ---- members (the Parts' names) ----
    SelectionList m_selection;
    SelectionList* m_workingSelection = nullptr;
    ThumbScene m_scene;
    AssetPtr<ThumbDataAsset> m_dataAsset;
    AssetPtr<ThumbThumbAsset> m_thumbAsset;
    AssetPtr<ThumbPathAsset> m_pathAsset;
    // Guards m_items against the loaders' task threads; painting takes it too.
    QMutex m_itemLock;
    ThumbFilter* m_filter = nullptr;
    // The model the slideshow reads when the view has none of its own (set by the organize window).
    ThumbFilter* m_thumbFilter = nullptr;
    AssetPtr<NContainerAsset> m_container;
    ThumbController m_controller;
    ThumbItem m_templateItem;
    InsertionItem* m_insertionItem = nullptr;
    int m_insertionIndex = 0;
    ThumbZoomBar* m_zoomBar = nullptr;
    bool m_ensureLastTouched = false;
    int m_zoomAnchor = -1;
    int m_mode = -1;
    int m_savedMode = -1;
    quint32 m_columns = 1;
    quint32 m_prevColumns = 1;
    int m_splitterOrientation = Qt::Horizontal;
    bool m_sizeUnlocked = false;
    bool m_resizing = true;
    bool m_placeEventAllowed = true;
    QObject* m_splitterHandle0 = nullptr;
    QObject* m_splitterHandle1 = nullptr;
    double m_margin = 3.0;
    QRectF m_visibleRect{0, 0, 0, 0};
    QRectF m_preloadRect{0, 0, 0, 0};
    QTransform m_lastViewportTransform;
    QRectF m_lastSceneRect{0, 0, 0, 0};
    QTimer m_followupTimer;
    QTimer m_watcherTimer;
    UberWindow* m_uberWindow;
    bool m_animate = true;
    bool m_clearing = false;
    bool m_reassignPending = false;
    QTimeLine m_timeLine;
    QList<ThumbAnimationTweener*> m_tweeners;
    QList<ThumbItem*> m_leavingItems;
    LabelPopup* m_labelPopup = nullptr;
    StarPopup* m_starPopup = nullptr;
    int m_thumbSize = 95;
    QList<HID> m_specialVersions;
    HID m_specialHot;
    HID m_contextHid;
    DbID m_contextVersion;
    QMenu* m_sendToBatchMenu = nullptr;
    QMenu* m_sendToPrintMenu = nullptr;

    QList<int> m_positions, m_prevPositions;
    QList<HID> m_hids, m_prevHids;
    QMap<HID, int> m_indexOfHid, m_prevIndexOfHid;
    QMap<HID, AssetItemPositionInfo> m_positionInfo;
    QMultiMap<DbID, HID> m_stackMembers;
    QMap<HID, DbID> m_stackOfHid, m_prevStackOfHid;
    QMap<DbID, int> m_stackFirstIndex, m_prevStackFirstIndex;
    QMap<DbID, HID> m_stackTopHid;
    QMap<HID, ThumbItem*> m_items;
    QMap<DbID, StackItem*> m_stackItems;

signals:
    // The loaders filled items in: the scene is refreshed on the GUI thread.
    void doSceneUpdate();
    void thumbPositionsChanged();

public slots:
    void thumbSelected(HID hid, bool selected);
    bool thumbFeatureSelected(HID hid, ThumbController::Features feature, QGraphicsSceneMouseEvent* event);
    void handleSelectionChange(QList<SelectionRecord>& added, QList<SelectionRecord>& removed,
                               QList<SelectionRecord>& changed);
    void selectAll();
    void selectNone();
    void selectNext();
    void selectPrevious();
    void updatePositionInfo();
    void assignPositions();
    void setStep(qreal step);
    void animationComplete(bool restarting);
    void animationComplete() { animationComplete(false); }
    void doFollowupPlacement() { placeItems(true); }
    void thumbSizeChanged() { setupSizes(); }
    void zoomChanged(int size);
    void updateScene();
    void positionZoomBar();
    void updateWatcher();
    void actionTriggered(bool state);
    void doSendToBatch(QAction* act);
    void doSendToPrint(QAction* act);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override { QGraphicsView::paintEvent(event); }
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class ThumbViewTest;
    QMargins ensureMargins() const;
    bool differentCells(const QRectF& a, const QRectF& b) const;
    bool selected(HID hid) const;
    void moveTo(int g, int d, int start, Qt::KeyboardModifiers mods);
    void dragNeighbours(int G, DbID& prev, DbID& next, DbID& prevStack, DbID& nextStack) const;
    void computeNewPosition(AssetItemPositionInfo& info, int k);
    void removeVersions(SelectionList& actionSelection, int masters, int derived, const QList<DbID>& ids);
    void writeXmp(SelectionList& actionSelection, int action);
    void showMasterLocation(SelectionList& actionSelection);
    void mergeMetadata(const QList<DbID>& ids);
    void runHdr(const QList<DbID>& ids, int action);
};
