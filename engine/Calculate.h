// The per-image statistics record and the analysis pass that fills it.
//
// The pass measures an image once (histograms, static white, clip-art descriptors, narrow-histogram
// verdict, tint per mode, deep analysis per tint variant) and every later correction of the image
// reads the record. It changes the image only for the duration of the pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Core.h"
#include "ImageBlob.h"
#include "LMV.h"

// ---- V8 records held inside the statistics record (filled by the V8 precalculation) ------------

struct colr {
    int32_t r, g, b;
};

struct LMVV8DICTIONARY {
    uint16_t whitG[256], whitB[256], hispG[256], hispB[256], blckG[256], blckB[256];
    int32_t filterLength;
    float hannFilter[201];
    int32_t classMargins[3][2];
    int32_t levelBounds[6];
    float plainShare;
    float blackPercent;
    float whitePercent;
};

// ---- The statistics record ----------------------------------------------------------------------

struct LVIMAGEPARAM {
    // Tint, per TINTCORRECTION mode (0 aggressive, 1 default, 2 conservative, 3 strongest).
    int32_t bTintFound[4];
    float fTintGain[4][3];  // red, green, blue
    int32_t iStaticWhite;

    // Deep analysis, per tint variant (0 uncorrected, 1 + m corrected with mode m).
    int32_t iPercentileLevel[5][201];
    int32_t iWhiteLevel[5];
    int32_t iExposureStrength[3][5];      // [AGGRESSIVENESS][variant]
    int32_t iExposureStrengthDark[3][5];

    // Face-aware exposure.
    int32_t iFAEFaceStrength[3];
    int32_t iFAEFaceCount;
    float fFAEFaceArea;
    float fFAEClipRatio;
    int32_t iFAEStrength[3][5];
    LMVFACEINFO* pFAEFaces;  // owned
    int32_t iFAEImageWidth;
    int32_t iFAEImageHeight;

    // Local-contrast map cache, built by the first kernel run with this record.
    int32_t bContrastMapReady;
    int64_t lContrastLow;
    int64_t lContrastHigh;
    void* pContrastMap;  // int16 plane, rows iWidthAligned apart; owned
    void* pContrastAux;  // read by the kernels, never set (NULL)

    int32_t iWidth;
    int32_t iHeight;
    int32_t iWidthAligned;

    // V7 vibrancy and dynamic-range block, then the V8 dictionary.
    int32_t skinClass;
    colr faceColour;
    int32_t whitePoint;
    int32_t faceWhitePoint;
    int32_t blackPoint;
    LMVV8DICTIONARY v8Dictionary;

    // Clip-art descriptors: the 90 doubles from dBrightShare to dPeakShare.
    double dBrightShare;
    double dMeanSaturation;
    double dColourHistogram[45];
    double dGradientHistogram[40];
    double dGradientMean;
    double dGradientDeviation;
    double dPeakShare;
    double dCartoonThreshold;
    double dCartoonScore;
    bool bCartoon;

    bool bNarrowHistogram;
    float fAutoSharpness;

    // Face-aware bias.
    int32_t iFAEFaceClass;
    float fFAEFaceClassConfidence;
};

static_assert(offsetof(LVIMAGEPARAM, dPeakShare) - offsetof(LVIMAGEPARAM, dBrightShare) == 89 * sizeof(double),
              "the clip-art descriptors are one run of 90 doubles");

// ---- The analysis pass --------------------------------------------------------------------------

// options: 0x01 reject a narrow histogram, 0x02 compute the clip-art descriptors and reject clip
// art, 0x80 compute the descriptors without rejecting. Returns the new record, NULL (out of memory
// or the kernel run failed), or 1, 2, 3 in place of a pointer (out of memory or deep analysis
// failed; narrow or flat histogram; clip art).
extern "C" LMV_API void* CalcImageBlobParam(void* blob, int options, int tintAnalysis,
                                            int (*progress)(int, int, void*), void* progressData, int threads);
// Threads that another pass still holds and lends once it is done: `count` of them, free once
// freeWithin(ms) answers true (it waits at most ms milliseconds). Each thread that asks has a copy
// of its own.
struct LaterThreads {
    int count = 0;
    std::function<bool(int)> freeWithin;
};
// The same, the kernel run given `threads` and the `later` threads' count; every step runs on all
// the work threads, so none waits for the lent threads to be free and `moreThreads` is not called
// (the caller asks it when it needs those threads). The record does not depend on the number.
void* CalcImageBlobParamLent(void* blob, int options, int tintAnalysis, int (*progress)(int, int, void*),
                             void* progressData, int threads, const std::function<int()>& moreThreads,
                             const LaterThreads& later = {});
// 0 done, -1 out of memory or deep analysis failed, -2 narrow or flat histogram, -3 clip art.
int CalcImageBlobParamOrig8(void* blob, void* stats, int options, int tintAnalysis, int threads);
// 1 done, 0 flat image / early failure / deep analysis failed, -1 out of memory for band buffers.
extern "C" LMV_API int CalcImageBlobParamOrig16(void* blob, void* stats, int threads);

// The record of a static-white band: every sample of its rows lowered or raised by `value`
// (wrapping as the sample type does).
template <typename Sample>
struct StaticWhiteBand {
    Sample* red;
    Sample* green;
    Sample* blue;
    int value;
    int samplesPerPixel;
    int stride;  // bytes for 8-bit, samples for 16-bit
    int rows;
    int width;
    int* result;
};

// Band workers; each takes its band record and returns 0.
void* CalcHistogram8(void* band);
void* CalcHistogram16(void* band);
void* CalcSubtractStaticWhite8(void* band);
void* CalcAddStaticWhite8(void* band);
void* CalcSubtractStaticWhite16(void* band);
void* CalcAddStaticWhite16(void* band);
void* TintCore8QuadWrapper(void* run);
void* TintCore16QuadWrapper(void* run);

// Wall-clock milliseconds.
extern "C" LMV_API int64_t tick();

// Accessors for modules that hold only a pointer to the record (NULL record: NULL or 0).
int32_t* LvTintFoundSlot(LVIMAGEPARAM* p);
float* LvTintGainSlot(LVIMAGEPARAM* p);
int32_t LvWidth(const LVIMAGEPARAM* p);
int32_t LvHeight(const LVIMAGEPARAM* p);
void** LvContrastMapSlot(LVIMAGEPARAM* p);
int32_t LvFAEFaceCount(const LVIMAGEPARAM* p);
LMVFACEINFO** LvFAEFacesSlot(LVIMAGEPARAM* p);
float* LvAutoSharpnessSlot(LVIMAGEPARAM* p);

// ---- Running a pass in bands of rows ---------------------------------------------------------

// Runs worker(records[t]) for t < count: on threads of their own when threaded, else inline in
// band order. A band whose thread cannot be started runs on the calling thread instead, so every
// band's work is done and the result does not depend on how many threads could be had. Each
// record is `recordSize` bytes after the previous one.
// `launch` starts one thread (launchWorker's contract); replaceable for tests.
using BandLauncher = int (*)(void* (*worker)(void*), void* record, void* thread, bool threaded);
void runBands(void* (*worker)(void*), void* records, size_t recordSize, int count, bool threaded,
              BandLauncher launch = nullptr);

