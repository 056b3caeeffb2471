// The polygon region: outline, per-edge hulls, distances, feather weights, scanline crossings,
// offset polygons, bounding rectangles and drawing.
#include "Regions/PolygonRegion.h"

#include "Regions/ShapeRegionItem.h"
#include "Utilities/SystemUtilities.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Keeps a polygon's outline and feather edge as paths built on demand, and answers hit tests,
// distances and feather weights from them or from the points. buildShape also makes one hull per
// edge, wide enough to hold that edge's feather. Scanline code maps a row's crossings to hulls,
// then turns hulls back into edges through their position in m_scaledPolys, so that list must stay
// in edge order. buildShape holds m_lock while buildScaledPolygons takes m_scaledLock; code
// needing both must take them in that order.
CPolygonRegion::CPolygonRegion() : CShapeRegion(Polygon) {}

CPolygonRegion::CPolygonRegion(const CPolygonRegion* source, int level) : CShapeRegion(source, level)
{
    if (level != 0)
        setDirty(true);
}

CPolygonRegion::CPolygonRegion(const QList<QPoint>& points) : CShapeRegion(Polygon)
{
    for (const QPoint& p : points)
        addPoint(p, -1);
}

CPolygonRegion::~CPolygonRegion() { discardPaths(); }

// The region owns both paths. Nulling them lets this run repeatedly, and a null m_shapePath makes
// buildShape rebuild even when m_dirty is false, which the assignment and update methods build on.
void CPolygonRegion::discardPaths()
{
    delete m_shapePath;
    m_shapePath = nullptr;
    delete m_featherPath;
    m_featherPath = nullptr;
}

BString CPolygonRegion::genericName() const { return BString(QCoreApplication::translate("QObject", "Polygon")); }

SettingsRegion* CPolygonRegion::duplicate() const
{
    // The copying constructor reads this region's fields unlocked (a mip copy is made under this lock).
    QMutexLocker lock(&m_lock);
    return new CPolygonRegion(this, 0);
}

CShapeRegion* CPolygonRegion::createMipShape(int mip) const { return new CPolygonRegion(this, mip); }

SettingsRegion& CPolygonRegion::operator=(const SettingsRegion& other)
{
    CShapeRegion::operator=(other);
    discardPaths();
    return *this;
}

void CPolygonRegion::update(const SettingsRegion& other)
{
    CShapeRegion::update(other);
    discardPaths();
}

// ---- outline ----

void CPolygonRegion::buildShape()
{
    // Always under the lock: tiles rendering at once ask the same region, and a check outside it
    // would read the outline while another thread is still building it.
    QMutexLocker lock(&m_lock);
    if (!m_dirty && m_shapePath)
        return;
    // Returns without touching an earlier path, so callers have to cope with a null path as well
    // as one left from before.
    if (m_points.isEmpty() && !m_tempPointPresent)
        return;
    bool appended = false;
    // Outside editing, the pending point joins the list for the length of this build; in editing
    // mode, at() puts it in place of the point at m_tempIndex instead.
    if (m_tempPointPresent && m_inputMode != EditingShape) {
        addTempPoint(m_tempPoint);
        appended = true;
    }
    const bool editing = m_inputMode == EditingShape;
    auto at = [&](int i) {
        return (m_tempPointPresent && i == m_tempIndex && editing) ? m_tempPoint : m_points[i];
    };
    auto* path = new QPainterPath;
    const int n = m_points.size();
    path->moveTo(at(0));
    for (int i = 1; i < n; ++i)
        path->lineTo(at(i));
    path->lineTo(at(0));
    // Must come before removeTempPoint, so that the hulls cover the pending point's edges too.
    buildScaledPolygons();
    if (appended)
        removeTempPoint();
    // The old paths go only once the new one is complete. This also drops the old feather path,
    // which would otherwise outlive a change to a state where the test below builds none.
    discardPaths();
    m_shapePath = path;
    m_cacheString = createCacheString();
    m_dirty = false;
    if (m_inputMode != CreatingShape && m_mipLevel == 0 && m_drawFeather)
        m_featherPath = createFeatherPath(*m_shapePath, m_featherRadius);
    // A path works out its bounds on first read and keeps them, a write into data that copies
    // share: read them here, under the lock, so threads asking the outline at once only read.
    for (QPainterPath* built : {m_shapePath, m_featherPath})
        if (built) {
            built->controlPointRect();
            built->boundingRect();
        }
}

void CPolygonRegion::buildScaledPolygons()
{
    clearScaledPolysList();
    // Tested after the clearing, so a shape still being drawn has no hulls. Level -1 marks the
    // hulls themselves: without this stop, building a hull's outline would make hulls of hulls
    // without end.
    if (m_inputMode == CreatingShape || m_mipLevel == -1)
        return;
    // The hull's ends are pointed, and their slanted sides pass d/√2 from the end point. With
    // radius 10, d is 15 and that distance about 10.6, so the whole feather still fits inside.
    const double d = 1.5 * m_featherRadius;
    QMutexLocker lock(&m_scaledLock);
    const int n = m_points.size();
    for (int i = 0; i < n; ++i) {
        auto* poly = new CPolygonRegion;
        poly->setMipLevel(-1);
        buildPolygon(i, (i + 1) % n, *poly, d);
        // Hull i belongs to the edge from point i to the next, the last one closing the outline.
        // Lookups by indexOf depend on this.
        m_scaledPolys.append(poly);
    }
}

// Makes a six-sided hull around one edge. For A (0,0), B (10,0) and d 15 the points are (0,-15),
// (-15,0), (0,15), (10,15), (25,0), (10,-15).
void CPolygonRegion::buildPolygon(int i, int j, CPolygonRegion& out, double d)
{
    out.m_points.clear();
    const QPointF A = m_points[i], B = m_points[j];
    const double L = std::hypot(B.x() - A.x(), B.y() - A.y());
    // Two equal points give no direction; the fixed one turns the hull into a diamond around the
    // point instead of dividing by zero.
    const QPointF t = L > 0 ? (B - A) / L : QPointF(1, 0);
    const QPointF n(t.y(), -t.x());
    auto put = [&](const QPointF& p) { out.m_points.append(QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()))); };
    put(A + d * n);
    put(A - d * t);
    put(A - d * n);
    put(B - d * n);
    put(B + d * t);
    put(B + d * n);
    // The points were written directly into the list, so the outline has to be marked stale by
    // hand.
    out.m_dirty = true;
}

bool CPolygonRegion::contains(const QPointF& p)
{
    buildShape();
    // The test for points is needed because buildShape leaves an old path in place when the list
    // is empty.
    return m_shapePath && !m_points.isEmpty() && m_shapePath->contains(p);
}

// ---- distances ----

QPointF CPolygonRegion::nearestPointToSegment(int i, int j, const QPointF& p, double)
{
    return nearestPointToLine(m_points[i], m_points[j], p);
}

double CPolygonRegion::segmentDistSquared(int i, int j, const QPointF& p)
{
    const QPointF q = nearestPointToSegment(i, j, p, 0);
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    return dx * dx + dy * dy;
}

double CPolygonRegion::distSquared(const QPointF& p, int* segment)
{
    // Without `segment` the interior counts as distance 0. With it, the distance to the outline is
    // measured even from inside, since the caller wants the nearest edge.
    if (!segment && contains(p))
        return 0;
    const int n = m_points.size();
    if (n == 0)
        return 0;
    // Starts with the closing edge, which the loop doesn't reach. The comparison is strict, so on
    // a tie the edge found first stays.
    double best = segmentDistSquared(n - 1, 0, p);
    int index = n - 1;
    for (int i = 0; i < n - 1; ++i) {
        const double d = segmentDistSquared(i, i + 1, p);
        if (d < best) {
            best = d;
            index = i;
        }
    }
    if (segment)
        *segment = index;
    return best;
}

double CPolygonRegion::featheredDist(const QPointF& p)
{
    if (contains(p))
        return 1.0;
    const int r = m_featherRadius;
    // Rejects far points cheaply before every edge is measured; contains() has just brought the
    // path up to date.
    if (!m_shapePath || !m_shapePath->boundingRect().adjusted(-r, -r, r, r).contains(p))
        return 0.0;
    int segment = 0;
    // Passing `segment` also spares a second inside test.
    const double D = distSquared(p, &segment);
    const double R = double(r * r);
    if (D > R)
        return 0.0;
    // Falls from 1 at the outline to 0 at the radius. At distance 5 with radius 10, D/R is 0.25
    // and the weight 0.75 squared, 0.5625.
    const double w = 1 - D / R;
    return w * w;
}

// ---- scanline crossings ----

void CPolygonRegion::buildIntersectMap(QMultiMap<int, CPolygonRegion*>& map, int y)
{
    QMutexLocker lock(&m_scaledLock);
    for (CPolygonRegion* poly : m_scaledPolys) {
        QList<int> xs;
        const QList<QPoint>& pts = poly->m_points;
        const int m = pts.size();
        for (int k = 0; k < m; ++k) {
            const QPoint& a = pts[k];
            const QPoint& b = pts[(k + 1) % m];
            if (linesIntersectY(a, b, y))
                xs.append(findXIntersect(a, b, y));
        }
        // Each crossing is keyed by its x, so the map runs left to right and a hull normally
        // appears twice, on entry and exit. A lone crossing bounds no span and is dropped; more
        // than two are kept and logged.
        if (xs.size() > 1) {
            for (int x : xs)
                map.insert(x, poly);
            if (xs.size() != 2)
                qDebug("CPolygonRegion::buildIntersectMap: number of intersections != 2: %d", int(xs.size()));
        }
    }
}

void CPolygonRegion::buildShapeIntersectList(const QMultiMap<int, CPolygonRegion*>& map, QList<int>& xs, int y)
{
    // A hull sits in the map once per crossing. Without this reduction its edge would be
    // intersected repeatedly and give duplicate x values.
    QList<CPolygonRegion*> distinct;
    for (CPolygonRegion* poly : map.values())
        if (!distinct.contains(poly))
            distinct.append(poly);
    QList<int> indexes;
    {
        QMutexLocker lock(&m_scaledLock);
        // Pointers are only compared here, not followed; a hull no longer in the list gives -1 and
        // is skipped below.
        for (CPolygonRegion* poly : distinct)
            indexes.append(m_scaledPolys.indexOf(poly));
    }
    const int n = m_points.size();
    for (int m : indexes)
        if (m >= 0 && n > 0)
            findIntersectionsForSegment(m, (m + 1) % n, y, xs);
    std::sort(xs.begin(), xs.end());
}

void CPolygonRegion::findIntersectionsForSegment(int i, int j, int y, QList<int>& xs)
{
    const QPoint& A = m_points[i];
    const QPoint& B = m_points[j];
    // Each edge leaves out its smaller y and includes its larger one, so a row through a vertex
    // where the outline carries on downwards counts once. Horizontal edges never pass, which keeps
    // the division below from having a zero divisor.
    if (!((A.y() < y && y <= B.y()) || (B.y() < y && y <= A.y())))
        return;
    const double u = double(y - A.y()) / double(B.y() - A.y());
    // For A (0,0), B (10,20) and y 5, u is 0.25 and x is 2.5, stored as 3.
    if (u >= 0 && u <= 1)
        xs.append(int((B.x() - A.x()) * u + A.x() + 0.5));
}

double CPolygonRegion::featheredDistForPolys(QList<CPolygonRegion*>& list, int x, int y)
{
    QList<int> indexes;
    {
        QMutexLocker lock(&m_scaledLock);
        for (CPolygonRegion* poly : list)
            indexes.append(m_scaledPolys.indexOf(poly));
    }
    const int n = m_points.size();
    // A squared distance. If no hull can be resolved it stays this large, giving weight 0 for
    // radii up to 3162.
    double D = 10000000.0;
    for (int m : indexes) {
        if (m < 0 || n == 0)
            continue;
        D = qMin(D, segmentDistSquared(m, (m + 1) % n, QPointF(x, y)));
    }
    const int r = m_featherRadius;
    const double R = double(r * r);
    if (D > R)
        return 0.0;
    // There is no inside test, so interior points are also weighted by their distance to the
    // outline. At distance 5 with radius 10 the result is 0.75 cubed, about 0.42.
    const double w = 1 - D / R;
    return w * w * w;
}

// ---- offset polygons ----

void CPolygonRegion::createScaledPolygon(const QList<QPoint>& in, QList<QPoint>& out, double d, bool rounded)
{
    // Cleared before `in` is read, so the two must not be the same list.
    out.clear();
    const int n = in.size();
    if (n == 0)
        return;
    const double s = isClockwise(in) ? 1 : -1;
    QVector<QPointF> offset(n);
    for (int i = 0; i < n; ++i) {
        const QPointF P = in[i], N = in[(i + 1) % n], Q = in[i == 0 ? n - 1 : i - 1];
        const QPointF pn = N - P, pq = Q - P;
        const double ln = std::hypot(pn.x(), pn.y()), lq = std::hypot(pq.x(), pq.y());
        // A neighbour equal to P adds a null vector, leaving the bisector to the other edge; if
        // both are equal, P stays where it is.
        const QPointF u1 = ln > 0 ? 1000 * pn / ln : QPointF();
        const QPointF u2 = lq > 0 ? 1000 * pq / lq : QPointF();
        const double c = pn.y() * pq.x() - pn.x() * pq.y();
        const double k = c < 0 ? -1 : 1;
        QPointF b = u1 + u2;
        double rho = std::hypot(b.x(), b.y());
        // The edges run almost straight through P, so their sum is too short to give a reliable
        // direction. A perpendicular of one edge, 1000 long, replaces it.
        if (rho < 17.455) {
            b = c < 0 ? QPointF(u2.y(), -u2.x()) : QPointF(u1.y(), -u1.x());
            rho = 1000;
        }
        // Moves P by d along the bisector, k reversing it by the corner's turn and s by the
        // winding. For P (0,0) with neighbours (10,0) and (0,10), k is -1; with s -1 and d 10, P
        // lands at (-7.07,-7.07), cut to (-7,-7).
        const QPointF v = P - b * (d / rho) * k * s;
        offset[i] = QPointF(std::trunc(v.x()), std::trunc(v.y()));
    }
    auto truncated = [](const QPointF& p) { return QPoint(int(std::trunc(p.x())), int(std::trunc(p.y()))); };
    auto pushOut = [&](const QPointF& P, const QPointF& m) -> QPointF {
        double dist = std::hypot(P.x() - m.x(), P.y() - m.y());
        if (dist == 0)
            dist = 1;
        return P + (m - P) * d / dist;
    };
    for (int i = 0; i < n; ++i) {
        const QPointF V = offset[i];
        if (!rounded) {
            out.append(truncated(V));
            continue;
        }
        const QPointF P = in[i];
        const QPointF m1 = nearestPointToLine(V, offset[i == 0 ? n - 1 : i - 1], P);
        // A shift along the bisector brings the edges closer than d, about 7 instead of 10 at a
        // right angle. The nearest point of each adjoining offset edge is then pushed out to d and
        // added, before V for the previous edge and after it for the next, to keep outline order.
        if (std::hypot(P.x() - m1.x(), P.y() - m1.y()) < d)
            out.append(truncated(pushOut(P, m1)));
        out.append(truncated(V));
        const QPointF m2 = nearestPointToLine(V, offset[(i + 1) % n], P);
        if (std::hypot(P.x() - m2.x(), P.y() - m2.y()) < d)
            out.append(truncated(pushOut(P, m2)));
    }
}

void CPolygonRegion::scaledPolygon(CPolygonRegion& out, double d, bool rounded)
{
    QList<QPoint> pts;
    createScaledPolygon(m_points, pts, d, rounded);
    // The result is complete before this clears, so `out` may be this very region.
    out.clear();
    for (const QPoint& p : pts)
        out.addPoint(p, -1);
}

QPainterPath CPolygonRegion::createRoundedPath(QPointF a, QPointF b, double r)
{
    QPainterPath circle;
    circle.setFillRule(Qt::WindingFill);
    // Only the `a` end is rounded; the band stops flat at `b`. If both points coincide the band
    // collapses and the circle remains.
    circle.addEllipse(a, r, r);
    const QPointF ab = b - a;
    const double len = std::hypot(ab.x(), ab.y());
    const QPointF n = len > 0 ? QPointF(-ab.y(), ab.x()) / len : QPointF();
    QPainterPath quad;
    quad.setFillRule(Qt::WindingFill);
    quad.addPolygon(QPolygonF() << a - r * n << a + r * n << b + r * n << b - r * n);
    quad.closeSubpath();
    return circle.united(quad).simplified();
}

// ---- rectangles and hit shape ----

QRectF CPolygonRegion::baseBoundingRect()
{
    buildShape();
    // The same 1.5 factor as the hulls, cut to a whole number: radius 5 adds 7.
    const int g = int(1.5 * m_featherRadius);
    const QRectF r = m_shapePath ? m_shapePath->boundingRect() : QRectF();
    return r.adjusted(-g, -g, g, g);
}

QRectF CPolygonRegion::boundingRect()
{
    const int grow = m_inputMode == CreatingShape ? 1000 : 1;
    return baseBoundingRect().adjusted(-grow, -grow, grow, grow);
}

QPainterPath CPolygonRegion::shape()
{
    buildShape();
    if (m_featherPath && m_shapePath && m_inputMode != CreatingShape) {
        const QRectF s = m_shapePath->boundingRect(), f = m_featherPath->boundingRect();
        // The feather path serves as hit shape only if it is at least as wide and as high as the
        // outline, so it can't shrink the area that responds.
        if (s.width() <= f.width() && s.height() <= f.height())
            return *m_featherPath;
    }
    if (m_shapePath && m_inputMode != CreatingShape)
        return *m_shapePath;
    QPainterPath path;
    // During drawing, boundingRect has already added 1000, so hits count 2000 units beyond the
    // feathered bounds.
    path.addRect(boundingRect().adjusted(-1000, -1000, 1000, 1000));
    return path;
}

// ---- drawing ----

void CPolygonRegion::paint(QPainter& painter, const QStyleOptionGraphicsItem*, CShapeRegionItem* item)
{
    paintOutline(painter, item);
}

void CPolygonRegion::paintOutline(QPainter& painter, CShapeRegionItem* item)
{
    if (!enabled())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    buildShape();
    if (!m_shapePath || m_shapePath->isEmpty()) {
        painter.restore();
        return;
    }
    const double zoom = painterZoom(painter);
    // Pen widths are multiplied by the inverse zoom to look the same at any scale: at zoom 0.5, z
    // is 2 and a width of 2 * z covers 2 pixels.
    const double z = zoom > 0 ? 1 / zoom : 1;
    if (m_mipLevel == -1) {
        QPen p = m_pen;
        p.setColor(QColor(0, 0, 0, 120));
        p.setWidthF(2 * z);
        p.setStyle(Qt::SolidLine);
        painter.strokePath(*m_shapePath, p);
    } else if (m_mipLevel == 0) {
        // Drawn first and twice as wide as the line that follows, so a rim shows on both sides.
        // With m_invertsAlpha the roles swap: the halo keeps the pen's colour and the line on top
        // is white.
        QPen halo = m_pen;
        if (!m_invertsAlpha)
            halo.setColor(QColor(255, 255, 255, 120));
        halo.setWidthF(4 * z);
        painter.strokePath(*m_shapePath, halo);
    }
    m_pen.setWidthF(2 * z);
    if (m_invertsAlpha) {
        QPen p = m_pen;
        p.setColor(QColor(255, 255, 255, 220));
        painter.strokePath(*m_shapePath, p);
    } else {
        painter.strokePath(*m_shapePath, m_pen);
    }
    // Without an item nothing counts as hovered, so neither the points nor the feather edge are
    // drawn.
    const bool hovered = item && item->isHovered();
    if (m_drawPoints && hovered)
        paintPoints(painter);
    if (m_inputMode != CreatingShape && m_mipLevel == 0 && m_drawFeather && m_featherPath && hovered) {
        QPen p(QBrush(QColor(255, 255, 255, 200), Qt::SolidPattern), 2 * z, Qt::DotLine, Qt::SquareCap,
               Qt::BevelJoin);
        painter.strokePath(*m_featherPath, p);
    }
    painter.restore();
}
