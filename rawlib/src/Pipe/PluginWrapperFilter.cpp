/*
 * Turns a settings layer's pass through the pipe into a call of a plug-in routine, with the
 * arguments packed into one BPluginPipeData record. The constructor queries the plug-in with an
 * empty record to learn whether it wants the main layer's image; needsToRunLayer() queries again
 * with the layer filled in, and runLayer() looks up the routine for the stage and calls it. The
 * record is a local holding plain pointers to the tile, images and options, so it is good for that
 * one call.
 */
#include "Pipe/PluginWrapperFilter.h"

#include "Utilities/BError.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Plugins/Plugin.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/RgbToLabFilter.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>

#include <cstring>

namespace {
const QString kSource = QStringLiteral("src/Pipe/PluginWrapperFilter");

// Fields that a caller leaves out reach the plug-in as 0 or null, so each record is cleared before
// it is filled.
void zero(BPluginPipeData& d) { std::memset(static_cast<void*>(&d), 0, sizeof d); }

void* mainOptionsOf(const ProcessingSettings& ps)
{
    // Layer 0 supplies the main options; value() gives null for an empty layer list.
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return main ? static_cast<void*>(main->options) : nullptr;
}
} // namespace

PluginWrapperFilter::PluginWrapperFilter(Plugin* plugin, int stage) : m_plugin(plugin), m_stage(stage)
{
    if (m_plugin && m_plugin->stageQuery) {
        BPluginPipeData d;
        zero(d);
        int wants = 0;
        m_plugin->stageQuery(&m_plugin->data, &d, &wants);
        m_wantsMainLayerCopy = wants != 0;
    }
}

QString PluginWrapperFilter::name() const
{
    return (m_plugin ? m_plugin->name() : QString()) + QLatin1Char(':') + QString::number(m_stage);
}

bool PluginWrapperFilter::needsToRunLayer(const ProcessingSettings& ps, const PipeSettings& pipe,
                                          SettingsLayer* layer) const
{
    if (!layer)
        return false;
    BPluginPipeData d;
    zero(d);
    d.mainOptions = mainOptionsOf(ps);
    d.layerOptions = layer->options;
    d.layerPosition = layer->layerPos;
    d.layerCount = ps.layers.size();
    d.mip = pipe.mip();
    d.crop = pipe.crop() ? 1 : 0;
    if (!m_plugin || !m_plugin->stageQuery)
        return false;
    int wants = 0;
    return m_plugin->stageQuery(&m_plugin->data, &d, &wants);
}

void PluginWrapperFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                   SettingsLayer* layer) const
{
    RgbToLabFilter::checkTileFormat(tile, pipe);
    // A stage with no entry gives null, as does a null plug-in, so past the next test m_plugin is
    // known to be set.
    PluginPipeRoutine routine = m_plugin ? m_plugin->pipeRoutines.value(m_stage, nullptr) : nullptr;
    if (!routine)
        throw BError(QCoreApplication::translate("PluginWrapperFilter", "The plugin doesn't have a function for this stage"),
                     IBError::Unspecified, kSource, __LINE__);
    if (!layer)
        throw BError(QCoreApplication::translate("PluginWrapperFilter", "PluginWrapperFilter - settings layer is NULL"),
                     IBError::NullSettingsLayer, kSource, __LINE__);
    BPluginPipeData d;
    zero(d);
    d.layerPosition = layer->layerPos;
    d.layerCount = ps.layers.size();
    d.layerOptions = layer->options;
    d.mainOptions = mainOptionsOf(ps);
    d.stage = m_stage;
    d.mip = pipe.mip();
    // The full-resolution size entering this step. The tile's own stack is that stack when it
    // renders at mip 0 with the same crop flag; otherwise the version's.
    TileStack* own = tile.stackPointer();
    // Keeps the version's stack alive while the raw pointer below refers to it.
    AssetPtr<TileStack> held;
    TileStack* sizes = nullptr;
    if (own && own->mip() == 0 && own->pipeSettings().crop() == pipe.crop()) {
        sizes = own;
    } else if (!pipe.version().isNull()) {
        AssetPtr<VersionAsset> version = pipe.version();
        held = version->tileStack(0, pipe.crop());
        sizes = held.isNull() ? nullptr : held.get();
    }
    // Sizes are those leaving a step, so the input of step 3 is sizeAt(2); step 0 has no input,
    // and width and height stay 0.
    if (sizes && step() >= 1) {
        const QSize in = sizes->sizeAt(step() - 1);
        d.width = in.width();
        d.height = in.height();
    }
    d.tile = &tile;
    d.alphaImage = tile.alphaImage(layer->layerPos);
    d.tempImage = tile.tempImage();
    d.crop = pipe.crop() ? 1 : 0;
    if (m_wantsMainLayerCopy && needsOriginalImage(ps, tile))
        d.mainLayerImage = tile.mainLayerImage();
    routine(&m_plugin->data, &d);
    // Read back from the record after the call; a later layer on the same tile overwrites it.
    tile.usesTempImage = d.usesTempImage != 0;
}
