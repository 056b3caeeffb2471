/* A filter plug-in that asks for nothing and answers every selector with success: lmv-pshost's
   tests run it to see which selectors the host calls, and on which files. With
   LMV_IDLE_PLUGIN_START_RESULT set it answers the start selector with that result instead (a
   cancelled or failed filter). */
#include <stdint.h>
#include <stdlib.h>

__attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    (void)record;
    (void)data;
    const char* start = getenv("LMV_IDLE_PLUGIN_START_RESULT");
    *result = selector == 3 && start ? (int16_t)atoi(start) : 0;
}
