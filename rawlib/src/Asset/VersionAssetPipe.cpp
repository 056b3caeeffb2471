// Stand-ins for what the processing pipe asks of a version, until the version's settings model
// (issue 33: the render snapshot) and the image master and version assets (issue 48: reader
// name, camera reader asset and the version's tile stacks) bring them. Without them a stack
// renders with empty settings as a camera raw image.
#include "VersionAsset.h"

#include "TileStack.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK ProcessingSettings* VersionAsset::processingSettingsAcquire() { return nullptr; }

LMV_WEAK void VersionAsset::processingSettingsRelease(ProcessingSettings*) {}

LMV_WEAK BString VersionAsset::readerName() { return BString(); }

LMV_WEAK BaseAssetPtr VersionAsset::cameraReaderAsset() { return BaseAssetPtr(); }

LMV_WEAK AssetPtr<TileStack> VersionAsset::tileStack(int, bool) { return AssetPtr<TileStack>(); }
