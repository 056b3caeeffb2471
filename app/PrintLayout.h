// The printed page: the image's crop, turned and flipped as on screen, as large as fits on the
// page and centred on it.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>

// crop: the crop rectangle in full-resolution coordinates (after the view transform); view: the
// rotation and flips of the view. An empty image draws nothing.
void drawImageForPrinting(QPainter& painter, const QImage& image, const QTransform& view, const QRectF& crop);
