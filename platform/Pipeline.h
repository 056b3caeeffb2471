// The correction of one buffer with one layer: the fixed order of steps from the preprocessing
// exposure through the looks, the engine's core correction, the opacity blend, red eyes, face
// beautification, the output looks, colour deltas and finishing curves, with progress and
// cancellation; and the single steps it is made of.
#pragma once

#include "LMV.h"
#include "LMVPlatform.h"

class ParametersLV;
class PrecalcParams;

bool applyCorrectionToBuffer(LumivantImageTransfer image, void* before, ParametersLV* layer, PrecalcParams* precalc,
                             LMVDetector* detector, int, const char*, void* filterRecord, int base, int total,
                             LMVProgressCallback callback, void* userData);

bool DoLumivant(ParametersLV layer, LumivantImageTransfer* image, PrecalcParams* precalc, void*, bool autoStrength,
                int* strength, bool blueFirst, bool);
bool DoRedEye(PrecalcParams* precalc, LumivantImageTransfer* image, bool blueFirst);
bool DoSFB(const ParametersLV& layer, LumivantImageTransfer* image, bool bgr, bool useAnalysedConfigs,
           bool relativeToAnalysis, PrecalcParams* precalc);

extern "C" {
LMV_PLATFORM_API bool DoLUT(void* lut, LumivantImageTransfer* image, bool blueFirst, int strength);
LMV_PLATFORM_API bool CombineLuts(void* into, void* lut, int strength);
LMV_PLATFORM_API void DoDeltaCorrection(LumivantImageTransfer* image, int dR, int dG, int dB, bool swap);
LMV_PLATFORM_API void dump_data(const char* path, void* data, const char* tag, int width, int height, int stride);
}
