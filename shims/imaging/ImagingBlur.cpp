// Gaussian blur as repeated box blurs of fractional radius, and the unsharp mask on top
// of it. Each pass rounds to 8 bits; all horizontal passes run before the vertical ones, rows
// and blocks of columns shared among the threads asked for.
#include "Imaging.h"
#include "../../engine/WorkPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

bool g_imagingBlurPlain = false;

namespace {

constexpr float kMaxRadius = 100000.0f;

// Box radius whose `passes` repetitions have the variance of a Gaussian of
// standard deviation `sigma`.
float boxRadiusForGaussian(float sigma, int passes)
{
    const float sigma2 = sigma * sigma / passes;
    const float L = std::sqrt(12.0f * sigma2 + 1.0f);
    const float l = std::floor((L - 1.0f) / 2.0f);
    float a = (2 * l + 1) * (l * (l + 1) - 3 * sigma2);
    a /= 6 * (sigma2 - (l + 1) * (l + 1));
    return l + a;
}

// One box pass over a line of n pixels of 4 bytes, `step` bytes apart; the border
// pixels are repeated. The window holds 2r+1 whole pixels and the two next ones with
// the fractional weight.
void boxLine(uint8_t *line, int n, size_t step, float radius, std::vector<uint8_t> &tmp)
{
    const int r = static_cast<int>(radius);
    const uint32_t ww = static_cast<uint32_t>((1 << 24) / (radius * 2 + 1));
    const uint32_t fw = ((1u << 24) - static_cast<uint32_t>(r * 2 + 1) * ww) / 2;
    // The line with r + 1 repeated border pixels on each side, so the window never clamps.
    const int pad = r + 1;
    tmp.resize(static_cast<size_t>(n + 2 * pad) * 4);
    for (int i = -pad; i < n + pad; ++i) {
        const int src = i < 0 ? 0 : (i >= n ? n - 1 : i);
        std::memcpy(&tmp[static_cast<size_t>(i + pad) * 4], line + static_cast<size_t>(src) * step, 4);
    }
    const uint8_t *p = tmp.data() + static_cast<size_t>(pad) * 4;  // p[4 * i + b] for i in [-pad, n + pad)
    uint32_t acc[4] = {0, 0, 0, 0};
    for (int k = -r; k <= r; ++k)
        for (int b = 0; b < 4; ++b)
            acc[b] += p[4 * k + b];
    for (int x = 0; x < n; ++x) {
        const uint8_t *before = p + 4 * (x - r - 1);
        const uint8_t *after = p + 4 * (x + r + 1);
        const uint8_t *first = p + 4 * (x - r);
        uint8_t *out = line + static_cast<size_t>(x) * step;
        for (int b = 0; b < 4; ++b) {
            const uint32_t edge = static_cast<uint32_t>(before[b]) + after[b];
            out[b] = static_cast<uint8_t>((acc[b] * ww + edge * fw + (1u << 23)) >> 24);
            acc[b] += after[b];
            acc[b] -= first[b];
        }
    }
}

// One box pass down a block of `cols` adjacent columns of n rows, `rowStep` bytes apart: for each
// column exactly what boxLine does along it, with the rows of the block read one after another
// instead of one column at a time.
void boxColumns(uint8_t *top, int n, size_t rowStep, int cols, float radius, std::vector<uint8_t> &tmp,
                std::vector<uint32_t> &acc)
{
    const int r = static_cast<int>(radius);
    const uint32_t ww = static_cast<uint32_t>((1 << 24) / (radius * 2 + 1));
    const uint32_t fw = ((1u << 24) - static_cast<uint32_t>(r * 2 + 1) * ww) / 2;
    const int pad = r + 1;
    const size_t width = static_cast<size_t>(cols) * 4;
    tmp.resize(static_cast<size_t>(n + 2 * pad) * width);
    for (int i = -pad; i < n + pad; ++i) {
        const int src = i < 0 ? 0 : (i >= n ? n - 1 : i);
        std::memcpy(&tmp[static_cast<size_t>(i + pad) * width], top + static_cast<size_t>(src) * rowStep, width);
    }
    const uint8_t *p = tmp.data() + static_cast<size_t>(pad) * width;  // row i at p + i * width
    auto rowAt = [&](int i) { return p + static_cast<ptrdiff_t>(i) * static_cast<ptrdiff_t>(width); };
    acc.assign(width, 0);
    for (int k = -r; k <= r; ++k) {
        const uint8_t *row = rowAt(k);
        for (size_t i = 0; i < width; ++i)
            acc[i] += row[i];
    }
    for (int y = 0; y < n; ++y) {
        const uint8_t *before = rowAt(y - r - 1), *after = rowAt(y + r + 1), *first = rowAt(y - r);
        uint8_t *out = top + static_cast<size_t>(y) * rowStep;
        for (size_t i = 0; i < width; ++i) {
            const uint32_t edge = static_cast<uint32_t>(before[i]) + after[i];
            out[i] = static_cast<uint8_t>((acc[i] * ww + edge * fw + (1u << 23)) >> 24);
            acc[i] += after[i];
            acc[i] -= first[i];
        }
    }
}

// The parameters of one box pass of fractional radius.
struct Box {
    int r;        // whole pixels on each side
    uint32_t ww;  // weight of a whole pixel, of 1 << 24
    uint32_t fw;  // weight of each of the two partial pixels beyond them
};

Box boxOf(float radius)
{
    Box b;
    b.r = static_cast<int>(radius);
    b.ww = static_cast<uint32_t>((1 << 24) / (radius * 2 + 1));
    b.fw = ((1u << 24) - static_cast<uint32_t>(b.r * 2 + 1) * b.ww) / 2;
    return b;
}

#if defined(__x86_64__)
#define LMV_HAVE_AVX2_BLUR 1
// The same passes eight samples at a time. Every step is the scalar integer arithmetic above, so the
// bytes are the same; only the instructions and the order of the work differ.
__attribute__((target("avx2"))) inline __m256i load8(const uint8_t *q)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q)));
}

// (acc * ww + (before + after) * fw + 1/2) >> 24 of eight samples.
__attribute__((target("avx2"))) inline __m256i boxValue(__m256i acc, __m256i before, __m256i after, __m256i ww,
                                                       __m256i fw)
{
    const __m256i v =
        _mm256_add_epi32(_mm256_mullo_epi32(acc, ww), _mm256_mullo_epi32(_mm256_add_epi32(before, after), fw));
    return _mm256_srli_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(1 << 23)), 24);
}

// Four vectors of eight values below 256 as their 32 bytes, in order (the saturating packs only
// narrow them).
__attribute__((target("avx2"))) inline __m256i bytesOf(__m256i v0, __m256i v1, __m256i v2, __m256i v3)
{
    const __m256i packed = _mm256_packus_epi16(_mm256_packus_epi32(v0, v1), _mm256_packus_epi32(v2, v3));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// One value of the scalar rule, for the samples the vectors leave.
inline uint8_t boxByte(uint32_t acc, uint32_t edge, const Box &box)
{
    return static_cast<uint8_t>((acc * box.ww + edge * box.fw + (1u << 23)) >> 24);
}

// Eight rows, eight pixels of each: the rows' pixels x..x+7 become eight entries of one pixel of
// every row (an 8 x 8 transpose of 32-bit pixels); its own inverse.
__attribute__((target("avx2"))) inline void transpose8(__m256i &r0, __m256i &r1, __m256i &r2, __m256i &r3,
                                                      __m256i &r4, __m256i &r5, __m256i &r6, __m256i &r7)
{
    const __m256i a0 = _mm256_unpacklo_epi32(r0, r1), a1 = _mm256_unpackhi_epi32(r0, r1);
    const __m256i a2 = _mm256_unpacklo_epi32(r2, r3), a3 = _mm256_unpackhi_epi32(r2, r3);
    const __m256i a4 = _mm256_unpacklo_epi32(r4, r5), a5 = _mm256_unpackhi_epi32(r4, r5);
    const __m256i a6 = _mm256_unpacklo_epi32(r6, r7), a7 = _mm256_unpackhi_epi32(r6, r7);
    const __m256i b0 = _mm256_unpacklo_epi64(a0, a2), b1 = _mm256_unpackhi_epi64(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi64(a1, a3), b3 = _mm256_unpackhi_epi64(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi64(a4, a6), b5 = _mm256_unpackhi_epi64(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi64(a5, a7), b7 = _mm256_unpackhi_epi64(a5, a7);
    r0 = _mm256_permute2x128_si256(b0, b4, 0x20);
    r1 = _mm256_permute2x128_si256(b1, b5, 0x20);
    r2 = _mm256_permute2x128_si256(b2, b6, 0x20);
    r3 = _mm256_permute2x128_si256(b3, b7, 0x20);
    r4 = _mm256_permute2x128_si256(b0, b4, 0x31);
    r5 = _mm256_permute2x128_si256(b1, b5, 0x31);
    r6 = _mm256_permute2x128_si256(b2, b6, 0x31);
    r7 = _mm256_permute2x128_si256(b3, b7, 0x31);
}

// One pass along a line of entries of 32 bytes (one pixel of eight rows), n entries from `in` to
// `out`, both with `pad` = r + 1 entries of border repeated before and after (filled here in `out`
// when `fillPad`). The window's sums stay in registers.
__attribute__((target("avx2"))) void boxEntries32(const uint8_t *in, uint8_t *out, int n, const Box &box,
                                                  bool fillPad)
{
    const int r = box.r, pad = r + 1;
    const uint8_t *p = in + static_cast<size_t>(pad) * 32;  // entry i at p + 32 i, i in [-pad, n + pad)
    uint8_t *o = out + static_cast<size_t>(pad) * 32;
    __m256i a0 = _mm256_setzero_si256(), a1 = a0, a2 = a0, a3 = a0;
    for (int k = -r; k <= r; ++k) {
        const uint8_t *q = p + static_cast<ptrdiff_t>(k) * 32;
        a0 = _mm256_add_epi32(a0, load8(q));
        a1 = _mm256_add_epi32(a1, load8(q + 8));
        a2 = _mm256_add_epi32(a2, load8(q + 16));
        a3 = _mm256_add_epi32(a3, load8(q + 24));
    }
    const __m256i ww = _mm256_set1_epi32(static_cast<int>(box.ww)), fw = _mm256_set1_epi32(static_cast<int>(box.fw));
    const uint8_t *before = p - static_cast<ptrdiff_t>(r + 1) * 32, *after = p + static_cast<ptrdiff_t>(r + 1) * 32;
    const uint8_t *first = p - static_cast<ptrdiff_t>(r) * 32;
    for (int x = 0; x < n; ++x, before += 32, after += 32, first += 32) {
        __m256i f = load8(after), v0 = boxValue(a0, load8(before), f, ww, fw);
        a0 = _mm256_sub_epi32(_mm256_add_epi32(a0, f), load8(first));
        f = load8(after + 8);
        const __m256i v1 = boxValue(a1, load8(before + 8), f, ww, fw);
        a1 = _mm256_sub_epi32(_mm256_add_epi32(a1, f), load8(first + 8));
        f = load8(after + 16);
        const __m256i v2 = boxValue(a2, load8(before + 16), f, ww, fw);
        a2 = _mm256_sub_epi32(_mm256_add_epi32(a2, f), load8(first + 16));
        f = load8(after + 24);
        const __m256i v3 = boxValue(a3, load8(before + 24), f, ww, fw);
        a3 = _mm256_sub_epi32(_mm256_add_epi32(a3, f), load8(first + 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + static_cast<size_t>(x) * 32), bytesOf(v0, v1, v2, v3));
    }
    if (!fillPad)
        return;
    const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(o));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(o + static_cast<size_t>(n - 1) * 32));
    for (int i = 1; i <= pad; ++i) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o - static_cast<ptrdiff_t>(i) * 32), head);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(o + static_cast<size_t>(n - 1 + i) * 32), tail);
    }
}

// Every pass along eight rows at once (rows[k] for k < count; a group of fewer rows repeats its
// last): the rows are transposed into a line of entries, each holding one pixel of every row, so
// that the sliding windows of the eight rows run side by side; the result is transposed back into
// out[k]. Whole pixels up to a multiple of eight go through the transposes, the rest one at a time.
__attribute__((target("avx2"))) void boxRows8Avx2(const uint8_t *const *rows, uint8_t *const *outRows, int count,
                                                  int n, const Box &box, int passes, std::vector<uint8_t> &tmp,
                                                  std::vector<uint8_t> &other)
{
    const int pad = box.r + 1;
    const size_t entries = static_cast<size_t>(n + 2 * pad);
    tmp.resize(entries * 32);
    other.resize(entries * 32);
    uint8_t *from = tmp.data(), *to = other.data();
    const uint8_t *src[8];
    for (int k = 0; k < 8; ++k)
        src[k] = rows[k < count ? k : count - 1];
    uint8_t *line = from + static_cast<size_t>(pad) * 32;
    const int whole = n / 8 * 8;
    for (int x = 0; x < whole; x += 8) {
        const size_t at = static_cast<size_t>(x) * 4;
        __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[0] + at));
        __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[1] + at));
        __m256i r2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[2] + at));
        __m256i r3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[3] + at));
        __m256i r4 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[4] + at));
        __m256i r5 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[5] + at));
        __m256i r6 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[6] + at));
        __m256i r7 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src[7] + at));
        transpose8(r0, r1, r2, r3, r4, r5, r6, r7);
        __m256i *e = reinterpret_cast<__m256i *>(line + static_cast<size_t>(x) * 32);
        _mm256_storeu_si256(e + 0, r0);
        _mm256_storeu_si256(e + 1, r1);
        _mm256_storeu_si256(e + 2, r2);
        _mm256_storeu_si256(e + 3, r3);
        _mm256_storeu_si256(e + 4, r4);
        _mm256_storeu_si256(e + 5, r5);
        _mm256_storeu_si256(e + 6, r6);
        _mm256_storeu_si256(e + 7, r7);
    }
    for (int x = whole; x < n; ++x)
        for (int k = 0; k < 8; ++k)
            std::memcpy(line + static_cast<size_t>(x) * 32 + k * 4, src[k] + static_cast<size_t>(x) * 4, 4);
    for (int i = 1; i <= pad; ++i) {
        std::memcpy(line - static_cast<ptrdiff_t>(i) * 32, line, 32);
        std::memcpy(line + static_cast<size_t>(n - 1 + i) * 32, line + static_cast<size_t>(n - 1) * 32, 32);
    }
    for (int pass = 0; pass < passes; ++pass) {
        boxEntries32(from, to, n, box, pass + 1 < passes);
        std::swap(from, to);
    }
    line = from + static_cast<size_t>(pad) * 32;
    for (int x = 0; x < whole; x += 8) {
        const __m256i *e = reinterpret_cast<const __m256i *>(line + static_cast<size_t>(x) * 32);
        __m256i r0 = _mm256_loadu_si256(e + 0), r1 = _mm256_loadu_si256(e + 1);
        __m256i r2 = _mm256_loadu_si256(e + 2), r3 = _mm256_loadu_si256(e + 3);
        __m256i r4 = _mm256_loadu_si256(e + 4), r5 = _mm256_loadu_si256(e + 5);
        __m256i r6 = _mm256_loadu_si256(e + 6), r7 = _mm256_loadu_si256(e + 7);
        transpose8(r0, r1, r2, r3, r4, r5, r6, r7);
        const __m256i back[8] = {r0, r1, r2, r3, r4, r5, r6, r7};
        for (int k = 0; k < count; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(outRows[k] + static_cast<size_t>(x) * 4), back[k]);
    }
    for (int x = whole; x < n; ++x)
        for (int k = 0; k < count; ++k)
            std::memcpy(outRows[k] + static_cast<size_t>(x) * 4, line + static_cast<size_t>(x) * 32 + k * 4, 4);
}

// One pass down a strip of `width` bytes for one output row y: from the input rows y - r - 1,
// y + r + 1 and y - r (clamped to the image) and the window's sums `acc`, which move one row on.
__attribute__((target("avx2"))) void boxStripRow(const uint8_t *before, const uint8_t *after, const uint8_t *first,
                                                 uint32_t *acc, uint8_t *out, size_t width, const Box &box)
{
    const __m256i ww = _mm256_set1_epi32(static_cast<int>(box.ww)), fw = _mm256_set1_epi32(static_cast<int>(box.fw));
    size_t i = 0;
    // Eight samples of the window at j: their value, and the sums moved one row on.
    auto step8 = [&](size_t j) __attribute__((always_inline, target("avx2"))) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(acc + j));
        const __m256i f = load8(after + j);
        const __m256i v = boxValue(a, load8(before + j), f, ww, fw);
        a = _mm256_sub_epi32(_mm256_add_epi32(a, f), load8(first + j));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(acc + j), a);
        return v;
    };
    for (; i + 32 <= width; i += 32) {
        const __m256i v0 = step8(i), v1 = step8(i + 8), v2 = step8(i + 16), v3 = step8(i + 24);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), bytesOf(v0, v1, v2, v3));
    }
    for (; i + 8 <= width; i += 8) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(acc + i));
        const __m256i f = load8(after + i);
        const __m256i v = boxValue(a, load8(before + i), f, ww, fw);
        const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(packed, packed));
        a = _mm256_sub_epi32(_mm256_add_epi32(a, f), load8(first + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(acc + i), a);
    }
    for (; i < width; ++i) {
        out[i] = boxByte(acc[i], static_cast<uint32_t>(before[i]) + after[i], box);
        acc[i] += after[i];
        acc[i] -= first[i];
    }
}

// One pass of a window of no whole sample beside the middle one (r = 0) over `width` bytes: the
// value of each sample is its own (mid) and the two beside it (before, after), so no sums are
// carried along; the rows above and below in a strip of columns, or the pixels left and right in a
// row.
__attribute__((target("avx2"), always_inline)) inline void boxNarrow(const uint8_t *before, const uint8_t *after,
                                                                     const uint8_t *mid, uint8_t *out, size_t width,
                                                                     const Box &box)
{
    const __m256i ww = _mm256_set1_epi32(static_cast<int>(box.ww)), fw = _mm256_set1_epi32(static_cast<int>(box.fw));
    auto value = [&](size_t j) __attribute__((always_inline, target("avx2"))) {
        return boxValue(load8(mid + j), load8(before + j), load8(after + j), ww, fw);
    };
    size_t i = 0;
    for (; i + 32 <= width; i += 32) {
        const __m256i v0 = value(i), v1 = value(i + 8), v2 = value(i + 16), v3 = value(i + 24);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i), bytesOf(v0, v1, v2, v3));
    }
    for (; i < width; ++i)
        out[i] = boxByte(mid[i], static_cast<uint32_t>(before[i]) + after[i], box);
}

// Every pass along one row when the window holds no whole pixel beside the middle one: the passes
// run along the row itself, without the transposes. in and out may be the same row.
__attribute__((target("avx2"))) void boxRowNarrowAvx2(const uint8_t *in, uint8_t *out, int n, const Box &box,
                                                      int passes, std::vector<uint8_t> &tmp,
                                                      std::vector<uint8_t> &other)
{
    const size_t bytes = static_cast<size_t>(n) * 4;
    // Each line with its first and last pixel repeated once beyond it.
    tmp.resize(bytes + 8);
    other.resize(bytes + 8);
    uint8_t *from = tmp.data() + 4, *to = other.data() + 4;
    std::memcpy(from, in, bytes);
    auto border = [bytes](uint8_t *line) {
        std::memcpy(line - 4, line, 4);
        std::memcpy(line + bytes, line + bytes - 4, 4);
    };
    border(from);
    for (int pass = 0; pass < passes; ++pass) {
        if (pass + 1 == passes) {
            boxNarrow(from - 4, from + 4, from, out, bytes, box);
            break;
        }
        boxNarrow(from - 4, from + 4, from, to, bytes, box);
        border(to);
        std::swap(from, to);
    }
}

// Every pass down a strip of `width` bytes of n rows, `rowStep` bytes apart, in one sweep from the
// top: each pass keeps the last 2r + 3 rows of its input in a ring (the first pass a copy of the
// image's rows), so a row of pass k is made as soon as its input rows are, and the image's rows are
// read once and written once, the writes far enough behind the reads for the blur to run in place.
// Rows beyond the image's edges are its first and last, as when the lines are padded.
__attribute__((target("avx2"))) void boxStripAvx2(uint8_t *top, int n, size_t rowStep, size_t width,
                                                  const Box &box, int passes, std::vector<uint8_t> &rings,
                                                  std::vector<uint32_t> &sums, std::vector<size_t> &slots)
{
    const int r = box.r, lag = r + 1;
    const int ringRows = static_cast<int>(std::min<long long>(2LL * r + 3, n));
    const size_t ringBytes = static_cast<size_t>(ringRows) * width;
    rings.resize(ringBytes * static_cast<size_t>(passes));
    sums.resize(width * static_cast<size_t>(passes));
    // The ring offset of every row a pass reads, rows -lag .. n + lag - 1 clamped to the image.
    slots.resize(static_cast<size_t>(n) + 2 * static_cast<size_t>(lag));
    size_t *slot = slots.data() + lag;
    for (int i = -lag; i < 0; ++i)
        slot[i] = 0;
    for (int i = 0, s = 0; i < n; ++i, s = s + 1 == ringRows ? 0 : s + 1)
        slot[i] = static_cast<size_t>(s) * width;
    for (int i = n; i < n + lag; ++i)
        slot[i] = slot[n - 1];
    // Pass k makes its row y in step y + (k + 1) * lag, when its input holds rows up to y + r + 1.
    const long long steps = static_cast<long long>(n) + static_cast<long long>(passes) * lag;
    for (long long step = 0; step < steps; ++step) {
        if (step < n)
            std::memcpy(rings.data() + slot[step], top + static_cast<size_t>(step) * rowStep, width);
        for (int pass = 0; pass < passes; ++pass) {
            const long long y = step - static_cast<long long>(pass + 1) * lag;
            if (y < 0 || y >= n)
                continue;
            const int row = static_cast<int>(y);
            const uint8_t *in = rings.data() + ringBytes * static_cast<size_t>(pass);
            uint8_t *out = pass + 1 < passes ? rings.data() + ringBytes * static_cast<size_t>(pass + 1) + slot[row]
                                             : top + static_cast<size_t>(row) * rowStep;
            if (r == 0) {
                boxNarrow(in + slot[row - 1], in + slot[row + 1], in + slot[row], out, width, box);
                continue;
            }
            uint32_t *acc = sums.data() + width * static_cast<size_t>(pass);
            if (row == 0) {
                // r copies of the first row above it, the rows 0..r (the last repeated below the image).
                const uint8_t *head = in + slot[0], *last = in + slot[n - 1];
                const uint32_t below = r > n - 1 ? static_cast<uint32_t>(r - (n - 1)) : 0u;
                for (size_t i = 0; i < width; ++i)
                    acc[i] = static_cast<uint32_t>(r) * head[i] + below * last[i];
                for (int k = 0; k <= std::min(r, n - 1); ++k) {
                    const uint8_t *q = in + slot[k];
                    for (size_t i = 0; i < width; ++i)
                        acc[i] += q[i];
                }
            }
            boxStripRow(in + slot[row - r - 1], in + slot[row + r + 1], in + slot[row - r], acc, out, width, box);
        }
    }
}

bool useAvx2()
{
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes && !g_imagingBlurPlain;
}
#else
bool useAvx2() { return false; }
#endif

// A thread's working lines, kept from one piece to the next and from one blur to the next: a piece
// needs some hundred kilobytes, which would otherwise be mapped and cleared afresh every time.
struct Scratch {
    std::vector<uint8_t> tmp, other;
    std::vector<uint32_t> acc;
    std::vector<size_t> slots;
};

// The kept working lines of threads that have finished. Lines grown far beyond a frame's needs (a
// radius wider than the image) are freed rather than kept.
class ScratchShelf {
public:
    std::unique_ptr<Scratch> take()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_kept.empty())
            return std::make_unique<Scratch>();
        std::unique_ptr<Scratch> s = std::move(m_kept.back());
        m_kept.pop_back();
        return s;
    }
    void give(std::unique_ptr<Scratch> s)
    {
        constexpr size_t kLargest = size_t(4) << 20;
        if (s->tmp.capacity() + s->other.capacity() + (s->acc.capacity() + s->slots.capacity()) * 8 > kLargest)
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_kept.size() < kKeptScratches)
            m_kept.push_back(std::move(s));
    }

private:
    static constexpr size_t kKeptScratches = 64;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Scratch>> m_kept;
};

ScratchShelf &shelf()
{
    // Owned, so the kept lines go when the library is unloaded (a plain pointer would be lost
    // with it, and a host that loads the engine anew would pile them up).
    static ScratchShelf s;
    return s;
}

// Runs work(first, end, scratch) over [0, count) in pieces of `piece` on up to `threads` threads
// (the calling thread among them). Every piece is computed the same way whoever runs it, so the
// result never depends on the thread count.
template <typename Work>
void inPieces(int count, int piece, int threads, Work work)
{
    const int pieces = (count + piece - 1) / piece;
    const int n = std::max(1, std::min(threads, pieces));
    std::atomic<int> next{0};
    auto run = [&] {
        std::unique_ptr<Scratch> scratch = shelf().take();
        for (int i = next++; i < pieces; i = next++)
            work(i * piece, std::min(count, (i + 1) * piece), *scratch);
        shelf().give(std::move(scratch));
    };
    // A turn whose thread cannot be had is taken on this thread: it takes pieces like the others.
    LmvWorkJobs(n, [&](int) { run(); });
}

constexpr int kRowPiece = 32;     // rows a thread takes at a time
constexpr int kColumnPiece = 32;  // columns a plain vertical pass takes at a time (128 bytes a row)

// The width in bytes of a strip of the vertical sweep: its rings and sums within about a quarter
// megabyte (a core's second-level cache), and enough strips for every thread to take several.
size_t stripWidth(const Box &box, int n, int passes, size_t linesize, int threads)
{
    constexpr size_t kBudget = size_t(256) << 10;
    const size_t ringRows = static_cast<size_t>(std::min<long long>(2LL * box.r + 3, n));
    size_t width = kBudget / (static_cast<size_t>(passes) * (ringRows + 4));
    if (threads > 1)
        width = std::min(width, (linesize + 4 * static_cast<size_t>(threads) - 1) / (4 * static_cast<size_t>(threads)));
    width = std::max<size_t>(64, width / 64 * 64);
    return std::min(width, linesize);
}

bool sameShape(Imaging a, Imaging b)
{
    return a && b && a->xsize == b->xsize && a->ysize == b->ysize;
}

} // namespace

Imaging ImagingGaussianBlur(Imaging imOut, Imaging imIn, float radius, int passes, int threads)
{
    // A radius beyond any image (or infinite) would only make the padded lines absurdly long.
    if (!sameShape(imOut, imIn) || !(radius >= 0.0f) || !(radius <= kMaxRadius) || passes < 1)
        return nullptr;
    if (radius == 0.0f) {
        if (imOut != imIn)
            inPieces(imIn->ysize, kRowPiece, threads, [&](int y0, int y1, Scratch &) {
                for (int y = y0; y < y1; ++y)
                    std::memcpy(imOut->image[y], imIn->image[y], static_cast<size_t>(imIn->linesize));
            });
        return imOut;
    }
    const float boxRadius = boxRadiusForGaussian(radius, passes);
    const Box box = boxOf(boxRadius);
    const int width = imIn->xsize, height = imIn->ysize;
    const bool avx2 = useAvx2();
    // Each row's passes depend on that row alone: eight rows at a time from imIn into imOut (a
    // window wider than the row takes the plain line).
    inPieces(height, kRowPiece, threads, [&](int y0, int y1, Scratch &scratch) {
#ifdef LMV_HAVE_AVX2_BLUR
        if (avx2 && box.r == 0) {
            for (int y = y0; y < y1; ++y)
                boxRowNarrowAvx2(imIn->image[y], imOut->image[y], width, box, passes, scratch.tmp, scratch.other);
            return;
        }
        if (avx2 && box.r < width) {
            for (int y = y0; y < y1; y += 8)
                boxRows8Avx2(imIn->image + y, imOut->image + y, std::min(8, y1 - y), width, box, passes, scratch.tmp,
                             scratch.other);
            return;
        }
#endif
        for (int y = y0; y < y1; ++y) {
            if (imOut != imIn)
                std::memcpy(imOut->image[y], imIn->image[y], static_cast<size_t>(imIn->linesize));
            for (int pass = 0; pass < passes; ++pass)
                boxLine(imOut->image[y], width, 4, boxRadius, scratch.tmp);
        }
    });
    const size_t rowStep = static_cast<size_t>(imOut->linesize);
    // Then each column's passes once every row is done: strips of columns swept from the top.
#ifdef LMV_HAVE_AVX2_BLUR
    if (avx2) {
        const size_t strip = stripWidth(box, height, passes, rowStep, threads);
        const int strips = static_cast<int>((rowStep + strip - 1) / strip);
        inPieces(strips, 1, threads, [&](int s0, int, Scratch &scratch) {
            const size_t from = static_cast<size_t>(s0) * strip;
            boxStripAvx2(imOut->image[0] + from, height, rowStep, std::min(strip, rowStep - from), box, passes,
                         scratch.tmp, scratch.acc, scratch.slots);
        });
        return imOut;
    }
#endif
    inPieces(width, kColumnPiece, threads, [&](int x0, int x1, Scratch &scratch) {
        for (int pass = 0; pass < passes; ++pass)
            boxColumns(imOut->image[0] + static_cast<size_t>(x0) * 4, height, rowStep, x1 - x0, boxRadius, scratch.tmp,
                       scratch.acc);
    });
    return imOut;
}

Imaging ImagingUnsharpMask(Imaging imOut, Imaging imIn, float radius, int percent, int threshold, int threads)
{
    if (!sameShape(imOut, imIn) || imOut == imIn)
        return nullptr;
    if (!ImagingGaussianBlur(imOut, imIn, radius, 3, threads))
        return nullptr;
    inPieces(imIn->ysize, kRowPiece, threads, [&](int y0, int y1, Scratch &) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t *in = imIn->image[y];
            uint8_t *out = imOut->image[y];
            for (int i = 0; i < imIn->linesize; ++i) {
                const int diff = in[i] - out[i];
                if (std::abs(diff) > threshold) {
                    const int v = in[i] + diff * percent / 100;
                    out[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                } else {
                    out[i] = in[i];
                }
            }
        }
    });
    return imOut;
}
