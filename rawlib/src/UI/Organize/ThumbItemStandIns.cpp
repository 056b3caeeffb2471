// Stand-ins until the thumbnail grid's items arrive (issue 109): without a grid there are no
// items, and an item asked anyway has everything it needs and no thumbnail to load.
#include "ThumbItem.h"

#define LMV_WEAK __attribute__((weak))

LMV_WEAK bool ThumbItem::hasSettings() { return true; }
LMV_WEAK void ThumbItem::setSettings(const QString&, int) {}
LMV_WEAK void ThumbItem::setFilename(const QString&) {}
LMV_WEAK void ThumbItem::setMasterVersionHid(HID, bool) {}
LMV_WEAK bool ThumbItem::hasThumb() { return true; }
LMV_WEAK AssetPtr<ThumbQImageAsset> ThumbItem::startImage(bool) { return AssetPtr<ThumbQImageAsset>(); }
