// The thumbnail items' catalogue data and the scene update, for the data loader.
#include "Asset/ThumbViewServices.h"
#include "UI/Organize/ThumbItem.h"
#include "UI/Organize/ThumbView.h"

bool ThumbViewServices::hasSettings(ThumbItem* item) { return item->hasSettings(); }
void ThumbViewServices::setSettings(ThumbItem* item, const QString& key, int value) { item->setSettings(key, value); }
void ThumbViewServices::setFilename(ThumbItem* item, const QString& name) { item->setFilename(name); }
void ThumbViewServices::setMasterVersionHid(ThumbItem* item, HID masterHid, bool reference)
{
    item->setMasterVersionHid(masterHid, reference);
}
void ThumbViewServices::updateScene(ThumbView* view) { emit view->doSceneUpdate(); }
