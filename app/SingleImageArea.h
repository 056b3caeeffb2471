// The graphics view that shows one image document: its original and corrected renderings in a
// scene, either one alone (clipped to the shown region) or both behind the split slider. It owns
// the zoom and the shown region, answers wheel, pinch, hand dragging and arrow keys, asks the
// document for full resolution when one preview pixel would cover more than one view pixel,
// draws the clipping warnings and the face, point-selection and mask overlays.
//
// The zoom is view pixels per full-resolution image pixel; the zoom steps and the region limit
// compare it times the device pixel ratio (read once from the first screen).
#pragma once

#include "AbstractImageArea.h"
#include "LmvImage.h"

#include <QFuture>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>

class FDFacesLayer;
class ImageItem;
class ImageModel;
class ImagePointSelectionLayer;
class ImagePointSelectionModel;
class ItemClipper;
class QLMVParams;
class QLMVPlatform;
class SFBFacesLayer;
class SFBFacesModel;
class SplitView;

class SingleImageArea : public QGraphicsView, public AbstractImageArea {
    Q_OBJECT
    Q_INTERFACES(AbstractImageArea)
public:
    explicit SingleImageArea(QWidget* parent = nullptr);
    ~SingleImageArea() override;

    QRectF shownRegion() const override { return m_shownRegion; }
    float zoom() const override { return m_zoom; }
    ZoomMode zoomMode() const override { return m_zoomMode; }
    DisplayMode displayMode() const override { return m_displayMode; }
    void setCenterOn(const QPointF& point) override;
    double sliderPosition() const override;
    void setSliderPosition(double pos) override;
    void addSFBLayer() override;
    void removeSFBLayer() override;
    void addFDLayer() override;
    void removeFDLayer() override;
    QRect regionLimitedToMaxZoom(const QRect& rect) override;
    void addImagePointSelectionLayer(ImagePointSelectionModel* model) override;
    void removeImagePointSelectionLayer() override;
    void setImageModel(ImageModel* model) override;
    ImageModel* imageModel() const override { return m_imageModel; }
    void setSFBFacesModel(SFBFacesModel* model) override;
    SFBFacesModel* sfbFacesModel() const override { return m_sfbFacesModel; }
    void centerPreviewSlider() override;
    void resetPreviewSlider() override;

    // Fractions of the scene rectangle and back (the page grid keeps several views in step).
    QRectF regionToRelativeCoordinates(QRectF region) const;
    QRectF regionFromRelativeCoordinates(QRectF region) const;

    // Read-outs for the page grid, the navigator and tests.
    SharedLmvImage lmvImage() const { return m_image; }
    OverlayTarget overlayTarget() const { return m_overlayTarget; }
    bool showsWhitesClipping() const { return m_showWhitesClipping; }
    bool showsBlacksClipping() const { return m_showBlacksClipping; }
    float minimumZoom() const { return m_minimumZoom; }
    double devicePixelRatioUsed() const { return m_devicePixelRatio; }
    bool wheelEventsEnabled() const { return m_wheelEventsEnabled; }
    SplitView* splitView() const { return m_splitView; }
    ItemClipper* clipper() const { return m_clipper; }
    ImageItem* originalItem() const { return m_originalItem; }
    ImageItem* editedItem() const { return m_editedItem; }
    QImage whitesWarning() const { return m_whitesWarning; }
    QImage blacksWarning() const { return m_blacksWarning; }
    SFBFacesLayer* sfbLayer(bool original) const { return m_sfbLayers[original ? 0 : 1]; }
    FDFacesLayer* fdLayer(bool original) const { return m_fdLayers[original ? 0 : 1]; }
    ImagePointSelectionLayer* pointSelectionLayer(bool original) const { return m_pointLayers[original ? 0 : 1]; }

    // The 17 zoom steps and the limits, in view pixels per image pixel.
    static const QList<double>& zoomSteps();
    static constexpr float MAX_ZOOM = 3.0f;
    static constexpr float MIN_ZOOM = 0.05f;
    static constexpr double MAX_REGION_ZOOM = 3.0;  // device pixels per image pixel
    static constexpr int FIT_MARGIN = 5;

    // The warning images of a rendering: opaque red where a component is 254 or 255, opaque blue
    // where all three are 0, transparent elsewhere. `whites` and `blacks` are refilled in place
    // when they already have the source's size.
    static void fillClippingWarnings(const QImage& source, QImage& whites, QImage& blacks);

    // The mask computation (two masks of the graduated-filter layers for a document), run on the
    // thread pool; replaceable for tests. Null restores the platform's.
    using MaskComputation = std::function<QList<QImage>(QLMVPlatform* platform, QSize size, QLMVParams* params)>;
    static void setMaskComputation(MaskComputation computation);

signals:
    void shownRegionChanged(const QRectF& imageRegion) override;
    void zoomChanged(float zoom) override;
    void zoomModeChanged(AbstractImageArea::ZoomMode mode) override;
    void sliderPositionChanged(double pos) override;
    void imageAreaSelected(SingleImageArea* selection);
    void editedLowResUpdated(SharedLmvImage image);

public slots:
    void setShownRegion(const QRectF& imageRegion) override;
    void setZoom(float zoom, QPoint viewAnchor = QPoint()) override;
    void enableWheelEvents(bool enabled = true) override { m_wheelEventsEnabled = enabled; }
    void zoomIn(QPoint viewAnchor = QPoint()) override;
    void zoomOut(QPoint viewAnchor = QPoint()) override;
    void setZoomMode(AbstractImageArea::ZoomMode mode) override;
    void setLmvImage(SharedLmvImage image) override;
    void setDisplayMode(AbstractImageArea::DisplayMode mode) override;
    void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) override;
    void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) override;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void cropChange();
    void imageTransformChange();
    void updateImages(LmvImage::ImageTypes changes);
    void showImageMask();
    void hideImageMask();

private:
    void applyDisplayMode();
    void updateMinimumZoom();
    void updateScale();
    void updateRegion();
    void applyZoomToItems();
    void updateSize();
    void updateOriginal(LmvImage::ImageTypes changes);
    void updateEdited(LmvImage::ImageTypes changes);
    void rebuildClippingWarnings();
    void applyWarnings();
    // The items that get a layer: by the display mode at the time of the add.
    QList<int> layerSlots() const;
    ImageItem* itemOfSlot(int slot) const;
    bool hasUsableCrop() const;

    ImageModel* m_imageModel = nullptr;
    QRectF m_shownRegion;
    float m_zoom = 1.0f;
    bool m_wheelEventsEnabled = true;
    SharedLmvImage m_image;
    SFBFacesModel* m_sfbFacesModel = nullptr;
    QImage m_whitesWarning;
    QImage m_blacksWarning;
    ZoomMode m_zoomMode = Fit;
    DisplayMode m_displayMode = PreviewSlider;
    float m_minimumZoom = 0.0f;
    bool m_mouseDown = false;
    QGraphicsScene* m_scene;
    SplitView* m_splitView;
    ItemClipper* m_clipper;
    ImageItem* m_originalItem;
    ImageItem* m_editedItem;
    OverlayTarget m_overlayTarget = EditedImage;
    bool m_showWhitesClipping = false;
    bool m_showBlacksClipping = false;
    double m_devicePixelRatio = 1.0;
    // Index 0 over the original item, 1 over the edited item.
    FDFacesLayer* m_fdLayers[2] = {nullptr, nullptr};
    SFBFacesLayer* m_sfbLayers[2] = {nullptr, nullptr};
    ImagePointSelectionLayer* m_pointLayers[2] = {nullptr, nullptr};
    QFuture<void> m_maskFuture;
    bool m_maskRequestPending = false;
    // The masks come from the parameters alone, so they are made on a platform object of the
    // view's own: the document's may be freed (unload, full-size upgrade) while a job waits.
    std::shared_ptr<QLMVPlatform> m_maskPlatform;

    QList<QMetaObject::Connection> m_modelConnections;
    QList<QMetaObject::Connection> m_imageConnections;
};
