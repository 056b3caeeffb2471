// Stand-ins until the region classes arrive with the regions and masks work: no class is known
// yet, and no region caches anything.
#include "RegionFactory.h"

namespace RegionFactory {
__attribute__((weak)) SettingsRegion* createFromTypeWord(const QString&)
{
    return nullptr;
}

__attribute__((weak)) void resetShapeCache(SettingsRegion*) {}
}
