// Test-only library standing in for an engine and a red-eye library that lack most of their
// names: it exports only the engine's creation and destruction and the red-eye detection.
#include <cstdint>
#include <cstdlib>

#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

PARTIAL_EXPORT int partialEnginesAlive;
int partialEnginesAlive = 0;

PARTIAL_EXPORT void* LMV_CreateEngine()
{
    ++partialEnginesAlive;
    return malloc(16);
}

PARTIAL_EXPORT void LMV_DestroyEngine(void* engine)
{
    if (engine) {
        --partialEnginesAlive;
        free(engine);
    }
}

PARTIAL_EXPORT uint32_t ReDetectAutoEx(const void*, const void*, const void*, void*, void*, uint32_t, void*)
{
    return 7;
}
