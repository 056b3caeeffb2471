/*
 * Converts between the item's pixel coordinates and the model's relative points in both
 * directions: mouse positions go through pick to the model, and the model's signal triggers a
 * repaint that reads the point back. The target size has to be set before either conversion gives
 * a useful result.
 */
#include "ImagePointSelectionLayer.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QtMath>

ImagePointSelectionLayer::ImagePointSelectionLayer(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
}

void ImagePointSelectionLayer::setModel(ImagePointSelectionModel* model)
{
    if (m_model)
        disconnect(m_modelConnection);
    m_model = model;
    if (model)
        m_modelConnection = connect(model, &ImagePointSelectionModel::pointSelected, this, [this] { update(); });
}

void ImagePointSelectionLayer::setTargetSize(QSizeF size)
{
    // qFuzzyCompare alone is no use when one value is 0, hence the exact test first.
    auto same = [](double a, double b) { return a == b || qFuzzyCompare(a, b); };
    if (same(size.width(), m_targetSize.width()) && same(size.height(), m_targetSize.height()))
        return;
    // The scene indexes items by bounding rectangle, so it must hear of the change while
    // boundingRect still returns the old size.
    prepareGeometryChange();
    m_targetSize = size;
}

QRectF ImagePointSelectionLayer::boundingRect() const
{
    return QRectF(0.0, 0.0, m_targetSize.width(), m_targetSize.height());
}

QPointF ImagePointSelectionLayer::relativeToAbsoluteCoordinates(QPointF point) const
{
    // The y axis is flipped: at height 1000, a relative y of 0.25 lies at 750.
    return QPointF(point.x() * m_targetSize.width(), (1.0 - point.y()) * m_targetSize.height());
}

QPointF ImagePointSelectionLayer::absoluteToRelativeCoordinates(QPointF point) const
{
    return QPointF(point.x() / m_targetSize.width(), 1.0 - point.y() / m_targetSize.height());
}

QRectF ImagePointSelectionLayer::dotRect() const
{
    // At zoom 0.5 the radius is 8 item pixels, which the view shows as 4.
    const double r = 4.0 / m_zoom;
    const QPointF p = relativeToAbsoluteCoordinates(m_model ? m_model->selectedPoint() : QPointF());
    return QRectF(p.x() - r, p.y() - r, 2.0 * r, 2.0 * r);
}

void ImagePointSelectionLayer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_model)
        return;
    painter->save();
    painter->setBrush(QBrush(QColor(255, 0, 0), Qt::SolidPattern));
    painter->drawEllipse(dotRect());
    painter->restore();
}

void ImagePointSelectionLayer::pick(QPointF itemPos, bool moving)
{
    if (m_model)
        m_model->setPoint(absoluteToRelativeCoordinates(itemPos), moving);
}

void ImagePointSelectionLayer::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepted, so the drag and the release come here wherever the pointer goes.
    event->accept();
    pick(event->pos(), true);
}

void ImagePointSelectionLayer::mouseMoveEvent(QGraphicsSceneMouseEvent* event) { pick(event->pos(), true); }

void ImagePointSelectionLayer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) { pick(event->pos(), false); }
