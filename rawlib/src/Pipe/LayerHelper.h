#pragma once
// How the pipe's heal, clone and blemish filters find the clone regions of the heal/clone layer.

#include "Regions/CloneRegion.h"

#include <vector>

class ProcessingSettings;
class SettingsLayer;
class SettingsRegion;

namespace LayerHelper {
// The layer with id 2147483647, or null.
SettingsLayer* healCloneLayer(const ProcessingSettings& settings);
bool containsCloneRegions(SettingsLayer* layer, ICloneRegion::eCompositionMode mode, bool onlyEnabled);
bool containsCloneRegions(const ProcessingSettings& settings, ICloneRegion::eCompositionMode mode, bool onlyEnabled);
// The matching regions by ascending id; a null entry is skipped, or a BError 1011 "Region is
// NULL" when `throwOnNull`.
std::vector<SettingsRegion*> filterCloneRegions(const SettingsLayer& layer, ICloneRegion::eCompositionMode mode,
                                                bool throwOnNull, bool onlyEnabled);
// The same in stacking order, lowest first.
std::vector<SettingsRegion*> filterOrderedCloneRegions(SettingsLayer& layer, ICloneRegion::eCompositionMode mode,
                                                       bool throwOnNull, bool onlyEnabled);
}
