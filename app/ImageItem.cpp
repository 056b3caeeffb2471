/*
 * Draws an image stretched to a target size over a transparency checkerboard, with overlays and
 * then masks on top, and clips child items to a rectangle. The setters store what paint reads
 * later. New pixels just call for a repaint, while a new size or clip rectangle is announced to
 * the scene first.
 */
#include "ImageItem.h"

#include <QPainter>

ImageItem::ImageItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

QRectF ImageItem::boundingRect() const { return QRectF(QPointF(0.0, 0.0), m_targetSize); }

// At zoom 0.5 the side is 8 scene units; at zoom 9 the quotient 0.44 rounds to 0 and is raised to
// 1.
int ImageItem::checkerSide(double zoom) { return qMax(1, qRound(4.0 / zoom)); }

QImage ImageItem::checkerTile(int s)
{
    QImage tile(2 * s, 2 * s, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&tile);
    p.fillRect(0, 0, s, s, Qt::darkGray);
    p.fillRect(s, s, s, s, Qt::darkGray);
    p.fillRect(s, 0, s, s, Qt::lightGray);
    p.fillRect(0, s, s, s, Qt::lightGray);
    return tile;
}

void ImageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF b = boundingRect();
    const QRectF bi(qRound(b.x()), qRound(b.y()), qRound(b.width()), qRound(b.height()));
    // One screen pixel in scene units, 2.0 at zoom 0.5. The board is inset by it on each side and
    // so ends inside the image's edge.
    const double d = double(1.0f / float(m_zoomForCheckers));
    QBrush checkers(checkerTile(checkerSide(m_zoomForCheckers)));
    painter->fillRect(QRectF(b.x() + d, b.y() + d, b.width() - 2 * d, b.height() - 2 * d), checkers);
    painter->drawImage(b, m_image, QRectF(0, 0, m_image.width(), m_image.height()));
    for (const QList<QImage>* layer : {&m_overlays, &m_masks})
        for (const QImage& img : *layer)
            painter->drawImage(bi, img, QRectF(0, 0, img.width(), img.height()));
}

void ImageItem::setTargetSize(QSizeF size)
{
    if (qFuzzyCompare(size.width(), m_targetSize.width()) && qFuzzyCompare(size.height(), m_targetSize.height()))
        return;
    // Must come before the new size is stored, while boundingRect still returns the old area.
    prepareGeometryChange();
    m_targetSize = size;
}

void ImageItem::setImage(QImage image)
{
    // Equal cache keys mean the same pixel data, so there is nothing to redraw.
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    update();
}

void ImageItem::setImageOverlays(const QList<QImage>& overlays)
{
    m_overlays = overlays;
    update();
}

void ImageItem::setMask(QList<QImage> masks)
{
    if (!masks.isSharedWith(m_masks))
        m_masks = masks;
    update();
}

void ImageItem::setZoomForCheckers(double zoom)
{
    if (zoom > 0.05 && zoom < 10.0)
        m_zoomForCheckers = zoom;
}

ItemClipper::ItemClipper(QGraphicsItem* parent) : QGraphicsItem(parent)
{
    setFlags(QGraphicsItem::ItemClipsChildrenToShape | QGraphicsItem::ItemHasNoContents);
}

void ItemClipper::setClipRect(QRectF rect)
{
    prepareGeometryChange();
    m_clipRect = rect;
}
