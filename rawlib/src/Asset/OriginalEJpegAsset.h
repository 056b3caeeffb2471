#pragma once
// A JPEG stream embedded in a master's file, held exactly as the camera reader delivered it.

#include "Asset/IoAsset.h"

class ImageMasterAsset;

class OriginalEJpegAsset : public IoDataAsset
{
public:
    explicit OriginalEJpegAsset(const AssetPtr<ImageMasterAsset>& master);

    AssetPtr<ImageMasterAsset> imageMaster() const;

protected:
    // Takes over the reader's (or the table's) array: copied into the buffer, then freed.
    void takeBytes(char* bytes, int length);
};
