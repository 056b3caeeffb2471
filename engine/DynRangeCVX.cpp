// V8 dynamic range: a curve that maps the white point to full white, applied as a gain on each
// pixel's brightest channel; red-dominant pixels are moved along their skin-tone locus instead, so
// that brightened skin keeps a natural hue.
#include "VibDrCVX.h"

#include <cstring>

namespace {

struct Thresholds {
    float t1, t2;
};

Thresholds RatioThresholds(colr colour)
{
    const float cr = colour.r < 1 ? 1.0f : (float)colour.r;
    const float e = (float)colour.g / cr;
    float t1 = e - 0.5f * (1.0f - e), t2 = e - 1.5f * (1.0f - e);
    return {t1 > 0.0f ? t1 : 0.0f, t2 > 0.0f ? t2 : 0.0f};
}

// Blend weight of a red-dominant pixel toward the locus (levels R >= G, R >= 1).
inline float LocusWeight(int R, int G, int a, const uint16_t* limitG, Thresholds t)
{
    const float ratio = (float)G / (float)R;
    float wR;
    if (ratio > 1.0f)
        wR = 0.0f;
    else if (ratio > t.t1)
        wR = 1.0f;
    else if (ratio >= t.t2) {
        const float span = t.t1 - t.t2;
        wR = (ratio - t.t2) / (span > 1.0f ? span : 1.0f);
    } else
        wR = 0.0f;
    float wG = 1.0f;
    if (G >= limitG[R]) {
        const int span = R - a;
        wG = 1.0f - (float)(G - a) / (float)(span > 1 ? span : 1);
    }
    return wR * wG;
}

template <typename T, int kShift, int kTop>
void Correct(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve, const uint16_t* locusG,
             const uint16_t* locusB, const uint16_t* limitG, colr colour)
{
    const Thresholds t = RatioThresholds(colour);
    const float s = dictionary->plainShare;
    const int step = image->step / (int)sizeof(T);
    auto clamp = [](int v) { return (T)(v < 0 ? 0 : v > kTop ? kTop : v); };
    float gain[256];  // curve[m] / m, the same division the per-pixel rule makes
    gain[0] = 0.0f;
    for (int m = 1; m < 256; ++m)
        gain[m] = (float)curve[m] / (float)m;
    for (int y = 0; y < image->height; ++y) {
        T* red = reinterpret_cast<T*>(image->red + (ptrdiff_t)y * image->stride);
        T* green = reinterpret_cast<T*>(image->green + (ptrdiff_t)y * image->stride);
        T* blue = reinterpret_cast<T*>(image->blue + (ptrdiff_t)y * image->stride);
        for (int x = 0; x < image->width; ++x) {
            const ptrdiff_t at = (ptrdiff_t)x * step;
            const int R16 = red[at], G16 = green[at], B16 = blue[at];
            const int R = R16 >> kShift, G = G16 >> kShift, B = B16 >> kShift;
            int m = R > G ? R : G;
            m = m > B ? m : B;
            if (m == 0) m = 1;
            const float k = gain[m];
            int r = (int)((float)R16 * k), g = (int)((float)G16 * k), b = (int)((float)B16 * k);
            if (R == m) {
                const int a = locusG[m], c = curve[m];
                const float w = LocusWeight(R, G, a, limitG, t);
                const float Y = (1.0f - w) * (1.0f - s) + s, Z = w * (1.0f - s);
                const int scale = 1 << kShift;
                r = (int)((float)r * Y + (float)(c * scale) * Z);
                g = (int)((float)g * Y + (float)((locusG[c] - (a - G)) * scale) * Z);
                b = (int)((float)b * Y + (float)((locusB[c] - (locusB[m] - B)) * scale) * Z);
            }
            red[at] = clamp(r);
            green[at] = clamp(g);
            blue[at] = clamp(b);
        }
    }
}

void StretchCurve(int P, uint16_t* curve)
{
    if (P < 1) P = 1;
    for (int i = 0; i < 256; ++i) {
        const int v = (int)((float)i / 255.0f * (255.0f / (float)P) * 255.0f);
        curve[i] = (uint16_t)(v > 255 ? 255 : v);
    }
}

}  // namespace

void s_find_phot_drng_curv_ia(int whitePoint, uint16_t* curve) { StretchCurve(whitePoint, curve); }

void s_find_face_drng_curv_ia(int whitePoint, int faceWhitePoint, int margin, uint16_t* curve)
{
    int P = whitePoint;
    if (whitePoint < faceWhitePoint + margin)
        P = faceWhitePoint + margin < 255 ? faceWhitePoint + margin : 255;
    StretchCurve(P, curve);
}

void s_corr_imag_drng_8b___ua(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve,
                              const uint16_t* locusG, const uint16_t* locusB, const uint16_t* limitG, colr colour)
{
    Correct<uint8_t, 0, 255>(image, dictionary, curve, locusG, locusB, limitG, colour);
}

void s_corr_imag_drng_16b__ua(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve,
                              const uint16_t* locusG, const uint16_t* locusB, const uint16_t* limitG, colr colour)
{
    Correct<uint16_t, 8, 65535>(image, dictionary, curve, locusG, locusB, limitG, colour);
}

void s_corr_imag_drng_ua(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve,
                         const uint16_t* locusG, const uint16_t* locusB, const uint16_t* limitG, colr colour)
{
    if (image->depth == 0)
        s_corr_imag_drng_8b___ua(image, dictionary, curve, locusG, locusB, limitG, colour);
    else if (image->depth == 1)
        s_corr_imag_drng_16b__ua(image, dictionary, curve, locusG, locusB, limitG, colour);
}

void s_drng_main_1a(LumivantImageData* image, LMVV8DICTIONARY* d, LMVV8PARAM* param)
{
    uint16_t curve[256];
    if (!param->faceFound) {
        s_find_phot_drng_curv_ia(param->whitePoint, curve);
        s_corr_imag_drng_ua(image, d, curve, d->hispG, d->hispB, d->whitG, colr{0, 0, 0});
        return;
    }
    const int cls = param->skinClass >= 0 && param->skinClass <= 2 ? param->skinClass : 1;
    s_find_face_drng_curv_ia(param->whitePoint, param->faceWhitePoint, d->classMargins[cls][0], curve);
    const uint16_t* G = cls == 0 ? d->blckG : cls == 2 ? d->whitG : d->hispG;
    const uint16_t* B = cls == 0 ? d->blckB : cls == 2 ? d->whitB : d->hispB;
    s_corr_imag_drng_ua(image, d, curve, G, B, d->whitG, param->faceColour);
}

void s_drng_full_1a(LumivantImageData* image, LumivantImageData* face, LMVV8DICTIONARY* d)
{
    if (!image || !d || image->depth != 0)
        return;
    LMVV8PARAM param;
    memset(&param, 0, sizeof param);
    float histogram[256];
    int upper = 0, lower = 0;
    s_make_rgb__hist_1a(image, 0, image->width, 0, image->height, histogram);
    s_symm_conv_hist_1a(histogram, &d->hannFilter[100], d->filterLength);
    s_hist_thrs_uppr_lowr_i(NFM_PERCENT, d->whitePercent, histogram, &upper, &lower);
    param.whitePoint = upper;
    if (face) {
        const int x0 = face->width / 5, y0 = face->height / 5;
        s_make_rgb__hist_full_1a(face, x0, face->width - x0, y0, face->height - y0, histogram);
        s_symm_conv_hist_1a(histogram, &d->hannFilter[100], d->filterLength);
        s_hist_thrs_uppr_lowr_i(NFM_PERCENT, d->whitePercent, histogram, &upper, &lower);
        param.faceWhitePoint = upper;
        s_make_red__hist_1a(face, 0, face->width, 0, face->height, histogram);
        const int c = f_calc_hist_cofm_i(histogram);
        param.faceColour = f_calc_meas_face_rgb__u(face, 0, face->width, 0, face->height, c, 5);
        param.skinClass = f_find_race_s(param.faceColour, d->whitG, d->whitB, d->hispG, d->hispB, d->blckG, d->blckB);
        param.faceFound = true;
    }
    s_drng_main_1a(image, d, &param);
}
