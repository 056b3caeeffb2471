#pragma once
// What the region source and alpha images do alike: a tile run once the whole image is rendered,
// and the test of whether a region change makes the image stale.

#include "TmTask.h"

class Asset;
class BaseTileAsset;
class CShapeRegion;

// The run of a tile of `image`, rendered as a whole: blocks until the image is valid, then the
// tile is valid too; `who` names the image in the log when it is not.
TMReturnStatus runRenderedImageTile(Asset* image, BaseTileAsset* tile, const char* who);

// Whether `changed` differs from the image's copy `held` in cache identity or cache string.
bool shapeCacheDiffers(CShapeRegion* changed, CShapeRegion* held);
