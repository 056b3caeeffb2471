// Gaussian blur as repeated box blurs of fractional radius, and the unsharp mask on top
// of it. Each pass rounds to 8 bits; all horizontal passes run before the vertical ones, rows
// and blocks of columns shared among the threads asked for.
#include "Imaging.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <thread>
#include <cstdlib>
#include <cstring>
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

#if defined(__x86_64__)
#define LMV_HAVE_AVX2_BLUR 1
// The same passes eight (vertical) or four (horizontal) samples at a time. Every step is the
// scalar integer arithmetic above, so the bytes are the same; only the instructions differ.
__attribute__((target("avx2"))) inline __m128i px(const uint8_t *q)
{
    int v;
    std::memcpy(&v, q, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(v));
}

__attribute__((target("avx2"))) inline __m256i load8(const uint8_t *q)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(q)));
}

__attribute__((target("avx2"))) void boxLineAvx2(uint8_t *line, int n, float radius, std::vector<uint8_t> &tmp)
{
    const int r = static_cast<int>(radius);
    const uint32_t ww = static_cast<uint32_t>((1 << 24) / (radius * 2 + 1));
    const uint32_t fw = ((1u << 24) - static_cast<uint32_t>(r * 2 + 1) * ww) / 2;
    const int pad = r + 1;
    tmp.resize(static_cast<size_t>(n + 2 * pad) * 4);
    uint8_t *t = tmp.data();
    for (int i = 0; i < pad; ++i) {
        std::memcpy(t + static_cast<size_t>(i) * 4, line, 4);
        std::memcpy(t + static_cast<size_t>(pad + n + i) * 4, line + static_cast<size_t>(n - 1) * 4, 4);
    }
    std::memcpy(t + static_cast<size_t>(pad) * 4, line, static_cast<size_t>(n) * 4);
    const uint8_t *p = t + static_cast<size_t>(pad) * 4;
    __m128i acc = _mm_setzero_si128();
    for (int k = -r; k <= r; ++k)
        acc = _mm_add_epi32(acc, px(p + 4 * k));
    const __m128i vww = _mm_set1_epi32(static_cast<int>(ww)), vfw = _mm_set1_epi32(static_cast<int>(fw));
    const __m128i half = _mm_set1_epi32(1 << 23);
    for (int x = 0; x < n; ++x) {
        const __m128i before = px(p + 4 * (x - r - 1)), after = px(p + 4 * (x + r + 1)), first = px(p + 4 * (x - r));
        __m128i v = _mm_add_epi32(_mm_mullo_epi32(acc, vww), _mm_mullo_epi32(_mm_add_epi32(before, after), vfw));
        v = _mm_srli_epi32(_mm_add_epi32(v, half), 24);
        v = _mm_packus_epi16(_mm_packus_epi32(v, v), v);
        const int out = _mm_cvtsi128_si32(v);
        std::memcpy(line + static_cast<size_t>(x) * 4, &out, 4);
        acc = _mm_sub_epi32(_mm_add_epi32(acc, after), first);
    }
}

// Every pass down a block of columns: the block is read from the image once, padded, and the
// passes go from one padded copy to the other, the last into the image. A pass's padding is its
// input's first and last rows repeated, as when each pass reads the image afresh; the image's
// rows lie a whole row apart, so reading and writing them once instead of once a pass saves most
// of the cache and page-table misses.
__attribute__((target("avx2"))) void boxColumnsAvx2(uint8_t *top, int n, size_t rowStep, int cols, float radius,
                                                    int passes, std::vector<uint8_t> &tmp,
                                                    std::vector<uint8_t> &other, std::vector<uint32_t> &acc)
{
    const int r = static_cast<int>(radius);
    const uint32_t ww = static_cast<uint32_t>((1 << 24) / (radius * 2 + 1));
    const uint32_t fw = ((1u << 24) - static_cast<uint32_t>(r * 2 + 1) * ww) / 2;
    const int pad = r + 1;
    const size_t width = static_cast<size_t>(cols) * 4;
    const size_t rows = static_cast<size_t>(n + 2 * pad);
    tmp.resize(rows * width);
    if (passes > 1)
        other.resize(rows * width);
    for (int i = -pad; i < n + pad; ++i) {
        const int src = i < 0 ? 0 : (i >= n ? n - 1 : i);
        std::memcpy(&tmp[static_cast<size_t>(i + pad) * width], top + static_cast<size_t>(src) * rowStep, width);
    }
    const size_t vectorEnd = width / 8 * 8;
    const __m256i vww = _mm256_set1_epi32(static_cast<int>(ww)), vfw = _mm256_set1_epi32(static_cast<int>(fw));
    const __m256i half = _mm256_set1_epi32(1 << 23);
    uint8_t *from = tmp.data(), *to = other.data();
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        const uint8_t *p = from + static_cast<size_t>(pad) * width;
        auto rowAt = [&](int i) { return p + static_cast<ptrdiff_t>(i) * static_cast<ptrdiff_t>(width); };
        acc.assign(width, 0);
        for (int k = -r; k <= r; ++k) {
            const uint8_t *row = rowAt(k);
            for (size_t i = 0; i < width; ++i)
                acc[i] += row[i];
        }
        for (int y = 0; y < n; ++y) {
            const uint8_t *before = rowAt(y - r - 1), *after = rowAt(y + r + 1), *first = rowAt(y - r);
            uint8_t *out = last ? top + static_cast<size_t>(y) * rowStep : to + static_cast<size_t>(y + pad) * width;
            size_t i = 0;
            for (; i < vectorEnd; i += 8) {
                __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&acc[i]));
                const __m256i b = load8(before + i), f = load8(after + i), s = load8(first + i);
                __m256i v =
                    _mm256_add_epi32(_mm256_mullo_epi32(a, vww), _mm256_mullo_epi32(_mm256_add_epi32(b, f), vfw));
                v = _mm256_srli_epi32(_mm256_add_epi32(v, half), 24);
                const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
                _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(packed, packed));
                a = _mm256_sub_epi32(_mm256_add_epi32(a, f), s);
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(&acc[i]), a);
            }
            for (; i < width; ++i) {
                const uint32_t edge = static_cast<uint32_t>(before[i]) + after[i];
                out[i] = static_cast<uint8_t>((acc[i] * ww + edge * fw + (1u << 23)) >> 24);
                acc[i] += after[i];
                acc[i] -= first[i];
            }
        }
        if (last)
            break;
        for (int i = 0; i < pad; ++i) {
            std::memcpy(to + static_cast<size_t>(i) * width, to + static_cast<size_t>(pad) * width, width);
            std::memcpy(to + static_cast<size_t>(pad + n + i) * width, to + static_cast<size_t>(pad + n - 1) * width,
                        width);
        }
        std::swap(from, to);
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

// A thread's working lines, kept from one piece to the next: a block of columns needs some
// hundred kilobytes, which the allocator would otherwise map and unmap again for every block.
struct Scratch {
    std::vector<uint8_t> tmp, other;
    std::vector<uint32_t> acc;
};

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
        Scratch scratch;
        for (int i = next++; i < pieces; i = next++)
            work(i * piece, std::min(count, (i + 1) * piece), scratch);
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(n - 1));
    for (int t = 1; t < n; ++t) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error &) {
            break;  // the pieces left are taken by the threads that did start
        }
    }
    run();
    for (std::thread &t : pool)
        t.join();
}

constexpr int kRowPiece = 32;     // rows a thread takes at a time
constexpr int kColumnPiece = 32;  // columns a vertical pass takes at a time (128 bytes a row)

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
    const float box = radius == 0.0f ? 0.0f : boxRadiusForGaussian(radius, passes);
    // Each row's passes depend on that row alone, so a row is copied and blurred in one go.
    const bool avx2 = useAvx2();
    inPieces(imIn->ysize, kRowPiece, threads, [&](int y0, int y1, Scratch &scratch) {
        std::vector<uint8_t> &tmp = scratch.tmp;
        for (int y = y0; y < y1; ++y) {
            if (imOut != imIn)
                std::memcpy(imOut->image[y], imIn->image[y], static_cast<size_t>(imIn->linesize));
            if (radius != 0.0f)
                for (int pass = 0; pass < passes; ++pass) {
#ifdef LMV_HAVE_AVX2_BLUR
                    if (avx2) {
                        boxLineAvx2(imOut->image[y], imOut->xsize, box, tmp);
                        continue;
                    }
#endif
                    boxLine(imOut->image[y], imOut->xsize, 4, box, tmp);
                }
        }
    });
    if (radius == 0.0f)
        return imOut;
    const size_t rowStep = static_cast<size_t>(imOut->linesize);
    // Then each column's passes, a block of columns at a time, once every row is done.
    inPieces(imOut->xsize, kColumnPiece, threads, [&](int x0, int x1, Scratch &scratch) {
        std::vector<uint8_t> &tmp = scratch.tmp, &other = scratch.other;
        std::vector<uint32_t> &acc = scratch.acc;
#ifdef LMV_HAVE_AVX2_BLUR
        if (avx2) {
            boxColumnsAvx2(imOut->image[0] + static_cast<size_t>(x0) * 4, imOut->ysize, rowStep, x1 - x0, box,
                           passes, tmp, other, acc);
            return;
        }
#endif
        for (int pass = 0; pass < passes; ++pass) {
            boxColumns(imOut->image[0] + static_cast<size_t>(x0) * 4, imOut->ysize, rowStep, x1 - x0, box, tmp,
                       acc);
        }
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
