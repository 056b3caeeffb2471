/*
 * Declares the C entry points through which a host drives the raw library, with the plain records
 * that cross the boundary by pointer. A host starts the library, opens a file into a handle, sets
 * development options on it, prepares an image and then has its rows delivered into its own
 * buffers. The handle carries the state between the calls: the options live in its version, and
 * the last prepare call decides which image is measured and delivered. Opening, preparing, setting
 * and delivering give back their failure result before start-up and after termination.
 */
#pragma once
// The raw library's exported functions and the plain records they exchange with a host. Texts of
// the functions ending in W are zero-terminated UTF-32 (wchar_t), the others zero-terminated
// Latin-1; a null text is an empty one. Texts inside records handed out belong to the library
// and go back through dorrinReleaseTagItem or dorrinDestroyLensInfo.

#include <cstddef>
#include <cstdint>

#define DORRIN_API __attribute__((visibility("default")))

// Opaque to the host, which only passes the pointer back. The handle owns references to the
// version and the prepared image, so dorrinCloseFile is the way to release it, not free or delete
// in the host.
struct DorrinImageHandle;

struct DorrinTagItem
{
    int32_t type; // 0 boolean, 1 integer, 2 floating point, 3 text, 4 none
    int32_t index;
    char* name;
    char* text;
    int32_t integer;
    float real;
    bool flag;
};

struct DorrinLensInfo
{
    char* make;
    char* model;
    char* lens;
    double focalLength;
    double a;
    double b;
    double c;
};

// Filled in by the host. Strides are in bytes and each channel has its own pointer, so one record
// describes interleaved and planar buffers alike: packed 8-bit RGB at p has red = p, green = p +
// 1, blue = p + 2 and a pixelStride of 3.
struct DorrinRowTransfer
{
    int32_t rowStride;
    int32_t pixelStride;
    // The channel pointers address this row, not row 0 of the image. A negative value is refused.
    int32_t firstRow;
    // Cut at the bottom of the image: firstRow 90 and rowCount 20 on 100 rows deliver 10 rows.
    int32_t rowCount;
    unsigned char* red;
    unsigned char* green;
    unsigned char* blue;
    int32_t bitsPerSample; // 16, or anything else for 8
};

// Two integers fill 8 bytes, two pointers reach 24, integer and real reach 32, and the flag is
// padded up to 40. The sums need 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(DorrinTagItem) == 40 && offsetof(DorrinTagItem, name) == 8 &&
                  offsetof(DorrinTagItem, text) == 16 && offsetof(DorrinTagItem, integer) == 24 &&
                  offsetof(DorrinTagItem, real) == 28 && offsetof(DorrinTagItem, flag) == 32,
              "the tag item's layout is fixed");
static_assert(sizeof(DorrinLensInfo) == 56 && offsetof(DorrinLensInfo, focalLength) == 24,
              "the lens record's layout is fixed");
static_assert(sizeof(DorrinRowTransfer) == 48 && offsetof(DorrinRowTransfer, red) == 16 &&
                  offsetof(DorrinRowTransfer, bitsPerSample) == 40,
              "the row transfer's layout is fixed");

extern "C" {
// Non-zero lets a delivery go on; zero cancels it.
typedef bool (*DorrinProgressCallback)(DorrinImageHandle* handle, int32_t step, int32_t total, void* userData);

// Start-up and shutdown.
DORRIN_API void dorrinSetLoadingKestravonCameraModulesEnabled(bool enabled);
DORRIN_API bool dorrinInitLibraryEx(const char* supportFolder, const char* userFolder, const char* catalogueFolder,
                                    const char* logFile);
DORRIN_API bool dorrinInitLibraryExW(const wchar_t* supportFolder, const wchar_t* userFolder,
                                     const wchar_t* catalogueFolder, const wchar_t* logFile);
DORRIN_API bool dorrinInitLibrary(const char* baseFolder, const char* logFile);
DORRIN_API bool dorrinInitLibraryW(const wchar_t* baseFolder, const wchar_t* logFile);
DORRIN_API bool dorrinSetCallBack(DorrinProgressCallback callback, void* userData);
DORRIN_API void dorrinTerminateLibrary();

// Image handles.
DORRIN_API bool dorrinHandlesFile(const char* path);
DORRIN_API bool dorrinHandlesFileW(const wchar_t* path);
DORRIN_API DorrinImageHandle* dorrinOpenFile(const char* path);
DORRIN_API DorrinImageHandle* dorrinOpenFileW(const wchar_t* path);
DORRIN_API void dorrinCloseFile(DorrinImageHandle* handle);

// Preparing and delivering.
DORRIN_API bool dorrinPreparePreviewImage(DorrinImageHandle* handle, bool usePreview);
DORRIN_API bool dorrinPrepareThumbnailImage(DorrinImageHandle* handle, bool useThumbnail);
DORRIN_API bool dorrinPrepareFinalImage(DorrinImageHandle* handle);
// Measures the prepared image, so it is 0 until a prepare call has stored one. The preview and
// final sizes are asked of the version and need no preparation.
DORRIN_API int32_t dorrinGetImageWidth(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetImageHeight(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetPreviewWidth(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetPreviewHeight(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetFinalWidth(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetFinalHeight(DorrinImageHandle* handle);
DORRIN_API bool dorrinDeliverImage(DorrinImageHandle* handle, const DorrinRowTransfer* transfer);

// Development options and white balance.
DORRIN_API bool dorrinSetBlacks(DorrinImageHandle* handle, double value);
DORRIN_API bool dorrinSetExposure(DorrinImageHandle* handle, float value);
DORRIN_API bool dorrinSetHighlights(DorrinImageHandle* handle, int32_t value);
DORRIN_API bool dorrinSetHighlightRange(DorrinImageHandle* handle, int32_t value);
DORRIN_API bool dorrinSetFillLight(DorrinImageHandle* handle, double value);
DORRIN_API bool dorrinSetFillRange(DorrinImageHandle* handle, double value);
DORRIN_API bool dorrinSetContrast(DorrinImageHandle* handle, int32_t value);
DORRIN_API bool dorrinSetSharpen(DorrinImageHandle* handle, int32_t level);
DORRIN_API bool dorrinSetWB(DorrinImageHandle* handle, int32_t code);
DORRIN_API bool dorrinSetWB_Tint_and_Temperature(DorrinImageHandle* handle, int32_t tint, int32_t kelvin);
DORRIN_API bool dorrinSetProfile(DorrinImageHandle* handle, int32_t workingSpace);
DORRIN_API bool dorrinSetCustomWB(DorrinImageHandle* handle, int32_t x, int32_t y);
DORRIN_API bool dorrinSetLensCorrectionEnabled(DorrinImageHandle* handle, bool enabled);
// Each output pointer may be null. Without settings the call still returns true and writes
// nothing, so the host should fill in its own defaults first.
DORRIN_API bool dorrinGetWB(DorrinImageHandle* handle, bool* on, int32_t* code, int32_t* tint, int32_t* kelvin);

// Tag items, EXIF, IPTC and lens information.
DORRIN_API int32_t dorrinGetExifCount(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetFirstExifIndex(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetExif(DorrinImageHandle* handle, int32_t index, DorrinTagItem* item);
DORRIN_API bool dorrinGetExifValue(DorrinImageHandle* handle, const char* name, DorrinTagItem* item);
DORRIN_API int32_t dorrinGetIPTCCount(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetFirstIPTCIndex(DorrinImageHandle* handle);
DORRIN_API int32_t dorrinGetIPTC(DorrinImageHandle* handle, int32_t index, DorrinTagItem* item);
DORRIN_API void dorrinReleaseTagItem(DorrinTagItem* item);
DORRIN_API DorrinLensInfo* dorrinGetLensInfo(DorrinImageHandle* handle);
DORRIN_API void dorrinDestroyLensInfo(DorrinLensInfo* info);
}
