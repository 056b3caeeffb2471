/*
 * Converts 16-bit RGB pixels in place from one matrix-shaper profile to another, using tables
 * built beforehand so that no curve is evaluated per pixel. create() samples the curves and
 * multiplies the matrices, shared() keeps finished links behind a mutex, and apply() walks an
 * image's stripes and passes them to the planar or interleaved loop. Those loops take the widest
 * step on offer and leave the remainder to narrower ones, ending with convert(). The scalar and
 * vector kernels repeat the same arithmetic in the same order, so a change to one has to be made
 * in all of them, or a pixel's result would depend on its position in the row.
 */
#include "ICCManager/MatrixShaperLink.h"
#include "ICCManager/Avx512Lanes.h"
#include "ICCManager/Matrix3.h"

#include "Utilities/Image/BImage.h"
#include "Utilities/BString.h"
#include "ICCManager/ICCManager.h"

#include <cstring>
#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Puts the colorants in the columns of `m`, so that `m` times a linear RGB vector gives XYZ. A
// missing tag returns false with `m` partly filled, so the caller must drop it.
bool colorants(cmsHPROFILE p, double m[9])
{
    const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(p, tags[c]));
        if (!xyz)
            return false;
        // `c` picks the column: red's X, Y and Z go to m[0], m[3] and m[6].
        m[c] = xyz->X;
        m[3 + c] = xyz->Y;
        m[6 + c] = xyz->Z;
    }
    return true;
}

using matrix3::invert;

// The curves stay the property of the profile, as cmsReadTag() hands out its own storage: they
// must not be freed, and they last no longer than the profile stays open. create() samples them
// before it returns and keeps no pointer.
bool curves(cmsHPROFILE p, cmsToneCurve* out[3])
{
    const cmsTagSignature tags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<cmsToneCurve*>(cmsReadTag(p, tags[c]));
        if (!out[c])
            return false;
    }
    return true;
}

// Rounds a 0..1 value to its 16-bit code: 0.5 gives 32767.5 + 0.5, hence 32768. The vector kernels
// rebuild these three cases with masks.
inline uint16_t toCode(float v)
{
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0 instead
    // of reaching the integer conversion.
    if (!(v > 0.0f))
        return 0;
    // Values above 1 would leave the range of uint16_t, where the conversion from float is
    // undefined.
    if (v >= 1.0f)
        return 65535;
    return uint16_t(v * 65535.0f + 0.5f);
}

} // namespace

std::unique_ptr<MatrixShaperLink> MatrixShaperLink::create(cmsHPROFILE input, cmsHPROFILE output)
{
    if (!input || !output || cmsGetColorSpace(input) != cmsSigRgbData || cmsGetColorSpace(output) != cmsSigRgbData ||
        cmsGetPCS(input) != cmsSigXYZData || !cmsIsMatrixShaper(input) || !cmsIsMatrixShaper(output))
        return nullptr;
    double in[9], out[9], outInverse[9];
    cmsToneCurve* inCurves[3];
    cmsToneCurve* outCurves[3];
    // The order matters: `out` must be filled before it is inverted, and a singular output matrix
    // ends the attempt before any curve is read.
    if (!colorants(input, in) || !colorants(output, out) || !invert(out, outInverse) || !curves(input, inCurves) ||
        !curves(output, outCurves))
        return nullptr;
    std::unique_ptr<MatrixShaperLink> link(new MatrixShaperLink);
    // Product of outInverse and `in`: input RGB to XYZ, then XYZ to output RGB, folded into one
    // matrix. When both profiles have the same colorants it comes out as the identity, apart from
    // rounding.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            link->m_matrix[r * 3 + c] =
                outInverse[r * 3] * in[c] + outInverse[r * 3 + 1] * in[3 + c] + outInverse[r * 3 + 2] * in[6 + c];
    // Holds until one sample of any of the three curves differs from its own input. The comparison
    // is exact, because convert() then replaces the table by a plain division and must still get
    // the same bits.
    link->m_inputLinear = true;
    for (int c = 0; c < 3; ++c) {
        // One entry for each value a uint16_t can take, so a pixel's code indexes the table
        // without a bounds check.
        link->m_in[c].resize(65536);
        for (int v = 0; v < 65536; ++v) {
            const float x = float(v) / 65535.0f;
            const float y = cmsEvalToneCurveFloat(inCurves[c], x);
            link->m_in[c][size_t(v)] = double(y);
            if (y != x)
                link->m_inputLinear = false;
        }
        // The same reversal lcms2 makes of an output curve (exact for parametric curves).
        cmsToneCurve* reversed = cmsReverseToneCurveEx(4096, outCurves[c]);
        if (!reversed)
            return nullptr;
        // Type 0 means the reversal is itself a table, not a formula, which is the case this class
        // declines. The reversed curve belongs to this function and has to be freed on this way
        // out too.
        if (cmsGetToneCurveParametricType(reversed) == 0) {
            cmsFreeToneCurve(reversed);
            return nullptr;
        }
        link->m_out[c].resize(kCurveSamples + 2);
        for (int i = 0; i <= kCurveSamples; ++i) {
            // Sample i is taken at the square of i / kCurveSamples, so a reader finds its place
            // with a square root. A linear value of 0.25 has root 0.5 and falls on sample 8192,
            // which was evaluated at 0.5 * 0.5. The samples crowd together towards black: the
            // first step is only about 3.7e-9 wide.
            const double t = double(i) / kCurveSamples;
            link->m_out[c][size_t(i)] = cmsEvalToneCurveFloat(reversed, float(t * t));
        }
        // A value of exactly 1 lands on index kCurveSamples, and the interpolation still reads the
        // entry after it. The repeated last sample keeps that read inside the vector.
        link->m_out[c][kCurveSamples + 1] = link->m_out[c][kCurveSamples];
        cmsFreeToneCurve(reversed);
    }
    return link;
}

// The mutex is held through the whole build, so two threads asking for the same pair build it
// once, while requests for other pairs wait as well. Entries are not erased, so the returned
// pointer stays good after the lock is released; the map owns the link and callers must not delete
// it.
const MatrixShaperLink* MatrixShaperLink::shared(const QString& input, const QString& output)
{
    static QMutex lock;
    static std::map<std::pair<QString, QString>, std::unique_ptr<MatrixShaperLink>> links;
    QMutexLocker hold(&lock);
    const auto key = std::make_pair(input, output);
    auto it = links.find(key);
    if (it != links.end())
        return it->second.get();
    BString names[2] = {BString(input), BString(output)};
    QSharedPointer<ICCProfile> a = ICCManager::instance()->getProfile(names[0], nullptr, CM_LCMS);
    QSharedPointer<ICCProfile> b = ICCManager::instance()->getProfile(names[1], nullptr, CM_LCMS);
    std::unique_ptr<MatrixShaperLink> link;
    // Both types are checked because the casts below are static and would not notice another kind
    // of profile.
    if (a && b && a->getType() == CM_LCMS && b->getType() == CM_LCMS) {
        // The handles are used only while both profiles are locked. The link holds sampled numbers
        // and nothing that points into a profile, so it can outlive them.
        a->lock();
        b->lock();
        link = create(static_cast<LCMSICCProfile*>(a.data())->handle(), static_cast<LCMSICCProfile*>(b.data())->handle());
        b->unlock();
        a->unlock();
    }
    // A failure is not kept: the profile may be installed later.
    if (!link)
        return nullptr;
    return links.emplace(key, std::move(link)).first->second.get();
}

// The reference for one pixel: linearise, multiply by the matrix, clamp, then look up the output
// curve. The arguments are both input and output, so all three are read into x0..x2 before the
// first is written.
inline void MatrixShaperLink::convert(uint16_t& r, uint16_t& g, uint16_t& b) const
{
    double x0, x1, x2;
    // Both branches give the same doubles: for linear curves the table holds exactly this float
    // quotient, widened.
    if (m_inputLinear) {
        x0 = double(float(r) / 65535.0f);
        x1 = double(float(g) / 65535.0f);
        x2 = double(float(b) / 65535.0f);
    } else {
        x0 = m_in[0][r];
        x1 = m_in[1][g];
        x2 = m_in[2][b];
    }
    const double* m = m_matrix;
    // The sums run left to right in double. The vector kernels add in the same order, since
    // another grouping could round differently.
    const double y[3] = {m[0] * x0 + m[1] * x1 + m[2] * x2, m[3] * x0 + m[4] * x1 + m[5] * x2,
                         m[6] * x0 + m[7] * x1 + m[8] * x2};
    uint16_t* dst[3] = {&r, &g, &b};
    for (int c = 0; c < 3; ++c) {
        // Besides limiting the colour, the clamp bounds the table index to 0..kCurveSamples. With
        // 0.0 as the first argument of std::max, a NaN becomes 0.
        const float v = float(std::min(1.0, std::max(0.0, y[c])));
        const float* lut = m_out[c].data();
        // For v = 0.5 the root is about 0.70711 and pos about 11585.24, so the result lies 0.24 of
        // the way from sample 11585 to 11586.
        const float pos = std::sqrt(v) * float(kCurveSamples);
        const int i = int(pos);
        const float f = pos - float(i);
        *dst[c] = toCode(lut[i] + f * (lut[i + 1] - lut[i]));
    }
}

#ifdef __SSE2__
// Four pixels at once through the very operations convert() makes, in its order (no fused
// multiply-add on this target), so each sample comes out bit for bit as convert()'s.
void MatrixShaperLink::convert4(uint16_t* r, uint16_t* g, uint16_t* b) const
{
    uint16_t* planes[3] = {r, g, b};
    __m128d lo[3], hi[3]; // pixels 0-1 and 2-3 of each channel, as doubles
    if (m_inputLinear) {
        const __m128 scale = _mm_set1_ps(65535.0f);
        for (int c = 0; c < 3; ++c) {
            // The load takes exactly four samples, and interleaving them with zeros widens them to
            // 32 bits without a sign.
            const __m128i codes =
                _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(planes[c])), _mm_setzero_si128());
            const __m128 x = _mm_div_ps(_mm_cvtepi32_ps(codes), scale);
            lo[c] = _mm_cvtps_pd(x);
            // The conversion to double reads only the two low lanes, so pixels 2 and 3 are moved
            // down first.
            hi[c] = _mm_cvtps_pd(_mm_movehl_ps(x, x));
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            const double* in = m_in[c].data();
            const uint16_t* p = planes[c];
            // _mm_set_pd takes the high lane first, hence pixel 1 before pixel 0.
            lo[c] = _mm_set_pd(in[p[1]], in[p[0]]);
            hi[c] = _mm_set_pd(in[p[3]], in[p[2]]);
        }
    }
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    const __m128 samples = _mm_set1_ps(float(kCurveSamples));
    const __m128 fzero = _mm_setzero_ps(), fone = _mm_set1_ps(1.0f), full = _mm_set1_ps(65535.0f),
                 half = _mm_set1_ps(0.5f);
    const double* m = m_matrix;
    for (int c = 0; c < 3; ++c) {
        const double* row = m + 3 * c;
        const __m128d m0 = _mm_set1_pd(row[0]), m1 = _mm_set1_pd(row[1]), m2 = _mm_set1_pd(row[2]);
        __m128d y0 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(m0, lo[0]), _mm_mul_pd(m1, lo[1])), _mm_mul_pd(m2, lo[2]));
        __m128d y1 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(m0, hi[0]), _mm_mul_pd(m1, hi[1])), _mm_mul_pd(m2, hi[2]));
        // std::min(1.0, std::max(0.0, y)): NaN and -0 become 0.
        y0 = _mm_min_pd(_mm_max_pd(y0, zero), one);
        // Operand order matters: these instructions return their second operand when either is
        // NaN. With the arguments of the maximum swapped, a NaN would pass through it and the
        // minimum would turn it into 1 instead of 0.
        y1 = _mm_min_pd(_mm_max_pd(y1, zero), one);
        const __m128 v = _mm_movelh_ps(_mm_cvtpd_ps(y0), _mm_cvtpd_ps(y1));
        const __m128 pos = _mm_mul_ps(_mm_sqrt_ps(v), samples);
        // Truncates as int(pos) does; a rounding conversion could pick the next sample and make
        // `f` negative.
        const __m128i index = _mm_cvttps_epi32(pos);
        const __m128 f = _mm_sub_ps(pos, _mm_cvtepi32_ps(index));
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        const float* lut = m_out[c].data();
        const __m128 a = _mm_set_ps(lut[at[3]], lut[at[2]], lut[at[1]], lut[at[0]]);
        const __m128 b1 = _mm_set_ps(lut[at[3] + 1], lut[at[2] + 1], lut[at[1] + 1], lut[at[0] + 1]);
        const __m128 t = _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b1, a)));
        // toCode(): not above 0 gives 0, 1 or more 65535, else rounded half up.
        const __m128i code = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(t, full), half));
        const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(t, fzero));
        const __m128i top = _mm_castps_si128(_mm_cmpge_ps(t, fone));
        // Lanes at 1 or more take 65535, lanes above 0 keep their rounded code, and the rest, NaN
        // included, become 0. Whatever the conversion gave for an out-of-range lane is masked
        // away.
        const __m128i value = _mm_or_si128(_mm_andnot_si128(top, _mm_and_si128(positive, code)),
                                           _mm_and_si128(top, _mm_set1_epi32(65535)));
        alignas(16) int32_t out[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(out), value);
        uint16_t* p = planes[c];
        // Stored lane by lane because the 32-to-16-bit pack in SSE2 is signed and would cap codes
        // at 32767.
        for (int k = 0; k < 4; ++k)
            p[k] = uint16_t(out[k]);
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
// The output curve's samples at `index` and after it, each pair one 64-bit load: as fast again
// as two gathers of single samples, which the processor splits into as many loads anyway. A pair
// starts at any sample, so it is copied as bytes: read through a pointer to a 64-bit value it
// would be a load the language does not allow at a 4-byte boundary.
__attribute__((target("avx2"))) inline __m128 curvePair(const float* lut, int k, int l)
{
    // Each load holds a sample and its successor, so the result reads lut[k], lut[k + 1], lut[l],
    // lut[l + 1].
    long long low, high;
    std::memcpy(&low, lut + k, sizeof low);
    std::memcpy(&high, lut + l, sizeof high);
    return _mm_castsi128_ps(_mm_set_epi64x(high, low));
}

// Gives the eight samples at `index` in `a` and their successors in `a1`. An index may be
// kCurveSamples at most, as the pair also reads the entry after it.
__attribute__((target("avx2"))) inline void curvePairs8(const float* lut, __m256i index, __m256& a, __m256& a1)
{
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7: the in-lane shuffles then put them in order.
    const __m256 p0 = _mm256_insertf128_ps(_mm256_castps128_ps256(curvePair(lut, at[0], at[1])), curvePair(lut, at[4], at[5]), 1);
    const __m256 p1 = _mm256_insertf128_ps(_mm256_castps128_ps256(curvePair(lut, at[2], at[3])), curvePair(lut, at[6], at[7]), 1);
    // The even lanes are the samples and the odd lanes their successors; taking two from p0 and
    // two from p1 in each half restores pixel order 0 to 7.
    a = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0));
    a1 = _mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
}

// convert4() sixteen pixels at a time where the processor has AVX-512: the same operations, in
// the same order, and no multiply-add fused (the compiler may not contract them here either).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512dq"), optimize("fp-contract=off"))) size_t
convert16(const double* matrix, bool linear, const std::vector<double>* in, const std::vector<float>* out, uint16_t* r,
          uint16_t* g, uint16_t* b, size_t count)
{
    uint16_t* planes[3] = {r, g, b};
    const __m512 scale = _mm512_set1_ps(65535.0f), samples = _mm512_set1_ps(float(MatrixShaperLink::kCurveSamples));
    const __m512 fzero = _mm512_setzero_ps(), fone = _mm512_set1_ps(1.0f), half = _mm512_set1_ps(0.5f);
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1.0);
    size_t i = 0;
    // Only full groups of sixteen are done, and the return value tells the caller where to go on:
    // a count of 39 returns 32.
    for (; i + 16 <= count; i += 16) {
        __m512d lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            const __m512i codes = avx512::widenU16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(planes[c] + i)));
            if (linear) {
                const __m512 x = _mm512_div_ps(avx512::floatsOf(codes), scale);
                lo[c] = avx512::doublesOf(avx512::lowerHalf(x));
                hi[c] = avx512::doublesOf(avx512::upperHalf(x));
            } else {
                const double* table = in[c].data();
                lo[c] = avx512::gatherPd<8>(avx512::lowerHalf(codes), table);
                hi[c] = avx512::gatherPd<8>(avx512::upperHalf(codes), table);
            }
        }
        // The work is in place, so this loop may start only once all three channels are loaded:
        // its first pass overwrites red, which green and blue still need.
        for (int c = 0; c < 3; ++c) {
            const double* row = matrix + 3 * c;
            const __m512d m0 = _mm512_set1_pd(row[0]), m1 = _mm512_set1_pd(row[1]), m2 = _mm512_set1_pd(row[2]);
            __m512d y0 = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(m0, lo[0]), _mm512_mul_pd(m1, lo[1])), _mm512_mul_pd(m2, lo[2]));
            __m512d y1 = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(m0, hi[0]), _mm512_mul_pd(m1, hi[1])), _mm512_mul_pd(m2, hi[2]));
            y0 = avx512::minPd(avx512::maxPd(y0, zero), one);
            y1 = avx512::minPd(avx512::maxPd(y1, zero), one);
            const __m512 v = _mm512_insertf32x8(_mm512_castps256_ps512(avx512::singlesOf(y0)), avx512::singlesOf(y1), 1);
            const __m512 pos = _mm512_mul_ps(avx512::sqrtPs(v), samples);
            const __m512i index = avx512::truncatedInts(pos);
            const __m512 f = _mm512_sub_ps(pos, avx512::floatsOf(index));
            __m256 a0, a0next, a8, a8next;
            curvePairs8(out[c].data(), avx512::lowerHalf(index), a0, a0next);
            curvePairs8(out[c].data(), avx512::upperHalf(index), a8, a8next);
            const __m512 a = _mm512_insertf32x8(_mm512_castps256_ps512(a0), a8, 1);
            const __m512 a1 = _mm512_insertf32x8(_mm512_castps256_ps512(a0next), a8next, 1);
            const __m512 t = _mm512_add_ps(a, _mm512_mul_ps(f, _mm512_sub_ps(a1, a)));
            const __m512i code = avx512::truncatedInts(_mm512_add_ps(_mm512_mul_ps(t, scale), half));
            // toCode(): not above 0 gives 0, 1 or more 65535, else rounded half up.
            const __mmask16 positive = _mm512_cmp_ps_mask(t, fzero, _CMP_GT_OQ);
            const __mmask16 top = _mm512_cmp_ps_mask(t, fone, _CMP_GE_OQ);
            const __m512i value = _mm512_mask_mov_epi32(_mm512_maskz_mov_epi32(positive, code), top, _mm512_set1_epi32(65535));
            // 0..65535 in each lane: narrowed without loss.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(planes[c] + i), avx512::narrowTo16(value));
        }
    }
    return i;
}

// Has to test every feature named in convert16()'s target attribute, since running it on a
// processor without one of them would stop on an illegal instruction. The answer is worked out
// once and kept.
bool hasAvx512()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
    return has;
}

// convert4() eight pixels at a time where the processor has AVX2: the same operations (no fused
// multiply-add is enabled here), so the same bits.
__attribute__((target("avx2"))) size_t convert8(const double* matrix, bool linear, const std::vector<double>* in,
                                                const std::vector<float>* out, uint16_t* r, uint16_t* g, uint16_t* b,
                                                size_t count)
{
    uint16_t* planes[3] = {r, g, b};
    const __m256 scale = _mm256_set1_ps(65535.0f), samples = _mm256_set1_ps(float(MatrixShaperLink::kCurveSamples));
    const __m256 fzero = _mm256_setzero_ps(), fone = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256d lo[3], hi[3];
        for (int c = 0; c < 3; ++c) {
            const __m128i codes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[c] + i));
            // Zero extension keeps codes from 32768 up positive; they serve as table indices
            // below.
            const __m256i codes = _mm256_cvtepu16_epi32(codes16);
            if (linear) {
                const __m256 x = _mm256_div_ps(_mm256_cvtepi32_ps(codes), scale);
                lo[c] = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
                hi[c] = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
            } else {
                const double* table = in[c].data();
                // All bits set selects every lane, so the gathers load all four entries and the
                // `zero` source does not show in the result.
                const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
                lo[c] = _mm256_mask_i32gather_pd(zero, table, _mm256_castsi256_si128(codes), all, 8);
                hi[c] = _mm256_mask_i32gather_pd(zero, table, _mm256_extracti128_si256(codes, 1), all, 8);
            }
        }
        for (int c = 0; c < 3; ++c) {
            const double* row = matrix + 3 * c;
            const __m256d m0 = _mm256_set1_pd(row[0]), m1 = _mm256_set1_pd(row[1]), m2 = _mm256_set1_pd(row[2]);
            __m256d y0 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m0, lo[0]), _mm256_mul_pd(m1, lo[1])), _mm256_mul_pd(m2, lo[2]));
            __m256d y1 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m0, hi[0]), _mm256_mul_pd(m1, hi[1])), _mm256_mul_pd(m2, hi[2]));
            y0 = _mm256_min_pd(_mm256_max_pd(y0, zero), one);
            y1 = _mm256_min_pd(_mm256_max_pd(y1, zero), one);
            const __m256 v = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(y0)), _mm256_cvtpd_ps(y1), 1);
            const __m256 pos = _mm256_mul_ps(_mm256_sqrt_ps(v), samples);
            const __m256i index = _mm256_cvttps_epi32(pos);
            const __m256 f = _mm256_sub_ps(pos, _mm256_cvtepi32_ps(index));
            __m256 a, a1;
            curvePairs8(out[c].data(), index, a, a1);
            const __m256 t = _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(a1, a)));
            const __m256i code = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(t, scale), half));
            const __m256i positive = _mm256_castps_si256(_mm256_cmp_ps(t, fzero, _CMP_GT_OQ));
            const __m256i top = _mm256_castps_si256(_mm256_cmp_ps(t, fone, _CMP_GE_OQ));
            const __m256i value = _mm256_or_si256(_mm256_andnot_si256(top, _mm256_and_si256(positive, code)),
                                                  _mm256_and_si256(top, _mm256_set1_epi32(65535)));
            // 0..65535 in each lane: packed without saturating.
            const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
            // Packing two 128-bit halves keeps pixels 0 to 7 in order, whereas the 256-bit pack
            // works within each half and would interleave them.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + i), packed);
        }
    }
    return i;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
} // namespace
#endif

// The kernels run from widest to narrowest, each starting where the last one stopped. With
// AVX-512, 45 pixels split into 32, then 8, then 4, and the last one goes through convert().
void MatrixShaperLink::applyPlanar(uint16_t* data, size_t count, size_t plane) const
{
    uint16_t* r = data;
    uint16_t* g = data + plane;
    uint16_t* b = data + 2 * plane;
    size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx512())
        i = convert16(m_matrix, m_inputLinear, m_in, m_out, r, g, b, count);
    // Adds to `i` because convert8() gets shifted pointers and counts from there.
    if (hasAvx2())
        i += convert8(m_matrix, m_inputLinear, m_in, m_out, r + i, g + i, b + i, count - i);
#endif
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4)
        convert4(r + i, g + i, b + i);
#endif
    for (; i < count; ++i)
        convert(r[i], g[i], b[i]);
}

// Four pixels at a time are sorted into small planes for convert4() and put back afterwards: the
// green of pixel 2 travels from rgb[7] to planes[6] and returns.
void MatrixShaperLink::applyInterleaved(uint16_t* rgb, size_t count) const
{
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4, rgb += 12) {
        uint16_t planes[12];
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                planes[c * 4 + k] = rgb[3 * k + c];
        convert4(planes, planes + 4, planes + 8);
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 3; ++c)
                rgb[3 * k + c] = planes[c * 4 + k];
    }
#endif
    // `rgb` has moved along with `i`, so it already points at the first pixel left over.
    for (; i < count; ++i, rgb += 3)
        convert(rgb[0], rgb[1], rgb[2]);
}

// Returns false before touching any sample when the image has no 16-bit data or fewer than three
// channels. The conversion is in place, so a second call would convert the colours again.
bool MatrixShaperLink::apply(BImage* image) const
{
    if (!image || !image->data16 || !image->stripes || image->bytesPerChannel != 2 || image->numChannels < 3)
        return false;
    // Each stripe keeps its own planes and border rows; an interleaved row is padded to 16 bytes,
    // not to whole pixels, so it goes row by row.
    for (int s = 0; s < image->stripeCount; ++s) {
        const BImage* stripe = image->stripes[s];
        if (image->planar) {
            // Half the plane's bytes is its number of 16-bit samples. It serves both as pixel
            // count and as distance to the next plane, so the border rows are converted as well.
            const size_t n = size_t(stripe->planeBytes / 2);
            applyPlanar(stripe->data16, n, n);
        } else {
            for (int y = 0; y < stripe->paddedHeight(); ++y)
                applyInterleaved(stripe->data16 + size_t(y) * size_t(stripe->rowWords()), size_t(stripe->paddedWidth()));
        }
    }
    return true;
}
