// The layers of one correction as the platform corrects with them: the base layer and the
// graduated-filter layers, one local mask per layer, the crop, the user's faces and a skip
// switch. Built from a request record, kept as "last applied" and compared with the next one.
#pragma once

#include "LMVRecords.h"
#include "ParametersLV.h"

class ParametersLVStack {
public:
    explicit ParametersLVStack(int layerCount);
    ~ParametersLVStack();
    ParametersLVStack(const ParametersLVStack&) = delete;
    ParametersLVStack& operator=(const ParametersLVStack&) = delete;

    int FromLMVParamsStack(const LMVParamsStack* request, const LMVSaveSettings* save);
    int CopyParams(const ParametersLVStack* other);
    void CopyFaces(const LMV_FACE* faces, int count);
    bool IsEqual(const ParametersLVStack* other) const;

    int numStackRuns() const;
    bool doFB() const;
    bool doRedEye() const;
    bool doNoise() const;
    bool doLV() const;
    bool Skip() const { return skip; }

    ParametersLV* layers;
    LMVMask* masks;
    LMVCropSettings crop;
    LMV_FACE* faces;
    int32_t faceCount;
    int32_t iCalcValue;
    const int32_t layerCount;
    bool skip;
};
