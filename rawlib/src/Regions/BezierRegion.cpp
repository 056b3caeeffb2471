// The bezier region: handles, the curve outline, per-segment hulls, distances on the curve, row
// crossings, its XMP keys and its own mouse editing.
#include "Regions/BezierRegion.h"

#include "Regions/CurveHelpers.h"
#include "Regions/RegionXmp.h"
#include "Regions/SettingsRegionItem.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QTextStream>
#include <QTransform>

#include <cmath>

namespace {
QPoint eventPoint(const QPointF& p)
{
    return QPoint(CShapeRegion::roundHalfUp(p.x()), CShapeRegion::roundHalfUp(p.y()));
}
double length(const QPointF& v) { return std::hypot(v.x(), v.y()); }
}

CBezierRegion::CBezierRegion() { m_type = Bezier; }

CBezierRegion::CBezierRegion(const CBezierRegion* source, int level) : CPolygonRegion(source, level)
{
    m_pairs = source->m_pairs;
    m_showHandles = source->m_showHandles;
    if (level != 0 && level != -1) {
        const double f = std::ldexp(1.0, level);
        auto scaled = [f](const QPoint& p) { return QPoint(roundHalfUp(p.x() / f), roundHalfUp(p.y() / f)); };
        for (Handles& h : m_pairs)
            h = Handles(scaled(h.first), scaled(h.second));
    }
}

CBezierRegion::CBezierRegion(const CPolygonRegion* polygon, int level) : CPolygonRegion(polygon, level)
{
    m_type = Bezier;
    m_dirty = true;
    resetCacheID();
    calculateControlPoints();
}

BString CBezierRegion::genericName() const { return BString(QCoreApplication::translate("QObject", "Curve")); }

SettingsRegion* CBezierRegion::duplicate() const { return new CBezierRegion(this, 0); }

CShapeRegion* CBezierRegion::createMipShape(int mip) const { return new CBezierRegion(this, mip); }

SettingsRegion& CBezierRegion::operator=(const SettingsRegion& other)
{
    CPolygonRegion::operator=(other);
    if (const auto* o = dynamic_cast<const CBezierRegion*>(&other)) {
        m_pairs = o->m_pairs;
        m_showHandles = o->m_showHandles;
    }
    return *this;
}

void CBezierRegion::update(const SettingsRegion& other)
{
    CPolygonRegion::update(other);
    if (const auto* o = dynamic_cast<const CBezierRegion*>(&other)) {
        QMutexLocker lock(&m_lock);
        m_pairs = o->m_pairs;
        m_showHandles = o->m_showHandles;
    }
}

void CBezierRegion::applyTransform(const QTransform& t)
{
    CShapeRegion::applyTransform(t);
    calculateControlPoints();
}

// ---- handles ----

void CBezierRegion::calculateControlPoints()
{
    m_pairs.clear();
    const int n = m_points.size();
    const bool editingTemp = m_tempPointPresent && m_inputMode == EditingShape;
    auto at = [&](int i) -> QPointF { return (editingTemp && i == m_tempIndex) ? m_tempPoint : m_points[i]; };
    for (int i = 0; i < n; ++i) {
        const QPointF A = at(i), N = at((i + 1) % n), P = at(i == 0 ? n - 1 : i - 1);
        const QPointF an = N - A, ap = P - A;
        const double ln = length(an), lp = length(ap);
        const QPointF u1 = ln > 0 ? 1000 * an / ln : QPointF();
        const QPointF u2 = lp > 0 ? 1000 * ap / lp : QPointF();
        const double c = an.y() * ap.x() - an.x() * ap.y();
        const double t = c < 0 ? 1 : -1;
        const QPointF b = u1 + u2;
        QPointF T(-b.y(), std::trunc(b.x()));
        double rho = length(T);
        if (rho < 17.455) {
            T = c < 0 ? u2 : u1;
            rho = 1000;
        }
        const QPointF out = A - T * (ln * 0.25 / rho) * t;
        const QPointF in = A + T * (lp * 0.25 / rho) * t;
        m_pairs.append(Handles(QPoint(roundHalfUp(in.x()), roundHalfUp(in.y())),
                               QPoint(roundHalfUp(out.x()), roundHalfUp(out.y()))));
    }
}

void CBezierRegion::removeLastControlPoint()
{
    if (m_pairs.isEmpty())
        return;
    m_pairs.removeLast();
    emit shapeChanged();
}

void CBezierRegion::addPoint(const QPoint& p, int index)
{
    if (!m_points.isEmpty() && m_points.last() == p)
        return;
    CShapeRegion::addPoint(p, index);
    calculateControlPoints();
}

void CBezierRegion::removePoint(int index)
{
    if (index < 0 || index >= m_points.size())
        return;
    CShapeRegion::removePoint(index);
    calculateControlPoints();
}

void CBezierRegion::addTempPoint(const QPoint& p)
{
    if (!m_points.isEmpty() && m_points.last() == p)
        return;
    CShapeRegion::addTempPoint(p);
    calculateControlPoints();
}

void CBezierRegion::removeTempPoint()
{
    CShapeRegion::removeTempPoint();
    calculateControlPoints();
}

// ---- curve ----

void CBezierRegion::segmentControls(int i, int j, QPointF v[4]) const
{
    v[0] = m_points[i];
    v[1] = i < m_pairs.size() ? QPointF(m_pairs[i].second) : QPointF(m_points[i]);
    v[2] = j < m_pairs.size() ? QPointF(m_pairs[j].first) : QPointF(m_points[j]);
    v[3] = m_points[j];
}

void CBezierRegion::buildShape()
{
    // Always under the lock: tiles rendering at once ask the same region, and a check outside it
    // would read the outline while another thread is still building it.
    QMutexLocker lock(&m_lock);
    if (!m_dirty && m_shapePath)
        return;
    if (m_points.isEmpty() && !m_tempPointPresent)
        return;
    // The temporary point is only removed again when it was really appended: the append is
    // refused for a point equal to the last one, and removing then would drop a real point.
    bool appended = false;
    if (m_tempPointPresent && m_inputMode != EditingShape) {
        const int before = m_points.size();
        addTempPoint(m_tempPoint);
        appended = m_points.size() > before;
    }
    const bool editing = m_inputMode == EditingShape;
    auto at = [&](int i) -> QPointF {
        return (m_tempPointPresent && i == m_tempIndex && editing) ? m_tempPoint : m_points[i];
    };
    const int n = m_points.size();
    const int pairs = m_pairs.size();
    auto* path = new QPainterPath;
    path->moveTo(at(0));
    for (int i = 1; i < n; ++i) {
        const QPointF c1 = i - 1 < pairs ? QPointF(m_pairs[i - 1].second) : at(i);
        const QPointF c2 = i < pairs ? QPointF(m_pairs[i].first) : at(i);
        path->cubicTo(c1, c2, at(i));
    }
    {
        QPointF c1, c2;
        if (n - 1 < pairs)
            c1 = m_pairs[n - 1].second;
        else
            c1 = pairs > 0 ? QPointF(m_pairs[0].second) : at(0);
        c2 = pairs > 0 ? QPointF(m_pairs[0].first) : at(0);
        path->cubicTo(c1, c2, at(0));
    }
    buildScaledPolygons();
    if (appended)
        removeTempPoint();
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

void CBezierRegion::buildScaledPolygons()
{
    clearScaledPolysList();
    if (m_inputMode == CreatingShape)
        return;
    const double d = qMax(5.0, 1.5 * m_featherRadius);
    QMutexLocker lock(&m_scaledLock);
    const int n = m_points.size();
    for (int i = 0; i < n; ++i) {
        CPolygonRegion q;
        buildPolygon(i, (i + 1) % n, q);
        auto* hull = new CPolygonRegion;
        q.scaledPolygon(*hull, d, true);
        m_scaledPolys.append(hull);
    }
}

void CBezierRegion::buildPolygon(int i, int j, CPolygonRegion& out)
{
    QPointF v[4];
    segmentControls(i, j, v);
    const QPoint P0 = m_points[i], P3 = m_points[j];
    const QPoint C1 = v[1].toPoint(), C2 = v[2].toPoint();
    QList<QPoint> pts;
    pts << P0 << C1;
    if (linesIntersect(C1, C2, P0, P3))
        pts << P3 << C2;
    else
        pts << C2 << P3;
    out.clear();
    for (const QPoint& p : pts)
        out.addPoint(p, -1);
}

bool CBezierRegion::segmentIsClose(int i, int, QPointF p, double)
{
    QMutexLocker lock(&m_scaledLock);
    CPolygonRegion* hull = m_scaledPolys.value(i, nullptr);
    return hull && hull->contains(p);
}

QPointF CBezierRegion::nearestPointToSegment(int i, int j, const QPointF& p, double)
{
    QPointF v[4];
    segmentControls(i, j, v);
    Point2 V[4];
    for (int k = 0; k < 4; ++k)
        V[k] = Point2{v[k].x(), v[k].y()};
    const Point2 r = NearestPointOnCurve(Point2{p.x(), p.y()}, V);
    return QPointF(r.x, r.y);
}

double CBezierRegion::featheredDist(const QPointF& p)
{
    if (contains(p))
        return 1.0;
    const int r = m_featherRadius;
    if (!m_shapePath || !m_shapePath->boundingRect().adjusted(-r, -r, r, r).contains(p))
        return 0.0;
    const int n = m_points.size();
    double D = segmentDistSquared(n - 1, 0, p);
    for (int i = 0; i < n - 1; ++i)
        if (segmentIsClose(i, i + 1, p, 0))
            D = qMin(D, segmentDistSquared(i, i + 1, p));
    const double R = double(r * r);
    return D > R ? 0.0 : 1 - D / R;
}

void CBezierRegion::findIntersectionsForSegment(int i, int j, int y, QList<int>& xs)
{
    const int n = m_points.size();
    if (i >= n || j >= n || i < 0 || j < 0) {
        qDebug("invalid points in CBezierRegion::findIntersectionsForSegment()");
        xs.clear();
        return;
    }
    QPointF v[4];
    segmentControls(i, j, v);
    const double row = y + 1e-6;
    double c[4] = {v[0].y() - row, 3 * (v[1].y() - v[0].y()), 3 * (v[0].y() - 2 * v[1].y() + v[2].y()),
                   v[3].y() + 3 * v[1].y() - v[0].y() - 3 * v[2].y()};
    double roots[3];
    const int count = c[3] != 0 ? SolveCubic(c, roots) : SolveQuadric(c, roots);
    for (int k = 0; k < count; ++k) {
        const double t = roots[k];
        if (t < 0 || t > 1)
            continue;
        const double mt = 1 - t;
        const double x =
            mt * mt * mt * v[0].x() + 3 * mt * mt * t * v[1].x() + 3 * mt * t * t * v[2].x() + t * t * t * v[3].x();
        xs.append(int(x + 0.5));
    }
}

// ---- scaling ----

void CBezierRegion::scaleExtraPoints(double f, const QPoint& shift)
{
    for (Handles& h : m_pairs) {
        h.first = QPoint(qRound(h.first.x() * f), qRound(h.first.y() * f)) + shift;
        h.second = QPoint(qRound(h.second.x() * f), qRound(h.second.y() * f)) + shift;
    }
}

// ---- XMP ----

QString CBezierRegion::controlPointListToString(const QList<Handles>& pairs)
{
    QStringList parts;
    for (const Handles& h : pairs)
        parts << QStringLiteral("%1 %2, %3 %4")
            .arg(QString::number(h.first.x()),
                 QString::number(h.first.y()),
                 QString::number(h.second.x()),
                 QString::number(h.second.y()));
    return parts.join(QStringLiteral("; "));
}

QList<CBezierRegion::Handles> CBezierRegion::controlPointListFromString(const QString& text)
{
    QList<Handles> pairs;
    QByteArray bytes = text.toUtf8();
    QTextStream in(&bytes, QIODevice::ReadOnly);
    in.setIntegerBase(10);
    while (!in.atEnd()) {
        int a = 0, b = 0, c = 0, d = 0;
        QChar sep;
        in >> a >> b;
        in.skipWhiteSpace();
        if (!in.atEnd())
            in >> sep;
        in >> c >> d;
        in.skipWhiteSpace();
        if (!in.atEnd())
            in >> sep;
        pairs.append(Handles(QPoint(a, b), QPoint(c, d)));
        in.skipWhiteSpace();
    }
    return pairs;
}

bool CBezierRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CPolygonRegion::saveXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&m_lock);
    const QByteArray uri = ns.toUtf8();
    try {
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:curveVersion").constData(),
                         XQString(QString::number(xmpBezierVersion())), 0);
        const QByteArray list = regionxmp::key(path, "breg:controlPoint_list");
        XMP_OptionBits options = 0;
        if (meta.GetProperty(uri.constData(), list.constData(), nullptr, &options) && (options & kXMP_PropValueIsArray))
            meta.DeleteProperty(uri.constData(), list.constData());
        meta.SetProperty(uri.constData(), list.constData(), XQString(controlPointListToString(m_pairs)), 0);
    } catch (const XMP_Error& e) {
        regionxmp::logError("CBezierRegion::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("CBezierRegion::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

bool CBezierRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CPolygonRegion::loadXMP(meta, path, ns))
        return false;
    QMutexLocker lock(&m_lock);
    const QByteArray uri = ns.toUtf8();
    try {
        XQString text;
        int version = 0;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:curveVersion").constData(), &text, nullptr))
            version = text.value().toInt();
        m_pairs.clear();
        const QByteArray list = regionxmp::key(path, "breg:controlPoint_list");
        if (version > 1)
            return false;
        if (version == 1) {
            if (meta.GetProperty(uri.constData(), list.constData(), &text, nullptr))
                m_pairs = controlPointListFromString(text.value());
        } else if (version == 0) {
            for (const QString& item : regionxmp::arrayItems(meta, uri, list)) {
                QString s = item;
                QTextStream in(&s);
                int a = 0, b = 0, c = 0, d = 0;
                QString word;
                in >> a >> b >> word >> c >> d;
                m_pairs.append(Handles(QPoint(a, b), QPoint(c, d)));
            }
        }
    } catch (const XMP_Error& e) {
        regionxmp::logError("CBezierRegion::loadXMP:", e);
        return false;
    } catch (...) {
        qDebug("CBezierRegion::loadXMP:  Unknown XMP Error.");
        return false;
    }
    return m_pairs.size() == m_points.size();
}

// ---- mouse ----

void CBezierRegion::mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem* item)
{
    editPointsOnPress(event, item, false);
}

bool CBezierRegion::mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem*)
{
    if (m_inputMode == EditingShape) {
        setTempPoint(eventPoint(event->pos()));
        calculateControlPoints();
    }
    return true;
}

void CBezierRegion::mouseReleaseEvent(QGraphicsSceneMouseEvent*, SettingsRegionItem* item)
{
    if (m_inputMode != EditingShape || !m_tempPointPresent || m_tempIndex == -1)
        return;
    CShapeRegion* copy = createMipShape(0);
    copy->setPoint(m_tempIndex, m_tempPoint);
    m_tempPointPresent = false;
    m_tempIndex = -1;
    setDirty(true);
    calculateControlPoints();
    postShapeChange(copy, item, QCoreApplication::translate("QObject", "Move Point"), false);
}

// ---- drawing ----

void CBezierRegion::paint(QPainter& painter, const QStyleOptionGraphicsItem*, CShapeRegionItem* item)
{
    paintOutline(painter, item);
}

void CBezierRegion::paintPoints(QPainter& painter)
{
    CShapeRegion::paintPoints(painter);
    if (!m_showHandles)
        return;
    for (const Handles& h : m_pairs) {
        drawPoint(painter, h.first, QColor(12, 91, 2, 200), 4, false);
        drawPoint(painter, h.second, QColor(12, 91, 2, 200), 4, false);
    }
}
