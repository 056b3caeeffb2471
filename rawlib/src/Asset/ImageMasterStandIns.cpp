// Stand-ins until the image master and the raw reader engine arrive: no master knows its size
// or holds a camera reader.
#include "ImageMasterAsset.h"

__attribute__((weak)) CameraReader* CameraReaderAsset::cameraReader() { return nullptr; }

__attribute__((weak)) bool cameraReaderIsRAW(const CameraReader*) { return false; }

__attribute__((weak)) QSize ImageMasterAsset::mipSize(int) { return QSize(); }

__attribute__((weak)) AssetPtr<CameraReaderAsset> ImageMasterAsset::cameraReaderAsset()
{
    return AssetPtr<CameraReaderAsset>();
}
