// Stand-ins for the makers of a version's children until their classes arrive: plug-in data (issue 88).
// Each makes nothing.
#include "VersionChildFactories.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK Asset* makePluginDataAsset(const AssetPtr<VersionAsset>&) { return nullptr; }
LMV_WEAK void invalidatePluginData(Asset*, int) {}
