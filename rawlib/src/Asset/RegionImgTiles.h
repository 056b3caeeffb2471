#pragma once
// What the region source and alpha images do alike: a tile run once the whole image is rendered,
// the test of whether a region change makes the image stale, and dropping the tiles they hold.

#include "Tasks/TmTask.h"

#include <memory>

class AutoUser;
class QMutex;

class Asset;
class BaseTileAsset;
class CShapeRegion;

// The run of a tile of `image`, rendered as a whole: blocks until the image is valid, then the
// tile is valid too; `who` names the image in the log when it is not.
TMReturnStatus runRenderedImageTile(Asset* image, BaseTileAsset* tile, const char* who);

// Whether `changed` differs from the image's copy `held` in cache identity or cache string.
bool shapeCacheDiffers(CShapeRegion* changed, CShapeRegion* held);

// Swaps in an empty hold under `lock`; the tiles of the old one are released after it is let go.
void releaseHeldTiles(QMutex& lock, std::unique_ptr<AutoUser>& hold);
