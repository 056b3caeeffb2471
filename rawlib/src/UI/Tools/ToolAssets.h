#pragma once
// Small helpers the on-image tools and their panels share: blocking waits for assets, pipe
// step lookups and the ids of the crop, rotation and red-eye options.

#include "Asset/Asset.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

#include <QString>

class SettingsAsset;
class VersionAsset;

namespace ToolAssets {

enum OptionId {
    kAutoRotate = 62,
    kRotateAngle = 63,
    kCropOn = 97,
    kCropMenuItem = 98,
    kCropLocked = 99,
    kCropWidth = 100,
    kCropHeight = 101,
    kCropLeft = 102,
    kCropTop = 103,
    kCropStyle = 104,
    kCropDpi = 105,
    kCropPercent = 106,
    kStickyDpi = 240,
    kStickyX = 241,
    kStickyY = 242,
    kRedeyeSize = 414,
    kRedeyeTrack = 415,
    kRedeyeTrackStra = 416,
    kRedeyeTrackCrop = 417,
    kRedeyeEnable = 418,
};

// Blocks (the GUI keeps processing events) until the asset has run; false without one.
bool waitFor(Asset* asset);

// The step of a filter of the main pipe, or -1.
int stepOf(const QString& name);

// The option list of a settings' main layer, or null.
inline OptionList* mainOptions(const Settings* s)
{
    SettingsLayer* layer = s ? s->layerByID(0) : nullptr;
    return layer ? layer->options : nullptr;
}

inline double number(const OptionList* o, int id)
{
    bool found = false;
    return o ? o->getDouble(id, 0, found) : 0.0;
}
inline bool flag(const OptionList* o, int id)
{
    bool found = false;
    return o ? o->getBool(id, 0, found) : false;
}
inline int integer(const OptionList* o, int id)
{
    bool found = false;
    return o ? o->getInt(id, 0, found) : 0;
}
inline QString text(const OptionList* o, int id)
{
    bool found = false;
    return o ? QString(o->getString(id, 0, found)) : QString();
}

// Sets "optionchanged" (and "hasSettings" when asked) by name.
void markChanged(OptionList* list, bool hasSettings);

} // namespace ToolAssets
