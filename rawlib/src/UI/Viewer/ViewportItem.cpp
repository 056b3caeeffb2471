// The generic viewport: size, transform, pan, event routing into the inner scene, animation.
#include "UI/Viewer/ViewportItem.h"

#include "UI/Tools/DorrinToolBar.h"
#include "Globals/Globals.h"
#include "UI/Viewer/MultiImageView.h"

#include <QApplication>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainter>
#include <QtMath>

// Draws an inner scene through m_transform, which maps inner scene coordinates to the item's own,
// and keeps that transform consistent while the item is resized, panned and zoomed. Input enters
// at sceneEvent: pan and zoom gestures go to this item's handlers, the rest to the inner scene
// with positions mapped through the inverse. A wheel zoom runs on the time line, which blends
// m_start into m_end. Whatever changes m_transform must then call viewportChanged, the subclass
// hook; translateBy leaves that to its callers.
ViewportItem::ViewportItem(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    m_timeline.setUpdateInterval(1);
    setFlag(ItemIsFocusable);
    setAcceptHoverEvents(true);
    connect(&m_scene, &QGraphicsScene::changed, this, &ViewportItem::handleSceneChange);
}

ViewportItem::~ViewportItem() { m_timeline.stop(); }

void ViewportItem::handleSceneChange(QList<QRectF>) { update(); }

// The shift is applied before the existing transform, so v is in inner scene units: at zoom 2, a v
// of 5 moves the picture 10 item units.
void ViewportItem::translateBy(QPointF v) { m_transform = QTransform().translate(v.x(), v.y()) * m_transform; }

void ViewportItem::setSize(QSizeF size)
{
    // Keeps the same inner point in the middle. Going from 100 x 100 to 200 x 100 at identity, c0
    // is (50, 50) and c1 is (100, 50); the shift of (50, 0) puts inner point (50, 50) at the new
    // middle.
    const QPointF c0 = m_transform.inverted().map(QRectF(0, 0, m_rect.width(), m_rect.height()).center());
    const QPointF c1 = m_transform.inverted().map(QRectF(QPointF(0, 0), size).center());
    translateBy(c1 - c0);
    // Must come before m_rect changes, because boundingRect returns m_rect and the outer scene
    // needs the old bounds first.
    prepareGeometryChange();
    m_rect = QRectF(QPointF(0, 0), size);
    m_sized = true;
    viewportChanged();
}

void ViewportItem::setTransform(const QTransform& t, bool combine)
{
    // Combining applies t after the current transform, so t works in item coordinates, not inner
    // ones.
    m_transform = combine ? m_transform * t : t;
    viewportChanged();
    update();
}

QPointF ViewportItem::center() const
{
    return m_transform.inverted().mapRect(QRectF(0, 0, m_rect.width(), m_rect.height())).center();
}

void ViewportItem::centerOn(QPointF p)
{
    translateBy(center() - p);
    viewportChanged();
    update();
}

// Length of the mapped unit x vector, so rotation does not affect it: zoom 2 turned by 90 degrees
// has m11 = 0 and m12 = 2, which still gives 2.
double ViewportItem::zoomOf(const QTransform& t) { return std::sqrt(t.m11() * t.m11() + t.m12() * t.m12()); }

bool ViewportItem::locked() { return locked(QApplication::keyboardModifiers(), QApplication::mouseButtons()); }

bool ViewportItem::locked(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    // Without globals the viewports count as lock-zoom on. The modifiers below must match exactly,
    // so Control + Alt + Shift does not release the lock.
    if (globals && !globals->lockZoom)
        return false;
    return !(modifiers == (Qt::ControlModifier | Qt::AltModifier) && buttons != Qt::NoButton);
}

void ViewportItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setWorldTransform(m_transform, true);
    // Under rotation this is the bounding box of the visible area. Using it as both target and
    // source makes render add no scaling of its own; all zoom comes from the painter's transform.
    const QRectF source = m_transform.inverted().mapRect(m_rect);
    m_scene.render(painter, source, source, Qt::IgnoreAspectRatio);
    painter->restore();
}

void ViewportItem::connectTimeline()
{
    // A wheel event may arrive while these are still connected; the unique connection keeps each
    // step from running twice.
    connect(&m_timeline, &QTimeLine::finished, this, &ViewportItem::animationDone, Qt::UniqueConnection);
    connect(&m_timeline, &QTimeLine::valueChanged, this, &ViewportItem::updateTransform, Qt::UniqueConnection);
}

void ViewportItem::disconnectTimeline()
{
    disconnect(&m_timeline, &QTimeLine::finished, this, &ViewportItem::animationDone);
    disconnect(&m_timeline, &QTimeLine::valueChanged, this, &ViewportItem::updateTransform);
}

static qreal mix(qreal a, qreal b, qreal t) { return a * (1 - t) + b * t; }

void ViewportItem::updateTransform(qreal t)
{
    m_transform = QTransform(mix(m_start.m11(), m_end.m11(), t), mix(m_start.m12(), m_end.m12(), t),
                             mix(m_start.m21(), m_end.m21(), t), mix(m_start.m22(), m_end.m22(), t),
                             mix(m_start.dx(), m_end.dx(), t), mix(m_start.dy(), m_end.dy(), t));
    viewportChanged();
    update();
}

void ViewportItem::animationDone() { disconnectTimeline(); }

void ViewportItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    m_start = m_transform;
    // Turning by 120 gives a factor of about 0.71 and by -120 about 1.41, so two such steps halve
    // or double the zoom. The scale acts about the item's origin.
    const double f = std::pow(2.0, -event->delta() / 240.0);
    m_end = m_transform * QTransform::fromScale(f, f);
    connectTimeline();
    m_timeline.start();
}

// Accepting the press makes this item the mouse grabber, without which the moves that pan would
// not arrive.
void ViewportItem::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void ViewportItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF now = event->scenePos(), last = event->lastScenePos();
    if (std::abs(now.x() - last.x()) <= 1e-12 && std::abs(now.y() - last.y()) <= 1e-12) {
        event->accept();
        return;
    }
    // Locked viewports pan together through their host; one without a host pans itself, as
    // its wheel zoom does.
    if (locked(event->modifiers(), event->buttons()) && m_view) {
        // Removes the rotation from a copy of the transform, leaving the zoom: at zoom 2 a drag of
        // (10, 0) is sent as (5, 0) at whatever angle. This branch leaves m_transform alone and
        // only emits the signal.
        QTransform m = m_transform;
        const QPointF v = m.map(QPointF(1, 0)) - m.map(QPointF(0, 0));
        const double a = qRadiansToDegrees(std::atan2(v.y(), v.x()));
        m.rotate(-a);
        m = m.inverted();
        const QPointF d = m.map(now) - m.map(last);
        if (m_view)
            emit m_view->viewportPosChanged(float(d.x()), float(d.y()));
    } else {
        // Here rotation is kept, since translateBy works in inner coordinates; the picture then
        // follows the pointer. Translations cancel in the difference, so scene positions serve as
        // well as item ones.
        const QTransform inv = m_transform.inverted();
        translateBy(inv.map(now) - inv.map(last));
        viewportChanged();
        update();
    }
    if (m_view)
        m_view->viewportMoved(this);
    event->accept();
}

bool ViewportItem::sceneEvent(QEvent* event)
{
    if (m_antKiller)
        return true;
    const QEvent::Type t = event->type();
    const bool pan = DorrinToolBar::currentMode() == DorrinToolBar::CUR_PAN;
    if (t == QEvent::GraphicsSceneWheel) {
        auto* w = static_cast<QGraphicsSceneWheelEvent*>(event);
        if ((w->modifiers() & Qt::ControlModifier) || mouseWheelZooms())
            return QGraphicsItem::sceneEvent(event);
    }
    const bool mouse = t == QEvent::GraphicsSceneMousePress || t == QEvent::GraphicsSceneMouseMove ||
                       t == QEvent::GraphicsSceneMouseRelease || t == QEvent::GraphicsSceneMouseDoubleClick;
    if (mouse) {
        auto* m = static_cast<QGraphicsSceneMouseEvent*>(event);
        // A move event has no button() of its own, so a middle-button drag shows only in
        // buttons(). Control + Alt drags also pass here, which lets them reach mouseMoveEvent and
        // pan one viewport alone.
        if ((m->modifiers() & Qt::ControlModifier) || pan || m->button() == Qt::MiddleButton ||
            (t == QEvent::GraphicsSceneMouseMove && (m->buttons() & Qt::MiddleButton)))
            return QGraphicsItem::sceneEvent(event);
    }
    const QTransform inv = m_transform.inverted();
    if (mouse) {
        auto* m = static_cast<QGraphicsSceneMouseEvent*>(event);
        const QPointF pos = m->pos(), sp = m->scenePos(), lp = m->lastPos(), lsp = m->lastScenePos();
        QWidget* w = m->widget();
        const QPointF mp = inv.map(pos), mlp = inv.map(lp);
        m->setPos(mp);
        m->setScenePos(mp);
        m->setLastPos(mlp);
        m->setLastScenePos(mlp);
        // Press positions are in outer scene coordinates, so they go through the item's
        // coordinates first.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
            m->setButtonDownScenePos(b, inv.map(mapFromScene(m->buttonDownScenePos(b))));
        // With a widget set, the inner scene would look up items through that widget's view, which
        // shows the outer scene; with null it goes by the scene position set above.
        m->setWidget(nullptr);
        // QGraphicsScene::event is protected, but the call through QObject is allowed and still
        // dispatches virtually.
        static_cast<QObject&>(m_scene).event(event);
        // The outer scene owns this event and goes on using it, so its own values are put back.
        m->setPos(pos);
        m->setScenePos(sp);
        m->setLastPos(lp);
        m->setLastScenePos(lsp);
        m->setWidget(w);
        return true;
    }
    if (t == QEvent::GraphicsSceneContextMenu) {
        auto* c = static_cast<QGraphicsSceneContextMenuEvent*>(event);
        const QPointF pos = c->pos(), sp = c->scenePos();
        QWidget* w = c->widget();
        c->setPos(inv.map(pos));
        c->setScenePos(inv.map(pos));
        c->setWidget(nullptr);
        static_cast<QObject&>(m_scene).event(event);
        c->setPos(pos);
        c->setScenePos(sp);
        c->setWidget(w);
        return true;
    }
    if (t == QEvent::GraphicsSceneHoverEnter || t == QEvent::GraphicsSceneHoverMove ||
        t == QEvent::GraphicsSceneHoverLeave) {
        auto* h = static_cast<QGraphicsSceneHoverEvent*>(event);
        const QPointF pos = h->pos(), sp = h->scenePos();
        QWidget* w = h->widget();
        h->setPos(inv.map(pos));
        h->setScenePos(inv.map(pos));
        h->setWidget(nullptr);
        static_cast<QObject&>(m_scene).event(event);
        h->setPos(pos);
        h->setScenePos(sp);
        h->setWidget(w);
        return true;
    }
    if (t == QEvent::GraphicsSceneWheel) {
        auto* h = static_cast<QGraphicsSceneWheelEvent*>(event);
        const QPointF pos = h->pos(), sp = h->scenePos();
        QWidget* w = h->widget();
        h->setPos(inv.map(pos));
        h->setScenePos(inv.map(pos));
        h->setWidget(nullptr);
        static_cast<QObject&>(m_scene).event(event);
        h->setPos(pos);
        h->setScenePos(sp);
        h->setWidget(w);
        return true;
    }
    // Other events, such as keys and focus, go on unmapped. Returning true reports them as handled
    // whatever the inner scene did.
    static_cast<QObject&>(m_scene).event(event);
    return true;
}
