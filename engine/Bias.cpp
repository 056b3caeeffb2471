// Bias stage. The 16-pixel group workers and the per-pixel tail run the same per-pixel function,
// so a pixel gets the same result whichever path a row's layout sends it through.
#include "Bias.h"

#include "Core.h"
#include "Curves.h"
#include "Support.h"

#if defined(LMV_AVX2) && defined(__AVX2__)
#include <immintrin.h>
// Set only when both the project switch and the compiler's AVX2 target are on. It selects the
// register versions of the group workers; without it, groups run the per-pixel functions through
// OneVec.
#define LMV_BIAS_AVX2 1
#endif

namespace {

// Share of the skin treatment a pixel gets from red / brightest.
inline float SkinWeight(float x) { return x < 0.8f ? 0.0f : (x - 0.8f) / 0.2f; }

// Mode 2 halves every skin weight, so even a pixel whose red is the brightest channel takes only
// about half of the treatment; the other modes take the full weight.
inline float SkinFactor(int mode) { return mode == 2 ? 0.5f : 1.0f; }

// Limits first and casts afterwards, so the result fits a byte and fractions are cut, not rounded:
// 254.9 gives 254. The vector paths must truncate in the same way to stay identical.
inline int Clamp8(float v) { return (int)(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v); }

inline int Max3(int a, int b, int c)
{
    int m = a > b ? a : b;
    return m > c ? m : c;
}

// The tables of one call in the form the per-pixel rule reads them: the saturation factor, and
// for every level n the tone gain T[n] / (n / 255) and offset (T[n] - n / 255) * 255, each formed
// once with the very operations the rule names.
struct BiasLut {
    // Borrowed, not copied: the saturation table must outlive this object. The tone table is read
    // only in the constructor.
    const float* S;
    float k[256], d[256];
    float f;  // skin factor of the mode
    BiasLut(const float* s, const float* T, int mode) : S(s), f(SkinFactor(mode))
    {
        for (int n = 0; n < 256; ++n) {
            const float level = (float)n / 255.0f;
            d[n] = (T[n] - level) * 255.0f;
            // Level 0 has no ratio to form, so its gain is set to 1 instead of dividing by zero.
            // For other levels gain and offset agree at the brightest channel: with n = 100 and
            // T[n] = 0.5, 100 * 1.275 and 100 + 27.5 both give 127.5.
            k[n] = n == 0 ? 1.0f : T[n] / level;
        }
    }
};

// Modes 1..3, one 8-bit pixel in place.
inline void BiasPixel8(int& r, int& g, int& b, int target, const BiasLut& L)
{
    // The target counts 128 steps per 8-bit level, so a brightest channel of 200 with a target of
    // 25600 gives M = 1. A black pixel gets M = 1 and x = 1, which avoids the division by zero and
    // sends it through the skin branch, where the offset d can still lift it above black.
    const int m = Max3(r, g, b);
    const float M = m == 0 ? 1.0f : (float)target / (float)m / 128.0f;
    const float x = m == 0 ? 1.0f : (float)r / (float)m;
    if (x < 0.8f) {
        // Skin weight 0: the desaturation keeps the pixel (n = m) and the tone step is the gain
        // alone; (1 - 0) * c * k + 0 * (c + d) is exactly c * k.
        const float k = L.k[m];
        r = Clamp8((float)r * k * M);
        g = Clamp8((float)g * k * M);
        b = Clamp8((float)b * k * M);
        return;
    }
    const float a = L.S[m];
    // Mixes each channel with the brightest by the factor a, which leaves the brightest nearly
    // unmoved and raises the others. For (200, 100, 60) with a = 0.5, u is 100 and the mixed
    // values are 200, 150 and 130. Each product is truncated separately before the addition, and
    // the vector path repeats this to match.
    const int u = (int)((float)m * (1.0f - a));
    const int rs = (int)(a * (float)r) + u, gs = (int)(a * (float)g) + u, bs = (int)(a * (float)b) + u;
    const float w1 = SkinWeight(x) * L.f;
    const int r1 = (int)((float)r * (1.0f - w1) + (float)rs * w1);
    const int g1 = (int)((float)g * (1.0f - w1) + (float)gs * w1);
    const int b1 = (int)((float)b * (1.0f - w1) + (float)bs * w1);

    // The brightest level is taken anew because truncation can lower it. It indexes tables of 256
    // entries, so the desaturated channels have to stay within 0..255.
    const int n = Max3(r1, g1, b1);
    const float d = L.d[n];
    const float k = L.k[n];
    const float w2 = SkinWeight(n == 0 ? 1.0f : (float)r1 / (float)n) * L.f;
    // Blends two ways of applying the tone curve: the gain k keeps the ratios between channels,
    // the offset d keeps their differences. With n = 100 and T[n] = 0.5, a channel of 40 becomes
    // 51 by gain and 67.5 by offset. M is applied last, to the unrounded sum, so only one
    // truncation follows.
    r = Clamp8(((1.0f - w2) * (float)r1 * k + w2 * ((float)r1 + d)) * M);
    g = Clamp8(((1.0f - w2) * (float)g1 * k + w2 * ((float)g1 + d)) * M);
    b = Clamp8(((1.0f - w2) * (float)b1 * k + w2 * ((float)b1 + d)) * M);
}

// Mode 0: gain only; a target of 0 (or a black pixel) gives black.
inline void PassPixel8(int& r, int& g, int& b, int target)
{
    const int m = Max3(r, g, b);
    // The divisor is held at 1 or more, so a black pixel divides safely and stays black. Pixel
    // (100, 50, 20) with target 19200 gets the factor 19200 / 100 / 128 = 1.5 and becomes (150,
    // 75, 30). A negative target ends at black through the clamp.
    const float factor = target == 0 ? 0.0f : (float)target / (float)(m > 1 ? m : 1) / 128.0f;
    r = Clamp8((float)r * factor);
    g = Clamp8((float)g * factor);
    b = Clamp8((float)b * factor);
}

// Runs `op` on the 16 pixels of a group. The AVX2 build goes through the planar lanes of the
// vector support; the plain build works on the interleaved bytes directly. Either way each pixel
// gets the per-pixel function's result.
template <typename Op>
void OneVec(uint8_t* base, int firstPixel, int pixelStep, bool blueFirst, Op op)
{
#ifdef LMV_BIAS_AVX2
    // Vectors 0 and 1 hold red, 2 and 3 green, 4 and 5 blue, each pair covering 16 pixels. Vectors
    // 6 and 7 carry the fourth channel of 4-byte pixels, which is loaded only so that the save can
    // write it back.
    LmvVec8i c[8];
    const int offset = firstPixel * pixelStep;
    if (pixelStep == 4)
        Load4Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        &c[6], &c[7], blueFirst);
    else
        Load3Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        blueFirst);
    for (int p = 0; p < 16; ++p) {
        // Lanes are not in pixel order, so the lane is looked up for each pixel, while op still
        // gets p itself to find that pixel's target. Pixel 9 lies in the second vector of each
        // pair.
        const int v = p / 8, lane = PlanarLaneOfPixel(p);
        int r = c[v].lane[lane], g = c[2 + v].lane[lane], b = c[4 + v].lane[lane];
        op(p, r, g, b);
        c[v].lane[lane] = r;
        c[2 + v].lane[lane] = g;
        c[4 + v].lane[lane] = b;
    }
    if (pixelStep == 4)
        Save4Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        &c[6], &c[7], blueFirst);
    else
        Save3Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        blueFirst);
#else
    // Green is the middle byte in both orders, so only red and blue trade places. A fourth byte is
    // neither read nor written here.
    const int red = blueFirst ? 2 : 0, blue = blueFirst ? 0 : 2;
    uint8_t* px = base + (ptrdiff_t)firstPixel * pixelStep;
    for (int p = 0; p < 16; ++p, px += pixelStep) {
        int r = px[red], g = px[1], b = px[blue];
        op(p, r, g, b);
        px[red] = (uint8_t)r;
        px[1] = (uint8_t)g;
        px[blue] = (uint8_t)b;
    }
#endif
}

#ifdef LMV_BIAS_AVX2
// Byte shuffles of 16 pixels of n bytes (n = 3 or 4) in n 16-byte blocks: gather[n-3][b][k] moves
// byte k of the pixels held in block b to their pixel positions, scatter[n-3][b][k] moves them back.
struct GroupMasks {
    // The 16-byte alignment is required by the aligned load in GroupMask.
    alignas(16) int8_t gather[2][4][4][16];
    alignas(16) int8_t scatter[2][4][4][16];
    GroupMasks()
    {
        for (int n = 3; n <= 4; ++n)
            for (int b = 0; b < n; ++b)
                for (int k = 0; k < n; ++k)
                    for (int j = 0; j < 16; ++j) {
                        // Position of byte k of pixel j relative to block b. For 3-byte pixels,
                        // channel 0 of pixel 6 is byte 18 of the group, which is byte 2 of block
                        // 1. Positions outside the block get 0x80, which makes the shuffle write
                        // zero, so the parts from different blocks can be joined with OR.
                        const int src = n * j + k - 16 * b;
                        gather[n - 3][b][k][j] = int8_t(src >= 0 && src < 16 ? src : 0x80);
                        // The inverse mapping: byte 18 of a 3-byte group has 18 % 3 = 0 and 18 / 3
                        // = 6, so it is fetched from channel 0 of pixel 6. Bytes belonging to
                        // another channel are zeroed for the later OR.
                        const int at = 16 * b + j;
                        scatter[n - 3][b][k][j] = int8_t(at % n == k ? at / n : 0x80);
                    }
    }
};
const GroupMasks kGroupMasks;

inline __m128i GroupMask(const int8_t* m) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m)); }

// The pass-through of a group in 256-bit float lanes, the channels taken apart and put back in
// registers: the same operations in the same order as PassPixel8 (the division by 128 a product
// by its exact inverse), so every lane rounds as the per-pixel path does. The three channels are
// scaled alike, so their order in the pixel does not matter.
void PassGroupAvx2(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep, bool /*blueFirst*/)
{
    const int n = pixelStep;
    uint8_t* p = base + (ptrdiff_t)firstPixel * n;
    __m128i block[4], channel[4];
    // Loads n blocks of 16 bytes, exactly the 16 pixels of the group, so nothing past its last
    // pixel is read.
    for (int b = 0; b < n; ++b)
        block[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * b));
    for (int k = 0; k < n; ++k) {
        channel[k] = _mm_setzero_si128();
        for (int b = 0; b < n; ++b)
            channel[k] =
                _mm_or_si128(channel[k], _mm_shuffle_epi8(block[b], GroupMask(kGroupMasks.gather[n - 3][b][k])));
    }
    // Only the three color channels decide the maximum. The scaling loops also stop at three, so a
    // fourth channel passes from gather to scatter unchanged.
    const __m128i m8 = _mm_max_epu8(_mm_max_epu8(channel[0], channel[1]), channel[2]);
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f), inv128 = _mm256_set1_ps(1.0f / 128.0f);
    const __m256i one = _mm256_set1_epi32(1);
    __m256i scaled[3][2];
    auto half = [](__m128i v, int h) { return h ? _mm_srli_si128(v, 8) : v; };
    for (int h = 0; h < 2; ++h) {
        // Raising a zero maximum to 1 mirrors the divisor rule of the per-pixel path.
        const __m256i m = _mm256_max_epi32(_mm256_cvtepu8_epi32(half(m8, h)), one);
        const __m256 t = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(targetRow + firstPixel + 8 * h))));
        __m256 factor = _mm256_mul_ps(_mm256_div_ps(t, _mm256_cvtepi32_ps(m)), inv128);
        factor = _mm256_and_ps(factor, _mm256_cmp_ps(t, zero, _CMP_NEQ_OQ));
        for (int k = 0; k < 3; ++k) {
            const __m256 c = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(half(channel[k], h)));
            // The limits are applied before truncation, so the integers are already within 0..255
            // and the two packing steps below lose nothing to saturation.
            scaled[k][h] = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(c, factor), zero), top));
        }
    }
    for (int k = 0; k < 3; ++k) {
        // The 256-bit pack works on each 128-bit half separately and leaves the quarters in the
        // order 0..3, 8..11, 4..7, 12..15. The permutation 0xD8 swaps the middle two back into
        // pixel order; without it pixels would trade values inside the group.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(scaled[k][0], scaled[k][1]), 0xD8);
        channel[k] = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    }
    for (int b = 0; b < n; ++b) {
        __m128i out = _mm_setzero_si128();
        for (int k = 0; k < n; ++k)
            out = _mm_or_si128(out, _mm_shuffle_epi8(channel[k], GroupMask(kGroupMasks.scatter[n - 3][b][k])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * b), out);
    }
}
#endif

// Walks a tile: groups of 16 while a pixel follows the group (interleaved layouts only), the rest
// one pixel at a time.
template <typename Group, typename Pixel>
void WalkTile(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
              int targetPitch, int pixelStep, int rowStride, Group group, Pixel pixel)
{
    const bool grouped = pixelStep == 3 || pixelStep == 4;
    // In an interleaved layout the channel order follows from which pointer is lower, and the
    // lower one is the start of the first pixel. The group workers rely on this and on green lying
    // between red and blue. With any step other than 3 or 4, only the separate pointers are used.
    const bool blueFirst = red > blue;
    for (int y = 0; y < height; ++y) {
        // rowStride and pixelStep count bytes here, while targetPitch counts 16-bit target
        // entries.
        const ptrdiff_t row = (ptrdiff_t)y * rowStride;
        const int16_t* t = target + (ptrdiff_t)y * targetPitch;
        uint8_t* base = (blueFirst ? blue : red) + row;
        // A width of 40 runs groups at 0 and 16 and leaves 8 pixels to the tail. A width of 32
        // runs one group and leaves 16, because the bound requires a pixel after each group.
        // Widths up to 16 go entirely through the tail.
        int x = 0;
        if (grouped)
            for (; x < width - 16; x += 16)
                group(base, t, x, blueFirst);
        for (; x < width; ++x) {
            const ptrdiff_t at = row + (ptrdiff_t)x * pixelStep;
            int r = red[at], g = green[at], b = blue[at];
            // The callback must leave each channel within 0..255, since the casts below would wrap
            // larger values; both pixel functions end in Clamp8.
            pixel(r, g, b, t[x]);
            red[at] = (uint8_t)r;
            green[at] = (uint8_t)g;
            blue[at] = (uint8_t)b;
        }
    }
}

}  // namespace

void BiasTables(int mode, float scale, bool fade, float* S, float* T)
{
    // Mode 0 sets the saturation factors to 1 and leaves T unwritten, so a caller must not read T
    // after it.
    if (mode == 0) {
        for (int i = 0; i < 256; ++i)
            S[i] = 1.0f;
        return;
    }
    s_vosk_cur1_1a(S, scale);
    // Mode 3 has its own tone curve; every other nonzero mode shares the second one. The
    // saturation curve is the same for all of them.
    if (mode == 3)
        s_vosk_cur3_1a(T, scale);
    else
        s_vosk_cur2_1a(T, scale);
    if (fade) {
        for (int i = 0; i < 255; ++i) {
            // Draws the curve back toward the identity i / 255 as the level rises: level 0 keeps
            // the curve, level 100 lands halfway, and from level 200 on only 1/200 of the curve's
            // deviation remains. The loop ends at 254, so T[255] keeps the value the curve gave
            // it.
            const float c = i < 200 ? (float)i / 200.0f : 199.0f / 200.0f;
            T[i] = T[i] + ((float)i / 255.0f - T[i]) * c;
        }
    }
}

namespace {
#ifdef LMV_BIAS_AVX2
// BiasPixel8 on eight lanes: every operation of the per-pixel rule in the same order, both branches
// computed and the lane's own branch selected, so each lane equals the per-pixel result.
inline __m256 SkinWeight8(__m256 x)
{
    const __m256 w = _mm256_div_ps(_mm256_sub_ps(x, _mm256_set1_ps(0.8f)), _mm256_set1_ps(0.2f));
    // Below 0.8 the quotient is negative; the mask turns it into 0, as the branch in SkinWeight
    // does.
    return _mm256_andnot_ps(_mm256_cmp_ps(x, _mm256_set1_ps(0.8f), _CMP_LT_OQ), w);
}

inline __m256i Clamp8x8(__m256 v)
{
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
}

void BiasLanes(__m256i& r, __m256i& g, __m256i& b, __m256i target, const BiasLut& L)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i izero = _mm256_setzero_si256();
    const __m256i m = _mm256_max_epi32(_mm256_max_epi32(r, g), b);
    const __m256 mf = _mm256_cvtepi32_ps(m);
    const __m256 mZero = _mm256_castsi256_ps(_mm256_cmpeq_epi32(m, izero));
    // Lanes with a zero maximum do divide by zero here, but the blend replaces their result with 1
    // before it is used. The same holds for x and x2 below.
    const __m256 M = _mm256_blendv_ps(
        _mm256_div_ps(_mm256_div_ps(_mm256_cvtepi32_ps(target), mf), _mm256_set1_ps(128.0f)), one, mZero);
    const __m256 rf = _mm256_cvtepi32_ps(r), gf = _mm256_cvtepi32_ps(g), bf = _mm256_cvtepi32_ps(b);
    const __m256 x = _mm256_blendv_ps(_mm256_div_ps(rf, mf), one, mZero);
    const __m256 fast = _mm256_cmp_ps(x, _mm256_set1_ps(0.8f), _CMP_LT_OQ);

    // Skin weight 0: the gain alone.
    const __m256 km = _mm256_i32gather_ps(L.k, m, 4);
    const __m256i fr = Clamp8x8(_mm256_mul_ps(_mm256_mul_ps(rf, km), M));
    const __m256i fg = Clamp8x8(_mm256_mul_ps(_mm256_mul_ps(gf, km), M));
    const __m256i fb = Clamp8x8(_mm256_mul_ps(_mm256_mul_ps(bf, km), M));

    // Desaturation toward the brightest channel, then the tone step.
    const __m256 a = _mm256_i32gather_ps(L.S, m, 4);
    const __m256i u = _mm256_cvttps_epi32(_mm256_mul_ps(mf, _mm256_sub_ps(one, a)));
    const __m256 f = _mm256_set1_ps(L.f);
    const __m256 w1 = _mm256_mul_ps(SkinWeight8(x), f);
    const __m256 keep1 = _mm256_sub_ps(one, w1);
    // In lanes with skin weight 0 this returns the channel unchanged, so their n equals m and
    // remains a valid table index for the gathers, even though their result is dropped at the end.
    auto desaturate = [&](__m256 c) {
        const __m256 cs = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(a, c)), u));
        return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(c, keep1), _mm256_mul_ps(cs, w1)));
    };
    const __m256i r1 = desaturate(rf), g1 = desaturate(gf), b1 = desaturate(bf);
    const __m256i n = _mm256_max_epi32(_mm256_max_epi32(r1, g1), b1);
    const __m256 nZero = _mm256_castsi256_ps(_mm256_cmpeq_epi32(n, izero));
    const __m256 d = _mm256_i32gather_ps(L.d, n, 4);
    const __m256 k = _mm256_i32gather_ps(L.k, n, 4);
    const __m256 r1f = _mm256_cvtepi32_ps(r1);
    const __m256 x2 = _mm256_blendv_ps(_mm256_div_ps(r1f, _mm256_cvtepi32_ps(n)), one, nZero);
    const __m256 w2 = _mm256_mul_ps(SkinWeight8(x2), f);
    const __m256 keep2 = _mm256_sub_ps(one, w2);
    auto tone = [&](__m256i c1) {
        const __m256 c = _mm256_cvtepi32_ps(c1);
        const __m256 gain = _mm256_mul_ps(_mm256_mul_ps(keep2, c), k);
        const __m256 v = _mm256_add_ps(gain, _mm256_mul_ps(w2, _mm256_add_ps(c, d)));
        return Clamp8x8(_mm256_mul_ps(v, M));
    };
    const __m256i sr = tone(r1), sg = tone(g1), sb = tone(b1);
    // A comparison sets all bits of a lane or none, so the bytewise blend always picks whole
    // lanes.
    const __m256i sel = _mm256_castps_si256(fast);
    r = _mm256_blendv_epi8(sr, fr, sel);
    g = _mm256_blendv_epi8(sg, fg, sel);
    b = _mm256_blendv_epi8(sb, fb, sel);
}

void NotNoneGroup(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep, bool blueFirst,
                  const BiasLut& L)
{
    LmvVec8i c[8];
    const int offset = firstPixel * pixelStep;
    if (pixelStep == 4)
        Load4Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        &c[6], &c[7], blueFirst);
    else
        Load3Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        blueFirst);
    for (int v = 0; v < 2; ++v) {
        __m256i t = _mm256_cvtepi16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(targetRow + firstPixel + 8 * v)));
        t = _mm256_permute2x128_si256(t, t, 1);  // lanes hold pixels 4..7, 0..3 of each half
        // Aligned loads and stores require the lane arrays to sit on 32-byte boundaries.
        __m256i r = _mm256_load_si256(reinterpret_cast<const __m256i*>(c[v].lane));
        __m256i g = _mm256_load_si256(reinterpret_cast<const __m256i*>(c[2 + v].lane));
        __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(c[4 + v].lane));
        BiasLanes(r, g, b, t, L);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c[v].lane), r);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c[2 + v].lane), g);
        _mm256_store_si256(reinterpret_cast<__m256i*>(c[4 + v].lane), b);
    }
    if (pixelStep == 4)
        Save4Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        &c[6], &c[7], blueFirst);
    else
        Save3Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        blueFirst);
}
#else
void NotNoneGroup(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep, bool blueFirst,
                  const BiasLut& L)
{
    // The lambda adds firstPixel because OneVec counts pixels from 0 within the group, while
    // targetRow points at the start of the row.
    OneVec(base, firstPixel, pixelStep, blueFirst,
           [&](int p, int& r, int& g, int& b) { BiasPixel8(r, g, b, targetRow[firstPixel + p], L); });
}
#endif
}  // namespace

// Builds the 256-entry gain and offset tables on every call, for a single group. Bias8S builds
// them once per tile and calls NotNoneGroup directly.
void Bias8S_BIAS_notNONE_one_vec(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep,
                                 bool blueFirst, int mode, const float* S, const float* T)
{
    const BiasLut L(S, T, mode);
    NotNoneGroup(base, targetRow, firstPixel, pixelStep, blueFirst, L);
}

// The AVX2 build takes the register version and returns; the plain build runs PassPixel8 on each
// of the 16 pixels.
void Bias8S_BIAS_NONE_one_vec(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep, bool blueFirst)
{
#ifdef LMV_BIAS_AVX2
    PassGroupAvx2(base, targetRow, firstPixel, pixelStep, blueFirst);
    return;
#endif
    OneVec(base, firstPixel, pixelStep, blueFirst,
           [&](int p, int& r, int& g, int& b) { PassPixel8(r, g, b, targetRow[firstPixel + p]); });
}

int Bias8S(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
           int targetPitch, int pixelStep, int rowStride, int mode, float scale)
{
    auto* S = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    auto* T = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    // Failure is reported before any pixel is touched, so a tile is either processed completely or
    // left as it was.
    if (!S || !T) {
        DeallocBuffer(S);
        DeallocBuffer(T);
        return 0;
    }
    // Any mode outside 1..3 leaves the pixels unchanged and still returns 1. The plain gain toward
    // the target is applied by BiasNone8, which needs no tables and so cannot fail.
    if (mode >= 1 && mode <= 3) {
        BiasTables(mode, scale, true, S, T);
        // Holds a pointer to S, so S may be freed only after the walk has finished.
        const BiasLut L(S, T, mode);
        WalkTile(
            red, green, blue, target, width, height, targetPitch, pixelStep, rowStride,
            [&](uint8_t* base, const int16_t* t, int x, bool blueFirst) {
                NotNoneGroup(base, t, x, pixelStep, blueFirst, L);
            },
            [&](int& r, int& g, int& b, int t) { BiasPixel8(r, g, b, t, L); });
    }
    DeallocBuffer(S);
    DeallocBuffer(T);
    return 1;
}

void BiasNone8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
               int targetPitch, int pixelStep, int rowStride)
{
    WalkTile(
        red, green, blue, target, width, height, targetPitch, pixelStep, rowStride,
        [&](uint8_t* base, const int16_t* t, int x, bool blueFirst) {
            Bias8S_BIAS_NONE_one_vec(base, t, x, pixelStep, blueFirst);
        },
        [&](int& r, int& g, int& b, int t) { PassPixel8(r, g, b, t); });
}

// ---- 16-bit ----------------------------------------------------------------------------------

float Interpolate(const float* table, int v)
{
    // Entry i stands for the value i * 256, so 65280 is entry 255 and everything above shares it.
    // This early return also keeps table[i + 1] inside the table. A value of 384 gives i = 1 and r
    // = 128, the midpoint of entries 1 and 2.
    if (v >= 65280)
        return table[255];
    if (v < 0)
        v = 0;
    const int i = v / 256, r = v % 256;
    if (r == 0 || i == 255)
        return table[i];
    return table[i] + (table[i + 1] - table[i]) * (float)r / 256.0f;
}

namespace {

// The cap is the 16-bit full scale, 255 * 256, below the uint16_t limit, so the casts after it
// cannot wrap.
inline float Clamp16(float v) { return v < 0.0f ? 0.0f : v > 65280.0f ? 65280.0f : v; }

}  // namespace

// The 16-bit form of the BiasPixel8 rule, one pixel at a time. Steps and strides count 16-bit
// samples because they index uint16_t pointers, and target rows lie exactly width entries apart.
// As in Bias8S, modes outside 1..3 change nothing and return 1.
int Bias16S(uint16_t* red, uint16_t* green, uint16_t* blue, const float* target, int width, int height,
            int pixelStep, int rowStride, int mode, float scale)
{
    auto* S = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    auto* T = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    if (!S || !T) {
        DeallocBuffer(S);
        DeallocBuffer(T);
        return 0;
    }
    if (mode >= 1 && mode <= 3) {
        // The tone curve is used without the fade toward identity that Bias8S asks for.
        BiasTables(mode, scale, false, S, T);
        const float f = SkinFactor(mode);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const ptrdiff_t at = (ptrdiff_t)y * rowStride + (ptrdiff_t)x * pixelStep;
                const int r = red[at], g = green[at], b = blue[at];
                const int m = Max3(r, g, b);
                // The target is on the same scale as the samples, so there is no division by 128:
                // a brightest channel of 20000 with target 30000 gives 1.5.
                const float M = m == 0 ? 1.0f : target[(ptrdiff_t)y * width + x] / (float)m;
                const float a = Interpolate(S, m);
                const int u = (int)((float)m * (1.0f - a));
                const float w1 = SkinWeight(m == 0 ? 1.0f : (float)r / (float)m) * f;
                const int r1 = (int)((float)r * (1.0f - w1) + (float)((int)(a * (float)r) + u) * w1);
                const int g1 = (int)((float)g * (1.0f - w1) + (float)((int)(a * (float)g) + u) * w1);
                const int b1 = (int)((float)b * (1.0f - w1) + (float)((int)(a * (float)b) + u) * w1);
                red[at] = (uint16_t)r1;
                green[at] = (uint16_t)g1;
                blue[at] = (uint16_t)b1;
                const int n = Max3(r1, g1, b1);
                const float t = Interpolate(T, n);
                // Gain and offset are formed for each pixel from the interpolated curve, since n
                // is not limited to 256 levels. With n = 32640 and t = 0.6, level is 0.5, k is 1.2
                // and d is about 6528, so both ways bring the brightest channel to about 39168.
                const float level = (float)n / 65280.0f;
                const float d = (t - level) * 65280.0f;
                // At n = 0 level is 0 as well, so the gain is fixed at 1 instead of dividing.
                const float k = n == 0 ? 1.0f : t / level;
                const float w2 = SkinWeight(n == 0 ? 1.0f : (float)r1 / (float)n) * f;
                red[at] = (uint16_t)Clamp16(((1.0f - w2) * (float)r1 * k + w2 * ((float)r1 + d)) * M);
                green[at] = (uint16_t)Clamp16(((1.0f - w2) * (float)g1 * k + w2 * ((float)g1 + d)) * M);
                blue[at] = (uint16_t)Clamp16(((1.0f - w2) * (float)b1 * k + w2 * ((float)b1 + d)) * M);
            }
        }
    }
    DeallocBuffer(S);
    DeallocBuffer(T);
    return 1;
}

// Scales the three channels by one common factor, so their ratios hold up to truncation and the
// cap. It allocates nothing and has no failure to report.
void BiasNone16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* target, int width, int height,
                int pixelStep, int rowStride)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t at = (ptrdiff_t)y * rowStride + (ptrdiff_t)x * pixelStep;
            const int m = Max3(red[at], green[at], blue[at]);
            const float tv = target[(ptrdiff_t)y * width + x];
            // A zero target or a black pixel gives black, and the test on m avoids the division by
            // zero. With m = 20000 and a target of 30000, channels of 20000 and 10000 become 30000
            // and 15000.
            const float factor = tv == 0.0f || m == 0 ? 0.0f : tv / (float)m;
            red[at] = (uint16_t)Clamp16((float)red[at] * factor);
            green[at] = (uint16_t)Clamp16((float)green[at] * factor);
            blue[at] = (uint16_t)Clamp16((float)blue[at] * factor);
        }
    }
}
