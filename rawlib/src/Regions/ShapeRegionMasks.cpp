// Shape regions in the pipe: whether a tile is reached, the alpha combined into a layer's alpha
// tile from the region's alpha image, the one-bit source image and the binary mask.
#include "Options/OptionIds.h"
#include "Regions/ShapeRegion.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BTiledImageAsset.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Asset/RegionAlphaImgAsset.h"
#include "Asset/RegionImagePart.h"
#include "Regions/RegionMaskUtilities.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>
#include <QPainterPathStroker>

#include <cmath>
#include <stdexcept>

namespace {
QTransform stepTransform(StackTile& tile)
{
    AssetPtr<TileStack> stack = tile.stack();
    return stack.isNull() ? QTransform() : stack->transformAt(tile.step());
}

bool layerInverts(SettingsLayer* layer)
{
    return layer && layer->options && layer->options->getBool(QStringLiteral("invertRegions"));
}

// What the tile's step shows, in full-size region coordinates: the step's image mapped back,
// with its tiles' padding and a pixel of the level's rounding and of the bilinear neighbours.
// Null when the stack cannot say.
QRect photographOf(StackTile& tile)
{
    AssetPtr<TileStack> stack = tile.stack();
    if (stack.isNull())
        return QRect();
    const QSize size = stack->sizeAt(tile.step());
    bool invertible = false;
    const QTransform back = stack->transformAt(tile.step()).inverted(&invertible);
    if (size.isEmpty() || !invertible)
        return QRect();
    const double u = std::ldexp(1.0, stack->mip());
    const int m = stack->pipeSettings().tilePad() + 2;
    const QRectF r = back.mapRect(QRectF(-m, -m, size.width() + 2.0 * m, size.height() + 2.0 * m));
    const QRectF full(r.x() * u, r.y() * u, r.width() * u, r.height() * u);
    // Held to what an int holds: a step's image never comes near it.
    const QRectF limit(-1e9, -1e9, 2e9, 2e9);
    return (full & limit).toAlignedRect();
}
}

// The layer's opacity in 16.16 fixed point; a damaged value outside 0..1 is held to that range so
// that the combine rule cannot wrap the 16-bit alpha.
uint32_t regionOpacity16(SettingsLayer* layer)
{
    bool found = false;
    double v = 1.0;
    if (layer && layer->options)
        v = layer->options->getDouble(OptionId::kLayerOpacity, 0, found);
    if (!found || !std::isfinite(v))
        return 65536u;
    v = qBound(0.0, v, 1.0);
    return uint32_t(int(v * 65536));
}

bool CShapeRegion::alphaInTile(StackTile& tile, SettingsLayer* layer, const PipeSettings& ps)
{
    if (m_inputMode == CreatingShape || !enabled())
        return false;
    // Asked by many tiles at once: the layer's flag is read, never stored in the shared region
    // (the settings set the region's own flag from the same option).
    if (layerInverts(layer))
        return true;
    const double f = std::ldexp(1.0, ps.mip());
    QRectF r = boundingRect().translated(getPos());
    r = QRectF(r.x() / f, r.y() / f, r.width() / f, r.height() / f);
    r = stepTransform(tile).mapRect(r);
    const QRectF t(tile.x(), tile.y(), ps.tileSize().width(), ps.tileSize().height());
    return r.intersects(t);
}

bool CShapeRegion::alphaInTile(BImageTileAsset* tile, Settings* settings, int layerId, int, int mip)
{
    if (m_inputMode == CreatingShape || !enabled() || !tile)
        return false;
    if (layerInverts(settings ? settings->layerByID(layerId) : nullptr))
        return true;
    CShapeRegion* s = getMipShape(mip);
    if (!s)
        return false;
    const QRectF r = s->boundingRect().translated(s->getPos());
    return r.intersects(QRectF(tile->tileX, tile->tileY, tile->width, tile->height));
}

QList<BaseAssetPtr> CShapeRegion::dependencies(const AssetPtr<VersionAsset>& version, StackTile& tile)
{
    if (version.isNull())
        return {};
    const QRect photograph = photographOf(tile);
    const RegionImagePart part = regionImagePart(this, photograph);
    if (!part.whole && part.rect.isEmpty())
        return {};
    return {version->regionAlphaImgAsset(this, photograph)};
}

TMReturnStatus CShapeRegion::renderAlpha(StackTile& tile, BImage* alpha, const PipeSettings& ps, bool inverted,
                                         SettingsLayer* layer)
{
    const TMReturnStatus done(TMReturnStatus::Done, nullptr);
    const int m = ps.mip();
    CShapeRegion* s = getMipShape(m);
    if (!s)
        return done;
    if (ps.version().isNull()) {
        qDebug("CShapeRegion::renderAlpha: VersionAsset is NULL!");
        return done;
    }
    s->buildShape();
    // A shape far larger than the photograph has its alpha made only where the photograph is.
    const QRect photograph = photographOf(tile);
    const RegionImagePart part = regionImagePart(this, photograph);
    if (!part.whole && part.rect.isEmpty())
        return done;
    BaseAssetPtr held = ps.version()->regionAlphaImgAsset(this, photograph);
    auto* A = dynamic_cast<CRegionAlphaImgAsset*>(held.asset());
    if (!A)
        throw TMReturnStatus(TMReturnStatus::Blocked, nullptr);
    if (A->cacheString() != getCacheString())
        A->updateRegion(this);
    AutoUser users;
    users.record(A);
    if (!A->valid()) {
        TMWaitList* list = A->waitRedispatch();
        if (!A->valid())
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
    const std::shared_ptr<const CRegionAlphaImgAsset::Data> data = A->data();
    if (!data)
        throw TMReturnStatus(TMReturnStatus::Blocked, nullptr);

    const int pad = ps.tilePad();
    const int tw = ps.tileSize().width(), th = ps.tileSize().height();
    const QRect rTile(QPoint(tile.x() - pad, tile.y() - pad), QPoint(tile.x() + pad + tw - 1, tile.y() + pad + th - 1));

    QPainterPath* path = s->shapePath();
    const QRectF b = path ? path->boundingRect() : QRectF();
    const int l = int(1.5 * s->getFeatherRadius());
    // The whole image's rectangle as far as the part reaches; samples are read from the part.
    const int px = data->x, py = data->y;
    QRect rect(qRound(b.x()) - l, qRound(b.y()) - l, px + data->width, py + data->height);
    rect.translate(s->getPos());
    const QPoint o = rect.topLeft();

    const QTransform T = stepTransform(tile);
    const QTransform Ti = T.inverted();
    const QRect R = T.mapRect(rect);
    if (!rTile.intersects(R)) {
        if (!inverted)
            qDebug() << "CShapeRegion::renderAlpha  rects don't intersect (possible error), rTile = " << rTile;
        return done;
    }

    const int u = 1 << m;
    const QRect I = rTile & R;
    const uint32_t op = regionOpacity16(layer);
    const bool add = (blendMode() == Additive) != inverted;
    auto combine = [&](uint16_t& d, uint32_t sample) {
        if (add) {
            const uint32_t v = (sample * op) >> 16;
            if (v > d)
                d = uint16_t(v);
        } else {
            const uint32_t v = ((65535u - sample) * op) >> 16;
            if (v < d)
                d = uint16_t(v);
        }
    };
    auto destRow = [&](int dy) {
        return reinterpret_cast<uint16_t*>(alpha->data8 + size_t(dy) * size_t(alpha->rowBytes));
    };
    const int aw = data->width, ah = data->height;

    if (T.type() <= QTransform::TxTranslate) {
        int sx0 = qMax(0, (I.x() - R.x()) * u), sy0 = qMax(0, (I.y() - R.y()) * u);
        const int sx1 = qMin((I.right() + 1 - R.x()) * u, px + aw), sy1 = qMin((I.bottom() + 1 - R.y()) * u, py + ah);
        int dx0 = I.x() - rTile.x(), dy0 = I.y() - rTile.y();
        const int dx1 = dx0 + I.width(), dy1 = dy0 + I.height();
        // Whole steps up to the part's first column and row: the samples before them are 0.
        if (sx0 < px) {
            const int n = (px - sx0 + u - 1) / u;
            sx0 += n * u;
            dx0 += n;
        }
        if (sy0 < py) {
            const int n = (py - sy0 + u - 1) / u;
            sy0 += n * u;
            dy0 += n;
        }
        for (int dy = dy0, sy = sy0; dy < dy1 && sy < sy1; ++dy, sy += u) {
            if (sy < 0) {
                qDebug() << "CShapeRegion::renderAlpha, index out of bounds: " << sy;
                continue;
            }
            if (sx0 >= sx1 || I.width() <= 0)
                continue;
            uint16_t* d = destRow(dy) + size_t(dx0) * size_t(alpha->nextPixel16);
            for (int dx = dx0, sx = sx0; sx < sx1 && dx < dx1; ++dx, sx += u, d += alpha->nextPixel16)
                combine(*d, data->sample16(sx - px, sy - py));
        }
    } else {
        for (int y = I.top(); y <= I.bottom(); ++y) {
            uint16_t* row = destRow(y - rTile.y());
            for (int x = I.left(); x <= I.right(); ++x) {
                const QPointF mp = Ti.map(QPointF(x, y));
                const double gx = mp.x() * u - o.x() * u - px, gy = mp.y() * u - o.y() * u - py;
                if (gx < 0 || gy < 0 || gx >= aw - 1 || gy >= ah - 1)
                    continue;
                const int ix = int(gx), iy = int(gy);
                const double fx = gx - ix, fy = gy - iy;
                const double p00 = data->sample16(ix, iy), p10 = data->sample16(ix + 1, iy);
                const double p01 = data->sample16(ix, iy + 1), p11 = data->sample16(ix + 1, iy + 1);
                const uint32_t v =
                    uint32_t(int((p00 * (1 - fx) + p10 * fx) * (1 - fy) + (p01 * (1 - fx) + p11 * fx) * fy));
                combine(row[size_t(x - rTile.x()) * size_t(alpha->nextPixel16)], qMin(v, 65535u));
            }
        }
    }
    return done;
}

QPainterPath* CShapeRegion::createFeatherPath(const QPainterPath& path, double radius) const
{
    if (m_points.size() < 2)
        return nullptr;
    QPainterPathStroker stroker;
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setWidth(2 * radius);
    return new QPainterPath(stroker.createStroke(path).united(path));
}

Utilities::Array2D<char> CShapeRegion::createMask(const QTransform& t, int mip, QRect& outRect, bool noFeather,
                                                  const QRect& within)
{
    if (m_inputMode == CreatingShape || !enabled())
        return Utilities::Array2D<char>();
    buildShape();
    QPainterPath* shapeP = shapePath();
    if (!shapeP)
        throw std::runtime_error("Invalid region shape!");
    QPainterPath p = *shapeP;
    if (!noFeather) {
        QPainterPath* feather = createFeatherPath(p, m_featherRadius);
        if (!feather)
            throw std::runtime_error("Invalid region shape!");
        p = *feather;
        delete feather;
    }
    const QPoint q = getPos();
    const double s = std::ldexp(1.0, mip);
    // Qt prepends: a point p becomes t((p + q) / s), where the region lies at this mip level (the
    // points are relative to the position, and both are reduced).
    QTransform M = t;
    M.scale(1 / s, 1 / s);
    M.translate(q.x(), q.y());
    const QPainterPath mapped = M.map(p);
    // The rectangle is the mask image's own: under a rotation the mapped bounds of the unrotated
    // box are larger than the shape and would be read past the image. Only its part on the image
    // is drawn: points far outside cost nothing.
    const QRectF b = mapped.boundingRect();
    const QRect whole(qRound(b.x()), qRound(b.y()), qRound(b.width()), qRound(b.height()));
    outRect = whole & within;
    const QImage img = RegionMaskUtilities::createShapeMaskImage(mapped, outRect.topLeft() - whole.topLeft(),
                                                                 outRect.size());
    return RegionMaskUtilities::createMaskForImage(outRect, img);
}

// The two-colour image a shape's source alpha is drawn into (black outside, white inside).
static QImage blankSourceAlphaImg(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    if (image.isNull())
        return image;
    image.setColorCount(2);
    image.setColor(0, qRgb(0, 0, 0));
    image.setColor(1, qRgb(255, 255, 255));
    return image;
}

QImage CShapeRegion::createSourceAlphaImg()
{
    buildShape();
    QPainterPath* p = shapePath();
    if (!p || p->isEmpty())
        return QImage();
    const QRectF r = boundingRect();
    QImage image = blankSourceAlphaImg(qRound(r.width()), qRound(r.height()));
    if (image.isNull())
        return image;
    const double f = 1.5 * m_featherRadius;
    const QRectF pb = p->boundingRect();
    RegionMaskUtilities::paintShapeMaskOnImage(image, *p, QPointF(f - pb.x(), f - pb.y()), 0.5 * m_featherRadius);
    return image;
}

QImage CShapeRegion::createSourceAlphaImg(const QRect& part, int reduction)
{
    buildShape();
    QPainterPath* p = shapePath();
    if (!p || p->isEmpty() || part.isEmpty() || reduction < 1)
        return QImage();
    const int w = int((qint64(part.width()) + reduction - 1) / reduction);
    const int h = int((qint64(part.height()) + reduction - 1) / reduction);
    QImage image = blankSourceAlphaImg(w, h);
    if (image.isNull())
        return image;
    const double f = 1.5 * m_featherRadius;
    const QRectF pb = p->boundingRect();
    const QPointF offset(f - pb.x() - part.x(), f - pb.y() - part.y());
    if (reduction == 1) {
        // A whole-pixel shift of the drawing: the part holds the very pixels of the whole image.
        RegionMaskUtilities::paintShapeMaskOnImage(image, *p, offset, 0.5 * m_featherRadius);
        return image;
    }
    const double s = 1.0 / reduction;
    QTransform t;
    t.scale(s, s);
    t.translate(offset.x(), offset.y());
    RegionMaskUtilities::paintShapeMaskOnImage(image, t.map(*p), QPointF(0, 0), 0.5 * m_featherRadius * s);
    return image;
}
