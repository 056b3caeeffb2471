// The polygon and bezier clone regions: their clone keys, the source area's drawing and dragging.
#include "Regions/ShapeCloneRegions.h"

#include "Regions/PointArithmetic.h"
#include "Regions/RegionXmp.h"
#include "Regions/ShapeRegionItem.h"
#include "Utilities/SystemUtilities.h"

#include <QCoreApplication>
#include <QGraphicsSceneMouseEvent>
#include <QMutexLocker>
#include <QPainter>

namespace {

// The source area drawn over the image: outline, feather and the line between the centroids.
void paintSource(QPainter& painter, CShapeRegion& region, QPainterPath* shapePath, QPainterPath* featherPath,
                 CShapeRegionItem* item)
{
    // Nothing is drawn for a disabled region, or while the shape is still being created.
    if (!region.enabled() || !shapePath || shapePath->isEmpty() || region.inputMode() == CShapeRegion::CreatingShape)
        return;
    QPen pen = region.pen();
    const double zoom = painterZoom(painter);
    // Pen widths are divided by the zoom to look the same on screen: at zoom 0.25, z is 4 and the
    // 4-unit pen becomes 16 image pixels wide.
    const double z = zoom > 0 ? 1 / zoom : 1;
    const bool feather = region.isDrawingFeather() && featherPath && item && item->isHovered();
    painter.save();
    const QPoint o = region.offset();
    // Moving the painter by the offset lets the region's own paths draw the source, with no
    // translated copies.
    painter.translate(o);
    QPointF c, sc;
    // A result of 0 means a centroid was found; otherwise sc and c stay unset and the connecting
    // line is left out.
    const bool haveCentroid = CShapeRegion::polyCentroid(region.points(), c, nullptr) == 0;
    if (haveCentroid)
        sc = c - QPointF(o);
    // Painter is translated by the offset: the source centroid is at c, the region's at c - o.
    pen.setColor(QColor(255, 255, 255, 120));
    // Two passes: a wide, faint one first, then a narrow, stronger one on top, so that the outline
    // stands out on light and dark images. The feather swaps the two colours. Each width set on
    // the pen also holds for the feather drawn after it.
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
    // The offset is in whole pixels, so each step is rounded: a move of (2.6, -1.4) counts as (3,
    // -1).
    const QPointF d = event->pos() - event->lastPos();
    return QPoint(qRound(d.x()), qRound(d.y()));
}

} // namespace

// ---- what both clone shapes share ----

template <class Shape>
SettingsRegion& ShapeCloneRegion<Shape>::operator=(const SettingsRegion& other)
{
    Shape::operator=(other);
    return *this;
}

template <class Shape>
void ShapeCloneRegion<Shape>::update(const SettingsRegion& other)
{
    Shape::update(other);
}

template <class Shape>
void ShapeCloneRegion<Shape>::swapOffset()
{
    // A healing region keeps its source and target as they are.
    if (this->m_mode == ICloneRegion::Heal)
        return;
    // The position must move before the offset is negated, since it needs the old value. Position
    // (100, 100) with offset (50, -20) becomes (150, 80) with (-50, 20), so the source now lies at
    // (100, 100).
    this->setPos(regionmath::sum(this->getPos(), this->m_offset));
    this->m_offset = regionmath::negated(this->m_offset);
}

template <class Shape>
bool ShapeCloneRegion<Shape>::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!Shape::saveXMP(meta, path, ns))
        return false;
    // Taken only after the shape part has returned, so the lock covers just the clone keys.
    QMutexLocker lock(&this->m_lock);
    return CloneRegionXmpSerializer::saveXMP(meta, path, ns, this);
}

template <class Shape>
bool ShapeCloneRegion<Shape>::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    // The shape is read first; if that fails, the clone keys are not touched.
    if (!Shape::loadXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&this->m_lock);
    return CloneRegionXmpSerializer::loadXMP(meta, path, ns, this);
}

template <class Shape>
QPainterPath ShapeCloneRegion<Shape>::clonePath()
{
    // The paths have to be built before they are read. A path that is still null afterwards gives
    // an empty one.
    this->buildShape();
    return this->m_shapePath ? this->m_shapePath->translated(this->m_offset) : QPainterPath();
}

template <class Shape>
QPainterPath ShapeCloneRegion<Shape>::cloneFeatherPath()
{
    this->buildShape();
    return this->m_featherPath ? this->m_featherPath->translated(this->m_offset) : QPainterPath();
}

template <class Shape>
QPainterPath ShapeCloneRegion<Shape>::shape()
{
    // The hit area takes in the source's feather path, so that the mouse can grab the source as
    // well as the region.
    return Shape::shape().united(cloneFeatherPath());
}

template <class Shape>
QRectF ShapeCloneRegion<Shape>::itemBoundingRect()
{
    // Has to cover the source too, or Qt would not repaint that part of the scene when it changes.
    return this->boundingRect().united(cloneFeatherPath().boundingRect());
}

template <class Shape>
void ShapeCloneRegion<Shape>::paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* item)
{
    Shape::paint(painter, option, item);
    paintSource(painter, *this, this->m_shapePath, this->m_featherPath, item);
}

template <class Shape>
void ShapeCloneRegion<Shape>::mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    // A press inside the source starts a drag of the source and is kept from the shape, which
    // would otherwise handle it as an edit of its own. From here until release a non-null
    // m_dragPoint marks the drag.
    if (this->m_inputMode == CShapeRegion::EditingShape && cloneFeatherPath().contains(event->pos())) {
        m_dragPoint = event->pos();
        return;
    }
    Shape::mousePressEvent(event, item);
}

template <class Shape>
bool ShapeCloneRegion<Shape>::mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (this->m_inputMode == CShapeRegion::EditingShape && !m_dragPoint.isNull()) {
        // The live region follows the mouse directly; no command is posted until the button is
        // released, so the whole drag is one undo step.
        this->m_offset = regionmath::sum(this->m_offset, roundedDelta(event));
        return true;
    }
    // Without a drag, only a shape with a temporary point gets the move.
    if (this->m_tempPointPresent)
        return Shape::mouseMoveEvent(event, item);
    return false;
}

template <class Shape>
void ShapeCloneRegion<Shape>::mouseReleaseEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    if (this->m_inputMode == CShapeRegion::EditingShape && !m_dragPoint.isNull()) {
        // Adds the last step of the movement before the copy is made, so that the posted copy has
        // the final offset.
        this->m_offset = regionmath::sum(this->m_offset, roundedDelta(event));
        // A copy at mip 0, the same call that duplicate() amounts to, goes into the change, not
        // the live region.
        CShapeRegion* copy = this->createMipShape(0);
        this->postShapeChange(copy, item, QCoreApplication::translate("QObject", "Move Clone"), false);
        // Ends the drag; otherwise later moves would keep shifting the source.
        m_dragPoint = QPointF();
        return;
    }
    Shape::mouseReleaseEvent(event, item);
}

// The member definitions are in this file, so each shape used with the template needs an
// instantiation here, or linking fails.
template class ShapeCloneRegion<CPolygonRegion>;
template class ShapeCloneRegion<CBezierRegion>;

// ---- polygon clone ----

PolygonCloneRegion::PolygonCloneRegion() { m_type = PolygonClone; }

PolygonCloneRegion::PolygonCloneRegion(const PolygonCloneRegion* source, int mip) : ShapeCloneRegion(source, mip) {}

BString PolygonCloneRegion::genericName() const
{
    return BString(QCoreApplication::translate("QObject", "Polygon Clone"));
}

// Mip 0 stands for the full-size copy; the caller owns the new region.
SettingsRegion* PolygonCloneRegion::duplicate() const { return new PolygonCloneRegion(this, 0); }
CShapeRegion* PolygonCloneRegion::createMipShape(int mip) const { return new PolygonCloneRegion(this, mip); }

// ---- bezier clone ----

BezierCloneRegion::BezierCloneRegion()
{
    m_type = BezierClone;
    // A new curve clone starts with its source 200 pixels right of and below the region.
    m_offset = QPoint(200, 200);
}

BezierCloneRegion::BezierCloneRegion(const BezierCloneRegion* source, int mip) : ShapeCloneRegion(source, mip) {}

BString BezierCloneRegion::genericName() const
{
    return BString(QCoreApplication::translate("QObject", "Curve Clone"));
}

SettingsRegion* BezierCloneRegion::duplicate() const { return new BezierCloneRegion(this, 0); }
CShapeRegion* BezierCloneRegion::createMipShape(int mip) const { return new BezierCloneRegion(this, mip); }
