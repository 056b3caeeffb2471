// The parameter record: built-in presets, strength scaling and the recommended parameters.
#include <cstddef>
#include <cstring>

#include "LMV.h"
#include "EngineModules.h"

namespace {

// One column per built-in preset: 0, 1, 2, 3, 4, 5, 6, 8 and "other" (7 and every other number).
constexpr int kColumns = 9;
// Every input lands on a column below kColumns, so callers need no range check. Preset 8 gives
// column 7, while 7, 9 and -1 all give column 8.
int ColumnOf(int preset)
{
    if (preset >= 0 && preset <= 6)
        return preset;
    return preset == 8 ? 7 : 8;
}

// Values are written through an int32_t pointer, so a field listed in such a row must be four
// bytes wide, booleans and enumerations included.
struct IntRow {
    size_t offset;  // byte offset of the field in LMVPARAM
    int32_t v[kColumns];
};
struct FloatRow {
    size_t offset;
    float v[kColumns];
};

// The sum of the two offsets counts from the start of LMVPARAM, which lets one table reach fields
// in different nested records.
#define CORE(f) offsetof(LMVPARAM, core) + offsetof(LMVCOREPARAM, f)
#define FB(f) offsetof(LMVPARAM, fb) + offsetof(LMVFBPARAM, f)
#define RE(f) offsetof(LMVPARAM, re) + offsetof(LMVREPARAM, f)

// Integer, boolean and enumeration fields (columns 0, 1, 2, 3, 4, 5, 6, 8, other).
const IntRow kIntRows[] = {
    {CORE(bEnabled), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(eTintMode), {1, 1, 1, 1, 3, 3, 3, 3, 3}},
    {CORE(iBlackEnhancement), {12, 12, 12, 12, 12, 12, 12, 12, 12}},
    {CORE(bVibrancy), {0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(iVibrancy), {13, 13, 5, 5, 0, 0, 0, 0, 0}},
    {CORE(iStrength), {20, 20, 100, 100, 100, 71, 71, 60, 60}},
    {CORE(bContrast), {1, 0, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(eContrastMode), {0, 0, 1, 0, 1, 1, 1, 1, 1}},
    {CORE(iContrast), {42, 35, 93, 93, 93, 87, 87, 87, 87}},
    {CORE(eBiasMode), {0, 0, 2, 0, 2, 2, 2, 3, 5}},
    {CORE(iHighlightPreservation), {0, 0, 0, 0, 0, 66, 66, 50, 50}},
    {CORE(bHighlightPreservation), {0, 0, 0, 0, 0, 1, 1, 0, 0}},
    {CORE(bSharpen), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(bUseAutomaticStrengthSelection), {0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(bUseFAE), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(eAggressiveness), {1, 1, 1, 1, 1, 2, 2, 2, 2}},
    {CORE(iMaxStrength), {100, 100, 100, 100, 100, 125, 125, 125, 125}},
    {CORE(bInfrared), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(bDynamicRange), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {CORE(eDCFMode), {1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {CORE(iLocalContrast), {0, 0, 0, 0, 0, 0, 0, 15, 15}},
    {CORE(bLocalContrast), {0, 0, 0, 0, 0, 0, 0, 1, 1}},
    {FB(bEnabled), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(bSmooth), {1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {FB(iSmoothLevel), {36, 53, 36, 36, 36, 36, 36, 0, 0}},
    {FB(eSmoothMode), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(eSmoothType), {2, 2, 2, 2, 1, 1, 1, 1, 1}},
    {FB(bEnlarge), {1, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB(iEnlargeLevel), {22, 22, 25, 25, 25, 25, 25, 0, 0}},
    {FB(bEnhance), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(iEnhanceLevel), {57, 57, 50, 50, 50, 50, 50, 50, 50}},
    {FB(bEyeCirc), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(iEyeCirc), {28, 63, 28, 28, 28, 28, 28, 28, 28}},
    {FB(bTeeth), {1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {FB(iTeethLevel), {20, 45, 20, 20, 20, 20, 20, 0, 0}},
    {FB(bBlemish), {1, 1, 1, 0, 0, 0, 0, 0, 0}},
    {FB(iBlemish), {39, 48, 25, 25, 25, 25, 25, 0, 0}},
    {FB(bSlim), {0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {FB(iSlim), {50, 50, 50, 50, 50, 50, 50, 0, 0}},
    {FB(bDeFlash), {0, 1, 1, 1, 1, 1, 1, 0, 0}},
    {FB(iDeFlash), {8, 25, 8, 8, 8, 8, 8, 0, 0}},
    {FB(iCatchLight), {75, 75, 25, 25, 25, 25, 25, 0, 0}},
    {FB(iCatchLightMode), {0, 0, 0, 1, 1, 1, 1, 1, 1}},
    {FB(iSkinToning), {25, 25, 25, 25, 25, 25, 25, 25, 25}},
    {FB(eSkinToningMode), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(eSkinToningType), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(iLipSharpen), {20, 20, 20, 20, 20, 20, 20, 20, 20}},
    {FB(eLipSharpenType), {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {FB(iBlush), {15, 15, 15, 15, 15, 15, 15, 15, 15}},
    {RE(bEnabled), {1, 1, 1, 1, 1, 0, 1, 0, 0}},
};

// Float fields need their own table because the writer picks the pointer type by table; a float
// listed among the integers would receive an integer's bit pattern.
const FloatRow kFloatRows[] = {
    {CORE(fTintScale), {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.49f, 0.49f, 0.49f, 0.49f}},
    {CORE(fBiasScale), {0.5f, 0.5f, 0.3f, 0.5f, 0.3f, 0.09f, 0.09f, 1.05f, 0.76f}},
    {CORE(fSharpenScale), {0.5f, 0.5f, 0.6f, 0.5f, 0.6f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {CORE(fInfrared), {0.71f, 0.71f, 0.75f, 0.75f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {CORE(fLightDiffusion), {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.2f, 0.2f, 0.2f, 0.2f}},
    {CORE(fDCF), {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
};

// Fields scaled by an overall strength, with their low and high ends.
struct ScaleRow {
    size_t offset;
    // Selects the type the field is read and written as, so it must match the field's declaration.
    bool isFloat;
    // The values reached at strength 0 and at strength 200; strength 100 keeps the field's current
    // value.
    float low, high;
};
// A field may appear only once, or it would be scaled twice in one call. A field that starts at 0
// still rises above strength 100: iLocalContrast 0 at strength 150 becomes 25.
const ScaleRow kScaleRows[] = {
    {CORE(fTintScale), true, 0, 1.5f},
    {CORE(iVibrancy), false, 0, 200},
    {CORE(iStrength), false, 0, 150},
    {CORE(iContrast), false, 0, 100},
    {CORE(fSharpenScale), true, 0, 2},
    {CORE(fInfrared), true, 0, 1},
    {CORE(fBiasScale), true, 0, 2},
    {CORE(iHighlightPreservation), false, 0, 100},
    {offsetof(LMVPARAM, nr) + offsetof(LMVNRPARAM, iStrengthOffset), false, -30, 30},
    {FB(iSmoothLevel), false, 0, 100},
    {FB(iTeethLevel), false, 0, 100},
    {FB(iSlim), false, 0, 100},
    {FB(iEnhanceLevel), false, 0, 100},
    {FB(iEnlargeLevel), false, 0, 100},
    {FB(iEyeCirc), false, 0, 100},
    {FB(iCatchLight), false, 0, 100},
    {FB(iBlemish), false, 0, 100},
    {FB(iDeFlash), false, 0, 100},
    {FB(iSkinToning), false, 0, 100},
    {FB(iBlush), false, 0, 100},
    {FB(iLipSharpen), false, 0, 100},
    {CORE(iBlackEnhancement), false, 0, 25},
    {CORE(fDCF), true, 0, 1},
    {CORE(fLightDiffusion), true, 0, 1},
    {CORE(iLocalContrast), false, 0, 50},
};

#undef CORE
#undef FB
#undef RE

// The offset is in bytes, hence the step through unsigned char. Nothing checks T against the
// field, so the caller's table row has to be right.
template <typename T>
T* FieldAt(LMVPARAM* p, size_t offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(p) + offset);
}

}  // namespace

void LMV_SetParam(LMVPARAM* param, int preset)
{
    if (!param)
        return;
    // The tables name only some of the fields. Clearing first gives the rest, such as the nr
    // values, a defined 0 and drops whatever the record held before.
    memset(param, 0, sizeof(LMVPARAM));
    const int col = ColumnOf(preset);
    for (const IntRow& row : kIntRows)
        *FieldAt<int32_t>(param, row.offset) = row.v[col];
    for (const FloatRow& row : kFloatRows)
        *FieldAt<float>(param, row.offset) = row.v[col];
}

// Two straight lines that meet at strength 100: below it the result runs from low to value, above
// it from value to high. With value 60 and ends 0 and 150, strength 50 gives 30 and strength 150
// gives 105.
float uber(int strength, float value, float low, float high)
{
    int s = strength - 100;
    // Limiting s keeps strengths outside 0 to 200 from overshooting the ends; 300 acts like 200.
    if (s < -100) s = -100;
    if (s > 100) s = 100;
    if (s <= 0)
        return low + float(s + 100) * (value - low) / 100.0f;
    return value + float(s) * (high - value) / 100.0f;
}

// Scaling works in place and accumulates: strength 50 applied twice takes an iStrength of 60 to 30
// and then 15. Start from fresh parameters when the strength changes.
void LMV_ApplyStrengthToParam(LMVPARAM* param, int strength)
{
    if (!param)
        return;
    // This has to run before the loop, which changes iStrength. With the flag left on,
    // LMV_GetRecommendedParam would replace the scaled strength with its automatic one.
    if (param->core.bEnabled && param->core.iStrength > 0 && strength != 0)
        param->core.bUseAutomaticStrengthSelection = 0;
    for (const ScaleRow& row : kScaleRows) {
        if (row.isFloat) {
            float* f = FieldAt<float>(param, row.offset);
            *f = uber(strength, *f, row.low, row.high);
        } else {
            // The conversion back to an integer drops the fraction toward zero: 57 at strength 50
            // gives 28.5, stored as 28.
            int32_t* i = FieldAt<int32_t>(param, row.offset);
            *i = int32_t(uber(strength, float(*i), row.low, row.high));
        }
    }
    // nr.iDetailOffset is left as it is: scaling it with a negated strength pinned it at its low
    // end for every strength.
}

// `out` and `in` may be the same record. Fields read through `in` after the first write to `out`
// are not ones already changed.
void LMV_GetRecommendedParam(LMVPROFILE* profile, LMVCOREPARAM* out, const LMVCOREPARAM* in)
{
    if (!out || !in)
        return;
    // memcpy must not be given overlapping records, so the in-place call skips it.
    if (out != in)
        memcpy(out, in, sizeof(LMVCOREPARAM));
    // Without a usable profile the result is a plain copy, with the automatic selection flag
    // unchanged.
    if (!profile || !profile->pCore)
        return;
    const int strength = getAutoStrength(profile->pCore, in->bUseFAE, in->eAggressiveness, in->bAbnormalTintRemoval,
                                         in->eTintMode, in->fTintScale, in->iMaxStrength);
    // Clearing the flag along with storing the strength fixes the choice: a later call on the
    // result keeps this iStrength.
    if (in->bUseAutomaticStrengthSelection) {
        out->bUseAutomaticStrengthSelection = 0;
        out->iStrength = strength;
    }
    // Locals hold the current values going in, and the mode passes as a plain int rather than a
    // BIASMODE. The bias step runs even when automatic strength selection is off.
    int biasMode = out->eBiasMode;
    float biasScale = out->fBiasScale;
    getAutoBias(profile->pCore, in->bUseFAE, in->eAggressiveness, in->bAbnormalTintRemoval, in->eTintMode,
                in->fTintScale, in->iMaxStrength, &biasMode, &biasScale);
    out->eBiasMode = BIASMODE(biasMode);
    out->fBiasScale = biasScale;
}
