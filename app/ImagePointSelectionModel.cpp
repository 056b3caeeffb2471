/*
 * Holds the picked point and passes on real changes.
 */
#include "ImagePointSelectionModel.h"

#include <QtGlobal>

#include <cmath>

ImagePointSelectionModel::ImagePointSelectionModel(QObject* parent) : QObject(parent) {}

void ImagePointSelectionModel::setPoint(QPointF point, bool moving)
{
    const QPointF clamped(qBound(0.0, point.x(), 1.0), qBound(0.0, point.y(), 1.0));
    const double eps = 1e-12;
    // A release where the drag stopped has the same point but another flag, so it is still
    // reported.
    if (std::abs(clamped.x() - m_point.x()) <= eps && std::abs(clamped.y() - m_point.y()) <= eps &&
        moving == m_moving)
        return;
    m_point = clamped;
    m_moving = moving;
    emit pointSelected(m_point, m_moving);
}
