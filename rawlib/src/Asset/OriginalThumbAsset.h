#pragma once
// A master's embedded thumbnail (or its embedded preview when the file has no thumbnail), kept
// in the catalogue's Thumb table so that later runs do not open the file.

#include "Asset/OriginalEJpegAsset.h"

class CameraReader;

class OriginalThumbAsset : public OriginalEJpegAsset
{
public:
    using OriginalEJpegAsset::OriginalEJpegAsset;

    TMReturnStatus run() override;
    QString caption() override;
    // For the folder import: no waiting, no master write. 1 without a camera reader asset.
    int runInline();

private:
    bool fromCatalogue(ImageMasterAsset* master);
    // The reader's thumbnail, else its preview; false when it delivers neither.
    static bool extract(CameraReader* reader, char** bytes, int* length);
    void store(ImageMasterAsset* master, char* bytes, int length);
};
