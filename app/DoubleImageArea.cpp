/*
 * Steers two views through one interface. Region and zoom calls go to the left view, whose
 * shownRegionChanged makes follow bring the right one along; a drag in the right view takes the
 * same path in reverse. m_synchronising stops the follower's own signal from starting another
 * round. Region and zoom signals are passed on from the left view alone, so listeners hear of a
 * drag on the right through the left view's answer to it. Settings that follow does not carry are
 * given to each half that needs them.
 */
#include "DoubleImageArea.h"

#include "SingleImageArea.h"

#include <QHBoxLayout>
#include <QLabel>

#include <tuple>

DoubleImageArea::DoubleImageArea(QWidget* parent)
    : QWidget(parent), m_left(new SingleImageArea(this)), m_right(new SingleImageArea(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_left);
    layout->addWidget(m_right);
    m_left->setDisplayMode(OriginalImageOnly);
    m_right->setDisplayMode(EditedImageOnly);
    for (SingleImageArea* view : {m_left, m_right}) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Equal stretch splits the width evenly, whatever the views' size hints: 1000 pixels give
        // 500 to each.
        policy.setHorizontalStretch(1);
        view->setSizePolicy(policy);
    }
    // Which half is which, in the top left corner of each; the pointer goes through to the view.
    for (auto [view, name, text] : {std::make_tuple(m_left, "beforeLabel", tr("Before")),
                                    std::make_tuple(m_right, "afterLabel", tr("After"))}) {
        auto* label = new QLabel(text, view);
        label->setObjectName(QLatin1String(name));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // White on a dark veil reads over any photograph: 6.4:1 even over white.
        label->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(0, 0, 0, 160); "
                                            "padding: 2px 6px; border-radius: 3px; }"));
        // No layout manages the label, so it has to size itself, and after the style sheet is set,
        // so that the padding is counted.
        label->adjustSize();
        label->move(8, 8);
        label->raise();
    }
    // Direct slots run in the order they were connected, so listeners outside get the left view's
    // new region before the right view has followed.
    connect(m_left, &SingleImageArea::shownRegionChanged, this, &DoubleImageArea::shownRegionChanged);
    connect(m_left, &SingleImageArea::shownRegionChanged, this,
            [this](const QRectF& region) { follow(m_left, m_right, region); });
    connect(m_right, &SingleImageArea::shownRegionChanged, this,
            [this](const QRectF& region) { follow(m_right, m_left, region); });
    connect(m_left, &SingleImageArea::zoomChanged, this, &DoubleImageArea::zoomChanged);
    connect(m_left, &SingleImageArea::zoomModeChanged, this, &DoubleImageArea::zoomModeChanged);
}

// Copies the leader's state to the follower. Moving the follower can make it emit
// shownRegionChanged, which calls this again with the roles swapped; the flag ends that inner call
// at once, where the two views would otherwise keep answering each other.
void DoubleImageArea::follow(SingleImageArea* leader, SingleImageArea* follower, const QRectF& imageRegion)
{
    if (m_synchronising)
        return;
    m_synchronising = true;
    if (leader->zoomMode() == Scaling) {
        // Region first, zoom second: the leader's exact factor is the last thing set.
        follower->setShownRegion(imageRegion);
        follower->setZoom(leader->zoom(), QPoint());
    } else {
        // Fitted or filled, the follower does the same itself rather than keep a zoom of its own
        // (the zoom of a photograph shown before) that it would hand back.
        follower->setZoomMode(leader->zoomMode());
    }
    m_synchronising = false;
}

// The left view answers for both halves, since follow keeps the right one in step with it.
QRectF DoubleImageArea::shownRegion() const { return m_left->shownRegion(); }
float DoubleImageArea::zoom() const { return m_left->zoom(); }
AbstractImageArea::ZoomMode DoubleImageArea::zoomMode() const { return m_left->zoomMode(); }
ImageModel* DoubleImageArea::imageModel() const { return m_left->imageModel(); }
SFBFacesModel* DoubleImageArea::sfbFacesModel() const { return m_left->sfbFacesModel(); }
QRect DoubleImageArea::regionLimitedToMaxZoom(const QRect& rect) { return m_left->regionLimitedToMaxZoom(rect); }

// These setters reach the right view through the left one's shownRegionChanged, the one signal
// that is connected to follow. A new setter whose effect does not raise that signal has to address
// both views itself.
void DoubleImageArea::setShownRegion(const QRectF& imageRegion) { m_left->setShownRegion(imageRegion); }
void DoubleImageArea::setZoom(float zoom, QPoint viewAnchor) { m_left->setZoom(zoom, viewAnchor); }
void DoubleImageArea::zoomIn(QPoint viewAnchor) { m_left->zoomIn(viewAnchor); }
void DoubleImageArea::zoomOut(QPoint viewAnchor) { m_left->zoomOut(viewAnchor); }
void DoubleImageArea::setZoomMode(AbstractImageArea::ZoomMode mode) { m_left->setZoomMode(mode); }
void DoubleImageArea::setCenterOn(const QPointF& point) { m_left->setCenterOn(point); }

// Face layers go over the original rendering, the clipping warnings over the corrected one.
void DoubleImageArea::addSFBLayer() { m_left->addSFBLayer(); }
void DoubleImageArea::removeSFBLayer() { m_left->removeSFBLayer(); }
void DoubleImageArea::addFDLayer() { m_left->addFDLayer(); }
void DoubleImageArea::removeFDLayer() { m_left->removeFDLayer(); }
void DoubleImageArea::setSFBFacesModel(SFBFacesModel* model) { m_left->setSFBFacesModel(model); }
void DoubleImageArea::setWhitesBlacksClipping(bool whites, bool blacks)
{
    m_right->setWhitesBlacksClipping(whites, blacks);
}

// follow copies region and zoom only, so this switch, like the overlay target and the point
// selection layer below, is set on each view.
void DoubleImageArea::enableWheelEvents(bool enabled)
{
    m_left->enableWheelEvents(enabled);
    m_right->enableWheelEvents(enabled);
}

void DoubleImageArea::setOverlayTarget(AbstractImageArea::OverlayTarget overlayTarget)
{
    m_left->setOverlayTarget(overlayTarget);
    m_right->setOverlayTarget(overlayTarget);
}

// Both halves get the same model, so they work on one shared selection.
void DoubleImageArea::addImagePointSelectionLayer(ImagePointSelectionModel* model)
{
    m_left->addImagePointSelectionLayer(model);
    m_right->addImagePointSelectionLayer(model);
}

void DoubleImageArea::removeImagePointSelectionLayer()
{
    m_left->removeImagePointSelectionLayer();
    m_right->removeImagePointSelectionLayer();
}

// While the flag is up, region signals from the view that already has the new image are not copied
// to the one that still has the old image, or back. Each view settles on the image by itself.
void DoubleImageArea::setLmvImage(SharedLmvImage image)
{
    m_synchronising = true;
    m_left->setLmvImage(image);
    m_right->setLmvImage(image);
    m_synchronising = false;
}

// Guarded like setLmvImage, as the two views briefly hold different models.
void DoubleImageArea::setImageModel(ImageModel* model)
{
    m_synchronising = true;
    m_left->setImageModel(model);
    m_right->setImageModel(model);
    m_synchronising = false;
}
