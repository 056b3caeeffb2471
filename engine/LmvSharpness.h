// Automatic sharpness estimate: a sharpening amount (0 to 150) from the widths of an image's
// horizontal edges and its fine-grain noise. LMV_CalcAutoSharpness is declared in LMV.h.
#pragma once

#include "LMV.h"

// Sets the three outputs to 0, then measures them; `lightness`, when given, receives the
// width x height lightness plane. `reserved` has no effect.
extern "C" LMV_API void CalcAutoSharpness(LMVIMAGE *image, float *sharpness, float *edgeMeasure, float *noiseLevel,
                                          unsigned char *lightness, int reserved);
