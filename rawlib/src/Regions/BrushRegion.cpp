// Brush strokes and the brush region: the brush profile, stroke rasters, mip copies, the alpha
// of a pipe tile, the XMP form and the painting of new strokes.
#include "Regions/BrushRegion.h"

#include "Utilities/Image/BImage.h"
#include "Regions/BrushRegionItem.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Regions/QImageTile.h"
#include "Regions/RegionXmp.h"
#include "lmv/BoundedSetting.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegionItem.h"
#include "Pipe/StackTile.h"
#include "Utilities/SystemUtilities.h"
#include "Pipe/TileStack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPainter>
#include <QRadialGradient>
#include <QStyleOptionGraphicsItem>
#include <QTransform>

#include <cmath>

// Layer opacity on a 16-bit scale. renderAlpha() multiplies it by values up to 65535 in 32-bit
// arithmetic; 65535 * 65536 still fits, so keep the result at or below 65536.
uint32_t regionOpacity16(SettingsLayer* layer);

// ---- stroke ----

CBrushStroke::CBrushStroke(int size, double intensity, QColor color, CBrushRegion::PaintMode mode)
    : m_brushSize(size), m_intensity(intensity), m_color(color), m_paintMode(mode)
{
}

CBrushStroke::CBrushStroke(const CBrushStroke& other)
    : m_brushSize(other.m_brushSize), m_intensity(other.m_intensity), m_color(other.m_color),
      m_paintMode(other.m_paintMode)
{
    // Brings over the points, which the initialiser list leaves out, and marks the raster stale.
    // The mutex and the tiles stay the new stroke's own.
    copy(other);
}

CBrushStroke::~CBrushStroke() { QImageTile::deleteTiles(m_tiles); }

void CBrushStroke::clearTiles()
{
    QImageTile::deleteTiles(m_tiles);
    // The all-zero matrix means "no valid tiles". It can't be inverted, so no usable view
    // transform equals it and the next tiledImage() call rebuilds. The setters below use the same
    // mark.
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

QList<QImageTile*> CBrushStroke::tilesAt(QPoint p, QSize s) { return QImageTile::tilesAt(m_tiles, p, s); }

// Returns the stroke rastered into tiles for view matrix M, rebuilding only when M differs from
// the matrix of the last build. The result refers to the stroke's own map, so it changes with the
// next rebuild and must not be kept beyond that.
const QMap<int, QImageTile*>& CBrushStroke::tiledImage(QMatrix M)
{
    if (M == m_tileMatrix)
        return m_tiles;
    QMutexLocker lock(&m_mutex);
    // Checked again under the lock: another thread may have built the tiles for the same matrix
    // while this one waited.
    if (M == m_tileMatrix)
        return m_tiles;
    QImageTile::deleteTiles(m_tiles);
    QList<QPoint> pts;
    pts.reserve(m_points.size());
    for (const QPoint& p : m_points)
        pts.append(M.map(p));
    const QPainterPath path = CBrushRegion::buildPath(pts, 0, pts.size() - 1);
    if (!path.isEmpty()) {
        // Length of the mapped unit x vector, which is the zoom without the rotation: a quarter
        // turn has m11 = 0 and m12 = 1 and still gives 1. The points are already mapped, so only
        // the brush needs this factor.
        const double f = std::sqrt(M.m11() * M.m11() + M.m12() * M.m12());
        QImage* brush = CBrushRegion::createBrushImage(m_brushSize, m_color, m_intensity, f);
        CBrushRegion::dabAlong(path, *brush, m_tiles);
        delete brush;
    }
    // Recorded last, once the tiles are complete, and also for a path that drew nothing, so such a
    // stroke isn't rebuilt on each call.
    m_tileMatrix = M;
    return m_tiles;
}

// Takes over what defines the stroke, but not what was rendered from it: the raster is dropped and
// the tile matrix reset, so this stroke draws its own on first use.
void CBrushStroke::copy(const CBrushStroke& other)
{
    if (&other == this)
        return;
    QMutexLocker lock(&m_mutex);
    m_brushSize = other.m_brushSize;
    m_intensity = other.m_intensity;
    m_points = other.m_points;
    m_color = other.m_color;
    m_paintMode = other.m_paintMode;
    m_image = QImage();
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

CBrushStroke& CBrushStroke::operator=(const CBrushStroke& other)
{
    copy(other);
    return *this;
}

void CBrushStroke::setBrushSize(int size)
{
    m_brushSize = size;
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

void CBrushStroke::setIntensity(double v)
{
    m_intensity = v;
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

void CBrushStroke::setPoints(const QList<QPoint>& points)
{
    m_points = QPolygon(points.toVector());
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

void CBrushStroke::setPoints(const QPolygon& points)
{
    m_points = points;
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

void CBrushStroke::append(QPoint p)
{
    m_points.append(p);
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

// Grows the box of the points by half a brush on each side: size 80 gives int(40.25) = 40, and 81
// gives 40 too. image() sizes its raster from this box and renderAlpha() places the raster at its
// top left corner, so all three must agree.
QRect CBrushStroke::boundingRect() const
{
    const int c = int((m_brushSize + 0.5) * 0.5);
    return m_points.boundingRect().adjusted(-c, -c, c, c);
}

void CBrushStroke::scale(double f)
{
    QMutexLocker lock(&m_mutex);
    // Scales pixel centres rather than corners: at f = 0.25, x = 100 becomes 25.125 and rounds to
    // 25.
    for (QPoint& p : m_points)
        p = QPoint(qRound((p.x() + 0.5) * f), qRound((p.y() + 0.5) * f));
    // The floor of 2 keeps thin strokes visible in small mips: size 3 at f = 0.125 would otherwise
    // become 0.
    m_brushSize = qMax(2, int((m_brushSize + 0.5) * f));
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
    m_image = QImage();
}

// Only the points go through t; the brush size is kept. The mapped points are rounded to whole
// pixels again, so repeated transforms add up their rounding.
void CBrushStroke::applyTransform(const QTransform& t)
{
    m_points = t.map(m_points);
    m_dirty = true;
    m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
}

QImage CBrushStroke::image()
{
    // Always under the lock: tiles rendering at once ask the same stroke for its image.
    QMutexLocker lock(&m_mutex);
    // The setters leave the old raster in place and only raise the flag, so it is the flag and not
    // the image that tells whether the raster is current.
    if (!m_dirty)
        return m_image;
    const QRect R = boundingRect();
    QImage raster(qMax(0, R.width()), qMax(0, R.height()), QImage::Format_ARGB32_Premultiplied);
    // QImage leaves its pixels uninitialised, and the dabs are blended over whatever is there.
    QImageTile::fastZero(&raster);
    if (!raster.isNull()) {
        QPainter painter(&raster);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QList<QPoint> pts = m_points.toList();
        const QPainterPath path = CBrushRegion::buildPath(pts, 0, pts.size() - 1);
        if (!path.isEmpty()) {
            QImage* brush = CBrushRegion::createBrushImage(m_brushSize, m_color, m_intensity, 1.0);
            const double L = path.length();
            const QRectF B = path.boundingRect();
            // Moves the path so that its leftmost and topmost coordinates land half a brush inside
            // the raster, matching the margin that boundingRect() added.
            painter.translate(m_brushSize / 2 - qRound(B.x()), m_brushSize / 2 - qRound(B.y()));
            // Half the brush image, which is two pixels wider than the brush. For size 80 it is 82
            // wide and hw is 41, so a dab centred at 40 starts at -1 and only its clear border
            // falls outside the raster.
            const int hw = int((brush->width() + 0.5) * 0.5), hh = int((brush->height() + 0.5) * 0.5);
            // Points that all coincide give length 0, which the step below would divide by.
            if (L > 0) {
                const double step = brush->width() * 0.125 / L;
                for (double t = 0; t < 1; t += step) {
                    const QPointF p = path.pointAtPercent(t);
                    painter.drawImage(QPoint(qRound(p.x()) - hw, qRound(p.y()) - hh), *brush);
                }
            }
            delete brush;
        }
    }
    m_image = raster;
    m_dirty = false;
    return m_image;
}

bool CBrushStroke::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    const QByteArray uri = ns.toUtf8();
    try {
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:strokeVersion").constData(), "1", 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:brushSize").constData(),
                         XQString(QString::number(m_brushSize)), 0);
        // Stored as a percentage, which loading multiplies by 0.01. Six significant digits hide
        // binary noise: 0.29 * 100 falls just short of 29 but is written as "29", which toInt()
        // can read.
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:intensity").constData(),
                         XQString(QString::number(m_intensity * 100, 'g', 6)), 0);
        // name() writes red, green and blue without alpha. Nothing is lost for drawing, as
        // drawBrush() sets the alpha from the intensity.
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:color").constData(), XQString(m_color.name()),
                         0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:mode").constData(),
                         m_paintMode == CBrushRegion::PaintNormal ? "normal" : "eraser", 0);
        const QByteArray list = regionxmp::key(path, "breg:point_list");
        XMP_OptionBits options = 0;
        // A list read in the array form would still be an array node here, and the toolkit refuses
        // to give a plain string value to one, so it is removed first.
        if (meta.GetProperty(uri.constData(), list.constData(), nullptr, &options) && (options & kXMP_PropValueIsArray))
            meta.DeleteProperty(uri.constData(), list.constData());
        meta.SetProperty(uri.constData(), list.constData(),
                         XQString(regionxmp::pointListToString(m_points.toList())), 0);
    } catch (const XMP_Error& e) {
        regionxmp::logErrorItems("CBrushStroke::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("CBrushStroke::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

// Reads two forms of the point list: one string for version 1, and an array of "x y" items when
// the version is 0 or absent. With any other version the stroke ends up without points. Fields
// that aren't found keep their present values.
bool CBrushStroke::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray uri = ns.toUtf8();
    try {
        XQString text;
        int version = 0;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:strokeVersion").constData(), &text, nullptr))
            version = text.value().toInt();
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:brushSize").constData(), &text, nullptr))
            m_brushSize = lmv::wholeFrom(text.value(), QStringLiteral("breg:brushSize"), 80, 2, regionxmp::kMostFeatherRadius);
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:intensity").constData(), &text, nullptr))
            m_intensity = text.value().toInt() * 0.01;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:color").constData(), &text, nullptr))
            m_color.setNamedColor(text.value());
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:mode").constData(), &text, nullptr))
            m_paintMode = text.value() == QLatin1String("eraser") ? CBrushRegion::PaintEraser
                                                                  : CBrushRegion::PaintNormal;
        m_points.clear();
        const QByteArray list = regionxmp::key(path, "breg:point_list");
        if (version == 1) {
            if (meta.GetProperty(uri.constData(), list.constData(), &text, nullptr))
                m_points = QPolygon(regionxmp::pointListFromString(text.value()).toVector());
        } else if (version == 0) {
            for (const QString& item : regionxmp::arrayItems(meta, uri, list)) {
                const QStringList xy = item.simplified().split(QLatin1Char(' '));
                const QString what = QStringLiteral("breg:point_list");
                // value() returns an empty string for a missing coordinate, where indexing would
                // run past the end of the list.
                m_points.append(QPoint(lmv::wholeFrom(xy.value(0), what, 0, -regionxmp::kMostCoordinate, regionxmp::kMostCoordinate),
                                       lmv::wholeFrom(xy.value(1), what, 0, -regionxmp::kMostCoordinate, regionxmp::kMostCoordinate)));
            }
        }
        m_dirty = true;
        m_tileMatrix = QMatrix(0, 0, 0, 0, 0, 0);
    } catch (const XMP_Error& e) {
        regionxmp::logErrorItems("CBrushStroke::loadXMP:", e);
        return false;
    } catch (...) {
        qDebug("CBrushStroke::loadXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

// ---- region ----

CBrushRegion::CBrushRegion(QSize size) : CShapeRegion(Brush), m_imageRect(QPoint(0, 0), size)
{
    m_revision = 1;
    m_inputMode = EditingShape;
    // A default QSize is -1 by -1, and a rectangle made from it doesn't count as null.
    // baseBoundingRect() tests isNull() to fall back on the strokes, so an empty size must become
    // a null rectangle.
    if (size.isEmpty())
        m_imageRect = QRect();
}

CBrushRegion::CBrushRegion(const CBrushRegion* other, int mipLevel) : CShapeRegion(other, mipLevel)
{
    m_revision = 1;
    m_imageRect = other->m_imageRect;
    m_brushSize = other->m_brushSize;
    m_drawnIndex = other->m_drawnIndex;
    m_intensity = other->m_intensity;
    m_showStrokes = other->m_showStrokes;
    m_brushColor = other->m_brushColor;
    m_paintMode = other->m_paintMode;
    copyStrokes(other->m_strokes);
    m_tempEraser = false;
    if (mipLevel != 0) {
        setDirty(true);
        // Each mip level halves the size: level 2 gives f = 0.25. The strokes were deep-copied
        // above, so scaling them leaves those of the source untouched.
        const double f = 1.0 / std::ldexp(1.0, qMax(0, mipLevel));
        for (CBrushStroke* s : m_strokes)
            s->scale(f);
    }
}

CBrushRegion::~CBrushRegion()
{
    deleteStrokes();
    delete m_pathCache;
}

BString CBrushRegion::genericName() const { return BString(QCoreApplication::translate("QObject", "Brush")); }

SettingsRegion* CBrushRegion::duplicate() const { return new CBrushRegion(this, 0); }

CShapeRegion* CBrushRegion::createMipShape(int m) const { return new CBrushRegion(this, m); }

void CBrushRegion::copyStrokes(const QList<CBrushStroke*>& strokes)
{
    const QList<CBrushStroke*> source = strokes; // the list may be our own
    QList<CBrushStroke*> copies;
    // The copies are made before the old strokes are deleted. The list holds pointers, so when it
    // is our own, deleting first would leave nothing to copy from.
    for (const CBrushStroke* s : source)
        copies.append(new CBrushStroke(*s));
    deleteStrokes();
    m_strokes = copies;
}

void CBrushRegion::deleteStrokes()
{
    qDeleteAll(m_strokes);
    m_strokes.clear();
}

void CBrushRegion::copyBrush(const CBrushRegion& o)
{
    m_brushSize = o.m_brushSize;
    m_drawnIndex = o.m_drawnIndex;
    m_imageRect = o.m_imageRect;
    m_intensity = o.m_intensity;
    m_showStrokes = o.m_showStrokes;
    m_brushColor = o.m_brushColor;
    m_paintMode = o.m_paintMode;
    // Without a cached path buildShape() builds a new one even if the dirty flag is clear, so the
    // old outline can't outlive the copied state.
    delete m_pathCache;
    m_pathCache = nullptr;
    copyStrokes(o.m_strokes);
}

SettingsRegion& CBrushRegion::operator=(const SettingsRegion& other)
{
    CShapeRegion::operator=(other);
    // A region of another type passes on just what the base class copied; the brush settings and
    // strokes here then stay as they were.
    if (const auto* o = dynamic_cast<const CBrushRegion*>(&other))
        if (o != this)
            copyBrush(*o);
    return *this;
}

void CBrushRegion::update(const SettingsRegion& other)
{
    CShapeRegion::update(other);
    if (const auto* o = dynamic_cast<const CBrushRegion*>(&other))
        if (o != this)
            copyBrush(*o);
}

void CBrushRegion::applyTransform(const QTransform& t)
{
    CShapeRegion::applyTransform(t);
    for (CBrushStroke* s : m_strokes)
        s->applyTransform(t);
}

// Once the image rectangle is known, the box is the whole image, however little of it is painted.
// Before that it is the union of the stroke boxes, and a null rectangle if there are no strokes.
QRectF CBrushRegion::baseBoundingRect()
{
    if (!m_imageRect.isNull())
        return QRectF(m_imageRect.x(), m_imageRect.y(), m_imageRect.width(), m_imageRect.height());
    QRect u;
    for (const CBrushStroke* s : m_strokes)
        u |= s->boundingRect();
    return QRectF(u.x(), u.y(), u.width(), u.height());
}

void CBrushRegion::buildShape()
{
    // Always under the lock: tiles rendering at once ask the same region, and a check outside it
    // would read the outline while another thread is still building it.
    QMutexLocker lock(&m_lock);
    // Both conditions are needed: the flag covers changed points, and the pointer covers a cache
    // that was never built or was dropped by copyBrush().
    if (!m_dirty && m_pathCache)
        return;
    auto* path = new QPainterPath;
    if (!m_points.isEmpty()) {
        path->moveTo(m_points.first());
        for (int i = 1; i < m_points.size(); ++i)
            path->lineTo(m_points[i]);
    }
    delete m_pathCache;
    m_pathCache = path;
    m_dirty = false;
}

// Joins points first to last, both inclusive, with straight lines. Fewer than two points give an
// empty path, which the stroke code tests for before it makes a brush.
QPainterPath CBrushRegion::buildPath(const QList<QPoint>& points, int first, int last)
{
    QPainterPath path;
    if (first >= last)
        return path;
    path.moveTo(points[first]);
    for (int i = first + 1; i <= last; ++i)
        path.lineTo(points[i]);
    return path;
}

void CBrushRegion::drawBrush(QPainter& painter, QSize size, QColor color, double intensity)
{
    const int w = size.width(), h = size.height();
    QRadialGradient gradient(QPointF(w * 0.5, h * 0.5), (w - 2) * 0.5);
    QColor c = color;
    c.setAlpha(int(255 * intensity));
    QColor clear = c;
    clear.setAlpha(0);
    gradient.setColorAt(0, c);
    gradient.setColorAt(0.9 * intensity, c);
    gradient.setColorAt(1, clear);
    painter.setBrush(QBrush(gradient));
    painter.setPen(Qt::NoPen);
    // One pixel is left clear on each side, so the soft edge isn't cut off at the image border.
    const int e = (w - 2) / 2;
    painter.drawEllipse(QRect(int((w + 0.5) * 0.5) - e, int((h + 0.5) * 0.5) - e, 2 * e, 2 * e));
}

void CBrushRegion::dabAlong(const QPainterPath& path, const QImage& brush, QMap<int, QImageTile*>& tiles)
{
    const double L = path.length();
    // Written as a negation so that a NaN length is refused as well. The brush is null when
    // createBrushImage() was asked for a scale that leaves it no width.
    if (!(L > 0) || brush.isNull())
        return;
    const int hw = int((brush.width() + 0.5) * 0.5), hh = int((brush.height() + 0.5) * 0.5);
    // Dabs are an eighth of the brush width apart, given as a fraction of the path. A brush image
    // 82 wide on a path 1000 long gives 10.25 / 1000 = 0.01025, thus 98 dabs.
    const double step = brush.width() * 0.125 / L;
    for (double t = 0; t < 1; t += step) {
        const QPointF pf = path.pointAtPercent(t);
        const QPoint p(qRound(pf.x()), qRound(pf.y()));
        // A dab may lie across tile borders, so it is drawn into each tile that its square
        // touches, with the same path coordinates every time.
        for (QImageTile* tile : QImageTile::tilesAt(tiles, p, brush.size()))
            tile->painter->drawImage(QPoint(p.x() - hw, p.y() - hh), brush);
    }
}

// The caller owns the returned image and deletes it. It is drawn at full size first and then
// shrunk or enlarged, so the profile keeps its shape at any scale.
QImage* CBrushRegion::createBrushImage(int size, QColor color, double intensity, double scale)
{
    auto* image = new QImage(size + 2, size + 2, QImage::Format_ARGB32_Premultiplied);
    QImageTile::fastZero(image);
    {
        // The inner block ends the painter before the image is scaled, returned or deleted; a
        // painter must not outlive its image.
        QPainter painter(image);
        drawBrush(painter, image->size(), color, intensity);
    }
    if (scale != 1.0) {
        // Size 80 at scale 0.5 gives int(82.5 * 0.5) = 41. Below about 0.012 the width becomes 0
        // and Qt returns a null image, which dabAlong() skips.
        auto* scaled = new QImage(image->scaledToWidth(int((image->width() + 0.5) * scale), Qt::SmoothTransformation));
        delete image;
        return scaled;
    }
    return image;
}

// ---- pipe ----

bool CBrushRegion::alphaInTile(StackTile&, SettingsLayer*, const PipeSettings&)
{
    // While a stroke is being created the region stays out of the pipe and is shown by paint()
    // alone. The answer doesn't depend on the tile: renderAlpha() finds out itself whether a
    // stroke reaches it.
    return m_inputMode != CreatingShape && enabled();
}

// Draws the strokes that reach this tile into a small image of their own, then merges its alpha
// into the tile's 16-bit mask. Stroke colour plays no part in the result. If no stroke touches the
// tile, the mask is left as it came.
TMReturnStatus CBrushRegion::renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings& ps, bool invert,
                                         SettingsLayer* layer)
{
    const TMReturnStatus done(TMReturnStatus::Done, nullptr);
    // Tiles render at once: `invert` is used as given, never stored in the shared region.
    auto* M = dynamic_cast<CBrushRegion*>(getMipShape(ps.mip()));
    if (!M)
        return done;
    const int P = ps.tilePad();
    // The mask covers the tile and its padding, so its first pixel is the corner of R: a tile at x
    // = 256 with padding 2 starts at 254.
    const QRect R(tile.x() - P, tile.y() - P, ps.tileSize().width() + 2 * P, ps.tileSize().height() + 2 * P);
    AssetPtr<TileStack> stack = tile.stack();
    const QTransform T = stack.isNull() ? QTransform() : stack->transformAt(tile.step());
    QList<CBrushStroke*> parts;
    QRect U;
    for (CBrushStroke* s : M->m_strokes) {
        const QRect r = T.mapRect(s->boundingRect());
        if (r.intersects(R)) {
            parts.append(s);
            // U collects just the visible parts of the strokes, which keeps the composite and the
            // merge loop as small as possible.
            U |= (r & R);
        }
    }
    if (parts.isEmpty() || U.isEmpty())
        return done;
    const uint32_t s16 = regionOpacity16(layer);
    // Additive, or not additive but inverted, raises the mask with max; the other two combinations
    // lower it with min.
    const bool maxMode = (blendMode() == Additive) != invert;
    QImage comp(U.size(), QImage::Format_ARGB32_Premultiplied);
    QImageTile::fastZero(&comp);
    {
        QPainter painter(&comp);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.translate(-U.x(), -U.y());
        // Combined with the translation above, so a point goes through T first and is then shifted
        // by the corner of U. T maps into the space in which U was measured, so the shift has to
        // come last.
        painter.setTransform(T, true);
        for (CBrushStroke* s : parts) {
            // List order matters: an eraser takes alpha away from the strokes before it, and later
            // strokes can paint over the gap. It acts on this composite only, not on what other
            // regions put into the mask.
            painter.setCompositionMode(s->paintMode() == PaintEraser ? QPainter::CompositionMode_DestinationOut
                                                                     : QPainter::CompositionMode_SourceOver);
            painter.drawImage(s->boundingRect().topLeft(), s->image());
        }
    }
    for (int y = 0; y < U.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(comp.constScanLine(y));
        uint16_t* row = reinterpret_cast<uint16_t*>(alpha->data8 + size_t(U.y() + y - R.y()) * size_t(alpha->rowBytes));
        for (int x = 0; x < U.width(); ++x) {
            // Brings 8-bit alpha to the 16-bit scale: 128 becomes 32768, and with s16 at 32768 max
            // mode then offers 16384. Min mode uses the complement, 32767, and offers 16383.
            const uint32_t a = uint32_t(qAlpha(src[x])) * 256u;
            // nextPixel16 counts 16-bit units while rowBytes counts bytes, hence the cast to
            // uint16_t only after the row offset.
            uint16_t& p = row[size_t(U.x() + x - R.x()) * size_t(alpha->nextPixel16)];
            if (maxMode)
                p = uint16_t(qMax<uint32_t>(p, (a * s16) >> 16));
            else
                p = uint16_t(qMin<uint32_t>(p, ((65535u - a) * s16) >> 16));
        }
    }
    return done;
}

// ---- XMP ----

bool CBrushRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    QMutexLocker lock(&m_lock);
    bool result = SettingsRegion::saveXMP(meta, path, ns);
    const QByteArray uri = ns.toUtf8();
    try {
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:brushSize").constData(),
                         XQString(QString::number(m_brushSize)), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:intensity").constData(),
                         XQString(QString::number(m_intensity * 100, 'g', 6)), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:color").constData(),
                         XQString(m_brushColor.name()), 0);
        const QByteArray list = regionxmp::key(path, "breg:stroke_list");
        for (int i = 0; i < m_strokes.size(); ++i) {
            // Creates an empty struct for the stroke's fields to go into. XMP arrays count from 1,
            // so stroke 0 is written under stroke_list[1]/. The list must hold no items when the
            // loop starts, or the appended item isn't the one addressed.
            meta.AppendArrayItem(uri.constData(), list.constData(), kXMP_PropArrayIsOrdered, nullptr,
                                 kXMP_PropValueIsStruct);
            const QString item = path + QStringLiteral("breg:stroke_list[%1]/").arg(i + 1);
            // The call stands before && so that the remaining strokes are still written after one
            // has failed.
            result = m_strokes[i]->saveXMP(meta, item, ns) && result;
        }
    } catch (const XMP_Error& e) {
        regionxmp::logErrorItems("CBrushRegion::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("CBrushRegion::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return result;
}

bool CBrushRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    QMutexLocker lock(&m_lock);
    bool ok = SettingsRegion::loadXMP(meta, path, ns);
    const QByteArray uri = ns.toUtf8();
    try {
        XQString text;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:brushSize").constData(), &text, nullptr))
            m_brushSize = lmv::wholeFrom(text.value(), QStringLiteral("breg:brushSize"), 80, 2, regionxmp::kMostFeatherRadius);
        else
            ok = false;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:intensity").constData(), &text, nullptr))
            m_intensity = text.value().toInt() * 0.01;
        else
            ok = false;
        if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:color").constData(), &text, nullptr))
            m_brushColor.setNamedColor(text.value());
        else
            ok = false;
        // Loading replaces the strokes; without this they would be added to those already held.
        deleteStrokes();
        // There is no stored count: items are probed from index 1 until one doesn't exist.
        for (int i = 1;; ++i) {
            const QString item = path + QStringLiteral("breg:stroke_list[%1]").arg(i);
            if (!meta.DoesPropertyExist(uri.constData(), item.toUtf8().constData()))
                break;
            // These values remain in the stroke where the file has no such field.
            auto* stroke = new CBrushStroke(80, 0.75, Qt::white, PaintNormal);
            ok = stroke->loadXMP(meta, item + QLatin1Char('/'), ns) && ok;
            if (ok)
                m_strokes.append(stroke);
            else
                delete stroke;
        }
        // The points belong to a stroke still being painted, not to the saved strokes, so a loaded
        // region starts without any.
        m_points.clear();
        m_drawnIndex = 0;
        m_dirty = true;
        m_inputMode = EditingShape;
    } catch (const XMP_Error& e) {
        regionxmp::logErrorItems("CBrushRegion::loadXMP:", e);
        return false;
    } catch (...) {
        qDebug("CBrushRegion::loadXMP:  Unknown XMP Error.");
        return false;
    }
    return true;
}

// ---- painting new strokes ----

void CBrushRegion::mousePressEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem*)
{
    // Shift counts at the press only: the flag lasts for this stroke even if the key is let go,
    // and the release clears it.
    if (event->modifiers() & Qt::ShiftModifier)
        m_tempEraser = true;
    addPoint(QPoint(qRound(event->pos().x()), qRound(event->pos().y())), -1);
}

bool CBrushRegion::mouseMoveEvent(QGraphicsSceneMouseEvent* event, SettingsRegionItem*)
{
    addPoint(QPoint(qRound(event->pos().x()), qRound(event->pos().y())), -1);
    return true;
}

// Turns the collected points into a stroke, but adds it to a copy of the region, which is posted
// as the change; the stroke list of this region isn't touched here. The points must be read before
// they are cleared below.
void CBrushRegion::mouseReleaseEvent(QGraphicsSceneMouseEvent*, SettingsRegionItem* item)
{
    auto* stroke = new CBrushStroke(m_brushSize, m_intensity, m_brushColor, m_tempEraser ? PaintEraser : m_paintMode);
    m_tempEraser = false;
    // Level 0 copies without scaling, so the strokes keep their full size.
    auto* copy = static_cast<CBrushRegion*>(createMipShape(0));
    stroke->setPoints(m_points);
    if (auto* brushItem = dynamic_cast<CBrushRegionItem*>(item))
        brushItem->clearTiles();
    {
        // The lock covers the reset alone and is released before the change is posted, so code
        // reached from there can lock this region again.
        QMutexLocker lock(&m_lock);
        m_points.clear();
        m_drawnIndex = 0;
        m_dirty = true;
    }
    copy->appendStroke(stroke);
    // The copy was made while the points were still present; left in, they would show up as a
    // second, unfinished stroke.
    copy->m_points.clear();
    copy->m_drawnIndex = 0;
    postShapeChange(copy, item, QCoreApplication::translate("QObject", "Add brush stroke"), false);
    if (item)
        item->scheduleChange();
}

void CBrushRegion::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*, SettingsRegionItem* item)
{
    setInputMode(EditingShape);
    if (item)
        item->scheduleChange();
}

void CBrushRegion::hoverMoveEvent(QGraphicsSceneHoverEvent* event, SettingsRegionItem* item)
{
    event->ignore();
    // The brush circle follows the pointer, so each move needs a repaint.
    if (item)
        item->update();
}

void CBrushRegion::wheelEvent(QGraphicsSceneWheelEvent* event, SettingsRegionItem* item)
{
    double d = event->delta();
    if (!RegionViewer::wheelUpZoomsIn())
        d = -d;
    // A usual wheel notch is 120: from size 80 it leads to int(87.5) = 87, or with Shift to
    // int(81.875) = 81. The size never drops below 2.
    const double k = (event->modifiers() & Qt::ShiftModifier) ? 64 : 16;
    setBrushSize(qMax(2, int(m_brushSize + d / k)));
    if (item)
        item->update();
}

void CBrushRegion::keyPressEvent(QKeyEvent* event, SettingsRegionItem* item)
{
    bool repaint = false;
    if (event->key() == Qt::Key_BracketLeft) {
        setFeatherRadius(getFeatherRadius() - 1);
        repaint = true;
    } else if (event->key() == Qt::Key_BracketRight) {
        setFeatherRadius(getFeatherRadius() + 1);
        repaint = true;
    }
    if (event->key() == Qt::Key_Space) {
        // Key repeat sends further presses while the key is down; testing the flag limits the
        // repaint to the first.
        if (!m_spaceHeld) {
            m_spaceHeld = true;
            repaint = true;
        }
    } else if (m_spaceHeld) {
        m_spaceHeld = false;
        repaint = true;
    }
    if (repaint && item)
        item->update();
}

// The strokes from the item's view-resolution tiles, then the brush cursor. At 1:1 or below the
// tiles are built in device pixels and drawn unscaled; zoomed in they are built at image
// resolution and the painter enlarges them, so zooming in needs no rebuild.
void CBrushRegion::paint(QPainter& painter, const QStyleOptionGraphicsItem* option, CShapeRegionItem* shapeItem)
{
    if (!enabled() || !shapeItem)
        return;
    const QTransform w = painter.worldTransform();
    // Rounds the offset to whole device pixels, so tiles land on the pixel grid and aren't blurred
    // by resampling.
    painter.setWorldTransform(QTransform(w.m11(), w.m12(), w.m21(), w.m22(), qRound(w.dx()), qRound(w.dy())), false);
    if (QGraphicsItem* image = shapeItem->parentItem()) {
        const QRectF b = image->boundingRect();
        const QRect B(qRound(b.x()), qRound(b.y()), qRound(b.width()), qRound(b.height()));
        // The region learns the image size here, and its bounding box follows from it. The update
        // is asked for only on a change; otherwise each paint would schedule the next.
        if (B != m_imageRect) {
            m_imageRect = B;
            shapeItem->update();
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipRect(shapeItem->boundingRect(), Qt::ReplaceClip);

    painter.save();
    // The opacity applies to the strokes alone: restore() puts it back before the cursor is drawn.
    painter.setOpacity(0.8);
    const QMatrix m = painter.worldTransform().toAffine();
    const QRectF V = m.mapRect(boundingRect());
    // How far the box's device corner lies from the origin, in item units. At scale 0.5 with
    // offset (100, 40) and a box starting at 0, o is (200, 80), and shifting by -o brings the
    // matrix offset to 0. Tiles thus count from the box corner and don't depend on scrolling.
    const QPointF o = m.inverted().map(V.topLeft()) - m.inverted().map(QPointF(0, 0));
    QMatrix shifted = m;
    shifted.translate(-o.x(), -o.y());
    const QRectF exposed = option ? option->exposedRect : shapeItem->boundingRect();
    const QRectF E = shifted.mapRect(exposed);
    // Less than half a pixel is exposed in one direction, so there is nothing to draw. The restore
    // has to match the save above.
    if (qRound(E.width()) < 1 || qRound(E.height()) < 1) {
        painter.restore();
        return;
    }
    const double f = std::sqrt(m.m11() * m.m11() + m.m12() * m.m12());
    // Starts as the identity and stays so above 1:1, the same at zoom 2 as at zoom 4.
    QMatrix W;
    if (f <= 1) {
        // The tiles then already contain the scale, so the painter keeps only the position of the
        // box.
        painter.setWorldTransform(QTransform::fromTranslate(qRound(V.x()), qRound(V.y())), false);
        W = QMatrix(shifted.m11(), shifted.m12(), shifted.m21(), shifted.m22(), qRound(shifted.dx()),
                    qRound(shifted.dy()));
    }
    if (auto* item = dynamic_cast<CBrushRegionItem*>(shapeItem)) {
        item->buildTiledImage(W);
        item->paintTiles(painter);
    }
    painter.restore();

    if (shapeItem->isHovered() && RegionViewer::cursorMode() == RegionViewer::CUR_BRUSH) {
        const int r = int((m_brushSize + 0.5) * 0.5);
        const QPointF c = shapeItem->lastPos();
        // Measured after restore(), as the transform used for the tiles may have had no scale in
        // it.
        const double z = painterZoom(painter);
        const QRectF circle(c - QPointF(r, r), QSizeF(2 * r, 2 * r));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 120), 4 / z));
        painter.drawEllipse(circle);
        painter.setPen(QPen(Qt::black, 2 / z));
        painter.drawEllipse(circle);
    }
}
