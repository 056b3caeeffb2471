// Deep analysis: for the uncorrected image and for each of the four tint corrections, the dark-end
// percentile levels, the white level and the automatic exposure strengths.
#pragma once

#include <cstdint>

#include "ImageBlob.h"
#include "LMV.h"

struct LVIMAGEPARAM;
struct LaterThreads;

// 1 when every field was written; 0 when a buffer could not be had or the progress callback, asked
// with (0, 0, progressData), answered non-zero. `threads` is the number of bands (at least 1);
// `curveVersion` 6 or 18 selects the measured tone curve, any other value curve 2.
int DeepCalcImageParam8(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
                            int (*progress)(int, int, void*), void* progressData);
// The same without progress reports. The counts run on all the work threads whatever `threads`
// (they are sums over rows, so the fields are the same whoever counts them): the `later` threads
// another pass lends are not waited for.
int DeepCalcImageParam8Lent(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, const LaterThreads& later,
                            int curveVersion);
// The same for blobs of 16-bit samples; iExposureStrengthDark is left alone.
int DeepCalcImageParam16(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
                             int (*progress)(int, int, void*), void* progressData);

constexpr int kDeepVariants = 5;

// Work record of an untinted band. Addresses are those of the band's first samples.
template <typename Sample>
struct DeepUntintedBand {
    const Sample* red;
    const Sample* blue;
    const Sample* green;
    int samplesPerPixel;
    int stride;  // samples
    int rows;
    int width;
    int32_t* bright;
    int32_t* all;
    int* result;
};

// Work record of a tinted band: per-mille factors per variant, and the histograms of each variant
// (only flagged variants are counted).
template <typename Sample>
struct DeepTintedBand {
    const Sample* red;
    const Sample* blue;
    const Sample* green;
    int32_t factorRed[kDeepVariants];
    int32_t factorGreen[kDeepVariants];
    int32_t factorBlue[kDeepVariants];
    int levels;   // 256 or 65536: a scaled sample at or above it is pulled back
    int ceiling;  // 255 or 65280
    int samplesPerPixel;
    int stride;  // samples
    int rows;
    int width;
    int32_t flags[4];
    int32_t* bright[kDeepVariants];
    int32_t* all[kDeepVariants];
    int* result;
};

// Band workers: untinted histograms, and tinted histograms of every flagged variant.
void* DeepHistogramTintCorrectionFalse8(void* workRecord);
void* DeepHistogramTintCorrectionFalse16(void* workRecord);
void* DeepHistogramTintCorrectionTrue8(void* workRecord);
void* DeepHistogramTintCorrectionTrue16(void* workRecord);

// Pulls three scaled samples towards their middle so that the largest lands on `top`:
// X = (largest + smallest) * 0.5, d = trunc(largest - X), r = (top - trunc(X)) / d (0 when d < 1),
// each sample becomes trunc(X + (s - X) * r).
void pullTowardsMiddle(int* samples, int top);

// The per-mille channel factor of a tint gain: trunc(gain / mid * 1000), mid being the mean of the
// largest and smallest gain; held to 0..1000000 so that a degenerate gain cannot overflow.
int tintFactorPerMille(float gain, float mid);
// The three factors of one gain triple, with mid = (largest + smallest gain) / 2.
void tintFactorsPerMille(const float gain[3], int factors[3]);
