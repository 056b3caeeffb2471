// The shape region model: copies, cache identity, XMP and text forms.
#include "Regions/ShapeRegion.h"

#include "Regions/PolygonRegion.h"
#include "Regions/RegionXmp.h"
#include "lmv/BoundedSetting.h"
#include "Options/XmpNamespaces.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTextStream>
#include <QTransform>

#include <cmath>

namespace {
QPen defaultPen()
{
    return QPen(QBrush(Qt::black, Qt::SolidPattern), 5.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// At f = 2 the point (5, -5) gives 2.5 and -2.5 and becomes (3, -2).
QPoint scaledPoint(const QPoint& p, double f)
{
    return QPoint(CShapeRegion::roundHalfUp(p.x() / f), CShapeRegion::roundHalfUp(p.y() / f));
}
}

// The floor rounds in the same direction on both sides of zero: 2.5 gives 3 and -2.5 gives -2,
// where std::round would give -3.
int CShapeRegion::roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

CShapeRegion::CShapeRegion(SettingsRegion::RegionType type)
    : SettingsRegion(type), m_cacheId(QUuid::createUuid()), m_pen(defaultPen())
{
    m_revision = 1;
    // setDirty locks m_lock, which is not recursive, and the slot runs at once when the signal is
    // emitted on the object's own thread. So shapeChanged must not be emitted while m_lock is
    // held.
    connect(this, &CShapeRegion::shapeChanged, this, [this] { setDirty(true); });
}

// getMipShape holds the source's m_lock while createMipShape runs, so a copy made there would
// deadlock if this constructor took that lock. The new region starts with no mip copies and an
// empty cache string.
CShapeRegion::CShapeRegion(const CShapeRegion* source, int mip)
    : SettingsRegion(source->type()), CloneRegionBase(source), m_pen(defaultPen())
{
    m_name = BString();
    SettingsRegion::update(*source);
    m_points = source->m_points;
    m_pos = source->m_pos;
    m_tempPoint = source->m_tempPoint;
    m_featherRadius = source->m_featherRadius;
    m_dirty = source->m_dirty;
    // The copy shares its source's identity; the mip number that getCacheID and createCacheString
    // put in front keeps the levels apart.
    m_cacheId = source->m_cacheId;
    m_pen = source->m_pen;
    m_featherKeyPending = false;
    m_spaceHeld = false;
    m_mipLevel = mip;
    if (mip != 0 && mip != -1) {
        const double f = std::ldexp(1.0, mip);
        for (QPoint& p : m_points)
            p = scaledPoint(p, f);
        m_pos = scaledPoint(m_pos, f);
        m_tempPoint = scaledPoint(m_tempPoint, f);
        // The shift is limited to 30 so that it fits an int, and the result stays at 2 or more, 2
        // being what hasFeather counts as no feather. At mip 3 a radius of 100 becomes 12, while
        // 10 becomes 1 and is raised to 2.
        m_featherRadius = qMax(2, m_featherRadius / (1 << qBound(0, mip, 30)));
        // Overrides the flag copied from the source, since an outline must be built from the
        // scaled points even if the source's own is up to date.
        m_dirty = true;
    }
    m_tempPointPresent = source->m_tempPointPresent;
    m_tempIndex = source->m_tempIndex;
    m_drawFeather = source->m_drawFeather;
    m_drawPoints = source->m_drawPoints;
    m_mouseMode = source->m_mouseMode;
    m_inputMode = source->m_inputMode;
    m_invertsAlpha = source->m_invertsAlpha;
    connect(this, &CShapeRegion::shapeChanged, this, [this] { setDirty(true); });
}

// The mip copies die with this region, so pointers from getMipShape must not outlive it. Both
// locks are free again when deleted() goes out, but the subclass part is already destroyed, so
// receivers must not rely on it.
CShapeRegion::~CShapeRegion()
{
    {
        QMutexLocker lock(&m_lock);
        qDeleteAll(m_mipShapes);
        m_mipShapes.clear();
    }
    clearScaledPolysList();
    emit deleted();
}

void CShapeRegion::setCompositionMode(ICloneRegion::eCompositionMode mode)
{
    CloneRegionBase::setCompositionMode(mode);
    // A radius of 400 is left alone; 401 or more is set to 400 through setFeatherRadius, which
    // also marks the shape dirty and emits shapeChanged. The caller must therefore not hold
    // m_lock.
    if (mode == Blemish && m_featherRadius >= 401)
        setFeatherRadius(400);
}

// Runs with this region's m_lock held. The callers clear m_cacheString afterwards, because it
// spells out the points, radius and identity replaced here.
void CShapeRegion::copyShapeFields(const CShapeRegion& o, bool withPen)
{
    m_points = o.m_points;
    m_pos = o.m_pos;
    m_tempPoint = o.m_tempPoint;
    m_mipLevel = o.m_mipLevel;
    m_tempPointPresent = o.m_tempPointPresent;
    m_tempIndex = o.m_tempIndex;
    m_dirty = o.m_dirty;
    m_drawFeather = o.m_drawFeather;
    m_drawPoints = o.m_drawPoints;
    m_featherRadius = o.m_featherRadius;
    m_mouseMode = o.m_mouseMode;
    m_inputMode = o.m_inputMode;
    m_invertsAlpha = o.m_invertsAlpha;
    m_cacheId = o.m_cacheId;
    if (withPen)
        m_pen = o.m_pen;
}

SettingsRegion& CShapeRegion::operator=(const SettingsRegion& other)
{
    if (&other == this)
        return *this;
    QMutexLocker lock(&m_lock);
    SettingsRegion::update(other);
    // From a region that is not a shape, only what SettingsRegion::update takes is copied; points,
    // pen, offset and mode stay.
    if (const auto* o = dynamic_cast<const CShapeRegion*>(&other)) {
        copyShapeFields(*o, true);
        CloneRegionBase::m_offset = o->offset();
        // Written directly because setCompositionMode can reach setDirty, which would lock m_lock
        // a second time and deadlock.
        CloneRegionBase::m_mode = o->compositionMode();
    }
    m_cacheString.clear();
    return *this;
}

// Works like assignment but leaves this region's pen as it is.
void CShapeRegion::update(const SettingsRegion& other)
{
    if (&other == this)
        return;
    QMutexLocker lock(&m_lock);
    SettingsRegion::update(other);
    if (const auto* o = dynamic_cast<const CShapeRegion*>(&other)) {
        copyShapeFields(*o, false);
        CloneRegionBase::m_offset = o->offset();
        CloneRegionBase::m_mode = o->compositionMode();
    }
    m_cacheString.clear();
}

void CShapeRegion::applyTransform(const QTransform& t)
{
    QMutexLocker lock(&m_lock);
    const QPoint oldPos = m_pos;
    const QPoint newPos = t.map(oldPos);
    // Points are relative to the position, so each is made absolute, mapped, and made relative to
    // the new position. Scaling by 2 with position (10, 10) and point (5, 0) maps (15, 10) to (30,
    // 20); less the new position (20, 20), that leaves (10, 0).
    for (QPoint& p : m_points)
        p = t.map(oldPos + p) - newPos;
    m_pos = newPos;
    m_dirty = true;
}

// ---- XMP and text forms ----

bool CShapeRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    QMutexLocker lock(&m_lock);
    bool result = SettingsRegion::saveXMP(meta, path, ns);
    const QByteArray uri = ns.toUtf8();
    try {
        const QByteArray list = regionxmp::key(path, "breg:point_list");
        // The list may still be an array, the form loadXMP reads for version 0. The XMP toolkit
        // refuses to set a plain value on an array, so it is deleted first.
        XMP_OptionBits options = 0;
        if (meta.GetProperty(uri.constData(), list.constData(), nullptr, &options) && (options & kXMP_PropValueIsArray))
            meta.DeleteProperty(uri.constData(), list.constData());
        meta.SetProperty(uri.constData(), list.constData(), XQString(pointListToString(m_points)), 0);
        // Two numbers with a space between them, as loadXMP streams them back.
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:location").constData(),
                         XQString(QStringLiteral("%1 %2")
                             .arg(QString::number(m_pos.x()), QString::number(m_pos.y()))), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:feather").constData(),
                         XQString(QString::number(m_featherRadius)), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:type").constData(), regionText(), 0);
    } catch (const XMP_Error& e) {
        // Properties set before the error remain in the metadata, so false can mean a partly
        // written region.
        regionxmp::logError("CShapeRegion::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("CShapeRegion::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return result;
}

bool CShapeRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    bool ok = SettingsRegion::loadXMP(meta, path, ns);
    const QByteArray uri = ns.toUtf8();
    // A missing version counts as 0, where each point is an array item of its own; version 1 holds
    // all points in one string.
    int version = 0;
    try {
        XQString text;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:regionVersion").constData(), &text,
                             nullptr))
            version = text.value().toInt();
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:location").constData(), &text, nullptr)) {
            QString s = text.value();
            QTextStream in(&s);
            int x = 0, y = 0;
            in >> x >> y;
            m_pos = QPoint(qBound(-regionxmp::kMostCoordinate, x, regionxmp::kMostCoordinate),
                           qBound(-regionxmp::kMostCoordinate, y, regionxmp::kMostCoordinate));
        } else {
            // A missing location or feather makes the result false, yet loading goes on and the
            // points are still read.
            ok = false;
        }
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:feather").constData(), &text, nullptr))
            m_featherRadius = lmv::wholeFrom(text.value(), QStringLiteral("breg:feather"), 2, 2, regionxmp::kMostFeatherRadius);
        else
            ok = false;
        // Cleared before the version test, so a version above 1 leaves the region without points
        // rather than with its old ones.
        m_points.clear();
        if (version > 1)
            return false;
        const QByteArray list = regionxmp::key(path, "breg:point_list");
        if (version == 1) {
            if (meta.GetProperty(uri.constData(), list.constData(), &text, nullptr))
                m_points = pointListFromString(text.value());
        } else {
            for (const QString& item : regionxmp::arrayItems(meta, uri, list)) {
                QString s = item;
                QTextStream in(&s);
                int x = 0, y = 0;
                in >> x >> y;
                m_points.append(QPoint(x, y));
            }
        }
    } catch (const XMP_Error& e) {
        regionxmp::logError("CShapeRegion::loadXMP:", e);
        return false;
    } catch (...) {
        qDebug("CShapeRegion::loadXMP:  Unknown XMP Error.");
        return false;
    }
    if (m_points.isEmpty())
        return false;
    setDirty(true);
    // A loaded outline is complete; in CreatingShape the next press would add a point to it. This
    // call and setDirty lock m_lock themselves, so it must be free here.
    setInputMode(EditingShape);
    return ok;
}

QString CShapeRegion::pointListToString(const QList<QPoint>& points) { return regionxmp::pointListToString(points); }

QList<QPoint> CShapeRegion::pointListFromString(const QString& text) { return regionxmp::pointListFromString(text); }

// ---- state ----

void CShapeRegion::setDirty(bool on)
{
    QMutexLocker lock(&m_lock);
    m_dirty = on;
}

void CShapeRegion::setFeatherRadius(int r)
{
    // May change r, so the comparison below uses the adjusted radius; a request that ends at the
    // current one emits nothing.
    adjustFeatherRadius(r);
    if (r == m_featherRadius)
        return;
    m_featherRadius = r;
    setDirty(true);
    emit shapeChanged();
}

void CShapeRegion::setFeatherRadius(int r, SettingsRegionItem* item) { setFeatherRadius(r, item, QString()); }

void CShapeRegion::setDrawFeather(bool on)
{
    {
        // The inner scope frees the lock before the signal, whose slot locks it again.
        QMutexLocker lock(&m_lock);
        m_drawFeather = on;
    }
    emit shapeChanged();
}

void CShapeRegion::setMouseMode(eMouseMode mode)
{
    QMutexLocker lock(&m_lock);
    m_mouseMode = mode;
}

void CShapeRegion::setInputMode(eInputMode mode)
{
    QMutexLocker lock(&m_lock);
    m_inputMode = mode;
}

void CShapeRegion::setPos(QPoint p)
{
    QMutexLocker lock(&m_lock);
    m_pos = p;
}

void CShapeRegion::clear()
{
    QMutexLocker lock(&m_lock);
    m_points.clear();
    m_tempPointPresent = false;
    // Pointers handed out earlier by getMipShape become invalid here, as they do in resetCaches.
    qDeleteAll(m_mipShapes);
    m_mipShapes.clear();
}

void CShapeRegion::resetCaches()
{
    QMutexLocker lock(&m_lock);
    m_cacheId = QUuid::createUuid();
    m_cacheString.clear();
    qDeleteAll(m_mipShapes);
    m_mipShapes.clear();
    // Set directly, since setDirty would wait for the lock already held here.
    m_dirty = true;
}

void CShapeRegion::clearScaledPolysList()
{
    // The scaled polygons have a mutex of their own, so this does not touch m_lock.
    QMutexLocker lock(&m_scaledLock);
    qDeleteAll(m_scaledPolys);
    m_scaledPolys.clear();
}

QPainterPath CShapeRegion::shape()
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

// ---- mip copies and cache identity ----

CShapeRegion* CShapeRegion::getMipShape(int mip)
{
    if (mip == 0)
        return this;
    // Held across the lookup and the creation, so two threads asking for the same level get one
    // copy. This region keeps ownership of it.
    QMutexLocker lock(&m_lock);
    if (CShapeRegion* s = m_mipShapes.value(mip, nullptr))
        return s;
    CShapeRegion* s = createMipShape(mip);
    // A null result is not stored, so the next call tries again.
    if (s)
        m_mipShapes.insert(mip, s);
    return s;
}

QString CShapeRegion::getCacheID() const
{
    return QStringLiteral("MIP = ") + QString::number(m_mipLevel) + QStringLiteral("; ") + m_cacheId.toString();
}

// Takes no lock because getCacheString calls it with m_lock held. A shape may give "MIP = 0; {id};
// feather = 40; inverted = false; 10, 20; ", with one pair for each point.
QString CShapeRegion::createCacheString() const
{
    QString s = QStringLiteral("MIP = ") + QString::number(m_mipLevel) + QStringLiteral("; ") + m_cacheId.toString() +
                QStringLiteral("; ") + QStringLiteral("feather = ") + QString::number(m_featherRadius) +
                QStringLiteral("; ") + QStringLiteral("inverted = ") +
                (m_invertsAlpha ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral("; ");
    for (const QPoint& p : m_points)
        s += QString::number(p.x()) + QStringLiteral(", ") + QString::number(p.y()) + QStringLiteral("; ");
    return s;
}

QString CShapeRegion::getCacheString()
{
    QMutexLocker lock(&m_lock);
    if (m_cacheString.isEmpty())
        m_cacheString = createCacheString();
    return m_cacheString;
}

// ---- static geometry ----

int CShapeRegion::polyCentroid(const QList<QPoint>& points, QPointF& centroid, double* area)
{
    // Returns 0 on success, 1 for an empty list and 2 for zero area; centroid is left untouched in
    // the last two cases. The area is written only from three points up, and its sign follows the
    // point order.
    const int n = points.size();
    if (n == 0)
        return 1;
    if (n == 1) {
        centroid = points[0];
        return 0;
    }
    if (n == 2) {
        centroid = QPointF((points[0].x() + points[1].x()) / 2.0, (points[0].y() + points[1].y()) / 2.0);
        return 0;
    }
    double A = 0, cx = 0, cy = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint& pi = points[i];
        const QPoint& pj = points[i == 0 ? n - 1 : i - 1];
        // 64 bits: products of full-size coordinates exceed 32 bits on large images.
        const qint64 c = qint64(pj.x()) * pi.y() - qint64(pi.x()) * pj.y();
        // A sums to twice the signed area, hence A / 2 above the division by 3 * A. For (0,0),
        // (2,0), (2,2), (0,2), A is 8 and cx is 24, giving area 4 and centroid x = 24 / 24 = 1.
        A += double(c);
        cx += double(pj.x() + pi.x()) * double(c);
        cy += double(pi.y() + pj.y()) * double(c);
    }
    if (area)
        *area = A / 2;
    if (A == 0)
        return 2;
    centroid = QPointF(cx / (3 * A), cy / (3 * A));
    return 0;
}

// Takes a vote of the corners instead of measuring area. For (0,0), (2,0), (2,2), (0,2) each
// corner gives t = -4, the count ends at -4 and the result is false; the reverse order gives true.
// Straight corners do not vote, and a tie is false.
bool CShapeRegion::isClockwise(const QList<QPoint>& points)
{
    const int n = points.size();
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const QPoint& v = points[i];
        const QPoint& p = points[i == 0 ? n - 1 : i - 1];
        const QPoint& q = points[(i + 1) % n];
        const qint64 t = qint64(p.x() - v.x()) * (q.y() - v.y()) - qint64(p.y() - v.y()) * (q.x() - v.x());
        if (t > 0)
            ++count;
        else if (t < 0)
            --count;
    }
    return count > 0;
}

bool CShapeRegion::linesIntersect(const QPoint& a, const QPoint& b, const QPoint& c, const QPoint& d)
{
    // Segments whose bounding boxes lie apart cannot meet; boxes that just touch go on to the next
    // test.
    if (qMax(a.x(), b.x()) < qMin(c.x(), d.x()) || qMax(c.x(), d.x()) < qMin(a.x(), b.x()) ||
        qMax(a.y(), b.y()) < qMin(c.y(), d.y()) || qMax(c.y(), d.y()) < qMin(a.y(), b.y()))
        return false;
    const qint64 bx = b.x() - a.x(), by = b.y() - a.y();
    const qint64 c1 = qint64(c.x() - a.x()) * by - qint64(c.y() - a.y()) * bx;
    const qint64 c2 = qint64(d.x() - a.x()) * by - qint64(d.y() - a.y()) * bx;
    return (c1 < 0) != (c2 < 0);
}

// The lower y is excluded and the higher included, so a line through the joint of two edges
// running on in the same direction counts once: at y = 5, the edge from 0 to 5 matches and the one
// from 5 to 10 does not. A horizontal edge never matches.
bool CShapeRegion::linesIntersectY(const QPoint& a, const QPoint& b, int y)
{
    return (a.y() < y && y <= b.y()) || (b.y() < y && y <= a.y());
}

int CShapeRegion::findXIntersect(QPoint a, QPoint b, int y)
{
    // A horizontal edge would divide by zero below. Otherwise the result is cut toward zero: from
    // (0,0) to (10,4) at y = 1, 2.5 becomes 2.
    if (a.y() == b.y())
        return a.x();
    return int(a.x() + (b.x() - a.x()) * (double(y - a.y()) / double(b.y() - a.y())));
}

// Treats the line as a segment, clamping to its ends. With a = (0,0) and b = (10,0), p = (4,3)
// gives t = 0.4 and (4,0), while p = (-2,1) gives t = -0.2 and a. Coinciding ends return a early,
// as the division would have a zero divisor.
QPointF CShapeRegion::nearestPointToLine(const QPointF& a, const QPointF& b, const QPointF& p)
{
    if (std::fabs(a.x() - b.x()) <= 1e-12 && std::fabs(a.y() - b.y()) <= 1e-12)
        return a;
    const QPointF ab = b - a;
    const double t = QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab);
    if (t < 0)
        return a;
    if (t > 1)
        return b;
    return a + t * ab;
}
