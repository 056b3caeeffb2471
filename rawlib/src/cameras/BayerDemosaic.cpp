/*
 * Fills in the two colours missing at each site of a Bayer mosaic and writes red, green and blue
 * planes of 16-bit samples. runDemosaic() checks the tile and mosaic geometry and hands strides
 * and pattern phase to run(), which works on table-converted roots held in one block of per-thread
 * scratch. The passes depend on their order: roots, differences along both axes, green, each
 * site's own colour less green, the opposite colour at red and blue sites, both colours at green
 * sites, then output. Each pass reads a little beyond what it writes, so the margins shrink from
 * pass to pass. AVX2, SSE2 and one-pixel loops share one column counter, each taking over where
 * the wider one stopped.
 */
#include "cameras/BayerDemosaic.h"
#include "cameras/DemosaicRoots.h"

#include "Pipe/ICameraImage.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

using DemosaicRoots::fromRoot;
using DemosaicRoots::rootTable;

// Entries n and 3 - n are opposite corners: 0 is (-1, -1) and 3 is (1, 1). The diagonal pass
// reaches the opposite neighbour by negating the offset and the next sample of the same colour by
// doubling it.
const int kDiagonalX[4] = {-1, 1, -1, 1}, kDiagonalY[4] = {-1, -1, 1, 1};

// At least `size` floats of the calling thread's scratch, uncleared.
float* scratch(size_t size)
{
    // One buffer per thread, so tiles demosaiced on different threads do not share it. A later,
    // larger request on the same thread frees the block handed out before, so a caller must take
    // all it needs in one call, as run() does.
    thread_local std::unique_ptr<float[]> buffer;
    thread_local size_t capacity = 0;
    if (capacity < size) {
        // The old block is released before the new one is allocated, so the two are not held
        // together; the old contents are not carried over.
        buffer.reset();
        buffer.reset(new float[size]);
        capacity = size;
    }
    return buffer.get();
}

} // namespace

#ifdef __SSE2__
namespace {

// -0.0f has only the sign bit set, so and-not clears the sign and leaves the magnitude.
inline __m128 absps(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
// Chooses bit by bit, so every lane of the mask must be all ones or all zeros.
inline __m128 blend(__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }
// Unaligned on purpose: the passes load from columns such as i - 1 and i + 2, which cannot all
// fall on 16-byte boundaries.
inline __m128 load(const float* p) { return _mm_loadu_ps(p); }

// fromRoot() of four roots.
inline __m128i fromRoot4(__m128 p)
{
    // The square is taken in double precision, p * p / 65535 + 0.5, then truncated, which rounds
    // to the nearest code. A root of 32767.5 gives 16383.75 + 0.5 = 16384.25 and so 16384.
    const __m128d scale = _mm_set1_pd(65535.0), half = _mm_set1_pd(0.5);
    const __m128d lo = _mm_cvtps_pd(p), hi = _mm_cvtps_pd(_mm_movehl_ps(p, p));
    const __m128d vlo = _mm_add_pd(_mm_div_pd(_mm_mul_pd(lo, lo), scale), half);
    const __m128d vhi = _mm_add_pd(_mm_div_pd(_mm_mul_pd(hi, hi), scale), half);
    const __m128i code = _mm_unpacklo_epi64(_mm_cvttpd_epi32(vlo), _mm_cvttpd_epi32(vhi));
    // Each double comparison yields a 64-bit mask; the shuffle takes the low word of each to make
    // four 32-bit masks. These lanes become 65535, which also covers squares too large for the
    // integer conversion, whose result would be meaningless.
    const __m128i top = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpge_pd(vlo, scale)), _mm_castpd_ps(_mm_cmpge_pd(vhi, scale)), _MM_SHUFFLE(2, 0, 2, 0)));
    // Green plus a difference can fall below zero, and squaring would turn it into a bright code.
    // The comparison is false for NaN too, so that also ends as 0.
    const __m128i positive = _mm_castps_si128(_mm_cmpgt_ps(p, _mm_setzero_ps()));
    // Not above 0 is 0 however large its square.
    return _mm_and_si128(positive, _mm_or_si128(_mm_and_si128(top, _mm_set1_epi32(65535)), _mm_andnot_si128(top, code)));
}

} // namespace
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The three weighted passes eight pixels at a time where the processor has AVX2: the same
// operations as the four-lane forms below, lane for lane (no fused multiply-add), so the same
// bits. Each takes the rows of its pass and answers the column it stopped at.
namespace {

// Every call of a function marked target("avx2") has to be guarded by this, since the rest of the
// code may run on a processor without those instructions. The static asks the processor once and
// keeps the answer.
bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The eight-lane twins of absps(), blend() and load(), under the same conditions on masks and
// alignment.
__attribute__((target("avx2"))) inline __m256 absps8(__m256 v) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), v); }
__attribute__((target("avx2"))) inline __m256 blend8(__m256 mask, __m256 yes, __m256 no)
{
    return _mm256_or_ps(_mm256_and_ps(mask, yes), _mm256_andnot_ps(mask, no));
}
__attribute__((target("avx2"))) inline __m256 load8(const float* p) { return _mm256_loadu_ps(p); }
// Lanes of the green sites from an even column (the pattern repeats every two): even lanes are
// green when the row's even columns are.
__attribute__((target("avx2"))) inline __m256 greenLanes8(bool evenGreen)
{
    // "Even" means the lane number, not the image column: lane 0 is the column the pass starts
    // from, which may be odd. The callers therefore pass the kind of their first column.
    const int a = evenGreen ? -1 : 0, b = evenGreen ? 0 : -1;
    return _mm256_castsi256_ps(_mm256_setr_epi32(a, b, a, b, a, b, a, b));
}

// Row pointers for greenPass8(), each standing at column 0 so that negative columns reach into the
// margin. h0 is the along-row difference of this row; b1, h1 and f1 are the along-column
// differences of the rows before, at and after it.
struct GreenRows {
    const float *s, *up, *dn, *up2, *dn2, *h0, *b1, *h1, *f1;
    float* g;
};

// Handles whole groups of eight and returns the first column not done, at most seven short of
// `end`. Samples are read from two columns before to two after those written, and h0 one each way.
// The target names avx2 without fma, because a fused multiply-add rounds once instead of twice and
// would give bits other than those of the narrower loops.
__attribute__((target("avx2"))) int greenPass8(const GreenRows& r, int i, int end, bool evenGreen, float flat)
{
    const __m256 vflat = _mm256_set1_ps(flat), one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f),
                 quarter = _mm256_set1_ps(0.25f);
    const __m256 green = greenLanes8(evenGreen);
    for (; i + 8 <= end; i += 8) {
        const __m256 c = load8(r.s + i), c2 = _mm256_mul_ps(two, c);
        const __m256 bx = load8(r.h0 + i - 1), hx = load8(r.h0 + i), ax = load8(r.h0 + i + 1);
        // The site colour plus the green difference smoothed 1-2-1. With c = 60 and all three
        // differences 40, this is 60 + (40 + 80 + 40) / 4 = 100.
        const __m256 ex = _mm256_add_ps(c, _mm256_mul_ps(quarter, _mm256_add_ps(_mm256_add_ps(bx, _mm256_mul_ps(two, hx)), ax)));
        // The sum starts at `flat`, which run() keeps at 1 or more, so the reciprocal below never
        // divides by zero even in a uniform area. The order of the additions must match the other
        // two forms, as floating-point sums depend on it.
        __m256 t = _mm256_add_ps(vflat, absps8(_mm256_sub_ps(bx, hx)));
        t = _mm256_add_ps(t, absps8(_mm256_sub_ps(ax, hx)));
        t = _mm256_add_ps(t, absps8(_mm256_sub_ps(load8(r.s + i + 1), load8(r.s + i - 1))));
        t = _mm256_add_ps(t, absps8(_mm256_sub_ps(_mm256_sub_ps(c2, load8(r.s + i - 2)), load8(r.s + i + 2))));
        const __m256 wx = _mm256_div_ps(one, t);
        const __m256 by = load8(r.b1 + i), hy = load8(r.h1 + i), ay = load8(r.f1 + i);
        const __m256 ey = _mm256_add_ps(c, _mm256_mul_ps(quarter, _mm256_add_ps(_mm256_add_ps(by, _mm256_mul_ps(two, hy)), ay)));
        t = _mm256_add_ps(vflat, absps8(_mm256_sub_ps(by, hy)));
        t = _mm256_add_ps(t, absps8(_mm256_sub_ps(ay, hy)));
        t = _mm256_add_ps(t, absps8(_mm256_sub_ps(load8(r.dn + i), load8(r.up + i))));
        t = _mm256_add_ps(t, absps8(_mm256_sub_ps(_mm256_sub_ps(c2, load8(r.up2 + i)), load8(r.dn2 + i))));
        const __m256 wy = _mm256_div_ps(one, t);
        // A weighted mean of the two axes. With flat = 4, an axis without variation weighs 1/4 and
        // one with 36 of variation 1/40; estimates of 100 and 120 then give (25 + 3) / 0.275,
        // about 101.8, close to the smoother axis.
        const __m256 v = _mm256_div_ps(_mm256_add_ps(_mm256_mul_ps(wx, ex), _mm256_mul_ps(wy, ey)), _mm256_add_ps(wx, wy));
        _mm256_storeu_ps(r.g + i, blend8(green, c, v));
    }
    return i;
}

// The diagonal neighbours n = 0..3 of the row, each row pointer already moved by its column.
struct DiagonalRows {
    // s and g are the row itself at column 0. In the arrays, nearS, nearG and nearD are the
    // neighbour's root, green and difference, farS the root at the opposite corner, and twiceS the
    // root two steps out, which has the site's own colour.
    const float *s, *g;
    const float *nearS[4], *farS[4], *twiceS[4], *nearG[4], *nearD[4];
    float* out;
};

// The pointers already carry the column offsets, so one index i serves all four neighbours. The
// output belongs to row j and nearD to the rows above and below, so nothing stored here is read
// back by the same call.
__attribute__((target("avx2"))) int diagonalPass8(const DiagonalRows& r, int i, int end, float flat)
{
    const __m256 vflat = _mm256_set1_ps(flat), one = _mm256_set1_ps(1.0f);
    for (; i + 8 <= end; i += 8) {
        const __m256 c = load8(r.s + i), gc = load8(r.g + i);
        __m256 sum = _mm256_setzero_ps(), weights = _mm256_setzero_ps();
        for (int n = 0; n < 4; ++n) {
            __m256 t = _mm256_add_ps(vflat, absps8(_mm256_sub_ps(load8(r.nearS[n] + i), load8(r.farS[n] + i))));
            t = _mm256_add_ps(t, absps8(_mm256_sub_ps(c, load8(r.twiceS[n] + i))));
            t = _mm256_add_ps(t, absps8(_mm256_sub_ps(gc, load8(r.nearG[n] + i))));
            const __m256 w = _mm256_div_ps(one, t);
            sum = _mm256_add_ps(sum, _mm256_mul_ps(w, load8(r.nearD[n] + i)));
            weights = _mm256_add_ps(weights, w);
        }
        _mm256_storeu_ps(r.out + i, _mm256_div_ps(sum, weights));
    }
    return i;
}

// dRow is the difference plane of the colour sampled in this row and dColumn that of the colour
// sampled in the rows above and below. Both are updated in place; dUp and dDown are dColumn's
// plane one row up and one row down.
struct GreenSiteRows {
    const float *s, *up, *dn, *up2, *dn2, *dUp, *dDown;
    float *dRow, *dColumn;
};

// Working in place is sound because only green lanes change, while a green lane takes its inputs
// from the red or blue sites beside it. Even a load that overlaps the previous store therefore
// finds the values it needs unchanged.
__attribute__((target("avx2"))) int greenSitePass8(const GreenSiteRows& r, int i, int end, bool evenGreen, float flat)
{
    const __m256 vflat = _mm256_set1_ps(flat), one = _mm256_set1_ps(1.0f);
    const __m256 green = greenLanes8(evenGreen);
    for (; i + 8 <= end; i += 8) {
        const __m256 c = load8(r.s + i);
        const __m256 left = load8(r.s + i - 1), right = load8(r.s + i + 1), u = load8(r.up + i), d = load8(r.dn + i);
        const __m256 wl = _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(vflat, absps8(_mm256_sub_ps(left, right))),
                                                           absps8(_mm256_sub_ps(c, load8(r.s + i - 2)))));
        const __m256 wr = _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(vflat, absps8(_mm256_sub_ps(right, left))),
                                                           absps8(_mm256_sub_ps(c, load8(r.s + i + 2)))));
        const __m256 wu = _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(vflat, absps8(_mm256_sub_ps(u, d))),
                                                           absps8(_mm256_sub_ps(c, load8(r.up2 + i)))));
        const __m256 wd = _mm256_div_ps(one, _mm256_add_ps(_mm256_add_ps(vflat, absps8(_mm256_sub_ps(d, u))),
                                                           absps8(_mm256_sub_ps(c, load8(r.dn2 + i)))));
        const __m256 across = _mm256_div_ps(
            _mm256_add_ps(_mm256_mul_ps(wl, load8(r.dRow + i - 1)), _mm256_mul_ps(wr, load8(r.dRow + i + 1))), _mm256_add_ps(wl, wr));
        const __m256 vertical = _mm256_div_ps(
            _mm256_add_ps(_mm256_mul_ps(wu, load8(r.dUp + i)), _mm256_mul_ps(wd, load8(r.dDown + i))), _mm256_add_ps(wu, wd));
        // The blend puts the old value back at red and blue sites; their differences are final by
        // now and are still inputs for neighbouring green sites.
        _mm256_storeu_ps(r.dRow + i, blend8(green, across, load8(r.dRow + i)));
        _mm256_storeu_ps(r.dColumn + i, blend8(green, vertical, load8(r.dColumn + i)));
    }
    return i;
}

// The roots of eight samples side by side (the mosaic's pixels adjacent).
__attribute__((target("avx2"))) int rootsRow8(const float* root, const uint16_t* from, float* to, int i, int end)
{
    for (; i + 8 <= end; i += 8) {
        // Codes are widened without sign, so 65535 stays a valid index instead of becoming -1. The
        // gather's scale of 4 is the size of a float in bytes.
        const __m256i codes = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        _mm256_storeu_ps(to + i, _mm256_i32gather_ps(root, codes, 4));
    }
    return i;
}

// Writes the difference at every column, whatever its colour. At a green site green equals the
// sample, so the result there is 0.
__attribute__((target("avx2"))) int differenceRow8(const float* s, const float* g, float* d, int i, int end)
{
    for (; i + 8 <= end; i += 8)
        _mm256_storeu_ps(d + i, _mm256_sub_ps(load8(s + i), load8(g + i)));
    return i;
}

// fromRoot() of eight roots, as 16-bit codes: fromRoot4()'s operations on four lanes twice.
__attribute__((target("avx2"))) inline __m128i fromRoot8(__m256 p)
{
    // Eight floats become two sets of four doubles, and the low half must stay first throughout so
    // that lane n of the result still belongs to pixel n.
    const __m256d scale = _mm256_set1_pd(65535.0), half = _mm256_set1_pd(0.5);
    const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(p)), hi = _mm256_cvtps_pd(_mm256_extractf128_ps(p, 1));
    const __m256d vlo = _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(lo, lo), scale), half);
    const __m256d vhi = _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(hi, hi), scale), half);
    const __m256i code = _mm256_setr_m128i(_mm256_cvttpd_epi32(vlo), _mm256_cvttpd_epi32(vhi));
    // The four 64-bit masks of each half narrowed to 32 bits (their low words).
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    // The permutation gathers the low word of each 64-bit mask into the lower half of the
    // register; the upper half is a repeat that the next step drops.
    const __m256i topLo = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_cmp_pd(vlo, scale, _CMP_GE_OQ)), even);
    const __m256i topHi = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(_mm256_cmp_pd(vhi, scale, _CMP_GE_OQ)), even);
    const __m256i top = _mm256_setr_m128i(_mm256_castsi256_si128(topLo), _mm256_castsi256_si128(topHi));
    const __m256i positive = _mm256_castps_si256(_mm256_cmp_ps(p, _mm256_setzero_ps(), _CMP_GT_OQ));
    // Not above 0 is 0 however large its square; 0..65535 then packs without saturating.
    const __m256i value = _mm256_and_si256(
        positive, _mm256_or_si256(_mm256_and_si256(top, _mm256_set1_epi32(65535)), _mm256_andnot_si256(top, code)));
    return _mm_packus_epi32(_mm256_castsi256_si128(value), _mm256_extracti128_si256(value, 1));
}

// Unlike the other row structs, this one has no strides for pixels: `own` and the three outputs
// must each hold neighbouring pixels in neighbouring words. run() checks this before choosing the
// pass.
struct OutputRow {
    const float *g, *d0, *d2;
    const uint16_t* own; // the samples, adjacent
    uint16_t *red, *green, *blue;
};

// The last pass eight pixels at a time into adjacent planes; `evenKind` and `oddKind` are the
// site colours (0 red, 1 green, 2 blue) of the even and odd lanes.
__attribute__((target("avx2"))) int outputPass8(const OutputRow& r, int i, int end, int evenKind, int oddKind)
{
    // The 16-bit masks alternate with the two kinds of the row. For a row starting red then green,
    // redSite is set in lanes 0, 2, 4 and 6, greenSite in the others, and blueSite nowhere.
    auto lanes = [&](int k) {
        const short a = evenKind == k ? -1 : 0, b = oddKind == k ? -1 : 0;
        return _mm_setr_epi16(a, b, a, b, a, b, a, b);
    };
    const __m128i redSite = lanes(0), greenSite = lanes(1), blueSite = lanes(2);
    // The measured sample replaces the computed one at its own site, so it passes through exactly
    // and is not rounded by the way to roots and back.
    auto keep = [](__m128i site, __m128i own, __m128i made) {
        return _mm_or_si128(_mm_and_si128(site, own), _mm_andnot_si128(site, made));
    };
    for (; i + 8 <= end; i += 8) {
        const __m256 g = load8(r.g + i);
        const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.own + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.red + i), keep(redSite, own, fromRoot8(_mm256_add_ps(g, load8(r.d0 + i)))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.green + i), keep(greenSite, own, fromRoot8(g)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(r.blue + i), keep(blueSite, own, fromRoot8(_mm256_add_ps(g, load8(r.d2 + i)))));
    }
    return i;
}

} // namespace
#endif

// Each pass is done a row at a time, four pixels at once where SSE2 is had: every lane makes the
// operations of the one-pixel form below it, in its order, so the results are the same bits.
// Lanes at sites a pass has nothing to do for compute and store a value that no later pass reads
// (it is overwritten first) or keep what was there.
bool BayerDemosaic::run(const Mosaic& in, const Planes& out, int width, int height, int rawX, int rawY, int grx,
                        int gry, int threshold)
{
    // The margins add up to r = pad + 4. For pad = 0 they are e = 1, f = 2 and r = 4, so a tile
    // 256 wide needs 264 columns of roots, 260 of axis differences and 258 of green.
    const int pad = out.pad;
    const int e = pad + 1; // green and the differences to it are needed one pixel beyond the output
    const int f = e + 1;   // the differences along each axis one further
    const int r = f + 2;   // and the samples two further
    // Refuses before anything is read or written. The mosaic's border has to hold the widest
    // margin on all sides, since the loops below do no edge handling of their own.
    if (width < 1 || height < 1 || pad < 0 || in.border < r)
        return false;
    const float* root = rootTable();
    // At least 1 whatever the setting, because this is the constant term of every denominator
    // below.
    const float flat = float(std::max(1, threshold));
    // grx and gry locate a green site of a red row by the parity of its raw coordinates. With rawX
    // = rawY = 0, grx = 1 and gry = 0, row 0 runs red, green and row 1 green, blue. Masking with 1
    // also gives the right parity for the negative coordinates of the margin.
    auto redRow = [&](int j) { return ((rawY + j) & 1) == gry; };
    // 0 red, 1 green, 2 blue.
    auto kind = [&](int i, int j) {
        const bool red = redRow(j);
        const bool isGreen = red ? ((rawX + i) & 1) == grx : ((rawX + i) & 1) != grx;
        return isGreen ? 1 : red ? 0 : 2;
    };
    // Strides count 16-bit words, not bytes. They are widened to ptrdiff_t before multiplying, so
    // the product is not limited to int and negative rows and columns work.
    auto raw = [&](int i, int j) -> int { return in.origin[ptrdiff_t(j) * in.row + ptrdiff_t(i) * in.pixel]; };
#ifdef __SSE2__
    // Lanes of the green sites of row j for four pixels from column i (the pattern repeats every two).
    auto greenLanes = [&](int i, int j) {
        return _mm_castsi128_ps(_mm_set_epi32(kind(i + 3, j) == 1 ? -1 : 0, kind(i + 2, j) == 1 ? -1 : 0,
                                              kind(i + 1, j) == 1 ? -1 : 0, kind(i, j) == 1 ? -1 : 0));
    };
    const __m128 vflat = _mm_set1_ps(flat), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f),
                 halfv = _mm_set1_ps(0.5f), quarter = _mm_set1_ps(0.25f);
#endif

    // Every sample of these is written before it is read: no clearing. They are the thread's
    // own from tile to tile (fresh pages for each tile were a tenth of the demosaic's time).
    const int rw = width + 2 * r;
    const size_t rootsSize = size_t(rw) * size_t(height + 2 * r);
    const int fw = width + 2 * f;
    const size_t fArea = size_t(fw) * size_t(height + 2 * f);
    const int gw = width + 2 * e;
    const size_t area = size_t(gw) * size_t(height + 2 * e);
    // One request for all the planes: roots first, then two axis planes, then green and two
    // difference planes. A second call to scratch() could free the first block. The planes differ
    // in width, so a row offset in one does not fit another.
    float* const roots = scratch(rootsSize + 2 * fArea + 3 * area);
    for (int j = -r; j < height + r; ++j) {
        float* to = roots + size_t(j + r) * size_t(rw);
        // Moved left by the margin, so the loops below count from 0 to rw rather than from -r.
        const uint16_t* from = in.origin + ptrdiff_t(j) * in.row - ptrdiff_t(r) * in.pixel;
        int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
        if (in.pixel == 1 && hasAvx2())
            i = rootsRow8(root, from, to, i, rw);
#endif
        for (; i < rw; ++i)
            to[i] = root[from[ptrdiff_t(i) * in.pixel]];
    }
    // Row j of the roots, at column 0.
    auto Sr = [&](int j) -> const float* { return roots + size_t(j + r) * size_t(rw) + size_t(r); };
    auto S = [&](int i, int j) { return Sr(j)[i]; };

    // Along each axis, green less the axis's other colour at every pixel: the mean of the two
    // neighbours of the missing colour plus a quarter of the present colour's second difference.
    float* const axes = roots + rootsSize;
    // Plane 0 holds the differences along the row, plane 1 those along the column. The pointer
    // stands at column 0, valid from -f up to width + f.
    auto axisRow = [&](int a, int j) { return axes + size_t(a) * fArea + size_t(j + f) * size_t(fw) + size_t(f); };
    for (int j = -f; j < height + f; ++j) {
        const float *s = Sr(j), *up = Sr(j - 1), *dn = Sr(j + 1), *up2 = Sr(j - 2), *dn2 = Sr(j + 2);
        float *a0 = axisRow(0, j), *a1 = axisRow(1, j);
        int i = -f;
#ifdef __SSE2__
        const __m128 green = greenLanes(i, j);
        for (; i + 4 <= width + f; i += 4) {
            const __m128 c = load(s + i), c2 = _mm_mul_ps(two, c);
            const __m128 across = _mm_add_ps(_mm_mul_ps(halfv, _mm_add_ps(load(s + i - 1), load(s + i + 1))),
                                             _mm_mul_ps(quarter, _mm_sub_ps(_mm_sub_ps(c2, load(s + i - 2)), load(s + i + 2))));
            const __m128 down = _mm_add_ps(_mm_mul_ps(halfv, _mm_add_ps(load(up + i), load(dn + i))),
                                           _mm_mul_ps(quarter, _mm_sub_ps(_mm_sub_ps(c2, load(up2 + i)), load(dn2 + i))));
            // The sign is turned so that both kinds of site hold green less the other colour.
            // Beside red 60 and green 100, a green site gives 100 - 60 and a red site also 100 -
            // 60, so the next pass can average across neighbours without regard to their kind.
            _mm_storeu_ps(a0 + i, blend(green, _mm_sub_ps(c, across), _mm_sub_ps(across, c)));
            _mm_storeu_ps(a1 + i, blend(green, _mm_sub_ps(c, down), _mm_sub_ps(down, c)));
        }
#endif
        for (; i < width + f; ++i) {
            const float c = S(i, j);
            const float across = 0.5f * (S(i - 1, j) + S(i + 1, j)) + 0.25f * (2 * c - S(i - 2, j) - S(i + 2, j));
            const float down = 0.5f * (S(i, j - 1) + S(i, j + 1)) + 0.25f * (2 * c - S(i, j - 2) - S(i, j + 2));
            const bool isGreen = kind(i, j) == 1;
            a0[i] = isGreen ? c - across : across - c;
            a1[i] = isGreen ? c - down : down - c;
        }
    }
    auto axis = [&](int a, int i, int j) { return axisRow(a, j)[i]; };

    float* const planes = axes + 2 * fArea; // green, red - green, blue - green
    auto Gr = [&](int j) { return planes + size_t(j + e) * size_t(gw) + size_t(e); };
    // c: 0 red, 2 blue.
    auto Dr = [&](int c, int j) { return planes + (c ? 2 : 1) * area + size_t(j + e) * size_t(gw) + size_t(e); };
    auto G = [&](int i, int j) -> float& { return Gr(j)[i]; };
    auto D = [&](int c, int i, int j) -> float& { return Dr(c, j)[i]; };

    // Green at red and blue sites: along each axis the site colour plus the difference smoothed
    // 1-2-1 over the site and its two green neighbours; the axes weighted by the inverse of their
    // gradient and of how much the difference varies, plus the threshold (below which the axes
    // weigh alike).
    for (int j = -e; j < height + e; ++j) {
        int i = -e;
#ifdef __SSE2__
        {
            const float *s = Sr(j), *up = Sr(j - 1), *dn = Sr(j + 1), *up2 = Sr(j - 2), *dn2 = Sr(j + 2);
            const float *h0 = axisRow(0, j), *b1 = axisRow(1, j - 1), *h1 = axisRow(1, j), *f1 = axisRow(1, j + 1);
            float* g = Gr(j);
#if defined(__x86_64__) && defined(__GNUC__)
            // The lanes' pattern is that of column i, whatever its parity: the eight-lane mask is
            // set from column i (an even lane offset keeps the pattern).
            if (hasAvx2())
                i = greenPass8({s, up, dn, up2, dn2, h0, b1, h1, f1, g}, i, width + e, kind(i, j) == 1, flat);
#endif
            // Built from the column reached so far, so the mask fits wherever the eight-lane loop
            // stopped. Steps of four keep it valid for the rest of the row.
            const __m128 green = greenLanes(i, j);
            for (; i + 4 <= width + e; i += 4) {
                const __m128 c = load(s + i), c2 = _mm_mul_ps(two, c);
                const __m128 bx = load(h0 + i - 1), hx = load(h0 + i), ax = load(h0 + i + 1);
                const __m128 ex = _mm_add_ps(c, _mm_mul_ps(quarter, _mm_add_ps(_mm_add_ps(bx, _mm_mul_ps(two, hx)), ax)));
                __m128 t = _mm_add_ps(vflat, absps(_mm_sub_ps(bx, hx)));
                t = _mm_add_ps(t, absps(_mm_sub_ps(ax, hx)));
                t = _mm_add_ps(t, absps(_mm_sub_ps(load(s + i + 1), load(s + i - 1))));
                t = _mm_add_ps(t, absps(_mm_sub_ps(_mm_sub_ps(c2, load(s + i - 2)), load(s + i + 2))));
                const __m128 wx = _mm_div_ps(one, t);
                const __m128 by = load(b1 + i), hy = load(h1 + i), ay = load(f1 + i);
                const __m128 ey = _mm_add_ps(c, _mm_mul_ps(quarter, _mm_add_ps(_mm_add_ps(by, _mm_mul_ps(two, hy)), ay)));
                t = _mm_add_ps(vflat, absps(_mm_sub_ps(by, hy)));
                t = _mm_add_ps(t, absps(_mm_sub_ps(ay, hy)));
                t = _mm_add_ps(t, absps(_mm_sub_ps(load(dn + i), load(up + i))));
                t = _mm_add_ps(t, absps(_mm_sub_ps(_mm_sub_ps(c2, load(up2 + i)), load(dn2 + i))));
                const __m128 wy = _mm_div_ps(one, t);
                const __m128 v = _mm_div_ps(_mm_add_ps(_mm_mul_ps(wx, ex), _mm_mul_ps(wy, ey)), _mm_add_ps(wx, wy));
                _mm_storeu_ps(g + i, blend(green, c, v));
            }
        }
#endif
        for (; i < width + e; ++i) {
            const float c = S(i, j);
            if (kind(i, j) == 1) {
                G(i, j) = c;
                continue;
            }
            float estimate[2], weight[2];
            for (int a = 0; a < 2; ++a) {
                // (x, y) is the unit step of the axis: (1, 0) along the row, (0, 1) along the
                // column.
                const int x = a == 0 ? 1 : 0, y = 1 - x;
                const float before = axis(a, i - x, j - y), here = axis(a, i, j), after = axis(a, i + x, j + y);
                estimate[a] = c + 0.25f * (before + 2 * here + after);
                weight[a] = 1.0f / (flat + std::abs(before - here) + std::abs(after - here) +
                                    std::abs(S(i + x, j + y) - S(i - x, j - y)) +
                                    std::abs(2 * c - S(i - 2 * x, j - 2 * y) - S(i + 2 * x, j + 2 * y)));
            }
            G(i, j) = (weight[0] * estimate[0] + weight[1] * estimate[1]) / (weight[0] + weight[1]);
        }
    }

    // Each site's own colour less green (written at green sites too, where nothing reads it
    // before the last pass overwrites it); then the other colour at red and blue sites from the
    // four diagonal neighbours, weighted by the gradients along each diagonal.
    for (int j = -e; j < height + e; ++j) {
        // This has to run over the whole margin e before the two passes below, which take their
        // differences from sites one pixel outside their own range.
        const int own = redRow(j) ? 0 : 2;
        const float *s = Sr(j), *g = Gr(j);
        float* d = Dr(own, j);
        int i = -e;
#if defined(__x86_64__) && defined(__GNUC__)
        if (hasAvx2())
            i = differenceRow8(s, g, d, i, width + e);
#endif
#ifdef __SSE2__
        for (; i + 4 <= width + e; i += 4)
            _mm_storeu_ps(d + i, _mm_sub_ps(load(s + i), load(g + i)));
#endif
        for (; i < width + e; ++i)
            d[i] = s[i] - g[i];
    }
    for (int j = -pad; j < height + pad; ++j) {
        // The colour sampled in the rows above and below. The diagonal neighbours of a red or blue
        // site sample just that colour, so their differences in this plane were set by the loop
        // above.
        const int other = redRow(j) ? 2 : 0;
        int i = -pad;
#ifdef __SSE2__
        {
            const float *s = Sr(j), *g = Gr(j);
            float* dOut = Dr(other, j);
#if defined(__x86_64__) && defined(__GNUC__)
            if (hasAvx2()) {
                // The empty braces clear the pointer arrays, and the loop then fills all four
                // entries of each. `dOut` must stay last to match the order of the struct.
                DiagonalRows rows{s, g, {}, {}, {}, {}, {}, dOut};
                for (int n = 0; n < 4; ++n) {
                    const int x = kDiagonalX[n], y = kDiagonalY[n];
                    rows.nearS[n] = Sr(j + y) + x;
                    // The opposite corner, so near less far is the gradient across the site along
                    // this diagonal.
                    rows.farS[n] = Sr(j - y) - x;
                    rows.twiceS[n] = Sr(j + 2 * y) + 2 * x;
                    rows.nearG[n] = Gr(j + y) + x;
                    rows.nearD[n] = Dr(other, j + y) + x;
                }
                i = diagonalPass8(rows, i, width + pad, flat);
            }
#endif
            for (; i + 4 <= width + pad; i += 4) {
                const __m128 c = load(s + i), gc = load(g + i);
                __m128 sum = _mm_setzero_ps(), weights = _mm_setzero_ps();
                for (int n = 0; n < 4; ++n) {
                    const int x = kDiagonalX[n], y = kDiagonalY[n];
                    const float *near = Sr(j + y) + i + x, *far = Sr(j - y) + i - x, *twice = Sr(j + 2 * y) + i + 2 * x;
                    __m128 t = _mm_add_ps(vflat, absps(_mm_sub_ps(load(near), load(far))));
                    t = _mm_add_ps(t, absps(_mm_sub_ps(c, load(twice))));
                    t = _mm_add_ps(t, absps(_mm_sub_ps(gc, load(Gr(j + y) + i + x))));
                    const __m128 w = _mm_div_ps(one, t);
                    sum = _mm_add_ps(sum, _mm_mul_ps(w, load(Dr(other, j + y) + i + x)));
                    weights = _mm_add_ps(weights, w);
                }
                _mm_storeu_ps(dOut + i, _mm_div_ps(sum, weights));
            }
        }
#endif
        for (; i < width + pad; ++i) {
            const int k = kind(i, j);
            if (k == 1)
                continue;
            const float c = S(i, j), g = G(i, j);
            float sum = 0, weights = 0;
            for (int n = 0; n < 4; ++n) {
                const int x = kDiagonalX[n], y = kDiagonalY[n];
                // Each neighbour is judged by three differences: across the site, from the site to
                // the next sample of its colour in that direction, and between the two greens. The
                // green term needs the green pass finished one pixel around the output.
                const float w = 1.0f / (flat + std::abs(S(i + x, j + y) - S(i - x, j - y)) +
                                        std::abs(c - S(i + 2 * x, j + 2 * y)) + std::abs(g - G(i + x, j + y)));
                sum += w * D(other, i + x, j + y);
                weights += w;
            }
            D(other, i, j) = sum / weights;
        }
    }

    // Red and blue at green sites from the two neighbours sampling each, weighted by the
    // gradients towards each neighbour.
    for (int j = -pad; j < height + pad; ++j) {
        // 2 - rowColour swaps 0 and 2. A green site has the row's colour to its left and right and
        // the other colour above and below.
        const int rowColour = redRow(j) ? 0 : 2, columnColour = 2 - rowColour;
        int i = -pad;
#ifdef __SSE2__
        {
            const float *s = Sr(j), *up = Sr(j - 1), *dn = Sr(j + 1), *up2 = Sr(j - 2), *dn2 = Sr(j + 2);
            float *dRow = Dr(rowColour, j), *dColumn = Dr(columnColour, j);
            const float *dUp = Dr(columnColour, j - 1), *dDown = Dr(columnColour, j + 1);
#if defined(__x86_64__) && defined(__GNUC__)
            if (hasAvx2())
                i = greenSitePass8({s, up, dn, up2, dn2, dUp, dDown, dRow, dColumn}, i, width + pad, kind(i, j) == 1, flat);
#endif
            const __m128 green = greenLanes(i, j);
            for (; i + 4 <= width + pad; i += 4) {
                const __m128 c = load(s + i);
                const __m128 left = load(s + i - 1), right = load(s + i + 1), u = load(up + i), d = load(dn + i);
                const __m128 wl = _mm_div_ps(one, _mm_add_ps(_mm_add_ps(vflat, absps(_mm_sub_ps(left, right))),
                                                             absps(_mm_sub_ps(c, load(s + i - 2)))));
                const __m128 wr = _mm_div_ps(one, _mm_add_ps(_mm_add_ps(vflat, absps(_mm_sub_ps(right, left))),
                                                             absps(_mm_sub_ps(c, load(s + i + 2)))));
                const __m128 wu = _mm_div_ps(one, _mm_add_ps(_mm_add_ps(vflat, absps(_mm_sub_ps(u, d))),
                                                             absps(_mm_sub_ps(c, load(up2 + i)))));
                const __m128 wd = _mm_div_ps(one, _mm_add_ps(_mm_add_ps(vflat, absps(_mm_sub_ps(d, u))),
                                                             absps(_mm_sub_ps(c, load(dn2 + i)))));
                const __m128 across = _mm_div_ps(
                    _mm_add_ps(_mm_mul_ps(wl, load(dRow + i - 1)), _mm_mul_ps(wr, load(dRow + i + 1))), _mm_add_ps(wl, wr));
                const __m128 vertical = _mm_div_ps(
                    _mm_add_ps(_mm_mul_ps(wu, load(dUp + i)), _mm_mul_ps(wd, load(dDown + i))), _mm_add_ps(wu, wd));
                _mm_storeu_ps(dRow + i, blend(green, across, load(dRow + i)));
                _mm_storeu_ps(dColumn + i, blend(green, vertical, load(dColumn + i)));
            }
        }
#endif
        for (; i < width + pad; ++i) {
            if (kind(i, j) != 1)
                continue;
            const float c = S(i, j);
            const float left = S(i - 1, j), right = S(i + 1, j), up = S(i, j - 1), down = S(i, j + 1);
            // Opposite neighbours share the first term, so only the change towards each side tells
            // them apart. With flat = 4, left equal to right, no change to the left and 36 to the
            // right, the weights are 1/4 and 1/40, ten to one for the left.
            const float wl = 1.0f / (flat + std::abs(left - right) + std::abs(c - S(i - 2, j)));
            const float wr = 1.0f / (flat + std::abs(right - left) + std::abs(c - S(i + 2, j)));
            const float wu = 1.0f / (flat + std::abs(up - down) + std::abs(c - S(i, j - 2)));
            const float wd = 1.0f / (flat + std::abs(down - up) + std::abs(c - S(i, j + 2)));
            D(rowColour, i, j) = (wl * D(rowColour, i - 1, j) + wr * D(rowColour, i + 1, j)) / (wl + wr);
            D(columnColour, i, j) = (wu * D(columnColour, i, j - 1) + wd * D(columnColour, i, j + 1)) / (wu + wd);
        }
    }

    // Adding green to a difference restores red or blue as a root, which is squared back to a
    // code. This covers the output's padding as well as the tile itself.
    for (int j = -pad; j < height + pad; ++j) {
        uint16_t* row = out.origin + ptrdiff_t(j) * out.row;
        const float *g = Gr(j), *d0 = Dr(0, j), *d2 = Dr(2, j);
        int i = -pad;
#if defined(__x86_64__) && defined(__GNUC__)
        // The eight-lane pass loads and stores neighbouring words, so it needs a pixel stride of 1
        // on both sides. Other layouts go through the loops below, which place each pixel by its
        // stride.
        if (out.pixel == 1 && in.pixel == 1 && hasAvx2())
            i = outputPass8({g, d0, d2, in.origin + ptrdiff_t(j) * in.row, row, row + out.plane, row + 2 * out.plane}, i,
                            width + pad, kind(i, j), kind(i + 1, j));
#endif
#ifdef __SSE2__
        for (; i + 4 <= width + pad; i += 4) {
            const __m128 gv = load(g + i);
            // The aligned store needs 16-byte alignment. The lanes are then written one by one,
            // because the output's pixels may lie apart.
            alignas(16) int32_t red[4], green[4], blue[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(red), fromRoot4(_mm_add_ps(gv, load(d0 + i))));
            _mm_store_si128(reinterpret_cast<__m128i*>(green), fromRoot4(gv));
            _mm_store_si128(reinterpret_cast<__m128i*>(blue), fromRoot4(_mm_add_ps(gv, load(d2 + i))));
            for (int l = 0; l < 4; ++l) {
                const int k = kind(i + l, j);
                const uint16_t own = uint16_t(raw(i + l, j));
                uint16_t* px = row + ptrdiff_t(i + l) * out.pixel;
                px[0] = k == 0 ? own : uint16_t(red[l]);
                px[out.plane] = k == 1 ? own : uint16_t(green[l]);
                px[2 * out.plane] = k == 2 ? own : uint16_t(blue[l]);
            }
        }
#endif
        for (; i < width + pad; ++i) {
            const int k = kind(i, j);
            const float gi = g[i];
            // The sampled colour is kept as it was.
            const uint16_t own = uint16_t(raw(i, j));
            uint16_t* px = row + ptrdiff_t(i) * out.pixel;
            px[0] = k == 0 ? own : fromRoot(gi + d0[i]);
            px[out.plane] = k == 1 ? own : fromRoot(gi);
            px[2 * out.plane] = k == 2 ? own : fromRoot(gi + d2[i]);
        }
    }
    return true;
}

// Returns 1 when the tile was written and 0 when an argument is null, the tile has no image or the
// geometry does not fit; in those cases the output is left untouched.
int BayerDemosaic::runDemosaic(const ICameraReaderEngine& engine, ICameraImageTile* tile, ICameraImage* mosaic)
{
    if (!tile || !mosaic)
        return 0;
    // The tile hands out a wrapper the caller owns.
    const std::unique_ptr<ICameraImage> owned(tile->image());
    ICameraImage* image = owned.get();
    if (!image)
        return 0;
    const int width = image->width(), height = image->height();
    // Padding is taken to be the same on both sides, so half of the excess width is the margin.
    // The mosaic's border is worked out per axis and the smaller one counts, as run() takes a
    // single figure for both.
    const int pad = (image->paddedWidth() - width) / 2;
    const int border = (mosaic->paddedWidth() - mosaic->width()) / 2;
    const int borderY = (mosaic->paddedHeight() - mosaic->height()) / 2;
    // The 4 is the reach of the passes beyond the padding, as in run(), and has to change with it.
    // The tile's padding must be equal in width and height because run() has one `pad` for both.
    if (mosaic->width() < width || mosaic->height() < height || pad < 0 || std::min(border, borderY) < pad + 4 ||
        (image->paddedHeight() - height) / 2 != pad)
        return 0;
    // Pixel (0, 0) of the mosaic is taken as pixel (0, 0) of the tile, so the mosaic has to be cut
    // for this tile. Both origins point inside the padding, and run() reaches the margin with
    // negative offsets.
    Mosaic in{mosaic->scanLine16(0), mosaic->nextPixel16(), mosaic->rowWords(), std::min(border, borderY)};
    Planes out{image->scanLine16(0), image->nextPixel16(), image->rowWords(), image->planeWords(), pad};
    const QRect& clip = engine.rawClipRect();
    // The clip's corner plus the tile's position gives the raw coordinates of the tile's first
    // pixel. Only their parity matters to run(): a shift by one column or row would exchange green
    // sites with red and blue ones.
    return run(in, out, width, height, clip.left() + tile->x(), clip.top() + tile->y(), engine.grx(), engine.gry(),
               engine.interpThresh())
               ? 1
               : 0;
}
