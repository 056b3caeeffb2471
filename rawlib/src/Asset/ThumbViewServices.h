#pragma once
// What the thumbnail view's loaders and file collector ask of the view and its items: the items
// by version id and the lock that guards them against the loaders' task threads, the items'
// catalogue data and thumbnails, and a scene update. Defined beside the view, in
// UI/Organize/ThumbViewItemsServices.cpp and one file per loader.

#include "Asset/Asset.h"
#include "Catalogue/DbID.h"

#include <QMap>
#include <QString>

class QMutex;
class ThumbItem;
class ThumbQImageAsset;
class ThumbView;
class VersionAsset;

namespace ThumbViewServices {
QMutex* itemLock(ThumbView* view);
// Read under itemLock.
const QMap<HID, ThumbItem*>& items(ThumbView* view);
// Emits the view's scene-update signal.
void updateScene(ThumbView* view);

HID hid(ThumbItem* item);
AssetPtr<VersionAsset> version(ThumbItem* item);
bool hasSettings(ThumbItem* item);
void setSettings(ThumbItem* item, const QString& key, int value);
void setFilename(ThumbItem* item, const QString& name);
void setMasterVersionHid(ThumbItem* item, HID masterHid, bool reference);
bool hasThumb(ThumbItem* item);
AssetPtr<ThumbQImageAsset> startImage(ThumbItem* item, bool urgent);
} // namespace ThumbViewServices
