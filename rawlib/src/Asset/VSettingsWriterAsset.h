#pragma once
// Child of a version that writes its settings; valid once its last run wrote the current ones.
#include "Asset.h"

#include <atomic>

class VersionAsset;

class VSettingsWriterAsset : public Asset
{
public:
    explicit VSettingsWriterAsset(const BaseAssetPtr& version);
    bool valid() override { return m_valid.load(); }
    TMReturnStatus run() override;
    AssetPtr<VersionAsset> version();

    std::atomic<bool> m_valid{false};
    std::atomic<bool> m_rewriteRequested{false};
};
