#pragma once
// The organize window's image viewer: one image viewport per shown version, the hot one alone
// or several selected ones side by side in a grid. It lays them out with a short animation,
// keeps a zoom and centre per version, binds the zoom slider to the hot version's viewport,
// sets the cursor for the current tool, and makes a click on another image the hot one.

#include "Asset/AssetRequestor.h"
#include "Catalogue/DbID.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Asset/VersionAsset.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointF>
#include <QTimeLine>

class ImageViewportItem;
class MultiImageView;
class QGraphicsSimpleTextItem;
class QMenu;
class SelectionList;
class UberWindow;
class ViewportAnimationTweener;
class ViewportItem;

// The topmost item whose shape holds the point; null for none.
QGraphicsItem* itemAt(QGraphicsScene* scene, const QPointF& pos);

class MIVGraphicsScene : public QGraphicsScene
{
public:
    explicit MIVGraphicsScene(MultiImageView* view);
    MultiImageView* m_view;

protected:
    bool event(QEvent* event) override;
};

class MultiImageView : public QGraphicsView, public AssetRequestor
{
    Q_OBJECT
    Q_INTERFACES(AssetRequestor)
public:
    MultiImageView(QWidget* parent, UberWindow* window);
    ~MultiImageView() override;

    // The shown viewports in display order.
    const QList<ImageViewportItem*>& viewportItems() const { return m_viewportItems; }
    void setSelectionList(SelectionList* list);
    SelectionList* selectionList() const { return m_selection; }
    bool addImage(const AssetPtr<VersionAsset>& version);
    void connectZoomToolbar();
    void doCursor(int mode);
    void setupActions(bool on);
    bool isMulti() const { return m_multi; }
    QGraphicsSimpleTextItem* overflowLabel() const { return m_label; }
    ImageViewportItem* toolbarViewport() const { return m_toolbarViewport; }
    const QMap<DbID, QPair<int, QPointF>>& savedPositions() const { return m_savedPositions; }

    // The grid of viewports for n images of mean aspect g in W x H: rows and columns.
    static void chooseGrid(int n, double g, double W, double H, int& rows, int& columns);
    // The viewports' rectangles, in display order, for n images of mean aspect g in W x H.
    static QList<QRectF> layoutCells(int n, double g, double W, double H);

    static QMap<int, QCursor> s_cursors;

Q_SIGNALS:
    void viewportPosChanged(float dx, float dy);
    void viewportZoomChanged(int zoomLevel);
    void viewportCenterChanged(QPointF pos, int zoomLevel);
    void viewportToggleFitZoom(bool bNewFit, int nPrevZoom);
    void viewportSetToggleState(int nFlag, bool bFit, bool bOneToOne);
    void sliderChangedByUser();

public Q_SLOTS:
    void doMulti(bool on);
    void selectedChanged();
    void doLayout() {}
    void setZoomToolbar(DorrinToolBar* bar);
    void setupMenu(QMenu&) {}
    void positionItems();
    void cursorChange(DorrinToolBar::cursorModes eMode);
    void viewportMoved(ViewportItem* viewport);
    void guiSettingsChanged();

protected Q_SLOTS:
    void animationDone();
    void updateItems(bool saveOffPositions = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    MIVGraphicsScene m_scene;
    QList<ImageViewportItem*> m_viewportItems;
    SelectionList* m_selection = nullptr;
    QTimeLine m_timeLine;
    QList<ViewportAnimationTweener*> m_tweeners;
    QList<ImageViewportItem*> m_newViewports;
    UberWindow* m_window;
    DorrinToolBar* m_zoomToolbar = nullptr;
    ImageViewportItem* m_toolbarViewport = nullptr;
    bool m_multi = false;
    QGraphicsSimpleTextItem* m_label = nullptr;
    QMap<DbID, QPair<int, QPointF>> m_savedPositions;
    int m_lastZoom = -20;
    QPointF m_lastCenter;

private:
    static DbID versionOf(ImageViewportItem* viewport);
    void forget(ImageViewportItem* viewport);
};
