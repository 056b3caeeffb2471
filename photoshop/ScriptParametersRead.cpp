// Reading a recorded correction back from the host's descriptor. Reading never fails loudly: a
// key that cannot be read leaves the whole stack at its defaults, and the caller runs on those.
#include "ScriptParameters.h"

#include "ParameterHelpers.h"
#include "PluginGlobals.h"
#include "ScriptKeys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace psplugin {

using namespace pshost;

// Each of the three arrays hangs off the stack separately and may be missing: a null pointer skips
// its block and the others are still filled. ReadScriptParameters runs this twice when a read
// fails, first to prepare the stack and again to wipe what was half read.
void setParamsToDefault(LMVParamsStack* stack)
{
    if (!stack)
        return;
    // Parsed once, before the loop, because every layer gets the same two identifiers.
    const LMV_GUID foliageGreen = guidFromString("7215dd55be396c262099798f7d37f084");
    const LMV_GUID foliageBrown = guidFromString("a5dc5b180d3e730407cdf780dd7e3a8c");
    for (int i = 0; i < stack->count && stack->params; ++i) {
        LMVParams& p = stack->params[i];
        // tone
        p.ASSOn = true;
        p.tintOn = false;
        p.tintMethod = 1;
        p.tintScale = 0.0f;
        p.TCCOn = false;
        p.TCC = 49;
        p.exposureOn = true;
        p.aggressive = 0;
        p.governor = 50;
        p.strength = 100;
        p.contrastOn = true;
        p.contrast = 0.5f;
        p.sharpenOn = true;
        p.shrp_scal_1 = 0.5f;
        p.skinToneCorrectionOn = false;
        p.iSkinToneReserved = 0;
        p.skinToneScale = 1.0f;
        p.DCFOn = false;
        p.DCF = 0;
        p.lightDiffusionOn = false;
        // noise, red eye, bias
        p.noiseRemovalOn = true;
        p.presetNumber = 0;
        p.noiseStrength = 0;
        p.noiseDetail = 0;
        p.iNoiseSensitivity = -1;
        p.redeye = 1;
        p.lvOpacity = 100;
        p.contrastMode = 0;
        p.skinDepthOn = false;
        p.skinDepth = 100;
        p.skinDepthBias = 2;
        // face
        p.fbSmoothOn = true;
        p.fbSmooth = 50;
        p.fbSmoothMode = 1;
        p.fbTeethOn = false;
        p.fbTeeth = 50;
        p.fbFaceSlimOn = false;
        p.fbFaceSlim = 50;
        p.fbEyeEnhanceOn = false;
        p.fbEyeEnhance = 50;
        p.fbEyeEnlargeOn = false;
        p.fbEyeEnlarge = 50;
        p.fbEyeCirclesOn = false;
        p.fbEyeCircles = 50;
        p.fbCatchlightOn = false;
        p.fbCatchlight = 50;
        p.fbBlemishOn = false;
        p.fbBlemish = 50;
        p.fbDeflashOn = false;
        p.fbDeflash = 50;
        p.fbCatchlightMode = 1;
        p.fbSmoothType = 1;
        p.fbSkinToningOn = false;
        p.fbSkinToning = 50;
        p.fbSkinToningMode = 1;
        p.fbSkinToningType = 2;
        p.fbBlushOn = false;
        p.fbBlush = 50;
        p.fbLipSharpOn = false;
        p.fbLipSharp = 50;
        p.fbLipSharpType = 1;
        p.bComplexionAdjustment = false;
        p.iDynamicRangeMode = 1;
        // looks
        p.inLUT = LMV_GUID{};
        p.binLUT = false;
        p.outLUT = LMV_GUID{};
        p.boutLUT = false;
        p.iOutLUTstrength = 100;
        p.iInLUTstrength = 100;
        p.colorSkinToning = 0xFFF5BCA9u;
        p.colorBlush = 0xFFFD7171u;
        p.iBlackEnhance = 12;
        // make-up
        p.fbMascaraOn = false;
        p.fbMascara = 50;
        p.fbEyeshadowOn = false;
        p.fbEyeshadow = 50;
        p.fbEyelinerOn = false;
        p.fbEyeliner = 50;
        p.fbLipstickOn = false;
        p.fbLipstick = 50;
        p.fbLiplinerON = false;
        p.fbLipliner = 50;
        p.fbMascaraType1 = 1;
        p.fbMascaraType2 = 1;
        p.fbEyeshadowType = 1;
        p.fbEyelinerType = 1;
        p.colorEyeshadowHi = 0xFFFACBACu;
        p.colorEyeshadowMed = 0xFFFF8284u;
        p.colorEyeshadowLo = 0xFF401F1Au;
        p.colorLipstick = 0xFFFF5655u;
        p.colorLipLiner = 0xFF960000u;
        // tool groups
        p.bGroupTone = p.bGroupColor = p.bGroupDetails = p.bGroupFace = p.bGroupEyes = true;
        p.bGroupSkin = p.bGroupMakeup = p.bGroupLooks = p.bGroupPreprocess = true;
        p.bGroupQuickCorrect = false;
        p.bGroupFinishing = true;
        p.bFAE = true;
        // preprocessing and built-in looks
        p.bPreprocessEV = false;
        p.iPreprocessEV = 0;
        p.bBuiltinOutLutVibrancy = false;
        p.iBuiltinOutLutVibrancy = 10;
        p.bBuiltinInLutSky = false;
        p.guidBuiltinInlutSky = LMV_GUID{};
        p.iBuiltinInLutSky = 50;
        p.bNeutralDensity = false;
        p.iNeutralDensity = 70;
        p.bBuiltinInLutFoliage = false;
        // The foliage identifiers are filled in although the foliage switch is off, so this switch
        // cannot be derived from them the way the inLUT, outLUT and sky switches are.
        p.guidBuiltinInlutFoliageGreen = foliageGreen;
        p.iBuiltinInLutFoliageGreen = 10;
        p.guidBuiltinInlutFoliageBrown = foliageBrown;
        p.iBuiltinInLutFoliageBrown = 10;
        p.iLightDiffusion = 50;
        p.iFidelity = 50;
        p.iDeltaR = p.iDeltaG = p.iDeltaB = 0;
        // finishing
        p.iFinishTemp = p.iFinishTint = p.iFinishExposure = p.iFinishBlacks = p.iFinishShadows = 0;
        p.iFinishHighlights = p.iFinishWhites = p.iFinishSaturation = p.iFinishVibrancy = p.iFinishContrast = 0;
        p.iFinishPositiveContrast = 0;
        p.bFinishTemp = p.bFinishTint = p.bFinishExposure = p.bFinishBlacks = p.bFinishShadows = false;
        p.bFinishHighlights = p.bFinishWhites = p.bFinishSaturation = p.bFinishVibrancy = false;
        p.bFinishContrast = false;
        p.bFinishPositiveContrast = false;
        p.bgm_bEnabled = false;
        p.bgm_colorTarget = 0;
        // last fields
        p.bSkip = false;
        p.iHighlightPreservation = 0;
        p.bHighlightPreservation = false;
        p.iLocalContrast = 0;
        p.bLocalContrast = false;
    }
    for (int i = 0; i < stack->count && stack->masks; ++i) {
        LMVMask& m = stack->masks[i];
        // Only the first layer covers the image by default: with four layers, layer 0 gets
        // MASK_ALL and layers 1 to 3 get MASK_NONE.
        m.type = i == 0 ? MASK_ALL : MASK_NONE;
        m.centerX = 0.5f;
        m.centerY = 0.5f;
        m.width = m.height = m.radius = 0.0f;
        m.feather = 0.5f;
        m.angle = 0.0f;
        m.transparency = 0.0f;
        m.invert = false;
    }
    if (stack->crop)
        *stack->crop = LMVCropSettings{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
}

namespace {

// State for one pass over an open descriptor. It is filled by position in ReadScriptParameters, so
// the order of the first four members matters. Each handler reads the value of the key that
// getKeyProc delivered last, which is why none of them takes a token.
struct Reader {
    const ReadDescriptorProcs& procs;
    ReadDescriptorToken token;
    LMVParamsStack& stack;
    std::string* fingerprint;
    bool faceList = false;  // the last face key read filled every face

    // Turns a table entry into an address by adding its byte offset to the layer's mask or
    // parameter record. The layer is not checked here; layerList keeps it below stack.count.
    unsigned char* fieldOf(const LayerListKey& k, int layer) const
    {
        return k.mask ? reinterpret_cast<unsigned char*>(&stack.masks[layer]) + k.offset
                      : reinterpret_cast<unsigned char*>(&stack.params[layer]) + k.offset;
    }

    // The form in the key table picks both the host call and the number of bytes written, so a
    // table entry must match the real type of its field. When the host reports an error the field
    // keeps its value.
    OSErr getValue(const LayerListKey& k, int layer, bool store)
    {
        switch (k.form) {
        case ValueForm::Boolean: {
            uint8_t v = 0;
            const OSErr e = procs.getBooleanProc(token, &v);
            // Any non-zero byte becomes true, so the bool never holds another bit pattern.
            if (!e && store)
                *reinterpret_cast<bool*>(fieldOf(k, layer)) = v != 0;
            return e;
        }
        case ValueForm::Integer: {
            int32_t v = 0;
            const OSErr e = procs.getIntegerProc(token, &v);
            if (!e && store)
                std::memcpy(fieldOf(k, layer), &v, sizeof v);
            return e;
        }
        case ValueForm::Float:
        default: {
            double v = 0;
            const OSErr e = procs.getFloatProc(token, &v);
            if (!e && store) {
                // The host delivers a double and the record holds a float, so the value is
                // narrowed before its bytes are copied.
                const float f = float(v);
                std::memcpy(fieldOf(k, layer), &f, sizeof f);
            }
            return e;
        }
        }
    }

    // Reads one value per layer for a single key. A list shorter than the stack is fine: the
    // remaining layers keep the defaults set earlier.
    OSErr layerList(const LayerListKey& k)
    {
        uint32_t count = 0;
        const OSErr countStatus = procs.getCountProc(token, &count);
        if (countStatus) {
            // A plain value stands for a list of one; the mask type must be a list.
            if (k.key == kMaskTypeKey)
                return countStatus;
            count = 1;
        }
        // Checked before anything is stored, so an oversized list cannot write past the layer
        // arrays. A negative stack count is raised to 0 first, as the cast would otherwise turn it
        // into a huge limit.
        if (count > uint32_t(std::max(stack.count, 0)))
            return resultReadFailed;
        if (count == 0)
            return countStatus;
        // A failed item is skipped and the later ones move up one layer.
        OSErr status = 0;
        // The layer advances only on success, apart from the item index. Of three items 10,
        // failed, 30, layer 0 gets 10, layer 1 gets 30 and layer 2 keeps its default; the result
        // is 0 because the status of the last item is what is returned.
        int layer = 0;
        for (uint32_t i = 0; i < count; ++i) {
            status = getValue(k, layer, true);
            if (!status)
                ++layer;
        }
        return status;
    }

    // One string holds the identifiers of all layers end to end, 32 characters each, so layer 2
    // starts at character 64. This is the form WriteScriptParameters builds.
    OSErr guidText(const GuidTextKey& k)
    {
        // Zero-filled so that strnlen finds an end when the host's text is shorter than the layers
        // need.
        char buffer[descriptorStringBytes] = {};
        const OSErr e = procs.getStringProc(token, buffer);
        if (e)
            return e;
        for (int i = 0; i < stack.count; ++i) {
            // Layers whose text would lie beyond the buffer get the all-zero identifier.
            const size_t start = size_t(i) * 32;
            std::string text;
            if (start < sizeof buffer)
                text.assign(buffer + start, strnlen(buffer + start, std::min<size_t>(32, sizeof buffer - start)));
            const LMV_GUID guid = guidFromString(text);
            std::memcpy(reinterpret_cast<unsigned char*>(&stack.params[i]) + k.guid, &guid, sizeof guid);
        }
        return 0;
    }

    OSErr fingerprintText()
    {
        char buffer[descriptorStringBytes] = {};
        const OSErr e = procs.getStringProc(token, buffer);
        if (e)
            return e;
        // The text is fetched even when the caller passes no string; only the storing is optional.
        // At most 32 characters are kept.
        if (fingerprint)
            *fingerprint = std::string(buffer, strnlen(buffer, 32));
        return 0;
    }

    // Each face field arrives as its own list, one integer per face. The first list sizes the
    // array and later lists fill in further fields of the same faces, so all of them must agree on
    // the count.
    OSErr faceListKey(const FaceListKey& k)
    {
        uint32_t count = 0;
        const OSErr countStatus = procs.getCountProc(token, &count);
        if (countStatus) {
            faceList = false;
            return countStatus;
        }
        // The count sizes an allocation: a count no photograph has is refused.
        if (count > kMaxRecordedFaces) {
            faceList = false;
            return resultReadFailed;
        }
        // A list of another length is passed over without an error, so the rest of the correction
        // is still read. After a list of 3 faces, for example, a list of 2 only clears faceList.
        if (stack.faceCount != 0 && count != uint32_t(stack.faceCount)) {
            faceList = false;
            return 0;
        }
        if (stack.faceCount == 0) {
            std::free(stack.faces);
            // Zeroed memory, so a face field that has no list in the descriptor reads as 0. It has
            // to come from the malloc family because the stack's faces are released with free.
            stack.faces = count ? static_cast<LMV_FACE*>(std::calloc(count, sizeof(LMV_FACE))) : nullptr;
            if (count && !stack.faces) {
                faceList = false;
                return resultOutOfMemory;
            }
            stack.faceCount = int32_t(count);
        }
        OSErr status = 0;
        uint32_t read = 0;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t v = 0;
            status = procs.getIntegerProc(token, &v);
            if (!status) {
                // Unlike layerList, a failed item keeps its place: the index ties the lists of one
                // face together, so moving later values up would mix faces.
                faceField(stack.faces[i], k.field) = v;
                ++read;
                faceList = true;
            }
        }
        // One missing value spoils the list: 2 of 3 read leaves faceList false, and
        // ReadScriptParameters then drops the faces unless a later face key is read in full.
        if (read != uint32_t(stack.faceCount))
            faceList = false;
        return status;
    }

    // Tries the key tables in turn. A key found nowhere is an error, which ends the reading and
    // puts the stack back at its defaults.
    OSErr handle(DescriptorKeyID key)
    {
        if (const LayerListKey* k = findLayerListKey(key))
            return layerList(*k);
        if (const GuidTextKey* k = findGuidTextKey(key))
            return guidText(*k);
        if (key == kFingerprintKey)
            return fingerprintText();
        if (const FaceListKey* k = findFaceListKey(key))
            return faceListKey(*k);
        // Still accepted, and its value thrown away, so that a descriptor carrying this key does
        // not fail as unknown.
        if (key == kDroppedKey) {
            int32_t ignored = 0;
            return procs.getIntegerProc(token, &ignored);
        }
        return resultReadFailed;
    }
};

// Covers each callback that Reader and ReadScriptParameters use, so they can call them without
// further tests.
bool canRead(const ReadDescriptorProcs* p)
{
    return p && p->openReadDescriptorProc && p->closeReadDescriptorProc && p->getKeyProc && p->getIntegerProc &&
           p->getFloatProc && p->getBooleanProc && p->getCountProc && p->getStringProc;
}

bool allZero(const LMV_GUID& guid)
{
    return std::all_of(std::begin(guid.bytes), std::end(guid.bytes), [](unsigned char b) { return b == 0; });
}

}  // namespace

int ReadScriptParameters(LMVParamsStack& stack, uint8_t* showWindow, uint8_t* readBack, std::string* fingerprint)
{
    // Comes before every return, so the caller has usable defaults whatever the outcome.
    setParamsToDefault(&stack);
    // The host gets a copy of the key table, so nothing done to the array carries over to the next
    // run. The copy lives until this function returns, longer than the open token.
    DescriptorKeyID keys[kReaderKeyArrayLength];
    std::copy(std::begin(kReaderKeyArray), std::end(kReaderKeyArray), keys);
    if (!showWindow)
        return resultMissingParameter;
    // The flag in the data block is the answer when there is no descriptor to consult; playInfo
    // replaces it below when there is one.
    if (g.data)
        *showWindow = g.data[0];
    DescriptorParameters* dp = g.filterRecord ? g.filterRecord->descriptorParameters : nullptr;
    if (!dp || !canRead(dp->readDescriptorProcs))
        return 0;

    OSErr status = 0;
    bool faceList = false;
    if (dp->descriptor) {
        const ReadDescriptorProcs& procs = *dp->readDescriptorProcs;
        ReadDescriptorToken token = procs.openReadDescriptorProc(dp->descriptor, keys);
        if (!token) {
            *showWindow = dp->playInfo == playDisplay;
        } else {
            Reader reader{procs, token, stack, fingerprint};
            DescriptorKeyID key = 0;
            DescType type = 0;
            int32_t flags = 0;
            // The next key is asked for before the status is looked at.
            bool more = procs.getKeyProc(token, &key, &type, &flags);
            while (more) {
                status = reader.handle(key);
                // Set as soon as one key has been delivered and taken back if reading fails.
                // Without a descriptor, or with an empty one, the caller's value stays, so it must
                // be initialised beforehand.
                if (readBack)
                    *readBack = 1;
                more = procs.getKeyProc(token, &key, &type, &flags);
                // Stops at the first key that fails, so status keeps that key's error for the
                // return value.
                if (status)
                    break;
            }
            faceList = reader.faceList;
            // The token is closed before the handle it reads from is disposed. The pointer is then
            // cleared even if there was no dispose callback, so the descriptor is not used again.
            procs.closeReadDescriptorProc(token);
            HandleProcs* handles = g.filterRecord->handleProcs;
            if (handles && handles->disposeProc)
                handles->disposeProc(dp->descriptor);
            dp->descriptor = nullptr;
            *showWindow = dp->playInfo == playDisplay;
            if (status) {
                // Keys before the failing one have already been stored. Resetting everything
                // avoids a mix of recorded and default values.
                setParamsToDefault(&stack);
                if (readBack)
                    *readBack = 0;
            }
        }
    }
    for (int i = 0; i < stack.count && stack.params; ++i) {
        LMVParams& p = stack.params[i];
        // WriteScriptParameters records a zero identifier for a look whose switch is off, so the
        // switch is recovered from the identifier here, overriding any value it had.
        p.binLUT = !allZero(p.inLUT);
        p.boutLUT = !allZero(p.outLUT);
        p.bBuiltinInLutSky = !allZero(p.guidBuiltinInlutSky);
    }
    // Pointer and count are cleared together, so a later free or loop over the faces finds an
    // empty list.
    if (!faceList) {
        std::free(stack.faces);
        stack.faces = nullptr;
        stack.faceCount = 0;
    }
    return status;
}

}  // namespace psplugin
