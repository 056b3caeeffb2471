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

void s_pre__calc_vibr_dynr_v7___adpt(LumivantImageData*, LumivantImageData*, LVIMAGEPARAM*) {}

