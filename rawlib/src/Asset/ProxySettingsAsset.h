#pragma once
// The settings of a proxy version: loaded from the catalogue like any version's, never stored.

#include "Settings/SettingsAsset.h"

class ProxySettingsAsset : public SettingsAsset
{
public:
    explicit ProxySettingsAsset(const AssetPtr<VersionAsset>& version) : SettingsAsset(version) {}
    // Stores nothing and answers 0.
    bool write(const BaseAssetPtr& target) override;
    using SettingsAsset::write;
};
