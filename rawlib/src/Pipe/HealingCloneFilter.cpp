/*
 * Paints healed blemish regions into the tiles of one pipeline step. prerequisites() gives the
 * stack its renderer, lists it first and adds the input tiles that the tile and the regions'
 * source areas need. run() then copies the input tile and passes the regions that touch the tile
 * to renderRegion(), in order. The healing is computed per stack, not per tile: tiles share the
 * renderer's results and look them up by region id. The renderer must exist and be valid before a
 * region is painted; otherwise painting throws.
 */
#include "Pipe/HealingCloneFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Regions/CloneRegion.h"
#include "Pipe/HealingCloneRenderer.h"
#include "Pipe/LayerFilter.h"
#include "Pipe/LayerHelper.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/HealingCloneFilter");

int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }

// Null when the stack has no such child yet and also when the child has another type. invalidate()
// then has nothing to do, while renderRegion() treats it as an error.
HealingCloneRenderer* rendererOf(TileStack& stack)
{
    return dynamic_cast<HealingCloneRenderer*>(stack.childAsset(HealingCloneFilter::rendererKey()).asset());
}
} // namespace

HealingCloneFilter::~HealingCloneFilter() = default;

const QString& HealingCloneFilter::rendererKey()
{
    static const QString s_key = QStringLiteral("HealingCloneRenderer");
    return s_key;
}

// prerequisites() and run() both begin with this test, so a tile for which no renderer was
// requested does not look for one later.
bool HealingCloneFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    SettingsLayer* layer = LayerHelper::healCloneLayer(ps);
    return layer && !layer->isTransparent() && LayerHelper::containsCloneRegions(layer, ICloneRegion::Blemish, true);
}

// A region may take its pixels from far outside the tile, so the step counts as large-radius
// whenever it runs at all.
bool HealingCloneFilter::isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return needsToRun(ps, pipe);
}

void HealingCloneFilter::invalidate(const ProcessingSettings&, const PipeSettings&, TileStack& stack)
{
    if (HealingCloneRenderer* r = rendererOf(stack))
        r->invalidate();
}

QRect HealingCloneFilter::calculateROI(const PipeSettings& pipe, StackTile& tile, ICloneRegion* region) const
{
    const int p = pipe.tilePad();
    const QRect grown = QRect(QPoint(tile.x(), tile.y()), tile.activeSize()).adjusted(-p, -p, p, p);
    // Without a region there is no offset to follow, and the padded tile area itself is the
    // answer.
    if (!region)
        return grown;
    // Offsets are in full-size pixels, so they shrink by 2^mip. At mip 2 an offset of 10 becomes
    // 2.5, and a left edge of 98 moves to 100.5, rounded up to 101. The renderer rounds its own
    // level offset the same way (2.5 to 3, 98 + 3 = 101), so both address the same source pixels.
    const double f = std::ldexp(1.0, pipe.mip());
    const QPoint off = region->offset();
    const QRectF moved = QTransform::fromTranslate(off.x() / f, off.y() / f).mapRect(QRectF(grown));
    // Only the corner is rounded; the size comes from the unmoved rectangle, so rounding cannot
    // make the area a pixel wider or narrower.
    return QRect(roundHalfUp(moved.left()), roundHalfUp(moved.top()), grown.width(), grown.height());
}

void HealingCloneFilter::addDependentTiles(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                           QList<BaseAssetPtr>& list) const
{
    SettingsLayer* layer = LayerHelper::healCloneLayer(ps);
    TileStack* stack = tile.stackPointer();
    if (ps.layers.size() <= 1 || !layer || layer->isTransparent() || !stack)
        return;
    for (SettingsRegion* region : LayerHelper::filterCloneRegions(*layer, ICloneRegion::Blemish, true, true)) {
        if (!region->alphaInTile(tile, layer, pipe))
            continue;
        // The tile's own stack: the renderer and the run read the input of this stack.
        const QRect roi = calculateROI(pipe, tile, dynamic_cast<ICloneRegion*>(region));
        // The tiles of the step before this one: the renderer gathers its source pixels from that
        // step.
        for (const AssetPtr<StackTile>& t : stack->tilesIn(roi, step() - 1))
            list.append(t);
        list.append(region->dependencies(pipe.version(), tile));
    }
}

QList<BaseAssetPtr> HealingCloneFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                      StackTile& tile)
{
    QList<BaseAssetPtr> out;
    TileStack* stack = tile.stackPointer();
    if (!needsToRun(ps, pipe) || !stack)
        return out;
    BaseAssetPtr renderer;
    {
        // One renderer per stack, however many tiles ask at once.
        QMutexLocker lock(stack->waitList()->lock());
        renderer = stack->childAsset(rendererKey());
        // Lookup and insertion share one lock. Were the lock dropped between them, two tiles could
        // each add a renderer.
        if (!dynamic_cast<HealingCloneRenderer*>(renderer.asset())) {
            stack->addChildAsset(rendererKey(), BaseAssetPtr(new HealingCloneRenderer(tile.stack())));
            renderer = stack->childAsset(rendererKey());
        }
    }
    addDependentTiles(ps, pipe, tile, out);
    // The tile's own input is needed even if no region touches the tile, because run() starts by
    // copying it. It is added only if a region has not listed it already.
    const BaseAssetPtr input(stack->tileAtXY(tile.x(), tile.y(), step() - 1));
    if (input.asset() && !out.contains(input))
        out.append(input);
    out.prepend(renderer);
    return out;
}

void HealingCloneFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    if (!needsToRun(ps, pipe))
        return;
    tile.ensureImageValid(1, pipe, 3, 2, true);
    BImage* out = tile.image();
    if (!out)
        throw BError(QCoreApplication::translate("HealingCloneFilter", "Tile image is NULL"), IBError::NullImage,
                     kSource, __LINE__);
    SettingsLayer* layer = LayerHelper::healCloneLayer(ps);
    if (!layer)
        throw BError(QCoreApplication::translate("HealingCloneFilter", "NULL Layer"), IBError::NullSettingsLayer,
                     kSource, __LINE__);
    TileStack* stack = tile.stackPointer();
    AutoUser users;
    // The input is looked up again by column and row, and waited for before its pixels are read.
    AssetPtr<StackTile> input = stack->tileAt(tile.column(), tile.row(), step() - 1);
    LayerFilter::waitValid(input.get(), users);
    if (!input.isNull() && input.get() != &tile && input->image())
        out->copy(input->image());
    // The renderer is among these prerequisites, and renderOn() throws if it is not valid by the
    // time the regions are painted.
    for (const BaseAssetPtr& p : tile.prerequisites())
        LayerFilter::waitValid(p.asset(), users);
    // Allocated by the first region that needs blending, then reused by the later ones of this
    // tile.
    std::unique_ptr<BImage> alpha;
    for (SettingsRegion* region : LayerHelper::filterOrderedCloneRegions(*layer, ICloneRegion::Blemish, true, true))
        if (region->alphaInTile(tile, layer, pipe))
            renderRegion(tile, pipe, region, alpha, layer);
}

void HealingCloneFilter::renderRegion(StackTile& tile, const PipeSettings& pipe, SettingsRegion* region,
                                      std::unique_ptr<BImage>& alpha, SettingsLayer* layer) const
{
    HealingCloneRenderer* renderer = rendererOf(*tile.stackPointer());
    if (!renderer)
        throw BError(QStringLiteral("Renderer image is not valid!"), IBError::InvalidTile, kSource, __LINE__);
    const int p = pipe.tilePad();
    const QSize a = tile.activeSize();
    const QRect R = QRect(QPoint(tile.x(), tile.y()), a).adjusted(-p, -p, p, p);
    BImage* img = tile.image();
    // With no feather and an opaque layer there is nothing to blend: the healed pixels replace the
    // tile's directly, and neither an alpha buffer nor a copy is made.
    if (!region->hasFeather() && layer->isOpaque()) {
        renderer->renderOn(img, R, region->regionid);
        return;
    }
    if (!alpha) {
        const QSize ts = pipe.tileSize();
        alpha.reset(new BImage(1, ts.width(), ts.height(), 1, 2, false, p));
    }
    // The buffer may still hold the alpha of the region before.
    alpha->clear(0, 0, 0);
    TMReturnStatus status(TMReturnStatus::Done, nullptr);
    try {
        status = region->renderAlpha(tile, alpha.get(), pipe, false, layer);
    } catch (TMReturnStatus& waiting) {
        status = waiting; // a shape region throws while its alpha image computes
    }
    if (status.status != TMReturnStatus::Done) {
        qDebug() << "Throwing from HealingCloneFilter::cloneRegion - Region asset wasn't ready. :-(";
        // Nothing of this region has been painted yet, and the next run() copies the input afresh,
        // so regions painted before the throw are not applied twice.
        throw status;
    }
    // renderOn() overwrites whatever its mask covers, so it paints into a copy; the tile's image
    // keeps the values from before this region for the blend.
    std::unique_ptr<BImage> copy(BImage::createCopy(img));
    renderer->renderOn(copy.get(), R, region->regionid);
    const size_t plane = size_t(img->planeWords()), row = size_t(img->rowWords());
    const size_t cPlane = size_t(copy->planeWords()), cRow = size_t(copy->rowWords());
    const size_t aRow = size_t(alpha->rowWords()), aStep = size_t(alpha->nextPixel16);
    // Indices count from the padded corner in all three images, so the pad is blended as well.
    for (int j = 0; j < R.height(); ++j) {
        const uint16_t* av = alpha->data16 + size_t(j) * aRow;
        for (int i = 0; i < R.width(); ++i) {
            const uint32_t al = av[size_t(i) * aStep];
            // Skipping keeps the pixel exact. The weights add up to 65535 but the shift divides by
            // 65536, so the formula would turn a value of 1000 into 65535000 >> 16 = 999.
            if (al == 0)
                continue;
            for (int c = 0; c < 3; ++c) {
                uint16_t& d = img->data16[size_t(c) * plane + size_t(j) * row + size_t(i)];
                const uint32_t s = copy->data16[size_t(c) * cPlane + size_t(j) * cRow + size_t(i)];
                // The sum fits in 32 unsigned bits: at its largest it is 65535 * 65535 =
                // 4294836225, below 2^32.
                d = uint16_t(((65535u - al) * d + al * s) >> 16);
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createHealingCloneFilter() { return new HealingCloneFilter; }
