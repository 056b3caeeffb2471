// The older exported interface over the image blob and the statistics record.
#pragma once

#include "Core.h"
#include "ImageBlob.h"
#include "LMV.h"
#include "EngineModules.h"

extern "C" {
LMV_API LUMIVANTIMAGEBLOB* _AllocImageBlob(const LumivantImageTransfer* transfer);
LMV_API void _FreeImageBlob(LUMIVANTIMAGEBLOB* blob);
LMV_API void _FreeImageParam(LVIMAGEPARAM* imageParam);
LMV_API void* _CalcImageBlobParam(void* blob, int threads, LMVKERNELPROGRESS callback, void* userData);
LMV_API void _SetFilterRecord(void* record);
LMV_API void _CopyTintParam(LVIMAGEPARAM* source, LVIMAGEPARAM* target);
LMV_API int NeedTintCorrection(LVIMAGEPARAM* block, int tintMode);
LMV_API int _ApplyImageParamMT(LumivantImageTransfer* view, LVIMAGEPARAM* imageParam, float scale, int tint,
                               int tintMode, float tintScale, int vibrancy, int vibrancyIndex, int autoStrength,
                               int aggressiveness, int maxStrength, int* strength, int contrast, float contrastAmount,
                               int contrastMode, int blackEnhancement, int biasMode, float biasScale,
                               int highlightAmount, int highlightOn, int sharpen, float sharpenScale, int infrared,
                               int skinToneVersion, float infraredStrength, int dcf, int dcfMode, float dcfStrength,
                               int lightDiffusion, float lightDiffusionStrength, int dynamicRange, int threads);
}
