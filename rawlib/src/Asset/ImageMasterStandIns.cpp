// Stand-ins until the master's sidecar writer (issue 61) and the noise profile assets (issue 69)
// arrive: no sidecar is written and no noise profile is made.
#include "ImageMasterAsset.h"

__attribute__((weak)) bool ImageMasterAsset::justWrite() { return false; }

__attribute__((weak)) Asset* makeAutoNoiseProfileAsset(const AssetPtr<ImageMasterAsset>&, int, int) { return nullptr; }
