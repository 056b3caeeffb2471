// Stand-ins until the folder import work brings the camera default settings files: there are
// none, so the global default options stand in for them.
#include "CameraDefaults.h"

__attribute__((weak)) BString defaultsName(const AssetPtr<CameraReaderAsset>&, bool) { return BString(); }

__attribute__((weak)) bool defaultsExists(const BString&) { return false; }

__attribute__((weak)) int loadDefaults(Settings*, const BString&) { return 1; }
