// Stand-ins for the filter factories, each until the issue that builds the class: 88 (plug-in
// filters through the hub).
#include "PipeFilterFactories.h"

#define LMV_WEAK __attribute__((weak))

namespace PipeFilterFactories {
LMV_WEAK void insertPluginFilters(ImagePipeline*) {}
} // namespace PipeFilterFactories
