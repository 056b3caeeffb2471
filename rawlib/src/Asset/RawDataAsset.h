#pragma once
// The undecoded raw data of a master's file, as its camera reader extracts it.

#include "Asset/IoAsset.h"

#include <atomic>

class ImageMasterAsset;

class RawDataAsset : public IoDataAsset
{
public:
    explicit RawDataAsset(const AssetPtr<ImageMasterAsset>& master);
    ~RawDataAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return rawValid.load(); }
    // Waits until nobody uses the asset, then drops the bytes.
    void invalidate();
    AssetPtr<ImageMasterAsset> imageMaster() const;

    std::atomic<bool> rawValid{false};
    static Allocator* s_allocator;
};

struct RawDataAllocatorRegistration
{
    static Allocator* createAllocator();
};
