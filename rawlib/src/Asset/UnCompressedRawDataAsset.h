#pragma once
// A master's sensor samples, decoded from its raw data asset by its camera reader and balanced
// for pink hues. Cancelled when nobody needs the samples any more: its wait list's priority
// floor lies below zero, so the decode's priority falls below zero with its last waiter.

#include "Asset/Asset.h"
#include "Utilities/Image/BufferedPointer.h"

#include <atomic>

class ImageMasterAsset;
class RawDataAsset;

class UnCompressedRawDataAsset : public Asset
{
public:
    static constexpr int kPriorityFloor = int(0xF0000000);

    explicit UnCompressedRawDataAsset(const AssetPtr<ImageMasterAsset>& master);
    ~UnCompressedRawDataAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return samplesValid.load(); }
    void purge() override;
    void invalidate();
    AssetPtr<ImageMasterAsset> imageMaster() const;

    std::atomic<bool> samplesValid{false};
    TBufferedPointer<unsigned short> samples;
    bool decoded = false;
    AssetPtr<RawDataAsset> rawData;
    int bitsPerSample = 12;

    static Allocator* s_allocator;
};

struct UnCompressedRawDataAllocatorRegistration
{
    static Allocator* createAllocator();
};
