// The application's own parameter records: the default correction that new images and
// presets start from (its group switches all off, unlike a fresh ParametersLV) and the empty
// record. The Qt wrapper hands these out.
#pragma once

#include "LMVRecords.h"

#include <cstring>

void initializeDefaultParams(LMVParams* params);
void initializeEmptyParams(LMVParams* params);

// The default correction with every group switched on, as one whole-image layer: what the
// command-line tools and the benchmarks render. Not copyable: the stack points into it.
struct DefaultCorrectionStack {
    LMVParams params;
    LMVMask mask{};
    LMVCropSettings crop{false, false, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f};
    LMVParamsStack stack{1, &params, &mask, &crop, nullptr, 0};

    DefaultCorrectionStack()
    {
        std::memset(&params, 0, sizeof params);
        initializeDefaultParams(&params);
        params.bGroupTone = params.bGroupColor = params.bGroupDetails = params.bGroupFace = true;
        params.bGroupEyes = params.bGroupSkin = params.bGroupMakeup = params.bGroupLooks = true;
        params.bGroupPreprocess = params.bGroupQuickCorrect = params.bGroupFinishing = true;
        mask.type = MASK_ALL;
        mask.centerX = mask.centerY = 0.5f;
    }
    DefaultCorrectionStack(const DefaultCorrectionStack&) = delete;
    DefaultCorrectionStack& operator=(const DefaultCorrectionStack&) = delete;
};
