/*
 * Resamples a tile by inverse mapping: an output point is turned back and scaled about the centre
 * to a position in the previous step's image, and the pixels around it are blended. Before the
 * run, prerequisites asks warpROI or rotateROI which source rectangle the tile reads and returns
 * the tiles in it; run then waits for them and radialWarp fetches pixels through SourceTiles. Both
 * sides take their coefficients and mapping from the same helpers, so a change to the mapping must
 * keep the rectangles covering what the warp reads. A source tile the rectangle missed is added
 * late and the run yields to wait for it.
 */
#include "Pipe/SpatialDistortionFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/LayerFilter.h"
#include "lens/LensDB.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {
const double kPi = 3.141592653589793;
const QString kSource = QStringLiteral("src/Pipe/SpatialDistortionFilter");

BError nullOptions(int line)
{
    return BError(QCoreApplication::translate("SpatialDistortionFilter", "Option list is NULL"),
                  IBError::NullOptionList, kSource, line);
}

// Only values the list holds count; an absent one is 0 or false whatever its default.
double heldDouble(const OptionList* o, int id)
{
    if (!o->contains(id, 0))
        return 0.0;
    bool found = false;
    return o->getDouble(id, 0, found);
}

bool heldBool(const OptionList* o, int id)
{
    if (!o->contains(id, 0))
        return false;
    bool found = false;
    return o->getBool(id, 0, found);
}

// True also when only the aberration is on; the constant terms may then still differ between
// channels.
bool termsZero(const warpCoeff& k) { return k.coeffA == 0 && k.coeffB == 0 && k.coeffC == 0; }

bool isIdentity(const warpCoeff& k, float angle)
{
    return termsZero(k) && k.coeffD[0] == 1 && k.coeffD[1] == 1 && k.coeffD[2] == 1 && angle == 0;
}

// The mapping from an output point of the turned, corrected image to its source position.
struct Geometry
{
    // The centre uses integer division, as createTransform does, so a width of 101 has its centre
    // at 50 in both.
    int w = 0, h = 0, cw = 0, ch = 0;
    double ox = 0, oy = 0; // the output centre: (cw + xoff, ch + yoff)
    float scale = 0;       // 2 / min(w, h)
    // Twice the radius of an image corner. For 400 x 300 a corner lies at 250 * 2 / 300 = 1.67 and
    // rmax is 3.33.
    double rmax = 0;
    float cosT = 1, sinT = 0;
    bool zeroTerms = true;
    warpCoeff k;

    Geometry(const QSize& in, const warpCoeff& coeff, float angle) : k(coeff)
    {
        w = in.width();
        h = in.height();
        cw = w / 2;
        ch = h / 2;
        // The half diagonals sit at angles a0 and -a0; turning them gives the extent of the turned
        // image. For 400 x 300 turned by 90 degrees the diagonal is 500, wb is 300 and hb is 400,
        // so the output centre becomes (200 - 50, 150 + 50) = (150, 200).
        const double diag = std::sqrt(double(float(int64_t(w) * w + int64_t(h) * h)));
        const double a0 = std::atan2(float(h), float(w));
        const double wb = diag * std::max(std::cos(a0 - angle), std::cos(-a0 - angle));
        const double hb = diag * std::max(std::fabs(std::sin(a0 - angle)), std::fabs(std::sin(-a0 - angle)));
        ox = cw + (wb - w) / 2;
        oy = ch + (hb - h) / 2;
        const int m = std::min(w, h);
        scale = 2.0f / float(m);
        rmax = 2 * std::sqrt(double(int64_t(w) * w + int64_t(h) * h)) / float(m);
        cosT = float(std::cos(double(angle)));
        sinT = float(std::sin(double(angle)));
        zeroTerms = termsZero(coeff);
    }

    // The factor by which a point's distance from the centre is multiplied to find its source. The
    // radius is 1 at half the shorter side. With A = 0.01, B = C = 0 and D = 0.99 the factor is
    // 0.99 at the centre and 1 at radius 1. Without polynomial terms it is the channel's constant,
    // whatever the position.
    float radial(float dx, float dy, int channel) const
    {
        if (zeroTerms)
            return float(k.coeffD[channel]);
        const float r = float(std::sqrt(double(dx * dx + dy * dy)) * scale);
        // Past rmax the polynomial is not evaluated; the large factor sends the source position
        // far outside the image instead.
        if (r > rmax)
            return 1000.0f;
        return float(((k.coeffA * r + k.coeffB) * r + k.coeffC) * r + k.coeffD[channel]);
    }

    // Source position (not yet shifted by 0.5) of output point (X, Y) in channel `channel`;
    // -1 maps with a scale of 1.
    void map(double X, double Y, int channel, float& sx, float& sy) const
    {
        // Undoes the turn. At 90 degrees, with a factor of 1, the output point 10 to the right of
        // the centre reads the source point 10 above it: sx = cw, sy = ch - 10.
        const float dx = float(X - ox), dy = float(Y - oy);
        const float H = channel < 0 ? 1.0f : radial(dx, dy, channel);
        sx = float(cw) + H * (dx * cosT + dy * sinT);
        sy = float(ch) + H * (-dx * sinT + dy * cosT);
    }
};

// Finds the previous step's tile of a source pixel, reusing the last one while the samples stay
// in its grid cell; a tile the run did not ask for becomes a late prerequisite and the run yields.
class SourceTiles
{
public:
    // The prerequisite list is fetched once. A late addition does not reach this copy, which does
    // no harm because find ends the run when it makes one.
    SourceTiles(StackTile& tile, int step, const QSize& tileSize, const char* mismatch)
        : m_tile(tile), m_stack(tile.stackPointer()), m_step(step), m_ts(tileSize), m_mismatch(mismatch),
          m_prereqs(tile.prerequisites())
    {
    }

    // Null when the grid has no tile there.
    BImage* find(int ix, int iy)
    {
        // Expects coordinates that are not negative, since division would round them toward tile
        // 0; radialWarp rejects or clamps them first.
        const int col = ix / m_ts.width(), row = iy / m_ts.height();
        // Only a tile that was found is reused; where the grid had none, the lookup is repeated.
        if (col == m_col && row == m_row && m_image)
            return m_image;
        m_col = col;
        m_row = row;
        m_source = m_stack->tileAt(col, row, m_step);
        m_image = nullptr;
        if (m_source.isNull())
            return nullptr;
        const BaseAssetPtr asBase(m_source);
        bool known = false;
        // The run waited for its prerequisites alone, so the image of a tile outside the list may
        // not be rendered yet.
        for (const BaseAssetPtr& p : m_prereqs)
            if (p.asset() == asBase.asset()) {
                known = true;
                break;
            }
        if (!known) {
            m_tile.addLatePrerequisite(asBase);
            qDebug().noquote() << m_mismatch;
            // StackTile::run returns this status with the prerequisites still gathered, so the
            // tile's next run waits for the late one before it calls the filter again.
            throw TMReturnStatus(TMReturnStatus::Yield, nullptr);
        }
        m_image = m_source->image();
        return m_image;
    }
    // The origins belong to the tile of the last find and may be read only after it returned an
    // image.
    int originX() const { return m_source->x(); }
    int originY() const { return m_source->y(); }

private:
    StackTile& m_tile;
    TileStack* m_stack;
    int m_step;
    QSize m_ts;
    const char* m_mismatch;
    QList<BaseAssetPtr> m_prereqs;
    int m_col = -1, m_row = -1;
    AssetPtr<StackTile> m_source;
    BImage* m_image = nullptr;
};

const char kRotationMismatch[] =
    "<<<<<<<<<<<<<<<<<<<<<<<<<<<<< Rotation Prerequisite Failure >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";
const char kWarpMismatch[] =
    "<<<<<<<<<<<<<<<<<<<<<<<<<<<<< Extreme Warping! >>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>";

inline uint16_t clampSample(float v)
{
    // Written as a negation so that a NaN also gives 0.
    if (!(v > 0))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return uint16_t(std::floor(v));
}
} // namespace

SpatialDistortionFilter::~SpatialDistortionFilter() = default;

// Distortion and rotation come from the first layer alone. Null when there is no layer or it has
// no options.
const OptionList* SpatialDistortionFilter::mainOptions(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return main ? main->options : nullptr;
}

// A switch that is on with all its values at 0 counts as off. The resize option alone does not
// turn the warp on either.
bool SpatialDistortionFilter::isWarpOn(const OptionList* o)
{
    if (!o)
        throw nullOptions(__LINE__);
    if (heldBool(o, OptionId::kWarpon) &&
        (heldDouble(o, OptionId::kWarpa) != 0 || heldDouble(o, OptionId::kWarpb) != 0 || heldDouble(o,
         OptionId::kWarpc) != 0))
        return true;
    return heldBool(o, OptionId::kWarpcaon) && (heldDouble(o, OptionId::kWarpcarc) != 0 || heldDouble(o,
                    OptionId::kWarpcaby) != 0);
}

double SpatialDistortionFilter::rotateAngleRadians(const OptionList* options)
{
    if (!options)
        throw nullOptions(__LINE__);
    return heldDouble(options, OptionId::kRotateangle) * kPi / 180.0;
}

QTransform SpatialDistortionFilter::createTransform(double angle, const QSize& size)
{
    if (angle == 0.0)
        return QTransform();
    const double cw = size.width() / 2;
    const double ch = size.height() / 2;
    QTransform turn;
    // The calls apply to a point in reverse order: the centre goes to the origin, the turn
    // follows, and the centre moves back.
    turn.translate(cw, ch);
    turn.rotateRadians(angle);
    turn.translate(-cw, -ch);
    const QRectF box = turn.map(QPolygonF(QRectF(0, 0, size.width(), size.height()))).boundingRect();
    // In a Qt product the left transform applies first, so the shift comes after the turn. For 400
    // x 300 at 90 degrees the turned box runs from (50, -50) to (350, 350); the shift of (-50, 50)
    // puts it at the origin with a size of 300 x 400.
    return turn * QTransform::fromTranslate(-box.x(), -box.y());
}

warpCoeff SpatialDistortionFilter::coefficients(const OptionList* o, int w, int h, bool doubleShift)
{
    warpCoeff k;
    if (heldBool(o, OptionId::kWarpon)) {
        k.coeffA = heldDouble(o, OptionId::kWarpa);
        k.coeffB = heldDouble(o, OptionId::kWarpb);
        k.coeffC = heldDouble(o, OptionId::kWarpc);
        // Makes the factors sum to 1 at radius 1, so points at that distance stay where they are
        // unless the resize changes the coefficients. A = 0.02 and B = -0.01 give D = 0.99.
        const double d = 1.0 - (k.coeffA + k.coeffB + k.coeffC);
        k.coeffD[0] = k.coeffD[1] = k.coeffD[2] = d;
        if (heldBool(o, OptionId::kWarpresize))
            LensDB::calcResizeRadius(k, w, h);
    }
    // Moves red and blue against green, which keeps its constant. With no distortion a red value
    // of 2 adds 0.01, so red is read from 1.01 times its distance to the centre. This comes after
    // the distortion terms because those assign the constants outright.
    if (heldBool(o, OptionId::kWarpcaon)) {
        const double rc = heldDouble(o, OptionId::kWarpcarc), by = heldDouble(o, OptionId::kWarpcaby);
        if (doubleShift) {
            k.coeffD[0] += rc * 0.005;
            k.coeffD[2] += by * 0.005;
        } else {
            k.coeffD[0] += float(rc) * 0.005f;
            k.coeffD[2] += float(by) * 0.005f;
        }
    }
    return k;
}

// A missing option list means nothing to do here, whereas prerequisites and run throw for it.
bool SpatialDistortionFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    const OptionList* o = mainOptions(ps);
    if (!o)
        return false;
    return isWarpOn(o) || rotateAngleRadians(o) != 0;
}

// For a large radius StackTile::run does not fetch the tile at the same grid position as input. A
// rotation without warp answers false, so it gets that tile as well as its prerequisites.
bool SpatialDistortionFilter::isLargeRadius(const ProcessingSettings& ps, const PipeSettings&)
{
    const OptionList* o = mainOptions(ps);
    return o && isWarpOn(o);
}

// Reports the rotation alone; the distortion has no part in the transform and therefore none in
// size.
QTransform SpatialDistortionFilter::transform(const ProcessingSettings& ps, const PipeSettings&, const QSize& in)
{
    const OptionList* o = mainOptions(ps);
    if (!o)
        return QTransform();
    const double angle = rotateAngleRadians(o);
    return angle != 0 ? createTransform(angle, in) : QTransform();
}

QSize SpatialDistortionFilter::size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    const QRectF box =
        transform(ps, pipe, in).map(QPolygonF(QRectF(0, 0, in.width(), in.height()))).boundingRect();
    // Rounds to the nearest whole size, so tiny errors in the turned box do not cost a pixel.
    return QSize(int(std::floor(box.width() + 0.5)), int(std::floor(box.height() + 0.5)));
}

QList<BaseAssetPtr> SpatialDistortionFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                           StackTile& tile)
{
    const OptionList* o = mainOptions(ps);
    if (!o)
        throw nullOptions(__LINE__);
    TileStack* stack = tile.stackPointer();
    // Step 0 has no previous step to read tiles from.
    if (!stack || step() < 1)
        return {};
    // warpROI includes the rotation too, so rotateROI is needed only when the warp is off.
    const QRect source = isWarpOn(o) ? warpROI(pipe, tile, o) : rotateROI(pipe, tile, o);
    QList<BaseAssetPtr> out;
    if (source.isEmpty())
        return out;
    for (const AssetPtr<StackTile>& t : stack->tilesIn(source, step() - 1))
        out.append(t);
    return out;
}

QRect SpatialDistortionFilter::rotateROI(const PipeSettings& pipe, StackTile& tile, const OptionList* o)
{
    const QSize in = tile.stackPointer()->sizeAt(step() - 1);
    const float angle = float(rotateAngleRadians(o));
    const Geometry g(in, warpCoeff(), angle);
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    const int L = tile.x() - b, T = tile.y() - b;
    // R1 and B1 lie one past the padded tile. With x = 256, a tile width of 256 and a pad of 2, L
    // is 254 and R1 is 514, while the last padded column is 513.
    const int R1 = L + ts.width() + 2 * b, B1 = T + ts.height() + 2 * b;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    // A rotation keeps straight edges straight, so the four corners bound everything the tile
    // reads.
    for (const QPoint& p : {QPoint(L, T), QPoint(R1, T), QPoint(L, B1), QPoint(R1, B1)}) {
        float sx = 0, sy = 0;
        g.map(p.x(), p.y(), -1, sx, sy);
        const int ix = int(sx + 0.5f), iy = int(sy + 0.5f);
        x0 = std::min(x0, ix);
        x1 = std::max(x1, ix);
        y0 = std::min(y0, iy);
        y1 = std::max(y1, iy);
    }
    // A rectangle built from two points includes both of them. Clipping leaves it empty for a tile
    // that reads wholly outside the image, and prerequisites then returns no tiles.
    return QRect(QPoint(x0, y0), QPoint(x1, y1)) & QRect(0, 0, in.width(), in.height());
}

QRect SpatialDistortionFilter::warpROI(const PipeSettings& pipe, StackTile& tile, const OptionList* o)
{
    const QSize in = tile.stackPointer()->sizeAt(step() - 1);
    const QSize ts = pipe.tileSize();
    const int b = pipe.tilePad();
    const int L = tile.x() - b, T = tile.y() - b;
    const int R1 = L + ts.width() + 2 * b, B1 = T + ts.height() + 2 * b;
    const warpCoeff k = coefficients(o, in.width(), in.height(), false);
    const float angle = float(rotateAngleRadians(o));
    if (isIdentity(k, angle))
        return QRect(QPoint(L, T), QPoint(R1 - 1, B1 - 1));
    const Geometry g(in, k, angle);
    // The channels differ only in their constant terms, so the one in the middle maps between the
    // other two and needs no walk. Constants of 1.01, 1 and 0.99 pick channels 0 and 2. Three
    // equal constants pick channel 2 both times, and the second pass is skipped.
    const double* d = k.coeffD;
    int largest = d[0] > d[1] ? 0 : 1;
    if (!(d[largest] > d[2]))
        largest = 2;
    int smallest = d[0] < d[1] ? 0 : 1;
    if (!(d[smallest] < d[2]))
        smallest = 2;
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    auto visit = [&](int X, int Y, int channel) {
        float sx = 0, sy = 0;
        g.map(X, Y, channel, sx, sy);
        // Floor rather than a plain conversion, which would pull positions between -1 and 0 into
        // the image.
        const int ix = int(std::floor(sx + 0.5f)), iy = int(std::floor(sy + 0.5f));
        x0 = std::min(x0, ix);
        x1 = std::max(x1, ix);
        y0 = std::min(y0, iy);
        y1 = std::max(y1, iy);
    };
    for (int pass = 0; pass < 2; ++pass) {
        const int channel = pass == 0 ? largest : smallest;
        if (pass == 1 && smallest == largest)
            break;
        // Walks the whole outline, since the radial factor bends the edges and an extreme can lie
        // between two corners. Each side starts one point past the corner where the previous one
        // ended; the last side closes at (L, T).
        for (int X = L + 1; X <= R1; ++X)
            visit(X, T, channel);
        for (int Y = T + 1; Y <= B1; ++Y)
            visit(R1, Y, channel);
        for (int X = R1 - 1; X >= L; --X)
            visit(X, B1, channel);
        for (int Y = B1 - 1; Y >= T; --Y)
            visit(L, Y, channel);
    }
    return QRect(QPoint(x0, y0), QPoint(x1, y1)) & QRect(0, 0, in.width(), in.height());
}

void SpatialDistortionFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    const OptionList* o = mainOptions(ps);
    if (!o)
        throw nullOptions(__LINE__);
    tile.ensureImageValid(1, pipe, 3, 2, true);
    if (!tile.image())
        throw BError(QCoreApplication::translate("SpatialDistortionFilter", "image is NULL"), IBError::NullImage,
                     kSource, __LINE__);
    // Declared outside the loop so that whatever waitValid records in it is held until run
    // returns, past the pixel reads in radialWarp.
    AutoUser users;
    for (const BaseAssetPtr& p : tile.prerequisites())
        LayerFilter::waitValid(p.asset(), users);
    TileStack* stack = tile.stackPointer();
    if (!stack)
        return;
    const float angle = float(rotateAngleRadians(o));
    const QSize in = stack->sizeAt(step() - 1);
    const warpCoeff k = coefficients(o, in.width(), in.height(), true);
    // The exact comparison leaves the tile's image as it is when there is nothing to move.
    if (isIdentity(k, angle))
        return;
    radialWarp(pipe, tile, k, angle);
}

void SpatialDistortionFilter::radialWarp(const PipeSettings& pipe, StackTile& tile, warpCoeff k, float angle)
{
    BImage* out = tile.image();
    if (!out)
        throw BError(QCoreApplication::translate("SpatialDistortionFilter", "image is NULL"), IBError::NullImage,
                     kSource, __LINE__);
    TileStack* stack = tile.stackPointer();
    const QSize in = stack->sizeAt(step() - 1);
    const Geometry g(in, k, angle);
    const int w = g.w, h = g.h;
    const uint16_t fill = pipe.fileType() == PipeSettings::CameraRaw ? kFillRaw : kFillRendered;
    const int bx = out->padWidth, by = out->padLines;
    const size_t oRow = size_t(out->rowWords()), oPlane = size_t(out->planeWords());
    // With equal constants of 1 the three channels share one source position, so a single mapping
    // serves all of them.
    const bool rotationOnly = termsZero(k) && k.coeffD[0] == 1 && k.coeffD[1] == 1 && k.coeffD[2] == 1;

    if (rotationOnly) {
        SourceTiles tiles(tile, step() - 1, pipe.tileSize(), kRotationMismatch);
        // The padding is rendered as well, hence the negative start. The row pointer is set to the
        // first pixel inside the padding.
        for (int y = -by; y < out->height + by; ++y) {
            uint16_t* o = out->data16 + size_t(y + by) * oRow + bx;
            for (int x = -bx; x < out->width + bx; ++x) {
                float sx = 0, sy = 0;
                g.map(tile.x() + x, tile.y() + y, -1, sx, sy);
                const float px = sx + 0.5f, py = sy + 0.5f;
                // Truncation toward zero lets (-1, 0) through as pixel 0 with a negative fraction.
                const int ix = int(px), iy = int(py);
                if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
                    o[x] = o[x + oPlane] = o[x + 2 * oPlane] = fill;
                    continue;
                }
                BImage* src = tiles.find(ix, iy);
                if (!src) {
                    o[x] = o[x + oPlane] = o[x + 2 * oPlane] = fill;
                    continue;
                }
                const float fx = px - ix, fy = py - iy;
                const size_t sRow = size_t(src->rowWords()), sPlane = size_t(src->planeWords());
                // Turns image coordinates into an index in the padded tile: column 300 in a tile
                // that starts at 256 with a pad of 2 is 300 - 256 + 2 = 46. The right and lower
                // neighbours of a border pixel come from that tile's padding, so no second tile is
                // looked up.
                const uint16_t* p = src->data16 + size_t(iy - tiles.originY() + src->padLines) * sRow +
                                    size_t(ix - tiles.originX() + src->padWidth);
                for (int c = 0; c < 3; ++c, p += sPlane) {
                    const float p00 = p[0], p10 = p[1], p01 = p[sRow], p11 = p[sRow + 1];
                    const float top = p00 + (p10 - p00) * fx;
                    const float bottom = p01 + (p11 - p01) * fx;
                    const float v = top + (bottom - top) * fy;
                    o[x + c * oPlane] = clampSample(std::trunc(v));
                }
            }
        }
        return;
    }

    SourceTiles tiles(tile, step() - 1, pipe.tileSize(), kWarpMismatch);
    // Each channel has its own factor and so its own source position. Going channel by channel
    // also keeps neighbouring samples in the same source tile longer.
    for (int c = 0; c < 3; ++c) {
        for (int y = -by; y < out->height + by; ++y) {
            uint16_t* o = out->data16 + c * oPlane + size_t(y + by) * oRow + bx;
            for (int x = -bx; x < out->width + bx; ++x) {
                // Positions outside the image are clamped into it below, so the fill value remains
                // only where the grid has no tile.
                o[x] = fill;
                float sx = 0, sy = 0;
                g.map(tile.x() + x, tile.y() + y, c, sx, sy);
                const float px = sx + 0.5f, py = sy + 0.5f;
                // The fractions come from the floor before clamping and so lie between 0 and 1 for
                // negative positions too: -0.25 gives -1 and 0.75.
                const float flx = std::floor(px), fly = std::floor(py);
                const float fx = px - flx, fy = py - fly;
                // Far outside (scale 1000) the float exceeds int: clamp before converting.
                const int ix = int(std::min(std::max(flx, 0.0f), float(w - 1)));
                const int iy = int(std::min(std::max(fly, 0.0f), float(h - 1)));
                BImage* src = tiles.find(ix, iy);
                if (!src)
                    continue;
                const int lx = ix - tiles.originX(), ly = iy - tiles.originY();
                const size_t sRow = size_t(src->rowWords());
                const uint16_t* p = src->data16 + c * size_t(src->planeWords()) +
                                    size_t(ly + src->padLines) * sRow + size_t(lx + src->padWidth);
                float v = p[0];
                // On the last column or row of the image there is no further pixel to blend with,
                // so the sample is taken as it is. The same holds close to the end of the source
                // tile's padded buffer.
                if (!(lx + 1 >= src->paddedWidth() - 2 || ly + 1 >= src->paddedHeight() - 2 || ix >= w - 1 ||
                      iy >= h - 1)) {
                    const float p00 = p[0], p10 = p[1], p01 = p[sRow], p11 = p[sRow + 1];
                    const float top = p00 + (p10 - p00) * fx;
                    const float bottom = p01 + (p11 - p01) * fx;
                    v = top + (bottom - top) * fy;
                }
                o[x] = clampSample(v);
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createSpatialDistortionFilter() { return new SpatialDistortionFilter; }
