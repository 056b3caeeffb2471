// Stand-in until the thumbnail grid's loader arrives (issue 79): nobody waits to be told.
#include "ThumbQImageAsset.h"

__attribute__((weak)) void thumbImageComplete(Asset*, ThumbQImageAsset*) {}
