// The circular region and the circular clone region: model, XMP and text forms, preferences,
// tile tests, the alpha ramp and the bit mask.
#include "Options/OptionIds.h"
#include "Regions/CircularRegion.h"
#include "Regions/PointArithmetic.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BTiledImageAsset.h"
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Regions/RegionMaskUtilities.h"
#include "Regions/RegionXmp.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Options/XmpNamespaces.h"
#include "lmv/BoundedSetting.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <cmath>

namespace {
// A remembered radius, in full-resolution pixels: no image is wider. The wheel makes an inner
// radius of 0, and text that is no number reads as 0: both are radii a circle may have.
constexpr int kMostRadius = 65535;
}

CircularSettingsRegion::CircularSettingsRegion() : SettingsRegion(Circular) { m_revision = 1; }

CircularSettingsRegion::CircularSettingsRegion(const CircularSettingsRegion* other) : SettingsRegion(Circular)
{
    // Shared base state is copied first, then the circle's own fields.
    SettingsRegion::update(*other);
    centre = other->centre;
    rad1 = other->rad1;
    rad2 = other->rad2;
    // The clone region's copy constructor also comes through here. Taking the type from the source
    // keeps a duplicated clone a CircularClone, where the base constructor has just set Circular.
    m_type = other->type();
    m_revision = 1;
}

// When a clone is destroyed its derived part is already gone at this point, so a directly
// connected receiver must not use the sender as a CircularCloneRegion.
CircularSettingsRegion::~CircularSettingsRegion() { emit deleted(); }

BString CircularSettingsRegion::genericName() const { return BString(QCoreApplication::translate("QObject", "Circle")); }

// Moves the centre and leaves the radii alone: a scale by 2 takes a centre of (100, 50) to (200,
// 100) while rad1 and rad2 stay as they were.
void CircularSettingsRegion::applyTransform(const QTransform& t) { centre = t.map(centre); }

bool CircularSettingsRegion::operator==(const SettingsRegion& other) const
{
    // A region that is no circle gives null and compares unequal. The type test also separates a
    // plain circle from a clone with the same geometry.
    const auto* o = dynamic_cast<const CircularSettingsRegion*>(&other);
    return o && o->type() == type() && o->centre == centre && o->rad1 == rad1 && o->rad2 == rad2;
}

void CircularSettingsRegion::copyCircle(const CircularSettingsRegion& other)
{
    centre = other.centre;
    rad1 = other.rad1;
    rad2 = other.rad2;
}

SettingsRegion& CircularSettingsRegion::operator=(const SettingsRegion& other)
{
    SettingsRegion::operator=(other);
    // Assigning a region of another kind takes over the base state and leaves this circle's
    // geometry untouched.
    if (const auto* o = dynamic_cast<const CircularSettingsRegion*>(&other))
        copyCircle(*o);
    return *this;
}

void CircularSettingsRegion::update(const SettingsRegion& other)
{
    SettingsRegion::update(other);
    if (const auto* o = dynamic_cast<const CircularSettingsRegion*>(&other))
        copyCircle(*o);
}

SettingsRegion* CircularSettingsRegion::duplicate() const { return new CircularSettingsRegion(this); }

bool CircularSettingsRegion::paintRegion(QPainter* p, Settings*, int, int)
{
    // A null painter counts as success and draws nothing.
    if (!p)
        return true;
    p->setPen(QPen(Qt::red));
    // Outlines the inner radius; the feather out to rad2 is not drawn. The coordinates are used at
    // full resolution, with no mip scaling.
    p->drawEllipse(QRect(centre.x() - rad1, centre.y() - rad1, 2 * rad1, 2 * rad1));
    return true;
}

// ---- XMP, text, preferences ----

bool CircularSettingsRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    // The circle's fields are written even if the base reports failure; its result is returned at
    // the end.
    const bool result = SettingsRegion::saveXMP(meta, path, ns);
    const QByteArray uri = ns.toUtf8();
    try {
        // The array has to exist before its items are set. It is ordered because position carries
        // the meaning: item 1 is x and item 2 is y, as XMP arrays count from 1.
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:location").constData(), nullptr,
                         kXMP_PropValueIsArray | kXMP_PropArrayIsOrdered);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:location[1]").constData(),
                         XQString(QString::number(centre.x())), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:location[2]").constData(),
                         XQString(QString::number(centre.y())), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:rad1").constData(),
                         XQString(QString::number(rad1)), 0);
        meta.SetProperty(uri.constData(), regionxmp::key(path, "breg:rad2").constData(),
                         XQString(QString::number(rad2)), 0);
    } catch (const XMP_Error& e) {
        // Properties set before the exception stay in meta, so after false the packet may hold
        // part of a circle.
        regionxmp::logError("CircularSettingsRegion::saveXMP:", e);
        return false;
    } catch (...) {
        qDebug("CircularSettingsRegion::saveXMP:  Unknown XMP Error.");
        return false;
    }
    return result;
}

bool CircularSettingsRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    const bool result = SettingsRegion::loadXMP(meta, path, ns);
    const QByteArray uri = ns.toUtf8();
    XQString text;
    // Each field is read independently. A missing property leaves the current value in place and
    // does not turn the result false, which comes from the base alone.
    if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:location[1]").constData(), &text, nullptr))
        centre.setX(lmv::wholeFrom(text.value(), QStringLiteral("breg:location"), 0, -regionxmp::kMostCoordinate, regionxmp::kMostCoordinate));
    if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:location[2]").constData(), &text, nullptr))
        centre.setY(lmv::wholeFrom(text.value(), QStringLiteral("breg:location"), 0, -regionxmp::kMostCoordinate, regionxmp::kMostCoordinate));
    if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:rad1").constData(), &text, nullptr))
        rad1 = lmv::wholeFrom(text.value(), QStringLiteral("breg:rad1"), 0, 0, kMostRadius);
    if (meta.GetProperty(uri.constData(), regionxmp::key(path, "breg:rad2").constData(), &text, nullptr))
        rad2 = lmv::wholeFrom(text.value(), QStringLiteral("breg:rad2"), 0, 0, kMostRadius);
    return result;
}

void CircularSettingsRegion::savePrefs(int mode) const
{
    // Radii are stored for mode 0 only; the clone region relies on this when it calls with 1 to
    // store its own settings alone.
    if (mode != 0 || !globals)
        return;
    // regionText() is virtual, so each kind of circle can remember its radii under its own group.
    const QString group = QStringLiteral("regions/") + QLatin1String(regionText()) + QLatin1Char('/');
    globals->settings.setValue(group + QStringLiteral("rad1"), rad1);
    globals->settings.setValue(group + QStringLiteral("rad2"), rad2);
}

void CircularSettingsRegion::loadPrefs()
{
    const QString group = QStringLiteral("regions/") + QLatin1String(regionText()) + QLatin1Char('/');
    // Without globals the defaults of 75 and 200 apply, the same ones passed to readWhole.
    rad1 = globals ? lmv::readWhole(globals->settings, group + QStringLiteral("rad1"), 75, 0, kMostRadius) : 75;
    rad2 = globals ? lmv::readWhole(globals->settings, group + QStringLiteral("rad2"), 200, 0, kMostRadius) : 200;
}

// ---- pipe ----

namespace {
QTransform stepTransform(StackTile& tile)
{
    AssetPtr<TileStack> stack = tile.stack();
    // A tile without a stack gets the identity, so the circle stays where the model puts it.
    return stack.isNull() ? QTransform() : stack->transformAt(tile.step());
}

bool layerInverts(SettingsLayer* layer)
{
    return layer && layer->options && layer->options->getBool(QStringLiteral("invertRegions"));
}

// A circle's centre and radii in the pixels of one mip level.
struct Scaled {
    int cx, cy, r1, r2;
};

Scaled scaledAt(const CircularSettingsRegion& c, int mip)
{
    // Each level halves the size: at mip 2, s is 4, and a centre of (1001, 803) with rad1 75
    // becomes (250, 200) with r1 18. Division truncates toward zero, so a radius smaller than s
    // becomes 0. The bound keeps the shift inside an int.
    const int s = 1 << qBound(0, mip, 30);
    return {c.centre.x() / s, c.centre.y() / s, c.rad1 / s, c.rad2 / s};
}

// Squares of distances in 64 bits: 32-bit products overflow beyond 46 340 pixels.
qint64 sq(qint64 v) { return v * v; }

// The bounds of the disc of radius r about c mapped by t, from its axes: a disc is never
// built as a region, whose cost grows with its radius (a packet may say 65535, past what the
// region code survives).
QRectF mappedDiscBounds(const QTransform& t, QPointF c, double r)
{
    // A projection keeps the disc inside its mapped square, not its axes.
    if (t.type() == QTransform::TxProject)
        return t.mapRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    const QPointF m = t.map(c);
    // The furthest x a disc reaches under a linear map is r times the length of (m11, m21), and
    // likewise for y. For r = 100 turned by 45 degrees this gives 100, where mapping the enclosing
    // square would give about 141.
    const double hx = r * std::hypot(t.m11(), t.m21()), hy = r * std::hypot(t.m12(), t.m22());
    return QRectF(m.x() - hx, m.y() - hy, 2 * hx, 2 * hy);
}
}

// Declared here, outside the unnamed namespace, because discMeets calls it before its definition
// and it has external linkage.
bool Check_Intersect(QRect* rect, QPoint* centre, int r);

namespace {
// Whether some pixel of `rect` lies closer than r to the disc's centre once mapped by t. A shift
// keeps the disc a disc, tested exactly; any other transform is tested by the mapped bounds grown
// by a pixel, which may say yes for a tile the disc misses but never no for one it reaches.
bool discMeets(const QTransform& t, int cx, int cy, int r, const QRect& rect)
{
    // An empty disc reaches nothing. This has to be settled here, since Check_Intersect says yes
    // for a rectangle around the centre whatever r is.
    if (r <= 0)
        return false;
    if (t.type() <= QTransform::TxTranslate) {
        // Check_Intersect shifts the rectangle it is given, so it gets a copy.
        QRect moved = rect;
        QPoint m = t.map(QPoint(cx, cy));
        return Check_Intersect(&moved, &m, r);
    }
    return mappedDiscBounds(t, QPointF(cx, cy), r).adjusted(-1, -1, 1, 1).intersects(QRectF(rect));
}
}

bool Check_Intersect(QRect* rect, QPoint* centre, int r)
{
    // Moves the caller's rectangle so that the disc's centre becomes the origin; the nearest pixel
    // can then be read off the signs of the edges. For a 50 by 50 rectangle at (100, 100) and a
    // centre of (90, 90), left and top become 10: the squared distance is 200, which meets r = 15
    // (225) but not r = 14 (196).
    rect->translate(-*centre);
    // QRect's right and bottom are the last pixels inside, so x2 and y2 are real pixel positions.
    const qint64 x1 = rect->left(), y1 = rect->top(), x2 = rect->right(), y2 = rect->bottom();
    const qint64 rr = sq(r);
    // Wholly left of the centre. The nearest pixel is a corner if the rectangle is also above or
    // below, otherwise it lies on the right edge at distance -x2.
    if (x2 < 0) {
        if (y2 < 0)
            return sq(x2) + sq(y2) < rr;
        if (y1 <= 0)
            return -x2 < r;
        return sq(x2) + sq(y1) < rr;
    }
    // The columns span the centre, so only the vertical gap counts; if the rows span it too, the
    // centre lies inside.
    if (x1 <= 0) {
        if (y2 < 0)
            return -y2 < r;
        if (y1 <= 0)
            return true;
        return y1 < r;
    }
    // Wholly right of the centre, mirroring the first case. The comparisons are strict, in step
    // with renderAlpha, which skips a pixel at exactly r2.
    if (y2 < 0)
        return sq(x1) + sq(y2) < rr;
    if (y1 <= 0)
        return x1 < r;
    return sq(x1) + sq(y1) < rr;
}

bool CircularSettingsRegion::alphaInTile(StackTile& tile, SettingsLayer* layer, const PipeSettings& ps)
{
    if (!enabled())
        return false;
    // Inversion makes the area outside the circle count, so no tile can be ruled out by distance.
    if (layerInverts(layer))
        return true;
    // The tile's position is in pixels of the current mip level, so the circle is scaled down to
    // match before the two are compared.
    const Scaled c = scaledAt(*this, ps.mip());
    return discMeets(stepTransform(tile), c.cx, c.cy, c.r2,
                     QRect(tile.x(), tile.y(), ps.tileSize().width(), ps.tileSize().height()));
}

bool CircularSettingsRegion::alphaInTile(BImageTileAsset* tile, Settings* settings, int layerId, int, int mip)
{
    if (!enabled() || !tile)
        return false;
    // The layer is looked up by id here, and null settings simply mean no inversion. Unlike the
    // StackTile overload, this one applies no step transform to the circle.
    if (layerInverts(settings ? settings->layerByID(layerId) : nullptr))
        return true;
    const Scaled c = scaledAt(*this, mip);
    QRect rect(tile->tileX, tile->tileY, tile->width, tile->height);
    QPoint centreAt(c.cx, c.cy);
    return Check_Intersect(&rect, &centreAt, c.r2);
}

TMReturnStatus CircularSettingsRegion::renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings& ps,
                                                   bool invert, SettingsLayer* layer)
{
    // Returned whether or not something was drawn. Pixels outside the disc keep their values, so
    // alpha must hold meaningful samples on entry, with room for the tile plus its padding on all
    // sides.
    const TMReturnStatus done(TMReturnStatus::Done, nullptr);
    const Scaled c = scaledAt(*this, ps.mip());
    const QTransform T = stepTransform(tile);
    const QTransform Tinv = T.inverted();
    const QPoint m = T.map(QPoint(c.cx, c.cy));
    const int tw = ps.tileSize().width(), th = ps.tileSize().height(), p = ps.tilePad();
    // Spares the pixel loop for a tile the outer circle does not reach.
    if (!discMeets(T, c.cx, c.cy, c.r2, QRect(tile.x(), tile.y(), tw, th)))
        return done;
    // The layer's own opacity, held to 0..1: a damaged value would wrap the 16-bit samples.
    double opacity = 1.0;
    if (layer && layer->options) {
        bool found = false;
        const double v = layer->options->getDouble(OptionId::kLayerOpacity, 0, found);
        // A missing or non-finite value leaves the layer fully opaque.
        if (found && std::isfinite(v))
            opacity = qBound(0.0, v, 1.0);
    }
    // Raises samples for an additive region or an inverted non-additive one, and lowers them in
    // the other two cases: inverting swaps adding for subtracting.
    const bool maxMode = (blendMode() == Additive) != invert;
    const bool simple = T.type() <= QTransform::TxTranslate;
    for (int j = 0; j < th + 2 * p; ++j) {
        // Row 0 lies p pixels above the tile, so the loop covers the padding as well.
        const int y = tile.y() - p + j;
        uint16_t* row = reinterpret_cast<uint16_t*>(alpha->data8 + size_t(j) * size_t(alpha->rowBytes));
        for (int i = 0; i < tw + 2 * p; ++i) {
            const int x = tile.x() - p + i;
            qint64 dx, dy;
            // A pure shift needs one subtraction from the mapped centre. Otherwise each pixel is
            // taken back through the inverse and measured in the circle's own space, which lets a
            // scaled or sheared circle come out as an ellipse.
            if (simple) {
                dx = x - m.x();
                dy = y - m.y();
            } else {
                const QPoint u = Tinv.map(QPoint(x, y));
                dx = u.x() - c.cx;
                dy = u.y() - c.cy;
            }
            // Truncating to a whole number keeps the comparison with r2 exact in effect: a
            // distance of 199.9 becomes 199 and still falls inside a radius of 200.
            const int d = int(std::sqrt(double(float(dx * dx) + float(dy * dy))));
            if (d >= c.r2)
                continue;
            float a = 65535.0f;
            // Full strength up to r1. Past this test d lies between r1 and r2, so the divisor is
            // positive.
            if (!(d <= c.r1 || c.r2 == c.r1)) {
                // Linear fall-off from r1 to r2: with radii 75 and 200, d = 100 gives 100/125, or
                // 0.8 of full scale, about 52428.
                a = float(c.r2 - c.r1 - (d - c.r1)) / float(c.r2 - c.r1) * 65535.0f;
                a = qMin(a, 65535.0f);
            }
            uint16_t& sample = row[size_t(i) * size_t(alpha->nextPixel16)];
            if (maxMode) {
                // Takes the larger value, so overlapping regions do not add up: at half opacity
                // the 52428 becomes 26214, which replaces a sample of 10000 but leaves one of
                // 40000.
                const float v = float(a * opacity);
                if (v > sample)
                    sample = uint16_t(v);
            } else {
                // Takes the smaller value, using the complement of the ramp: with a at 52428 and
                // full opacity, samples above 13107 are cut down to it.
                const float v = float((65535.0f - a) * opacity);
                if (sample > v)
                    sample = uint16_t(v);
            }
        }
    }
    return done;
}

Utilities::Array2D<char> CircularSettingsRegion::createMask(const QTransform& t, int mip, QRect& rect, bool inner,
                                                            const QRect& within)
{
    const int s = 1 << qBound(0, mip, 30);
    // The inner mask uses rad1, the outer one rad2, both in pixels of the mip level.
    const int r = (inner ? rad1 : rad2) / s;
    const int cx = centre.x() / s, cy = centre.y() / s;
    const QRectF b = mappedDiscBounds(t, QPointF(cx, cy), r);
    const QRect disc(qRound(b.x()), qRound(b.y()), qRound(b.width()), qRound(b.height()));
    // Only the part of the disc on the image is ever healed: a disc far larger than the image
    // costs what the image costs.
    rect = disc & within;
    // rect is an output: its value on entry is ignored, and it tells the caller where the mask
    // lies. It is empty when the disc misses within. The full disc is passed too, so that clipping
    // does not change the curve.
    return RegionMaskUtilities::createMaskForImage(rect, RegionMaskUtilities::createCircularMaskImage(disc, rect));
}

// ---- circular clone ----

CircularCloneRegion::CircularCloneRegion()
{
    // Replaces the Circular set by the base constructor. The radii equal the fallbacks in
    // loadPrefs.
    m_type = CircularClone;
    rad1 = 25;
    rad2 = 45;
}

CircularCloneRegion::CircularCloneRegion(const CircularCloneRegion* other)
    : CircularSettingsRegion(other), CloneRegionBase(other)
{
}

BString CircularCloneRegion::genericName() const
{
    return BString(QCoreApplication::translate("QObject", "Circle Clone"));
}

SettingsRegion* CircularCloneRegion::duplicate() const { return new CircularCloneRegion(this); }

SettingsRegion& CircularCloneRegion::operator=(const SettingsRegion& other)
{
    CircularSettingsRegion::operator=(other);
    // A plain circle assigned to a clone changes its geometry but leaves its offset and mode as
    // they were.
    if (const auto* o = dynamic_cast<const CircularCloneRegion*>(&other)) {
        m_offset = o->offset();
        m_mode = o->compositionMode();
    }
    return *this;
}

void CircularCloneRegion::update(const SettingsRegion& other)
{
    CircularSettingsRegion::update(other);
    if (const auto* o = dynamic_cast<const CircularCloneRegion*>(&other)) {
        m_offset = o->offset();
        m_mode = o->compositionMode();
    }
}

bool CircularCloneRegion::saveXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    // The clone's own fields are written only after the circle's have succeeded.
    if (!CircularSettingsRegion::saveXMP(meta, path, ns))
        return false;
    return CloneRegionXmpSerializer::saveXMP(meta, path, ns, this);
}

bool CircularCloneRegion::loadXMP(TXMPMeta<XQString> meta, QString path, QString ns)
{
    if (!CircularSettingsRegion::loadXMP(meta, path, ns))
        return false;
    return CloneRegionXmpSerializer::loadXMP(meta, path, ns, this);
}

void CircularCloneRegion::savePrefs(int which) const
{
    CircularSettingsRegion::savePrefs(which);
    // The two halves are stored separately: 0 saves the radii through the base class, 1 the clone
    // settings, and other values save neither.
    if (which == 1)
        CloneRegionBase::savePrefs(regionText());
}

void CircularCloneRegion::loadPrefs()
{
    // savePrefs stores the radii under the group named by regionText(), so this literal has to
    // agree with that text for them to be found again.
    const QString group = QStringLiteral("regions/CircleClone/");
    rad1 = globals ? lmv::readWhole(globals->settings, group + QStringLiteral("rad1"), 25, 0, kMostRadius) : 25;
    rad2 = globals ? lmv::readWhole(globals->settings, group + QStringLiteral("rad2"), 45, 0, kMostRadius) : 45;
    m_mode = eCompositionMode(globals ? lmv::readEnum(globals->settings, group + QStringLiteral("compositionMode"),
                                                      Clone, Clone, Blemish)
                                      : 0);
}

int CircularCloneRegion::maxCircleDiameter() const
{
    // Healing is held to far smaller circles than cloning. A mode outside the three gives -1,
    // which setCompositionMode reads as no limit.
    switch (m_mode) {
    case Clone:
    case Blemish:
        return 1000;
    case Heal:
        return 100;
    }
    return -1;
}

int CircularCloneRegion::maxFeatherRadius() const
{
    // Limits the width of the feather, rad2 - rad1, not rad2 itself.
    switch (m_mode) {
    case Clone:
    case Blemish:
        return 400;
    case Heal:
        return 75;
    }
    return -1;
}

void CircularCloneRegion::adjustToMaximums(int maxDiameter, int maxFeather)
{
    // In 64 bits: radii read from a packet may be anywhere in the int range.
    if (2 * qint64(rad1) > maxDiameter)
        rad1 = maxDiameter / 2;
    // Comes after rad1 is cut, because the feather is measured from the new rad1. With the Heal
    // limits of 100 and 75, radii of 120 and 200 become 50 and then 125. When this cut applies,
    // rad2 ends at least 2 above rad1, even for a limit below 2.
    if (qint64(rad2) - rad1 > maxFeather)
        rad2 = regionmath::held(qMax(qint64(rad1) + 2, qint64(rad1) + maxFeather));
}

void CircularCloneRegion::setCompositionMode(ICloneRegion::eCompositionMode mode)
{
    // The mode is set first because both maximums are looked up from m_mode. The cut is not undone
    // by switching back: a rad1 of 400 that became 50 under Heal stays 50 under Clone.
    CloneRegionBase::setCompositionMode(mode);
    // An unknown mode has no limits (-1); applying them would collapse the circle.
    if (maxCircleDiameter() >= 0)
        adjustToMaximums(maxCircleDiameter(), maxFeatherRadius());
}

void CircularCloneRegion::swapOffset()
{
    // Healing keeps its source and target as they are.
    if (m_mode == Heal)
        return;
    // The centre must move before the offset is negated, since the sum needs the old offset. A
    // centre of (100, 100) with offset (30, -10) becomes (130, 90) with offset (-30, 10), which
    // points back to where the circle was.
    centre = regionmath::sum(centre, m_offset);
    m_offset = regionmath::negated(m_offset);
}
