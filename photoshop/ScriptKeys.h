// The keys of the scripting descriptor that records a run's correction: which field of the
// parameter stack each key carries and in what form, in the order the writer puts them, and the
// key array the reader announces to the host.
#pragma once

#include "LMVRecords.h"
#include "PsHost.h"

#include <cstddef>
#include <cstdint>

namespace psplugin {

enum class ValueForm { Boolean, Integer, Float };

// A key holding one value per layer: a field of the layer's LMVParams or of its LMVMask.
struct LayerListKey {
    pshost::DescriptorKeyID key;
    ValueForm form;
    bool mask;      // the field lies in the layer's LMVMask
    size_t offset;  // of the field in LMVParams or LMVMask
};

// A text holding one look identifier per layer, 32 hex digits each.
struct GuidTextKey {
    pshost::DescriptorKeyID key;
    size_t guid;     // offset of the LMV_GUID in LMVParams
    long switchOff;  // offset of the bool that gates it (the writer puts zeros when it is off), or -1
};

enum class FaceField { Id, LeftEyeX, LeftEyeY, RightEyeX, RightEyeY };
struct FaceListKey {
    pshost::DescriptorKeyID key;
    FaceField field;
};

constexpr size_t kLayerListKeyCount = 148;
constexpr size_t kReaderKeyArrayLength = 160;  // 159 keys and the final 0

extern const LayerListKey kLayerListKeys[kLayerListKeyCount];
extern const GuidTextKey kGuidTextKeys[5];
extern const FaceListKey kFaceListKeys[5];
extern const pshost::DescriptorKeyID kReaderKeyArray[kReaderKeyArrayLength];

constexpr pshost::DescriptorKeyID kFingerprintKey = pshost::fourCharCode("cIFp");
constexpr pshost::DescriptorKeyID kDroppedKey = pshost::fourCharCode("iUb0");
constexpr pshost::DescriptorKeyID kMaskTypeKey = pshost::fourCharCode("iMTy");

const LayerListKey* findLayerListKey(pshost::DescriptorKeyID key);
const GuidTextKey* findGuidTextKey(pshost::DescriptorKeyID key);
const FaceListKey* findFaceListKey(pshost::DescriptorKeyID key);

int32_t& faceField(LMV_FACE& face, FaceField field);

}  // namespace psplugin
