// Zoom steps, fit and 1:1, the kept-inside pan, orientation and the synchronised slots.
#include "UI/Viewer/ImageViewportItem.h"

#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/MultiImageView.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

// Shows one image through a transform that zooms, pans and rotates it inside the viewport. Zoom
// runs in half-stop steps from a shared table, and a zoom request animates from the present
// transform to the new one. Each animation step, resize or pan ends in viewportChanged, which
// either fits the image or pushes it back inside, then announces the zoom and hands the transform
// to the image. Locked viewports send their zoom through the view, whose slots apply it in each of
// them. Guard flags stop the signals from coming back as new requests.
ImageViewportItem::ZoomValues::ZoomValues()
{
    for (int i = -10; i <= 6; ++i)
        values.append(std::pow(2.0, i / 2.0));
}

// One table for all viewports: 17 factors, each the previous one times the square root of 2, from
// 1/32 to 8.
const QList<double>* ImageViewportItem::zoomValues()
{
    static ZoomValues table;
    return &table.values;
}

ImageViewportItem::ImageViewportItem(QGraphicsItem* parent) : ViewportItem(parent), m_zoomValues(zoomValues())
{
    m_anchor = QPointF(m_rect.width() / 2, m_rect.height() / 2);
}

// The timeline stops first, so that no step runs against a deleted image.
ImageViewportItem::~ImageViewportItem()
{
    m_timeline.stop();
    delete m_image;
}

bool ImageViewportItem::animatePreference() { return !globals || globals->doImageViewZoomAnimation; }

// The largest int stands for the current index. Others are clamped and shifted by 10 to a list
// position: index 0 gives factor 1, index 3 gives position 13 and about 2.83.
double ImageViewportItem::zoomF(int index) const
{
    if (index == 2147483647)
        index = m_zoomIndex;
    return m_zoomValues->at(qBound(-10, index, 6) + 10);
}

QRectF ImageViewportItem::imageRect() const { return m_image ? m_image->boundingRect() : QRectF(); }

// The viewport owns the image and deletes the old one. The test for the same pointer must come
// first, or the image being set would be deleted.
void ImageViewportItem::setImageItem(ImageItem* item)
{
    if (m_image == item)
        return;
    delete m_image;
    m_image = item;
    if (!item)
        return;
    m_scene.addItem(item);
    item->setPos(0, 0);
    item->setImageViewportItem(this);
    if (m_ready)
        showHack();
}

void ImageViewportItem::showHack()
{
    if (m_image)
        m_image->viewportChanged(QSize(qRound(m_rect.width()), qRound(m_rect.height())), m_transform);
}

double ImageViewportItem::imageAspectRatio() const
{
    if (!m_image)
        return 1;
    const QRectF r = m_transform.mapRect(imageRect());
    return r.height() != 0 ? r.width() / r.height() : 1;
}

// The smaller of the two ratios, taken after rotation. An image of 6000 x 4000 in 1200 x 900 gives
// 0.2 and 0.225, so 0.2; turned by 90 degrees it gives 0.3 and 0.15, so 0.15. Without an extent
// the factor is 1.
double ImageViewportItem::fitFactor() const
{
    const QRectF b = QTransform().rotate(m_rotation).mapRect(imageRect());
    if (b.width() <= 0 || b.height() <= 0)
        return 1;
    return qMin(std::abs(m_rect.width() / b.width()), std::abs(m_rect.height() / b.height()));
}

// Finds the first step at or above the exact fit. For 0.2, step -5 is about 0.177 and too small,
// so the result is -4, which is 0.25. A fit above 8 stays at 6.
int ImageViewportItem::fitStep() const
{
    const double f = fitFactor();
    int k = 6;
    for (int i = -10; i <= 6; ++i)
        if (m_zoomValues->at(i + 10) >= f) {
            k = i;
            break;
        }
    return qBound(-10, k, 6);
}

void ImageViewportItem::updateMinimum(double f)
{
    // An image smaller than the viewport can't go below 1:1. Otherwise the minimum is one step
    // under the fit step: a fit of 0.2 gives -5.
    const int min = f > 1 ? 0 : qBound(-10, fitStep() - 1, 6);
    if (min != m_minZoom) {
        m_minZoom = min;
        // Receivers may answer with a zoom request, which setZoomIndex drops while this guard is
        // set.
        m_signalGuard = true;
        emit zoomLevelsChanged(m_minZoom, m_maxZoom);
        m_signalGuard = false;
    }
}

// Clears toggle states: bit 2 is 1:1, bit 1 is fit, and 3 clears both. With a view the request
// goes out as its signal, otherwise the flags change here.
void ImageViewportItem::announceToggleState(int flags)
{
    if (m_view) {
        emit m_view->viewportSetToggleState(flags, false, false);
        return;
    }
    if (flags & 2)
        m_oneToOne = false;
    if (flags & 1)
        m_fit = false;
}

// These numbers are not the bits above: here 2 means fit and 1 means 1:1.
void ImageViewportItem::savePrevState() { m_prevToggle = m_fit ? 2 : m_oneToOne ? 1 : 0; }

bool ImageViewportItem::mouseWheelZooms() const { return DorrinToolBar::currentMode() == DorrinToolBar::CUR_PAN; }

void ImageViewportItem::setZoomIndex(int index, bool animate)
{
    if (m_signalGuard || !m_image)
        return;
    if (m_initialFit) {
        // An index of -20 asks for the fit before the first layout is known.
        if (index == -20) {
            m_prevZoom = m_zoomIndex;
            m_fit = true;
        }
        m_initialFit = false;
        // Tells setSize that a zoom was chosen before the viewport had a size, so the initial fit
        // must not override it.
        m_zoomBeforeSize = true;
    }
    // In fit mode the index argument is not used: viewportChanged works out the exact factor and
    // the matching step itself. A caller that wants a given step has to clear m_fit first.
    if (!m_fit) {
        m_zoomIndex = qBound(m_minZoom, index, m_maxZoom);
        m_signalGuard = true;
        emit zoomIndexChanged(m_zoomIndex);
        m_signalGuard = false;
    }
    // A running animation is wound up where it stands, so the new one starts from the transform
    // now on screen.
    if (m_timeline.state() == QTimeLine::Running) {
        m_timeline.stop();
        animationDone();
    }
    m_start = m_transform;
    const double z = zoomF(m_zoomIndex);
    m_end = QTransform().rotate(-m_rotation).scale(z, z);
    connectTimeline();
    m_image->setAnimationMode(true);
    m_timeline.start();
    // Without animation the same path is taken in one go with the end value, and animationDone
    // takes the image out of animation mode.
    if (!animate) {
        m_timeline.stop();
        updateTransform(1.0);
        animationDone();
    }
}

void ImageViewportItem::updateTransform(qreal t)
{
    auto mix = [t](qreal a, qreal b) { return a * (1 - t) + b * t; };
    m_transform = QTransform(mix(m_start.m11(), m_end.m11()), mix(m_start.m12(), m_end.m12()),
                             mix(m_start.m21(), m_end.m21()), mix(m_start.m22(), m_end.m22()),
                             mix(m_start.dx(), m_end.dx()), mix(m_start.dy(), m_end.dy()));
    if (m_image) {
        // Keeps the image point that was under the anchor at the start under it now. The
        // difference is taken in image coordinates, which translateBy works in.
        translateBy(m_transform.inverted().map(m_anchor) - m_start.inverted().map(m_anchor));
        if (m_anchorFromDoubleClick) {
            const QTransform e = m_end.inverted();
            // After a double click the picked point also drifts towards the centre with t and
            // reaches it at t = 1.
            translateBy(t * (e.map(m_rect.center()) - e.map(m_anchor)));
        }
    }
    viewportChanged();
    update();
}

void ImageViewportItem::animationDone()
{
    // The centring request is dropped when the run has reached its end.
    if (qFuzzyCompare(m_timeline.currentValue(), 1.0))
        m_anchorFromDoubleClick = false;
    // Must come before the time is reset: setCurrentTime emits valueChanged, and a connected slot
    // would throw the view back to the start.
    disconnectTimeline();
    m_timeline.setCurrentTime(0);
    if (m_image)
        m_image->setAnimationMode(false);
}

// Settles the transform after any change of size, zoom or image. It does nothing until there is
// both an image and a first size.
void ImageViewportItem::viewportChanged()
{
    if (!m_image || !m_sized)
        return;
    m_ready = true;
    const double f = fitFactor();
    updateMinimum(f);
    // At first layout, an image at least as large as the viewport is fitted, and a smaller one
    // isn't enlarged.
    if (m_initialFit)
        m_fit = f <= 1;
    // A zoom under the minimum turns into a fit, except for a small image at first layout, which
    // takes the minimum. A running animation is left to finish.
    if (m_zoomIndex < m_minZoom && m_timeline.state() != QTimeLine::Running) {
        if (f > 1 && m_initialFit)
            m_zoomIndex = m_minZoom;
        else
            m_fit = true;
    }
    m_initialFit = false;
    const QRectF img = imageRect();
    if (m_fit || (refitPending && !m_antKiller)) {
        m_fit = true;
        refitPending = false;
        m_oneToOne = false;
        auto fuzzy = [](double a, double b) { return std::abs(a - b) * 1e12 <= qMin(std::abs(a), std::abs(b)) || a == b; };
        const bool same = fuzzy(m_rect.x(), m_lastFit.x()) && fuzzy(m_rect.y(), m_lastFit.y()) &&
                          fuzzy(m_rect.width(), m_lastFit.width()) && fuzzy(m_rect.height(), m_lastFit.height());
        if (!(f == 1.0 && same)) {
            m_transform = QTransform().scale(f, f).rotate(-m_rotation);
            m_lastFit = m_rect;
            const QRectF b = m_transform.mapRect(img);
            // The centring shift is in viewport pixels and is then turned into image units;
            // subtracting the mapped origin leaves a pure vector. In the case of 0.2 above, the
            // image is 800 high in 900, so the shift is 50 pixels, or 250 image units.
            const QPointF d((m_rect.width() - b.width()) / 2 - b.x(), (m_rect.height() - b.height()) / 2 - b.y());
            const QTransform inv = m_transform.inverted();
            translateBy(inv.map(d) - inv.map(QPointF(0, 0)));
        }
    } else if (!refitPending && !m_antKiller) {
        const QRectF b = m_transform.mapRect(img);
        // Shift for one axis in viewport pixels: centre an image that is narrower, otherwise close
        // a gap at either edge. With a viewport of 1000 and an image of 1500 starting at 40 it
        // gives -40; starting at -600 the image ends at 900, so it gives 100.
        auto shift = [](double x, double W, double xb, double wb) {
            if (W > wb)
                return (W - wb) / 2 - (xb - x);
            if (xb > x)
                return x - xb;
            if (x + W > xb + wb)
                return (x + W) - (xb + wb);
            return 0.0;
        };
        const QPointF s(shift(m_rect.x(), m_rect.width(), b.x(), b.width()),
                        shift(m_rect.y(), m_rect.height(), b.y(), b.height()));
        // Gaps up to half a pixel are left, so rounding doesn't cause endless small moves.
        if (std::abs(s.x()) > 0.5 || std::abs(s.y()) > 0.5) {
            const QTransform inv = m_transform.inverted();
            translateBy(inv.map(s) - inv.map(QPointF(0, 0)));
        }
    }
    update();
    // The transform holds the exact fit, while the index is the nearest table step at or above it.
    if (m_fit)
        m_zoomIndex = fitStep();
    if (m_zoomIndex != m_announced) {
        // Both guards are needed: a slider that follows the signal would otherwise report its new
        // value as a user's zoom.
        m_signalGuard = m_sliderGuard = true;
        emit zoomIndexChanged(m_zoomIndex);
        m_signalGuard = m_sliderGuard = false;
        m_announced = m_zoomIndex;
    }
    showHack();
    if (m_view)
        m_view->viewportMoved(this);
}

void ImageViewportItem::setSize(QSizeF size)
{
    // The image points under the old and the new centre; moving by their difference keeps the same
    // point in the middle after the resize.
    const QPointF c0 = m_transform.inverted().map(QRectF(0, 0, m_rect.width(), m_rect.height()).center());
    const QPointF c1 = m_transform.inverted().map(QRectF(QPointF(0, 0), size).center());
    translateBy(c1 - c0);
    // Qt requires this before the bounding rectangle changes.
    prepareGeometryChange();
    m_rect = QRectF(QPointF(0, 0), size);
    m_anchor = m_rect.center();
    m_sized = true;
    if (m_image) {
        const double f = fitFactor();
        updateMinimum(f);
        bool change = false;
        if (m_zoomBeforeSize)
            change = m_zoomIndex < m_minZoom;
        else if (m_initialFit && f <= 1) {
            m_fit = true;
            change = m_zoomIndex != m_minZoom;
        } else if (m_fit)
            change = m_zoomIndex != m_minZoom;
        else
            change = m_zoomIndex < m_minZoom;
        if (change)
            setZoomIndex(m_minZoom, true);
        m_zoomBeforeSize = false;
    }
    viewportChanged();
}

void ImageViewportItem::imageOrientationChanged(int autoRotation)
{
    // Normalises quarter turns, negative ones too: -1 becomes 3 and so 270 degrees, 5 becomes 90.
    const double r = (((autoRotation % 4) + 4) % 4) * 90.0;
    if (r == m_rotation)
        return;
    // The animation's end transform was built with the old rotation, so it can't go on.
    if (m_timeline.state() == QTimeLine::Running) {
        m_timeline.stop();
        animationDone();
    }
    m_rotation = r;
    const QPointF c = center();
    const double z = zoomF(m_zoomIndex);
    m_transform = QTransform().rotate(-m_rotation).scale(z, z);
    translateBy(center() - c);
    if (m_ready) {
        viewportChanged();
        if (m_view)
            m_view->positionItems();
        update();
    }
}

void ImageViewportItem::imageGeometryChanged()
{
    viewportChanged();
    if (m_view)
        m_view->positionItems();
}

void ImageViewportItem::doViewportPosChanged(float dx, float dy)
{
    if (!locked())
        return;
    // The shared pan is turned into this viewport's own orientation, so locked images with
    // different rotations move together on screen.
    const QPointF d = QTransform().rotate(m_rotation).map(QPointF(dx, dy));
    translateBy(d);
    m_anchor = m_rect.center();
    viewportChanged();
    update();
}

void ImageViewportItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    announceToggleState(3);
    m_anchor = event->pos();
    int step = event->delta() > 0 ? 1 : -1;
    const bool upZoomsIn = !globals || lmv::readFlag(globals->settings, QStringLiteral("/Preferences/wheelUpZoomsIn"),
                                                     true);
    if (!upZoomsIn)
        step = -step;
    int index = m_zoomIndex + step;
    // At or below the minimum the lowest index is sent, and setZoomIndex clamps it. Locked
    // viewports thus each stop at their own minimum and not at this one's.
    if (index <= m_minZoom)
        index = -10;
    if (locked() && m_view)
        emit m_view->viewportZoomChanged(index);
    else
        setZoomIndex(index, animatePreference());
    if (m_view)
        m_view->viewportMoved(this);
    event->accept();
}

void ImageViewportItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_anchorFromDoubleClick = true;
    m_anchor = event->pos();
    toggleZoomFit();
}

void ImageViewportItem::toggleZoomFit()
{
    // Read before savePrevState overwrites it.
    const int prev = m_prevToggle;
    savePrevState();
    announceToggleState(2);
    if (!m_fit || m_lastToggleOneToOne) {
        m_lastToggleOneToOne = false;
        setZoomIndexFit();
        return;
    }
    m_fit = false;
    if (prev == 2)
        setZoomIndexFit();
    else if (locked() && m_view)
        emit m_view->viewportToggleFitZoom(false, m_prevZoom);
    else
        setZoomIndex(m_prevZoom, animatePreference());
}

void ImageViewportItem::setZoomIndexFit()
{
    m_fit = true;
    if (locked() && m_view) {
        // The fit step depends on the image and size, so locked viewports get the wish to fit and
        // work out their own step.
        emit m_view->viewportToggleFitZoom(true, m_prevZoom);
        return;
    }
    m_prevZoom = m_zoomIndex;
    setZoomIndex(m_image ? fitStep() : m_minZoom, animatePreference());
}

void ImageViewportItem::toggleZoomOneToOne()
{
    const int prev = m_prevToggle;
    savePrevState();
    m_lastToggleOneToOne = true;
    // Clears the fit alone: setZoomIndex would ignore index 0 while m_fit is set, and m_oneToOne
    // is still needed for the test below.
    announceToggleState(1);
    if (m_oneToOne) {
        if (prev == 2)
            setZoomIndexFit();
        else
            setZoomIndex(m_prevZoom, animatePreference());
        m_oneToOne = false;
    } else {
        m_prevZoom = m_zoomIndex;
        setZoomIndex(0, animatePreference());
        m_oneToOne = true;
    }
}

void ImageViewportItem::setZoomOneToOne()
{
    announceToggleState(3);
    if (m_zoomIndex != 0) {
        m_prevZoom = m_zoomIndex;
        m_fit = false;
        setZoomIndex(0, animatePreference());
    }
}

void ImageViewportItem::setZoomFit()
{
    announceToggleState(2);
    m_fit = true;
    m_prevZoom = m_zoomIndex;
    setZoomIndex(m_image ? fitStep() : m_minZoom, animatePreference());
}

void ImageViewportItem::incrementZoom()
{
    announceToggleState(3);
    setZoomIndex(m_zoomIndex + 1, animatePreference());
}

void ImageViewportItem::decrementZoom()
{
    announceToggleState(3);
    setZoomIndex(m_zoomIndex - 1, animatePreference());
}

void ImageViewportItem::sliderMoved(int index)
{
    announceToggleState(3);
    sliderValueChanged(index);
}

// Also runs when the slider was moved by the program; the guard drops that echo.
void ImageViewportItem::sliderValueChanged(int index)
{
    if (m_sliderGuard || !m_image)
        return;
    if (index <= m_minZoom)
        index = -10;
    if (locked() && m_view)
        emit m_view->viewportZoomChanged(index);
    else
        setZoomIndex(index, animatePreference());
    if (m_view)
        m_view->viewportMoved(this);
}

void ImageViewportItem::doSliderChangedByUser() { announceToggleState(3); }

void ImageViewportItem::pushZoom()
{
    m_signalGuard = true;
    // The range goes out before the value, so a control that clamps to its range can take the
    // value.
    emit zoomLevelsChanged(m_minZoom, m_maxZoom);
    emit zoomIndexChanged(m_zoomIndex);
    m_signalGuard = false;
}

void ImageViewportItem::doViewportZoomChanged(int zoomLevel)
{
    if (locked())
        setZoomIndex(zoomLevel, animatePreference());
}

void ImageViewportItem::doViewportToggleFitZoom(bool bNewFit, int nPrevZoom)
{
    if (!locked())
        return;
    m_oneToOne = false;
    m_fit = bNewFit;
    int target;
    if (bNewFit) {
        m_prevZoom = m_zoomIndex;
        target = m_image ? fitStep() : m_minZoom;
    } else {
        m_prevZoom = nPrevZoom;
        target = nPrevZoom;
    }
    setZoomIndex(target, animatePreference());
}

void ImageViewportItem::doViewportSetToggleState(int nFlag, bool bFit, bool bOneToOne)
{
    if (nFlag & 2)
        m_oneToOne = bOneToOne;
    if (nFlag & 1)
        m_fit = bFit;
}

void ImageViewportItem::doViewportCenterChanged(QPointF pos, int zoomLevel)
{
    if (locked() || !m_view || m_view->viewportItems().size() < 2) {
        // Not animated, so that centerOn works with the final transform.
        setZoomIndex(zoomLevel, false);
        centerOn(pos);
    }
}

void ImageViewportItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (m_image) {
        const QTransform full = m_image->sceneTransform() * m_transform;
        QStyleOptionGraphicsItem o(*option);
        // The exposed area is mapped back to image coordinates, so the image is asked for no more
        // than the part that needs painting.
        o.exposedRect = m_image->boundingRect() & full.inverted().mapRect(option->exposedRect);
        o.rect = m_image->boundingRect().toRect();
        painter->save();
        // The clip is in viewport coordinates and so must be set before the image transform is
        // combined in.
        painter->setClipRect(m_rect);
        painter->setWorldTransform(full, true);
        m_image->paint(painter, &o, widget);
        painter->restore();
    }
    ViewportItem::paint(painter, option, widget);
    if (m_image && !m_image->version().isNull() && Commander::instance()->hotVersion.asset() == m_image->version().asset()) {
        const QTransform full = m_image->sceneTransform() * m_transform;
        // The frame of the hot version is mapped by hand and drawn without the image transform, so
        // its line keeps the same width at every zoom.
        const QRectF b = full.mapRect(QRectF(m_image->boundingRect().toRect()));
        painter->save();
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_rect & b);
        painter->restore();
    }
}

ViewportAnimationTweener::ViewportAnimationTweener(ViewportItem* target, QPointF startPos, QSizeF startSize,
                                                   QPointF endPos, QSizeF endSize, QObject* parent)
    : QObject(parent), m_target(target), m_startPos(startPos), m_startSize(startSize), m_endPos(endPos),
      m_endSize(endSize)
{
}

void ViewportAnimationTweener::setStep(qreal t)
{
    // The top left and bottom right corners move separately and the size follows from them, so
    // viewports that share an edge stay joined. From (0, 0) at 100 x 100 to (100, 0) at 300 x 100,
    // halfway gives x 50, right edge 250 and width 200.
    const QPointF pos = m_startPos + (m_endPos - m_startPos) * t;
    const QPointF b0 = m_startPos + QPointF(m_startSize.width(), m_startSize.height());
    const QPointF b1 = m_endPos + QPointF(m_endSize.width(), m_endSize.height());
    const QPointF br = b0 + (b1 - b0) * t;
    m_target->setPos(pos);
    m_target->setSize(QSizeF(br.x() - pos.x(), br.y() - pos.y()));
}
