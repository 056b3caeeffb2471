/*
 * Keeps the members of one stack and draws a rounded outline around their cells. Changes to the
 * member list go through updateBoundingRect, which asks the view for the cells, runs outlinePoints
 * and then roundedPath, and stores the result. Painting, hit testing and the bounding rectangle
 * read that stored outline, so a moved thumbnail shows in the frame after the next
 * updateBoundingRect. A click or the menu flips m_expanded and passes the stack id to the view.
 */
#include "UI/Organize/StackItem.h"

#include "UI/Organize/ThumbView.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>

#include <cmath>

StackItem::StackItem(ThumbView* view, DbID stackId) : m_view(view), m_stackId(stackId)
{
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Places the frame behind items at the default z value of 0.
    setZValue(-1);
}

StackItem::~StackItem() = default;

void StackItem::addHID(HID hid)
{
    if (!m_members.contains(hid))
        m_members.append(hid);
    updateBoundingRect();
}

void StackItem::removeHID(HID hid)
{
    m_members.removeAll(hid);
    updateBoundingRect();
}

void StackItem::setHids(const QList<HID>& hids)
{
    m_members.clear();
    // Prepending reverses the list: A, B, C is stored as C, B, A, so the last id given supplies
    // the first cell.
    for (const HID& h : hids)
        m_members.prepend(h);
    updateBoundingRect();
}

void StackItem::clearHIDs()
{
    m_members.clear();
    updateBoundingRect();
}

// Lists the corners clockwise from the top left by inserting at mark, between the right side
// (going down) and the left side (going up). Two expanded cells of 10 by 10 at (0,0) and (0,20)
// give (0,0), (10,0), (10,10), (10,18), (10,30), (0,30), (0,20), (0,10). A closed stack uses its
// first cell alone and gives four corners; no cells give no points.
QList<QPointF> StackItem::outlinePoints(const QList<QRectF>& cells, bool expanded)
{
    QList<QPointF> P;
    if (cells.isEmpty())
        return P;
    const QRectF c0 = cells.first();
    P << c0.topLeft() << QPointF(c0.left(), c0.bottom());
    int mark = 1; // before the bottom-left corner
    bool rows = false;
    if (expanded) {
        for (int i = 1; i < cells.size(); ++i) {
            const QRectF prev = cells[i - 1], cur = cells[i];
            if (prev.width() > 0 && prev.height() > 0 && prev.y() != cur.y()) {
                const QPointF q1(prev.right(), prev.bottom()), q2(prev.right(), prev.top());
                const QPointF q3(cur.left(), cur.top()), q4(cur.left(), cur.bottom());
                P.insert(mark, q1);
                P.insert(mark, q2);     // before Q1
                P.insert(mark + 2, q3); // after Q1
                P.insert(mark + 2, q4); // before Q3
                mark += 2;              // before Q4
                rows = true;
            }
        }
    }
    const QRectF end = expanded ? cells.last() : c0;
    P.insert(mark, QPointF(end.right(), end.bottom()));
    // After a row break the right side steps out 2 above the last row, in the gap between the
    // rows.
    P.insert(mark, QPointF(end.right(), rows ? end.top() - 2 : end.top()));
    return P;
}

QPainterPath StackItem::roundedPath(const QList<QPointF>& P)
{
    QPainterPath path;
    bool first = true;
    QPointF start;
    const int n = P.size();
    for (int i = 0; i < n; ++i) {
        const QPointF c = P[i], p = P[(i + n - 1) % n], nx = P[(i + 1) % n];
        // A point between two neighbours on the same vertical line is no corner and gets no curve,
        // such as (10,10) in the example above.
        if (p.x() == nx.x() && p.y() != nx.y())
            continue;
        const double cx = c.x(), cy = c.y();
        // The direction from the previous to the next point, and whether the path arrives
        // vertically, choose where the curve starts and ends. For the top left corner (0,0),
        // reached from below and left to the right, s is (0,6) and e is (6,0).
        const bool left = nx.x() <= p.x(), up = p.y() <= nx.y(), same = p.x() == cx;
        QPointF s, e;
        if (left && up)
            same ? (s = {cx, cy - 6}, e = {cx - 6, cy}) : (s = {cx + 6, cy}, e = {cx, cy + 6});
        else if (left)
            same ? (s = {cx, cy + 6}, e = {cx - 6, cy}) : (s = {cx + 6, cy}, e = {cx, cy - 6});
        else if (up)
            same ? (s = {cx, cy - 6}, e = {cx + 6, cy}) : (s = {cx - 6, cy}, e = {cx, cy + 6});
        else
            same ? (s = {cx, cy + 6}, e = {cx + 6, cy}) : (s = {cx - 6, cy}, e = {cx, cy - 6});
        if (first) {
            path.moveTo(s);
            start = s;
            first = false;
        } else {
            path.lineTo(s);
        }
        path.quadTo(c, e);
    }
    if (!first)
        path.lineTo(start);
    return path;
}

void StackItem::updateBoundingRect()
{
    // Qt needs this call before the bounding rectangle changes, or the scene's index goes stale.
    prepareGeometryChange();
    if (m_members.isEmpty() || !m_view)
        return;
    // With margin 3 and inset 1 each cell grows by 2 on all sides.
    const int g = m_frameMargin - m_lineInset;
    QList<QRectF> cells;
    for (const HID& h : qAsConst(m_members)) {
        const QRectF r = m_view->rectOf(h);
        cells << r.adjusted(-g, -g, g, g);
    }
    const QRectF c0 = cells.first();
    // Halves rounded upward, then halved in integers.
    auto round = [](double v) { return int(std::floor(v + 0.5)); };
    // The item sits at the first cell's centre: x 8 and width 177 give 8 + 88 = 96. The cells are
    // then shifted by the same amount into item coordinates.
    const int px = round(c0.x()) + round(c0.width()) / 2;
    const int py = round(c0.y()) + round(c0.height()) / 2;
    setPos(px, py);
    for (QRectF& c : cells)
        c.translate(-px, -py);
    m_outline = roundedPath(outlinePoints(cells, m_expanded));
    m_boundingRect = m_outline.boundingRect();
}

void StackItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    QPen pen(QColor("#272727"), 2.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    // Under hover the pen falls back to Qt's default width of 1, so the frame gets thinner.
    if (m_hover || m_memberHover)
        pen = QPen(QColor("#272727"));
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawPath(m_outline);
    painter->restore();
}

void StackItem::setHover(bool hover)
{
    // Kept apart from m_hover, so the pointer leaving the frame itself does not end a hover set
    // from outside.
    m_memberHover = hover;
    update();
}

void StackItem::toggleExpanded()
{
    m_expanded = !m_expanded;
    if (m_view)
        m_view->toggleStack(m_stackId);
}

HID StackItem::hid() const
{
    if (m_container.isNull())
        return HID();
    // Declared before the wait and alive until the return value is made, so it spans the read of
    // the id.
    AutoUser user;
    m_container->waitBlock(user);
    return m_container->item.hid;
}

HID StackItem::firstHid() const
{
    if (m_container.isNull())
        return HID();
    QList<HID>& children = const_cast<ContainerAsset*>(m_container.get())->item.children();
    return children.isEmpty() ? HID() : children.first();
}

void StackItem::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_hover = true;
    update();
}

void StackItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_hover = false;
    update();
}

void StackItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The press is accepted when the frame is topmost at that point. Otherwise it is ignored and
    // Qt offers it to the items below; the release that toggles the stack goes to the item that
    // accepted the press.
    const QList<QGraphicsItem*> under =
        scene() ? scene()->items(event->scenePos(), Qt::IntersectsItemShape, Qt::DescendingOrder) : QList<QGraphicsItem*>();
    if (!under.isEmpty() && under.first() == this)
        event->accept();
    else
        event->ignore();
}

void StackItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { toggleExpanded(); }

void StackItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    qDebug() << "Finally ******* contextMenuEvent";
    QMenu menu;
    QAction* action = menu.addAction(m_expanded ? QObject::tr("Close") : QObject::tr("Expand"));
    // A dismissed menu returns null, which differs from the action, so the stack stays as it was.
    if (menu.exec(event->screenPos()) == action) {
        m_expanded = !m_expanded;
        if (m_view)
            m_view->toggleStack(m_stackId);
    }
}

QVariant StackItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    return QGraphicsItem::itemChange(change, value);
}
