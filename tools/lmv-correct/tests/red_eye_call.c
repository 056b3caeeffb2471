/* Preloaded into lmv-correct by the tests: stands in for the engine's red-eye analysis entry (the
   engine's own call binds to it), writes what it was given to the file LMV_TEST_RED_EYE_CALL
   names, one line a call, and gives the empty block the engine's own entry gives. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void* (*Precalc)(int, int, int, int, void*, int, int, int, void*, int);

__attribute__((visibility("default"))) void* PrecalcRedEye(int width, int height, int stride, int bytesPerPixel,
                                                           void* data, int width2, int height2, int stride2,
                                                           void* data2, int format)
{
    const char* path = getenv("LMV_TEST_RED_EYE_CALL");
    FILE* f = path && *path ? fopen(path, "a") : NULL;
    if (f) {
        fprintf(f, "%d %d %d %d %d\n", width, height, stride, bytesPerPixel, format);
        fclose(f);
    }
    Precalc next = (Precalc)dlsym(RTLD_NEXT, "PrecalcRedEye");
    return next ? next(width, height, stride, bytesPerPixel, data, width2, height2, stride2, data2, format) : NULL;
}
