// V8 vibrancy (a black-level shift) and dynamic range (white point to full white, with red-dominant
// pixels kept on their skin-tone locus), and the adapters that attach them to the statistics record.
#pragma once

#include "commonv3.h"

// Dynamic range.
LMV_API void s_find_phot_drng_curv_ia(int whitePoint, uint16_t* curve);
LMV_API void s_find_face_drng_curv_ia(int whitePoint, int faceWhitePoint, int margin, uint16_t* curve);
LMV_API void s_corr_imag_drng_ua(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve,
                                 const uint16_t* locusG, const uint16_t* locusB, const uint16_t* limitG,
                                 colr colour);
LMV_API void s_corr_imag_drng_8b___ua(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve,
                                      const uint16_t* locusG, const uint16_t* locusB, const uint16_t* limitG,
                                      colr colour);
LMV_API void s_corr_imag_drng_16b__ua(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve,
                                      const uint16_t* locusG, const uint16_t* locusB, const uint16_t* limitG,
                                      colr colour);
LMV_API void s_drng_main_1a(LumivantImageData* image, LMVV8DICTIONARY* dictionary, LMVV8PARAM* param);
// Measures and corrects an 8-bit image in one call (no path of the engine calls it).
LMV_EXPORT void s_drng_full_1a(LumivantImageData* image, LumivantImageData* face, LMVV8DICTIONARY* dictionary);

// Vibrancy.
LMV_API int s_vibr_shift(int blackPoint);
LMV_API int s_thrt_vibr_main_1a(LumivantImageData* image, LMVV8DICTIONARY* dictionary, LMVV8PARAM* param);
LMV_API void s_corr_vibr_ua(LumivantImageData* image, int shift);
LMV_EXPORT void s_vibr_main_1a(LumivantImageData* image, LMVV8DICTIONARY* dictionary, LMVV8PARAM* param,
                            float strength);

// Precalculation and the adapters of the statistics record.
LMV_API void s_pre__calc_vibr_dynr(LumivantImageData* image, LumivantImageData* face, LMVV8DICTIONARY* dictionary,
                                   LMVV8PARAM* param);
LMV_EXPORT void s_pre__calc_vibr(LumivantImageData* image, LumivantImageData* face, LMVV8DICTIONARY* dictionary,
                              LMVV8PARAM* param);
LMV_API void s_pre__calc_vibr_dynr_v7___adpt(LumivantImageData* image, LumivantImageData* face,
                                             LVIMAGEPARAM* profile);
LMV_API void s_appl_vibr_dynr_v7___adpt(LumivantImageData* image, LVIMAGEPARAM* profile, bool dynamicRange,
                                        bool vibrancy);
