#pragma once
// Sums and negations of region coordinates, held to the int range: a settings packet may hold
// any int, and a damaged one must not overflow them.

#include <QPoint>
#include <QtGlobal>

#include <climits>

namespace regionmath {

inline int held(qint64 v) { return int(qBound<qint64>(INT_MIN, v, INT_MAX)); }

inline QPoint sum(QPoint a, QPoint b)
{
    return QPoint(held(qint64(a.x()) + b.x()), held(qint64(a.y()) + b.y()));
}

inline QPoint negated(QPoint a) { return QPoint(held(-qint64(a.x())), held(-qint64(a.y()))); }

} // namespace regionmath
