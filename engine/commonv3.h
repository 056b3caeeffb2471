// Records and measurement routines of the V8 vibrancy and dynamic-range corrections: the image
// record, the working parameter record, the correction dictionary (declared with the statistics
// record, which holds it) and the histogram statistics the precalculation reduces an image with.
#pragma once

#include <cstdint>

#include "Calculate.h"
#include "LMV.h"

// An 8-bit or 16-bit RGB image as the V8 routines see it; does not own the pixels.
struct LumivantImageData {
    uint32_t depth;     // 0: 8-bit, 1: 16-bit samples
    int32_t channels;   // 3
    int32_t width;
    int32_t height;
    int32_t stride;     // bytes
    int32_t step;       // bytes
    uint8_t* red;
    uint8_t* green;
    uint8_t* blue;
};

// Working record of one precalculation or apply; zeroed before use.
struct LMVV8PARAM {
    void* pOwned[4];  // never filled
    bool faceFound;
    int32_t skinClass;
    colr faceColour;
    int32_t whitePoint;
    int32_t faceWhitePoint;
    int32_t blackPoint;
};

enum NUMBERFAILUREMODE { NFM_PERCENT = 0, NFM_COUNT = 1 };

// Dictionary.
LMV_API void s_init_dict(LMVV8DICTIONARY* dictionary);
LMV_API void s_make_whit_curv_ia(uint16_t* green, uint16_t* blue);
LMV_API void s_make_hisp_curv_ia(uint16_t* green, uint16_t* blue);
LMV_API void s_make_blck_curv_ia(uint16_t* green, uint16_t* blue);
LMV_API void s_make_symm_hann_filt_1a(int n, float* centre, int m);

// Histograms of 256 floats over columns x0..x1-1 and rows y0..y1-1 of an 8-bit image.
LMV_API void s_make_rgb__hist_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram);
LMV_API void s_make_rgb__hist_full_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram);
LMV_API void s_make_red__hist_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram);
LMV_API void s_make_strn_hist_1a(LumivantImageData* image, int x0, int x1, int y0, int y1, float* histogram);
LMV_API void s_symm_conv_hist_1a(float* histogram, const float* filterMiddle, int length);
LMV_API void s_hist_thrs_uppr_lowr_i(NUMBERFAILUREMODE mode, float fraction, const float* histogram, int* upper,
                                     int* lower);
LMV_API int f_calc_hist_cofm_i(const float* histogram);

// Face measurements.
LMV_API colr f_calc_meas_face_rgb__u(LumivantImageData* image, int x0, int x1, int y0, int y1, int level,
                                     int halfWidth);
LMV_API int f_find_race_s(colr colour, const uint16_t* whitG, const uint16_t* whitB, const uint16_t* hispG,
                          const uint16_t* hispB, const uint16_t* blckG, const uint16_t* blckB);
LMV_API colr f_find_minm_errr_face_rgb__u(colr colour, const uint16_t* classG, const uint16_t* classB);

// Routines of the module that no path of the engine calls; exported under their bare names for
// outside callers.
LMV_EXPORT LumivantImageData* CloneImage(LumivantImageData* source, int x, int y, int width, int height);
LMV_EXPORT void FreeImageData(LumivantImageData* image);
LMV_EXPORT void FreeImageParam(LMVV8PARAM* param);
LMV_EXPORT void SFB_RGB888toUYVY_422(void* buffer, int width, int height, int stride, bool bgr);
LMV_EXPORT void ShowHistogram(const float* values, int count, const char* path);
LMV_EXPORT uint16_t* s_rgb__to___strn_ia(LumivantImageData* image);
LMV_EXPORT float CalcWeightedAvg(const float* values, int count);
LMV_EXPORT float s_find_auto_strn(const float* histogram, const uint16_t* curve, float limit);
LMV_EXPORT void s_make_locl_cont_refr_curv_1a(float* curve);
LMV_EXPORT void s_symm_conv_curv_ia(uint16_t* curve, const float* filterMiddle, int length);
LMV_EXPORT void s_symm_conv_curv_1a(float* curve, const float* filterMiddle, int length);
namespace COMMONV3 {
LMV_API void s_vosk_cur1_1a(float* curve, float strength);
LMV_API void s_vosk_cur2_1a(float* curve, float strength);
LMV_API void s_vosk_cur3_1a(float* curve, float strength);
LMV_API void s_vosk_cur4_1a(float* curve, float strength);
}  // namespace COMMONV3
