#pragma once
// One thumbnail of the grid. Only what the thumbnail path loader and the data and image loaders
// use is declared so far; the item comes with the thumbnail grid.

#include "DbID.h"
#include "ThumbQImageAsset.h"
#include "VersionAsset.h"

#include <QString>

class ThumbItem
{
public:
    HID hid() const { return m_hid; }
    // The version the item shows; may be null.
    AssetPtr<VersionAsset> version() const { return m_version; }

    // The item has received its per-version values.
    bool hasSettings();
    // "autorotate", "tag", "label", "rating" (integers), "hasSettings", "cropon", "metaDirty"
    // (value not 0); any name marks the item as having its values.
    void setSettings(const QString& name, int value);
    void setFilename(const QString& name);
    // The item is its master's master version when `master` is its own entry.
    void setMasterVersionHid(HID master, bool reference);
    // A thumbnail has been requested for the item.
    bool hasThumb();
    // Creates the item's image once from its version's thumbnail, requests it at priority 1000
    // (high) or 0 and marks the thumbnail requested; null when there is no thumbnail.
    AssetPtr<ThumbQImageAsset> startImage(bool high);

    HID m_hid;
    AssetPtr<VersionAsset> m_version;
};
