/* A filter plug-in that asks for nothing and answers every selector with success: lmv-pshost's
   tests run it to see which selectors the host calls, and on which files. */
#include <stdint.h>

__attribute__((visibility("default"))) void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result)
{
    (void)selector;
    (void)record;
    (void)data;
    *result = 0;
}
