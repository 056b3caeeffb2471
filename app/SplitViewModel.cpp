/*
 * Stores the split state and signals a setter's change after storing it; values that are fuzzily
 * equal are dropped, which also ends loops between listeners that write back what they were told.
 */
#include "SplitViewModel.h"

#include <QtMath>

namespace {
// Qt's fuzzy comparison, also for zero (qFuzzyCompare never equals 0 to anything but 0 exactly).
bool same(double a, double b) { return a == b || qFuzzyCompare(a, b); }
bool same(const QRectF& a, const QRectF& b)
{
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.width(), b.width()) && same(a.height(), b.height());
}
}  // namespace

SplitViewModel::SplitViewModel(QObject* parent) : QObject(parent) {}

// Not clamped: a position outside the rectangle is valid and lets one view fill it.
void SplitViewModel::setSplitterPos(double newPos)
{
    if (same(newPos, m_splitterPos))
        return;
    m_splitterPos = newPos;
    emit requestPosChange(newPos);
}

void SplitViewModel::setSplitRect(QRectF rect)
{
    if (same(rect, m_splitRect))
        return;
    const QRectF old = m_splitRect;
    m_splitRect = rect;
    // Sent before the line moves, so listeners know the new rectangle when the new position
    // arrives.
    emit requestRectChange(rect);
    const double p = m_splitterPos;
    // A line at 25 in a rectangle from 0 to 100 moves to 60 in one starting at 10 and 200 wide: 10
    // + 25 * 200 / 100. An empty old rectangle gives no ratio, so a position set earlier is
    // dropped.
    const double u = (old.width() > 0.0 && old.height() > 0.0)
                         ? rect.x() + (p - old.x()) * rect.width() / old.width()
                         : rect.x() - 1.0;
    if (!same(u, p)) {
        m_splitterPos = u;
        emit requestPosChange(u);
    }
}

void SplitViewModel::setHasSplit(bool hasSplit)
{
    if (hasSplit == m_hasSplit)
        return;
    m_hasSplit = hasSplit;
    emit requestHasSplitChange(hasSplit);
}

void SplitViewModel::setZoom(double zoom)
{
    if (same(zoom, m_zoom))
        return;
    m_zoom = zoom;
    emit requestZoomChange(zoom);
}
