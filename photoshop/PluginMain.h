// The filter plug-in's entry, called by the host once per step of a run.
#pragma once

#include <cstdint>

#define LMV_PLUGIN_API __attribute__((visibility("default")))

extern "C" {
// selector 0 about (record: the about record), 1 parameters, 2 prepare, 3 start, 4 continue,
// 5 finish (record: the filter record); data: the host's slot for the plug-in's data handle;
// result: the host's result word.
LMV_PLUGIN_API void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);
}

namespace psplugin {
// Frees what a run left (the stack and the platform object), for tests between cases.
void resetPluginState();
}  // namespace psplugin
