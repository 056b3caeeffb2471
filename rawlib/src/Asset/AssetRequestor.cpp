/*
 * Turns asset handles into TMRequestor tasks, passing over null handles, and holds the shared
 * requestors. blockGui() joins these steps into one synchronous wait.
 */
#include "Asset/AssetRequestor.h"

#include "Asset/ReadyWait.h"

void AssetRequestor::assetWantsToChange(const BaseAssetPtr&, ReadyWait* poll)
{
    // Votes Ready at once, so a requestor that doesn't override this raises no objection to the
    // change.
    poll->submitState(this, ReadyWait::Ready);
}

void AssetRequestor::addAsset(const BaseAssetPtr& asset, int relative)
{
    if (Asset* a = asset.asset())
        addTask(a, relative);
}

void AssetRequestor::removeAsset(const BaseAssetPtr& asset)
{
    if (Asset* a = asset.asset())
        removeTask(a, true);
}

void AssetRequestor::setPriority(const BaseAssetPtr& asset, int relative)
{
    // Qualified, because this class's own setPriority() hides the base's.
    if (Asset* a = asset.asset())
        TMRequestor::setPriority(a, relative);
}

void AssetRequestor::startAsset(const BaseAssetPtr& asset)
{
    if (Asset* a = asset.asset())
        a->waitRedispatch()->lock()->unlock();
}

GarbageRequestor* GarbageRequestor::instance()
{
    static GarbageRequestor s_instance;
    return &s_instance;
}

GuiRequestor* GuiRequestor::instance()
{
    static GuiRequestor s_instance;
    return &s_instance;
}

BackgroundRequestor* BackgroundRequestor::instance()
{
    static BackgroundRequestor s_instance;
    return &s_instance;
}

int GuiRequestor::blockGui(const BaseAssetPtr& asset, AutoUser& user, BMutexLocker* locker)
{
    Asset* a = asset.asset();
    if (!a)
        return 1;
    // The task is added before the wait and removed after it whatever the result, so no request
    // outlives the call.
    addTask(a, 0);
    user.record(a);
    int result = a->waitBlockPrivate(user, locker);
    removeTask(a, true);
    return result;
}
