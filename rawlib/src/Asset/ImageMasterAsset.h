#pragma once
// The image master of versions, as far as the settings model uses it so far: its full size for
// the conversion of older region coordinates, and the asset that holds the file's camera reader.
// The master's own loading and writing join with the image master work.

#include "IoAsset.h"

#include <QSize>

class CameraReader;

class CameraReaderAsset : public Asset
{
public:
    using Asset::Asset;
    // The file's reader; null for an image without one.
    virtual CameraReader* cameraReader();
};

// Whether the reader reads a camera raw file.
bool cameraReaderIsRAW(const CameraReader* reader);

class ImageMasterAsset : public IoAsset
{
public:
    using IoAsset::IoAsset;
    // The image size at a mip level; level 0 is the full size.
    virtual QSize mipSize(int level);
    virtual AssetPtr<CameraReaderAsset> cameraReaderAsset();
};
