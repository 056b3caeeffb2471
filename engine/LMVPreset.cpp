// Preset XML reader. A document's "profiles" element holds "profile" elements, or "group"
// elements that hold them; each profile has a "correction" and up to three correction layers.
#include "LMVPreset.h"
#include "PresetNumbers.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLError;
using tinyxml2::XMLNode;

namespace {

// ---- Reading one element's text --------------------------------------------------------------

const char *textOf(XMLElement *parent, const char *name)
{
    // A null parent, a missing child and a child without text all end as null here, so the readers
    // below need no checks of their own. If a name is repeated, the first element counts. The
    // returned text belongs to the XML document and dies with it.
    XMLElement *e = parent ? parent->FirstChildElement(name) : nullptr;
    return e ? e->GetText() : nullptr;
}

// The element's number held to its range (PresetNumbers); a text that is no number leaves the
// field as it was.
bool numberIn(XMLElement *parent, const char *name, double *out)
{
    const char *t = textOf(parent, name);
    return t && lmv_preset::boundedNumber(t, name, out);
}

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The
// clamp has to come before the cast, because converting a double outside the int32_t range is
// undefined behaviour.
int32_t wholeOf(double v)
{
    const double whole = std::round(v);
    return static_cast<int32_t>(whole < INT_MIN ? INT_MIN : (whole > INT_MAX ? INT_MAX : whole));
}

// Three outcomes: a text that starts with "true" stores 1, any other text stores 0, and a missing
// or empty element leaves the default alone. The comparison is case sensitive, so "True" and "1"
// both store 0.
void readFlag(XMLElement *parent, const char *name, int32_t *out)
{
    if (const char *t = textOf(parent, name))
        *out = std::strncmp(t, "true", 4) == 0 ? 1 : 0;
}

void readInt(XMLElement *parent, const char *name, int32_t *out)
{
    // The number goes through a local, so the field is written only after numberIn has accepted
    // the text. This is what lets the defaults set beforehand survive a missing or unusable
    // element.
    double v = 0;
    if (numberIn(parent, name, &v))
        *out = wholeOf(v);
}

// Used for the colours, whose defaults such as 0xFFF5BCA9 lie above the int32_t maximum; wholeOf
// would clamp them to INT_MAX.
void readInt64(XMLElement *parent, const char *name, int64_t *out)
{
    double v = 0;
    if (numberIn(parent, name, &v))
        *out = static_cast<int64_t>(std::round(v));
}

// Stores the number as written, without the division by 100 that the two hundredths readers apply,
// so 0.6 stays 0.6.
void readFloat(XMLElement *parent, const char *name, float *out)
{
    double v = 0;
    if (numberIn(parent, name, &v))
        *out = static_cast<float>(v);
}

// An integer in hundredths.
void readHundredths(XMLElement *parent, const char *name, float *out)
{
    double v = 0;
    // The rounding comes before the division, so the result is always a whole number of
    // hundredths: 49.6 becomes 50 and then 0.5.
    if (numberIn(parent, name, &v))
        *out = static_cast<float>(wholeOf(v) / 100.0);
}

// A real number truncated toward zero, in hundredths.
void readTruncatedHundredths(XMLElement *parent, const char *name, float *out)
{
    double v = 0;
    // Differs from readHundredths only in dropping the fraction: 49.6 becomes 49 and then 0.49,
    // where rounding would give 0.5.
    if (numberIn(parent, name, &v))
        *out = static_cast<float>(static_cast<int>(std::trunc(v)) / 100.0);
}

// A bounded, owned copy of a text; the stored length is returned.
char *copyText(const char *text, int *length)
{
    // The limit is tested before the character, so at most kPresetTextLimit bytes are looked at
    // and a longer text is cut there. The terminator comes on top of the limit, hence n + 1 bytes
    // below.
    size_t n = 0;
    while (n < static_cast<size_t>(kPresetTextLimit) && text[n])
        ++n;
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (!copy) {
        *length = 0;
        return nullptr;
    }
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    *length = static_cast<int>(n);
    return copy;
}

// Replaces the block's text with a copy the block owns. The old text is freed first, so the new
// text must not point into the block itself, and the block must have been initialised, since its
// pointer goes to free. The stored length leaves out the terminator; ReadStringBlock adds it
// afterwards.
void setText(_tagStringBlock *block, const char *text)
{
    std::free(block->text);
    int length = 0;
    block->text = copyText(text, &length);
    block->length = block->text ? length : 0;
}

// Clears pointer and length after freeing, so a second call on the same block does nothing
// harmful.
void freeText(_tagStringBlock *block)
{
    std::free(block->text);
    block->text = nullptr;
    block->length = 0;
}

// ---- LUT slots ------------------------------------------------------------------------------

struct LutElements {
    const char *enable;  // NULL: the slot has none (foliage brown)
    const char *strength;
    const char *guid;
};

// The row index is the slot index, so the order must agree with the LUT_ constants that ReadLUT
// and InitCorrectionParam use to pick a slot.
const LutElements kLutElements[LUT_SLOTS] = {
    {"binLUT", "iInLUTstrength", "inLUT"},
    {"boutLUT", "iOutLUTstrength", "outLUT"},
    {"bBuiltinInLutSky", "iBuiltinInLutSky", "guidBuiltinInlutSky"},
    {"bBuiltinInLutFoliage", "iBuiltinInLutFoliageGreen", "guidBuiltinInlutFoliageGreen"},
    {nullptr, "iBuiltinInLutFoliageBrown", "guidBuiltinInlutFoliageBrown"},
};

// Fills the slots of a correction or of a finishing layer; both use the same element names.
// Elements that are absent leave their part of the slot as it was, so the caller initialises the
// slots first.
void readLutSlots(XMLElement *parent, LMVLUTSLOT slots[LUT_SLOTS])
{
    for (int i = 0; i < LUT_SLOTS; ++i) {
        const LutElements &e = kLutElements[i];
        if (e.enable) {
            readFlag(parent, e.enable, &slots[i].enable);
            readInt(parent, e.strength, &slots[i].strength);
        } else {
            // The brown strength lives in the slot's first word.
            readInt(parent, e.strength, &slots[i].enable);
        }
        // The GUID is read whether or not the slot is enabled; ReadLUT decides later if it is
        // used.
        ReadStringBlock(parent, &slots[i].guid, e.guid);
    }
}

// Releases only the GUID texts. The enable and strength words keep their values, so a caller that
// reuses the record has to reset them itself.
void freeLutSlots(LMVLUTSLOT slots[LUT_SLOTS])
{
    for (int i = 0; i < LUT_SLOTS; ++i)
        freeText(&slots[i].guid);
}

// ---- Names -----------------------------------------------------------------------------------

// The user's text of a "names" element, else its English one; NULL when neither exists.
const char *nameOf(XMLNode *node)
{
    XMLElement *names = node ? node->FirstChildElement("names") : nullptr;
    if (!names)
        return nullptr;
    // Both pointers refer to text inside the XML document, so callers copy the result with setText
    // before the document goes away.
    const char *user = nullptr;
    const char *english = nullptr;
    for (XMLElement *e = names->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char *lang = e->Attribute("lang");
        const char *text = e->GetText();
        // An entry without a language or without text is skipped, so an empty "user" name falls
        // back to the English one. If a language appears twice, the later entry with text wins.
        if (!lang || !text)
            continue;
        if (std::strcmp(lang, "user") == 0)
            user = text;
        else if (std::strcmp(lang, "en") == 0)
            english = text;
    }
    return user ? user : english;
}

// Frees a whole chain, while ReleaseLMVPRESET frees a single record and does not follow its next
// pointer. A null head is an empty list.
void releaseList(_tagLMVPRESET *head)
{
    while (head) {
        // The link must be read before the release, because the record that holds it is freed
        // there.
        _tagLMVPRESET *next = head->next;
        ReleaseLMVPRESET(head);
        head = next;
    }
}

// Translates tinyxml2's result into the codes this reader returns, so callers don't depend on the
// library's enumeration. Several library errors share one code, for example a file that can't be
// opened and one that fails while being read.
int mapError(int result)
{
    switch (result) {
    case tinyxml2::XML_SUCCESS: return 0;
    case tinyxml2::XML_NO_ATTRIBUTE:
    case tinyxml2::XML_WRONG_ATTRIBUTE_TYPE: return LMV_PRESET_ATTRIBUTE;
    case tinyxml2::XML_ERROR_FILE_NOT_FOUND: return LMV_PRESET_NOT_FOUND;
    case tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED:
    case tinyxml2::XML_ERROR_FILE_READ_ERROR: return LMV_PRESET_UNREADABLE;
    case tinyxml2::XML_CAN_NOT_CONVERT_TEXT: return LMV_PRESET_CONVERSION;
    case tinyxml2::XML_NO_TEXT_NODE: return LMV_PRESET_NO_TEXT;
    case tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED: return LMV_PRESET_TOO_DEEP;
    default: return LMV_PRESET_PARSING;  // the parsing errors and anything unknown
    }
}

// Common end of both LMV_ entry points. It takes ownership of the list and frees it after the
// conversion. Without a list it returns the import error, or LMV_PRESET_NO_PRESET if none was set,
// and leaves param untouched.
int readInto(_tagLMVPRESET *list, int error, LMVPARAM *param)
{
    if (!list)
        return error ? error : LMV_PRESET_NO_PRESET;
    // Only the head of the list is converted, so a document with several profiles yields the first
    // one of the imported list. A null param still gives 0, which makes the call a plain check
    // that a preset can be read.
    if (param)
        ReadPresets(list, param);
    releaseList(list);
    return 0;
}

} // namespace

// ---- Records ------------------------------------------------------------------------------------

void InitCorrectionParam(_tagCorrection *c)
{
    // Two things outlive the reset: the red-eye flag, which ReadPreset stores before
    // ReadCorrectionParam calls this function, and the LUT slots with their GUID pointers, which
    // the memset would otherwise leak. Both are read before anything is written, so the record
    // must already hold valid or zeroed contents.
    const int32_t redeye = c->redeye;
    LMVLUTSLOT luts[LUT_SLOTS];
    std::memcpy(luts, c->luts, sizeof luts);
    std::memset(c, 0, sizeof *c);
    c->redeye = redeye;
    // The guid texts are the record's own; they stay with it (empty after allocation).
    std::memcpy(c->luts, luts, sizeof luts);
    // The slots were restored for their GUID texts alone; their numbers go back to defaults like
    // the other fields.
    for (int i = 0; i < LUT_SLOTS; ++i) {
        c->luts[i].enable = 0;
        c->luts[i].strength = 0;
    }
    // Foliage green is the one slot with a non-zero default strength. It has no effect until the
    // slot is enabled.
    c->luts[LUT_FOLIAGE_GREEN].strength = 10;

    // From here only defaults are set over the zeroed record, and a field not named stays 0.
    // ReadCorrectionParam overwrites a default only when the preset holds a usable element for it.
    c->tintMethod = 3;
    c->tintScale = 0.5f;
    c->TCCOn = 1;
    c->contrastOn = 1;
    c->contrast = 93;
    c->sharpenOn = 1;
    c->sharpenScale = 0.6f;
    c->skinToneCorrectionOn = 1;
    c->skinToneScale = 0.75f;
    c->skinDepthBias = 2;
    c->fidelity = 0.5f;
    c->lightDiffusion = 0.5f;
    c->fbSmoothMode = 1;
    c->fbSmoothType = 1;
    c->fbCatchlightMode = 1;
    c->fbSkinToningMode = 1;
    c->fbSkinToningType = 1;
    c->fbLipSharpType = 1;
    c->iNeutralDensity = 70;
    c->iBuiltinOutLutVibrancy = 10;
    c->exposureOn = 1;
    c->ASSOn = 1;
    c->bFAE = 1;
    c->governor = 100;
    c->aggressive = 1;
    c->strength = 80;
    c->iBlackEnhance = 12;
    c->lvOpacity = 100;
    c->iDynamicRangeMode = 1;
    c->colorSkinToning = 0xFFF5BCA9;
    c->colorBlush = 0xFFFD7171;
    c->colorEyeshadowHi = 0xFFFACBAC;
    c->colorEyeshadowMed = 0xFFFF8284;
    c->colorEyeshadowLo = 0xFF401F1A;
    c->colorLipstick = 0xFFFF5655;
    c->colorLipLiner = 0xFF960000;
    c->fbMascaraBottomType = 1;
    c->fbMascaraTopType = 1;
    c->fbEyelinerType = 1;
    c->fbEyeshadowType = 1;
    c->bGroupTone = 1;
    c->bGroupColor = 1;
    c->bGroupDetails = 1;
    c->bGroupFace = 1;
    c->bGroupEyes = 1;
    c->bGroupSkin = 1;
    c->bGroupMakeup = 1;
    c->bGroupLooks = 1;
    c->bGroupPreprocess = 1;
    c->bGroupGradfilter = 0;
    c->bGroupQuickCorrect = 1;
}

// Unlike InitCorrectionParam, this frees the GUID texts instead of keeping them, so a layer can be
// initialised again without a leak. The slots must hold valid or null pointers on entry, which the
// calloc in AllocLMVPRESET provides.
void InitFinishingParam(_tagFINISHING *finishing)
{
    freeLutSlots(finishing->luts);
    std::memset(finishing, 0, sizeof *finishing);
}

void InitMask(_tagMASK *mask)
{
    std::memset(mask, 0, sizeof *mask);
}

_tagLMVPRESET *AllocLMVPRESET()
{
    // The zeroed memory is needed, not just convenient: InitCorrectionParam keeps the slot
    // pointers it finds, and the later setText and release calls hand such pointers to free.
    auto *preset = static_cast<_tagLMVPRESET *>(std::calloc(1, sizeof(_tagLMVPRESET)));
    if (preset)
        InitCorrectionParam(&preset->correction);
    return preset;
}

// Frees one record with the texts it owns, and accepts null. The next pointer is ignored, so a
// record still linked in a list must be unlinked by the caller or released through releaseList.
void ReleaseLMVPRESET(_tagLMVPRESET *preset)
{
    if (!preset)
        return;
    freeLutSlots(preset->correction.luts);
    for (_tagCORRECTIONLAYER &layer : preset->layers)
        freeLutSlots(layer.finishing.luts);
    std::free(preset->groupName.text);
    std::free(preset->name.text);
    std::free(preset->version.text);
    std::free(preset);
}

// ---- Elements -----------------------------------------------------------------------------------

int ReadStringBlock(XMLElement *parent, _tagStringBlock *out, const char *name)
{
    // Without the element or its text, the block keeps its old contents and the result is 0.
    const char *text = textOf(parent, name);
    if (!text)
        return 0;
    setText(out, text);
    if (!out->text)
        return 0;
    // Blocks filled here count the terminator, while names and versions set directly through
    // setText do not. A GUID of 32 characters is stored with length 33 and returned as 32; the
    // "length > 32" test in ReadLUT relies on this.
    out->length += 1;  // the terminator counts
    return out->length - 1;
}

int ReadCorrectionParam(XMLElement *e, _tagCorrection *c)
{
    // Defaults go in first, so whatever the element lacks ends up at its default and not at a
    // value from an earlier read.
    InitCorrectionParam(c);
    readFlag(e, "tintOn", &c->tintOn);
    readInt(e, "whiteBalanceType", &c->tintMethod);
    // Both element names write the same field, and the order decides: if a preset has both,
    // "tintMethod" wins over "whiteBalanceType".
    readInt(e, "tintMethod", &c->tintMethod);
    readHundredths(e, "tintScale", &c->tintScale);
    readFlag(e, "TCCOn", &c->TCCOn);
    readInt(e, "TCC", &c->TCC);
    readFlag(e, "contrastOn", &c->contrastOn);
    readInt(e, "contrastMode", &c->contrastMode);
    readInt(e, "contrast", &c->contrast);
    readFlag(e, "sharpenOn", &c->sharpenOn);
    readFloat(e, "shrp_scal_1", &c->sharpenScale);
    readFlag(e, "skinToneCorrectionOn", &c->skinToneCorrectionOn);
    readFloat(e, "skinToneScale", &c->skinToneScale);
    readFlag(e, "skinDepthOn", &c->skinDepthOn);
    readInt(e, "skinDepthBias", &c->skinDepthBias);
    readHundredths(e, "skinDepth", &c->skinDepth);
    readFlag(e, "DCFOn", &c->DCFOn);
    readInt(e, "DCF", &c->DCF);
    readTruncatedHundredths(e, "iFidelity", &c->fidelity);
    readFlag(e, "lightDiffusionOn", &c->lightDiffusionOn);
    readTruncatedHundredths(e, "iLightDiffusion", &c->lightDiffusion);

    struct Pair {
        const char *flag;
        int32_t *on;
        const char *value;
        int32_t *level;
    };
    // Each row ties a switch and its level to their fields in the record. XML names are case
    // sensitive, so the strings must match the preset format exactly, including the capitals in
    // "fbLiplinerON".
    const Pair pairs[] = {
        {"fbSmoothOn", &c->fbSmoothOn, "fbSmooth", &c->fbSmooth},
        {"fbEyeEnlargeOn", &c->fbEyeEnlargeOn, "fbEyeEnlarge", &c->fbEyeEnlarge},
        {"fbEyeEnhanceOn", &c->fbEyeEnhanceOn, "fbEyeEnhance", &c->fbEyeEnhance},
        {"fbTeethOn", &c->fbTeethOn, "fbTeeth", &c->fbTeeth},
        {"fbEyeCirclesOn", &c->fbEyeCirclesOn, "fbEyeCircles", &c->fbEyeCircles},
        {"fbCatchlightOn", &c->fbCatchlightOn, "fbCatchlight", &c->fbCatchlight},
        {"fbFaceSlimOn", &c->fbFaceSlimOn, "fbFaceSlim", &c->fbFaceSlim},
        {"fbBlemishOn", &c->fbBlemishOn, "fbBlemish", &c->fbBlemish},
        {"fbDeflashOn", &c->fbDeflashOn, "fbDeflash", &c->fbDeflash},
        {"fbSkinToningOn", &c->fbSkinToningOn, "fbSkinToning", &c->fbSkinToning},
        {"fbLipSharpOn", &c->fbLipSharpOn, "fbLipSharp", &c->fbLipSharp},
        {"fbBlushOn", &c->fbBlushOn, "fbBlush", &c->fbBlush},
        {"fbMascaraOn", &c->fbMascaraOn, "fbMascara", &c->fbMascara},
        {"fbEyeshadowOn", &c->fbEyeshadowOn, "fbEyeshadow", &c->fbEyeshadow},
        {"fbEyelinerOn", &c->fbEyelinerOn, "fbEyeliner", &c->fbEyeliner},
        {"fbLipstickOn", &c->fbLipstickOn, "fbLipstick", &c->fbLipstick},
        {"fbLiplinerON", &c->fbLiplinerOn, "fbLipliner", &c->fbLipliner},
        {"bPreprocessEV", &c->bPreprocessEV, "iPreprocessEV", &c->iPreprocessEV},
        {"bNeutralDensity", &c->bNeutralDensity, "iNeutralDensity", &c->iNeutralDensity},
        {"bBuiltinOutLutVibrancy", &c->bBuiltinOutLutVibrancy, "iBuiltinOutLutVibrancy", &c->iBuiltinOutLutVibrancy},
        {"bFinishPositiveContrast", &c->bFinishPositiveContrast, "iFinishPositiveContrast",
         &c->iFinishPositiveContrast},
        {"bHighlightPreservation", &c->bHighlightPreservation, "iHighlightPreservation", &c->iHighlightPreservation},
        {"bLocalContrast", &c->bLocalContrast, "iLocalContrast", &c->iLocalContrast},
    };
    for (const Pair &p : pairs) {
        readFlag(e, p.flag, p.on);
        readInt(e, p.value, p.level);
    }
    const struct {
        const char *name;
        int32_t *value;
    } ints[] = {
        {"fbSmoothMode", &c->fbSmoothMode}, {"fbSmoothType", &c->fbSmoothType},
        {"fbCatchlightMode", &c->fbCatchlightMode}, {"fbSkinToningMode", &c->fbSkinToningMode},
        {"fbSkinToningType", &c->fbSkinToningType}, {"fbLipSharpType", &c->fbLipSharpType},
        {"governor", &c->governor}, {"aggressive", &c->aggressive}, {"strength", &c->strength},
        {"presetNumber", &c->presetNumber}, {"noiseStrength", &c->noiseStrength},
        {"noiseDetail", &c->noiseDetail}, {"iBlackEnhance", &c->iBlackEnhance}, {"lvOpacity", &c->lvOpacity},
        {"iDynamicRangeMode", &c->iDynamicRangeMode}, {"fbMascaraBottomType", &c->fbMascaraBottomType},
        {"fbMascaraTopType", &c->fbMascaraTopType}, {"fbEyelinerType", &c->fbEyelinerType},
        {"fbEyeshadowType", &c->fbEyeshadowType}, {"iDeltaR", &c->iDeltaR}, {"iDeltaG", &c->iDeltaG},
        {"iDeltaB", &c->iDeltaB},
    };
    for (const auto &i : ints)
        readInt(e, i.name, i.value);

    readLutSlots(e, c->luts);

    const struct {
        const char *name;
        int32_t *value;
    } flags[] = {
        {"exposureOn", &c->exposureOn}, {"ASSOn", &c->ASSOn}, {"bFAE", &c->bFAE},
        {"noiseRemovalOn", &c->noiseRemovalOn}, {"bGroupTone", &c->bGroupTone}, {"bGroupColor", &c->bGroupColor},
        {"bGroupDetails", &c->bGroupDetails}, {"bGroupFace", &c->bGroupFace}, {"bGroupEyes", &c->bGroupEyes},
        {"bGroupSkin", &c->bGroupSkin}, {"bGroupMakeup", &c->bGroupMakeup}, {"bGroupLooks", &c->bGroupLooks},
        {"bGroupPreprocess", &c->bGroupPreprocess}, {"bGroupGradfilter", &c->bGroupGradfilter},
        {"bGroupQuickCorrect", &c->bGroupQuickCorrect},
    };
    for (const auto &f : flags)
        readFlag(e, f.name, f.value);

    // These fields are 64 bits wide and therefore need their own table and reader; the pointers of
    // the int32_t tables above would not fit them.
    const struct {
        const char *name;
        int64_t *value;
    } colours[] = {
        {"colorSkinToning", &c->colorSkinToning}, {"colorBlush", &c->colorBlush},
        {"colorEyeshadowHi", &c->colorEyeshadowHi}, {"colorEyeshadowMed", &c->colorEyeshadowMed},
        {"colorEyeshadowLo", &c->colorEyeshadowLo}, {"colorLipstick", &c->colorLipstick},
        {"colorLipLiner", &c->colorLipLiner},
    };
    for (const auto &col : colours)
        readInt64(e, col.name, col.value);
    // The result is 1 in all cases; missing or unusable elements show up only as defaults.
    return 1;
}

void ReadCorrectionLayer(XMLElement *e, _tagCORRECTIONLAYER *out)
{
    // Both parts are reset before reading, which also frees GUIDs from an earlier read. Nothing in
    // a layer has a default other than zero, so an absent element means off or 0.
    InitFinishingParam(&out->finishing);
    InitMask(&out->mask);
    readLutSlots(e, out->finishing.luts);
    // The row number is the index into finishing.pairs, with the switch in column 0 and the amount
    // in column 1. Reordering the rows would change which adjustment each pair stands for; row 2,
    // for instance, is exposure.
    static const char *const kPairs[10][2] = {
        {"bFinishTemp", "iFinishTemp"},           {"bFinishTint", "iFinishTint"},
        {"bFinishExposure", "iFinishExposure"},   {"bFinishBlacks", "iFinishBlacks"},
        {"bFinishShadows", "iFinishShadows"},     {"bFinishHighlights", "iFinishHighlights"},
        {"bFinishWhites", "iFinishWhites"},       {"bFinishSaturation", "iFinishSaturation"},
        {"bFinishVibrancy", "iFinishVibrancy"},   {"bFinishContrast", "iFinishContrast"},
    };
    for (int i = 0; i < 10; ++i) {
        readFlag(e, kPairs[i][0], &out->finishing.pairs[i][0]);
        readInt(e, kPairs[i][1], &out->finishing.pairs[i][1]);
    }
    readFlag(e, "bGroupFinishing", &out->finishing.bGroupFinishing);
    _tagMASK &m = out->mask;
    readInt(e, "mask.type", &m.type);
    readFlag(e, "mask.invert", &m.invert);
    readFloat(e, "mask.centerX", &m.centerX);
    readFloat(e, "mask.centerY", &m.centerY);
    readFloat(e, "mask.width", &m.width);
    readFloat(e, "mask.height", &m.height);
    readFloat(e, "mask.radius", &m.radius);
    readFloat(e, "mask.feather", &m.feather);
    readFloat(e, "mask.angle", &m.angle);
    readFloat(e, "mask.transparency", &m.transparency);
}

// Builds a linked list of presets in document order, which the caller owns. It is all or nothing:
// a failed allocation or an entry without a "correction" element frees what was built so far and
// returns null. Null also means that there was no profile at all.
_tagLMVPRESET *ReadPreset(XMLNode *parent)
{
    if (!parent)
        return nullptr;
    _tagLMVPRESET *head = nullptr;
    _tagLMVPRESET *tail = nullptr;
    // Only the first node is looked up by name; after it, the loop takes each following sibling.
    for (XMLNode *node = parent->FirstChildElement("profile"); node; node = node->NextSibling()) {
        _tagLMVPRESET *preset = AllocLMVPRESET();
        if (!preset) {
            releaseList(head);
            return nullptr;
        }
        if (const char *name = nameOf(node))
            setText(&preset->name, name);
        XMLElement *profile = node->ToElement();
        if (const char *version = textOf(profile, "LVVersion"))
            setText(&preset->version, version);
        XMLElement *redeye = profile ? profile->FirstChildElement("redeye") : nullptr;
        int value = 0;
        // Red-eye needs a text that reads as the integer 1; a missing element or "true" gives 0.
        // It lives outside "correction", so it is stored here and kept by InitCorrectionParam when
        // the correction is read below.
        preset->correction.redeye = redeye && redeye->QueryIntText(&value) == tinyxml2::XML_SUCCESS && value == 1;

        XMLElement *correction = profile ? profile->FirstChildElement("correction") : nullptr;
        if (!correction) {
            // The current preset is not linked yet, so it has to be released separately from the
            // list.
            ReleaseLMVPRESET(preset);
            releaseList(head);
            return nullptr;
        }
        ReadCorrectionParam(correction, &preset->correction);
        // The tail pointer makes appending cheap and keeps document order. Once linked, the preset
        // belongs to the list.
        if (tail)
            tail->next = preset;
        else
            head = preset;
        tail = preset;
        static const char *const kLayers[3] = {"correctionLayer1", "correctionLayer2", "correctionLayer3"};
        // The layers are optional. One that is absent keeps the zeros from allocation, and layer 3
        // may be present without layer 2.
        for (int i = 0; i < 3; ++i)
            if (XMLElement *layer = profile->FirstChildElement(kLayers[i]))
                ReadCorrectionLayer(layer, &preset->layers[i]);
    }
    return head;
}

// Turns a parsed document into a preset list. parseResult is checked before the document is
// touched, and a null result always comes with a non-zero *error. The list holds copies of its
// texts, so it stays valid after the document is destroyed.
_tagLMVPRESET *ImportPresetXML(XMLDocument *doc, XMLError parseResult, int *error)
{
    *error = 0;
    if (parseResult != tinyxml2::XML_SUCCESS) {
        *error = mapError(parseResult);
        return nullptr;
    }
    XMLElement *profiles = doc ? doc->FirstChildElement("profiles") : nullptr;
    XMLNode *first = profiles ? profiles->FirstChild() : nullptr;
    if (!first || !first->Value()) {
        *error = LMV_PRESET_NO_PRESET;
        return nullptr;
    }
    _tagLMVPRESET *result = nullptr;
    // The first child alone decides the layout: if its name starts with "group", the siblings are
    // walked as groups, otherwise the profiles are read directly from "profiles".
    if (std::strncmp(first->Value(), "group", 5) == 0) {
        for (XMLNode *group = first; group; group = group->NextSibling()) {
            _tagLMVPRESET *list = ReadPreset(group);
            // The group's name is copied into each preset separately, because ReleaseLMVPRESET
            // frees groupName for each record.
            if (const char *name = nameOf(group))
                for (_tagLMVPRESET *p = list; p; p = p->next)
                    setText(&p->groupName, name);
            releaseList(result);  // only the last group's presets are kept
            result = list;
        }
    } else {
        result = ReadPreset(profiles);
    }
    if (!result)
        *error = LMV_PRESET_NO_PRESET;
    return result;
}

_tagLMVPRESET *ImportPresetFromFile(char *path, int *error)
{
    *error = 0;
    if (!path) {
        *error = LMV_PRESET_NOT_FOUND;
        return nullptr;
    }
    // Only regular files of a sensible size are read: a folder, a pipe (which would block)
    // or a device is no preset file.
    struct stat st;
    // A failing stat is not reported here; LoadFile then meets the same path and supplies the
    // error. A file of exactly kPresetInputLimit bytes is still accepted.
    if (::stat(path, &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > kPresetInputLimit)) {
        *error = LMV_PRESET_UNREADABLE;
        return nullptr;
    }
    // The document lives only until this function returns, which is enough because the presets own
    // their texts. The first argument turns on the decoding of XML entities in names and other
    // texts.
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLError result = doc.LoadFile(path);
    return ImportPresetXML(&doc, result, error);
}

_tagLMVPRESET *ImportPresetFromStream(const char *text, int *error)
{
    *error = 0;
    size_t length = 0;
    // The scan stops one past the limit, so an overlong text is recognised without walking all of
    // it: a length equal to the limit passes, and limit + 1 is rejected below.
    while (text && length <= static_cast<size_t>(kPresetInputLimit) && text[length])
        ++length;
    if (!text || length > static_cast<size_t>(kPresetInputLimit)) {
        *error = LMV_PRESET_PARSING;
        return nullptr;
    }
    XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    // An empty text gets this far with length 0; tinyxml2 reports an empty document, which
    // mapError turns into LMV_PRESET_PARSING.
    const XMLError result = doc.Parse(text, length);
    return ImportPresetXML(&doc, result, error);
}

// ---- Conversion -----------------------------------------------------------------------------------

void ReadPresets(const _tagLMVPRESET *preset, LMVPARAM *param)
{
    if (!preset || !param)
        return;
    const _tagCorrection &c = preset->correction;
    // The whole output is cleared first, so settings the caller had in param are lost, and fields
    // not assigned below are 0. LUT slots are not handled here; ReadLUT copies them into a
    // separate structure.
    std::memset(param, 0, sizeof *param);
    LMVCOREPARAM &core = param->core;
    LMVFBPARAM &fb = param->fb;
    core.bEnabled = 1;
    fb.bEnabled = 1;
    const bool tone = c.bGroupTone, color = c.bGroupColor, details = c.bGroupDetails, face = c.bGroupFace,
               eyes = c.bGroupEyes, skin = c.bGroupSkin, makeup = c.bGroupMakeup;
    // A feature is on only if its group switch and its own flag are both on. Levels and modes are
    // copied regardless, so a disabled feature may still carry a non-zero level.
    auto gate = [](bool group, int32_t flag) { return static_cast<int32_t>(group && flag == 1); };

    core.bAbnormalTintRemoval = gate(color, c.tintOn);
    core.eTintMode = static_cast<TINTCORRECTION>(c.tintMethod);
    core.fTintScale = c.tintScale;
    core.bVibrancy = gate(color, c.TCCOn);
    core.iVibrancy = c.TCC;
    core.bContrast = gate(tone, c.contrastOn);
    core.eContrastMode = static_cast<CONTRASTMODE>(c.contrastMode);
    core.iContrast = c.contrast;
    core.bSharpen = gate(details, c.sharpenOn);
    core.fSharpenScale = c.sharpenScale;
    core.bInfrared = gate(skin, c.skinToneCorrectionOn);
    core.fInfrared = c.skinToneScale;
    // There is no separate switch for the bias in the output, so off is expressed as mode 0.
    core.eBiasMode = static_cast<BIASMODE>(tone && c.skinDepthOn ? c.skinDepthBias : 0);
    core.fBiasScale = c.skinDepth;
    core.bDCF = gate(color, c.DCFOn);
    core.eDCFMode = static_cast<DCFMODE>(c.DCF);
    core.fDCF = c.fidelity;
    core.bLightDiffusion = gate(tone, c.lightDiffusionOn);
    core.fLightDiffusion = c.lightDiffusion;
    core.bHighlightPreservation = c.bHighlightPreservation;
    core.iHighlightPreservation = c.iHighlightPreservation;
    core.bLocalContrast = gate(tone, c.bLocalContrast);
    core.iLocalContrast = c.iLocalContrast;
    const bool exposure = tone && c.exposureOn;
    // With exposure off, these fields keep the zeros from the memset, unlike most other levels,
    // which are copied even when their feature is off.
    if (exposure) {
        core.bUseAutomaticStrengthSelection = c.ASSOn;
        core.bUseFAE = c.bFAE;
        core.iMaxStrength = c.governor;
        core.eAggressiveness = static_cast<AGGRESSIVENESS>(c.aggressive);
        core.iStrength = c.strength;
    }
    core.iBlackEnhancement = c.iBlackEnhance;
    core.bDynamicRange = 1;
    // Mode 1 makes the dynamic range follow exposure and contrast: with the tone group off both
    // are off, and so is this. Mode 2 turns it off, and other values leave it on. The contrast
    // gate must be assigned before this point.
    if (c.iDynamicRangeMode == 1)
        core.bDynamicRange = exposure || core.bContrast == 1;
    else if (c.iDynamicRangeMode == 2)
        core.bDynamicRange = 0;

    fb.bSmooth = gate(skin, c.fbSmoothOn);
    fb.eSmoothMode = static_cast<SKINMODE>(c.fbSmoothMode);
    fb.eSmoothType = static_cast<SKINSMOOTHTYPE>(c.fbSmoothType);
    fb.iSmoothLevel = c.fbSmooth;
    fb.bEnlarge = gate(eyes, c.fbEyeEnlargeOn);
    fb.iEnlargeLevel = c.fbEyeEnlarge;
    fb.bEnhance = gate(eyes, c.fbEyeEnhanceOn);
    fb.iEnhanceLevel = c.fbEyeEnhance;
    fb.bTeeth = gate(face, c.fbTeethOn);
    fb.iTeethLevel = c.fbTeeth;
    fb.bEyeCirc = gate(eyes, c.fbEyeCirclesOn);
    fb.iEyeCirc = c.fbEyeCircles;
    fb.bCatchLight = gate(eyes, c.fbCatchlightOn);
    fb.iCatchLightMode = c.fbCatchlightMode;
    fb.iCatchLight = c.fbCatchlight;
    fb.bSlim = gate(face, c.fbFaceSlimOn);
    fb.iSlim = c.fbFaceSlim;
    fb.bBlemish = gate(skin, c.fbBlemishOn);
    fb.iBlemish = c.fbBlemish;
    fb.bDeFlash = gate(skin, c.fbDeflashOn);
    fb.iDeFlash = c.fbDeflash;
    fb.bSkinToning = gate(makeup, c.fbSkinToningOn);
    fb.eSkinToningMode = static_cast<SKINMODE>(c.fbSkinToningMode);
    fb.eSkinToningType = static_cast<SKINTONINGTYPE>(c.fbSkinToningType);
    fb.iSkinToning = c.fbSkinToning;
    fb.bLipSharpen = gate(face, c.fbLipSharpOn);
    fb.eLipSharpenType = static_cast<LIPSHARPENTYPE>(c.fbLipSharpType);
    fb.iLipSharpen = c.fbLipSharp;
    fb.bBlush = gate(makeup, c.fbBlushOn);
    fb.iBlush = c.fbBlush;

    param->nr.bEnabled = gate(details, c.noiseRemovalOn);
    param->nr.iPreset = c.presetNumber;
    param->nr.iStrengthOffset = c.noiseStrength;
    param->nr.iDetailOffset = c.noiseDetail;
    param->re.bEnabled = gate(eyes, c.redeye);
}

void ReadLUT(const LMVLUTSLOT slots[LUT_SLOTS], LMVV3PARAM *out, int builtin, int output, int input)
{
    // A slot without a LUT is marked by 32 '0' characters, not by zero bytes. The GUID field gets
    // no terminator, and the entry's strength is left as the caller had it.
    auto zero = [](LMVLUTENTRY &entry) { std::memset(entry.guid, '0', 32); };
    auto copy = [](LMVLUTENTRY &entry, const LMVLUTSLOT &slot) {
        // The length includes the terminator, so more than 32 means at least 32 characters, and
        // the copy never reads past the text. With a shorter or missing GUID the entry keeps its
        // previous one.
        if (slot.guid.text && slot.guid.length > 32)
            std::memcpy(entry.guid, slot.guid.text, 32);
    };
    // The caller's gate and the slot's own switch must both be non-zero, otherwise the entry gets
    // the all-'0' GUID.
    auto one = [&](LMVLUTENTRY &entry, int gate, const LMVLUTSLOT &slot) {
        if (gate && slot.enable) {
            entry.strength = static_cast<int8_t>(slot.strength);
            copy(entry, slot);
        } else {
            zero(entry);
        }
    };
    one(out->lutInputCorrective, input, slots[LUT_INPUT]);
    one(out->lutOutput, output, slots[LUT_OUTPUT]);
    one(out->lutInputSky, builtin, slots[LUT_SKY]);
    // The two foliage entries share the green slot's switch, since brown has none. The brown
    // strength is taken from the enable word, where readLutSlots put it: green {enable 1, strength
    // 10} with brown {enable 4} gives strengths 10 and 4. Testing brown's enable as a switch would
    // mistake a strength for a flag.
    if (builtin && slots[LUT_FOLIAGE_GREEN].enable) {
        out->lutInputFoliageBrown.strength = static_cast<int8_t>(slots[LUT_FOLIAGE_BROWN].enable);
        copy(out->lutInputFoliageBrown, slots[LUT_FOLIAGE_BROWN]);
        out->lutInputFoliageGreen.strength = static_cast<int8_t>(slots[LUT_FOLIAGE_GREEN].strength);
        copy(out->lutInputFoliageGreen, slots[LUT_FOLIAGE_GREEN]);
    } else {
        zero(out->lutInputFoliageBrown);
        zero(out->lutInputFoliageGreen);
    }
}

int LMV_ReadPresets(LMVPARAM *param, const char *path)
{
    int error = 0;
    // The cast only fits the parameter type; the path is passed on to stat and LoadFile and is not
    // modified.
    _tagLMVPRESET *list = ImportPresetFromFile(const_cast<char *>(path), &error);
    return readInto(list, error, param);
}

// The same as LMV_ReadPresets for XML already in memory. The text must be zero-terminated or
// longer than kPresetInputLimit, because its length is found by scanning. Returns 0 or an
// LMV_PRESET_ code.
int LMV_ReadPresetsFromStream(LMVPARAM *param, const char *xmlText)
{
    int error = 0;
    _tagLMVPRESET *list = ImportPresetFromStream(xmlText, &error);
    return readInto(list, error, param);
}
