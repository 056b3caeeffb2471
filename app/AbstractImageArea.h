// The interface of every widget that shows one image document: the single view, the before/after
// pair and the image area that holds one of them. Plain (no QObject base); each view derives from
// a widget first and from this second and declares the four notifications as its Qt signals, so
// the bodies moc generates implement them. Code holding only a QObject finds the interface with
// qobject_cast<AbstractImageArea*> (meta-cast name "AbstractImageArea").
//
// Coordinate spaces: image coordinates are full-resolution pixels before rotation and flips;
// scene coordinates are those mapped through the image model's view transform (the scene
// rectangle is the full-resolution crop); relative coordinates are fractions of that rectangle.
#pragma once

#include "LmvImage.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

class ImageModel;
class ImagePointSelectionModel;
class SFBFacesModel;

class AbstractImageArea {
public:
    enum ZoomMode { Scaling = 0, Fit = 1, Fill = 2 };
    enum DisplayMode { OriginalImageOnly = 0, EditedImageOnly = 1, PreviewSlider = 2 };
    enum OverlayTarget { OriginalImage = 0, EditedImage = 1 };

    virtual ~AbstractImageArea() = default;

    // The region now shown, in scene coordinates.
    virtual QRectF shownRegion() const = 0;
    // View pixels per scene unit.
    virtual float zoom() const = 0;
    virtual void enableWheelEvents(bool enabled) = 0;
    virtual ZoomMode zoomMode() const = 0;
    virtual DisplayMode displayMode() const = 0;
    // Centres on a point in image coordinates.
    virtual void setCenterOn(const QPointF& point) = 0;
    // The split slider in scene coordinates; views without one keep these.
    virtual double sliderPosition() const { return -1.0; }
    virtual void setSliderPosition(double) {}
    virtual void addSFBLayer() = 0;
    virtual void removeSFBLayer() = 0;
    virtual void addFDLayer() = 0;
    virtual void removeFDLayer() = 0;
    // Enlarges a region (image coordinates) so that showing it stays within the maximum zoom.
    virtual QRect regionLimitedToMaxZoom(const QRect& rect) = 0;
    virtual void addImagePointSelectionLayer(ImagePointSelectionModel* model) = 0;
    virtual void removeImagePointSelectionLayer() = 0;
    virtual void setImageModel(ImageModel* model) = 0;
    virtual ImageModel* imageModel() const = 0;
    virtual void setSFBFacesModel(SFBFacesModel* model) = 0;
    virtual SFBFacesModel* sfbFacesModel() const = 0;

    // Notifications, implemented as signals by every view.
    virtual void shownRegionChanged(const QRectF& imageRegion) = 0;
    virtual void zoomChanged(float zoom) = 0;
    virtual void zoomModeChanged(AbstractImageArea::ZoomMode mode) = 0;
    virtual void sliderPositionChanged(double pos) = 0;

    // Shows a region given in image coordinates.
    virtual void setShownRegion(const QRectF& imageRegion) = 0;
    virtual void setZoom(float zoom, QPoint viewAnchor = QPoint()) = 0;
    virtual void zoomIn(QPoint viewAnchor = QPoint()) = 0;
    virtual void zoomOut(QPoint viewAnchor = QPoint()) = 0;
    virtual void setZoomMode(AbstractImageArea::ZoomMode mode) = 0;
    virtual void setDisplayMode(AbstractImageArea::DisplayMode mode) = 0;
    virtual void setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget) = 0;
    virtual void setLmvImage(SharedLmvImage image) = 0;
    virtual void centerPreviewSlider() {}
    virtual void resetPreviewSlider() {}
    virtual void setWhitesBlacksClipping(bool bShowWhitesClipping, bool bShowBlacksClipping) = 0;
};

Q_DECLARE_INTERFACE(AbstractImageArea, "AbstractImageArea")
Q_DECLARE_METATYPE(AbstractImageArea::ZoomMode)
Q_DECLARE_METATYPE(AbstractImageArea::DisplayMode)
Q_DECLARE_METATYPE(AbstractImageArea::OverlayTarget)

// The interface part of a widget, or null when it is no image view.
inline AbstractImageArea* imageAreaInterface(QObject* object)
{
    return object ? static_cast<AbstractImageArea*>(object->qt_metacast("AbstractImageArea")) : nullptr;
}
