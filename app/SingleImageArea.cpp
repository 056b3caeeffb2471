// Scene, zoom, shown region and input of the single view. Binding a document, renderings,
// warnings, layers and masks are in SingleImageAreaRendering.cpp.
#include "SingleImageArea.h"

#include "Continuation.h"
#include "FDFacesLayer.h"
#include "ImageItem.h"
#include "ImageModel.h"
#include "ImagePointSelectionLayer.h"
#include "SFBFacesLayer.h"
#include "SFBFacesModel.h"
#include "SplitView.h"

#include <QDebug>
#include <QGestureEvent>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPinchGesture>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>

namespace {
const QColor BACKGROUND(27, 27, 27, 255);
// Zoom times the device pixel ratio is a float; a step counts as another only beyond this.
constexpr double STEP_TOLERANCE = 1e-5;
}  // namespace

// Must stay in ascending order: zoomIn() takes the first larger entry and zoomOut() searches from
// the end. The steps count physical pixels, so 1.0 shows one image pixel on one device pixel.
const QList<double>& SingleImageArea::zoomSteps()
{
    static const QList<double> steps{0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8,
                                     0.9,  1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
    return steps;
}

// The items start without parent or scene; applyDisplayMode() puts those in use into the scene.
// The others stay owned by this view alone, which is why the destructor deletes all four itself.
SingleImageArea::SingleImageArea(QWidget* parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(this)), m_splitView(new SplitView(nullptr)),
      m_clipper(new ItemClipper(nullptr)), m_originalItem(new ImageItem(nullptr)), m_editedItem(new ImageItem(nullptr))
{
    qRegisterMetaType<AbstractImageArea::ZoomMode>("AbstractImageArea::ZoomMode");
    qRegisterMetaType<SharedLmvImage>("SharedLmvImage");
    setScene(m_scene);
    setBackgroundBrush(QBrush(BACKGROUND, Qt::SolidPattern));
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setFrameShape(QFrame::NoFrame);
    // Hiding the bars does not stop scrolling: hand dragging, centerOn() and the arrow keys still
    // move the view through them.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(false);
    // Without this, no pinch gesture would reach event().
    grabGesture(Qt::PinchGesture);
    // (High-quality antialiasing and the non-cosmetic default pen are what Qt 5.15 always does.)
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty())
        m_devicePixelRatio = screens.first()->devicePixelRatio();
    applyDisplayMode();
    m_maskFuture = cont::finished();
}

SingleImageArea::~SingleImageArea()
{
    // All four are detached before the first is deleted. A graphics item deletes its children and
    // a scene its items, so this leaves each delete below exactly one image item or container to
    // free.
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(m_originalItem), static_cast<QGraphicsItem*>(m_editedItem),
                                static_cast<QGraphicsItem*>(m_splitView), static_cast<QGraphicsItem*>(m_clipper)}) {
        if (item->scene())
            item->scene()->removeItem(item);
        else
            item->setParentItem(nullptr);
    }
    delete m_originalItem;  // with their layers
    delete m_editedItem;
    delete m_splitView;
    delete m_clipper;
}

// ---- display mode -------------------------------------------------------------------------------

void SingleImageArea::applyDisplayMode()
{
    // Everything is taken apart first, so any mode can follow any other. removeItem() hands the
    // item back to the caller, so the image items and their layers survive the change.
    for (QGraphicsItem* item : {static_cast<QGraphicsItem*>(m_originalItem), static_cast<QGraphicsItem*>(m_editedItem),
                                static_cast<QGraphicsItem*>(m_splitView), static_cast<QGraphicsItem*>(m_clipper)}) {
        if (item->scene())
            item->scene()->removeItem(item);
        else
            item->setParentItem(nullptr);
    }
    // Otherwise each return to the slider mode would add another connection, and one move of the
    // splitter would be signalled several times.
    disconnect(m_splitView, nullptr, this, nullptr);

    if (m_displayMode == PreviewSlider) {
        m_scene->addItem(m_splitView);
        m_splitView->setViews(m_originalItem, m_editedItem);
        // updateRegion() and applyZoomToItems() inform only the container in use, so the split
        // view may have missed changes and gets the current region and zoom here. The clipper gets
        // its region likewise.
        m_splitView->setSplitRect(m_shownRegion);
        m_splitView->setZoom(m_zoom);
        connect(m_splitView, &SplitView::splitterPositionChanged, this, &SingleImageArea::sliderPositionChanged);
    } else {
        m_scene->addItem(m_clipper);
        m_clipper->setClipRect(m_shownRegion);
        (m_displayMode == OriginalImageOnly ? m_originalItem : m_editedItem)->setParentItem(m_clipper);
    }
}

void SingleImageArea::setDisplayMode(AbstractImageArea::DisplayMode mode)
{
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    applyDisplayMode();
}

// ---- zoom and region ----------------------------------------------------------------------------

bool SingleImageArea::hasUsableCrop() const
{
    if (!m_imageModel)
        return false;
    // Callers divide by these sizes, so an empty crop has to be refused here.
    const QRectF crop = m_imageModel->cropRectFullRes();
    return crop.width() > 0.0 && crop.height() > 0.0;
}

// The minimum is the zoom at which the whole crop just fits. With 1000 x 800 usable pixels and a
// crop of 4000 x 2000 it is min(0.25, 0.4) = 0.25. Without a usable crop the former minimum stays.
void SingleImageArea::updateMinimumZoom()
{
    if (!hasUsableCrop())
        return;
    const QRectF crop = m_imageModel->cropRectFullRes();
    const double usableW = viewport()->width() - FIT_MARGIN;
    const double usableH = viewport()->height() - FIT_MARGIN;
    m_minimumZoom = float(std::min(usableW / crop.width(), usableH / crop.height()));
}

// Sets the view's scale from the zoom mode. For 1000 x 800 usable pixels and a 4000 x 2000 crop,
// Fit gives 0.25 and Fill 0.4; Scaling keeps m_zoom. None goes below m_minimumZoom, so
// updateMinimumZoom() has to run first when the crop or the viewport has changed. The shown region
// is not renewed here: callers follow with updateRegion().
void SingleImageArea::updateScale()
{
    if (!hasUsableCrop())
        return;
    const QRectF crop = m_imageModel->cropRectFullRes();
    const double rw = (viewport()->width() - FIT_MARGIN) / crop.width();
    const double rh = (viewport()->height() - FIT_MARGIN) / crop.height();
    float z = m_zoom;
    if (m_zoomMode == Fit)
        z = float(std::min(rw, rh));
    else if (m_zoomMode == Fill)
        z = float(std::max(rw, rh));
    m_zoom = std::max(m_minimumZoom, z);
    // Centres on the region recorded before the change, so the same part of the photo stays in the
    // middle while the scale changes.
    centerOn(m_shownRegion.x() + m_shownRegion.width() * 0.5, m_shownRegion.y() + m_shownRegion.height() * 0.5);
    setTransform(QTransform::fromScale(m_zoom, m_zoom));
    // Limits scrolling to the crop. The relative coordinates below are fractions of this rectangle
    // too.
    setSceneRect(crop);
    applyZoomToItems();
    viewport()->update();
    emit zoomChanged(m_zoom);
}

// Has to follow every scroll, zoom or crop change, since it reads the view's current transform.
// m_shownRegion is kept in scene coordinates, while the signal carries the region mapped back into
// image coordinates by the inverse view transform.
void SingleImageArea::updateRegion()
{
    if (!m_imageModel)
        return;
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    m_shownRegion = m_imageModel->cropRectFullRes().intersected(visible);
    if (m_displayMode == PreviewSlider)
        m_splitView->setSplitRect(m_shownRegion);
    else
        m_clipper->setClipRect(m_shownRegion);
    emit shownRegionChanged(m_imageModel->viewTransform().inverted().mapRect(m_shownRegion));
}

void SingleImageArea::applyZoomToItems()
{
    if (!m_image || !m_imageModel || !m_originalItem)
        return;
    if (m_displayMode == PreviewSlider)
        m_splitView->setZoom(m_zoom);
    for (SFBFacesLayer* layer : m_sfbLayers)
        if (layer)
            layer->setZoom(m_zoom);
    for (ImagePointSelectionLayer* layer : m_pointLayers)
        if (layer)
            layer->setZoom(m_zoom);
    // With a low-resolution width of 1500 and a full width of 6000 the ratio is 4, so full
    // resolution is asked for above a zoom of 0.25, but not at 0.25 itself. A low width of 0 never
    // asks for it.
    const int lowWidth = qRound(m_imageModel->cropRectLowRes().width());
    const int fullWidth = qRound(m_imageModel->cropRectFullRes().width());
    // Real division: integer division would ask for full resolution only from 2x up.
    const bool needed = lowWidth > 0 && double(fullWidth) / double(lowWidth) * m_zoom > 1.0;
    m_image->setShouldComputeFullRes(needed);
    const LmvImage::ImageTypes available = m_image->availableImages();
    updateOriginal(available);
    updateEdited(available);
}

// Listeners hear of the mode before the scale is recomputed. Scaling leaves the scale alone, as
// the zoom then comes from setZoom() or setShownRegion(). The region comes last because it depends
// on the new scale.
void SingleImageArea::setZoomMode(AbstractImageArea::ZoomMode mode)
{
    if (mode == m_zoomMode)
        return;
    m_zoomMode = mode;
    emit zoomModeChanged(mode);
    if (mode == Fit || mode == Fill)
        updateScale();
    updateRegion();
}

void SingleImageArea::setZoom(float zoom, QPoint viewAnchor)
{
    // Comes first, even when the zoom stays the same: in Fit or Fill, updateScale() would replace
    // the requested zoom with its own.
    setZoomMode(Scaling);
    if (zoom == m_zoom || !m_imageModel)
        return;  // without a model, requests wait for one
    // A null QPoint is (0, 0), so that position means "no anchor" and the zoom is made about the
    // centre.
    const bool anchored = !viewAnchor.isNull();
    if (anchored) {
        // Switches off Qt's own repositioning, which would otherwise mix with the correction made
        // below.
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
    }
    // Must be measured while the old scale is still in force.
    const QPointF before = mapToScene(viewAnchor);
    // The limits are applied in turn: the fit, MAX_ZOOM, then MIN_ZOOM. updateScale() applies the
    // fit once more, so for a very small crop the fitted zoom wins over MAX_ZOOM.
    float z = std::max(zoom, m_minimumZoom);
    z = std::min(MAX_ZOOM, z);
    z = z > MIN_ZOOM ? z : MIN_ZOOM;
    m_zoom = z;
    updateScale();
    if (anchored) {
        // Scrolling, not the view transform, moves a graphics view: shift its centre so that the
        // scene point that was under the anchor is under it again.
        const QPointF after = mapToScene(viewAnchor);
        const QPointF centre = mapToScene(viewport()->rect().center());
        // If scene point (100, 50) was under the anchor and (110, 55) is now, the centre moves by
        // (-10, -5). The scene rectangle still limits the scroll, so near the crop's edge the
        // point may not get all the way back.
        centerOn(centre + (before - after));
        setTransformationAnchor(QGraphicsView::AnchorViewCenter);
        setResizeAnchor(QGraphicsView::AnchorViewCenter);
    }
    updateRegion();
}

// Compares in device pixels: a zoom of 0.5 at a pixel ratio of 2 is 1.0, the next step is 1.25,
// and setZoom() gets 0.625. The tolerance keeps a float that fell just short of a step from
// choosing that same step again. Beyond the last step nothing happens.
void SingleImageArea::zoomIn(QPoint viewAnchor)
{
    const double x = double(m_zoom) * m_devicePixelRatio;
    for (double step : zoomSteps()) {
        if (step > x + STEP_TOLERANCE) {
            setZoom(float(step / m_devicePixelRatio), viewAnchor);
            return;
        }
    }
}

// The mirror of zoomIn(): a zoom of 0.5 at a pixel ratio of 2 goes from 1.0 to 0.9, so setZoom()
// gets 0.45, which it may raise to the fitted minimum.
void SingleImageArea::zoomOut(QPoint viewAnchor)
{
    const double x = double(m_zoom) * m_devicePixelRatio;
    const QList<double>& steps = zoomSteps();
    for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
        if (*it < x - STEP_TOLERANCE) {
            setZoom(float(*it / m_devicePixelRatio), viewAnchor);
            return;
        }
    }
}

void SingleImageArea::setShownRegion(const QRectF& imageRegion)
{
    if (!hasUsableCrop())
        return;
    // Fit has to be left, or the next updateScale() would return to the fitted zoom.
    if (m_zoomMode == Fit) {
        m_zoomMode = Scaling;
        emit zoomModeChanged(Scaling);
    }
    const QRectF target =
        m_imageModel->cropRectFullRes().intersected(m_imageModel->viewTransform().mapRect(imageRegion));
    // fitInView() sets the view's transform itself, so the zoom is read back from it afterwards.
    // Keeping the aspect ratio makes both axes scale alike, so m11 alone is enough.
    fitInView(target, Qt::KeepAspectRatio);
    updateRegion();
    m_zoom = float(transform().m11());
    applyZoomToItems();
    emit zoomChanged(m_zoom);
}

void SingleImageArea::setCenterOn(const QPointF& point)
{
    if (!m_imageModel)
        return;
    centerOn(m_imageModel->viewTransform().map(point));
    updateRegion();
}

// Widens a region in image coordinates that would be magnified beyond MAX_REGION_ZOOM if it filled
// the viewport. A region not wholly inside the crop, or an empty one, is returned unchanged;
// without a model the answer is an empty rectangle.
QRect SingleImageArea::regionLimitedToMaxZoom(const QRect& rect)
{
    if (!m_imageModel) {
        qDebug() << "NO IMAGE MODEL: SingleImageArea::regionLimitedToMaxZoom";
        return QRect();
    }
    const QTransform view = m_imageModel->viewTransform();
    const QRect crop = m_imageModel->cropRectFullRes().toRect();
    const QRect r = view.mapRect(rect);
    if (!crop.contains(r))
        return rect;
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    const double scale = transform().m11();
    // Visible scene width times scale gives viewport pixels, and the pixel ratio turns these into
    // device pixels.
    const double vw = visible.width() * scale * m_devicePixelRatio;
    const double vh = visible.height() * scale * m_devicePixelRatio;
    const double rw = r.width();
    const double rh = r.height();
    if (rw <= 0.0 || rh <= 0.0 || vh <= 0.0)
        return rect;
    // The device pixels per image pixel when the region just fits: height decides if the viewport
    // is wider in shape than the region, otherwise width. If s is twice MAX_REGION_ZOOM, f is 2
    // and the region doubles in width and height about its centre; below the limit f stays 1.
    const double s = (vw / vh > rw / rh) ? vh / rh : vw / rw;
    const double f = std::max(1.0, s / MAX_REGION_ZOOM);
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    QRect limited(int(cx - rw * f * 0.5), int(cy - rh * f * 0.5), int(rw * f), int(rh * f));
    // Near the crop's edge the widened region is cut off, not shifted, so it can come out smaller
    // than f asks.
    limited = limited.intersected(crop);
    return view.inverted().mapRect(limited);
}

// Expresses a scene region as fractions of the scene rectangle, which updateScale() sets to the
// crop. In a scene rectangle at (100, 0) of 400 x 200, the region at (200, 50) of 100 x 100
// becomes (0.25, 0.25, 0.25, 0.5). An empty region or scene gives an empty result, which also
// avoids a division by zero.
QRectF SingleImageArea::regionToRelativeCoordinates(QRectF r) const
{
    const QRectF s = sceneRect();
    if (r.width() <= 0.0 || r.height() <= 0.0 || s.width() <= 0.0 || s.height() <= 0.0)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return QRectF((r.x() - s.x()) / s.width(), (r.y() - s.y()) / s.height(), r.width() / s.width(),
                  r.height() / s.height());
}

// Undoes regionToRelativeCoordinates() for the same scene rectangle; with another one it gives the
// matching part of that.
QRectF SingleImageArea::regionFromRelativeCoordinates(QRectF r) const
{
    const QRectF s = sceneRect();
    if (r.width() <= 0.0 || r.height() <= 0.0)
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return QRectF(s.x() + r.x() * s.width(), s.y() + r.y() * s.height(), r.width() * s.width(),
                  r.height() * s.height());
}

// The order is needed: updateScale() limits the zoom by the new minimum, and updateRegion() reads
// the new scale.
void SingleImageArea::cropChange()
{
    updateMinimumZoom();
    updateScale();
    updateRegion();
}

void SingleImageArea::imageTransformChange()
{
    if (m_imageModel) {
        // Both items get the transform, shown or not, so a later change of display mode needs no
        // update.
        m_originalItem->setTransform(m_imageModel->viewTransform());
        m_editedItem->setTransform(m_imageModel->viewTransform());
    }
    updateMinimumZoom();
    updateScale();
    updateRegion();
}

void SingleImageArea::setImageModel(ImageModel* model)
{
    // Drops the former model's connections, so its changes no longer move this view.
    for (const QMetaObject::Connection& c : qAsConst(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_imageModel = model;
    const bool visible = model != nullptr;
    m_originalItem->setVisible(visible);
    m_editedItem->setVisible(visible);
    m_splitView->setVisible(visible);
    if (!model)
        return;
    // The model is not owned here. Clearing the pointer when it is destroyed lets the null checks
    // in the other methods work instead of meeting a dangling pointer.
    m_modelConnections << connect(model, &QObject::destroyed, this, [this] { m_imageModel = nullptr; });
    m_modelConnections << connect(model, &ImageModel::requestCropChange, this, &SingleImageArea::cropChange);
    updateMinimumZoom();
    updateScale();
    updateRegion();
    m_modelConnections << connect(model, &ImageModel::requestTransformChange, this,
                                  &SingleImageArea::imageTransformChange);
    m_originalItem->setTransform(model->viewTransform());
    m_editedItem->setTransform(model->viewTransform());
    updateMinimumZoom();
    updateScale();
    updateRegion();
}

// ---- slider -------------------------------------------------------------------------------------

void SingleImageArea::centerPreviewSlider()
{
    setZoomMode(Fit);
    if (m_displayMode == PreviewSlider)
        m_splitView->centerSlider();
}

void SingleImageArea::resetPreviewSlider()
{
    if (m_displayMode == PreviewSlider)
        m_splitView->resetSlider();
}

void SingleImageArea::setSliderPosition(double pos)
{
    if (m_displayMode == PreviewSlider)
        m_splitView->setSliderAtPosition(pos);
}

double SingleImageArea::sliderPosition() const
{
    // -1 means there is no slider in this display mode.
    return m_displayMode == PreviewSlider ? m_splitView->sliderPosition() : -1.0;
}

// ---- input --------------------------------------------------------------------------------------

void SingleImageArea::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The fit depends on the viewport: Fit and Fill follow the new size, while Scaling keeps its
    // zoom unless the new minimum is higher.
    updateMinimumZoom();
    updateScale();
    updateRegion();
}

bool SingleImageArea::event(QEvent* event)
{
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (QGesture* gesture = gestures->gesture(Qt::PinchGesture)) {
            auto* pinch = static_cast<QPinchGesture*>(gesture);
            // scaleFactor() is the change since the last step of the pinch, so it multiplies the
            // current zoom. Turning wheel events off stops pinch zooming too, though the gesture
            // is still accepted.
            if ((pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) && m_wheelEventsEnabled)
                setZoom(float(m_zoom * pinch->scaleFactor()), QPoint());
            gestures->accept();
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void SingleImageArea::wheelEvent(QWheelEvent* event)
{
    event->accept();  // never scrolls
    if (!m_wheelEventsEnabled)
        return;
    // A parent that is itself an image area gets the zoom step in place of this view.
    AbstractImageArea* target = imageAreaInterface(parent());
    if (!target)
        target = this;
    // A purely horizontal turn has a vertical delta of 0 and changes nothing.
    const int delta = event->angleDelta().y();
    const QPoint anchor = event->position().toPoint();
    if (delta > 0)
        target->zoomIn(anchor);
    else if (delta < 0)
        target->zoomOut(anchor);
}

void SingleImageArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_mouseDown = true;
        emit imageAreaSelected(this);
    }
    QGraphicsItem* item = itemAt(event->pos());
    const bool onImageOrLayer = item && (item == m_originalItem || item == m_editedItem || item == m_sfbLayers[0] ||
                                         item == m_sfbLayers[1] || item == m_fdLayers[0] || item == m_fdLayers[1]);
    // Pressing on the photo or one of its layers turns the split off until the button is released.
    // This needs a faces model and is left out while faces are being added, when a press has
    // another use.
    if (m_sfbFacesModel && !m_sfbFacesModel->isAddingFaces() && m_displayMode == PreviewSlider && onImageOrLayer)
        m_splitView->setHasSplit(false);
    QGraphicsView::mousePressEvent(event);
}

void SingleImageArea::mouseReleaseEvent(QMouseEvent* event)
{
    m_mouseDown = false;
    if (m_displayMode == PreviewSlider)
        m_splitView->setHasSplit(true);
    QGraphicsView::mouseReleaseEvent(event);
}

void SingleImageArea::mouseMoveEvent(QMouseEvent* event)
{
    // The base class scrolls first, so the region read afterwards is the new one. While the
    // splitter is dragged the photo stays put and no update is needed.
    QGraphicsView::mouseMoveEvent(event);
    if (m_mouseDown && !m_splitView->sliderIsMoving())
        updateRegion();
}

void SingleImageArea::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys scroll in the base class, so the region is renewed after it.
    QGraphicsView::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
        updateRegion();
        break;
    default:
        break;
    }
}

void SingleImageArea::leaveEvent(QEvent* event)
{
    // The release may not arrive once the pointer has left, so the press is forgotten here.
    m_mouseDown = false;
    QGraphicsView::leaveEvent(event);
}
