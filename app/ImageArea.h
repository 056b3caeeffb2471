// The widget that shows one image document: it holds one inner view, the single view or the
// before/after pair, forwards the image view interface to it and remembers what must survive a
// switch between the two (document, clipping, overlay target, layers). A busy spinner covers it
// while its document loads.
#pragma once

#include "AbstractImageArea.h"
#include "ImagePointSelectionModel.h"

#include <QPointer>
#include <QWidget>

class WaitingSpinnerWidget;

class QLabel;

class ImageArea : public QWidget, public AbstractImageArea {
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)
public:
    // Grid is the main window's page mode; an image area itself is Single or Double.
    enum ViewMode { Single = 0, Double = 1, Grid = 2 };
    Q_ENUM(ViewMode)

    explicit ImageArea(QWidget* parent = nullptr);

    // The inner view as a widget: a SingleImageArea or a DoubleImageArea.
    QWidget* imageArea() const;
    ViewMode viewMode() const { return m_viewMode; }
    SharedLmvImage lmvImage() const { return m_image; }
    WaitingSpinnerWidget* spinner() const { return m_spinner; }
    // Says why the shown photograph could not be opened; hidden otherwise.
    QLabel* failureLabel() const { return m_failure; }
    OverlayTarget overlayTarget() const { return m_overlayTarget; }

    QRectF shownRegion() const override { return m_view->shownRegion(); }
    float zoom() const override { return m_view->zoom(); }
    ZoomMode zoomMode() const override { return m_view->zoomMode(); }
    DisplayMode displayMode() const override { return m_view->displayMode(); }
    void enableWheelEvents(bool enabled) override { m_view->enableWheelEvents(enabled); }
    void setCenterOn(const QPointF& point) override { m_view->setCenterOn(point); }
    double sliderPosition() const override;
    void setSliderPosition(double pos) override;
    void addSFBLayer() override;
    void removeSFBLayer() override;
    void addFDLayer() override;
    void removeFDLayer() override;
    QRect regionLimitedToMaxZoom(const QRect& rect) override { return m_view->regionLimitedToMaxZoom(rect); }
    void addImagePointSelectionLayer(ImagePointSelectionModel* model) override;
    void removeImagePointSelectionLayer() override;
    void setImageModel(ImageModel* model) override { m_view->setImageModel(model); }
    ImageModel* imageModel() const override { return m_view->imageModel(); }
    void setSFBFacesModel(SFBFacesModel* model) override { m_view->setSFBFacesModel(model); }
    SFBFacesModel* sfbFacesModel() const override { return m_view->sfbFacesModel(); }

signals:
    void shownRegionChanged(const QRectF& imageRegion) override;
    void zoomChanged(float zoom) override;
    void zoomModeChanged(AbstractImageArea::ZoomMode mode) override;
    void sliderPositionChanged(double pos) override;

public slots:
    void setShownRegion(const QRectF& imageRegion) override { m_view->setShownRegion(imageRegion); }
    void setZoom(float zoom, QPoint viewAnchor) override { m_view->setZoom(zoom, viewAnchor); }
    void setZoom(float zoom) { m_view->setZoom(zoom, QPoint()); }
    void zoomIn(QPoint viewAnchor) override { m_view->zoomIn(viewAnchor); }
    void zoomIn() { m_view->zoomIn(QPoint()); }
    void zoomOut(QPoint viewAnchor) override { m_view->zoomOut(viewAnchor); }
    void zoomOut() { m_view->zoomOut(QPoint()); }
    void setZoomMode(AbstractImageArea::ZoomMode mode) override { m_view->setZoomMode(mode); }
    void setLmvImage(SharedLmvImage image) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;
    void setViewMode(ImageArea::ViewMode mode);
    void setDisplayMode(AbstractImageArea::DisplayMode mode) override { m_view->setDisplayMode(mode); }
    void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) override;
    void resetPreviewSlider() override { m_view->resetPreviewSlider(); }
    void centerPreviewSlider() override { m_view->centerPreviewSlider(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectView();
    void createSpinner();
    void loadStatusChanged(LmvImage::LoadStatus status);
    void showLoadState();

    SharedLmvImage m_image;
    ViewMode m_viewMode = Single;
    OverlayTarget m_overlayTarget = EditedImage;
    AbstractImageArea* m_view = nullptr;
    QWidget* m_viewWidget = nullptr;
    bool m_showWhitesClipping = false;
    bool m_showBlacksClipping = false;
    bool m_sfbLayerWanted = false;
    bool m_fdLayerWanted = false;
    bool m_pointSelectionLayerWanted = false;
    QPointer<ImagePointSelectionModel> m_pointSelectionModel;
    WaitingSpinnerWidget* m_spinner = nullptr;
    QLabel* m_failure = nullptr;
    QMetaObject::Connection m_statusConnection;
};
