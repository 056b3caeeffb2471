// The pipeline's side of the tile parts in Utilities/Image/ImageServices.h.
#include "Utilities/Image/ImageServices.h"

#include "Pipe/StackTile.h"

Asset* ImageServices::tileAsset(StackTile* tile) { return tile; }

AssetPtr<StackTile> ImageServices::heldTile(StackTile* tile) { return AssetPtr<StackTile>(tile); }

// Unchecked downcast: the caller must already know that the asset is a StackTile, because
// static_cast tests nothing at run time. A null pointer stays null.
StackTile* ImageServices::tileOf(Asset* asset) { return static_cast<StackTile*>(asset); }

int ImageServices::tileX(const StackTile* tile) { return tile->x(); }

int ImageServices::tileY(const StackTile* tile) { return tile->y(); }

BImage* ImageServices::tileImage(const StackTile* tile) { return tile->image(); }
