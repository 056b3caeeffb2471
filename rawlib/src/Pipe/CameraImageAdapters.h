#pragma once
// The reader adapters' operations that reach a version's assets: the EXIF list of its master,
// the master's decoded raw samples, its stacks' sizes and its name. Each waits for its asset
// as the tile's other prerequisites do: a task throws the scheduler's blocked status and runs
// again when the asset is done, any other thread blocks.

#include "Asset/Asset.h"
#include "CameraReader.Utils/CameraReaderObjectsFactory.h"

class UnCompressedRawDataAsset;

class CameraImageUncompressedRawData : public ICameraImageUncompressedRawData
{
public:
    explicit CameraImageUncompressedRawData(const AssetPtr<UnCompressedRawDataAsset>& asset);
    ~CameraImageUncompressedRawData() override;
    CameraImageUncompressedRawData(const CameraImageUncompressedRawData&) = delete;
    CameraImageUncompressedRawData& operator=(const CameraImageUncompressedRawData&) = delete;

    bool hasBufferedPointer() const override;
    unsigned short* rawData() const override { return nullptr; }
    // Over the asset's samples with a cursor of its own, so that two readers never move each
    // other's place; owned by the caller.
    IMemoryBufferPtr<unsigned short>* rawBufferedPointer() const override;

private:
    AssetPtr<UnCompressedRawDataAsset> m_asset;
    AutoUser m_user;
};
