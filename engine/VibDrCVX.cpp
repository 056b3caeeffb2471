// The V8 precalculation (black and white points, and the face measurements when a face image is
// given) and the adapters that keep its results in the statistics record.
#include "VibDrCVX.h"

#include <cstring>

namespace {

// The histogram is built and smoothed before any threshold is taken from it. The array is the
// caller's scratch of 256 entries. A null whitePoint skips the second threshold call, and the
// black point is still set.
void BlackAndWhite(LumivantImageData* image, LMVV8DICTIONARY* d, float* histogram, int* blackPoint, int* whitePoint)
{
    s_make_rgb__hist_1a(image, 0, image->width, 0, image->height, histogram);
    s_symm_conv_hist_1a(histogram, &d->hannFilter[100], d->filterLength);
    int upper = 0, lower = 0;
    s_hist_thrs_uppr_lowr_i(NFM_PERCENT, d->blackPercent, histogram, &upper, &lower);
    *blackPoint = lower;
    if (whitePoint) {
        s_hist_thrs_uppr_lowr_i(NFM_PERCENT, d->whitePercent, histogram, &upper, &lower);
        *whitePoint = upper;
    }
}

// Face colour, skin class and face white point from the central region of a face image; returns
// the black-point limit the face allows.
int MeasureFace(LumivantImageData* face, LMVV8DICTIONARY* d, LMVV8PARAM* param, bool withWhitePoint)
{
    // A fifth is cut from each side, so a face image of 100 by 50 is measured over x 20 to 80 and
    // y 10 to 40.
    const int W = face->width, H = face->height;
    const int x0 = (int)((float)W * 0.2f), y0 = (int)((float)H * 0.2f);
    const int x1 = W - x0, y1 = H - y0;
    float histogram[256];
    int upper = 0, lower = 0;
    // Without this branch faceWhitePoint keeps whatever the caller had in it. It must come before
    // the red histogram below, which reuses the same array.
    if (withWhitePoint) {
        s_make_rgb__hist_full_1a(face, x0, x1, y0, y1, histogram);
        s_symm_conv_hist_1a(histogram, &d->hannFilter[100], d->filterLength);
        s_hist_thrs_uppr_lowr_i(NFM_PERCENT, d->whitePercent, histogram, &upper, &lower);
        param->faceWhitePoint = upper;
    }
    s_make_red__hist_1a(face, x0, x1, y0, y1, histogram);
    const int c = f_calc_hist_cofm_i(histogram);
    param->faceColour = f_calc_meas_face_rgb__u(face, x0, x1, y0, y1, c, 5);
    param->skinClass = f_find_race_s(param->faceColour, d->whitG, d->whitB, d->hispG, d->hispB, d->blckG, d->blckB);
    // Classes 0 and 2 have their own pair of curves; every other value takes the third pair.
    const uint16_t* G = param->skinClass == 0 ? d->blckG : param->skinClass == 2 ? d->whitG : d->hispG;
    const uint16_t* B = param->skinClass == 0 ? d->blckB : param->skinClass == 2 ? d->whitB : d->hispB;
    const colr nearest = f_find_minm_errr_face_rgb__u(param->faceColour, G, B);
    // Twice the amount by which the nearest curve colour is redder than the measured one: red 130
    // against 120 gives 20. When it is not redder the result is 0, so the limit is never negative.
    const int t = 2 * (nearest.r - param->faceColour.r);
    return t > 0 ? t : 0;
}

// faceFound is not among the copied fields, so the caller has to set it.
void CopyBlock(LMVV8PARAM* to, const LVIMAGEPARAM* from)
{
    to->skinClass = from->skinClass;
    to->faceColour = from->faceColour;
    to->whitePoint = from->whitePoint;
    to->faceWhitePoint = from->faceWhitePoint;
    to->blackPoint = from->blackPoint;
}

}  // namespace

void s_pre__calc_vibr_dynr(LumivantImageData* image, LumivantImageData* face, LMVV8DICTIONARY* d, LMVV8PARAM* param)
{
    float histogram[256];
    BlackAndWhite(image, d, histogram, &param->blackPoint, &param->whitePoint);
    if (!face) {
        param->faceFound = false;
        return;
    }
    // The face can only lower the black point: with 30 measured, a limit of 12 gives 12, while a
    // limit of 40 leaves 30.
    const int limit = MeasureFace(face, d, param, true);
    if (limit < param->blackPoint)
        param->blackPoint = limit;
    param->faceFound = true;
}

// Unlike the dynamic range variant, this uses a fixed threshold of 0.01 instead of the
// dictionary's and leaves whitePoint, faceWhitePoint and faceFound untouched.
void s_pre__calc_vibr(LumivantImageData* image, LumivantImageData* face, LMVV8DICTIONARY* d, LMVV8PARAM* param)
{
    float histogram[256];
    s_make_rgb__hist_1a(image, 0, image->width, 0, image->height, histogram);
    s_symm_conv_hist_1a(histogram, &d->hannFilter[100], d->filterLength);
    int upper = 0, lower = 0;
    s_hist_thrs_uppr_lowr_i(NFM_PERCENT, 0.01f, histogram, &upper, &lower);
    param->blackPoint = lower;
    if (face) {
        const int limit = MeasureFace(face, d, param, false);
        if (limit < param->blackPoint)
            param->blackPoint = limit;
    }
}

void s_pre__calc_vibr_dynr_v7___adpt(LumivantImageData* image, LumivantImageData* face, LVIMAGEPARAM* profile)
{
    if (!profile)
        return;
    s_init_dict(&profile->v8Dictionary);
    LMVV8PARAM local;
    // Without a face several fields are never written by the measurement; clearing them first
    // means zeros, not stray stack values, reach the profile.
    memset(&local, 0, sizeof local);
    if (image)
        s_pre__calc_vibr_dynr(image, face, &profile->v8Dictionary, &local);
    profile->skinClass = local.skinClass;
    profile->faceColour = local.faceColour;
    profile->whitePoint = local.whitePoint;
    profile->faceWhitePoint = local.faceWhitePoint;
    profile->blackPoint = local.blackPoint;
}

void s_appl_vibr_dynr_v7___adpt(LumivantImageData* image, LVIMAGEPARAM* profile, bool dynamicRange, bool vibrancy)
{
    // A record the precalculation never filled has white point 0, which would turn every pixel
    // white: such a record gets no V8 correction.
    if (!image || !profile || profile->v8Dictionary.filterLength == 0)
        return;
    LMVV8PARAM local;
    memset(&local, 0, sizeof local);
    local.faceFound = false;
    CopyBlock(&local, profile);
    int shift = 0;
    if (vibrancy)
        shift = s_thrt_vibr_main_1a(image, &profile->v8Dictionary, &local);
    if (dynamicRange) {
        // The white point was measured before vibrancy darkened the samples, so it moves down by
        // the same shift: 240 with a shift of 20 becomes 220. Only the local copy changes, so the
        // profile keeps its measured value.
        local.whitePoint -= shift;
        s_drng_main_1a(image, &profile->v8Dictionary, &local);
    }
}
