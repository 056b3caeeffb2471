// The polygon and bezier clone regions: their clone keys, the source area's drawing and dragging.
#include "ShapeCloneRegions.h"

#include "RegionXmp.h"
#include "ShapeRegionItem.h"
#include "SystemUtilities.h"

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QMutexLocker>
#include <QPainter>

namespace {

// The source area drawn over the image: outline, feather and the line between the centroids.
void paintSource(QPainter& painter, CShapeRegion& region, QPainterPath* shapePath, QPainterPath* featherPath,
                 CShapeRegionItem* item)
{
    if (!region.enabled() || !shapePath || shapePath->isEmpty() || region.inputMode() == CShapeRegion::CreatingShape)
        return;
    QPen pen = region.pen();
    const double zoom = painterZoom(painter);
    const double z = zoom > 0 ? 1 / zoom : 1;
    const bool feather = region.isDrawingFeather() && featherPath && item && item->isHovered();
    painter.save();
    const QPoint o = region.offset();
    painter.translate(o);
    QPointF c, sc;
    const bool haveCentroid = CShapeRegion::polyCentroid(region.points(), c, nullptr) == 0;
    if (haveCentroid)
        sc = c - QPointF(o);
    // Painter is translated by the offset: the source centroid is at c, the region's at c - o.
    pen.setColor(QColor(255, 255, 255, 120));
    pen.setWidthF(4 * z);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(*shapePath);
    if (haveCentroid)
        painter.drawLine(sc, c);
    if (feather) {
        pen.setColor(QColor(255, 0, 0, 50));
        painter.setPen(pen);
        painter.drawPath(*featherPath);
    }
    pen.setWidthF(2 * z);
    pen.setColor(QColor(255, 0, 0, 220));
    painter.setPen(pen);
    painter.drawPath(*shapePath);
    if (haveCentroid)
        painter.drawLine(sc, c);
    if (feather) {
        pen.setColor(QColor(255, 255, 255, 150));
        painter.setPen(pen);
        painter.drawPath(*featherPath);
    }
    painter.restore();
}

QPoint roundedDelta(const QGraphicsSceneMouseEvent* event)
{
    const QPointF d = event->pos() - event->lastPos();
    return QPoint(qRound(d.x()), qRound(d.y()));
}

} // namespace

// ---- polygon clone ----

PolygonCloneRegion::PolygonCloneRegion() { m_type = PolygonClone; }

PolygonCloneRegion::PolygonCloneRegion(const PolygonCloneRegion* source, int mip) : CPolygonRegion(source, mip) {}

BString PolygonCloneRegion::genericName() const
{
    return BString(QCoreApplication::translate("QObject", "Polygon Clone"));
}

SettingsRegion* PolygonCloneRegion::duplicate() const { return new PolygonCloneRegion(this, 0); }
CShapeRegion* PolygonCloneRegion::createMipShape(int mip) const { return new PolygonCloneRegion(this, mip); }

SettingsRegion& PolygonCloneRegion::operator=(const SettingsRegion& other)
{
    CPolygonRegion::operator=(other);
    return *this;
}

void PolygonCloneRegion::update(const SettingsRegion& other) { CPolygonRegion::update(other); }

void PolygonCloneRegion::swapOffset()
{
    if (m_mode == Heal)
        return;
    setPos(getPos() + m_offset);
    m_offset = -m_offset;
}

bool PolygonCloneRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CPolygonRegion::saveXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&m_lock);
    return CloneRegionXmpSerializer::saveXMP(meta, path, ns, this);
}

bool PolygonCloneRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CPolygonRegion::loadXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&m_lock);
    return CloneRegionXmpSerializer::loadXMP(meta, path, ns, this);
}

QPainterPath PolygonCloneRegion::clonePath()
{
    buildShape();
    return m_shapePath ? m_shapePath->translated(m_offset) : QPainterPath();
}

QPainterPath PolygonCloneRegion::cloneFeatherPath()
{
    buildShape();
    return m_featherPath ? m_featherPath->translated(m_offset) : QPainterPath();
}

QPainterPath PolygonCloneRegion::shape() { return CPolygonRegion::shape().united(cloneFeatherPath()); }

QRectF PolygonCloneRegion::itemBoundingRect() { return boundingRect().united(cloneFeatherPath().boundingRect()); }

void PolygonCloneRegion::paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item)
{
    CPolygonRegion::paint(painter, option, item);
    paintSource(painter, *this, m_shapePath, m_featherPath, item);
}

void PolygonCloneRegion::mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (m_inputMode == EditingShape && cloneFeatherPath().contains(event->pos())) {
        m_dragPoint = event->pos();
        return;
    }
    CPolygonRegion::mousePressEvent(event, item);
}

bool PolygonCloneRegion::mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (m_inputMode == EditingShape && !m_dragPoint.isNull()) {
        m_offset += roundedDelta(event);
        return true;
    }
    if (m_tempPointPresent)
        return CPolygonRegion::mouseMoveEvent(event, item);
    return false;
}

void PolygonCloneRegion::mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (m_inputMode == EditingShape && !m_dragPoint.isNull()) {
        m_offset += roundedDelta(event);
        CShapeRegion* copy = createMipShape(0);
        postShapeChange(copy, item, QCoreApplication::translate("QObject", "Move Clone"), false);
        m_dragPoint = QPointF();
        return;
    }
    CPolygonRegion::mouseReleaseEvent(event, item);
}

// ---- bezier clone ----

BezierCloneRegion::BezierCloneRegion()
{
    m_type = BezierClone;
    m_offset = QPoint(200, 200);
}

BezierCloneRegion::BezierCloneRegion(const BezierCloneRegion* source, int mip) : CBezierRegion(source, mip) {}

BString BezierCloneRegion::genericName() const
{
    return BString(QCoreApplication::translate("QObject", "Curve Clone"));
}

SettingsRegion* BezierCloneRegion::duplicate() const { return new BezierCloneRegion(this, 0); }
CShapeRegion* BezierCloneRegion::createMipShape(int mip) const { return new BezierCloneRegion(this, mip); }

SettingsRegion& BezierCloneRegion::operator=(const SettingsRegion& other)
{
    CBezierRegion::operator=(other);
    return *this;
}

void BezierCloneRegion::update(const SettingsRegion& other) { CBezierRegion::update(other); }

void BezierCloneRegion::swapOffset()
{
    if (m_mode == Heal)
        return;
    setPos(getPos() + m_offset);
    m_offset = -m_offset;
}

bool BezierCloneRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CBezierRegion::saveXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&m_lock);
    return CloneRegionXmpSerializer::saveXMP(meta, path, ns, this);
}

bool BezierCloneRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CBezierRegion::loadXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&m_lock);
    return CloneRegionXmpSerializer::loadXMP(meta, path, ns, this);
}

QPainterPath BezierCloneRegion::clonePath()
{
    buildShape();
    return m_shapePath ? m_shapePath->translated(m_offset) : QPainterPath();
}

QPainterPath BezierCloneRegion::cloneFeatherPath()
{
    buildShape();
    return m_featherPath ? m_featherPath->translated(m_offset) : QPainterPath();
}

QPainterPath BezierCloneRegion::shape() { return CBezierRegion::shape().united(cloneFeatherPath()); }

QRectF BezierCloneRegion::itemBoundingRect() { return boundingRect().united(cloneFeatherPath().boundingRect()); }

void BezierCloneRegion::paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item)
{
    CBezierRegion::paint(painter, option, item);
    paintSource(painter, *this, m_shapePath, m_featherPath, item);
}

void BezierCloneRegion::mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (m_inputMode == EditingShape && cloneFeatherPath().contains(event->pos())) {
        m_dragPoint = event->pos();
        return;
    }
    CBezierRegion::mousePressEvent(event, item);
}

bool BezierCloneRegion::mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (m_inputMode == EditingShape && !m_dragPoint.isNull()) {
        m_offset += roundedDelta(event);
        return true;
    }
    if (m_tempPointPresent)
        return CBezierRegion::mouseMoveEvent(event, item);
    return false;
}

void BezierCloneRegion::mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (m_inputMode == EditingShape && !m_dragPoint.isNull()) {
        m_offset += roundedDelta(event);
        CShapeRegion* copy = createMipShape(0);
        postShapeChange(copy, item, QCoreApplication::translate("QObject", "Move Clone"), false);
        m_dragPoint = QPointF();
        return;
    }
    CBezierRegion::mouseReleaseEvent(event, item);
}
