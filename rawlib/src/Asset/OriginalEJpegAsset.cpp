/*
 * Copies JPEG bytes that a derived asset obtained into the asset's own buffer, frees the source
 * array and marks the asset valid.
 */
#include "Asset/OriginalEJpegAsset.h"

#include "Asset/ImageMasterAsset.h"

OriginalEJpegAsset::OriginalEJpegAsset(const AssetPtr<ImageMasterAsset>& master)
    : IoDataAsset(BaseAssetPtr(master), Asset::s_heavyAllocator)
{
}

AssetPtr<ImageMasterAsset> OriginalEJpegAsset::imageMaster() const
{
    return AssetPtr<ImageMasterAsset>(AssetRef(parent()));
}

void OriginalEJpegAsset::takeBytes(char* bytes, int length)
{
    m_data.allocate((unsigned long)(length), -1);
    m_data.copy(reinterpret_cast<unsigned char*>(bytes), (unsigned long)(length));
    // The caller's pointer dangles after this call.
    delete[] bytes;
    m_valid = true;
}
