// The millisecond clock and field access to the statistics record for modules that only hold a
// pointer to it.
#include "Calculate.h"

#include <sys/time.h>

int64_t tick()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return (int64_t)tv.tv_sec * 1000 + (int64_t)tv.tv_usec / 1000;
}

int32_t* LvTintFoundSlot(LVIMAGEPARAM* p) { return p ? p->bTintFound : nullptr; }
float* LvTintGainSlot(LVIMAGEPARAM* p) { return p ? &p->fTintGain[0][0] : nullptr; }
int32_t LvWidth(const LVIMAGEPARAM* p) { return p ? p->iWidth : 0; }
int32_t LvHeight(const LVIMAGEPARAM* p) { return p ? p->iHeight : 0; }
void** LvContrastMapSlot(LVIMAGEPARAM* p) { return p ? &p->pContrastMap : nullptr; }
int32_t LvFAEFaceCount(const LVIMAGEPARAM* p) { return p ? p->iFAEFaceCount : 0; }
LMVFACEINFO** LvFAEFacesSlot(LVIMAGEPARAM* p) { return p ? &p->pFAEFaces : nullptr; }
float* LvAutoSharpnessSlot(LVIMAGEPARAM* p) { return p ? &p->fAutoSharpness : nullptr; }
