/*
 * Draws circular and circular clone regions in the viewer and turns mouse, wheel and key input
 * into region changes. Item coordinates have their origin at the region's centre, so distances and
 * circles are worked out around (0, 0). Moves and wheel resizes change a duplicate and post it,
 * while bracket keys and source drags change the live region first and post a copy on release.
 * m_lock guards the raw region pointer and is recursive because the clone item's methods call base
 * methods that lock again. The positionBeingSet flag separates placement by code from a move by
 * the user.
 */
#include "Regions/CircularRegionItem.h"

#include "Regions/CircularRegion.h"
#include "Regions/PointArithmetic.h"
#include "Commands/Commander.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Regions/RegionContextPopup.h"
#include "Regions/RegionServices.h"
#include "Options/OptionList.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/SystemUtilities.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>

// The region and scene arguments are not used: the region is found again through lookUpRegion(),
// and a failed cast leaves m_region null, which the methods here accept.
CircularRegionItem::CircularRegionItem(const AssetPtr<VersionAsset>& version,
                                       const AssetPtr<SettingsAsset>& settingsAsset, SettingsRegion*, int layerId,
                                       int layerPosition, int regionId, QGraphicsScene*, QGraphicsItem* parent)
    : SettingsRegionItem(version, settingsAsset, nullptr, layerId, layerPosition, regionId, nullptr, parent)
{
    m_region = dynamic_cast<CircularSettingsRegion*>(lookUpRegion());
    regionType = 2;
    // While the flag is set itemChange() passes values straight through, so the initial placement
    // is not posted as a move.
    positionBeingSet = true;
    if (m_region)
        setPos(m_region->centre);
    positionBeingSet = false;
    setVisible(true);
    // A direct connection runs the slot inside the emit, so m_region is null before the emitter
    // goes on. A queued one would leave a dangling pointer until the event loop ran.
    if (m_region)
        connect(m_region, &CircularSettingsRegion::deleted, this, &CircularRegionItem::shapeDeleted,
                Qt::DirectConnection);
}

CircularRegionItem::~CircularRegionItem()
{
    // The popup owns the context view.
    RegionServices::deleteContextPopup(m_contextPopup);
}

// The lock covers only the read of the pointer; it does not keep the region alive for the caller
// afterwards.
CircularSettingsRegion* CircularRegionItem::region() const
{
    QMutexLocker lock(&m_lock);
    return m_region;
}

void CircularRegionItem::shapeDeleted()
{
    QMutexLocker lock(&m_lock);
    m_region = nullptr;
}

// Writes to the live region and posts no command. When both radii change, call this before
// setRad2(), which clamps against the current rad1: going from 30/40 to 10/20 in the other order
// would first clamp rad2 to 32 and end at 10/32.
void CircularRegionItem::setRad1(int v)
{
    QMutexLocker lock(&m_lock);
    if (!m_region)
        return;
    m_region->rad1 = v;
    update();
}

void CircularRegionItem::setRad2(int v)
{
    QMutexLocker lock(&m_lock);
    if (!m_region)
        return;
    m_region->rad2 = qMax(v, m_region->rad1 + 2);
    update();
}

QRectF CircularRegionItem::boundingRect() const
{
    QMutexLocker lock(&m_lock);
    // A null rectangle for a missing or disabled region also makes shape() empty, so the item
    // cannot be hit.
    if (!m_region || !m_region->enabled())
        return QRectF();
    const int r = m_region->rad2;
    return QRectF(-r, -r, 2 * r, 2 * r);
}

QPainterPath CircularRegionItem::shape() const
{
    QPainterPath path;
    // The qualified call matters: CircularCloneItem overrides boundingRect() with the union of two
    // circles, and a virtual call would turn that union into one large ellipse.
    const QRectF r = CircularRegionItem::boundingRect();
    if (!r.isEmpty())
        path.addEllipse(r);
    return path;
}

void CircularRegionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!RegionViewer::isRegionCursorMode(RegionViewer::cursorMode()))
        return;
    QMutexLocker lock(&m_lock);
    if (!m_region || !m_region->enabled())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    const double z = painterZoom(*painter);
    // Pen widths are divided by the zoom to keep them constant on screen: at a zoom of 0.5, w is 2
    // and the thin pen is 4 item units wide. A zoom of zero falls back to 1.
    const double w = z > 0 ? 1 / z : 1;
    QPen a(QBrush(Qt::black, Qt::SolidPattern), 2 * w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QPen b = a;
    const bool inverted = m_region->invertsAlpha();
    auto circle = [](int r) { return QRect(-r, -r, 2 * r, 2 * r); };
    painter->setBrush(Qt::NoBrush);
    // The wide pen goes down first as a halo and the thin one on top, leaving a margin of w on
    // either side, so the circle shows on light and dark images. Normally that is black on
    // translucent white; an inverted region swaps it to white on black.
    if (!inverted)
        b.setColor(QColor(255, 255, 255, 120));
    b.setWidthF(4 * w);
    painter->setPen(b);
    painter->drawEllipse(circle(m_region->rad1));
    if (inverted)
        a.setColor(QColor(255, 255, 255, 220));
    painter->setPen(a);
    painter->drawEllipse(circle(m_region->rad1));
    // The outer edge of the feather appears only under the pointer. Here both pens are equally
    // wide, so the dark one shows through the gaps of the dotted white one.
    if (m_hovered) {
        a.setColor(QColor(255, 255, 255, 200));
        a.setStyle(Qt::DotLine);
        b.setColor(QColor(0, 0, 0, 120));
        b.setWidthF(2 * w);
        painter->setPen(b);
        painter->drawEllipse(circle(m_region->rad2));
        painter->setPen(a);
        painter->drawEllipse(circle(m_region->rad2));
    }
}

void CircularRegionItem::myUpdate(SettingsRegion* region, SettingsLayer* layer)
{
    if (auto* circle = dynamic_cast<CircularSettingsRegion*>(region)) {
        // The position comes from the region here, so itemChange() must not treat it as a user's
        // move and post a second command for the same change.
        positionBeingSet = true;
        setPos(circle->centre);
        positionBeingSet = false;
        scheduleChange();
    }
    SettingsRegionItem::myUpdate(region, layer);
}

// Posts one region under the item's id. A null region is accepted and passes false for the flag
// that is otherwise true.
void CircularRegionItem::postRegionChange(SettingsRegion* region, SettingsRegionItem* item, QString text)
{
    QMap<int, SettingsRegion*> map;
    map.insert(item->regionId, region);
    CommandHelper::postRegionsChange(map, nullptr, *item, text, region != nullptr, false);
}

// Turns a drag into an undoable command. The live region is left alone; the new centre goes into a
// duplicate, posted under the region's own id.
QVariant CircularRegionItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (positionBeingSet)
        return value;
    QMutexLocker lock(&m_lock);
    // Position changes made before the item is in a scene are not user moves, so they post
    // nothing.
    if (m_region && change == ItemPositionChange && scene()) {
        auto* copy = static_cast<CircularSettingsRegion*>(m_region->duplicate());
        const QPointF p = value.toPointF();
        // Rounds to the nearest whole point, because a plain cast would cut towards zero: 10.6
        // becomes 11 and -10.6 becomes -11, not 10 and -10.
        copy->centre = QPoint(int(std::round(p.x())), int(std::round(p.y())));
        copy->rad1 = m_region->rad1;
        copy->rad2 = qMax(m_region->rad2, m_region->rad1 + 2);
        QMap<int, SettingsRegion*> map;
        map.insert(copy->regionid, copy);
        CommandHelper::postRegionsChange(map, nullptr, *this,
                                         QCoreApplication::translate("QObject", "Move Circular Region"), true, false);
    }
    return SettingsRegionItem::itemChange(change, value);
}

void CircularRegionItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverEnterEvent(event);
    m_hovered = true;
}

void CircularRegionItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsItem::hoverLeaveEvent(event);
    m_hovered = false;
}

void CircularRegionItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    QMutexLocker lock(&m_lock);
    // Sent before the region test, so the hover position is still reported after the region has
    // gone.
    Commander::instance()->sendMouseHover(versionId, event->scenePos());
    if (!m_region) {
        event->ignore();
        return;
    }
    const QPointF p = event->pos();
    const float d = std::sqrt(float(p.x() * p.x() + p.y() * p.y()));
    const int r1 = m_region->rad1, r2 = m_region->rad2;
    // A band of 3 item units around either circle shows the resize cursor, and the rest of the
    // disc shows the hand. With radii 40 and 60, a distance of 42 or 62 resizes, 50 moves, and 63
    // is ignored because the comparisons are strict.
    if ((r1 - 3 < d && d < r1 + 3) || (r2 - 3 < d && d < r2 + 3)) {
        setCursor(Qt::SizeFDiagCursor);
        event->accept();
    } else if (d < r2) {
        setCursor(Qt::OpenHandCursor);
        event->accept();
    } else {
        event->ignore();
    }
}

void CircularRegionItem::keyPressEvent(QKeyEvent* event)
{
    QMutexLocker lock(&m_lock);
    if (!m_region)
        return;
    // The keys change the live feather at once for immediate feedback, and the pending flag leaves
    // the command to keyReleaseEvent(). The floor of rad1 + 2 holds in both directions.
    if (event->key() == Qt::Key_BracketLeft)
        m_region->rad2 = qMax(m_region->rad2 - 1, m_region->rad1 + 2);
    else if (event->key() == Qt::Key_BracketRight)
        m_region->rad2 = qMax(m_region->rad2 + 1, m_region->rad1 + 2);
    else
        return;
    m_featherKeyPending = true;
    update();
}

void CircularRegionItem::keyReleaseEvent(QKeyEvent*)
{
    QMutexLocker lock(&m_lock);
    // The released key is not checked: the pending flag alone says that a feather change waits to
    // be posted. The duplicate then carries the radius the key presses have reached.
    if (!m_featherKeyPending || !m_region)
        return;
    SettingsRegion* copy = m_region->duplicate();
    QMap<int, SettingsRegion*> map;
    map.insert(copy->regionid, copy);
    CommandHelper::postRegionsChange(map, new OptionList(true), *this,
                                     QCoreApplication::translate("QObject", "Scale Circular Feather"), false, false);
    m_featherKeyPending = false;
}

void CircularRegionItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    QMutexLocker lock(&m_lock);
    // A refused wheel stays unaccepted so that the viewer under the item gets it.
    if (!m_region) {
        event->ignore();
        return;
    }
    float step = float(event->delta());
    if (!RegionViewer::wheelUpZoomsIn())
        step = -step;
    // A usual wheel notch of 120 gives a step of 7.5, or 1.875 with Shift. The sums below are cut
    // to whole numbers, so from 100 one notch up gives 107 and one down gives 92.
    step = float(step / ((event->modifiers() & Qt::ShiftModifier) ? 64.0 : 16.0));
    const QPointF p = event->pos();
    int r1 = m_region->rad1;
    // The inner radius follows the wheel only when the pointer is on or inside the inner circle;
    // elsewhere only the feather changes. Comparing squares avoids a root, and the double keeps a
    // large radius from overflowing int.
    if (double(m_region->rad1) * m_region->rad1 >= p.x() * p.x() + p.y() * p.y())
        r1 = int(m_region->rad1 + step);
    int r2 = int(step + m_region->rad2);
    // Shrinking past zero restarts at 5, so the circle stays visible: a radius of 3 with a step of
    // -7.5 becomes -4 and then 5.
    if (r1 < 0)
        r1 = 5;
    // Shrinking the outer radius alone can bring it down to the inner one: 50/52 with a step of
    // -7.5 gives 44, which is lifted back to 52.
    if (r2 <= r1)
        r2 = r1 + 2;
    auto* clone = dynamic_cast<CircularCloneRegion*>(m_region);
    // An unknown mode has no limits (-1): applying them would collapse the circle.
    if (clone && clone->maxCircleDiameter() >= 0) {
        const int D = clone->maxCircleDiameter(), F = clone->maxFeatherRadius();
        const int rad1 = m_region->rad1, rad2 = m_region->rad2;
        // Growing a part that is already at its limit is refused as a whole, so the viewer below
        // can use the wheel. Shrinking passes this test.
        if ((r1 > rad1 && 2 * rad1 >= D) || (r2 - r1 > rad2 - rad1 && rad2 - rad1 >= F)) {
            event->ignore();
            return;
        }
        // The diameter is cut first because the feather is measured from the final r1. With D =
        // 200, a radius going from 97 to 104 stops at 100.
        if (2 * r1 > D)
            r1 = D / 2;
        if (r2 - r1 > F)
            r2 = r1 + F;
    }
    auto* copy = static_cast<CircularSettingsRegion*>(m_region->duplicate());
    copy->rad1 = r1;
    // The minimum gap is applied last and wins over the feather limit: with F = 1 the ring is
    // still 2 wide.
    copy->rad2 = qMax(r1 + 2, r2);
    copy->savePrefs(0);
    QMap<int, SettingsRegion*> map;
    map.insert(copy->regionid, copy);
    CommandHelper::postRegionsChange(map, new OptionList(true), *this,
                                     QCoreApplication::translate("QObject", "Scale Circular Region"), false, false);
    event->accept();
}

void CircularRegionItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    QMutexLocker lock(&m_lock);
    showRegionContextPopup(m_region, QStringLiteral("CircleContextHud"), m_contextPopup, m_contextView, event);
}

SettingsRegionItem* CircularSettingsRegion::createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                                               const AssetPtr<SettingsAsset>& settingsAsset,
                                                               int layerId, int layerPosition, int regionId,
                                                               QGraphicsScene*, QGraphicsItem* parent)
{
    // The item looks the region up by its ids and ignores the pointer passed here.
    return new CircularRegionItem(version, settingsAsset, this, layerId, layerPosition, regionId, nullptr, parent);
}

// ---- circular clone item ----

CircularCloneItem::CircularCloneItem(const AssetPtr<VersionAsset>& version,
                                     const AssetPtr<SettingsAsset>& settingsAsset, SettingsRegion* region,
                                     int layerId, int layerPosition, int regionId, QGraphicsScene* scene,
                                     QGraphicsItem* parent)
    : CircularRegionItem(version, settingsAsset, region, layerId, layerPosition, regionId, scene, parent)
{
    // Replaces the 2 set by the base constructor, which has already filled m_region; 9 stands in
    // when no region was found.
    regionType = m_region ? int(m_region->type()) : 9;
}

// Takes no lock itself, so callers hold m_lock while they use the result.
CircularCloneRegion* CircularCloneItem::draggableClone() const
{
    auto* clone = dynamic_cast<CircularCloneRegion*>(m_region);
    return clone && clone->enabled() && clone->compositionMode() != ICloneRegion::Heal ? clone : nullptr;
}

QRectF CircularCloneItem::boundingRect() const
{
    QMutexLocker lock(&m_lock);
    const QRectF r = CircularRegionItem::boundingRect();
    auto* clone = dynamic_cast<CircularCloneRegion*>(m_region);
    // Both circles must lie inside the bounds or the source would not be repainted properly. With
    // rad2 = 20 and an offset of (50, 50) the bounds run from (-20, -20) to (70, 70).
    if (clone && clone->enabled())
        return r.united(r.translated(clone->offset()));
    return r;
}

QPainterPath CircularCloneItem::shape() const
{
    QMutexLocker lock(&m_lock);
    const QPainterPath p = CircularRegionItem::shape();
    auto* clone = dynamic_cast<CircularCloneRegion*>(m_region);
    // Joins two separate discs, so the space between them inside the bounding rectangle does not
    // catch the mouse.
    if (clone && clone->enabled())
        return p.united(p.translated(clone->offset()));
    return p;
}

void CircularCloneItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    CircularRegionItem::paint(painter, option, widget);
    // Tested again because an early return in the base paint does not stop this method.
    if (!RegionViewer::isRegionCursorMode(RegionViewer::cursorMode()))
        return;
    QMutexLocker lock(&m_lock);
    CircularCloneRegion* clone = draggableClone();
    if (!clone)
        return;
    const double z = painterZoom(*painter);
    const double w = z > 0 ? 1 / z : 1;
    QPen red(QBrush(Qt::black, Qt::SolidPattern), 2 * w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QPen outline = red;
    outline.setColor(QColor(255, 255, 255, 120));
    outline.setWidthF(4 * w);
    red.setColor(QColor(255, 0, 0, 220));
    const QPoint o = clone->offset();
    // This QRect constructor includes its bottom-right corner, hence the r - 1: for r = 10 it
    // spans -10 to 9, which is 20 wide like the base item's circle.
    auto circle = [&](int r) { return QRect(o - QPoint(r, r), o + QPoint(r - 1, r - 1)); };
    painter->setBrush(Qt::NoBrush);
    for (const QPen& p : {outline, red}) {
        painter->setPen(p);
        painter->drawEllipse(circle(clone->rad1));
        painter->drawLine(QPointF(o), QPointF(0, 0));
    }
    if (m_hovered) {
        outline.setColor(QColor(255, 0, 0, 50));
        red.setColor(QColor(255, 255, 255, 150));
        painter->setPen(outline);
        painter->drawEllipse(circle(clone->rad2));
        painter->setPen(red);
        painter->drawEllipse(circle(clone->rad2));
    }
}

void CircularCloneItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QMutexLocker lock(&m_lock);
    event->accept();
    if (CircularCloneRegion* clone = draggableClone()) {
        // The source disc is tested first, so it wins where it overlaps the region. A press
        // elsewhere goes to the base handler, which can move the whole item.
        const QPointF d = event->pos() - QPointF(clone->offset());
        if (std::hypot(d.x(), d.y()) < clone->rad2) {
            // A non-null drag point tells the move and release handlers that the source is being
            // dragged.
            m_dragPoint = event->pos();
            return;
        }
    }
    QGraphicsItem::mousePressEvent(event);
}

void CircularCloneItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->buttons() & Qt::RightButton) {
        event->ignore();
        return;
    }
    QMutexLocker lock(&m_lock);
    event->accept();
    CircularCloneRegion* clone = draggableClone();
    if (clone && !m_dragPoint.isNull()) {
        const QPointF d = event->pos() - event->lastPos();
        // The live offset follows the mouse without a command, so a drag gives one undo step,
        // posted on release.
        clone->setOffset(regionmath::sum(clone->offset(), QPoint(qRound(d.x()), qRound(d.y()))));
        update();
        return;
    }
    QGraphicsItem::mouseMoveEvent(event);
}

void CircularCloneItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->ignore();
        return;
    }
    QMutexLocker lock(&m_lock);
    event->accept();
    CircularCloneRegion* clone = draggableClone();
    if (clone && !m_dragPoint.isNull()) {
        const QPointF d = event->pos() - event->lastPos();
        clone->setOffset(regionmath::sum(clone->offset(), QPoint(qRound(d.x()), qRound(d.y()))));
        // The command gets its own copy, since the live region stays with the item and can be
        // dragged again.
        postRegionChange(new CircularCloneRegion(clone), this, QCoreApplication::translate("QObject", "Move Clone"));
        m_dragPoint = QPointF();
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

SettingsRegionItem* CircularCloneRegion::createGraphicsItem(const AssetPtr<VersionAsset>& version,
                                                            const AssetPtr<SettingsAsset>& settingsAsset, int layerId,
                                                            int layerPosition, int regionId, QGraphicsScene* scene,
                                                            QGraphicsItem* parent)
{
    return new CircularCloneItem(version, settingsAsset, this, layerId, layerPosition, regionId, scene, parent);
}
