// V8 dynamic range: a curve that maps the white point to full white, applied as a gain on each
// pixel's brightest channel; red-dominant pixels are moved along their skin-tone locus instead, so
// that brightened skin keeps a natural hue.
#include "VibDrCVX.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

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

// The 8-bit rule as tables of one call's settings. A pixel that is not red-dominant is three gains
// of its brightest level; a red-dominant pixel's red, green and locus weights depend on its red and
// green levels only, and its blue needs just the last products and sum of the rule. Each entry is
// formed with the very float operations the rule makes, so the tables give the rule's bytes.
struct Correct8Lut {
    // The settings the entries were built from.
    uint16_t curve[256], locusG[256], locusB[256], limitG[256];
    float t1, t2, s;

    uint8_t scaled[256 * 256];  // [m * 256 + v], v <= m: (int)(v * curve[m] / m)
    int16_t blueShift[256];     // per red level R: locusB[curve[R]] - locusB[R]
    struct Red {
        float Y, Z;
        uint8_t r, g;
    };
    int redBase[256];        // first entry of red level R: R * (R + 1) / 2
    Red red[256 * 257 / 2];  // [redBase[R] + G], G <= R

    // The same rule per brightest level m for eight pixels at once (the AVX2 build): the gain,
    // and a red-dominant pixel's locusG[m], curve[m], limitG[m] and locusG[curve[m]] packed in
    // bytes, with locusB[curve[m]] - locusB[m] beside them.
    alignas(32) float gain[256];
    alignas(32) int32_t packed[256], blueDiff[256];
    bool packs = false;  // every packed value is a level

    bool Matches(const uint16_t* c, const uint16_t* lg, const uint16_t* lb, const uint16_t* lim, Thresholds t,
                 float share) const
    {
        return memcmp(curve, c, sizeof curve) == 0 && memcmp(locusG, lg, sizeof locusG) == 0 &&
               memcmp(locusB, lb, sizeof locusB) == 0 && memcmp(limitG, lim, sizeof limitG) == 0 &&
               memcmp(&t1, &t.t1, sizeof t1) == 0 && memcmp(&t2, &t.t2, sizeof t2) == 0 &&
               memcmp(&s, &share, sizeof s) == 0;
    }

    // False when the curve leaves the levels (the locus tables are indexed by its values).
    bool Build(const uint16_t* c, const uint16_t* lg, const uint16_t* lb, const uint16_t* lim, Thresholds t,
               float share)
    {
        memcpy(curve, c, sizeof curve);
        memcpy(locusG, lg, sizeof locusG);
        memcpy(locusB, lb, sizeof locusB);
        memcpy(limitG, lim, sizeof limitG);
        t1 = t.t1;
        t2 = t.t2;
        s = share;
        for (int m = 0; m < 256; ++m)
            if (curve[m] > 255)
                return false;
        memset(scaled, 0, sizeof scaled);
        for (int m = 1; m < 256; ++m) {
            const float k = (float)curve[m] / (float)m;
            for (int v = 0; v <= m; ++v) {
                const int x = (int)((float)v * k);
                if (x < 0 || x > 255)
                    return false;
                scaled[m * 256 + v] = (uint8_t)x;
            }
        }
        packs = true;
        for (int m = 0; m < 256; ++m) {
            gain[m] = m == 0 ? 0.0f : (float)curve[m] / (float)m;
            const int parts[4] = {locusG[m], curve[m], limitG[m], locusG[curve[m]]};
            uint32_t bytes = 0;
            for (int i = 0; i < 4; ++i) {
                packs = packs && parts[i] <= 255;
                bytes |= (uint32_t)(parts[i] & 255) << (8 * i);
            }
            packed[m] = (int32_t)bytes;
            blueDiff[m] = locusB[curve[m]] - locusB[m];
        }
        auto clamp = [](int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
        for (int R = 0; R < 256; ++R) {
            redBase[R] = R * (R + 1) / 2;
            blueShift[R] = 0;
            if (R == 0)
                continue;  // a black pixel's brightest level counts as 1, so it is never red-dominant
            const int a = locusG[R], cR = curve[R];
            blueShift[R] = (int16_t)(locusB[cR] - locusB[R]);
            const int r0 = scaled[R * 256 + R];
            for (int G = 0; G <= R; ++G) {
                const float w = LocusWeight(R, G, a, limitG, t);
                Red& e = red[redBase[R] + G];
                e.Y = (1.0f - w) * (1.0f - s) + s;
                e.Z = w * (1.0f - s);
                const int g0 = scaled[R * 256 + G];
                e.r = clamp((int)((float)r0 * e.Y + (float)cR * e.Z));
                e.g = clamp((int)((float)g0 * e.Y + (float)(locusG[cR] - (a - G)) * e.Z));
            }
        }
        return true;
    }
};

// The tables of the last settings, shared by the tiles and strips of one apply.
std::mutex g_lutMutex;
std::shared_ptr<const Correct8Lut> g_lut;

std::shared_ptr<const Correct8Lut> LutFor(const uint16_t* curve, const uint16_t* locusG, const uint16_t* locusB,
                                          const uint16_t* limitG, Thresholds t, float s)
{
    {
        std::lock_guard<std::mutex> lock(g_lutMutex);
        if (g_lut && g_lut->Matches(curve, locusG, locusB, limitG, t, s))
            return g_lut;
    }
    std::shared_ptr<Correct8Lut> lut;
    try {
        lut = std::make_shared<Correct8Lut>();
    } catch (const std::bad_alloc&) {
        return nullptr;  // the per-pixel rule gives the same bytes
    }
    if (!lut->Build(curve, locusG, locusB, limitG, t, s))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lutMutex);
    g_lut = lut;
    return lut;
}

#ifdef LMV_DRNG_AVX2
// Byte shuffles between eight pixels of 3 or 4 bytes (24 or 32 bytes, as a low and a high 16) and
// the channels' eight bytes; bytes of no channel (the fourth) are kept.
struct PixelShuffles {
    alignas(16) int8_t fromLow[3][16], fromHigh[3][16], toLow[3][16], toHigh[3][16];
    alignas(16) uint8_t keepLow[16], keepHigh[16];
    PixelShuffles(int step, const int* offset)
    {
        for (int j = 0; j < 16; ++j) {
            keepLow[j] = keepHigh[j] = 0xFF;
            for (int c = 0; c < 3; ++c) {
                const int lo = j < 8 ? offset[c] + step * j : -1;
                fromLow[c][j] = int8_t(lo >= 0 && lo < 16 ? lo : 0x80);
                fromHigh[c][j] = int8_t(lo >= 16 ? lo - 16 : 0x80);
                const int a = j - offset[c], b = j + 16 - offset[c];
                toLow[c][j] = int8_t(a >= 0 && a % step == 0 ? a / step : 0x80);
                toHigh[c][j] = int8_t(b >= 0 && b % step == 0 && b / step < 8 ? b / step : 0x80);
                if (toLow[c][j] >= 0)
                    keepLow[j] = 0;
                if (toHigh[c][j] >= 0)
                    keepHigh[j] = 0;
            }
        }
    }
};

inline __m128i Bytes(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// Eight pixels of Correct's rule with its float operations in the same order (no fused multiply-
// add: the build turns contraction off), so every pixel comes out as the per-pixel rule makes it.
inline void Correct8Avx2(uint8_t* p, int step, const PixelShuffles& S, const Correct8Lut& L, const __m256* k)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = step == 4 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))
                                   : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    __m256i in[3];
    for (int c = 0; c < 3; ++c)
        in[c] = _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(low, Bytes(S.fromLow[c])),
                                                  _mm_shuffle_epi8(high, Bytes(S.fromHigh[c]))));
    const __m256i R = in[0], G = in[1], B = in[2];
    const __m256i one = _mm256_set1_epi32(1), byte = _mm256_set1_epi32(255);
    const __m256i m = _mm256_max_epi32(_mm256_max_epi32(_mm256_max_epi32(R, G), B), one);
    const __m256 gain = _mm256_i32gather_ps(L.gain, m, 4);
    const __m256 Rf = _mm256_cvtepi32_ps(R), Gf = _mm256_cvtepi32_ps(G), Bf = _mm256_cvtepi32_ps(B);
    __m256i r = _mm256_cvttps_epi32(_mm256_mul_ps(Rf, gain));
    __m256i g = _mm256_cvttps_epi32(_mm256_mul_ps(Gf, gain));
    __m256i b = _mm256_cvttps_epi32(_mm256_mul_ps(Bf, gain));
    const __m256i redMax = _mm256_cmpeq_epi32(R, m);
    if (!_mm256_testz_si256(redMax, redMax)) {
        // Red-dominant pixels (R == m >= 1): the locus blend.
        const __m256i packed = _mm256_i32gather_epi32(L.packed, m, 4);
        const __m256i a = _mm256_and_si256(packed, byte), c = _mm256_and_si256(_mm256_srli_epi32(packed, 8), byte);
        const __m256i limit = _mm256_and_si256(_mm256_srli_epi32(packed, 16), byte);
        const __m256i lgC = _mm256_srli_epi32(packed, 24);
        const __m256i bd = _mm256_i32gather_epi32(L.blueDiff, m, 4);
        const __m256 zero = _mm256_setzero_ps(), onef = _mm256_set1_ps(1.0f);
        const __m256 ratio = _mm256_div_ps(Gf, Rf);
        const __m256 mid = _mm256_div_ps(_mm256_sub_ps(ratio, k[1]), k[2]);
        __m256 wR = _mm256_blendv_ps(zero, mid, _mm256_cmp_ps(ratio, k[1], _CMP_GE_OQ));
        wR = _mm256_blendv_ps(wR, onef, _mm256_cmp_ps(ratio, k[0], _CMP_GT_OQ));
        wR = _mm256_blendv_ps(wR, zero, _mm256_cmp_ps(ratio, onef, _CMP_GT_OQ));
        const __m256i spanG = _mm256_max_epi32(_mm256_sub_epi32(R, a), one);
        const __m256 toward = _mm256_sub_ps(
            onef, _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(G, a)), _mm256_cvtepi32_ps(spanG)));
        // G >= limit, i.e. not limit > G.
        const __m256 wG = _mm256_blendv_ps(toward, onef, _mm256_castsi256_ps(_mm256_cmpgt_epi32(limit, G)));
        const __m256 w = _mm256_mul_ps(wR, wG);
        const __m256 Y = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(onef, w), k[4]), k[3]);
        const __m256 Z = _mm256_mul_ps(w, k[4]);
        const __m256i rl = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(r), Y), _mm256_mul_ps(_mm256_cvtepi32_ps(c), Z)));
        const __m256i gl = _mm256_cvttps_epi32(
            _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(g), Y),
                          _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(lgC, _mm256_sub_epi32(a, G))), Z)));
        const __m256i bl = _mm256_cvttps_epi32(_mm256_add_ps(
            _mm256_mul_ps(_mm256_cvtepi32_ps(b), Y), _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(bd, B)), Z)));
        r = _mm256_blendv_epi8(r, rl, redMax);
        g = _mm256_blendv_epi8(g, gl, redMax);
        b = _mm256_blendv_epi8(b, bl, redMax);
    }
    const __m256i zeroi = _mm256_setzero_si256();
    const __m256i out[3] = {r, g, b};
    __m128i toLow = _mm_and_si128(low, _mm_load_si128(reinterpret_cast<const __m128i*>(S.keepLow)));
    __m128i toHigh = _mm_and_si128(high, _mm_load_si128(reinterpret_cast<const __m128i*>(S.keepHigh)));
    for (int c = 0; c < 3; ++c) {
        const __m256i v = _mm256_max_epi32(_mm256_min_epi32(out[c], byte), zeroi);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        const __m128i bytes = _mm_packus_epi16(words, words);
        toLow = _mm_or_si128(toLow, _mm_shuffle_epi8(bytes, Bytes(S.toLow[c])));
        toHigh = _mm_or_si128(toHigh, _mm_shuffle_epi8(bytes, Bytes(S.toHigh[c])));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), toLow);
    if (step == 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), toHigh);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), toHigh);
}
#endif

void Correct8(LumivantImageData* image, const Correct8Lut& L)
{
    const int step = image->step;
    int groups = 0;
#ifdef LMV_DRNG_AVX2
    // Interleaved rows of 3 or 4 bytes a pixel go eight pixels at a time.
    uint8_t* first = image->red < image->green ? image->red : image->green;
    first = first < image->blue ? first : image->blue;
    const int offset[3] = {(int)(image->red - first), (int)(image->green - first), (int)(image->blue - first)};
    const bool interleaved = (step == 3 || step == 4) && offset[0] != offset[1] && offset[0] != offset[2] &&
                             offset[1] != offset[2] && offset[0] < step && offset[1] < step && offset[2] < step;
    if (L.packs && interleaved)
        groups = image->width / 8 * 8;
    static const int kOwnOrder[3] = {0, 1, 2};
    const PixelShuffles shuffles(interleaved ? step : 3, interleaved ? offset : kOwnOrder);
    const float span = L.t1 - L.t2;
    const __m256 k[5] = {_mm256_set1_ps(L.t1), _mm256_set1_ps(L.t2), _mm256_set1_ps(span > 1.0f ? span : 1.0f),
                         _mm256_set1_ps(L.s), _mm256_set1_ps(1.0f - L.s)};
#endif
    for (int y = 0; y < image->height; ++y) {
        uint8_t* red = image->red + (ptrdiff_t)y * image->stride;
        uint8_t* green = image->green + (ptrdiff_t)y * image->stride;
        uint8_t* blue = image->blue + (ptrdiff_t)y * image->stride;
#ifdef LMV_DRNG_AVX2
        uint8_t* row = first + (ptrdiff_t)y * image->stride;
        for (int x = 0; x < groups; x += 8)
            Correct8Avx2(row + (ptrdiff_t)x * step, step, shuffles, L, k);
#endif
        for (int x = groups; x < image->width; ++x) {
            const ptrdiff_t at = (ptrdiff_t)x * step;
            const int R = red[at], G = green[at], B = blue[at];
            int m = R > G ? R : G;
            m = m > B ? m : B;
            if (m == 0) m = 1;
            if (R == m) {
                const Correct8Lut::Red& e = L.red[L.redBase[R] + G];
                const int b = (int)((float)L.scaled[R * 256 + B] * e.Y + (float)(L.blueShift[R] + B) * e.Z);
                red[at] = e.r;
                green[at] = e.g;
                blue[at] = (uint8_t)(b < 0 ? 0 : b > 255 ? 255 : b);
            } else {
                const uint8_t* k = L.scaled + m * 256;
                red[at] = k[R];
                green[at] = k[G];
                blue[at] = k[B];
            }
        }
    }
}

template <typename T, int kShift, int kTop>
void Correct(LumivantImageData* image, LMVV8DICTIONARY* dictionary, const uint16_t* curve, const uint16_t* locusG,
             const uint16_t* locusB, const uint16_t* limitG, colr colour)
{
    const Thresholds t = RatioThresholds(colour);
    const float s = dictionary->plainShare;
    if (kShift == 0 && sizeof(T) == 1) {
        if (const auto lut = LutFor(curve, locusG, locusB, limitG, t, s)) {
            Correct8(image, *lut);
            return;
        }
    }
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
