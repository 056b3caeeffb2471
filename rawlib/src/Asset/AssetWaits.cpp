/*
 * Takes the assets a run depends on into use and tells the run whether to go on or to return the
 * status it was given. The version comes first, because the master is read from it.
 */
#include "Asset/AssetWaits.h"

#include "Asset/ImageMasterAsset.h"
#include "Asset/VersionAsset.h"

bool waitAssetValid(AutoUser& user, Asset* needed, TMReturnStatus& blocked)
{
    user.record(needed);
    TMWaitList* list = needed->waitRedispatch();
    if (!needed->valid()) {
        // The wait list goes into the status with its mutex still held; just the valid path below
        // unlocks it.
        blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
        return false;
    }
    list->lock()->unlock();
    return true;
}

Allocator* heavyOrDefaultAllocator() { return Asset::s_heavyAllocator ? Asset::s_heavyAllocator : Asset::s_allocator; }

bool waitVersionAndMaster(Asset& runner, const AssetPtr<VersionAsset>& version, AutoUser& user,
                          AssetPtr<ImageMasterAsset>& master, TMReturnStatus& status)
{
    if (version.isNull()) {
        status = runner.finishRun(1);
        return false;
    }
    if (!waitAssetValid(user, version.get(), status))
        return false;
    master = version->imageMaster();
    if (master.isNull()) {
        status = runner.finishRun(1);
        return false;
    }
    return waitAssetValid(user, master.get(), status);
}
