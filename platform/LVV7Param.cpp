/*
 * Translates one layer's ParametersLV into the flat LMVPARAM record: the correction settings go to
 * core, noise removal to nr. Most values are copied beside their on/off flag, while exposure, skin
 * depth and dynamic range are resolved here from several inputs.
 */
#include "LVV7Param.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

inline int32_t flag(int32_t v) { return v != 0 ? 1 : 0; }

// Truncation towards zero; values the engine cannot hold are brought into its range.
int32_t truncated(float v)
{
    // Infinities land here too, so they give 0 and not a range end.
    if (!std::isfinite(v))
        return 0;
    // The largest float below 2^31; casting anything beyond int32_t's range would be undefined
    // behaviour.
    if (v >= 2147483520.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

void setLVV7Param(LMVPARAM* out, const ParametersLV* p)
{
    if (!out)
        return;
    // A null p leaves this all-zero record, with bEnabled 0.
    std::memset(out, 0, sizeof *out);
    if (!p)
        return;
    LMVCOREPARAM& c = out->core;
    // With exposureOn and strength 30, ASSOn false sends iStrength 30; ASSOn true sends 0 and sets
    // bUseAutomaticStrengthSelection instead.
    const bool manualExposure = !p->ASSOn && p->exposureOn;
    c.bEnabled = 1;
    c.bAbnormalTintRemoval = flag(p->tintOn);
    c.eTintMode = static_cast<TINTCORRECTION>(p->tintMethod);
    c.fTintScale = p->tintScale;
    c.iBlackEnhancement = p->iBlackEnhance;
    c.bVibrancy = flag(p->TCCOn);
    c.iVibrancy = p->TCC;
    c.iStrength = manualExposure ? p->strength : 0;
    c.bContrast = flag(p->contrastOn);
    c.eContrastMode = static_cast<CONTRASTMODE>(p->contrastMode);
    // Fraction to whole percent, cut rather than rounded: 0.255 becomes 25.
    c.iContrast = truncated(p->contrast * 100.0f);
    // No separate switch is written for skin depth, so off is expressed as mode 0 and scale 0.
    c.eBiasMode = static_cast<BIASMODE>(p->skinDepthOn ? p->skinDepthBias : 0);
    c.fBiasScale = p->skinDepthOn ? static_cast<float>(p->skinDepth) / 100.0f : 0.0f;
    c.iHighlightPreservation = p->iHighlightPreservation;
    c.bHighlightPreservation = flag(p->bHighlightPreservation);
    c.bSharpen = 0;  // the platform sharpens once, after the whole stack
    c.fSharpenScale = p->shrp_scal_1;
    c.bUseAutomaticStrengthSelection = (p->exposureOn && p->ASSOn) ? 1 : 0;
    c.bUseFAE = flag(p->bFAE);
    c.eAggressiveness = static_cast<AGGRESSIVENESS>(p->aggressive);
    c.iMaxStrength = p->governor;
    c.bInfrared = flag(p->skinToneCorrectionOn);
    c.fInfrared = p->skinToneScale;
    c.bLightDiffusion = flag(p->lightDiffusionOn);
    c.fLightDiffusion = static_cast<float>(p->iLightDiffusion) / 100.0f;
    // Mode 2 forces it off, 1 follows exposure or contrast, and any other value turns it on.
    if (p->iDynamicRangeMode == 2)
        c.bDynamicRange = 0;
    else if (p->iDynamicRangeMode == 1)
        c.bDynamicRange = (p->exposureOn || p->contrastOn) ? 1 : 0;
    else
        c.bDynamicRange = 1;
    c.bDCF = flag(p->DCFOn);
    c.eDCFMode = static_cast<DCFMODE>(p->DCF);
    c.fDCF = static_cast<float>(p->iFidelity) / 100.0f;
    c.iLocalContrast = p->iLocalContrast;
    c.bLocalContrast = flag(p->bLocalContrast);

    out->nr.bEnabled = flag(p->noiseRemovalOn);
    out->nr.iPreset = p->presetNumber;
    out->nr.iStrengthOffset = p->noiseStrength;
    out->nr.iDetailOffset = p->noiseDetail;
}
