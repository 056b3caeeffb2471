/*
 * Applies the main layer's raw exposure to the tile's image through Zizevadi. Both methods read
 * the options of layer key 0: needsToRun decides from the enable option and the exposure, and run
 * reads the exposure again before applying it. The enable option is tested in needsToRun alone, so
 * run relies on that decision having been made.
 */
#include "Pipe/EqualizerFilter_Builtin.h"

#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/Zizevadi.h"

#include <cmath>

namespace {

// Null covers a missing key, a null layer and a null option list, so callers test one pointer.
OptionList* mainOptions(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return ps.layers.contains(0) && main ? main->options : nullptr;
}

// The held exposure, or 0 when the list holds none (a NaN counts as not 0).
double heldExposure(const OptionList* o)
{
    if (!o->contains(OptionId::kRawExposure, 0))
        return 0.0;
    bool found = false;
    return o->getDouble(OptionId::kRawExposure, 0, found);
}
} // namespace

bool EqualizerFilter_Builtin::needsToRun(const ProcessingSettings& ps, const PipeSettings&)
{
    OptionList* o = mainOptions(ps);
    if (!o || !o->contains(OptionId::kEnableRawExposure, 0))
        return false;
    bool found = false;
    if (!o->getBool(OptionId::kEnableRawExposure, 0, found))
        return false;
    // A NaN passes this test, but run then leaves the tile unchanged.
    return heldExposure(o) != 0.0;
}

void EqualizerFilter_Builtin::run(const ProcessingSettings& ps, const PipeSettings&, StackTile& tile)
{
    OptionList* o = mainOptions(ps);
    // A tile that carries prerequisites is left as it is.
    if (!o || !tile.prerequisites().isEmpty())
        return;
    const double ev = heldExposure(o);
    // A NaN from a damaged packet would turn every sample into an undefined conversion.
    if (ev != 0.0 && !std::isnan(ev) && tile.image())
        Zizevadi::applyExposure(tile.image(), ev);
}

PipeFilter* PipeFilterFactories::createEqualizerFilter() { return new EqualizerFilter_Builtin; }
