// The thumbnail items' versions, for the file collector.
#include "Asset/ThumbViewServices.h"
#include "Asset/VersionAsset.h"
#include "UI/Organize/ThumbItem.h"

AssetPtr<VersionAsset> ThumbViewServices::version(ThumbItem* item) { return item->version(); }
