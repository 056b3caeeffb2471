// Stand-ins for steps that other engine modules provide (see Pending.h). Each reports "not done"
// through the results its step defines, so analysis statuses and apply results say what is missing.
#include "Pending.h"

#include <cstdlib>

// Statistics pass: no record (the analysis reports a failed core step).
void* CalcImageBlobParam(void*, int, int, int (*)(int, int, void*), void*, int) { return nullptr; }

int32_t* LvTintFoundSlot(LVIMAGEPARAM*) { return nullptr; }
float* LvTintGainSlot(LVIMAGEPARAM*) { return nullptr; }
int32_t LvWidth(const LVIMAGEPARAM*) { return 0; }
int32_t LvHeight(const LVIMAGEPARAM*) { return 0; }
void** LvContrastMapSlot(LVIMAGEPARAM*) { return nullptr; }
int32_t LvFAEFaceCount(const LVIMAGEPARAM*) { return 0; }
LMVFACEINFO** LvFAEFacesSlot(LVIMAGEPARAM*) { return nullptr; }
float* LvAutoSharpnessSlot(LVIMAGEPARAM*) { return nullptr; }

// Automatic strength: nothing measured, so no strength can be chosen.
int getAutoStrength(LVIMAGEPARAM*, int, AGGRESSIVENESS, int, TINTCORRECTION, float, int) { return 0; }
void getAutoBias(LVIMAGEPARAM*, int, AGGRESSIVENESS, int, TINTCORRECTION, float, int, int*, float*) {}

// Kernels: 0 is their failure result, so every tile reports a failed correction.
int ApplyImageUnifiedParam8(LumivantImageTransfer*, LUMIVANTIMAGEBLOB*, LVIMAGEPARAM*, int, int, float, int, int, int,
                            float, int, int, int, int, int, int, int*, int, float, int, float, int, int, float, int,
                            int, float, int, float, int, int, float, int, int, int, int, LMVKERNELPROGRESS, void*)
{
    return 0;
}
int ApplyImageUnifiedParam16(LumivantImageTransfer*, LUMIVANTIMAGEBLOB*, LVIMAGEPARAM*, int, int, float, int, int,
                             int, float, int, int, int, int, int, int, int*, int, float, int, float, int, int, float,
                             int, int, float, int, float, int, int, float, int, int, int, LMVKERNELPROGRESS, void*)
{
    return 0;
}

void s_pre__calc_vibr_dynr_v7___adpt(LumivantImageData*, LumivantImageData*, LVIMAGEPARAM*) {}

LMVFACEINFO* FreeFaceInfoList(LMVFACEINFO* head)
{
    while (head) {
        LMVFACEINFO* next = head->pNext;
        free(head);
        head = next;
    }
    return nullptr;
}
int FaceAwareExposure(LumivantImageTransfer*, LVIMAGEPARAM*, int, int) { return 0; }

void detectCartoonInFaceCrop(LVIMAGEPARAM*, LumivantImageTransfer*, int) {}

// Sharpness: -1 is the "never computed" value of the estimate.
void CalcAutoSharpness(LMVIMAGE*, float* sharpness, float* edgeMeasure, float* noiseLevel, unsigned char*, int)
{
    if (sharpness) *sharpness = -1.0f;
    if (edgeMeasure) *edgeMeasure = -1.0f;
    if (noiseLevel) *noiseLevel = -1.0f;
}

// Face beautification: no block could be made.
DOCFBBLOCK* PrecalcSFB(LumivantImageAlphaTransfer*, LMVENGINE*) { return nullptr; }
void ReleaseDOCFBBLOCK(void* block) { free(block); }
int GetFaceCount(DOCFBBLOCK*) { return 0; }
bool GetFaceInfo(DOCFBBLOCK*, LMVFBFACEINFO*, int) { return false; }
int32_t SfbBlockStatus(const DOCFBBLOCK*) { return 1; }

// Noise: no block; removal reports failure (5); no detector decision (4).
LMVNBLOCK* PrecalcNoise(LMVIMAGE*, int, char*) { return nullptr; }
LMVNBLOCK* PrecalcNoisePreset(LMVIMAGE*, int, int, char*) { return nullptr; }
int RemoveNoisePreset(LMVIMAGE*, void*, int, int, int, int) { return 5; }
int RemoveNoise(LMVIMAGE*, void*, int, int, int, int) { return 5; }
bool IsNoiseDetected(void*, int) { return false; }
void ReleaseLMVNBLOCK(void* block) { free(block); }
int32_t NoiseBlockResult(const LMVNBLOCK*, int) { return 4; }

// Red-eye: no block (the red-eye status stays "not done").
DOCREBLOCK* PrecalcRedEye(int, int, int, int, void*, int, int, int, void*, int) { return nullptr; }
void ReleaseDOCREBLOCK(void* block) { free(block); }

// Background colour: a negative result is no colour (a packed colour never has bit 31 set).
int FindBGColor(LMVIMAGE*, int, int, LMVFACEINFO*, int) { return -1; }
