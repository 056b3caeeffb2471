// Skin-tone modification: pulls green and blue of reddish, bright pixels toward 0.77 and 0.6 of
// their red. Pixel-local; several threads may run it on disjoint rows.
#pragma once

#include <cstdint>

#include "LMV.h"

// Step and stride count samples of the plane's type; red is only read.
LMV_API void sdf_modi_skin_ia8(const uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns,
                               int pixelStep, int rowStride, float strength);
// 1 when done, 0 when its weight table cannot be had (nothing changed).
LMV_API int sdf_modi_skin_ia16(const uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns,
                               int pixelStep, int rowStride, float strength);

// Weight-table builders (single precision).
LMV_API void s_make_strn_wght_1a(int first, int last, float* table, int count);
LMV_API void s_make_gbra_wght_1a(float limit, float* table);
LMV_API void s_make_grra_wght_1a(float low, float centre, float high, float* table);
