#pragma once
// The organize window's image viewer: one image viewport per shown version. So far only what
// its viewports use: the announcements every viewport hears, the layout and move calls, and
// the list of viewports. The view itself comes with the thumbnail grid and multi-image viewer.

#include "AssetRequestor.h"

#include <QGraphicsView>
#include <QList>
#include <QPointF>

class ImageViewportItem;
class UberWindow;
class ViewportItem;

class MultiImageView : public QGraphicsView, public AssetRequestor
{
    Q_OBJECT
public:
    MultiImageView(QWidget* parent, UberWindow* window);
    ~MultiImageView() override;

    // The shown viewports in display order.
    const QList<ImageViewportItem*>& viewportItems() const { return m_viewportItems; }

Q_SIGNALS:
    void viewportPosChanged(float dx, float dy);
    void viewportZoomChanged(int zoomLevel);
    void viewportCenterChanged(QPointF pos, int zoomLevel);
    void viewportToggleFitZoom(bool bNewFit, int nPrevZoom);
    void viewportSetToggleState(int nFlag, bool bFit, bool bOneToOne);
    void sliderChangedByUser();

public Q_SLOTS:
    void positionItems();
    void viewportMoved(ViewportItem* viewport);

protected:
    QList<ImageViewportItem*> m_viewportItems;
};
