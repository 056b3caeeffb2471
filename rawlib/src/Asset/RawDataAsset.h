#pragma once
// The undecoded raw data of a master's file, as its camera reader extracts it.

#include "IoAsset.h"

class ImageMasterAsset;

class RawDataAsset : public IoDataAsset
{
public:
    explicit RawDataAsset(const AssetPtr<ImageMasterAsset>& master);
    ~RawDataAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return rawValid; }
    // Waits until nobody uses the asset, then drops the bytes.
    void invalidate();
    AssetPtr<ImageMasterAsset> imageMaster() const;

    bool rawValid = false;
    static Allocator* s_allocator;
};

struct RawDataAllocatorRegistration
{
    static Allocator* createAllocator();
};
