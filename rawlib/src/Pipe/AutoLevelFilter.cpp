/*
 * Applies the version's auto-level histogram to a tile, using the shadow and highlight values of
 * layer 0. The layer's autolevel option decides whether the filter is needed, prerequisites
 * supplies the histogram, and run takes it back from the tile, waits for it and applies it to the
 * pixels in place.
 */
#include "Pipe/AutoLevelFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/HistogramAsset.h"
#include "Pipe/LayerFilter.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

namespace {
const QString kSource = QStringLiteral("src/Pipe/AutoLevelFilter");
} // namespace

bool AutoLevelFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    SettingsLayer* main = ps.layerByID(0);
    if (!main || !main->options)
        return false;
    bool found = false;
    return main->options->getBool(OptionId::kAutolevel, 0, found);
}

QList<BaseAssetPtr> AutoLevelFilter::prerequisites(const ProcessingSettings&, const PipeSettings&, StackTile& tile)
{
    AssetPtr<TileStack> stack = tile.stack();
    if (stack.isNull() || stack->version().isNull())
        return {};
    // A version without a histogram yields an empty list, which run later reports as
    // MissingStatistics.
    BaseAssetPtr histogram = stack->version()->autoLevelHistogram();
    if (!histogram.asset())
        return {};
    return {histogram};
}

void AutoLevelFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    BImage* img = tile.image();
    // A wrong tile format ends the process through qFatal, while the missing inputs below are
    // thrown as BError.
    if (!img || !img->isFormat(1, pipe.tileSize().width(), pipe.tileSize().height(), 3, 2, true, pipe.tilePad()))
        qFatal("Bad tile format");
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    // The cast gives null for an asset of another type, so that case and an empty list share one
    // error.
    auto* histogram = pre.isEmpty() ? nullptr : dynamic_cast<HistogramAsset*>(pre.first().asset());
    if (!histogram)
        throw BError(QStringLiteral("AutoLevelFilter has no histogram"), IBError::MissingStatistics, kSource,
                     __LINE__);
    // Declared at function level, users lasts until run returns and so spans both the wait and the
    // apply call.
    AutoUser users;
    LayerFilter::waitValid(histogram, users);
    SettingsLayer* main = ps.layerByID(0);
    if (!main)
        throw BError(QStringLiteral("AutoLevelFilter current settings layer is NULL"), IBError::NullSettingsLayer,
                     kSource, __LINE__);
    if (!main->options)
        throw BError(QStringLiteral("AutoLevelFilter current option list is NULL"), IBError::NullOptionList,
                     kSource, __LINE__);
    bool found = false;
    const float shadow = float(main->options->getDouble(OptionId::kShadowval, 0, found));
    const float highlight = float(main->options->getDouble(OptionId::kHighlightval, 0, found));
    const QSize active = tile.activeSize();
    const int border = pipe.tilePad();
    // The border lies on both sides of the active area: 200 active pixels with a pad of 8 make
    // 216.
    histogram->data().apply(img, QSize(active.width() + 2 * border, active.height() + 2 * border), shadow,
                            highlight);
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createAutoLevelFilter() { return new AutoLevelFilter; }
