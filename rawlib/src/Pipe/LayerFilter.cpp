/*
 * Runs a per-layer filter on a tile and keeps its progress on the tile, so that an interrupted run
 * can be called again. prerequisites() gathers what the layers need and creates the alpha images;
 * run() waits for those assets, draws the regions into the alpha images, then calls runLayer() for
 * the layers that apply and blends in their temp results. The tile's alphaState moves from 0
 * (nothing allocated) through 1 (allocated) to 2 (drawn). A wait or pause leaves run() as a thrown
 * TMReturnStatus, so the steps before it must bear being repeated.
 */
#include "Pipe/LayerFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/LayerFilter");

[[noreturn]] void nullLayer(int line)
{
    throw BError(QStringLiteral("Layer is NULL"), IBError::NullSettingsLayer, kSource, line);
}
[[noreturn]] void nullRegion(int line)
{
    throw BError(QStringLiteral("Region is NULL"), IBError::NullRegion, kSource, line);
}

bool hasAlphaSlot(int position) { return position >= 0 && position < StackTile::kAlphaSlots; }

// The tile's image at the same cell one running step earlier, waited for like any asset.
BImage* previousStepImage(const PipeFilter& filter, StackTile& tile, AutoUser& users)
{
    TileStack* stack = tile.stackPointer();
    if (!stack)
        return nullptr;
    const int prev = stack->runningStep(filter.step() - 1);
    if (prev < 0)
        return nullptr;
    AssetPtr<StackTile> t = stack->tileAt(tile.column(), tile.row(), prev);
    if (t.isNull())
        return nullptr;
    LayerFilter::waitValid(t.get(), users);
    return t->image();
}
} // namespace

LayerFilter::~LayerFilter() = default;

QList<BaseAssetPtr> LayerFilter::prerequisitesForLayer(const ProcessingSettings&, const PipeSettings&, StackTile&,
                                                       SettingsLayer*)
{
    return {};
}

bool LayerFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    if (ps.layers.isEmpty() || !ps.layers.contains(0))
        return false;
    // Without a main layer that has options the filter doesn't run, whatever the adjustment layers
    // hold.
    SettingsLayer* main = ps.layers.value(0);
    if (!main || !main->options)
        return false;
    bool any = false;
    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it)
        any = needsToRunLayer(ps, pipe, it.value()) || any; // every layer is asked
    return any;
}

QList<BaseAssetPtr> LayerFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                               StackTile& tile)
{
    QList<BaseAssetPtr> list;
    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it)
        if (needsToRunLayer(ps, pipe, it.value()))
            list += prerequisitesForLayer(ps, pipe, tile, it.value());
    if (tile.alphaState == 0) {
        allocateAlphaImages(ps, pipe, tile);
        tile.alphaState = 1;
        addLayerAssets(ps, pipe, tile, list);
    } else if (tile.alphaState == 1) {
        addLayerAssets(ps, pipe, tile, list);
    }
    return list;
}

uint16_t LayerFilter::opacityFill(const SettingsLayer* layer)
{
    if (!layer || !layer->options)
        return 65535;
    bool isSet = false;
    const double opacity = layer->options->getDouble(OptionId::kLayerOpacity, 0, isSet);
    if (!isSet)
        return 65535;
    // A damaged packet can hold any value: limit instead of letting the 16-bit store wrap.
    const double v = opacity * 65535.0;
    // Written as a negation so that NaN, for which the comparison is false, also ends at 0. An
    // opacity of 0.5 gives 32767.5 and is cut to 32767; 1.2 is held at 65535.
    if (!(v > 0.0))
        return 0;
    if (v >= 65535.0)
        return 65535;
    return uint16_t(std::trunc(v));
}

BImage* LayerFilter::newAlphaImage(const PipeSettings& pipe, uint16_t fill)
{
    auto* alpha = new BImage(1, pipe.tileSize().width(), pipe.tileSize().height(), 1, 2, false, pipe.tilePad());
    alpha->clear(fill, fill, fill);
    return alpha;
}

// Gives a layer an alpha image only if it can affect this tile. run() skips an adjustment layer
// whose image is missing, so tiles it doesn't reach cost no blending.
void LayerFilter::allocateAlphaImages(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    if (ps.layers.size() < 2)
        return;
    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it) {
        if (it.key() == 0)
            continue;
        SettingsLayer* layer = it.value();
        if (!layer)
            nullLayer(__LINE__);
        if (!layer->options || !layer->enabled() || !hasAlphaSlot(layer->layerPos))
            continue;
        const bool invert = layer->options->getBool(QStringLiteral("invertRegions"));
        (void)OptionId::kInvertRegions;
        const uint16_t fill = opacityFill(layer);
        bool full = invert;
        // A layer with no regions applies to the whole tile, so its image is filled with the
        // opacity and needs no drawing.
        if (!invert && layer->regions.isEmpty()) {
            full = true;
            if (!tile.alphaImage(layer->layerPos))
                tile.setAlphaImage(layer->layerPos, newAlphaImage(pipe, fill));
        }
        for (SettingsRegion* region : qAsConst(layer->regions)) {
            if (!region)
                nullRegion(__LINE__);
            // An inverted layer starts from its opacity everywhere, a normal one from 0. The first
            // region that reaches the tile creates the image, and later ones share it.
            if (region->alphaInTile(tile, layer, pipe) && !tile.alphaImage(layer->layerPos))
                tile.setAlphaImage(layer->layerPos, newAlphaImage(pipe, full ? fill : 0));
        }
    }
}

// Draws the regions one after another, in stacking order, into their layer's alpha image. It may
// throw between regions; the finished ones are listed in renderedRegions and aren't drawn twice
// when run() is called again.
void LayerFilter::renderAlphaImages(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    if (ps.layers.size() < 2)
        return;
    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it) {
        if (it.key() == 0)
            continue;
        SettingsLayer* layer = it.value();
        if (!layer)
            nullLayer(__LINE__);
        if (!layer->options || !layer->enabled())
            continue;
        const bool invert = layer->options->getBool(QStringLiteral("invertRegions")) || layer->regions.isEmpty();
        // Read only: the layer is shared by every tile's thread, and a non-const walk would
        // detach the implicitly shared map under the others.
        for (SettingsRegion* region : qAsConst(layer->regionsByPosition)) {
            if (!region)
                nullRegion(__LINE__);
            if (!region->alphaInTile(tile, layer, pipe))
                continue;
            // The layer id is part of the key because two layers can hold regions at the same
            // position.
            const QPair<int, int> key(layer->layerId, region->regionpos);
            if (tile.renderedRegions.contains(key))
                continue;
            BImage* alpha = tile.alphaImage(layer->layerPos);
            if (!alpha) {
                // The region reaches the tile but has no image to draw into. Going back to state 0
                // makes the next run() allocate before it draws, and the thrown Yield ends this
                // one.
                tile.alphaState = 0;
                throw TMReturnStatus(TMReturnStatus::Yield, nullptr);
            }
            // These uses are kept on the tile, not in a local AutoUser, so they outlast a throw
            // from this function and are dropped once the region is drawn.
            if (!pipe.version().isNull())
                for (const BaseAssetPtr& dep : region->dependencies(pipe.version(), tile))
                    if (Asset* a = dep.asset())
                        tile.regionUsers.record(a);
            const TMReturnStatus status = region->renderAlpha(tile, alpha, pipe, invert, layer);
            if (status.status != TMReturnStatus::Done)
                throw status;
            tile.regionUsers.clear();
            tile.renderedRegions.append(key);
        }
    }
}

// Adds nothing to the list in this base version; it only rejects null layers and null regions
// among the adjustment layers.
void LayerFilter::addLayerAssets(const ProcessingSettings& ps, const PipeSettings&, StackTile&, QList<BaseAssetPtr>&)
{
    if (ps.layers.size() < 2)
        return;
    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it) {
        if (it.key() == 0)
            continue;
        if (!it.value())
            nullLayer(__LINE__);
        for (SettingsRegion* region : qAsConst(it.value()->regions))
            if (!region)
                nullRegion(__LINE__);
    }
}

// The copy is made only if the subclass asks for it and an enabled adjustment layer has an alpha
// image on this tile, so the alpha images must be allocated before this is called.
bool LayerFilter::needsOriginalImage(const ProcessingSettings& ps, const StackTile& tile) const
{
    if (!needsMainLayerCopy())
        return false;
    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it) {
        SettingsLayer* layer = it.value();
        if (!layer)
            nullLayer(__LINE__);
        if (layer->layerPos > 0 && tile.alphaImage(layer->layerPos) && layer->enabled())
            return true;
    }
    return false;
}

void LayerFilter::waitValid(Asset* asset, AutoUser& users)
{
    if (!asset)
        return;
    users.record(asset);
    if (asset->valid())
        return;
    TMWaitList* list = asset->waitRedispatch();
    // A second look after asking for the wait list: if the asset became valid in between, there is
    // nothing to wait for and the list's lock is released below. Otherwise the list travels with
    // the Blocked status.
    if (!asset->valid())
        throw TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
}

void LayerFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    tile.ensureImageValid(1, pipe, 3, 2, true);
    AutoUser users; // every use taken here is released on every way out
    if (!pipe.version().isNull())
        waitValid(pipe.version().get(), users);
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    for (const BaseAssetPtr& p : pre)
        waitValid(p.asset(), users);

    // Usually prerequisites() has allocated already; state 0 also turns up here after
    // renderAlphaImages() sent the tile back.
    if (tile.alphaState == 0) {
        allocateAlphaImages(ps, pipe, tile);
        tile.alphaState = 1;
    }
    if (tile.alphaState == 1) {
        renderAlphaImages(ps, pipe, tile);
        tile.alphaState = 2;
    }

    const bool largeRadius = isLargeRadius(ps, pipe);
    // Must come before the layers run, because the main layer overwrites the tile image in place
    // and the adjustment layers would then read its result.
    if (needsOriginalImage(ps, tile)) {
        BImage* source = largeRadius ? previousStepImage(*this, tile, users) : tile.image();
        if (source)
            tile.copyIntoMainLayerImage(source);
    }
    SettingsLayer* main = ps.layers.value(0);
    // With a large radius the input is the previous step's image, so if the main layer does no
    // work, those pixels are copied over to give the adjustment layers a base to blend onto.
    if (largeRadius && !needsToRunLayer(ps, pipe, main)) {
        if (BImage* source = previousStepImage(*this, tile, users))
            tile.image()->copy(source);
    }

    for (auto it = ps.layers.cbegin(); it != ps.layers.cend(); ++it) {
        SettingsLayer* layer = it.value();
        if (!layer)
            nullLayer(__LINE__);
        const bool placed =
            layer->layerPos <= 0 || (tile.alphaImage(layer->layerPos) != nullptr && layer->enabled());
        if (!placed || !needsToRunLayer(ps, pipe, layer))
            continue;
        // Cleared for each layer; a flag left from the layer before would blend that layer's temp
        // image a second time.
        tile.usesTempImage = false;
        runLayer(ps, pipe, tile, layer);
        if (it.key() != 0 && tile.usesTempImage)
            if (BImage* alpha = tile.alphaImage(layer->layerPos))
                doAlphaBlending(tile.image(), tile.tempImage(), alpha);
    }
}

void LayerFilter::doAlphaBlending(BImage* dst, const BImage* src, const BImage* alpha)
{
    if (!dst || !src || !alpha)
        throw BError(QStringLiteral("NULL image"), IBError::NullImage, kSource, __LINE__);
    // The size comes from dst alone, so src and alpha must be at least as large, padding included.
    const int rows = dst->height + 2 * dst->padLines;
    if (rows < 1)
        return;
    const int columns = dst->width + 2 * dst->padWidth;
    // Plane distances are stored in bytes but added to 16-bit indices, hence the halving.
    const size_t dOff = size_t(dst->planeBytes / 2), sOff = size_t(src->planeBytes / 2);
    for (int y = 0; y < rows; ++y) {
        uint16_t* d = reinterpret_cast<uint16_t*>(dst->data8 + size_t(y) * dst->rowBytes);
        const uint16_t* s = reinterpret_cast<const uint16_t*>(src->data8 + size_t(y) * src->rowBytes);
        const uint16_t* a = reinterpret_cast<const uint16_t*>(alpha->data8 + size_t(y) * alpha->rowBytes);
        for (int x = 0; x < columns; ++x) {
            const uint32_t av = a[size_t(x) * alpha->nextPixel16];
            if (av == 0)
                continue;
            const uint32_t inv = 65535u - av;
            const size_t di = size_t(x) * dst->nextPixel16, si = size_t(x) * src->nextPixel16;
            for (int c = 0; c < 3; ++c) {
                uint16_t& dv = d[di + c * dOff];
                // The sum can't pass 65535 × 65535, which still fits 32 bits. With alpha 32768,
                // dst 1000 and src 3000 it is 131071000, and the shift gives 1999.
                dv = uint16_t((inv * dv + av * s[si + c * sOff]) >> 16);
            }
        }
    }
}

void LayerFilter::blendImagesWithAlpha(BImage* dst, const BImage* src, const BImage* alpha)
{
    doAlphaBlending(dst, src, alpha);
}

void LayerFilter::doAlphaBlendingSIMD(BImage* dst, const BImage* src, const BImage* alpha)
{
    doAlphaBlending(dst, src, alpha);
}
