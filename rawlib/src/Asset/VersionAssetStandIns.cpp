// Stand-ins until the version and image master assets are complete: a settings change only
// marks the version for writing, and no version knows its image master.
#include "ImageMasterAsset.h"
#include "VersionAsset.h"

__attribute__((weak)) bool VersionAsset::settingsChanged(Settings*)
{
    setDirty(true);
    return true;
}

__attribute__((weak)) AssetPtr<ImageMasterAsset> VersionAsset::imageMaster() { return AssetPtr<ImageMasterAsset>(); }
