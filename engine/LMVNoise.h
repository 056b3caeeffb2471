// The engine's noise services: the analysis block kept in a correction profile, noise presets,
// and noise removal over overlapping strips on worker threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "KnownProfiles.h"
#include "LMV.h"

// Noise block of a correction profile: the results of the normal (sensitivity 0) and the
// sensitive (sensitivity 5) detection. Made by PrecalcNoise or PrecalcNoisePreset, freed by
// ReleaseLMVNBLOCK.
struct LMVNBLOCK {
    int32_t baseStatus;         // 0 measured, 1 cancelled, 3 bad parameters, 4 no noise
    LMVNProfile* baseProfile;
    int32_t sensitiveStatus;
    LMVNProfile* sensitiveProfile;
    int32_t iISO;
    int32_t analysisWidth;
    char* pCameraModel;         // owned copy, or null
};

// Status values of removal.
enum {
    kNoiseRemoved = 0,
    kNoiseImageTooLarge = 4,
    kNoiseRemovalFailed = 5,
    kNoiseNotMeasured = 7,
};

LMVN_API void PrefillParams(LMVNParams* params, int preset);
LMVN_API LMVNBLOCK* PrecalcNoise(LMVIMAGE* image, int iso, char* cameraModel);
LMVN_API LMVNBLOCK* PrecalcNoisePreset(LMVIMAGE* image, int preset, int iso, char* cameraModel);
// The same measured on `threads` threads (the engine's count), with the same result.
LMVNBLOCK* PrecalcNoiseThreaded(LMVIMAGE* image, int iso, char* cameraModel, int threads);
LMVNBLOCK* PrecalcNoisePresetThreaded(LMVIMAGE* image, int preset, int iso, char* cameraModel,
                                      int threads);
LMVN_API bool IsNoiseDetected(void* block, int preset);
LMVN_API int RemoveNoisePreset(LMVIMAGE* image, void* block, int preset, int strengthOffset,
                               int detailOffset, int threadCount);
LMVN_API int RemoveNoise(LMVIMAGE* image, void* block, int preset, int strengthOffset,
                         int detailOffset, int threadCount);
LMVN_API void AdjustNoiseParams(LMVNParams* params, int strengthOffset, int detailOffset);
LMVN_API int GetProfile(int level, LMVNProfile* out, LMVNBLOCK* block);
LMVN_API int NoiseFilterMT(LMVNParams* params, int mode, unsigned char* data,
                           unsigned long layout, int width, int height, int stride,
                           LMVNProgress progress, void* host, LMVNProfile* profile);
LMVN_API void* ApplyFilterThread(void* arg);
LMVN_API void ReleaseLMVNBLOCK(void* block);

// Detector result of a block: sensitive 0 reads the normal detection, 1 the sensitive one.
int32_t NoiseBlockResult(const LMVNBLOCK* block, int sensitive);

// Worker record of one strip.
struct NoiseStripJob {
    LMVNParams* params;
    int mode;
    unsigned char* data;
    unsigned long layout;
    int width;
    int rows;
    int stride;
    LMVNProfile* profile;
    int result;  // NoiseFilter's status, written by the worker
};

// One strip of the threaded removal: `own` rows from image row `start`, plus `extra` rows below
// them that are filtered only for the blend into the next strip.
struct NoiseStrip {
    int start;
    int own;
    int extra;
    size_t offset;  // byte offset of the strip in a buffer of the strips one after another
};

// Cuts an image of `height` rows into the strips of `workers` (2..8) workers; *bytes receives
// the size of a buffer of the strips one after another.
std::vector<NoiseStrip> PlanNoiseStrips(int height, int stride, int workers, size_t* bytes);

// How many of `strips` (of an image `width` pixels wide, rows `stride` bytes apart) are filtered
// at once on `threads` work threads for an engine of `threadCount` threads: as many as the engine
// has, more while their working planes stay within 64 MiB together, never more than the strips
// or the threads.
int NoiseStripsAtOnce(const std::vector<NoiseStrip>& strips, int width, int stride, int threadCount, int threads);
