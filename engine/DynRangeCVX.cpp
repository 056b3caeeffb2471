// V8 dynamic range: a curve that maps the white point to full white, applied as a gain on each
// pixel's brightest channel; red-dominant pixels are moved along their skin-tone locus instead, so
// that brightened skin keeps a natural hue.
#include "VibDrCVX.h"

#include <cstring>

#if defined(LMV_AVX2) && defined(__AVX2__)
#include <immintrin.h>
#define LMV_DRNG_AVX2 1
#endif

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

#ifdef LMV_DRNG_AVX2
// Eight 8-bit pixels of Correct at once, with the same float operations in the same order (no
// fused multiply-add: the build turns contraction off), so every pixel comes out as the scalar
// rule makes it. The tables are the 8-bit call's, widened to 32 bits; curve values must be levels
// (<= 255), as the locus tables are indexed by them.
struct Correct8Tables {
    alignas(32) int curve[256], locusG[256], locusB[256], limitG[256];
    const float* gain;
    float t1, t2, spanR, s, oneMinusS;
};

inline void Correct8Avx2(uint8_t* red, uint8_t* green, uint8_t* blue, ptrdiff_t step, const Correct8Tables& T)
{
    // The table lookups are made lane by lane: vector gathers are slower than eight loads.
    alignas(32) int in[3][8], M[8], a8[8], c8[8], limit8[8], lgC8[8], lbC8[8], lbM8[8];
    alignas(32) float k8[8];
    for (int i = 0; i < 8; ++i) {
        const int r = red[i * step], g = green[i * step], b = blue[i * step];
        int m = r > g ? r : g;
        m = m > b ? m : b;
        if (m == 0) m = 1;
        in[0][i] = r;
        in[1][i] = g;
        in[2][i] = b;
        M[i] = m;
        k8[i] = T.gain[m];
        a8[i] = T.locusG[m];
        c8[i] = T.curve[m];
        limit8[i] = T.limitG[r];
        lbM8[i] = T.locusB[m];
        lgC8[i] = T.locusG[c8[i]];
        lbC8[i] = T.locusB[c8[i]];
    }
    auto load = [](const int* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); };
    const __m256i R = load(in[0]), G = load(in[1]), B = load(in[2]), m = load(M);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 k = _mm256_load_ps(k8);
    const __m256 Rf = _mm256_cvtepi32_ps(R), Gf = _mm256_cvtepi32_ps(G), Bf = _mm256_cvtepi32_ps(B);
    __m256i r = _mm256_cvttps_epi32(_mm256_mul_ps(Rf, k));
    __m256i g = _mm256_cvttps_epi32(_mm256_mul_ps(Gf, k));
    __m256i b = _mm256_cvttps_epi32(_mm256_mul_ps(Bf, k));
    const __m256i redMax = _mm256_cmpeq_epi32(R, m);
    if (!_mm256_testz_si256(redMax, redMax)) {
        // Red-dominant pixels (R == m >= 1): the locus blend.
        const __m256i a = load(a8), c = load(c8);
        const __m256 ratio = _mm256_div_ps(Gf, Rf);
        const __m256 zero = _mm256_setzero_ps(), onef = _mm256_set1_ps(1.0f);
        const __m256 t2 = _mm256_set1_ps(T.t2);
        const __m256 mid = _mm256_div_ps(_mm256_sub_ps(ratio, t2), _mm256_set1_ps(T.spanR));
        __m256 wR = _mm256_blendv_ps(zero, mid, _mm256_cmp_ps(ratio, t2, _CMP_GE_OQ));
        wR = _mm256_blendv_ps(wR, onef, _mm256_cmp_ps(ratio, _mm256_set1_ps(T.t1), _CMP_GT_OQ));
        wR = _mm256_blendv_ps(wR, zero, _mm256_cmp_ps(ratio, onef, _CMP_GT_OQ));
        const __m256i limit = load(limit8);
        const __m256i spanG = _mm256_max_epi32(_mm256_sub_epi32(R, a), one);
        const __m256 toward = _mm256_sub_ps(
            onef, _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(G, a)), _mm256_cvtepi32_ps(spanG)));
        // G >= limit, i.e. not limit > G.
        const __m256 wG = _mm256_blendv_ps(toward, onef, _mm256_castsi256_ps(_mm256_cmpgt_epi32(limit, G)));
        const __m256 w = _mm256_mul_ps(wR, wG);
        const __m256 oneMinusS = _mm256_set1_ps(T.oneMinusS);
        const __m256 Y = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(onef, w), oneMinusS), _mm256_set1_ps(T.s));
        const __m256 Z = _mm256_mul_ps(w, oneMinusS);
        const __m256i lgC = load(lgC8), lbC = load(lbC8), lbM = load(lbM8);
        const __m256i rl = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(r), Y), _mm256_mul_ps(_mm256_cvtepi32_ps(c), Z)));
        const __m256i gl = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(g), Y),
                          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(lgC, _mm256_sub_epi32(a, G))), Z)));
        const __m256i bl = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(b), Y),
                          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(lbC, _mm256_sub_epi32(lbM, B))), Z)));
        r = _mm256_blendv_epi8(r, rl, redMax);
        g = _mm256_blendv_epi8(g, gl, redMax);
        b = _mm256_blendv_epi8(b, bl, redMax);
    }
    const __m256i zeroi = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    alignas(32) int out[3][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[0]), _mm256_max_epi32(_mm256_min_epi32(r, top), zeroi));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[1]), _mm256_max_epi32(_mm256_min_epi32(g, top), zeroi));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[2]), _mm256_max_epi32(_mm256_min_epi32(b, top), zeroi));
    for (int i = 0; i < 8; ++i) {
        red[i * step] = (uint8_t)out[0][i];
        green[i * step] = (uint8_t)out[1][i];
        blue[i * step] = (uint8_t)out[2][i];
    }
}
#endif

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
#ifdef LMV_DRNG_AVX2
    // The vector path takes whole groups of eight pixels of 8-bit images whose curve stays in levels.
    bool vector = kShift == 0 && sizeof(T) == 1;
    Correct8Tables tables;
    if (vector) {
        for (int i = 0; i < 256; ++i) {
            vector = vector && curve[i] <= 255;
            tables.curve[i] = curve[i];
            tables.locusG[i] = locusG[i];
            tables.locusB[i] = locusB[i];
            tables.limitG[i] = limitG[i];
        }
        const float span = t.t1 - t.t2;
        tables.gain = gain;
        tables.t1 = t.t1;
        tables.t2 = t.t2;
        tables.spanR = span > 1.0f ? span : 1.0f;
        tables.s = s;
        tables.oneMinusS = 1.0f - s;
    }
    const int groups = vector ? image->width / 8 * 8 : 0;
#else
    const int groups = 0;
#endif
    for (int y = 0; y < image->height; ++y) {
        T* red = reinterpret_cast<T*>(image->red + (ptrdiff_t)y * image->stride);
        T* green = reinterpret_cast<T*>(image->green + (ptrdiff_t)y * image->stride);
        T* blue = reinterpret_cast<T*>(image->blue + (ptrdiff_t)y * image->stride);
#ifdef LMV_DRNG_AVX2
        for (int x = 0; x < groups; x += 8) {
            const ptrdiff_t at = (ptrdiff_t)x * step;
            Correct8Avx2(reinterpret_cast<uint8_t*>(red + at), reinterpret_cast<uint8_t*>(green + at),
                         reinterpret_cast<uint8_t*>(blue + at), step, tables);
        }
#endif
        for (int x = groups; x < image->width; ++x) {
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

// A 256-entry table read at a level with a fraction (0 to 256), between the entries around it.
inline float Between(const uint16_t* table, float v)
{
    const int i = (int)v;
    if (i >= 255)
        return (float)table[255];
    return (float)table[i] + ((float)table[i + 1] - (float)table[i]) * (v - (float)i);
}

// The 16-bit rule at the full depth of its samples: the levels keep the fraction below their top
// eight bits and the tables are read between their entries. Gains and locus points taken at the
// truncated level stepped at every 256 values (the gain by up to 5 %, as the curve's entries are
// whole levels), so a smooth gradient came out as a saw that fell back by up to three 8-bit
// levels. Samples that are whole 8-bit levels (multiples of 256) are corrected exactly as before.
void Correct16(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve, const uint16_t* locusG,
               const uint16_t* locusB, const uint16_t* limitG, colr colour)
{
    const Thresholds t = RatioThresholds(colour);
    const float s = dictionary->plainShare;
    const int step = image->step / 2;
    auto clamp = [](int v) { return (uint16_t)(v < 0 ? 0 : v > 65535 ? 65535 : v); };
    for (int y = 0; y < image->height; ++y) {
        uint16_t* red = reinterpret_cast<uint16_t*>(image->red + (ptrdiff_t)y * image->stride);
        uint16_t* green = reinterpret_cast<uint16_t*>(image->green + (ptrdiff_t)y * image->stride);
        uint16_t* blue = reinterpret_cast<uint16_t*>(image->blue + (ptrdiff_t)y * image->stride);
        for (int x = 0; x < image->width; ++x) {
            const ptrdiff_t at = (ptrdiff_t)x * step;
            const int R16 = red[at], G16 = green[at], B16 = blue[at];
            const float R = (float)R16 / 256.0f, G = (float)G16 / 256.0f, B = (float)B16 / 256.0f;
            float m = R > G ? R : G;
            m = m > B ? m : B;
            if (m == 0.0f) m = 1.0f;
            const float c = Between(curve, m);
            const float k = c / m;
            int r = (int)((float)R16 * k), g = (int)((float)G16 * k), b = (int)((float)B16 * k);
            if (R == m) {
                const float a = Between(locusG, m);
                const float ratio = G / R;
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
                if (G >= Between(limitG, R)) {
                    const float span = R - a;
                    wG = 1.0f - (G - a) / (span > 1.0f ? span : 1.0f);
                }
                const float w = wR * wG;
                const float Y = (1.0f - w) * (1.0f - s) + s, Z = w * (1.0f - s);
                r = (int)((float)r * Y + c * 256.0f * Z);
                g = (int)((float)g * Y + (Between(locusG, c) - (a - G)) * 256.0f * Z);
                b = (int)((float)b * Y + (Between(locusB, c) - (Between(locusB, m) - B)) * 256.0f * Z);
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
    Correct16(image, dictionary, curve, locusG, locusB, limitG, colour);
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
