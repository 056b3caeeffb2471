#pragma once
// Passes settings changes on to the listeners of the metadata browser and the thumbnail models.

#include "Asset.h"

class Settings;
class SettingsAsset;
class VersionAsset;

class SnooperHub
{
public:
    static void postSettingsChanged(const AssetPtr<SettingsAsset>& settingsAsset,
                                    const AssetPtr<VersionAsset>& version, Settings* settings);
};
