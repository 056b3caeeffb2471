// Mask images: Qt's mono format, most significant bit first, index 1 white (inside).
#include "Regions/RegionMaskUtilities.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <cstring>

namespace RegionMaskUtilities {

namespace {
// Gives a one-bit image with index 0 black and index 1 white, every pixel at 0. A zero or negative
// size gives a null image, as does a failed allocation, so callers test isNull() before painting.
QImage newMono(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    if (!image.isNull()) {
        image.setColorCount(2);
        image.setColor(0, qRgb(0, 0, 0));
        image.setColor(1, qRgb(255, 255, 255));
        // QImage leaves new pixels uninitialised; without this the area around a shape would hold
        // random bits.
        std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    }
    return image;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v) { return int(std::round(v)); }
}

QImage createCircularMaskImage(const QRect& r)
{
    QImage image = newMono(r.width(), r.height());
    if (image.isNull())
        return image;
    QPainter painter(&image);
    // The pen stays at the painter's default black, so the rim is drawn as index 0 and only the
    // filling gives set bits.
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.drawEllipse(QRect(0, 0, r.width(), r.height()));
    return image;
}

QImage createCircularMaskImage(const QRect& disc, const QRect& part)
{
    QImage image = newMono(part.width(), part.height());
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // With the disc at (100, 100) and the part at (140, 120) the ellipse starts at (-40, -20), and
    // the image edge clips the rest.
    painter.drawEllipse(disc.translated(-part.topLeft()));
    return image;
}

QImage createShapeMaskImage(const QPainterPath& path)
{
    const QRectF b = path.boundingRect();
    // Bounds of 10.6 by 7.2 give an image of 11 by 7 pixels.
    return createShapeMaskImage(path, QPoint(0, 0), QSize(roundAway(b.width()), roundAway(b.height())));
}

QImage createShapeMaskImage(const QPainterPath& path, const QPoint& skip, const QSize& size)
{
    QImage image = newMono(size.width(), size.height());
    if (image.isNull())
        return image;
    // A whole-pixel shift of the drawing: the part holds the very pixels of the whole image.
    paintShapeMaskOnImage(image, path, -path.boundingRect().topLeft() - QPointF(skip), 1.0);
    return image;
}

void paintShapeMaskOnImage(QImage& image, const QPainterPath& path, const QPointF& offset, double penWidth)
{
    if (image.isNull())
        return;
    // Whatever the image held is lost, so several paths can't be gathered by repeated calls.
    std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    QPainter painter(&image);
    painter.setPen(QPen(QBrush(Qt::white), penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter.translate(offset);
    painter.drawPath(path);
}

// Only r's size counts; its position is ignored.
Utilities::Array2D<char> createMaskForImage(const QRect& r, const QImage& mono)
{
    // A negative size must become 0 here, as the cast to unsigned long would turn it into a huge
    // one.
    const int width = qMax(0, r.width()), height = qMax(0, r.height());
    Utilities::Array2D<char> mask(static_cast<unsigned long>(width), static_cast<unsigned long>(height), 0);
    // Only the part of the rectangle that the image covers is read; the rest stays outside.
    const int rows = qMin(height, mono.height()), columns = qMin(width, mono.width());
    for (int i = 0; i < rows; ++i) {
        const uchar* line = mono.constScanLine(i);
        char* out = mask.rowData(static_cast<unsigned long>(i));
        // Whole bytes are unpacked first, then the remaining bits. With 21 columns, whole is 2:
        // columns 0 to 15 come from two bytes and 16 to 20 from the top five bits of the third.
        const int whole = columns / 8;
        for (int b = 0; b < whole; ++b) {
            const uchar byte = line[b];
            char* o = out + b * 8;
            for (int bit = 0; bit < 8; ++bit)
                o[bit] = char((byte >> (7 - bit)) & 1);
        }
        for (int j = whole * 8; j < columns; ++j)
            out[j] = char((line[j / 8] >> (7 - j % 8)) & 1);
    }
    return mask;
}

} // namespace RegionMaskUtilities
