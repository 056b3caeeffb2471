#pragma once
// Child of a version that stores its changed settings (and its master's changed data) a short
// while after an edit; valid once its last run wrote the current ones.
#include "Asset/IoAsset.h"

#include <atomic>

class VersionAsset;

class VSettingsWriterAsset : public IoAsset
{
public:
    explicit VSettingsWriterAsset(const BaseAssetPtr& version);
    ~VSettingsWriterAsset() override;
    bool valid() override { return m_valid.load(); }
    TMReturnStatus run() override;
    AssetPtr<VersionAsset> version();

    std::atomic<bool> m_valid{false};
    // Pending: the version changed again while this writer was queued or running.
    std::atomic<bool> m_rewriteRequested{false};
};
