#pragma once
#include "UI/Viewer/ImageItem.h"

#include <QRectF>
#include <QSizeF>

// An image item of a fixed size, without a version.
class SizedItem : public ImageItem
{
public:
    explicit SizedItem(QSizeF s) : m_size(s) {}
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }

private:
    QSizeF m_size;
};
