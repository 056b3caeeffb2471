// What the platform layer uses of the raw library's exported functions: their records and the
// signatures it looks up by name. The raw library is never linked: its functions are found in
// the opened library with dlsym, the per-file ones once for each raw engine.
#pragma once

#include <cstdint>

struct DorrinTagItem {
    int32_t type;  // 0 bool, 1 int, 2 number, 3 text, 4 none
    int32_t index;
    char* name;
    char* text;
    int32_t intValue;
    float numberValue;
    bool boolValue;
};

struct DorrinLensInfo {
    char* make;
    char* model;
    char* lens;
    double numbers[4];  // not read here
};
static_assert(sizeof(DorrinLensInfo::numbers) == 32, "the lens record ends in 32 bytes of numbers");

struct DorrinRowTransfer {
    int32_t rowStride;
    int32_t pixelStride;
    int32_t firstRow;
    int32_t rowCount;
    unsigned char* red;
    unsigned char* green;
    unsigned char* blue;
    int32_t bitsPerSample;  // 8 or 16
};

typedef bool (*DorrinProgressCallback)(void* handle, int32_t step, int32_t total, void* userData);

// Paths and folders of the W functions are zero-terminated wchar_t (UTF-32) texts.
typedef bool (*PFN_dorrinInitLibraryExW)(const wchar_t* supportFolder, const wchar_t* userFolder,
                                         const wchar_t* catalogueFolder, const wchar_t* logFile);
typedef void (*PFN_dorrinTerminateLibrary)();
typedef bool (*PFN_dorrinSetCallBack)(DorrinProgressCallback callback, void* userData);
typedef bool (*PFN_dorrinHandlesFileW)(const wchar_t* path);
typedef void* (*PFN_dorrinOpenFileW)(const wchar_t* path);
typedef void (*PFN_dorrinCloseFile)(void* handle);
typedef int32_t (*PFN_dorrinGetInt)(void* handle);  // counts and sizes
typedef int32_t (*PFN_dorrinGetExif)(void* handle, int32_t index, DorrinTagItem* item);
typedef void (*PFN_dorrinReleaseTagItem)(DorrinTagItem* item);
typedef DorrinLensInfo* (*PFN_dorrinGetLensInfo)(void* handle);
typedef void (*PFN_dorrinDestroyLensInfo)(DorrinLensInfo* info);
typedef bool (*PFN_dorrinSetBool)(void* handle, bool value);
typedef bool (*PFN_dorrinSetDouble)(void* handle, double value);
typedef bool (*PFN_dorrinSetFloat)(void* handle, float value);
typedef bool (*PFN_dorrinSetInt)(void* handle, int32_t value);
typedef bool (*PFN_dorrinSetTwoInts)(void* handle, int32_t a, int32_t b);
typedef bool (*PFN_dorrinPrepare)(void* handle);
typedef bool (*PFN_dorrinPrepareWithFlag)(void* handle, bool useEmbedded);
// The thumbnail preparation takes no size; the bridge passes one, which the library ignores.
typedef bool (*PFN_dorrinPrepareThumbnail)(void* handle, bool useEmbedded, int32_t size);
typedef bool (*PFN_dorrinDeliverImage)(void* handle, const DorrinRowTransfer* transfer);
typedef bool (*PFN_dorrinGetWB)(void* handle, bool* on, int32_t* mode, int32_t* tint, int32_t* temperature);
