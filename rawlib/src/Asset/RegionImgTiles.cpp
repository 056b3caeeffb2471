/*
 * Helpers that tie the tiles of a region image to the image as a whole, and detect when its shape
 * copy is out of date.
 */
#include "Asset/RegionImgTiles.h"

#include "Utilities/Image/BTiledImageAsset.h"
#include "Regions/ShapeRegion.h"

#include <QDebug>
#include <QMutexLocker>

TMReturnStatus runRenderedImageTile(Asset* image, BaseTileAsset* tile, const char* who)
{
    AutoUser users;
    users.record(tile);
    users.record(image);
    // The list comes locked, to be passed on with the Blocked status or unlocked below.
    TMWaitList* list = image->waitRedispatch();
    if (!image->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
    if (tile->valid()) {
        if (tile->allocator())
            tile->allocator()->touchAsset(tile);
        return tile->finishRun(0);
    }
    qDebug() << who << "- We validated our image but we're still not valid! The sky is falling!";
    return tile->finishRun(1);
}

bool shapeCacheDiffers(CShapeRegion* changed, CShapeRegion* held)
{
    return changed->getCacheID() != held->getCacheID() || changed->getCacheString() != held->getCacheString();
}

void releaseHeldTiles(QMutex& lock, std::unique_ptr<AutoUser>& hold)
{
    // Outlives the locker, so tiles are released unlocked; a release can call back and take the
    // same lock.
    std::unique_ptr<AutoUser> old;
    {
        QMutexLocker locker(&lock);
        old.swap(hold);
        hold.reset(new AutoUser);
    }
}
