// A rectangle in widget pixels with the hit bands, edge moves and relative conversions the crop
// overlay edits with. A hit band is 40 pixels wide, centred on an edge.
#pragma once

#include <QPointF>
#include <QRectF>

class RectFrame {
public:
    RectFrame(const QRectF& rect = QRectF()) : m_rect(rect) {}

    const QRectF& rect() const { return m_rect; }
    operator QRectF() const { return m_rect; }
    void setRect(const QRectF& rect) { m_rect = rect; }

    double aspectRatio() const;

    QPointF bound(QPointF p) const;
    QRectF bound(QRectF r) const;

    bool isClickLeft(const QPointF& p) const;
    bool isClickRight(const QPointF& p) const;
    bool isClickTop(const QPointF& p) const;
    bool isClickBottom(const QPointF& p) const;
    bool isClickTopLeft(const QPointF& p) const { return isClickLeft(p) && isClickTop(p); }
    bool isClickTopRight(const QPointF& p) const { return isClickRight(p) && isClickTop(p); }
    bool isClickBottomLeft(const QPointF& p) const { return isClickLeft(p) && isClickBottom(p); }
    bool isClickBottomRight(const QPointF& p) const { return isClickRight(p) && isClickBottom(p); }
    bool isClick(const QPointF& p) const;
    bool isClickSide(const QPointF& p) const;
    bool isClickCorner(const QPointF& p) const;

    // Each moves one edge and keeps the opposite one; an edge moved past it flips the rectangle.
    void expandLeft(double dx);
    void expandRight(double dx);
    void expandTop(double dy);
    void expandBottom(double dy);

    void scale(double factor, QPointF centre);

    QRectF toRelativeCoordinates(QRectF frame) const;
    QRectF fromRelativeCoordinates(QRectF frame) const;

private:
    QRectF m_rect;
};
