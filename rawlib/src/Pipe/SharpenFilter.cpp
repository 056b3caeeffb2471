/*
 * Decides from a layer's options whether it is sharpened and with what amount and sensitivity,
 * then hands the tile to rgbSharpenSIMD. Both the switch and a non-zero amount are required.
 */
#include "Pipe/SharpenFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Settings/SettingsLayer.h"

namespace {
const QString kSource = QStringLiteral("src/Pipe/SharpenFilter");

bool switchedOn(const OptionList* o)
{
    bool found = false;
    // A switch the list does not hold counts as off, whatever default getBool might give.
    return o->contains(OptionId::kSharpenon, 0) && o->getBool(OptionId::kSharpenon, 0, found);
}
} // namespace

bool SharpenFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    if (!layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    if (!switchedOn(layer->options))
        return false;
    bool found = false;
    // Any non-zero amount counts, negative ones included.
    return layer->options->getInt(OptionId::kNewsharpen, 0, found) != 0;
}

void SharpenFilter::runLayer(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                             SettingsLayer* layer) const
{
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    const OptionList* o = layer->options;
    bool found = false;
    // An amount the list does not hold counts as none, although the catalogue's default is 100.
    const int amount = o->contains(OptionId::kNewsharpen, 0) ? o->getInt(OptionId::kNewsharpen, 0, found) : 0;
    const int sense = o->getInt(OptionId::kSharpensense, 0, found);
    // Tested again here, so a direct call with sharpening off or an amount of 0 leaves the tile as
    // it is.
    if (!switchedOn(o) || amount == 0)
        return;
    // The mip level goes along with the amount, and the last argument is true only for the main
    // layer, whose id is 0.
    rgbSharpenSIMD(tile, pipe.mip(), amount, sense, layer->layerId == 0);
}

PipeFilter* PipeFilterFactories::createSharpenFilter() { return new SharpenFilter; }
