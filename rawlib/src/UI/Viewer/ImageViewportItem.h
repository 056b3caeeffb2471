#pragma once
// A viewport whose inner scene holds one image item: zooms in 17 fixed steps, fits the image,
// toggles between fit and 1:1, keeps the image inside while panning, follows the orientation
// and synchronises with the other viewports of a multi-image view.

#include "UI/Viewer/ViewportItem.h"

#include <QList>

class ImageItem;

class ImageViewportItem : public ViewportItem
{
    Q_OBJECT
public:
    struct ZoomValues
    {
        ZoomValues();
        QList<double> values;
        int offset = 10;
    };

    explicit ImageViewportItem(QGraphicsItem* parent = nullptr);
    ~ImageViewportItem() override;

    static const QList<double>* zoomValues();
    void setImageItem(ImageItem* item);
    ImageItem* imageItem() const { return m_image; }
    void showHack();
    bool fitToScreen() const { return m_fit; }
    void setFitToScreen(bool on) { m_fit = on; }
    double imageAspectRatio() const;
    void setZoomIndexFit();
    double zoomF(int index) const;
    void savePrevState();
    bool mouseWheelZooms() const override;
    void setSize(QSizeF size) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // State read by the image item and the tests.
    int zoomIndex() const { return m_zoomIndex; }
    int minimumZoomIndex() const { return m_minZoom; }
    int maximumZoomIndex() const { return m_maxZoom; }
    bool oneToOne() const { return m_oneToOne; }
    bool isReady() const { return m_ready; }
    double rotation() const { return m_rotation; }
    bool noWaitPaint = false;
    bool refitPending = false;
    // The fit factor for the current size and rotation, and its step.
    double fitFactor() const;
    int fitStep() const;

Q_SIGNALS:
    void zoomIndexChanged(int index);
    void zoomLevelsChanged(int min, int max);

public Q_SLOTS:
    void pushZoom();
    void setZoomIndex(int index, bool animate = true);
    void toggleZoomOneToOne();
    void setZoomOneToOne();
    void toggleZoomFit();
    void setZoomFit();
    void incrementZoom();
    void decrementZoom();
    void doViewportPosChanged(float dx, float dy);
    void doViewportZoomChanged(int zoomLevel);
    void doViewportCenterChanged(QPointF pos, int zoomLevel);
    void imageGeometryChanged();
    void imageOrientationChanged(int autoRotation);
    void doViewportToggleFitZoom(bool bNewFit, int nPrevZoom);
    void doViewportSetToggleState(int nFlag, bool bFit, bool bOneToOne);
    void doSliderChangedByUser();

protected Q_SLOTS:
    void updateTransform(qreal step) override;
    void animationDone() override;
    void sliderMoved(int index);
    void sliderValueChanged(int index);

protected:
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void viewportChanged() override;

private:
    static bool animatePreference();
    void announceToggleState(int flags);
    void updateMinimum(double f);
    QRectF imageRect() const;

    QRectF m_lastFit{0, 0, 0, 0};
    ImageItem* m_image = nullptr;
    bool m_fit = false;
    bool m_oneToOne = false;
    bool m_ready = false;
    bool m_lastToggleOneToOne = false;
    const QList<double>* m_zoomValues;
    int m_prevToggle = 0;
    int m_minZoom = -10;
    int m_maxZoom = 6;
    int m_zoomIndex = 0;
    int m_prevZoom = 0;
    int m_announced = 99;
    bool m_signalGuard = false;
    bool m_sliderGuard = false;
    double m_rotation = 0;
    bool m_initialFit = true;
    bool m_zoomBeforeSize = false;
    QPointF m_anchor;
    bool m_anchorFromDoubleClick = false;
};

// Moves and resizes one viewport step by step while a multi-image view animates its layout.
class ViewportAnimationTweener : public QObject
{
    Q_OBJECT
public:
    ViewportAnimationTweener(ViewportItem* target, QPointF startPos, QSizeF startSize, QPointF endPos,
                             QSizeF endSize, QObject* parent = nullptr);
public Q_SLOTS:
    void setStep(qreal step);

private:
    ViewportItem* m_target;
    QPointF m_startPos;
    QSizeF m_startSize;
    QPointF m_endPos;
    QSizeF m_endSize;
};
