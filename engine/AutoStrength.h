// Automatic exposure strength and bias, chosen from the tables the analysis stored in the image's
// statistics record, and the weighted-mean helper the analysis passes share.
#pragma once

#include <cstdint>

#include "LMV.h"

struct LVIMAGEPARAM;

// The strength of the automatic exposure: the face-aware table when asked for and faces were used,
// else the ordinary table interpolated between the untinted and the tinted variant by tintScale
// and capped at maxStrength.
LMV_API int getAutoStrength(LVIMAGEPARAM* imageParam, int useFaceAware, AGGRESSIVENESS aggressiveness, int tintOn,
                            TINTCORRECTION tintMode, float tintScale, int maxStrength);
// Chooses BIAS_BRIGHTER_PREFERENCE (scaled down near strength 60) or BIAS_NONE with scale 0.
LMV_API void getAutoBias(LVIMAGEPARAM* imageParam, int useFaceAware, AGGRESSIVENESS aggressiveness, int tintOn,
                         TINTCORRECTION tintMode, float tintScale, int maxStrength, int* biasMode, float* biasScale);

// Mean bin of a histogram counted from 1: sum of (i + 1) * counts[i] over the total. An all-zero
// table gives NaN.
float CalcWeightedAvg(int64_t* counts, int n);

// The strength that moves the weighted mean a0 onto a target when the full curve moves it to a1:
// trunc(((target - a0) * 200 / (a1 - a0)) / 2), the two differences given in single precision and
// the rest done in double. Never below 0; 0 when the curve does not move the mean (a1 = a0) or a
// mean is undefined; a quotient beyond the int range is held at its top.
int exposureStrength(float targetMinusA0, float a1MinusA0);
