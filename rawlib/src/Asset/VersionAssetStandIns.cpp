// Stand-ins for the makers of a version's children until their classes arrive: thumbnails and
// previews (issue 61), plug-in data and the healing renderer (issue 67), region images (issue 70).
// Each makes nothing.
#include "VersionChildFactories.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK Asset* makeVersionThumbAsset(const AssetPtr<VersionAsset>&) { return nullptr; }
LMV_WEAK Asset* makeVersionThumbJpegAsset(const AssetPtr<VersionAsset>&) { return nullptr; }
LMV_WEAK Asset* makeVersionPreviewAsset(const AssetPtr<VersionAsset>&) { return nullptr; }
LMV_WEAK Asset* makeVersionPreviewJpegAsset(const AssetPtr<VersionAsset>&) { return nullptr; }
LMV_WEAK void resetVersionPreview(Asset*) {}
LMV_WEAK void resetVersionThumb(Asset*, int) {}

LMV_WEAK Asset* makePluginDataAsset(const AssetPtr<VersionAsset>&) { return nullptr; }
LMV_WEAK void invalidatePluginData(Asset*, int) {}
LMV_WEAK Asset* makeRegionSourceImgAsset(CShapeRegion*, const AssetPtr<VersionAsset>&) { return nullptr; }

LMV_WEAK Asset* makeHealingRenderer(const AssetPtr<TileStack>&) { return nullptr; }
