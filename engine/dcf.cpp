/*
 * Moves RGB pixels in place toward a lookup colour model: the cell a pixel falls in supplies eight
 * coefficients per channel, and the strength scales the pull toward the value they give. The
 * exported corrections prepare their tables on first use, then walk the whole image once per pass,
 * fidelity before diffusion. Interleaved 8-bit rows go through in groups of 16 pixels with a
 * pixel-by-pixel tail, while 16-bit rows are computed in double precision. The cell lookup tables
 * come from one model's grid yet serve all three models, so their breakpoints must agree.
 */
#include "dcf.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>

#if defined(LMV_AVX2) && defined(__AVX2__)
#include <immintrin.h>
// Needs both the project's switch and a compiler targeting AVX2; otherwise the #else branch builds
// plain functions under the same names, so the callers stay unchanged.
#define LMV_DCF_AVX2 1
#endif

#include "dcf_tables.inc"

// All zero until QuenbyInit16 has run; only the 16-bit traversal reads them.
s_QuenbyCoeffsFloat coeffs_full_float;
s_QuenbyCoeffsFloat coeffs_vivid_float;
s_QuenbyCoeffsFloat coeffs_diffusion_float;
// Cell number along each axis, indexed by the 8-bit value. The 16-bit traversal reads them too,
// which is why both init routines build them.
uint8_t search_Rlut[256];
uint8_t search_Glut[256];
uint8_t search_Blut[256];

namespace {

// Coefficients are stored multiplied by 2^22, so shifting a sum right by this many bits leaves
// whole model levels. The shift rounds down: 100.75 becomes 100 and -0.25 becomes -1. The scale in
// convert_coefftype_to_double must match it.
constexpr int kFractionBits = 22;

// Two flags, so that 8-bit callers never pay for the double tables while 16-bit callers can still
// find the lookup tables already built.
std::once_flag g_lutsOnce;
std::once_flag g_floatsOnce;

// For each axis, the cell of every 8-bit value, from the shared grid.
void BuildLookupTables()
{
    uint8_t* const luts[3] = {search_Rlut, search_Glut, search_Blut};
    for (int a = 0; a < 3; ++a) {
        const int n = coeffs_full.cellCount[a];
        const uint8_t* b = coeffs_full.breakpoints[a];
        // v is not reset between cells, so each value is filled once: breakpoints 0, 32, 64 give
        // cell 0 to values 0..31 and cell 1 to 32..63.
        int v = 0;
        for (int j = 0; j < n; ++j)
            for (; v < b[j + 1] && v < 256; ++v)
                luts[a][v] = uint8_t(j);
        // The last breakpoint closes the last cell instead of opening another. The loop stops just
        // short of it, and without this line its entry would stay 0 and send that value to the
        // first cell.
        luts[a][b[n]] = uint8_t(n - 1);
    }
}

void BuildFloatTables()
{
    convert_fixed_to_float(&coeffs_full, &coeffs_full_float);
    convert_fixed_to_float(&coeffs_vivid, &coeffs_vivid_float);
    convert_fixed_to_float(&coeffs_diffusion, &coeffs_diffusion_float);
}

const s_QuenbyCoeffs* FidelityTable(DCFMODE mode)
{
    switch (mode) {
    case DCF_STANDARD: return &coeffs_full;
    case DCF_VIVID: return &coeffs_vivid;
    // Null is not an error: the callers skip the fidelity pass and still run diffusion if it is
    // asked for.
    default: return nullptr;
    }
}

const s_QuenbyCoeffsFloat* FidelityTableFloat(DCFMODE mode)
{
    switch (mode) {
    case DCF_STANDARD: return &coeffs_full_float;
    case DCF_VIVID: return &coeffs_vivid_float;
    default: return nullptr;
    }
}

// The 32-bit fixed-point sum of one cell, wrapping like the vector lanes do.
inline int32_t CellSum(const int32_t* c, int32_t x, int32_t y, int32_t z)
{
    // Unsigned arithmetic, because signed overflow is undefined. Single terms may wrap without
    // harm: whenever the true total fits in 32 bits, the wrapped sum equals it.
    const uint32_t ux = uint32_t(x), uy = uint32_t(y), uz = uint32_t(z);
    uint32_t sum = uint32_t(c[0]) * (ux * uy * uz);
    sum += uint32_t(c[1]) * (ux * uy);
    sum += uint32_t(c[2]) * (ux * uz);
    sum += uint32_t(c[3]) * ux;
    sum += uint32_t(c[4]) * (uy * uz);
    sum += uint32_t(c[5]) * uy;
    sum += uint32_t(c[6]) * uz;
    sum += uint32_t(c[7]);
    return int32_t(sum);
}

// One pixel of the 8-bit model, in place: the change is truncated before it is added.
inline void CorrectPixel8(const s_QuenbyCoeffs& T, float s, uint8_t* r, uint8_t* g, uint8_t* b)
{
    const int in[3] = {*r, *g, *b};
    const int k0 = search_Rlut[in[0]], k1 = search_Glut[in[1]], k2 = search_Blut[in[2]];
    const int32_t x = in[0] - T.breakpoints[0][k0];
    const int32_t y = in[1] - T.breakpoints[1][k1];
    const int32_t z = in[2] - T.breakpoints[2][k2];
    // Blue varies fastest, then green, then red; every cell owns eight consecutive coefficients
    // within each output channel.
    const int cell = k0 * T.cellCount[1] * T.cellCount[2] + k1 * T.cellCount[2] + k2;
    uint8_t* const out[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        const int32_t model = CellSum(&T.coefficients[c][8 * cell], x, y, z) >> kFractionBits;
        // The factor 2 makes a strength of 0.5 land on the model, 0 leave the pixel alone and
        // anything above 0.5 overshoot.
        float delta = 2.0f * (s * float(model - in[c]));
        // Far beyond the range the result is limited anyway; keep the conversion defined.
        if (delta > 1024.0f)
            delta = 1024.0f;
        else if (delta < -1024.0f)
            delta = -1024.0f;
        // The cast drops the fraction toward zero, so rounding favours the input: input 100, model
        // 97 and strength 0.25 give a change of -1.5, cut to -1, hence 99. CorrectLanes truncates
        // the finished 98.5 and gives 98.
        const int v = in[c] + int(delta);
        *out[c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

bool IsInterleaved(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int step, bool* swapped,
                   uint8_t** base)
{
    // Compared as integers, since ordering pointers into unrelated planes is unspecified and the
    // three channels may be separate buffers.
    const auto r = reinterpret_cast<uintptr_t>(red), g = reinterpret_cast<uintptr_t>(green),
               b = reinterpret_cast<uintptr_t>(blue);
    *swapped = r > b;
    // For blue, green, red at addresses 1000, 1001, 1002 the pixel is swapped and its base is the
    // blue byte; green must lie in the middle either way.
    const uintptr_t low = *swapped ? b : r, high = *swapped ? r : b;
    *base = const_cast<uint8_t*>(*swapped ? blue : red);
    return (step == 3 || step == 4) && g == low + 1 && high == low + 2;
}

void Traverse8(const s_QuenbyCoeffs& T, float s, uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height,
               int columnStep, int rowStep)
{
    // A NaN or infinite strength leaves the image untouched. Past this check the blend cannot
    // produce NaN, which the later integer conversions could not take.
    if (width <= 0 || height <= 0 || !std::isfinite(s))
        return;
    for (int row = 0; row < height; ++row) {
        // Widened before multiplying, so that large images do not overflow int; a negative rowStep
        // walks upward.
        const ptrdiff_t at = ptrdiff_t(row) * rowStep;
        uint8_t* r = red + at;
        uint8_t* g = green + at;
        uint8_t* b = blue + at;
        bool swapped;
        uint8_t* base;
        int f = 0;
        // The group path needs the three bytes of a pixel side by side (every 8-bit view the
        // engine makes); any other layout goes pixel by pixel.
        if (IsInterleaved(r, g, b, columnStep, &swapped, &base))
            for (; f < width - 16; f += 16)
                DCF_correction8_one_vector(base, &T, s, swapped, columnStep, f);
        // Finishes the row. The strict bound above always leaves 1 to 16 pixels here: a width of
        // 16 uses no group, 17 uses one group and one single pixel, 32 one group and 16 single
        // pixels.
        for (; f < width; ++f) {
            const ptrdiff_t px = ptrdiff_t(f) * columnStep;
            CorrectPixel8(T, s, r + px, g + px, b + px);
        }
    }
}

inline uint16_t CorrectSample16(double model, double w, double s)
{
    // Same blend as the 8-bit path, on a 0..255 scale with fractions kept.
    double result = w + ((model - w) * s) * 2.0;
    // The ceiling is 255.0, not 255.996, so the largest sample written is 65280, even for an input
    // of 65535 at strength 0. The negated test below also turns NaN into 0.
    if (result > 255.0)
        result = 255.0;
    else if (!(result >= 0.0))
        result = 0.0;
    return uint16_t(result * 256.0);
}

void Traverse16(const s_QuenbyCoeffsFloat& T, float strength, uint16_t* red, uint16_t* green, uint16_t* blue,
                int width, int height, int columnStep, int rowStep)
{
    if (width <= 0 || height <= 0 || !std::isfinite(strength))
        return;
    const double s = strength;
    const uint8_t* const luts[3] = {search_Rlut, search_Glut, search_Blut};
    for (int row = 0; row < height; ++row) {
        // Steps count samples here, not bytes, because the pointers are uint16_t.
        const ptrdiff_t at = ptrdiff_t(row) * rowStep;
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t px = at + ptrdiff_t(x) * columnStep;
            uint16_t* const ch[3] = {red + px, green + px, blue + px};
            double w[3], off[3];
            int k[3];
            for (int a = 0; a < 3; ++a) {
                const unsigned u = *ch[a];
                // Brings the sample to the scale of the breakpoints: 8448 becomes 33.0.
                w[a] = double(u) / 256.0;
                // Rounds up to the next whole level, so the cell is that of the level above: 8193
                // (32.004) looks up 33. Samples above 65280 would give 256, one past the table,
                // hence the cap.
                unsigned index = (u + 255u) >> 8;
                if (index > 255u)
                    index = 255u;
                k[a] = luts[a][index];
                // Can fall slightly below zero, though above -1, when rounding up crosses a
                // breakpoint: with one at 32, sample 8191 gets the upper cell and offset -0.004.
                off[a] = w[a] - T.breakpoints[a][k[a]];
            }
            const int cell = k[0] * T.cellCount[1] * T.cellCount[2] + k[1] * T.cellCount[2] + k[2];
            const double xv = off[0], yv = off[1], zv = off[2];
            uint16_t result[3];
            for (int c = 0; c < 3; ++c) {
                const double* q = &T.coefficients[c][8 * cell];
                double model = q[0] * ((xv * yv) * zv);
                model = model + q[1] * (xv * yv);
                model = model + q[2] * (xv * zv);
                model = model + q[3] * xv;
                model = model + q[4] * (yv * zv);
                model = model + q[5] * yv;
                model = model + q[6] * zv;
                model = model + q[7];
                result[c] = CorrectSample16(model, w[c], s);
            }
            // Written only after all three results exist, keeping the pixel's inputs intact until
            // then.
            for (int c = 0; c < 3; ++c)
                *ch[c] = result[c];
        }
    }
}

// ---- Eight-lane arithmetic of the group path ----------------------------------------------------

#ifdef LMV_DCF_AVX2

inline void Transpose(__m256 r[8])
{
    // Interleaves pairs of rows, then pairs of pairs, within each 128-bit half; the final permutes
    // join the halves. Only shuffles are used, so integer bit patterns held in float registers
    // survive unchanged.
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

inline __m256 Evaluate(const __m256 terms[8], const int32_t* block, __m256i cells)
{
    // Each pixel may sit in a different cell, so its eight coefficients are loaded as one row;
    // after the transpose, row k holds coefficient k of all eight pixels. Cell indices must lie
    // within 0..511.
    alignas(32) int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), cells);
    __m256 rows[8];
    for (int j = 0; j < 8; ++j)
        rows[j] = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * index[j])));
    Transpose(rows);
    __m256i sum = _mm256_setzero_si256();
    // The terms are whole numbers of at most 31 * 31 * 31 = 29791, so their trip through float
    // loses nothing. The multiply keeps the low 32 bits, as CellSum does.
    for (int k = 0; k < 8; ++k)
        sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(_mm256_castps_si256(rows[k]), _mm256_cvttps_epi32(terms[k])));
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(sum, kFractionBits));
}

inline __m256 Load(const LmvVec8f& v) { return _mm256_load_ps(v.lane); }
inline __m256i Load(const LmvVec8i& v) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(v.lane)); }

// One half group (eight pixels, channels as planar lanes) through the model, in place.
void CorrectLanes(const s_QuenbyCoeffs* table, float s, LmvVec8i* ch[3])
{
    __m256i v[3], k[3], o[3];
    const __m256 inv32 = _mm256_set1_ps(1.0f / 32.0f);
    const __m256i mask = _mm256_set1_epi32(31);
    for (int c = 0; c < 3; ++c) {
        v[c] = Load(*ch[c]);
        // Multiplying by 1/32 is exact, so the truncation equals v / 32. This path ignores the
        // breakpoints and holds only for eight cells of 32 levels per axis.
        k[c] = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v[c]), inv32));
        o[c] = _mm256_and_si256(v[c], mask);
    }
    // Cell number with strides 64, 8 and 1: pixel (100, 40, 200) has cells 3, 1, 6 and offsets 4,
    // 8, 8, giving 192 + 8 + 6 = 206.
    const __m256i cells =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(k[0], 6), _mm256_slli_epi32(k[1], 3)), k[2]);
    const __m256 x = _mm256_cvtepi32_ps(o[0]), y = _mm256_cvtepi32_ps(o[1]), z = _mm256_cvtepi32_ps(o[2]);
    const __m256 xy = _mm256_mul_ps(x, y);
    const __m256 terms[8] = {_mm256_mul_ps(xy, z), xy, _mm256_mul_ps(x, z), x, _mm256_mul_ps(y, z), y, z,
                             _mm256_set1_ps(1.0f)};
    const __m256 strength = _mm256_set1_ps(s), two = _mm256_set1_ps(2.0f);
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
    __m256i out[3];
    for (int c = 0; c < 3; ++c) {
        const __m256 model = Evaluate(terms, table->coefficients[c], cells);
        const __m256 in = _mm256_cvtepi32_ps(v[c]);
        __m256 r = _mm256_add_ps(in, _mm256_mul_ps(two, _mm256_mul_ps(strength, _mm256_sub_ps(model, in))));
        // Limiting before the conversion keeps very large blends, infinity included, within what
        // an integer lane can hold.
        r = _mm256_min_ps(_mm256_max_ps(r, zero), top);
        out[c] = _mm256_cvttps_epi32(r);
    }
    for (int c = 0; c < 3; ++c)
        _mm256_store_si256(reinterpret_cast<__m256i*>(ch[c]->lane), out[c]);
}

#else

void Transpose(LmvVec8f* rows)
{
    // Copies everything out first, since the result overwrites its own input. The values move as
    // integers through memcpy because these floats really hold coefficient bits.
    uint32_t m[8][8];
    for (int j = 0; j < 8; ++j)
        memcpy(m[j], rows[j].lane, sizeof(m[j]));
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 8; ++k)
            memcpy(&rows[k].lane[j], &m[j][k], sizeof(uint32_t));
}

LmvVec8f Evaluate(const LmvVec8f* terms, const int32_t* block, const LmvVec8i& cells)
{
    LmvVec8f rows[8];
    for (int j = 0; j < 8; ++j)
        memcpy(rows[j].lane, block + 8 * cells.lane[j], sizeof(rows[j].lane));
    Transpose(rows);
    LmvVec8f result;
    for (int lane = 0; lane < 8; ++lane) {
        uint32_t sum = 0;
        for (int k = 0; k < 8; ++k) {
            int32_t coefficient;
            memcpy(&coefficient, &rows[k].lane[lane], sizeof(coefficient));
            sum += uint32_t(coefficient) * uint32_t(int32_t(terms[k].lane[lane]));
        }
        result.lane[lane] = float(int32_t(sum) >> kFractionBits);
    }
    return result;
}

// Without 256-bit vectors each lane is evaluated on its own: the same integer sums as the
// transposed vector form, the sum (not the change) truncated as in the vector blend.
void CorrectLanes(const s_QuenbyCoeffs* table, float s, LmvVec8i* ch[3])
{
    int32_t out[3][8];
    for (int lane = 0; lane < 8; ++lane) {
        int k[3], o[3];
        for (int c = 0; c < 3; ++c) {
            const int v = ch[c]->lane[lane];
            k[c] = int(float(v) * (1.0f / 32.0f));
            o[c] = v & 31;
        }
        const int cell = k[0] * 64 + k[1] * 8 + k[2];
        for (int c = 0; c < 3; ++c) {
            const int32_t sum = CellSum(&table->coefficients[c][8 * cell], o[0], o[1], o[2]);
            const float model = float(sum >> kFractionBits);
            const float in = float(ch[c]->lane[lane]);
            float r = in + 2.0f * (s * (model - in));
            r = r < 0.0f ? 0.0f : r > 255.0f ? 255.0f : r;
            out[c][lane] = int32_t(r);
        }
    }
    for (int c = 0; c < 3; ++c)
        memcpy(ch[c]->lane, out[c], sizeof(out[c]));
}

#endif  // LMV_DCF_AVX2

}  // namespace

// ---- Tables -------------------------------------------------------------------------------------

double convert_coefftype_to_double(int32_t stored) { return 512.0 * (double(stored) / 2147483648.0); }

void convert_fixed_to_float(const s_QuenbyCoeffs* source, s_QuenbyCoeffsFloat* destination)
{
    // Copies the layout unchanged, so a cell number computed for the fixed-point table addresses
    // the same coefficients here. The 4096 entries are 512 cells of eight.
    destination->degree = source->degree;
    memcpy(destination->cellCount, source->cellCount, sizeof(destination->cellCount));
    for (int a = 0; a < 3; ++a)
        for (int j = 0; j < 9; ++j)
            destination->breakpoints[a][j] = double(source->breakpoints[a][j]);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4096; ++i)
            destination->coefficients[c][i] = convert_coefftype_to_double(source->coefficients[c][i]);
}

// Concurrent first callers wait here until the tables are complete, so none reads a half-filled
// one.
void QuenbyInit8() { std::call_once(g_lutsOnce, BuildLookupTables); }

void QuenbyInit16()
{
    std::call_once(g_floatsOnce, BuildFloatTables);
    std::call_once(g_lutsOnce, BuildLookupTables);
}

// ---- Group path ---------------------------------------------------------------------------------

LmvVec8f evaluate_polynomial_vectorized(const LmvVec8f* terms, const int32_t* block, const LmvVec8i& cells)
{
#ifdef LMV_DCF_AVX2
    // Aligned loads: the 32-byte alignment of LmvVec8f is what permits them, so terms must not
    // point into an ordinary float array.
    __m256 t[8];
    for (int k = 0; k < 8; ++k)
        t[k] = Load(terms[k]);
    LmvVec8f result;
    _mm256_store_ps(result.lane, Evaluate(t, block, Load(cells)));
    return result;
#else
    return Evaluate(terms, block, cells);
#endif
}

void transpose8x8(LmvVec8f* rows)
{
#ifdef LMV_DCF_AVX2
    __m256 r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = Load(rows[k]);
    Transpose(r);
    for (int k = 0; k < 8; ++k)
        _mm256_store_ps(rows[k].lane, r[k]);
#else
    Transpose(rows);
#endif
}

void DCF_correction8_one_vector(uint8_t* row, const s_QuenbyCoeffs* table, float strength, bool swapped,
                                int columnStep, int firstPixel)
{
    // Indexed by channel, then by half of the 16 pixels. The fourth channel is loaded and stored
    // back unprocessed for 4-byte pixels and stays unused for 3-byte ones.
    LmvVec8i v[4][2];
    const int offset = firstPixel * columnStep;
    if (columnStep == 4)
        Load4Channel8BitPlanarVectorFromInterleavedData(row, offset, &v[0][0], &v[0][1], &v[1][0], &v[1][1],
                                                        &v[2][0], &v[2][1], &v[3][0], &v[3][1], swapped);
    else
        Load3Channel8BitPlanarVectorFromInterleavedData(row, offset, &v[0][0], &v[0][1], &v[1][0], &v[1][1],
                                                        &v[2][0], &v[2][1], swapped);
    // Uses neither the lookup tables nor any check on strength; Traverse8 has already rejected
    // values that are not finite.
    for (int half = 0; half < 2; ++half) {
        LmvVec8i* ch[3] = {&v[0][half], &v[1][half], &v[2][half]};
        CorrectLanes(table, strength, ch);
    }
    if (columnStep == 4)
        Save4Channel8BitPlanarVectorFromInterleavedData(row, offset, &v[0][0], &v[0][1], &v[1][0], &v[1][1],
                                                        &v[2][0], &v[2][1], &v[3][0], &v[3][1], swapped);
    else
        Save3Channel8BitPlanarVectorFromInterleavedData(row, offset, &v[0][0], &v[0][1], &v[1][0], &v[1][1],
                                                        &v[2][0], &v[2][1], swapped);
}

// ---- Corrections ----------------------------------------------------------------------------------

int DCF_correction8(DCFMODE mode, float strength, int diffusion, float diffusionStrength, uint8_t* red,
                    uint8_t* green, uint8_t* blue, int width, int height, int columnStep, int rowStep)
{
    QuenbyInit8();
    if (const s_QuenbyCoeffs* table = FidelityTable(mode))
        Traverse8(*table, strength, red, green, blue, width, height, columnStep, rowStep);
    // Runs second and reads the pixels the fidelity pass has just written, so swapping the passes
    // would change the result.
    if (diffusion)
        Traverse8(coeffs_diffusion, diffusionStrength, red, green, blue, width, height, columnStep, rowStep);
    return 1;
}

int LightDiffusion8(float strength, uint8_t* red, uint8_t* green, uint8_t* blue, int width, int height,
                    int columnStep, int rowStep)
{
    QuenbyInit8();
    // The same pass that DCF_correction8 runs when diffusion is set, here without a fidelity pass
    // before it.
    Traverse8(coeffs_diffusion, strength, red, green, blue, width, height, columnStep, rowStep);
    return 1;
}

int DCF_correction16(DCFMODE mode, float strength, int diffusion, float diffusionStrength, uint16_t* red,
                     uint16_t* green, uint16_t* blue, int width, int height, int columnStep, int rowStep)
{
    // Must come before the traversal, which reads both the double tables and the 8-bit lookup
    // tables.
    QuenbyInit16();
    if (const s_QuenbyCoeffsFloat* table = FidelityTableFloat(mode))
        Traverse16(*table, strength, red, green, blue, width, height, columnStep, rowStep);
    if (diffusion)
        Traverse16(coeffs_diffusion_float, diffusionStrength, red, green, blue, width, height, columnStep, rowStep);
    return 1;
}

int LightDiffusion16(float strength, uint16_t* red, uint16_t* green, uint16_t* blue, int width, int height,
                     int columnStep, int rowStep)
{
    QuenbyInit16();
    Traverse16(coeffs_diffusion_float, strength, red, green, blue, width, height, columnStep, rowStep);
    return 1;
}
