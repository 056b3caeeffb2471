// The crop item's state, its notices and its gestures.
#include "UI/Tools/CroppingItem.h"

#include "Asset/CameraReaderAsset.h"
#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "UI/Viewer/ImageItem.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/RedeyeTrackTransForCrop.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Pipe/TileStack.h"
#include "UI/Tools/ToolAssets.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QDebug>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>

#include <cmath>

using namespace ToolAssets;

namespace {
// Nearest integer, halves upward.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

int manhattan(QPointF a, QPointF b) { return std::abs(roundHalfUp(a.x() - b.x())) + std::abs(roundHalfUp(a.y() - b.y())); }

// Does not normalise: callers must pass the top left corner first, or the width or height turns
// negative.
QRectF fromTo(QPointF a, QPointF b) { return QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y()); }

// Rounds to float precision and back, so the drag arithmetic is carried out on float-sized values.
double single(double v) { return double(float(v)); }
} // namespace

// Waits for the version, its master image and the camera reader before asking for the image size,
// then copies the crop options. With no version the item stays passive: gate refuses presses and
// wheel turns, and the destructor has nothing to withdraw.
CroppingItem::CroppingItem(ImageItem* item) : QGraphicsItem(item)
{
    setAcceptHoverEvents(true);
    setBasePriority(170000);
    m_version = item ? item->version() : AssetPtr<VersionAsset>();
    if (m_version.isNull()) {
        qDebug("CroppingItem::CroppingItem() version is null in my ImageItem");
        return;
    }
    waitFor(m_version.get());
    AssetPtr<ImageMasterAsset> master = m_version->imageMaster();
    if (!master.isNull() && waitFor(master.get()))
        waitFor(master->cameraReaderAsset().get());
    AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
    waitFor(sa.get());
    addAsset(m_version, 0);
    addAsset(sa, 0);
    readImageRect();
    {
        // The block releases the lock before versionCrop calls into the version again.
        QMutexLocker lock(sa->dataLock());
        const OptionList* o = mainOptions(&sa->settings);
        m_cropStyle = integer(o, kCropStyle);
        m_aspectWidth = single(number(o, kCropWidth));
        m_aspectHeight = single(number(o, kCropHeight));
        m_dpi = number(o, kCropDpi);
        m_cropOn = flag(o, kCropOn);
        m_lockAspect = flag(o, kCropLocked);
    }
    m_cropRect = m_cropOn ? versionCrop() : QRectF();
}

CroppingItem::~CroppingItem()
{
    if (!m_version.isNull()) {
        removeAsset(m_version);
        removeAsset(m_version->settingsAsset());
    }
}

// Covers the whole image rather than the crop, so that presses outside the crop also reach the
// item. The gestures compare scene positions with this rectangle, so the item relies on scene and
// image coordinates being the same.
QRectF CroppingItem::boundingRect() const { return m_imageRect; }

void CroppingItem::readImageRect()
{
    AssetPtr<TileStack> stack = m_version.isNull() ? AssetPtr<TileStack>() : m_version->tileStack(0, false);
    if (!stack.isNull()) {
        // Must come before m_imageRect changes, because boundingRect returns it and the scene
        // would otherwise keep an outdated index. A null stack leaves the former rectangle in
        // place.
        prepareGeometryChange();
        m_imageRect = QRectF(QPointF(0, 0), QSizeF(stack->size()));
    }
}

// QRect's right and bottom name the last pixel inside, while QRectF's are true edges. Columns 10
// to 109 therefore give 109 - 10 + 1 = 100 pixels of width.
QRectF CroppingItem::versionCrop()
{
    const QRect r = m_version->cropRect();
    return QRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

// Copies just the options that the change holds; the others keep their values. The rectangle
// itself is not built from the change but asked of the version afterwards.
void CroppingItem::settingsChanged(const AssetPtr<SettingsAsset>& settingsAsset, const AssetPtr<VersionAsset>&,
                                   Settings* change, bool before)
{
    if (before || m_version.isNull())
        return;
    const OptionList* o = mainOptions(change);
    if (!o)
        return;
    readImageRect();
    bool touches = false;
    // The two rotation options have no field here, but a change to them has to fetch the rectangle
    // from the version again.
    for (int id : {kCropWidth, kCropHeight, kCropLeft, kCropTop, kCropOn, kCropStyle, kCropDpi, kCropLocked,
                   kAutoRotate, kRotateAngle})
        touches = touches || o->contains(id, 0);
    if (!touches)
        return;
    waitFor(settingsAsset.get());
    if (o->contains(kCropLocked, 0))
        m_lockAspect = flag(o, kCropLocked);
    if (o->contains(kCropStyle, 0))
        m_cropStyle = integer(o, kCropStyle);
    if (o->contains(kCropWidth, 0))
        m_aspectWidth = single(number(o, kCropWidth));
    if (o->contains(kCropHeight, 0))
        m_aspectHeight = single(number(o, kCropHeight));
    if (o->contains(kCropDpi, 0))
        m_dpi = number(o, kCropDpi);
    if (o->contains(kCropOn, 0))
        m_cropOn = flag(o, kCropOn);
    m_cropRect = m_cropOn ? versionCrop() : QRectF();
    update();
}

// Finds which part of the crop lies under a point. Zones count through a 3x3 grid: 0, 1, 2 along
// the top, 3 left, 4 inside, 5 right, 6, 7, 8 along the bottom, and 9 for outside. The drag
// methods depend on these numbers.
void CroppingItem::setGrabPt(QPointF p)
{
    const double L = m_cropRect.x(), T = m_cropRect.y(), W = m_cropRect.width(), H = m_cropRect.height();
    const double R = L + W, B = T + H;
    // The grab distance is 1/32 of the shorter side, at most 20, divided by the view scale so that
    // it keeps its size on screen. An 800x480 crop gives 15, which is 30 image pixels at scale
    // 0.5. The cap applies from a shorter side of 640.
    const int g = std::min(int(int(std::min(W, H)) * 0.03125), 20);
    const double t = int(float(g) / m_viewScale);
    const struct {
        QPointF k;
        int zone;
    } corners[] = {{{L, T}, 0}, {{R, T}, 2}, {{R, B}, 8}, {{L, B}, 6}};
    // Corners are tested before edges because the edge strips run right into them; otherwise a
    // corner could not be grabbed.
    for (const auto& c : corners)
        if (manhattan(c.k, p) <= t) {
            m_zone = c.zone;
            return;
        }
    // A strip reaches half the grab distance to either side of its edge. On a small crop the
    // strips can overlap, and then the first match wins.
    if (QRectF(L, T - t / 2, W, t).contains(p))
        m_zone = 1;
    else if (QRectF(L, B - t / 2, W, t).contains(p))
        m_zone = 7;
    else if (QRectF(R - t / 2, T, t, H).contains(p))
        m_zone = 5;
    else if (QRectF(L - t / 2, T, t, H).contains(p))
        m_zone = 3;
    else
        m_zone = m_cropRect.contains(p) ? 4 : 9;
}

// Decides whether a press or wheel turn may act: it must lie inside the image, and this item's
// version must still be the hot one.
bool CroppingItem::gate(QPointF scenePos) const
{
    return m_imageRect.contains(scenePos) && !m_version.isNull() && m_version == Commander::instance()->hotVersion;
}

// Moves the crop without resizing it, so it must already be no larger than the image. The right
// and bottom checks come last and would push an oversized crop past the left or top edge.
void CroppingItem::shiftIntoImage()
{
    QRectF& r = m_cropRect;
    if (r.left() < m_imageRect.left())
        r.moveLeft(m_imageRect.left());
    if (r.top() < m_imageRect.top())
        r.moveTop(m_imageRect.top());
    if (r.right() > m_imageRect.right())
        r.moveLeft(m_imageRect.right() - r.width());
    if (r.bottom() > m_imageRect.bottom())
        r.moveTop(m_imageRect.bottom() - r.height());
}

// Starts a gesture. A press outside the crop begins a new one, a press on it begins a move or
// resize; the settings are not sent before the release.
void CroppingItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    if (!gate(p)) {
        event->ignore();
        return;
    }
    event->accept();
    setGrabPt(p);
    if (m_zone == 9) {
        m_cropOn = true;
        m_dragging = true;
        // A locked pixel crop has a fixed size, so no new rectangle is drawn: the version's crop
        // is centred on the pointer and then dragged as a move, zone 4.
        if (m_cropStyle == 1 && m_lockAspect) {
            m_cropRect = versionCrop();
            m_cropRect.moveCenter(p);
            m_zone = 4;
            shiftIntoImage();
            update();
        } else {
            // An empty rectangle at the pointer; zone 9 stays set, so mouseMoveEvent spans it from
            // here.
            m_cropRect = QRectF(p, QSizeF(0, 0));
        }
    } else if (m_cropOn) {
        m_dragging = true;
    }
}

// Pixels per unit along the shorter side: 3000x2000 at 3:2 gives 2000 / 2 = 1000. The aspect
// numbers must not be zero.
void CroppingItem::setDpiFromRect()
{
    const QRectF& r = m_cropRect;
    m_dpi = r.width() > r.height() ? r.height() / m_aspectHeight : r.width() / m_aspectWidth;
}

// Resizes from a corner while the opposite corner stays fixed. When the pointer passes that corner
// the drag goes over to another zone and the rectangle is spanned the other way, so it does not
// turn inside out. Setting ratio then fits the result to the aspect and the image.
void CroppingItem::dragCorner(int zone, QPointF P, bool ratio)
{
    const double L = m_cropRect.left(), T = m_cropRect.top(), R = m_cropRect.right(), B = m_cropRect.bottom();
    QRectF r;
    int z = zone;
    switch (zone) {
    // The fixed corner is bottom right. With a crop from (100,100) to (300,200) and the pointer at
    // (350,150), the zone becomes 2 and the crop runs from (300,150) to (350,200).
    case 0:
        // A pointer on the opposite corner's column or row spans from that corner too.
        if (P.x() <= R && P.y() >= B) { z = 6; r = fromTo({P.x(), B}, {R, P.y()}); }
        else if (P.x() <= R) { z = 0; r = fromTo(P, {R, B}); }
        else if (P.y() <= B) { z = 2; r = fromTo({R, P.y()}, {P.x(), B}); }
        else { z = 8; r = fromTo({R, B}, P); }
        break;
    // The fixed corner is bottom left.
    case 2:
        if (P.x() < L && P.y() <= B) { z = 0; r = fromTo(P, {L, B}); }
        else if (P.x() >= L && P.y() > B) { z = 8; r = fromTo({L, B}, P); }
        else if (P.x() < L && P.y() > B) { z = 6; r = fromTo({P.x(), B}, {L, P.y()}); }
        else { z = 2; r = fromTo({L, P.y()}, {P.x(), B}); }
        break;
    // The fixed corner is top right.
    case 6:
        if (P.x() > R && P.y() >= T) { z = 8; r = fromTo({R, T}, P); }
        else if (P.x() > R && P.y() < T) { z = 2; r = fromTo({R, P.y()}, {P.x(), T}); }
        else if (P.x() <= R && P.y() < T) { z = 0; r = fromTo(P, {R, T}); }
        else { z = 6; r = fromTo({P.x(), T}, {R, P.y()}); }
        break;
    // Zone 8, with the top left corner fixed.
    default:
        if (P.y() <= T && P.x() < L) { z = 0; r = fromTo(P, {L, T}); }
        else if (P.x() >= L && P.y() < T) { z = 2; r = fromTo({L, P.y()}, {P.x(), T}); }
        else if (P.x() < L && P.y() > T) { z = 6; r = fromTo({P.x(), T}, {L, P.y()}); }
        else { z = 8; r = fromTo({L, T}, P); }
        break;
    }
    // The next move event continues from the new corner; the parameter keeps the old zone for the
    // anchoring below.
    m_zone = z;
    m_cropRect = r;
    if (!ratio)
        return;
    // Anchored edges are those of the zone the step started from.
    const double aw = m_aspectWidth, ah = m_aspectHeight;
    const double imgB = m_imageRect.bottom(), imgR = m_imageRect.right();
    const bool anchorBottom = zone == 0 || zone == 2;
    const bool anchorRight = zone == 0 || zone == 6;
    // The longer side of the aspect leads. At 3:2 a width of 300 gives a height of about 200; for
    // a square or upright aspect the height comes from the pointer and the width follows.
    double height = aw > ah ? single(ah / aw) * r.width() : r.height();
    double width;
    double top, bottom;
    bool stopped = false;
    if (anchorBottom) {
        bottom = r.bottom();
        top = single(bottom - height);
        if (top < 0) {
            top = 0;
            stopped = true;
        }
    } else {
        top = r.top();
        bottom = single(top + height);
        if (bottom > imgB) {
            bottom = imgB;
            stopped = true;
        }
    }
    // Measured again because the image edge may have cut it. At 3:2 with the bottom at 150 and a
    // wanted height of 200, the top stops at 0, the height becomes 150 and the width 225.
    height = bottom - top;
    if (stopped)
        width = single(aw / ah) * height;
    else
        width = aw > ah ? r.width() : single(aw / ah) * height;
    double left;
    // At the side edges the crop is shifted, not narrowed, which keeps the ratio. With the right
    // edge at 200 and a width of 225, left would be -25; it becomes 0 and the crop ends at 225.
    if (anchorRight) {
        left = single(r.right() - width);
        if (left < 0)
            left = 0;
    } else {
        left = r.left();
        if (left + width >= imgR)
            left = single(imgR - width);
    }
    m_cropRect = QRectF(left, top, width, height);
    setDpiFromRect();
}

// Moves one edge and swaps to the opposite zone when the pointer crosses the other edge. With
// ratio set, the other dimension follows.
void CroppingItem::dragEdge(int zone, QPointF P, bool ratio)
{
    QRectF& r = m_cropRect;
    const double L = r.left(), T = r.top(), R = r.right(), B = r.bottom();
    switch (zone) {
    case 1:
        // setTop keeps the bottom edge and so changes the height. The height must therefore be set
        // after it, here and in the cases below; setLeft and the width behave alike.
        if (P.y() > B) { m_zone = 7; r.setTop(B); r.setHeight(P.y() - B); }
        else { m_zone = 1; r.setTop(P.y()); r.setHeight(B - P.y()); }
        break;
    case 7:
        if (P.y() < T) { m_zone = 1; r.setTop(P.y()); r.setHeight(T - P.y()); }
        else { m_zone = 7; r.setHeight(P.y() - T); }
        break;
    case 3:
        if (P.x() > R) { m_zone = 5; r.setLeft(R); r.setWidth(P.x() - R); }
        else { m_zone = 3; r.setLeft(P.x()); r.setWidth(R - P.x()); }
        break;
    default:
        if (P.x() < L) { m_zone = 3; r.setLeft(P.x()); r.setWidth(L - P.x()); }
        else { m_zone = 5; r.setWidth(P.x() - L); }
        break;
    }
    if (!ratio)
        return;
    const double aw = m_aspectWidth, ah = m_aspectHeight;
    const double imgW = m_imageRect.width(), imgH = m_imageRect.height();
    // A dragged top or bottom edge sets the height, and the width grows evenly to both sides. At
    // 3:2 with left 100, width 300 and a new height of 240, the width becomes 360 and left moves
    // to 70.
    if (zone == 1 || zone == 7) {
        const double target = single(aw / ah) * r.height();
        // The width needed exceeds the image, so it is capped and the height reduced. At 3:2 in an
        // image 600 wide, a height of 500 would need 750, so the crop becomes 600 by about 400.
        // For zone 7 the bottom edge keeps its place and the top gives way.
        if (target > imgW) {
            const double h = single(ah / aw) * imgW;
            if (zone == 7)
                r.setTop(r.bottom() - h);
            r.setHeight(h);
            r.setLeft(0);
            r.setWidth(imgW);
        } else {
            const double left = single(r.left() - (target - r.width()) / 2);
            r = QRectF(left, r.top(), target, r.height());
        }
    } else {
        // The same with the axes exchanged: the height follows the width and is capped at the
        // image height, and for zone 5 the right edge keeps its place.
        const double target = single(ah / aw) * r.width();
        if (target > imgH) {
            const double w = single(aw / ah) * imgH;
            if (zone == 5)
                r.setLeft(r.right() - w);
            r.setWidth(w);
            r.setTop(0);
            r.setHeight(imgH);
        } else {
            const double top = single(r.top() - (target - r.height()) / 2);
            r = QRectF(r.left(), top, r.width(), target);
        }
    }
    // Growing around the middle can push the crop over an image edge, so it is moved back before
    // the resolution is taken from the final size.
    shiftIntoImage();
    setDpiFromRect();
}

// Changes the rectangle on screen and nothing else; the release sends it. Zone 4 moves the crop,
// zone 9 spans a new one, and the other zones go to dragCorner or dragEdge.
void CroppingItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF down = event->buttonDownScenePos(Qt::LeftButton);
    const QPointF last = event->lastScenePos();
    const QPointF pos = event->scenePos();
    const double imgR = m_imageRect.right(), imgB = m_imageRect.bottom();
    // Keeps the pointer on the last pixel inside: in an image 4000 wide, positions from 4000
    // upward become 3999.
    const QPointF P(pos.x() < 0 ? 0 : pos.x() >= imgR ? imgR - 1 : pos.x(),
                    pos.y() < 0 ? 0 : pos.y() >= imgB ? imgB - 1 : pos.y());
    // Shift holds the ratio for as long as it is pressed, without changing the stored lock.
    const bool ratio = m_lockAspect || (event->modifiers() & Qt::ShiftModifier);
    QRectF& r = m_cropRect;

    if (m_zone == 4) {
        // Follows the pointer's raw movement, then pushes the crop back inside at its full size.
        r.translate(pos - last);
        if (r.left() < 0)
            r.moveLeft(0);
        if (r.top() < 0)
            r.moveTop(0);
        if (r.right() > imgR)
            r.moveLeft(imgR - r.width());
        if (r.bottom() > imgB)
            r.moveTop(imgB - r.height());
        update();
        return;
    }
    if (m_zone == 9) {
        // Directions come from the raw position, while the dragged edges use the clamped one. Less
        // than a pixel counts as no movement on that axis. From (200,200) to (150,260), dx is 50
        // and dy is -60, giving a crop at (150,200) of 50x60.
        const int dx = int(down.x() - pos.x()), dy = int(down.y() - pos.y());
        if (dx == 0 && dy == 0) {
            qDebug("Drag none");
        } else if (dx == 0) {
            if (dy > 0) { r.setTop(P.y()); r.setHeight(down.y() - P.y()); }
            else { r.setTop(down.y()); r.setHeight(P.y() - down.y()); }
        } else if (dy == 0) {
            if (dx > 0) { r.setLeft(P.x()); r.setWidth(down.x() - P.x()); }
            else { r.setLeft(down.x()); r.setWidth(P.x() - down.x()); }
        } else if (dx < 0 && dy < 0) {
            r = fromTo(down, P);
        } else if (dx > 0 && dy < 0) {
            r = QRectF(P.x(), down.y(), down.x() - P.x(), P.y() - down.y());
        } else if (dx > 0 && dy > 0) {
            r = fromTo(P, down);
        } else {
            r = QRectF(down.x(), P.y(), P.x() - down.x(), down.y() - P.y());
        }
        // A locked new rectangle continues as the drag of the corner under the pointer.
        if (m_lockAspect && manhattan(down, pos) > 3)
            setGrabPt(pos);
    }
    // Read after the zone 9 step, because setGrabPt may just have changed it; the same event then
    // already applies the ratio. Zone 9 itself matches neither branch.
    const int zone = m_zone;
    if (zone == 0 || zone == 2 || zone == 6 || zone == 8)
        dragCorner(zone, P, ratio);
    else if (zone == 1 || zone == 3 || zone == 5 || zone == 7)
        dragEdge(zone, P, ratio);
    // An empty crop is a pixel across, grown on the dragged side: the fixed edge stays where it
    // is, so the next step of the drag still spans from it.
    const bool leftDragged = m_zone == 0 || m_zone == 3 || m_zone == 6;
    const bool topDragged = m_zone == 0 || m_zone == 1 || m_zone == 2;
    if (r.width() <= 0) {
        // With the right edge at 300 and no width left, the left edge goes to 299. If the fixed
        // edge lies below 1 there is no room on that side, so the crop grows to the right instead.
        if (leftDragged && r.right() >= 1)
            r.setLeft(r.right() - 1);
        else
            r.setWidth(1);
    }
    if (r.height() <= 0) {
        if (topDragged && r.bottom() >= 1)
            r.setTop(r.bottom() - 1);
        else
            r.setHeight(1);
    }
    update();
}

// Ends the gesture and sends one settings change for the whole drag. In zone 9 a pointer that
// moved at most 3 pixels counts as a click.
void CroppingItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = false;
    if (m_zone == 9) {
        m_cropOn = true;
        const QPointF down = event->buttonDownScenePos(Qt::LeftButton);
        const bool click = manhattan(down, event->scenePos()) <= 3;
        // Needs known aspect numbers and either pixel style or the lock. Other clicks fall through
        // and take the whole image as the crop.
        if (click && !(m_aspectWidth == 0 && m_aspectHeight == 0) && (m_cropStyle == 1 || m_lockAspect)) {
            if (m_cropStyle == 1 && m_lockAspect) {
                m_cropRect = QRectF(0, 0, m_aspectWidth, m_aspectHeight);
                m_cropRect.moveCenter(down);
                sendSettingsUpdate();
            } else if (DorrinToolBar* bar = DorrinToolBar::top()) {
                // The toolbar carries out the fit, so this path returns without sending anything
                // itself.
                bar->fitCrop();
            }
            return;
        }
        if (click)
            m_cropRect = m_imageRect;
        else if (m_cropRect.width() <= 0 || m_cropRect.height() <= 0)
            return;
    }
    sendSettingsUpdate();
}

// Keeps the zone under the pointer up to date between gestures and repaints to match. The position
// is passed on even when the crop is off.
void CroppingItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_cropOn) {
        setGrabPt(event->scenePos());
        update();
    }
    if (!m_version.isNull())
        Commander::instance()->sendMouseHover(m_version->dbId(), event->pos());
}

// Grows or shrinks the crop around its middle and sends the result at once, so each accepted wheel
// event is its own settings change.
void CroppingItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    if (!gate(event->scenePos())) {
        event->ignore();
        return;
    }
    event->accept();
    const bool upZoomsIn = globals ? lmv::readFlag(globals->settings, QStringLiteral("/Preferences/wheelUpZoomsIn"),
                                                   true)
                                   : true;
    // Qt reports eighths of a degree. The usual notch of 120 gives 15 degrees, which the next
    // division turns into one step; a delta of 60 gives 7 / 15 = 0 steps.
    int d = event->delta() / 8;
    if (!upZoomsIn)
        d = -d;
    const int g = m_wheelStep * (d / 15);
    if (m_cropRect.width() < 1 || m_cropRect.height() < 1)
        m_cropRect = m_imageRect;
    const QSizeF old = m_cropRect.size();
    QSizeF size(old.width() + 2 * g, old.height() + 2 * g);
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // Pixels per unit along the longer side of the old crop. In pixel style the size is then
    // rebuilt from it to keep the proportions: 400x300 with g = 10 gives 420 / 400 = 1.05 and so
    // 420x315.
    m_dpi = old.width() > old.height() ? size.width() / m_aspectWidth : size.height() / m_aspectHeight;
    if (m_cropStyle == 1)
        size = QSizeF(m_aspectWidth * m_dpi, m_aspectHeight * m_dpi);
    if (size == old || size.width() > m_imageRect.width() || size.height() > m_imageRect.height())
        return;
    // Half of the size difference goes to either side, so the middle stays put until
    // shiftIntoImage has to move the crop.
    m_cropRect = QRectF(m_cropRect.left() + (old.width() - size.width()) / 2,
                        m_cropRect.top() + (old.height() - size.height()) / 2, size.width(), size.height());
    shiftIntoImage();
    sendSettingsUpdate();
}

// Packs the crop into a new settings object and pushes it as one command. Position goes in as a
// fraction of the image: left 600 in a width of 6000 is stored as 0.1.
void CroppingItem::sendSettingsUpdate()
{
    if (m_version.isNull())
        return;
    try {
        auto* settings = new Settings(true);
        settings->geometryChanged = true;
        OptionList* o = mainOptions(settings);
        markChanged(o, false);
        const double iw = m_imageRect.width(), ih = m_imageRect.height();
        const QRectF& c = m_cropRect;
        o->setInt(kCropStyle, 0, m_cropStyle, false);
        o->setDouble(kCropLeft, 0, c.x() / iw, false);
        o->setDouble(kCropTop, 0, c.y() / ih, false);
        // Width and height carry aspect numbers in style 0 and real pixels otherwise, so they can
        // be read only together with the style.
        o->setDouble(kCropWidth, 0, m_cropStyle == 0 ? m_aspectWidth : c.width(), false);
        o->setDouble(kCropHeight, 0, m_cropStyle == 0 ? m_aspectHeight : c.height(), false);
        o->setDouble(kCropDpi, 0, m_dpi, false);
        // For an aspect crop this is the share of the image along the aspect's longer side: 3000
        // of 6000 pixels is 0.5. The panel can rebuild the resolution from it, at 3:2 as 0.5 *
        // 6000 / 3 = 1000.
        o->setDouble(kCropPercent, 0,
                     m_cropStyle == 0 ? (m_aspectWidth > m_aspectHeight ? c.width() / iw : c.height() / ih) : 1.0,
                     false);
        for (int id : {kStickyDpi, kStickyX, kStickyY})
            o->setDouble(id, 0, -1.0, false);
        o->setBool(kCropOn, 0, m_cropOn, false);
        o->setBool(kCropLocked, 0, m_lockAspect, false);

        AssetPtr<SettingsAsset> sa = m_version->settingsAsset();
        QString track;
        {
            // Held just while the track text is read, and released before the change is validated
            // and pushed. The first option wins; the second is used when the first is empty.
            QMutexLocker lock(sa->dataLock());
            const OptionList* full = mainOptions(&sa->settings);
            track = text(full, kRedeyeTrackStra);
            if (track.isEmpty())
                track = text(full, kRedeyeTrack);
        }
        // QRect built from two corners includes the second one, hence the - 1: left 10 and width
        // 100 end at column 109.
        const int left = int(c.x()), top = int(c.y());
        RedeyeTrackTransForCrop carry(track, QSize(int(iw), int(ih)),
                                      QRect(QPoint(left, top), QPoint(left + int(c.width()) - 1, top + int(c.height()) - 1)));
        QString out;
        carry.transToNewTrack(QSize(int(c.width()), int(c.height())), out);
        // The converted track travels in the same change as the crop, so the two cannot get out of
        // step.
        o->setString(kRedeyeTrackCrop, 0, out, false);

        m_version->validateOptions(settings);
        Commander::instance()->push(new SettingsChangedCmd(QList<DbID>() << m_version->dbId(), settings,
                                                           QObject::tr("Adjust crop"), QStringList()));
    } catch (...) {
        qDebug("Error sending cropping settings");
        return;
    }
    update();
}
