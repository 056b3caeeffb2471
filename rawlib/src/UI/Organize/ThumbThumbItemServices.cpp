// The thumbnail items' images, for the thumbnail loader.
#include "Asset/ThumbQImageAsset.h"
#include "Asset/ThumbViewServices.h"
#include "UI/Organize/ThumbItem.h"

HID ThumbViewServices::hid(ThumbItem* item) { return item->hid(); }
bool ThumbViewServices::hasThumb(ThumbItem* item) { return item->hasThumb(); }
AssetPtr<ThumbQImageAsset> ThumbViewServices::startImage(ThumbItem* item, bool urgent)
{
    return item->startImage(urgent);
}
