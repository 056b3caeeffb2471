#pragma once
// One-bit mask images of circles and paths, and their unpacking into byte masks (1 inside).

#include "Utilities/Array2D.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>

namespace RegionMaskUtilities {
// The disc inscribed in (0, 0, r.width, r.height) on a cleared mono image of r's size.
QImage createCircularMaskImage(const QRect& r);
// The part `part` of the disc inscribed in `disc`: pixel (0, 0) is part's top-left corner.
QImage createCircularMaskImage(const QRect& disc, const QRect& part);
// The path filled and outlined on a mono image of its own bounds.
QImage createShapeMaskImage(const QPainterPath& path);
// The part of that image from `skip` (its pixels, from the bounds' top-left corner), of `size`.
QImage createShapeMaskImage(const QPainterPath& path, const QPoint& skip, const QSize& size);
// Clears the image, then fills and strokes the path in white, translated by `offset`.
void paintShapeMaskOnImage(QImage& image, const QPainterPath& path, const QPointF& offset, double penWidth);
// One byte per pixel of r's size, 1 where the mono image's bit is set.
Utilities::Array2D<char> createMaskForImage(const QRect& r, const QImage& mono);
}
