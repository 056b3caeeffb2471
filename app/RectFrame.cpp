/*
 * Hit-tests points against a rectangle, moves its edges, scales it and converts it to and from
 * fractions of a frame. The corner tests in the header combine two of the edge tests here. The
 * edge moves normalize their result, because bound needs a width and height that are not negative;
 * scale and setRect do not normalize.
 */
#include "RectFrame.h"

#include <QtGlobal>

namespace {
constexpr double kBand = 20.0;
}

// A flat rectangle gives 0 instead of a division by zero.
double RectFrame::aspectRatio() const
{
    return m_rect.height() == 0.0 ? 0.0 : m_rect.width() / m_rect.height();
}

QPointF RectFrame::bound(QPointF p) const
{
    return QPointF(qBound(m_rect.x(), p.x(), m_rect.x() + m_rect.width()),
                   qBound(m_rect.y(), p.y(), m_rect.y() + m_rect.height()));
}

// A rectangle wholly outside collapses to zero width or height on the nearest edge.
QRectF RectFrame::bound(QRectF r) const
{
    return QRectF(bound(r.topLeft()), bound(r.bottomRight()));
}

bool RectFrame::isClickLeft(const QPointF& p) const
{
    // The band runs 20 pixels past both ends, so neighbouring bands overlap at the corners.
    return QRectF(m_rect.x() - kBand, m_rect.y() - kBand, 2 * kBand, m_rect.height() + 2 * kBand).contains(p);
}

bool RectFrame::isClickRight(const QPointF& p) const
{
    return QRectF(m_rect.x() + m_rect.width() - kBand, m_rect.y() - kBand, 2 * kBand, m_rect.height() + 2 * kBand)
        .contains(p);
}

bool RectFrame::isClickTop(const QPointF& p) const
{
    return QRectF(m_rect.x() - kBand, m_rect.y() - kBand, m_rect.width() + 2 * kBand, 2 * kBand).contains(p);
}

bool RectFrame::isClickBottom(const QPointF& p) const
{
    return QRectF(m_rect.x() - kBand, m_rect.y() + m_rect.height() - kBand, m_rect.width() + 2 * kBand, 2 * kBand)
        .contains(p);
}

// Covers the interior too, unlike isClickSide.
bool RectFrame::isClick(const QPointF& p) const
{
    return QRectF(m_rect.x() - kBand, m_rect.y() - kBand, m_rect.width() + 2 * kBand, m_rect.height() + 2 * kBand)
        .contains(p);
}

// Also true at corners, so test isClickCorner first to tell them apart.
bool RectFrame::isClickSide(const QPointF& p) const
{
    return isClickLeft(p) || isClickRight(p) || isClickTop(p) || isClickBottom(p);
}

bool RectFrame::isClickCorner(const QPointF& p) const
{
    return isClickTopLeft(p) || isClickTopRight(p) || isClickBottomLeft(p) || isClickBottomRight(p);
}

void RectFrame::expandLeft(double dx)
{
    // With left 10, right 50 and dx 60 the width becomes -20, normalized to 50..70.
    m_rect.setLeft(m_rect.left() + dx);
    m_rect = m_rect.normalized();
}

void RectFrame::expandRight(double dx)
{
    m_rect.setRight(m_rect.right() + dx);
    m_rect = m_rect.normalized();
}

void RectFrame::expandTop(double dy)
{
    m_rect.setTop(m_rect.top() + dy);
    m_rect = m_rect.normalized();
}

void RectFrame::expandBottom(double dy)
{
    m_rect.setBottom(m_rect.bottom() + dy);
    m_rect = m_rect.normalized();
}

void RectFrame::scale(double factor, QPointF centre)
{
    m_rect = QRectF(centre + (m_rect.topLeft() - centre) * factor, centre + (m_rect.bottomRight() - centre) * factor);
}

QRectF RectFrame::toRelativeCoordinates(QRectF frame) const
{
    if (frame.width() <= 0.0 || frame.height() <= 0.0)
        return QRectF(0, 0, 0, 0);
    // An x of 150 in a frame starting at 100 and 200 wide gives 0.25.
    return QRectF((m_rect.x() - frame.x()) / frame.width(), (m_rect.y() - frame.y()) / frame.height(),
                  m_rect.width() / frame.width(), m_rect.height() / frame.height());
}

QRectF RectFrame::fromRelativeCoordinates(QRectF frame) const
{
    if (frame.width() <= 0.0 || frame.height() <= 0.0)
        return QRectF(0, 0, 0, 0);
    // Here m_rect holds fractions: 100 + 0.25 * 200 gives 150 again.
    return QRectF(frame.x() + m_rect.x() * frame.width(), frame.y() + m_rect.y() * frame.height(),
                  m_rect.width() * frame.width(), m_rect.height() * frame.height());
}
