// Fidelity correction and light diffusion: every pixel moves toward the output of a fixed
// piecewise-trilinear colour model (8 x 8 x 8 cells over the RGB cube) by a strength s, as
// in + 2 s (model - in). Two models serve the fidelity modes, a third is light diffusion.
#pragma once

#include <cstdint>

#include "LMV.h"
#include "Support.h"

// A model as constant data: per output channel, 8 coefficients a cell (terms xyz, xy, xz, x,
// yz, y, z, 1 of the offsets from the cell's lower corner), 22 fractional bits.
struct s_QuenbyCoeffs {
    uint8_t degree;
    uint8_t cellCount[3];
    uint8_t breakpoints[3][9];
    int32_t coefficients[3][4096];
};

// The same in double precision, for the 16-bit routines.
struct s_QuenbyCoeffsFloat {
    uint8_t degree;
    uint8_t cellCount[3];
    double breakpoints[3][9];
    double coefficients[3][4096];
};

extern const s_QuenbyCoeffs coeffs_full;       // DCF_STANDARD
extern const s_QuenbyCoeffs coeffs_vivid;      // DCF_VIVID
extern const s_QuenbyCoeffs coeffs_diffusion;  // light diffusion

// Derived once (see QuenbyInit8 / QuenbyInit16), read-only afterwards.
extern s_QuenbyCoeffsFloat coeffs_full_float;
extern s_QuenbyCoeffsFloat coeffs_vivid_float;
extern s_QuenbyCoeffsFloat coeffs_diffusion_float;
extern uint8_t search_Rlut[256];
extern uint8_t search_Glut[256];
extern uint8_t search_Blut[256];

// Eight float lanes, the companion of LmvVec8i.
struct alignas(32) LmvVec8f {
    float lane[8];
};

// Corrections over `height` rows of `width` pixels; steps in bytes (8-bit) or in samples
// (16-bit). A mode other than DCF_STANDARD and DCF_VIVID skips the fidelity pass. Always 1.
LMV_API int DCF_correction8(DCFMODE mode, float strength, int diffusion, float diffusionStrength, uint8_t* red,
                            uint8_t* green, uint8_t* blue, int width, int height, int columnStep, int rowStep);
LMV_API int DCF_correction16(DCFMODE mode, float strength, int diffusion, float diffusionStrength, uint16_t* red,
                             uint16_t* green, uint16_t* blue, int width, int height, int columnStep, int rowStep);
LMV_API int LightDiffusion8(float strength, uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height,
                            int columnStep, int rowStep);
LMV_API int LightDiffusion16(float strength, uint16_t* red, uint16_t* green, uint16_t* blue, int width, int height,
                             int columnStep, int rowStep);

// Table preparation. Each runs its work once per process, whichever thread calls first; the
// correction routines call them, so callers need not.
LMV_API void QuenbyInit8();
LMV_API void QuenbyInit16();
LMV_API void convert_fixed_to_float(const s_QuenbyCoeffs* source, s_QuenbyCoeffsFloat* destination);
LMV_API double convert_coefftype_to_double(int32_t stored);

// The 16-pixel group path: pixels firstPixel .. firstPixel + 15 of the interleaved row at `row`
// (the lower of its red and blue bytes; swapped when blue comes first), columnStep 3 or 4.
LMV_API void DCF_correction8_one_vector(uint8_t* row, const s_QuenbyCoeffs* table, float strength, bool swapped,
                                        int columnStep, int firstPixel);
// Model values of eight pixels: terms[0..7] hold the terms in coefficient order, `block` is one
// output channel's coefficients, `cells` the cell index of each lane.
LMV_API LmvVec8f evaluate_polynomial_vectorized(const LmvVec8f* terms, const int32_t* block, const LmvVec8i& cells);
// In place: element k of vector j becomes element j of vector k (bit patterns are moved as they are).
LMV_API void transpose8x8(LmvVec8f* rows);
