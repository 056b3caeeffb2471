#pragma once
// One thumbnail of the grid. Only what the thumbnail path loader reads is declared so far; the
// item comes with the thumbnail grid.

#include "DbID.h"
#include "VersionAsset.h"

class ThumbItem
{
public:
    HID hid() const { return m_hid; }
    // The version the item shows; may be null.
    AssetPtr<VersionAsset> version() const { return m_version; }

    HID m_hid;
    AssetPtr<VersionAsset> m_version;
};
