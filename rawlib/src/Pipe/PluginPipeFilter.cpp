/*
 * Adapts plug-in filters to the pipe's filter interface, one adapter working per tile and the
 * other per tile and settings layer. Queries reach the plug-in with views of the settings in place
 * of the library's own objects. pluginPrerequisites() turns the dependencies it names into assets.
 * Both run methods first wait for the tile's prerequisites, which may leave by an exception, and
 * only then prepare the image and call the plug-in with a settings view built over those
 * prerequisites.
 */
#include "Pipe/PluginPipeFilter.h"

#include "Utilities/BError.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Asset/PluginDataAsset.h"
#include "Plugins/kit/PluginFilter_0.h"
#include "Plugins/PluginImageSettingsImpl.h"
#include "Plugins/PluginOptionListImpl.h"
#include "Plugins/PluginPipeSettingsImpl.h"
#include "Plugins/PluginTileImpl.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

namespace {
const QString kSource = QStringLiteral("src/Pipe/PluginPipeFilter");

const PluginImageSettings_0& viewOf(const ProcessingSettings& ps)
{
    return *ps.proxy();
}

// The view is deleted with the settings, so the reference must not outlive them.
const PluginPipeSettings_0& viewOf(const PipeSettings& pipe)
{
    return *pipe.proxy();
}

// Marks each prerequisite used and has it scheduled; yields to the scheduler while one is not
// ready (nothing of the tile has changed by then).
void waitForAll(const QList<BaseAssetPtr>& prerequisites, AutoUser& users)
{
    for (const BaseAssetPtr& p : prerequisites) {
        if (p.isNull())
            continue;
        // The use is recorded before validity is tested, so assets that are already valid are
        // recorded as well.
        users.record(p.asset());
        if (p->valid())
            continue;
        // The list comes back locked. The asset may have become valid between the first test and
        // that lock, so it is tested again: if it is still not ready the list goes with the
        // exception, otherwise the lock is released here and the loop goes on.
        TMWaitList* list = p->waitRedispatch();
        if (!p->valid())
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        list->lock()->unlock();
    }
}
} // namespace

// Keeps tiles and data wrappers in the order given and adds each distinct stack once at the end,
// so two tiles of one stack give tile, tile, stack. Dependencies of other kinds, and data objects
// without a wrapper, are left out.
QList<BaseAssetPtr> pluginPrerequisites(const QList<PluginDependency*>& dependencies, StackTile& tile)
{
    QList<BaseAssetPtr> result;
    QList<BaseAssetPtr> stacks;
    AssetPtr<PluginDataAsset> data;
    bool dataLooked = false;
    for (PluginDependency* d : dependencies) {
        if (auto* t = dynamic_cast<PluginTileImpl*>(d)) {
            result.append(BaseAssetPtr(t->tile()));
            BaseAssetPtr stack(t->tile()->stackPointer());
            if (!stack.isNull() && !stacks.contains(stack))
                stacks.append(stack);
        } else if (auto* object = dynamic_cast<PluginData_0*>(d)) {
            // The lookup happens at most once, at the first data object. A failed one is
            // remembered too, so later data objects find data still null and add nothing.
            if (!dataLooked) {
                dataLooked = true;
                TileStack* own = tile.stackPointer();
                if (own && !own->version().isNull())
                    data = AssetPtr<PluginDataAsset>(AssetRef(own->version()->pluginData()));
            }
            AssetPtr<PluginDataWrapperAsset> w = data.isNull() ? AssetPtr<PluginDataWrapperAsset>()
                                                               : data->wrapper(object);
            if (!w.isNull())
                result.append(w);
        }
    }
    result.append(stacks);
    return result;
}

// ---- per tile ----

QString PluginPipeFilter::name() const
{
    return m_filter.name();
}

bool PluginPipeFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_filter.needsToRun(viewOf(ps), viewOf(pipe));
}

bool PluginPipeFilter::isSlow(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_filter.isSlow(viewOf(ps), viewOf(pipe));
}

bool PluginPipeFilter::isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_filter.isLargeRadius(viewOf(ps), viewOf(pipe));
}

bool PluginPipeFilter::isPixelSource(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_filter.isPixelSource(viewOf(ps), viewOf(pipe));
}

QSize PluginPipeFilter::size(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    return m_filter.size(viewOf(ps), viewOf(pipe), in);
}

QTransform PluginPipeFilter::transform(const ProcessingSettings& ps, const PipeSettings& pipe, const QSize& in)
{
    return m_filter.transform(viewOf(ps), viewOf(pipe), in);
}

QList<BaseAssetPtr> PluginPipeFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                    StackTile& tile)
{
    ThreadSharedAutoUser shared; // what the plug-in touches stays alive until it is turned into assets
    return pluginPrerequisites(m_filter.prerequisites(viewOf(ps), viewOf(pipe), *tile.proxy()), tile);
}

void PluginPipeFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    AutoUser users;
    // One copy of the list serves the wait, the mapper and the view, so all three work on the same
    // assets.
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    waitForAll(pre, users);
    TileMapper mapper(pre, pipe.mip());
    PluginPipeSettingsTileMapper view(&pipe, mapper, pre);
    tile.ensureImageValid(1, pipe, 3, 2, true);
    m_filter.run(viewOf(ps), view, *tile.proxy());
    // The view is asked only after the plug-in has returned. A true answer ends the run in a
    // StaleTileList error, even though the plug-in itself raised none.
    if (view.rerun())
        throw BError(QStringLiteral("Old tile list"), IBError::StaleTileList, kSource, 97);
}

// ---- per tile and layer ----

QString PluginPipeLayerFilter::name() const
{
    return m_filter.name();
}

bool PluginPipeLayerFilter::isSlow(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_filter.isSlow(viewOf(ps), viewOf(pipe));
}

bool PluginPipeLayerFilter::isLargeRadius(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    return m_filter.isLargeRadius(viewOf(ps), viewOf(pipe));
}

QList<BaseAssetPtr> PluginPipeLayerFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                         StackTile& tile)
{
    // The layers' own assets (their regions' alpha sources) stay, so the alpha images can be made.
    QList<BaseAssetPtr> result = LayerFilter::prerequisites(ps, pipe, tile);
    ThreadSharedAutoUser shared;
    result += pluginPrerequisites(m_filter.prerequisites(viewOf(ps), viewOf(pipe), *tile.proxy()), tile);
    return result;
}

bool PluginPipeLayerFilter::needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                                            SettingsLayer* layer) const
{
    // Without options there is nothing to show the plug-in, so the layer does not run. runLayer()
    // treats the same case as an error, because it needs the options' proxy.
    if (!layer || !layer->options)
        return false;
    return m_filter.needsToRun(viewOf(ps), viewOf(pipe), *layer->options->proxy());
}

void PluginPipeLayerFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                     SettingsLayer* layer) const
{
    if (!layer || !layer->options)
        throw BError(QStringLiteral("PluginPipeLayerFilter - settings layer is NULL"), IBError::NullSettingsLayer,
                     kSource, __LINE__);
    AutoUser users;
    const QList<BaseAssetPtr> pre = tile.prerequisites();
    waitForAll(pre, users);
    TileMapper mapper(pre, pipe.mip());
    PluginPipeSettingsTileMapper view(&pipe, mapper, pre);
    tile.ensureImageValid(1, pipe, 3, 2, true);
    // Set before the call because the plug-in may clear it. If it does, usesTempImage ends up
    // false below; if it leaves the flag alone, usesTempImage becomes true and the layer still has
    // to be blended.
    tile.needsBlending = true;
    m_filter.run(viewOf(ps), view, *tile.proxy(), *layer->options->proxy(), layer->layerPos);
    // The plug-in clears the flag when it blended the layer itself.
    tile.usesTempImage = tile.needsBlending;
}
