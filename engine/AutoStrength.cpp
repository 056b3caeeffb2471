// Automatic strength and bias.
#include "AutoStrength.h"

#include "Calculate.h"

#include <climits>
#include <cmath>

namespace {

// Maps the tint choice to a column of the strength tables: 0 is the untinted column, and modes
// 0..3 take columns 1..4. Modes outside that range are held at the ends, so 7 gives column 4 and
// -2 gives column 1.
int tintVariant(int tintOn, TINTCORRECTION tintMode)
{
    if (!tintOn)
        return 0;
    const int m = (int)tintMode;
    return m < 0 ? 1 : (m > 3 ? 4 : m + 1);
}

int aggressivenessRow(AGGRESSIVENESS aggressiveness)
{
    const int k = (int)aggressiveness;
    return k < 0 ? 0 : (k > 2 ? 2 : k);
}

}  // namespace

int getAutoStrength(LVIMAGEPARAM* imageParam, int useFaceAware, AGGRESSIVENESS aggressiveness, int tintOn,
                    TINTCORRECTION tintMode, float tintScale, int maxStrength)
{
    if (!imageParam)
        return 0;
    const int row = aggressivenessRow(aggressiveness);
    const int t = tintVariant(tintOn, tintMode);
    // The face-aware strength is returned exactly as stored; tintScale and maxStrength act only on
    // the ordinary table below.
    if (useFaceAware && imageParam->iFAEFaceCount > 0)
        return imageParam->iFAEStrength[row][t];

    const float a = (float)imageParam->iExposureStrength[row][0];
    const float b = (float)imageParam->iExposureStrength[row][t];
    // With 40 untinted, 60 tinted and a tintScale of 0.5 this gives 50.
    const float value = a + (b - a) * tintScale;
    int s;
    // NaN differs from itself and becomes 0. The two bounds keep the cast defined, since
    // converting a float outside the int range is not.
    if (!(value == value)) s = 0;
    else if (value >= 2147483520.0f) s = INT_MAX;
    else if (value <= -2147483648.0f) s = INT_MIN;
    else s = (int)value;
    return s > maxStrength ? maxStrength : s;
}

void getAutoBias(LVIMAGEPARAM* imageParam, int useFaceAware, AGGRESSIVENESS aggressiveness, int tintOn,
                 TINTCORRECTION tintMode, float tintScale, int maxStrength, int* biasMode, float* biasScale)
{
    const int s = getAutoStrength(imageParam, useFaceAware, aggressiveness, tintOn, tintMode, tintScale, maxStrength);
    if (imageParam && s > 60 && imageParam->fFAEFaceClassConfidence > 0.0f && imageParam->iFAEFaceClass == 1) {
        // Ramps from 0 at strength 60 to 1 at 80: strength 70 gives 0.5.
        float w = (float)s / 20.0f - 3.0f;
        if (w < 0.0f) w = 0.0f;
        if (w > 1.0f) w = 1.0f;
        if (biasMode) *biasMode = BIAS_BRIGHTER_PREFERENCE;
        // The scale is read as well as written, so the caller must fill it beforehand.
        if (biasScale) *biasScale = *biasScale * w;
        return;
    }
    if (biasMode) *biasMode = BIAS_NONE;
    if (biasScale) *biasScale = 0.0f;
}

float CalcWeightedAvg(int64_t* counts, int n)
{
    int64_t total = 0;
    for (int i = 0; i < n; ++i)
        total += counts[i];
    float weighted = 0.0f;
    for (int i = 0; i < n; ++i)
        weighted += (float)(i + 1) * (float)counts[i];
    return weighted / (float)(uint64_t)total;
}

int exposureStrength(float targetMinusA0, float a1MinusA0)
{
    if (a1MinusA0 == 0.0f)
        return 0;
    // Differences of 10 and 40 give 2000 / 40 / 2 = 25.
    const double value = ((double)targetMinusA0 * 200.0 / (double)a1MinusA0) / (1.0 + 1.0);
    if (!std::isfinite(value) || value < 0.0)
        return 0;
    if (value >= (double)INT_MAX)
        return INT_MAX;
    return (int)value;
}
