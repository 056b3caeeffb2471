#include "ImagePointSelectionLayer.h"

#include <QtMath>

ImagePointSelectionLayer::ImagePointSelectionLayer(QGraphicsItem* parent) : QGraphicsItem(parent) {}

void ImagePointSelectionLayer::setModel(ImagePointSelectionModel* model) { m_model = model; }

void ImagePointSelectionLayer::setTargetSize(QSizeF size)
{
    auto same = [](double a, double b) { return a == b || qFuzzyCompare(a, b); };
    if (same(size.width(), m_targetSize.width()) && same(size.height(), m_targetSize.height()))
        return;
    prepareGeometryChange();
    m_targetSize = size;
}

QRectF ImagePointSelectionLayer::boundingRect() const
{
    return QRectF(0.0, 0.0, m_targetSize.width(), m_targetSize.height());
}
