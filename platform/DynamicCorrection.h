// The dynamic tone correction of a layer: global and local (16 x 16 grid) per-channel curves,
// blended by a weight grid, mixed with the uncorrected pixels by strength, with an optional
// pull back to the original colour balance. The tables come from the image's analysis; without
// them the step does nothing.
#pragma once

#include "LMV.h"

#include <cstdint>

class PrecalcParams;

bool DoDynamic(LumivantImageTransfer* image, PrecalcParams* precalc, int strength, bool blueFirst, int whiteBalance);

// The same on explicit tables: 54 global values, 13824 local values and 256 weights, each
// in units of 1/65025.
bool applyDynamicTables(LumivantImageTransfer* image, const int32_t* global, const int32_t* local,
                        const int32_t* weights, int strength, bool blueFirst, int whiteBalance);
