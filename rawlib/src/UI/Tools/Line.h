#pragma once
// A straight line a·x + b·y = c, as the crop and straighten tools fit crops with it. The
// intersection does not test for parallel lines: they give coordinates that are not numbers,
// which the callers' distance comparisons then skip.

#include <QPointF>

class QDebug;

class Line
{
public:
    Line() = default;
    Line(double a, double b, double c) : a(a), b(b), c(c) {}
    Line(const QPointF& p, double m) : a(m), b(-1.0), c(p.x() * m - p.y()) {}
    Line(const QPointF& p, const QPointF& q)
    {
        if (p.x() != q.x())
            *this = Line(p, (q.y() - p.y()) / (q.x() - p.x()));
        else
            *this = Line(1.0, 0.0, p.x());
    }

    QPointF intersection(const Line& o) const
    {
        const double d = a * o.b - b * o.a;
        return QPointF((o.b * c - b * o.c) / d, (a * o.c - o.a * c) / d);
    }

    double a = 0;
    double b = 0;
    double c = 0;
};

QDebug operator<<(QDebug stream, const Line& line);
