#pragma once
// Takes a changed master out of its catalogue before its file is imported again: its versions'
// container references, the versions whose last reference goes (metadata links, rows, preview
// files), stacks left empty, its own rows, and the asset's tie to its file.

#include "Asset/Asset.h"

class ImageMasterAsset;

bool deportMaster(AssetPtr<ImageMasterAsset> master);
