#pragma once
// Waiting for the assets a run needs, as the version's writers and thumbnails do it.

#include "Asset/Asset.h"

class ImageMasterAsset;
class VersionAsset;

// Puts `needed` in use for the run; false (with `blocked` set) while it is not valid.
bool waitAssetValid(AutoUser& user, Asset* needed, TMReturnStatus& blocked);

// The heavy allocator where there is one, else the ordinary one.
Allocator* heavyOrDefaultAllocator();

// The version and its master, both in use and valid. false with `status` set to what the run of
// `runner` returns: blocked on one of them, or failed where either is missing.
bool waitVersionAndMaster(Asset& runner, const AssetPtr<VersionAsset>& version, AutoUser& user,
                          AssetPtr<ImageMasterAsset>& master, TMReturnStatus& status);
