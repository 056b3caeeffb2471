// Stand-ins for steps that other engine modules provide (see Pending.h). Each reports "not done"
// through the results its step defines, so analysis statuses and apply results say what is missing.
#include "Pending.h"

#include <cstdlib>

// Kernels: 0 is their failure result, so every tile reports a failed correction.
int ApplyImageUnifiedParam16(LumivantImageTransfer*, LUMIVANTIMAGEBLOB*, LVIMAGEPARAM*, int, int, float, int, int,
                             int, float, int, int, int, int, int, int, int*, int, float, int, float, int, int, float,
                             int, int, float, int, float, int, int, float, int, int, int, LMVKERNELPROGRESS, void*)
{
    return 0;
}

// Fidelity and light diffusion: the channels are left as they are.
void DCF_correction8(int, float, int, float, uint8_t*, uint8_t*, uint8_t*, int, int, int, int) {}
void LightDiffusion8(float, uint8_t*, uint8_t*, uint8_t*, int, int, int, int) {}
