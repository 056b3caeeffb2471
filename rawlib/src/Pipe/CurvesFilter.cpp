/*
 * Applies a layer's tone curves to a tile by table lookup. buildTables() turns the curve options
 * into four tables, the master first and then one per colour channel. runLayer() builds them on
 * first use or when they are flagged for a rebuild, and keeps them in the VersionAsset under the
 * layer's id. The version's curveLock guards both the tables and the flags, and is held for
 * reading during the pixel loop.
 */
#include "Pipe/CurvesFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "Options/OptionArrays.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Utilities/Spline.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Pipe/Zizevadi.h"

#include <QDebug>

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/CurvesFilter");
// Largest number of control points taken from the options; a curve that claims more is replaced by
// the identity.
constexpr int kSplinePoints = 299;

int2Array intArray(const OptionList* o, int id)
{
    bool found = false;
    return o->getVariant(id, 0, found).value<int2Array>();
}

float2Array floatArray(const OptionList* o, int id)
{
    bool found = false;
    return o->getVariant(id, 0, found).value<float2Array>();
}

void identity(uint16_t* table)
{
    for (int v = 0; v < CurvesFilter::kTableEntries; ++v)
        table[v] = uint16_t(v);
}

// Rounds and clamps before the cast, because converting a double outside the range of uint16_t is
// undefined. A spline may overshoot between its points, so such values do occur; 99.5 gives 100.
uint16_t toEntry(double y)
{
    const double r = std::trunc(y + 0.5);
    if (!(r > 0.0)) // NaN too
        return 0;
    return r >= 65535.0 ? 65535 : uint16_t(r);
}

bool mainLayerPresent(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return ps.layers.contains(0) && main && main->options;
}
} // namespace

void CurvesFilter::buildTables(const OptionList* options, uint16_t* tables)
{
    const uint16_t* F = Zizevadi::sRgbLut()->m_lut;
    const int2Array cx = intArray(options, OptionId::kCurvesMCx), cy = intArray(options, OptionId::kCurvesMCy);
    const int2Array cn = intArray(options, OptionId::kCurvesMCn);
    const int2Array ihi = intArray(options, OptionId::kCurvesMIhi), ilo = intArray(options, OptionId::kCurvesMIlo);
    const int2Array ohi = intArray(options, OptionId::kCurvesMOhi), olo = intArray(options, OptionId::kCurvesMOlo);
    const float2Array imid = floatArray(options, OptionId::kCurvesMImid);
    // Control points and level limits pass through the same table, so they stay comparable with
    // each other. The mask keeps the index within 65536 entries, and without a table the values
    // are used as they are.
    auto lin = [F](unsigned v) { return F ? double(F[v & 0xFFFF]) : double(v); };

    for (int i = 0; i < 4; ++i) {
        uint16_t* table = tables + size_t(i) * kTableEntries;
        const int n = int(cn.get(0, i));
        if (n <= 0 || n > kSplinePoints) {
            if (n > kSplinePoints)
                qDebug() << "CurvesFilter: curve" << i << "has" << n << "points; using the identity";
            identity(table);
            continue;
        }
        Spline spline;
        spline.setN(n);
        bool increasing = true;
        // The spline counts its points from 1, the option arrays from 0.
        for (int k = 1; k <= n; ++k) {
            *spline.x(k) = lin(cx.get(k - 1, i));
            *spline.y(k) = lin(cy.get(k - 1, i));
            // Written as a negated comparison so that equal neighbours are refused too, including
            // two points that the table maps to one value.
            if (k > 1 && !(*spline.x(k) > *spline.x(k - 1)))
                increasing = false;
        }
        if (!increasing) {
            // The spline divides by the x gaps: a damaged curve must not reach the image as NaN.
            qDebug() << "CurvesFilter: curve" << i << "has control points out of order; using the identity";
            identity(table);
            continue;
        }
        spline.initSpline(n);
        const double inHi = lin(ihi.get(0, i)), inLo = lin(ilo.get(0, i));
        const double outHi = lin(ohi.get(0, i)), outLo = lin(olo.get(0, i));
        const double gamma = imid.get(0, i);
        const double outScale = (outHi - outLo) * (1.0 / 65536.0);
        for (int v = 0; v < kTableEntries; ++v) {
            // Stretches the input range to the full scale: with inLo 10000 and inHi 42768, v 26384
            // becomes 32768. Equal limits would divide by zero, so each entry then takes the top
            // value.
            double t = inHi != inLo ? (double(v) - inLo) * (65536.0 / (inHi - inLo)) : 65535.0;
            t = t < 0.0 ? 0.0 : (t > 65535.0 ? 65535.0 : t);
            // The power works on a 0 to 1 scale; an exponent of 2 turns half of full scale into a
            // quarter.
            if (gamma != 1.0)
                t = std::pow(t * (1.0 / 65535.0), gamma) * 65535.0;
            double y = 0;
            spline.applySpline(n, t, y);
            // Fits the curve's result between the output limits: with outLo 10000 and outHi 42768,
            // outScale is 0.5 and y 32768 becomes 26384.
            table[v] = toEntry(y * outScale + outLo);
        }
    }
}

bool CurvesFilter::needsToRunLayer(const ProcessingSettings& ps, const PipeSettings&, SettingsLayer* layer) const
{
    if (!mainLayerPresent(ps) || !layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    bool found = false;
    return layer->options->getBool(OptionId::kCurveson, 0, found);
}

void CurvesFilter::runLayer(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                            SettingsLayer* layer) const
{
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    bool found = false;
    if (!layer->options->getBool(OptionId::kCurveson, 0, found))
        return;
    BImage* src = tile.image();
    if (!src)
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    VersionAsset* version = pipe.version().get();
    if (!version)
        throw BError(QStringLiteral("cluts is NULL"), IBError::NullColorLookup, kSource, __LINE__);

    const int id = layer->layerId;
    QReadWriteLock& lock = version->curveLock;
    lock.lockForRead();
    const uint16_t* tables = version->curveTables.value(id, nullptr);
    // A missing flag counts as a rebuild request.
    if (!tables || version->curveRebuild.value(id, true)) {
        lock.unlock();
        // QReadWriteLock cannot turn a read lock into a write lock, so the read lock has to go
        // first. Another thread may build the tables in that gap, which is why the buffer and the
        // flag are looked up again below.
        lock.lockForWrite();
        unsigned short* buffer = version->curveTables.value(id, nullptr);
        if (!buffer) {
            buffer = new unsigned short[VersionAsset::kCurveTableSize];
            // The map holds the buffer from here on, and later rebuilds refill it in place. The
            // flag set next makes the following block fill the new memory before it is read.
            version->curveTables.insert(id, buffer);
            version->curveRebuild.insert(id, true);
        }
        if (version->curveRebuild.value(id, true)) {
            buildTables(layer->options, buffer);
            version->curveRebuild.insert(id, false);
        }
        lock.unlock();
        lock.lockForRead();
        // The lock was open for a moment again, so the pointer is fetched anew.
        tables = version->curveTables.value(id, nullptr);
    }
    if (!tables) {
        // The lock is taken by hand, so it must be released before the throw.
        lock.unlock();
        throw BError(QStringLiteral("cluts is NULL"), IBError::NullColorLookup, kSource, __LINE__);
    }

    BImage* dst = src;
    // Layers other than 0 write to the temporary image, and the tile's own image keeps the pixels
    // from before the curves. Layer 0 overwrites its source, which works because each sample
    // depends on itself alone.
    if (id != 0) {
        dst = tile.tempImage();
        tile.usesTempImage = true;
    }
    const int rows = src->height + 2 * src->padLines;
    const int cols = src->width + 2 * src->padWidth;
    const size_t sPlane = size_t(src->planeBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    const uint16_t* master = tables;
    for (int y = 0; y < rows; ++y) {
        const uint16_t* s = src->data16 + size_t(y) * (src->rowBytes / 2);
        uint16_t* d = dst->data16 + size_t(y) * (dst->rowBytes / 2);
        for (int c = 0; c < 3; ++c) {
            // Table 0 is the master, so channel c uses table c + 1.
            const uint16_t* channel = tables + size_t(c + 1) * kTableEntries;
            const uint16_t* sc = s + c * sPlane;
            uint16_t* dc = d + c * dPlane;
            for (int x = 0; x < cols; ++x)
                dc[x] = channel[sc[x]];
            // The master takes the channel curve's output, not the source sample: if the channel
            // table sends 20000 to 30000, the master's entry 30000 is the result.
            for (int x = 0; x < cols; ++x)
                dc[x] = master[dc[x]];
        }
    }
    // Held until the last lookup, since a rebuild on another thread would rewrite the same buffer
    // under the loop.
    lock.unlock();
}

PipeFilter* PipeFilterFactories::createCurvesFilter() { return new CurvesFilter; }
