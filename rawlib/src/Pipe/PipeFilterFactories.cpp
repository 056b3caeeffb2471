// Stand-ins for the filter factories, each until the issue that builds the class: 83 (red-eye,
// watermark) and 88 (plug-in filters through the hub).
#include "PipeFilterFactories.h"

#include "PassThroughFilter.h"

#define LMV_WEAK __attribute__((weak))

namespace PipeFilterFactories {
namespace {
PipeFilter* standIn(const char* name) { return new PassThroughFilter(QString::fromLatin1(name)); }
} // namespace

LMV_WEAK PipeFilter* createWatermarkFilter() { return standIn("Watermark"); }
LMV_WEAK PipeFilter* createRedeyeFilter() { return standIn("Redeye"); }
LMV_WEAK void insertPluginFilters(ImagePipeline*) {}
} // namespace PipeFilterFactories
