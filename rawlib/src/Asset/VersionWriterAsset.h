#pragma once
// Child of a version that writes its preview; valid while the version is not dirty.
#include "Asset.h"

#include <atomic>

class VersionAsset;

class VersionWriterAsset : public Asset
{
public:
    explicit VersionWriterAsset(const BaseAssetPtr& version);
    bool valid() override;
    TMReturnStatus run() override;
    AssetPtr<VersionAsset> version();

    std::atomic<bool> m_rewriteRequested{false};
};
