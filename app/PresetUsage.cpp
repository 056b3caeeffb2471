/*
 * Turns a preset's main parameter block into one line of text, with strengths reduced to coarse
 * buckets. getEventStringForParams writes the fields through small lambdas into one stream, and
 * getBucketFromValue picks the bucket. The fields carry no names, so a reader can tell them apart
 * by position alone: inserting, dropping or reordering a line shifts the meaning of those after
 * it.
 */
#include "PresetUsage.h"

#include "ParameterHelpers.h"
#include "Preset.h"
#include "QLMVParams.h"

#include <sstream>

std::string getBucketFromValue(float value, bool enabled, float maximum)
{
    // Zero is tested before the division, so a tool left at zero reads "off" even when it is
    // switched on.
    if (value == 0.0f || !enabled)
        return "off";
    const float ratio = value / maximum;
    // The first two limits are compared in double precision: 100 of 150 (0.6666667f) stays below
    // 0.67 and 33 of 100 (0.33f, a little above 0.33) does not stay below 0.33.
    if (static_cast<double>(ratio) < 0.33)
        return "1-32";
    // With a maximum of 100, a value of 50 gives 0.5 and "33-66", while 67 gives 0.67f, slightly
    // above the double 0.67, and so "67-99".
    if (static_cast<double>(ratio) < 0.67)
        return "33-66";
    if (ratio < 1.0f)
        return "67-99";
    // Values above the maximum land here as well: 120 of 100 gives "100".
    return "100";
}

std::string getEventStringForParams(QSharedPointer<Preset> preset, bool cropOn)
{
    // The preset is dereferenced unchecked, so the caller must pass one that is not null.
    const LMVParams& p = *preset->params(0);
    const QLMVParams& stack = *preset->paramsStack();
    std::ostringstream out;
    auto field = [&out](const auto& value) { out << value << '|'; };
    // A bucket of a tool with its own switch and its group's switch; the maximum by preset key.
    auto bucket = [&](float value, bool on, bool group, const char* key) {
        // A tool counts as on when both its own switch and its group's are on: strength 80 in a
        // switched-off group reads "off".
        field(getBucketFromValue(value, on && group, paramMax(key)));
    };
    auto guid = [&](const LMV_GUID& g, bool on) { field(on ? stringFromGuid(g) : std::string("off")); };
    auto onOff = [&](bool on) { field(on ? "on" : "off"); };

    field("file");
    // 0 stands for a preset that is not persistent. A persistent one without a uid of its own is
    // written as 1, which keeps it apart from that case.
    if (!preset->isPersistent())
        field(0);
    else
        field(preset->uid != 0 ? preset->uid : 1);
    bucket(p.strength, p.exposureOn, p.bGroupTone, "iStrength");
    bucket(p.TCC, p.TCCOn, p.bGroupColor, "iTCC");
    bucket(p.tintScale, p.tintOn, p.bGroupColor, "fTintScale");
    // Shifted by one because the bucket treats 0 as off: a stored -1 becomes 0 and reads "off", a
    // stored 0 becomes 1 and counts as a strength.
    bucket(static_cast<float>(p.iNoiseSensitivity + 1), p.noiseRemovalOn, p.bGroupDetails, "iNoiseSensitivity");
    bucket(p.skinToneScale, p.skinToneCorrectionOn, p.bGroupSkin, "fSkinToneScale");
    bucket(p.fbSmooth, p.fbSmoothOn, p.bGroupSkin, "iSmoothLevel");
    bucket(p.fbBlemish, p.fbBlemishOn, p.bGroupSkin, "iBlemish");
    bucket(p.fbFaceSlim, p.fbFaceSlimOn, p.bGroupFace, "iSlim");
    bucket(p.fbTeeth, p.fbTeethOn, p.bGroupFace, "iTeethLevel");
    bucket(p.fbEyeEnhance, p.fbEyeEnhanceOn, p.bGroupEyes, "iEnhanceLevel");
    bucket(p.fbEyeCircles, p.fbEyeCirclesOn, p.bGroupEyes, "iEyeCirc");
    // Red-eye is reported as on or off, without a strength, so it uses just the two outer bucket
    // names.
    field(p.redeye > 0 && p.bGroupEyes ? "100" : "off");
    bucket(p.contrast, p.contrastOn, p.bGroupTone, "fContrast");
    // Modes are written as raw numbers, whether or not their tool is on.
    field(p.contrastMode);
    bucket(p.skinDepth, p.skinDepthOn, p.bGroupTone, "iSkinDepth");
    field(p.skinDepthBias);
    bucket(p.iFidelity, p.DCFOn, p.bGroupColor, "iFidelity");
    // 0 is kept for a switched-off tool, so DCF 0 is written as 1 and DCF 2 as 3.
    field(p.DCFOn ? p.DCF + 1 : 0);
    bucket(p.fbDeflash, p.fbDeflashOn, p.bGroupSkin, "iDeFlash");
    bucket(p.iLightDiffusion, p.lightDiffusionOn, p.bGroupTone, "iLightDiffusion");
    bucket(p.fbEyeEnlarge, p.fbEyeEnlargeOn, p.bGroupEyes, "iEnlargeLevel");
    bucket(p.fbCatchlight, p.fbCatchlightOn, p.bGroupEyes, "iCatchLight");
    field(p.fbCatchlightMode);
    field(p.iDynamicRangeMode);
    bucket(p.shrp_scal_1, p.sharpenOn, p.bGroupDetails, "shrp_scal_1");
    bucket(p.fbLipSharp, p.fbLipSharpOn, p.bGroupFace, "iLipSharpen");
    bucket(p.fbSkinToning, p.fbSkinToningOn, p.bGroupMakeup, "iSkinToning");
    field(p.fbSkinToningMode);
    field(p.fbSkinToningType);
    bucket(p.fbBlush, p.fbBlushOn, p.bGroupMakeup, "iBlush");
    bucket(p.iBuiltinOutLutVibrancy, p.bBuiltinOutLutVibrancy, p.bGroupColor, "iBuiltinOutLutVibrancy");
    bucket(p.iBuiltinInLutSky, p.bBuiltinInLutSky, p.bGroupColor, "iBuiltinInLutSky");
    // The same two switches as the strength before it, so the table's id and its strength go "off"
    // together.
    guid(p.guidBuiltinInlutSky, p.bBuiltinInLutSky && p.bGroupColor);
    // Green and brown share one switch but keep separate strengths and ids.
    bucket(p.iBuiltinInLutFoliageGreen, p.bBuiltinInLutFoliage, p.bGroupColor, "iBuiltinInLutFoliageGreen");
    bucket(p.iBuiltinInLutFoliageBrown, p.bBuiltinInLutFoliage, p.bGroupColor, "iBuiltinInLutFoliageBrown");
    guid(p.guidBuiltinInlutFoliageGreen, p.bBuiltinInLutFoliage && p.bGroupColor);
    guid(p.guidBuiltinInlutFoliageBrown, p.bBuiltinInLutFoliage && p.bGroupColor);
    bucket(p.iOutLUTstrength, p.boutLUT, p.bGroupLooks, "iOutLUTstrength");
    guid(p.outLUT, p.boutLUT && p.bGroupLooks);
    bucket(p.iInLUTstrength, p.binLUT, p.bGroupPreprocess, "iInLUTstrength");
    guid(p.inLUT, p.binLUT && p.bGroupPreprocess);
    bucket(p.iPreprocessEV, p.bPreprocessEV, p.bGroupPreprocess, "iPreprocessEV");
    bucket(p.iNeutralDensity, p.bNeutralDensity, p.bGroupPreprocess, "iNeutralDensity");
    // The crop state comes from the caller, and the two fields after it from the parameter stack
    // instead of the main block.
    onOff(cropOn);
    onOff(stack.finishingToolsEnabled());
    onOff(stack.gradFiltersEnabled());
    bucket(p.iHighlightPreservation, p.bHighlightPreservation, p.bGroupTone, "iHighlightPreservation");
    bucket(p.iLocalContrast, p.bLocalContrast, p.bGroupTone, "iLocalContrast");
    return out.str();
}
