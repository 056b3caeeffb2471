/*
 * Finds the clone regions of one composition mode in the heal/clone layer, either as a yes/no
 * answer or as a list. Both ways share the test in matches(). A disabled layer counts as having
 * none whatever onlyEnabled says, since that flag concerns the regions alone. The returned
 * pointers are the layer's own regions, not copies.
 */
#include "Pipe/LayerHelper.h"

#include "Utilities/BError.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"

namespace LayerHelper {

namespace {
const char* const kSource = "src/Pipe/LayerHelper.cpp";

bool matches(SettingsRegion* region, ICloneRegion::eCompositionMode mode, bool onlyEnabled)
{
    if (onlyEnabled && !region->enabled())
        return false;
    // Regions of another kind fail the cast and never match.
    auto* clone = dynamic_cast<ICloneRegion*>(region);
    return clone && clone->compositionMode() == mode;
}

std::vector<SettingsRegion*> filter(const QMap<int, SettingsRegion*>& regions, bool layerEnabled,
                                    ICloneRegion::eCompositionMode mode, bool throwOnNull, bool onlyEnabled)
{
    std::vector<SettingsRegion*> out;
    // Returned before the walk, so a null entry in a disabled layer throws nothing even with
    // throwOnNull.
    if (!layerEnabled || regions.isEmpty())
        return out;
    // QMap iterates by ascending key, so the map passed in sets the order of the result: ids or
    // stacking positions.
    for (SettingsRegion* region : regions) {
        if (!region) {
            if (throwOnNull)
                throw BError(QStringLiteral("Region is NULL"), IBError::NullRegion, QString::fromLatin1(kSource), __LINE__);
            continue;
        }
        if (matches(region, mode, onlyEnabled))
            out.push_back(region);
    }
    return out;
}
}

SettingsLayer* healCloneLayer(const ProcessingSettings& settings)
{
    return settings.layers.value(Settings::kHealCloneLayerId, nullptr);
}

bool containsCloneRegions(SettingsLayer* layer, ICloneRegion::eCompositionMode mode, bool onlyEnabled)
{
    if (!layer || !layer->enabled() || layer->regions.isEmpty())
        return false;
    // Null entries are skipped without an error here, and the walk ends at the first match.
    for (SettingsRegion* region : qAsConst(layer->regions))
        if (region && matches(region, mode, onlyEnabled))
            return true;
    return false;
}

bool containsCloneRegions(const ProcessingSettings& settings, ICloneRegion::eCompositionMode mode, bool onlyEnabled)
{
    return containsCloneRegions(healCloneLayer(settings), mode, onlyEnabled);
}

std::vector<SettingsRegion*> filterCloneRegions(const SettingsLayer& layer, ICloneRegion::eCompositionMode mode,
                                                bool throwOnNull, bool onlyEnabled)
{
    return filter(layer.regions, layer.enabled(), mode, throwOnNull, onlyEnabled);
}

std::vector<SettingsRegion*> filterOrderedCloneRegions(SettingsLayer& layer, ICloneRegion::eCompositionMode mode,
                                                       bool throwOnNull, bool onlyEnabled)
{
    return filter(layer.regionsByPosition, layer.enabled(), mode, throwOnNull, onlyEnabled);
}

}
