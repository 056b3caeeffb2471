/*
 * Builds one painter transform that scales the crop to the device and centres it, then draws the
 * whole image through a clip.
 */
#include "PrintLayout.h"

#include <QPaintDevice>

void drawImageForPrinting(QPainter& painter, const QImage& image, const QTransform& view, const QRectF& crop)
{
    if (image.size().isEmpty() || crop.isEmpty() || !painter.device())
        return;
    const QRectF mapped = view.mapRect(QRectF(image.rect()));
    const QSizeF target(painter.device()->width(), painter.device()->height());
    const QSizeF scaled = crop.size().scaled(target, Qt::KeepAspectRatio);
    const double s = scaled.width() / crop.width();
    const QRectF scaledCrop(crop.topLeft() * s, crop.size() * s);
    painter.save();
    // Painter calls reach a point in reverse order: view first, this shift last. A 3000x2000 crop
    // at (1000, 500) on a 2400x3000 device gives s = 0.8 and a shift of (-800, 300), so the crop
    // fills the width and y 700 to 2300.
    painter.translate(QPointF(target.width() / 2, target.height() / 2) - scaledCrop.center());
    painter.scale(s, s);
    painter.setClipRect(crop);
    // A rotation or flip can map the image to negative coordinates; this brings its corner back to
    // (0, 0), the origin the crop is measured from.
    painter.translate(-mapped.topLeft());
    painter.setTransform(view, true);
    painter.drawImage(QPointF(0, 0), image);
    painter.restore();
}
