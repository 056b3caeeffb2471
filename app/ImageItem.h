// Graphics items of the image views: one rendering of a document drawn over a transparency
// checkerboard, stretched to a target size, with overlays and masks on top; and an invisible
// item that clips its children to a rectangle.
#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QSizeF>

class ImageItem : public QGraphicsItem {
public:
    explicit ImageItem(QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    void setTargetSize(QSizeF size);
    void setImage(QImage image);
    void setImageOverlays(const QList<QImage>& overlays);
    void setMask(QList<QImage> masks);
    // Ignored outside (0.05, 10); repaints nothing, the caller sets the overlays next.
    void setZoomForCheckers(double zoom);

    QImage image() const { return m_image; }
    QSizeF targetSize() const { return m_targetSize; }
    double zoomForCheckers() const { return m_zoomForCheckers; }

    // The side of one checker square in scene units, so that it measures 4 screen pixels at
    // `zoom`; never below one pixel, so that a deep zoom still shows a board.
    static int checkerSide(double zoom);
    // The 2 x 2 squares tile of the board.
    static QImage checkerTile(int side);

private:
    QImage m_image;
    QSizeF m_targetSize{-1.0, -1.0};
    QList<QImage> m_overlays;
    QList<QImage> m_masks;
    double m_zoomForCheckers = 1.0;
};

class ItemClipper : public QGraphicsItem {
public:
    explicit ItemClipper(QGraphicsItem* parent = nullptr);

    void setClipRect(QRectF rect);
    QRectF boundingRect() const override { return m_clipRect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF m_clipRect{0.0, 0.0, 0.0, 0.0};
};
