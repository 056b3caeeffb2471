// Before and after side by side: two single views of the same document, the original on the
// left and the corrected rendering on the right, kept at the same zoom and region. The left view
// is steered; the right one follows it (and the left follows a hand drag in the right). Each half
// names itself, "Before" and "After", in its top left corner.
#pragma once

#include "AbstractImageArea.h"

#include <QWidget>

class SingleImageArea;

class DoubleImageArea : public QWidget, public AbstractImageArea {
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)
public:
    explicit DoubleImageArea(QWidget* parent = nullptr);

    QRectF shownRegion() const override;
    float zoom() const override;
    ZoomMode zoomMode() const override;
    DisplayMode displayMode() const override { return PreviewSlider; }
    void setCenterOn(const QPointF& point) override;
    void addSFBLayer() override;
    void removeSFBLayer() override;
    void addFDLayer() override;
    void removeFDLayer() override;
    QRect regionLimitedToMaxZoom(const QRect& rect) override;
    void addImagePointSelectionLayer(ImagePointSelectionModel* model) override;
    void removeImagePointSelectionLayer() override;
    void setImageModel(ImageModel* model) override;
    ImageModel* imageModel() const override;
    void setSFBFacesModel(SFBFacesModel* model) override;
    SFBFacesModel* sfbFacesModel() const override;
    void enableWheelEvents(bool enabled) override;

    SingleImageArea* leftView() const { return m_left; }
    SingleImageArea* rightView() const { return m_right; }

signals:
    void shownRegionChanged(const QRectF& imageRegion) override;
    void zoomChanged(float zoom) override;
    void zoomModeChanged(AbstractImageArea::ZoomMode mode) override;
    void sliderPositionChanged(double pos) override;

public slots:
    void setShownRegion(const QRectF& imageRegion) override;
    void setZoom(float zoom, QPoint viewAnchor) override;
    void setZoom(float zoom) { setZoom(zoom, QPoint()); }
    void zoomIn(QPoint viewAnchor) override;
    void zoomIn() { zoomIn(QPoint()); }
    void zoomOut(QPoint viewAnchor) override;
    void zoomOut() { zoomOut(QPoint()); }
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    void setDisplayMode(AbstractImageArea::DisplayMode) override {}
    void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) override;
    void setLmvImage(SharedLmvImage image) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;

private:
    void follow(SingleImageArea* leader, SingleImageArea* follower, const QRectF& imageRegion);

    SingleImageArea* m_left;
    SingleImageArea* m_right;
    bool m_synchronising = false;
};
