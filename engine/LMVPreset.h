// Preset XML reader: preset files (or preset text) into a list of preset records, and the
// first record into an LMVPARAM. LMV_ReadPresets and LMV_ReadPresetsFromStream are declared
// in LMV.h. Preset files are outside input: texts are copied with bounds, oversized input
// is refused, and every failure is reported by a negative code.
#pragma once

#include <cstdint>

#include "LMV.h"

#include <tinyxml2.h>

// Result codes of the reader.
enum : int {
    LMV_PRESET_ATTRIBUTE = -1,
    LMV_PRESET_NOT_FOUND = -2,
    LMV_PRESET_UNREADABLE = -3,
    LMV_PRESET_PARSING = -4,
    LMV_PRESET_CONVERSION = -5,
    LMV_PRESET_NO_TEXT = -6,
    LMV_PRESET_TOO_DEEP = -7,
    LMV_PRESET_NO_PRESET = -8,
};

// Longest name, group name, version or guid text kept; longer texts are cut there.
constexpr int kPresetTextLimit = 1023;
// Largest preset file or text read at all.
constexpr long kPresetInputLimit = 16L * 1024 * 1024;

struct _tagStringBlock {
    int32_t length;  // text length + 1 from ReadStringBlock; text length for name, group, version
    char *text;      // owned copy, NULL when absent
};

struct LMVLUTSLOT {
    int32_t enable;    // for the foliage-brown slot: its strength
    int32_t strength;
    _tagStringBlock guid;
};

enum { LUT_INPUT = 0, LUT_OUTPUT = 1, LUT_SKY = 2, LUT_FOLIAGE_GREEN = 3, LUT_FOLIAGE_BROWN = 4, LUT_SLOTS = 5 };

struct _tagCorrection {
    int32_t tintOn;
    int32_t tintMethod;
    float tintScale;
    int32_t TCCOn;
    int32_t TCC;
    int32_t contrastOn;
    int32_t contrastMode;
    int32_t contrast;
    int32_t sharpenOn;
    int32_t reserved;
    float sharpenScale;
    int32_t skinToneCorrectionOn;
    float skinToneScale;
    int32_t skinDepthOn;
    int32_t skinDepthBias;
    float skinDepth;
    int32_t DCFOn;
    int32_t DCF;
    float fidelity;
    int32_t lightDiffusionOn;
    float lightDiffusion;
    int32_t fbSmoothOn, fbSmoothMode, fbSmoothType, fbSmooth;
    int32_t fbEyeEnlargeOn, fbEyeEnlarge;
    int32_t fbEyeEnhanceOn, fbEyeEnhance;
    int32_t fbTeethOn, fbTeeth;
    int32_t fbEyeCirclesOn, fbEyeCircles;
    int32_t fbCatchlightOn, fbCatchlightMode, fbCatchlight;
    int32_t fbFaceSlimOn, fbFaceSlim;
    int32_t fbBlemishOn, fbBlemish;
    int32_t fbDeflashOn, fbDeflash;
    int32_t fbSkinToningOn, fbSkinToningMode, fbSkinToningType, fbSkinToning;
    int32_t fbLipSharpOn, fbLipSharpType, fbLipSharp;
    int32_t fbBlushOn, fbBlush;
    int32_t fbMascaraOn, fbMascara;
    int32_t fbEyeshadowOn, fbEyeshadow;
    int32_t fbEyelinerOn, fbEyeliner;
    int32_t fbLipstickOn, fbLipstick;
    int32_t fbLiplinerOn, fbLipliner;
    int32_t bPreprocessEV, iPreprocessEV;
    int32_t bNeutralDensity, iNeutralDensity;
    int32_t bBuiltinOutLutVibrancy, iBuiltinOutLutVibrancy;
    int32_t bFinishPositiveContrast, iFinishPositiveContrast;
    int32_t bHighlightPreservation;
    int32_t iHighlightPreservation;
    int32_t bLocalContrast;
    int32_t iLocalContrast;
    LMVLUTSLOT luts[LUT_SLOTS];
    int32_t exposureOn;
    int32_t ASSOn;
    int32_t bFAE;
    int32_t governor;
    int32_t aggressive;
    int32_t strength;
    int32_t noiseRemovalOn;
    int32_t presetNumber;
    int32_t noiseStrength;
    int32_t noiseDetail;
    int32_t redeye;
    int32_t iBlackEnhance;
    int32_t lvOpacity;
    int32_t iDynamicRangeMode;
    int64_t colorSkinToning;
    int64_t colorBlush;
    int64_t colorEyeshadowHi;
    int64_t colorEyeshadowMed;
    int64_t colorEyeshadowLo;
    int64_t colorLipstick;
    int64_t colorLipLiner;
    int32_t fbMascaraBottomType;
    int32_t fbMascaraTopType;
    int32_t fbEyelinerType;
    int32_t fbEyeshadowType;
    int32_t bGroupTone;
    int32_t bGroupColor;
    int32_t bGroupDetails;
    int32_t bGroupFace;
    int32_t bGroupEyes;
    int32_t bGroupSkin;
    int32_t bGroupMakeup;
    int32_t bGroupLooks;
    int32_t bGroupPreprocess;
    int32_t bGroupGradfilter;
    int32_t bGroupQuickCorrect;
    int32_t iDeltaR, iDeltaG, iDeltaB;
};

struct _tagFINISHING {
    int32_t reserved[6];
    LMVLUTSLOT luts[LUT_SLOTS];
    int32_t pairs[10][2];  // flag and value: Temp, Tint, Exposure, Blacks, Shadows, Highlights,
                           // Whites, Saturation, Vibrancy, Contrast
    int32_t bGroupFinishing;
};

struct _tagMASK {
    int32_t type;
    int32_t invert;
    float centerX, centerY, width, height, radius, feather, angle, transparency;
};

struct _tagCORRECTIONLAYER {
    _tagFINISHING finishing;
    _tagMASK mask;
};

struct _tagLMVPRESET {
    _tagCorrection correction;
    _tagCORRECTIONLAYER layers[3];
    _tagStringBlock name;
    _tagStringBlock groupName;
    _tagStringBlock version;
    _tagLMVPRESET *next;
};

// One LUT of the v3 parameter group.
struct LMVLUTENTRY {
    char guid[33];
    int8_t strength;
};

// The v3 parameter group that host programs fill; ReadLUT writes its five LUT entries.
struct LMVV3PARAM {
    uint8_t other[16];
    LMVLUTENTRY lutInputCorrective;
    LMVLUTENTRY lutInputSky;
    LMVLUTENTRY lutInputFoliageGreen;
    LMVLUTENTRY lutInputFoliageBrown;
    LMVLUTENTRY lutOutput;
};

extern "C" LMV_API void ReadPresets(const _tagLMVPRESET *preset, LMVPARAM *param);
extern "C" LMV_API void ReadLUT(const LMVLUTSLOT slots[LUT_SLOTS], LMVV3PARAM *out, int builtin, int output,
                                int input);

LMV_API _tagLMVPRESET *ImportPresetFromFile(char *path, int *error);
LMV_API _tagLMVPRESET *ImportPresetFromStream(const char *text, int *error);
LMV_API _tagLMVPRESET *ImportPresetXML(tinyxml2::XMLDocument *doc, tinyxml2::XMLError parseResult, int *error);
LMV_API _tagLMVPRESET *ReadPreset(tinyxml2::XMLNode *parent);
LMV_API int ReadCorrectionParam(tinyxml2::XMLElement *correction, _tagCorrection *out);
LMV_API void ReadCorrectionLayer(tinyxml2::XMLElement *layer, _tagCORRECTIONLAYER *out);
LMV_API int ReadStringBlock(tinyxml2::XMLElement *parent, _tagStringBlock *out, const char *name);
LMV_API void InitCorrectionParam(_tagCorrection *correction);
LMV_API void InitFinishingParam(_tagFINISHING *finishing);
LMV_API void InitMask(_tagMASK *mask);
LMV_API _tagLMVPRESET *AllocLMVPRESET();
// Frees one record (not the rest of its list).
LMV_API void ReleaseLMVPRESET(_tagLMVPRESET *preset);
