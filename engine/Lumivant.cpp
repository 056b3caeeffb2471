#include "Lumivant.h"

LUMIVANTIMAGEBLOB* _AllocImageBlob(const LumivantImageTransfer* transfer) { return AllocImageBlob(transfer); }
void _FreeImageBlob(LUMIVANTIMAGEBLOB* blob) { FreeImageBlob(blob); }
void _FreeImageParam(LVIMAGEPARAM* imageParam) { FreeImageParam(imageParam); }

void* _CalcImageBlobParam(void* blob, int threads, LMVKERNELPROGRESS callback, void* userData)
{
    return CalcImageBlobParam(blob, 1, 1, callback, userData, threads);
}

void _SetFilterRecord(void* record) { SetFilterRecord(record); }
void _CopyTintParam(LVIMAGEPARAM* source, LVIMAGEPARAM* target) { CopyTintParam(target, source); }

int NeedTintCorrection(LVIMAGEPARAM* block, int tintMode)
{
    if (!block || tintMode < 0 || tintMode > 3)
        return 0;
    const int32_t* found = LvTintFoundSlot(block);
    return found ? found[tintMode] : 0;
}

int _ApplyImageParamMT(LumivantImageTransfer* view, LVIMAGEPARAM* imageParam, float scale, int tint, int tintMode,
                       float tintScale, int vibrancy, int vibrancyIndex, int autoStrength, int aggressiveness,
                       int maxStrength, int* strength, int contrast, float contrastAmount, int contrastMode,
                       int blackEnhancement, int biasMode, float biasScale, int highlightAmount, int highlightOn,
                       int sharpen, float sharpenScale, int infrared, int skinToneVersion, float infraredStrength,
                       int dcf, int dcfMode, float dcfStrength, int lightDiffusion, float lightDiffusionStrength,
                       int dynamicRange, int threads)
{
    if (autoStrength)
        *strength = getAutoStrength(imageParam, 0, AGGRESSIVENESS(aggressiveness), tint, TINTCORRECTION(tintMode),
                                    tintScale, maxStrength);
    return ApplyImageParamMT(view, imageParam, scale, tint, tintMode, tintScale, vibrancy, vibrancyIndex, autoStrength,
                             aggressiveness, maxStrength, *strength, contrast, contrastAmount, contrastMode,
                             blackEnhancement, biasMode, biasScale, highlightAmount, highlightOn, sharpen,
                             sharpenScale, infrared, skinToneVersion, infraredStrength, dcf, dcfMode, dcfStrength,
                             lightDiffusion, lightDiffusionStrength, dynamicRange, threads);
}
