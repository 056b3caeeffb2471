#pragma once
// A straight line a·x + b·y = c, as the crop and straighten tools fit crops with it. The
// intersection does not test for parallel lines: they give coordinates that are not numbers.

#include <QPointF>

class Line
{
public:
    Line(const QPointF& p, double m) : a(m), b(-1.0), c(m * p.x() - p.y()) {}
    Line(const QPointF& p, const QPointF& q) : Line(p, (q.y() - p.y()) / (q.x() - p.x())) {}

    QPointF intersection(const Line& o) const
    {
        const double d = a * o.b - b * o.a;
        return QPointF((o.b * c - b * o.c) / d, (a * o.c - o.a * c) / d);
    }

    double a;
    double b;
    double c;
};
