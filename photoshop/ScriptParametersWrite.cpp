// Recording a run's correction as the host's new scripting descriptor.
#include "ScriptParameters.h"

#include "ParameterHelpers.h"
#include "PluginGlobals.h"
#include "ScriptKeys.h"
#include "UILibraryBinding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace psplugin {

using namespace pshost;

namespace {

// When this fails WriteScriptParameters returns 0 and records nothing: a host without scripting
// support is not an error.
bool canWrite(const WriteDescriptorProcs* p)
{
    return p && p->openWriteDescriptorProc && p->closeWriteDescriptorProc && p->putIntegerProc && p->putFloatProc &&
           p->putBooleanProc && p->putCountProc && p->putStringProc;
}

// A text in the buffer form the descriptor carries: 255 bytes, zero-filled, at most 254 characters.
void putText(const WriteDescriptorProcs& procs, WriteDescriptorToken token, DescriptorKeyID key,
             const std::string& text)
{
    char buffer[descriptorStringBytes - 1] = {};
    // Copying stops one short of the buffer, so the final zero always remains. Seven identifiers
    // of 32 characters (224) fit whole.
    std::memcpy(buffer, text.data(), std::min(text.size(), sizeof buffer - 1));
    procs.putStringProc(token, key, buffer);
}

}  // namespace

// Writes everything into a new descriptor and only then swaps it for the one the host holds. The
// key tables are the ones the reader looks keys up in, so both sides stay in step.
int16_t WriteScriptParameters(const LMVParamsStack& stack, ILMVPlatform* platform)
{
    DescriptorParameters* dp = g.filterRecord ? g.filterRecord->descriptorParameters : nullptr;
    if (!dp || !canWrite(dp->writeDescriptorProcs))
        return 0;
    const WriteDescriptorProcs& procs = *dp->writeDescriptorProcs;
    WriteDescriptorToken token = procs.openWriteDescriptorProc();
    if (!token)
        return resultMissingParameter;

    // If either array is missing, the lists are still written but with a count of 0, which the
    // reader accepts and answers with defaults.
    const int layers = stack.params && stack.masks ? std::max(stack.count, 0) : 0;
    for (const LayerListKey& k : kLayerListKeys) {
        // The count goes first, then that many values under the same key: four layers give a count
        // of 4 and four values.
        procs.putCountProc(token, k.key, uint32_t(layers));
        for (int i = 0; i < layers; ++i) {
            const unsigned char* field = k.mask ? reinterpret_cast<const unsigned char*>(&stack.masks[i]) + k.offset
                                                : reinterpret_cast<const unsigned char*>(&stack.params[i]) + k.offset;
            switch (k.form) {
            case ValueForm::Boolean:
                procs.putBooleanProc(token, k.key, *field);
                break;
            case ValueForm::Integer: {
                int32_t v;
                std::memcpy(&v, field, sizeof v);
                procs.putIntegerProc(token, k.key, v);
                break;
            }
            case ValueForm::Float: {
                float f;
                std::memcpy(&f, field, sizeof f);
                // The host takes the address of a double, so the float is widened into a local
                // first.
                const double d = f;
                procs.putFloatProc(token, k.key, &d);
                break;
            }
            }
        }
    }

    for (const GuidTextKey& k : kGuidTextKeys) {
        std::string text;
        for (int i = 0; i < layers; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(&stack.params[i]);
            LMV_GUID guid{};
            // A negative switchOff means the key has no switch and its identifier is always
            // recorded. Otherwise a look that is switched off is recorded as zero.
            if (k.switchOff < 0 || *reinterpret_cast<const bool*>(p + k.switchOff))
                std::memcpy(&guid, p + k.guid, sizeof guid);
            // A switched-off layer adds its text too, since the reader finds each layer by its
            // position in the string.
            text += stringFromGuid(guid);
        }
        putText(procs, token, k.key, text);
    }

    std::string fingerprint;
    if (platform && platform->GetImageFingerprint(fingerprint) == 0)
        putText(procs, token, kFingerprintKey, fingerprint);

    // The faces come from the platform, not from the stack, which is const here. The scratch stack
    // only carries them and its copy is freed after use.
    LMVParamsStack scratch{};
    AllocFacesInParams(&scratch, platform);
    // Without faces the face keys are left out altogether, and the reader then ends with an empty
    // list.
    if (scratch.faceCount >= 1 && scratch.faces) {
        for (const FaceListKey& k : kFaceListKeys) {
            procs.putCountProc(token, k.key, uint32_t(scratch.faceCount));
            for (int i = 0; i < scratch.faceCount; ++i)
                procs.putIntegerProc(token, k.key, faceField(scratch.faces[i], k.field));
        }
    }
    std::free(scratch.faces);

    // The old descriptor is released before its pointer is overwritten, as nothing else here would
    // still refer to it.
    HandleProcs* handles = g.filterRecord->handleProcs;
    if (dp->descriptor && handles && handles->disposeProc)
        handles->disposeProc(dp->descriptor);
    dp->descriptor = nullptr;
    DescriptorHandle fresh = nullptr;
    procs.closeWriteDescriptorProc(token, &fresh);
    dp->descriptor = fresh;
    dp->recordInfo = recordDialogOptional;
    return 0;
}

}  // namespace psplugin
