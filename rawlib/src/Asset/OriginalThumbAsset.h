#pragma once
// A master's embedded thumbnail (or its embedded preview when the file has no thumbnail), kept
// in the catalogue's Thumb table so that later runs do not open the file. A file that embeds
// neither (many DNGs) gets its first version developed at the thumbnail's size instead.

#include "Asset/OriginalEJpegAsset.h"

class CameraReader;
class JpegOutputAsset;

class OriginalThumbAsset : public OriginalEJpegAsset
{
public:
    explicit OriginalThumbAsset(const AssetPtr<ImageMasterAsset>& master);
    ~OriginalThumbAsset() override;

    TMReturnStatus run() override;
    QString caption() override;
    // For the folder import: no waiting, no master write. 1 without a camera reader asset.
    int runInline();

private:
    bool fromCatalogue(ImageMasterAsset* master);
    // The reader's thumbnail, else its preview; false when it delivers neither.
    static bool extract(CameraReader* reader, char** bytes, int* length);
    void store(ImageMasterAsset* master, char* bytes, int length);
    // The JPEG of the master's first version rendered from the raw data: 0 with `bytes` (new[])
    // and `length` set, -1 while it waits (`blocked` set), 1 when there is nothing to render.
    int renderFromRaw(ImageMasterAsset* master, AutoUser& user, TMReturnStatus& blocked, char** bytes, int* length);

    // The render in progress between the runs it blocks in.
    AssetPtr<JpegOutputAsset> m_rendered;
};
