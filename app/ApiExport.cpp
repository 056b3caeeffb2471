/*
 * Turns parameter blocks into source text that a programmer can paste into a program. getAPIParams
 * first copies a block and clears what its group switches turn off; the writers then read that
 * copy and never the stored block. getAPIStringV7 writes a main block and up to three layers with
 * masks, as C/C++ or C#, while getAPIStringV6 writes one flat list of names and values. Both
 * collect their lines in a Text, which knows the prefix and the language, and take constant names
 * from the KitEnum tables.
 */
#include "ApiExport.h"

#include "ParameterHelpers.h"
#include "QLMVParams.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// An enumeration of the kit: its type name and its constants in value order, as the C and
// C++ form writes them and as the C# form writes them behind the type name.
struct KitEnum {
    // Serves as the prefix of a C# constant and as the cast for a number that has no constant.
    const char* type;
    // The position in the list is the numeric value, so entries can't be reordered or dropped; a
    // gap is held by nullptr. Both lists must have the same length, since clampedLast measures
    // only this one. An initializer_list merely refers to its array, which lives as long as the
    // object here because the tables are brace-initialised in place; a constructor taking the
    // lists would leave them dangling.
    std::initializer_list<const char*> c;
    std::initializer_list<const char*> csharp;
};

// The order is not one of rising strength: value 0 is aggressive, 2 conservative and 3 strongest.
const KitEnum TINTCORRECTION{
    "TINTCORRECTION",
    {"TINTCORRECT_AGGRESSIVE", "TINTCORRECT_DEFAULT", "TINTCORRECT_CONSERVATIVE", "TINTCORRECT_STRONGEST"},
    {"TINTCORRECT_AGGRESSIVE", "TINTCORRECT_DEFAULT", "TINTCORRECT_CONSERVATIVE", "TINTCORRECT_STRONGEST"}};
// The C# names drop the prefix because the type name stands before them: value 1 gives
// AGGRESSIVENESS_MODERATE in C and AGGRESSIVENESS.MODERATE in C#.
const KitEnum AGGRESSIVENESS{"AGGRESSIVENESS",
                             {"AGGRESSIVENESS_CONSERVATIVE", "AGGRESSIVENESS_MODERATE", "AGGRESSIVENESS_AGGRESSIVE"},
                             {"CONSERVATIVE", "MODERATE", "AGGRESSIVE"}};
const KitEnum CONTRASTMODE{"CONTRASTMODE", {"HIGH_CONTRAST", "HIGH_DEFINITION"}, {"HIGH_CONTRAST", "HIGH_DEFINITION"}};
// Value 4 has no constant.
const KitEnum BIASMODE{"BIASMODE",
                       {"BIAS_NONE", "BIAS_ASIAN_PREFERENCE", "BIAS_AVERAGE_PREFERENCE", "BIAS_BRIGHTER_PREFERENCE",
                        nullptr, "BIAS_AUTO"},
                       {"BIAS_NONE", "BIAS_ASIAN_PREFERENCE", "BIAS_AVERAGE_PREFERENCE", "BIAS_BRIGHTER_PREFERENCE",
                        nullptr, "BIAS_AUTO"}};
// The two languages use different words for the same values, so neither list can be derived from
// the other.
const KitEnum DCFMODE{"DCFMODE", {"DCF_STANDARD", "DCF_VIVID"}, {"FIDELITY_STANDARD", "FIDELITY_VIVID"}};
const KitEnum SKINMODE{"SKINMODE", {"SKINMODE_FACE", "SKINMODE_BODY"}, {"SKINMODE_FACE", "SKINMODE_BODY"}};
const KitEnum SKINSMOOTHTYPE{"SKINSMOOTHTYPE",
                             {"SKINSMOOTHTYPE_SUBTLE", "SKINSMOOTHTYPE_DEFAULT", "SKINSMOOTHTYPE_SUPERSMOOTH"},
                             {"SKINSMOOTHTYPE_SUBTLE", "SKINSMOOTHTYPE_DEFAULT", "SKINSMOOTHTYPE_SUPERSMOOTH"}};
const KitEnum SKINTONINGTYPE{"SKINTONINGTYPE",
                             {"SKINTONINGTYPE_WHITE", "SKINTONINGTYPE_PALE", "SKINTONINGTYPE_WARM", "SKINTONINGTYPE_TAN",
                              "SKINTONINGTYPE_FOUNDATION"},
                             {"SKINTONINGTYPE_WHITE", "SKINTONINGTYPE_PALE", "SKINTONINGTYPE_WARM", "SKINTONINGTYPE_TAN",
                              "SKINTONINGTYPE_FOUNDATION"}};
const KitEnum LIPSHARPENTYPE{"LIPSHARPENTYPE",
                             {"LIPSHARPENTYPE_FINE", "LIPSHARPENTYPE_MEDIUM", "LIPSHARPENTYPE_COARSE"},
                             {"LIPSHARPENTYPE_FINE", "LIPSHARPENTYPE_MEDIUM", "LIPSHARPENTYPE_COARSE"}};
// Indexed by the mask's type, so the order has to follow the MASK_ constants from MASK_NONE to
// MASK_ROUNDRECT.
const KitEnum MASKTYPE{"LMVCORE_MASK_TYPE",
                       {"MASK_NONE", "MASK_ALL", "MASK_RADIAL", "MASK_TOP", "MASK_BOTTOM", "MASK_ROUNDRECT"},
                       {"LMVCORE_MASK_NONE", "LMVCORE_MASK_ALL", "LMVCORE_MASK_RADIAL", "LMVCORE_MASK_TOP",
                        "LMVCORE_MASK_BOTTOM", "LMVCORE_MASK_ROUNDRECT"}};

// A value without a constant of its own takes the last one (the tables' "other").
int clampedLast(int value, const KitEnum& e)
{
    const int size = static_cast<int>(e.c.size());
    // Negative numbers also go to the last entry: with the three entries of SKINSMOOTHTYPE, 7 and
    // -1 both give 2.
    return value >= 0 && value < size ? value : size - 1;
}

// A value without a constant is written as a cast of the number, valid in both languages.
QString enumText(const KitEnum& e, int value, bool csharp)
{
    const auto& names = csharp ? e.csharp : e.c;
    // The range test comes first so that begin()[value] stays inside the list; the pointer test
    // then catches a gap. BIASMODE 4 passes the first, fails the second and comes out as
    // "(BIASMODE)4".
    if (value >= 0 && value < int(names.size()) && names.begin()[value])
        return csharp ? QStringLiteral("%1.%2").arg(e.type, names.begin()[value]) : QString(names.begin()[value]);
    return QStringLiteral("(%1)%2").arg(e.type, QString::number(value));
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Always two decimals, rounded, so finer steps of a value are lost in the export: 0.456 is written
// as 0.46.
QString fixed2(double v) { return QString::asprintf("%4.2f", v); }
QString floatText(double v) { return fixed2(v) + 'f'; }
// Mask geometry keeps eight decimals where floatText would keep two: 0.125 becomes 0.12500000f.
QString maskFloat(float v) { return QString::asprintf("%.8f", v) + 'f'; }
QString repeated(const QString& s, int n) { return s.repeated(n); }

const QString ZERO_GUID = QStringLiteral("00000000000000000000000000000000");

// Lines of one export text; every line ends in a line feed.
class Text {
public:
    // A null prefix selects the plain form, name=value without a semicolon; any other prefix is
    // put before each path and makes every set() line a statement.
    Text(QString prefix, bool csharp) : m_prefix(std::move(prefix)), m_csharp(csharp) {}
    void line(const QString& s = QString()) { m_text += s + '\n'; }
    void set(const QString& path, const QString& value) { line(m_prefix + path + '=' + value + (m_prefix.isNull() ? "" : ";")); }
    // A string literal passed as the value would land here, because a pointer converts to bool
    // before it converts to QString, and would be written as true. Text values must therefore
    // already be QString, which is why callers wrap them in QStringLiteral.
    void set(const QString& path, bool value) { set(path, boolText(value)); }
    void set(const QString& path, int value) { set(path, QString::number(value)); }
    void setEnum(const QString& path, const KitEnum& e, int value) { set(path, enumText(e, value, m_csharp)); }
    void setGuid(const QString& path, const LMV_GUID& guid, bool on)
    {
        // A look that is off is written with the zero GUID, so its stored identifier doesn't
        // appear in the text.
        const QString digits = on ? QString::fromStdString(stringFromGuid(guid)) : ZERO_GUID;
        if (m_csharp)
            line(m_prefix + path + ".guid = \"" + digits + "\";");
        else
            line("strcpy(" + m_prefix + path + ".guid,\"" + digits + "\");");
    }
    bool csharp() const { return m_csharp; }
    const QString& text() const { return m_text; }

private:
    QString m_prefix;
    bool m_csharp;
    QString m_text;
};

// The look lines shared by the main block and the graduated-filter layers.
void writeInputLooks(Text& t, const QString& path, const LMVParams& p)
{
    t.setGuid(path + "lutInputSky", p.guidBuiltinInlutSky, p.bBuiltinInLutSky);
    t.set(path + "lutInputSky.strength", p.bBuiltinInLutSky ? p.iBuiltinInLutSky : 0);
    // Green and brown foliage share one switch but have their own GUID and strength, so they are
    // turned on and off together.
    t.setGuid(path + "lutInputFoliageGreen", p.guidBuiltinInlutFoliageGreen, p.bBuiltinInLutFoliage);
    t.set(path + "lutInputFoliageGreen.strength", p.bBuiltinInLutFoliage ? p.iBuiltinInLutFoliageGreen : 0);
    t.setGuid(path + "lutInputFoliageBrown", p.guidBuiltinInlutFoliageBrown, p.bBuiltinInLutFoliage);
    t.set(path + "lutInputFoliageBrown.strength", p.bBuiltinInLutFoliage ? p.iBuiltinInLutFoliageBrown : 0);
}

bool coreEnabled(const LMVParams& p)
{
    // Expects a block that went through getAPIParams, so an effect whose group is off no longer
    // counts here.
    return p.tintOn || p.exposureOn || p.contrastOn || p.TCCOn || p.DCFOn || p.sharpenOn || p.lightDiffusionOn ||
           p.skinToneCorrectionOn || p.bLocalContrast || p.skinDepthOn;
}

bool dynamicRange(const LMVParams& p)
{
    // Mode 1 follows the tone controls and needs contrast or exposure on; mode 2 is off; any other
    // number, 0 included, is on.
    switch (p.iDynamicRangeMode) {
    case 1: return p.contrastOn || p.exposureOn;
    case 2: return false;
    default: return true;
    }
}

bool faceEnabled(const LMVParams& p)
{
    // An effect counts only when it is switched on and its level is above zero. With teeth on at
    // level 0 and nothing else active, fb.bEnabled is false although fb.bTeeth is written as true.
    const std::pair<bool, int> pairs[] = {
        {p.fbSmoothOn, p.fbSmooth},         {p.fbSkinToningOn, p.fbSkinToning}, {p.fbBlushOn, p.fbBlush},
        {p.fbLipSharpOn, p.fbLipSharp},     {p.fbTeethOn, p.fbTeeth},           {p.fbFaceSlimOn, p.fbFaceSlim},
        {p.fbEyeEnhanceOn, p.fbEyeEnhance}, {p.fbEyeEnlargeOn, p.fbEyeEnlarge}, {p.fbEyeCirclesOn, p.fbEyeCircles},
        {p.fbCatchlightOn, p.fbCatchlight}, {p.fbBlemishOn, p.fbBlemish},       {p.fbDeflashOn, p.fbDeflash},
        {p.fbMascaraOn, p.fbMascara},       {p.fbEyeshadowOn, p.fbEyeshadow},   {p.fbEyelinerOn, p.fbEyeliner},
        {p.fbLipstickOn, p.fbLipstick},     {p.fbLiplinerON, p.fbLipliner},
    };
    for (const auto& [on, level] : pairs)
        if (on && level > 0)
            return true;
    return false;
}

int contrastPercent(float contrast)
{
    const float scaled = contrast * 100.0f;  // single precision, truncated: 0.53f gives 52
    return static_cast<int>(scaled);
}

void writeMainBlock(Text& t, const LMVParams& p)
{
    // Expects the filtered copy from getAPIParams. Some values, such as the vibrancy and contrast
    // amounts, are written as stored beside a false switch; others, such as strength and
    // sharpening, are written as zero when their switch is off.
    t.line("// LMVCOREPARAM");
    t.set("core.bEnabled", coreEnabled(p));
    t.set("core.bAbnormalTintRemoval", p.tintOn);
    t.setEnum("core.eTintMode", TINTCORRECTION, p.tintMethod);
    t.set("core.fTintScale", floatText(p.tintScale));
    t.set("core.bVibrancy", p.TCCOn);
    t.set("core.iVibrancy", p.TCC);
    // Automatic selection is part of exposure, so it is reported off when exposure is off even if
    // its own switch is set.
    t.set("core.bUseAutomaticStrengthSelection", p.ASSOn && p.exposureOn);
    t.setEnum("core.eAggressiveness", AGGRESSIVENESS, p.aggressive);
    t.set("core.iMaxStrength", p.governor);
    t.set("core.iStrength", p.exposureOn ? p.strength : 0);
    t.set("core.bContrast", p.contrastOn);
    t.set("core.iContrast", contrastPercent(p.contrast));
    // The comparison reduces any nonzero mode to 1, so the index stays within the two constants;
    // DCF and the skin modes below are handled the same way.
    t.setEnum("core.eContrastMode", CONTRASTMODE, p.contrastMode != 0);
    t.set("core.iBlackEnhancement", p.iBlackEnhance);
    t.set("core.bHighlightPreservation", p.bHighlightPreservation);
    t.set("core.iHighlightPreservation", p.iHighlightPreservation);
    // With skin depth off the mode falls back to 0, BIAS_NONE, and the scale to zero. When on, the
    // stored percentage becomes a fraction: 45 is written as 0.45f.
    t.setEnum("core.eBiasMode", BIASMODE, p.skinDepthOn ? p.skinDepthBias : 0);
    t.set("core.fBiasScale", p.skinDepthOn ? floatText(p.skinDepth / 100.0) : QStringLiteral("0.0f"));
    t.set("core.bSharpen", p.sharpenOn);
    t.set("core.fSharpenScale", p.sharpenOn ? floatText(p.shrp_scal_1) : QStringLiteral("0.0f"));
    t.set("core.bInfrared", p.skinToneCorrectionOn);
    t.set("core.fInfrared", p.skinToneCorrectionOn ? floatText(p.skinToneScale) : QStringLiteral("0.0f"));
    t.set("core.bDCF", p.DCFOn);
    t.setEnum("core.eDCFMode", DCFMODE, p.DCF != 0);
    t.set("core.fDCF", floatText(p.iFidelity / 100.0));
    t.set("core.bLightDiffusion", p.lightDiffusionOn);
    t.set("core.fLightDiffusion", floatText(p.iLightDiffusion / 100.0));
    t.set("core.bUseFAE", p.bFAE);
    t.set("core.bDynamicRange", dynamicRange(p));
    t.set("core.bLocalContrast", p.bLocalContrast);
    t.set("core.iLocalContrast", p.iLocalContrast);
    t.line();
    t.line("// LMVNRPARAM - Noise Removal");
    t.set("nr.bEnabled", p.noiseRemovalOn);
    t.set("nr.iPreset", p.presetNumber);
    t.set("nr.iStrengthOffset", p.noiseStrength);
    t.set("nr.iDetailOffset", p.noiseDetail);
    t.line();
    t.line("// LMVREPARAM - Red Eye Correction");
    t.set("re.bEnabled", p.redeye > 0);
    t.line();
    t.line("// LMVFBPARAM - Face Beautification");
    t.set("fb.bEnabled", faceEnabled(p));
    t.set("fb.bSmooth", p.fbSmoothOn);
    t.set("fb.iSmoothLevel", p.fbSmoothOn ? p.fbSmooth : 0);
    t.setEnum("fb.eSmoothMode", SKINMODE, p.fbSmoothMode != 0);
    t.setEnum("fb.eSmoothType", SKINSMOOTHTYPE, clampedLast(p.fbSmoothType, SKINSMOOTHTYPE));
    // Effects that need just a switch and a level share one loop. The level is zeroed when the
    // switch is off: teeth off with a stored 40 gives fb.bTeeth=false and fb.iTeethLevel=0.
    // Effects with a mode or type of their own are written separately.
    const struct {
        const char* name;
        const char* level;
        bool on;
        int value;
    } levels[] = {
        {"fb.bEnlarge", "fb.iEnlargeLevel", p.fbEyeEnlargeOn, p.fbEyeEnlarge},
        {"fb.bEnhance", "fb.iEnhanceLevel", p.fbEyeEnhanceOn, p.fbEyeEnhance},
        {"fb.bEyeCirc", "fb.iEyeCirc", p.fbEyeCirclesOn, p.fbEyeCircles},
        {"fb.bTeeth", "fb.iTeethLevel", p.fbTeethOn, p.fbTeeth},
        {"fb.bBlemish", "fb.iBlemish", p.fbBlemishOn, p.fbBlemish},
        {"fb.bSlim", "fb.iSlim", p.fbFaceSlimOn, p.fbFaceSlim},
        {"fb.bDeFlash", "fb.iDeFlash", p.fbDeflashOn, p.fbDeflash},
        {"fb.bCatchLight", "fb.iCatchLight", p.fbCatchlightOn, p.fbCatchlight},
    };
    for (const auto& l : levels) {
        t.set(l.name, l.on);
        t.set(l.level, l.on ? l.value : 0);
    }
    t.set("fb.iCatchLightMode", p.fbCatchlightMode);
    t.set("fb.bSkinToning", p.fbSkinToningOn);
    t.set("fb.iSkinToning", p.fbSkinToningOn ? p.fbSkinToning : 0);
    t.setEnum("fb.eSkinToningMode", SKINMODE, p.fbSkinToningMode != 0);
    // The clamp makes an unknown type come out as the last constant, here
    // SKINTONINGTYPE_FOUNDATION, instead of a numeric cast.
    t.setEnum("fb.eSkinToningType", SKINTONINGTYPE, clampedLast(p.fbSkinToningType, SKINTONINGTYPE));
    t.set("fb.bLipSharpen", p.fbLipSharpOn);
    t.set("fb.iLipSharpen", p.fbLipSharpOn ? p.fbLipSharp : 0);
    t.setEnum("fb.eLipSharpenType", LIPSHARPENTYPE, clampedLast(p.fbLipSharpType, LIPSHARPENTYPE));
    t.set("fb.bBlush", p.fbBlushOn);
    t.set("fb.iBlush", p.fbBlushOn ? p.fbBlush : 0);
    t.line();
    t.line("//LVO V3 ADDITIONS");
    t.set("v3.bPreprocessEV", p.bPreprocessEV);
    t.set("v3.iPreprocessEV", p.bPreprocessEV ? p.iPreprocessEV : 0);
    t.set("v3.iNeutralDensity", p.bNeutralDensity ? p.iNeutralDensity : 0);
    t.set("v3.iColorVibrancy", p.bBuiltinOutLutVibrancy ? p.iBuiltinOutLutVibrancy : 0);
    t.setGuid("v3.lutInputCorrective", p.inLUT, p.binLUT);
    t.set("v3.lutInputCorrective.strength", p.binLUT ? p.iInLUTstrength : 0);
    // The sky and foliage lines go under "v3." here; writeLayer calls the same helper with the
    // layer's own path.
    writeInputLooks(t, "v3.", p);
    t.setGuid("v3.lutOutput", p.outLUT, p.boutLUT);
    t.set("v3.lutOutput.strength", p.boutLUT ? p.iOutLUTstrength : 0);
    t.line();
    t.line("//4 params below require LMV SDK 8.4+");
    t.set("v3.iFinishPositiveContrast", p.bFinishPositiveContrast ? p.iFinishPositiveContrast : 0);
    t.set("v3.iDeltaR", p.iDeltaR);
    t.set("v3.iDeltaG", p.iDeltaG);
    t.set("v3.iDeltaB", p.iDeltaB);
}

void writeLayer(Text& t, int n, const LMVParams& p, const LMVMask& mask)
{
    const bool enabled = p.bGroupFinishing;
    // C gets an array element and C# a numbered member: layer 1 is "layer[1]." in one and
    // "layer1." in the other.
    const QString layer = t.csharp() ? QStringLiteral("layer%1.").arg(n) : QStringLiteral("layer[%1].").arg(n);
    const QString maskPath = t.csharp() ? QStringLiteral("mask%1.").arg(n) : QStringLiteral("mask[%1].").arg(n);
    t.line();
    t.line(QStringLiteral("//This layer is %1").arg(enabled ? "ENABLED" : "DISABLED.  Ignore this set of params if you wish"));
    t.line();
    // getAPIParams has already zeroed each amount whose own switch is off. The group switch
    // doesn't zero them, so a disabled layer can still show amounts under its DISABLED note.
    const std::pair<const char*, int> finishing[] = {
        {"iFinishTemp", p.iFinishTemp},         {"iFinishTint", p.iFinishTint},
        {"iFinishExposure", p.iFinishExposure}, {"iFinishBlacks", p.iFinishBlacks},
        {"iFinishShadows", p.iFinishShadows},   {"iFinishHighlights", p.iFinishHighlights},
        {"iFinishWhites", p.iFinishWhites},     {"iFinishSaturation", p.iFinishSaturation},
        {"iFinishVibrancy", p.iFinishVibrancy}, {"iFinishContrast", p.iFinishContrast},
    };
    for (const auto& [name, value] : finishing)
        t.set(layer + name, value);
    if (n < 2)  // only the graduated-filter layers carry looks
        writeInputLooks(t, layer, p);
    // A disabled layer is written without a mask whatever type is stored. In an enabled layer, a
    // type outside the known constants gets no type line, while the geometry below is still
    // written.
    if (!enabled || mask.type == MASK_NONE)
        t.setEnum(maskPath + "type", MASKTYPE, MASK_NONE);
    else if (mask.type > MASK_NONE && mask.type <= MASK_ROUNDRECT)
        t.setEnum(maskPath + "type", MASKTYPE, mask.type);
    const std::pair<const char*, float> geometry[] = {
        {"centerX", mask.centerX}, {"centerY", mask.centerY}, {"width", mask.width},   {"height", mask.height},
        {"radius", mask.radius},   {"feather", mask.feather}, {"angle", mask.angle},   {"transparency", mask.transparency},
    };
    for (const auto& [name, value] : geometry)
        t.set(maskPath + name, maskFloat(value));
    t.set(maskPath + "invert", mask.invert);
}

}  // namespace

// Fills out with a copy of source in which every switch tested here is resolved against its group,
// so the writers need not look at most group flags. Returns true when the result uses no look, no
// output vibrancy and no preprocess exposure; the callers put a note at the top of the text when
// it is false.
bool getAPIParams(LMVParams* out, const LMVParams* source)
{
    // A byte copy: the two blocks must not overlap and the type has to stay trivially copyable.
    // All changes below touch only the copy, so source keeps its settings.
    std::memcpy(out, source, sizeof(LMVParams));
    LMVParams& p = *out;
    if (!p.bGroupTone)
        p.exposureOn = p.contrastOn = p.skinDepthOn = p.lightDiffusionOn = p.bFinishPositiveContrast =
            p.bHighlightPreservation = p.bLocalContrast = false;
    if (!p.bGroupColor)
        p.tintOn = p.TCCOn = p.DCFOn = p.bBuiltinOutLutVibrancy = p.bBuiltinInLutSky = p.bBuiltinInLutFoliage = false;
    if (!p.bGroupDetails)
        p.sharpenOn = p.noiseRemovalOn = false;
    if (!p.bGroupFace)
        p.fbTeethOn = p.fbFaceSlimOn = p.fbLipSharpOn = false;
    // Only the value 1 survives, and only with the eyes group on; a stored 2 becomes 0.
    p.redeye = p.bGroupEyes && p.redeye == 1 ? 1 : 0;
    if (!p.bGroupEyes)
        p.fbEyeEnhanceOn = p.fbEyeEnlargeOn = p.fbEyeCirclesOn = p.fbCatchlightOn = false;
    if (!p.bGroupSkin)
        p.skinToneCorrectionOn = p.fbSmoothOn = p.fbBlemishOn = p.fbDeflashOn = false;
    if (!p.bGroupMakeup)
        p.fbSkinToningOn = p.fbBlushOn = false;
    if (!p.bGroupLooks)
        p.boutLUT = false;
    if (!p.bGroupPreprocess)
        p.binLUT = p.bPreprocessEV = false;  // neutral density belongs to no group here
    // Pairs each switch with a pointer into the copy, so the loop can zero amounts in place. The
    // finishing group's own switch is left for writeLayer to report.
    const std::pair<bool, int32_t*> finishing[] = {
        {p.bFinishTemp, &p.iFinishTemp},           {p.bFinishTint, &p.iFinishTint},
        {p.bFinishExposure, &p.iFinishExposure},   {p.bFinishBlacks, &p.iFinishBlacks},
        {p.bFinishShadows, &p.iFinishShadows},     {p.bFinishHighlights, &p.iFinishHighlights},
        {p.bFinishWhites, &p.iFinishWhites},       {p.bFinishSaturation, &p.iFinishSaturation},
        {p.bFinishVibrancy, &p.iFinishVibrancy},   {p.bFinishContrast, &p.iFinishContrast},
    };
    for (const auto& [on, value] : finishing)
        if (!on)
            *value = 0;
    if (!p.bGroupQuickCorrect)
        p.iDeltaR = p.iDeltaG = p.iDeltaB = 0;
    // Evaluated after the groups were applied: an output look that is set while its group is off
    // has been cleared above and doesn't make the result false.
    return !(p.bBuiltinOutLutVibrancy || p.bBuiltinInLutSky || p.bBuiltinInLutFoliage || p.boutLUT || p.binLUT ||
             p.bPreprocessEV);
}

QString getAPIStringV7(const QLMVParams* stack, bool csharp)
{
    // The prefix is the variable that the pasted code is expected to have in scope.
    Text t(csharp ? QStringLiteral("Lmv.m_Param.") : QStringLiteral("param."), csharp);
    LMVParams work;
    // Block 0 is read without a check, so the stack must hold at least one. The note depends on
    // this block alone; the results for the layer blocks are ignored below.
    if (!getAPIParams(&work, stack->params(0))) {
        t.line("//NOTE: exported parameters contains parameters not available in v.7 LMV SDK");
        t.line();
    }
    if (csharp) {
        t.line("//BEGIN C# and .NET code for Image Correction Parameters");
        t.line("//" + repeated("v", 54));
    } else {
        t.line("//BEGIN C and C++ code for Image Correction Parameters");
        t.line("//" + repeated("v", 52));
    }
    writeMainBlock(t, work);
    // A stack shorter than four blocks writes the layers it has and reads nothing past its end.
    for (int n = 0; n < 3 && n + 1 < stack->count(); ++n) {
        // Layer n comes from block n + 1, since block 0 is the main one: a stack of four gives
        // layers 0 to 2, a stack of two only layer 0. The mask must be taken at the same index as
        // the parameters. Reusing work is fine because each call overwrites it whole.
        getAPIParams(&work, stack->params(n + 1));
        writeLayer(t, n, work, *stack->mask(n + 1));
    }
    t.line();
    // U+2227 points upward, the counterpart of the row of v above. It isn't ASCII, so the text
    // must be saved in an encoding that can hold it.
    t.line("//" + repeated(QChar(0x2227), 13));
    t.line("//END OF PARAMS");
    return t.text();
}

QString getAPIStringV6(const LMVParams* params)
{
    // The null prefix turns off semicolons, giving a plain list. Only one parameter block is
    // taken, so layers and masks have no place in this text.
    Text t(QString(), false);
    LMVParams p;
    if (!getAPIParams(&p, params)) {
        QString app = QCoreApplication::applicationName();
        if (app.isEmpty())
            app = QStringLiteral("Lumivant Omnis");
        t.line("//NOTE: original preset contains parameters not available through LMV v6 SDK.  These are not "
               "included below, so correction output will not match what you saw in " +
               app);
        t.line();
    }
    t.line("//BEGIN V6 SDK PARAMS");
    t.line("//" + repeated("v", 19));
    t.set("bTintCorrection", p.tintOn);
    t.setEnum("eTintMethod", TINTCORRECTION, p.tintMethod);
    // Scales here go through fixed2 and carry no f suffix; fSkinToneScale below is the exception
    // and uses floatText.
    t.set("fTintScale", fixed2(p.tintScale));
    t.set("bVibrancy", p.TCCOn);
    t.set("iVibrancy", p.TCC);
    t.set("bASS", p.exposureOn && p.ASSOn);
    t.setEnum("eAggressive", AGGRESSIVENESS, p.aggressive);
    t.set("iGovernor", p.governor);
    t.set("piExposureStrength", p.exposureOn ? p.strength : 0);
    t.set("bDepth", p.contrastOn);
    t.set("fDepth", fixed2(p.contrast));
    t.setEnum("eDepthMode", CONTRASTMODE, p.contrastMode != 0);
    t.set("iBlackEnhance", p.iBlackEnhance);
    t.setEnum("eBias", BIASMODE, p.skinDepthOn ? p.skinDepthBias : 0);
    t.set("fBiasScale", p.skinDepthOn ? fixed2(p.skinDepth / 100.0) : QStringLiteral("0.0"));
    t.set("bSharpen", p.sharpenOn);
    t.set("fSharpen", p.sharpenOn ? fixed2(p.shrp_scal_1) : QStringLiteral("0.0"));
    t.set("bSkinToneCorr", p.skinToneCorrectionOn);
    t.line("eSkinToneVersion=SKINTONE_VER1");
    t.set("fSkinToneScale", p.skinToneCorrectionOn ? floatText(p.skinToneScale) : QStringLiteral("0.0f"));
    t.set("bFidelity", p.DCFOn);
    t.setEnum("eFidelityMode", DCFMODE, p.DCF != 0);
    t.set("bLightDiffusion", p.lightDiffusionOn);
    t.line();
    t.set("bNoiseRemoval", p.noiseRemovalOn);
    t.set("iPreset", p.presetNumber);
    t.set("iStrengthOffset", p.noiseStrength);
    t.set("iDetailOffset", p.noiseDetail);
    // These three stay comments because their values come from the preset or from the photo's EXIF
    // data, not from the parameter block.
    t.line("// iSensitivity=<auto from preset>");
    t.line("// iISO=<value from EXIF>");
    t.line("// pCameraModel=<value from EXIF>");
    t.line();
    t.line();
    t.set("iOpacity", p.lvOpacity);
    t.line();
    // Written as a bare number, 0 or 1, after getAPIParams.
    t.set("eRedEye", p.redeye);
    t.line();
    t.line("// SFB API v 2.0");
    // Rescales the level from 100 to 255 and lets %g drop trailing zeros: 40 gives 102 and 50
    // gives 127.5. The other levels in this block are written unscaled. The literal "0" becomes a
    // QString through the other branch of the conditional, so the text overload is chosen.
    t.set("catchlightLevel", p.fbCatchlightOn ? QString::asprintf("%g", p.fbCatchlight * 255 / 100.0) : "0");
    t.set("eyeCirclesLevel", p.fbEyeCirclesOn ? p.fbEyeCircles : 0);
    t.set("eyesEnhancementLevel", p.fbEyeEnhanceOn ? p.fbEyeEnhance : 0);
    t.set("eyesEnlargementLevel", p.fbEyeEnlargeOn ? p.fbEyeEnlarge : 0);
    t.set("faceSlimmingLevel", p.fbFaceSlimOn ? p.fbFaceSlim : 0);
    t.set("skinSmoothingLevel", p.fbSmoothOn ? p.fbSmooth : 0);
    t.set("teethWhiteningLevel", p.fbTeethOn ? p.fbTeeth : 0);
    t.set("blemishLevel", p.fbBlemishOn ? p.fbBlemish : 0);
    t.set("deflashLevel", p.fbDeflashOn ? p.fbDeflash : 0);
    // The last three entries are fixed text and don't follow the preset, even when skin toning is
    // on.
    t.line("skinToningLevel=0");
    t.line("eyelinerLevel=0");
    t.line("skinSmoothingType=SFB_SKIN_SMOOTHING_EVEN");
    t.line();
    t.line("//" + repeated(QChar(0x2227), 17));
    t.line("//END V6 SDK PARAMS");
    return t.text();
}
