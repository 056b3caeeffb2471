// Stand-ins for steps that other engine modules provide (see Pending.h). Each reports "not done"
// through the results its step defines, so analysis statuses and apply results say what is missing.
#include "Pending.h"

#include <cstdlib>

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

// Clip-art: no descriptors are computed and no classifier runs, so nothing is judged clip art
// (the descriptors stay 0, the score 0 and the verdict false).
void initCartoonDetector(LVIMAGEPARAM*) {}
void calcGradientDescriptors(LVIMAGEPARAM*, const uint8_t*, int, int, int) {}
bool isCartoon(LVIMAGEPARAM*, int) { return false; }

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

// Faces: none found.
LMVFACEINFO* CreateFaceList(int, LumivantImageTransfer) { return nullptr; }
int FaceAwareExposure(LumivantImageTransfer*, LVIMAGEPARAM*, int, int) { return 0; }

void detectCartoonInFaceCrop(LVIMAGEPARAM*, LumivantImageTransfer*, int) {}

// Face beautification: no block could be made.
DOCFBBLOCK* PrecalcSFB(LumivantImageAlphaTransfer*, LMVENGINE*) { return nullptr; }
void ReleaseDOCFBBLOCK(void* block) { free(block); }
int GetFaceCount(DOCFBBLOCK*) { return 0; }
bool GetFaceInfo(DOCFBBLOCK*, LMVFBFACEINFO*, int) { return false; }
int32_t SfbBlockStatus(const DOCFBBLOCK*) { return 1; }

