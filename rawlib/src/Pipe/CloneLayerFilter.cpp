/*
 * Paints clone regions into a tile by copying pixels from elsewhere in the input image.
 * prerequisites() gathers the input tiles the regions may read, run() waits for them, lays down
 * the tile's own input as a base and then blends region after region through cloneRegion().
 * calculateROI() gives both sides the same source rectangle, so the tiles asked for are the ones
 * looked up later. An asset that is not ready ends the run by a thrown TMReturnStatus.
 */
#include "Pipe/CloneLayerFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Regions/CloneRegion.h"
#include "Pipe/LayerHelper.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>
#include <memory>

namespace {
const QString kSource = QStringLiteral("src/Pipe/CloneLayerFilter");

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. A source rectangle that crosses the image origin is thus rounded in one direction.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }
} // namespace

CloneLayerFilter::~CloneLayerFilter() = default;

bool CloneLayerFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    return LayerHelper::containsCloneRegions(ps, ICloneRegion::Clone, false);
}

bool CloneLayerFilter::isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    // An offset may point to a far part of the image, so the reach of this step is not bounded by
    // the tile's padding.
    return needsToRun(ps, pipe);
}

QRect CloneLayerFilter::calculateROI(const PipeSettings& pipe, StackTile& tile, ICloneRegion* region) const
{
    const int b = pipe.tilePad();
    const QSize a = tile.activeSize();
    // The two-point QRect constructor takes the last pixel as inside the rectangle, hence the - 1.
    // A tile of 256 at x 512 with a pad of 8 covers columns 504 to 775, which is 272 of them.
    const QRect dst(QPoint(tile.x() - b, tile.y() - b), QPoint(tile.x() + b + a.width() - 1, tile.y() + b + a.height() - 1));
    if (!region)
        return dst;
    // Offsets count full-resolution pixels and shrink by two to the power of the mip level. An
    // offset of 30 at mip 2 is 7.5, so a left edge of 504 moves to 511.5 and is rounded to 512.
    // The size is taken from dst rather than from the moved rectangle, which keeps source and
    // destination matched pixel for pixel.
    const double scale = double(1 << pipe.mip());
    const QPoint off = region->offset();
    const QRectF moved = QTransform::fromTranslate(off.x() / scale, off.y() / scale).mapRect(QRectF(dst));
    return QRect(roundHalfUp(moved.left()), roundHalfUp(moved.top()), dst.width(), dst.height());
}

void CloneLayerFilter::addDependentTiles(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                         QList<BaseAssetPtr>& list) const
{
    if (ps.layers.size() < 2)
        return;
    SettingsLayer* layer = LayerHelper::healCloneLayer(ps);
    TileStack* stack = tile.stackPointer();
    if (!layer || !stack)
        return;
    const QSize in = stack->sizeAt(step() - 1);
    for (SettingsRegion* region : LayerHelper::filterCloneRegions(*layer, ICloneRegion::Clone, true, false)) {
        if (!region->alphaInTile(tile, layer, pipe))
            continue;
        // These dependencies join the same list as the tiles; run() waits for them too but leaves
        // them out of its pixel lookups.
        list.append(region->dependencies(pipe.version(), tile));
        QRect src = calculateROI(pipe, tile, dynamic_cast<ICloneRegion*>(region));
        // Clamped to the image so that a source outside it yields the edge tiles.
        src = QRect(QPoint(qBound(0, src.left(), in.width() - 1), qBound(0, src.top(), in.height() - 1)),
                    QPoint(qBound(0, src.right(), in.width() - 1), qBound(0, src.bottom(), in.height() - 1)));
        // cloneRegion() clamps each source pixel by the same bounds, so both sides must change
        // together. In an image 1000 wide, a source from 1100 to 1371 shrinks to column 999 here,
        // and the blend reads that column as well.
        for (const AssetPtr<StackTile>& t : stack->tilesIn(src, step() - 1))
            list.append(t);
    }
}

QList<BaseAssetPtr> CloneLayerFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                    StackTile& tile)
{
    QList<BaseAssetPtr> out;
    if (!needsToRun(ps, pipe))
        return out;
    addDependentTiles(ps, pipe, tile, out);
    TileStack* stack = tile.stackPointer();
    if (stack) {
        // run() copies this tile as the base of the result, so it is needed even when the regions
        // read from somewhere else. A source rectangle may already have brought it in, hence the
        // test for a duplicate.
        const BaseAssetPtr own(stack->tileAtXY(tile.x(), tile.y(), step() - 1));
        if (own.asset() && !out.contains(own))
            out.append(own);
    }
    return out;
}

void CloneLayerFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    if (!needsToRun(ps, pipe))
        return;
    tile.ensureImageValid(1, pipe, 3, 2, true);
    BImage* out = tile.image();
    if (!out)
        throw BError(QCoreApplication::translate("CloneLayerFilter", "Tile image is NULL"), IBError::NullImage,
                     kSource, __LINE__);
    SettingsLayer* layer = LayerHelper::healCloneLayer(ps);
    if (!layer)
        throw BError(QCoreApplication::translate("CloneLayerFilter", "NULL Layer"), IBError::NullSettingsLayer,
                     kSource, __LINE__);
    if (!layer->enabled())
        return;

    const QList<BaseAssetPtr> prereqs = tile.prerequisites();
    AutoUser users;
    QList<BaseAssetPtr> tiles;
    for (const BaseAssetPtr& p : prereqs) {
        Asset* a = p.asset();
        if (!a)
            continue;
        users.record(a);
        if (!a->valid()) {
            // The asset may become valid between the two tests. In that case the list's lock is
            // released here and the run goes on; otherwise the list leaves with the exception,
            // still locked by this function's account.
            TMWaitList* list = a->waitRedispatch();
            if (!a->valid())
                throw TMReturnStatus(TMReturnStatus::Blocked, list);
            list->lock()->unlock();
        }
        if (p.tile())
            tiles.append(p);
    }
    TileStack* stack = tile.stackPointer();
    AssetPtr<StackTile> input = stack ? stack->tileAtXY(tile.x(), tile.y(), step() - 1) : AssetPtr<StackTile>();
    // Pixels that no region touches keep this copy. The comparison with &tile avoids copying an
    // image onto itself.
    if (!input.isNull() && input.get() != &tile && input->image())
        out->copy(input->image());
    // No early stop on a short prerequisite list: a source inside the tile's own input tile adds
    // no further tile, and the regions below check their own reach.

    TileProcessingRect rect(tiles, pipe.tileSize(), pipe.tilePad());
    const QSize ts = pipe.tileSize();
    std::unique_ptr<BImage> alpha(new BImage(1, ts.width(), ts.height(), 1, 2, false, pipe.tilePad()));
    for (SettingsRegion* region : LayerHelper::filterCloneRegions(*layer, ICloneRegion::Clone, true, true)) {
        if (!region->alphaInTile(tile, layer, pipe))
            continue;
        // One buffer serves the whole loop, so the alpha of the region before must be gone when
        // the next is drawn.
        alpha->clear(0, 0, 0);
        cloneRegion(pipe, tile, rect, region, alpha.get(), layer);
    }
}

void CloneLayerFilter::cloneRegion(const PipeSettings& pipe, StackTile& tile, TileProcessingRect& rect,
                                   SettingsRegion* region, BImage* alpha, SettingsLayer* layer) const
{
    // A status other than Done is thrown on unchanged, which leaves run() before the remaining
    // regions are blended.
    const TMReturnStatus status = region->renderAlpha(tile, alpha, pipe, false, layer);
    if (status.status != TMReturnStatus::Done) {
        qDebug() << "Throwing from CloneLayerFilter::cloneRegion - Region asset wasn't ready. :-(";
        throw status;
    }
    TileStack* stack = tile.stackPointer();
    const QSize in = stack->sizeAt(step() - 1);
    const int W = in.width(), H = in.height();
    const QRect src = calculateROI(pipe, tile, dynamic_cast<ICloneRegion*>(region));
    const QRect dst = calculateROI(pipe, tile, nullptr);
    const int rows = std::min(dst.height(), src.height()), cols = std::min(dst.width(), src.width());
    if (dst.height() <= 0)
        return;
    BImage* out = tile.image();
    const size_t oRow = size_t(out->rowWords()), oPlane = size_t(out->planeWords());
    const size_t aRow = size_t(alpha->rowWords());
    for (int j = 0; j < rows; ++j) {
        const int sy = qBound(0, src.top() + j, H - 1);
        // The source tile is kept while sx stays within tx0 and tx1, so the lookup happens at tile
        // borders and not at each pixel. It starts empty on each row because sy may have passed
        // into another tile.
        AssetPtr<StackTile> st;
        BImage* simg = nullptr;
        int tx0 = 0, tx1 = -1;
        uint16_t* o = out->data16 + size_t(j) * oRow;
        const uint16_t* a = alpha->data16 + size_t(j) * aRow;
        for (int i = 0; i < cols; ++i) {
            const uint32_t av = a[i];
            const int sx = qBound(0, src.left() + i, W - 1);
            if (!simg || sx < tx0 || sx >= tx1) {
                st = rect.tileAtXY(sx, sy);
                simg = st.isNull() ? nullptr : st->image();
                if (simg) {
                    tx0 = st->x();
                    tx1 = st->x() + simg->width;
                }
            }
            // A source outside the tiles the run holds leaves the destination pixel.
            if (av == 0 || !simg || sy < st->y() || sy >= st->y() + simg->height)
                continue;
            // Image data begins with the padding, so the pad is added to the position within the
            // tile: sx 600 in a tile at 512 with a pad of 8 is word 96 of its row.
            const size_t sOff = size_t(sy - st->y() + simg->padLines) * simg->rowWords() + size_t(sx - tx0 + simg->padWidth);
            const size_t sPlane = size_t(simg->planeWords());
            for (int c = 0; c < 3; ++c) {
                uint16_t& d = o[c * oPlane + i];
                const uint32_t s = simg->data16[c * sPlane + sOff];
                // The weights add up to 65535, so the sum stays below 2^32 and fits the unsigned
                // type. With av 32768, d 10000 and s 20000 it is 983030000, and the shift
                // truncates that to 14999.
                d = uint16_t(((65535u - av) * d + av * s) >> 16);
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

// The filter is handed out as a raw pointer; nothing here keeps or deletes it.
PipeFilter* PipeFilterFactories::createCloneLayerFilter() { return new CloneLayerFilter; }
