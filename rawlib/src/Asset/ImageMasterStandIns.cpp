// Stand-in until the master's sidecar writer (issue 61) arrives: no sidecar is written.
#include "ImageMasterAsset.h"

__attribute__((weak)) bool ImageMasterAsset::justWrite() { return false; }
