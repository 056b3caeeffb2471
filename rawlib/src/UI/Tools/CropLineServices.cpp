// The crop fitting's line geometry for the version's crop.
#include "Asset/CropServices.h"
#include "UI/Tools/Line.h"

#include <QList>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

double CropServices::diagonalReach(const QPolygonF& outline, const QPointF& centre, double aspect)
{
    const QPointF& q = centre;
    QList<Line> edges;
    for (int i = 0; i < 4; ++i)
        edges << Line(outline.at(i), outline.at((i + 1) % 4));
    const Line diagonals[2] = {Line(q, 1.0 / aspect), Line(q, -1.0 / aspect)};
    double d = 2147483647.0;
    for (const Line& diagonal : diagonals)
        for (const Line& edge : edges) {
            const QPointF p = diagonal.intersection(edge);
            const double distance = std::hypot(p.x() - q.x(), p.y() - q.y());
            // A NaN distance, from a diagonal that meets no edge point, must not reach std::min.
            if (!std::isnan(distance))
                d = std::min(d, distance);
        }
    return d;
}
