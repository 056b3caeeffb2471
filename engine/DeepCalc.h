// Deep analysis: for the uncorrected image and for each of the four tint corrections, the dark-end
// percentile levels, the white level and the automatic exposure strengths.
#pragma once

#include "ImageBlob.h"
#include "LMV.h"

struct LVIMAGEPARAM;

// 1 when every field was written; 0 when a buffer could not be had or the progress callback, asked
// with (0, 0, progressData), answered non-zero. `threads` is the number of bands (at least 1);
// `curveVersion` 6 or 18 selects the measured tone curve, any other value curve 2.
LMV_API int DeepCalcImageParam8(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
                                int (*progress)(int, int, void*), void* progressData);
// The same for blobs of 16-bit samples; iExposureStrengthDark is left alone.
LMV_API int DeepCalcImageParam16(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
                                 int (*progress)(int, int, void*), void* progressData);

// Band workers: untinted histograms, and tinted histograms of every flagged variant.
void* DeepHistogramTintCorrectionFalse8(void* workRecord);
void* DeepHistogramTintCorrectionFalse16(void* workRecord);
void* DeepHistogramTintCorrectionTrue8(void* workRecord);
void* DeepHistogramTintCorrectionTrue16(void* workRecord);

// The per-mille channel factor of a tint gain: trunc(gain / mid * 1000), mid being the mean of the
// largest and smallest gain; held to 0..1000000 so that a degenerate gain cannot overflow.
int tintFactorPerMille(float gain, float mid);
