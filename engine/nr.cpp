// Noise measurement and removal. Everything per pixel is integer or table driven; the tables
// and the dither sequence belong to one call, so strips of one image can be filtered at once.
#include "nr.h"
#include "UninitializedBuffer.h"
#include "WorkPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <strings.h>
#include <utility>
#include <vector>

#ifdef __AVX2__
#include <immintrin.h>
#endif

namespace {

inline int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int lumaOf(int r, int g, int b) { return (1224 * r + 2403 * g + 469 * b + 2048) >> 12; }
inline int cbOf(int r, int g, int b) { return (2048 * b - 691 * r - 1357 * g + 522240) >> 12; }
inline int crOf(int r, int g, int b) { return (2048 * r - 1713 * g - 335 * b + 522240) >> 12; }

inline uint8_t roundToByte(double v) {
    if (!(v > 0.0)) return 0;
    const double r = std::floor(v + 0.5);
    return r >= 255.0 ? 255 : static_cast<uint8_t>(r);
}

// The dither generator: a fixed linear congruential sequence, seeded per call, so that every
// call and every platform sees the same values.
struct DitherRandom {
    uint32_t state;
    explicit DitherRandom(uint32_t seed) : state(seed) {}
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

// Index of the first dither entry for the next transformed line; advances the running
// position, which restarts at a table value once it passes 32,767.
inline int ditherStart(int* position, const uint8_t* largeDither) {
    const int start = largeDither[*position & 0xffff];
    int next = *position + 1;
    if (next > 32767) next = largeDither[next & 0xffff];
    *position = next;
    return start;
}

// Mirror index i into 0..n-1 without repeating the edge sample.
inline int mirror(int i, int n) {
    if (n <= 1) return 0;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0) i += period;
    return i >= n ? period - i : i;
}

// Mirror index i into 0..n-1 repeating the edge sample.
inline int mirrorRepeat(int i, int n) {
    const int period = 2 * n;
    i %= period;
    if (i < 0) i += period;
    return i >= n ? period - 1 - i : i;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tables

uint8_t* MyNew(size_t size) { return new (std::nothrow) uint8_t[size ? size : 1]; }
void MyDelete(uint8_t* p) { delete[] p; }

void FillSqrtTable(uint8_t* table) {
    int root = 0;
    for (int i = 0; i < 10000; ++i) {
        while ((root + 1) * (root + 1) <= i) ++root;
        table[i] = static_cast<uint8_t>(root);
    }
}

void FillDirectionTable(uint8_t* table) {
    const double t = 0.41421356237309503;  // tan 22.5 degrees
    for (int row = 0; row < 512; ++row) {
        const int gy = row - 255;
        for (int col = 0; col < 512; ++col) {
            const int gx = col - 255;
            const double ax = std::abs(gx), ay = std::abs(gy);
            uint8_t cls;
            if (ax < t * ay)
                cls = 2;
            else if (ay < t * ax)
                cls = 0;
            else if (gx == 0 && gy == 0)
                cls = 0;
            else
                cls = (static_cast<long>(gx) * gy <= 0) ? 3 : 1;
            table[row * 512 + col] = cls;
        }
    }
}

NoiseTables* CreateNoiseTables() {
    NoiseTables* t = new (std::nothrow) NoiseTables;
    if (!t) return nullptr;
    FillSqrtTable(t->sqrtTable);
    FillDirectionTable(t->directionTable);
    for (int y = 0; y < 256; ++y) {
        for (int c = 0; c < 256; ++c) {
            t->rTable[y * 256 + c] = static_cast<uint8_t>(
                clampInt(y + static_cast<int>(1.4022 * (c - 127) + 0.5), 0, 255));
            t->bTable[y * 256 + c] = static_cast<uint8_t>(
                clampInt(y + static_cast<int>(1.7708 * (c - 127) + 0.5), 0, 255));
        }
    }
    for (int cb = 0; cb < 256; ++cb)
        for (int cr = 0; cr < 256; ++cr)
            t->greenOffset[cb * 256 + cr] = static_cast<int16_t>(clampInt(
                static_cast<int>(0.3456 * (cb - 127) + 0.7145 * (cr - 127) + 0.5), -256, 256));
    for (int i = 0; i < 512; ++i) t->clampTable[i] = static_cast<uint8_t>(clampInt(i - 128, 0, 255));
    DitherRandom rnd(1);
    for (int i = 0; i < 65536; ++i) {
        t->smallDither[i] = static_cast<uint8_t>(rnd.next() & 15);
        t->largeDither[i] = static_cast<uint8_t>(rnd.next() & 31);
    }
    return t;
}

void ReleaseNoiseTables(NoiseTables* tables) { delete tables; }

const NoiseTables& SharedNoiseTables() {
    // Built once: every table is a pure function of nothing, and no caller writes to them.
    // Owned, so the tables go when the library is unloaded (a plain pointer would be lost with it).
    static const std::unique_ptr<NoiseTables, void (*)(NoiseTables*)> shared = [] {
        NoiseTables* t = CreateNoiseTables();
        if (!t) throw std::bad_alloc();
        return std::unique_ptr<NoiseTables, void (*)(NoiseTables*)>(t, &ReleaseNoiseTables);
    }();
    return *shared;
}

// ---------------------------------------------------------------------------------------------
// Gradient and signal measures

static void gradientsPlain(uint8_t* module, uint8_t* direction,
                                         const uint8_t* image, int width, int height, int stride,
                                         const uint8_t* sqrtTable,
                                         const uint8_t* directionTable) {
    if (width <= 0 || height <= 0) return;
    // Each row is smoothed across once and kept while the rows above and below it need it.
    std::vector<int> v(width), gx(width), gy(width), smoothed(3 * static_cast<size_t>(width));
    int cachedRow[3] = {-1, -1, -1};
    auto smoothRow = [&](int row) -> const int* {
        int* out = smoothed.data() + static_cast<size_t>(row % 3) * width;
        if (cachedRow[row % 3] == row) return out;
        const uint8_t* in = image + static_cast<size_t>(row) * stride;
        if (width == 1) {
            out[0] = 4 * in[0];
        } else {
            out[0] = in[0] + 2 * in[0] + in[1];
            for (int x = 1; x < width - 1; ++x) out[x] = in[x - 1] + 2 * in[x] + in[x + 1];
            out[width - 1] = in[width - 2] + 2 * in[width - 1] + in[width - 1];
        }
        cachedRow[row % 3] = row;
        return out;
    };
    for (int y = 0; y < height; ++y) {
        const int ym = y > 0 ? y - 1 : y, yp = y < height - 1 ? y + 1 : y;
        const uint8_t* rm = image + static_cast<size_t>(ym) * stride;
        const uint8_t* rc = image + static_cast<size_t>(y) * stride;
        const uint8_t* rp = image + static_cast<size_t>(yp) * stride;
        for (int x = 0; x < width; ++x) v[x] = rm[x] + 2 * rc[x] + rp[x];
        // ym, y and yp fall in distinct slots (or are the same row), so neither row evicts the other.
        const int* hUp = smoothRow(ym);
        const int* hDown = smoothRow(yp);
        if (width == 1) {
            gx[0] = 0;
        } else {
            gx[0] = (v[1] - v[0]) / 4;
            for (int x = 1; x < width - 1; ++x) gx[x] = (v[x + 1] - v[x - 1]) / 4;
            gx[width - 1] = (v[width - 1] - v[width - 2]) / 4;
        }
        for (int x = 0; x < width; ++x) gy[x] = (hDown[x] - hUp[x]) / 4;
        uint8_t* mo = module + static_cast<size_t>(y) * width;
        uint8_t* di = direction + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int a = gx[x], b = gy[x];
            mo[x] = sqrtTable[std::min(a * a + b * b, 9999)];
            di[x] = directionTable[a + 512 * b];
        }
    }
}

#ifdef __AVX2__
namespace {

inline __m256i bytes16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// (in[x - 1] + 2 in[x] + in[x + 1]) for 16 pixels.
inline __m256i across16(const uint8_t* row, int x) {
    const __m256i c = bytes16(row + x);
    return _mm256_add_epi16(_mm256_add_epi16(bytes16(row + x - 1), bytes16(row + x + 1)), _mm256_add_epi16(c, c));
}

// Integer division by 4 rounding toward zero, as C++'s `/ 4`.
inline __m256i quarter16(__m256i d) {
    return _mm256_srai_epi16(_mm256_add_epi16(d, _mm256_and_si256(_mm256_srai_epi16(d, 15), _mm256_set1_epi16(3))), 2);
}

// floor(sqrt(n)) of 8 values up to 9,999, exact: the float root corrected by one either way.
inline __m256i rootOf8(__m256i n) {
    __m256i r = _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(n)));
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i up = _mm256_add_epi32(r, one);
    r = _mm256_sub_epi32(r, _mm256_cmpgt_epi32(_mm256_add_epi32(n, one), _mm256_mullo_epi32(up, up)));  // (r+1)^2 <= n
    return _mm256_add_epi32(r, _mm256_cmpgt_epi32(_mm256_mullo_epi32(r, r), n));                          // r^2 > n
}

// 16 words (each 0..255) to 16 bytes in order.
inline void storeBytes16(uint8_t* out, __m256i words) {
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

// The module and direction class of the interior pixels x = 1 .. of row `mid` (rows up and down
// clamped by the caller), 16 at a time, exactly as the square-root and direction tables give
// them: the class is 2 where |gx| < tan(22.5 deg) |gy|, 0 where |gy| < tan(22.5 deg) |gx| or
// both are 0, else 3 where the signs differ and 1 where they agree. floor(255 tan(22.5 deg) ...)
// in 16-bit fixed point (27146 / 65536) matches the double products for every |g| <= 255.
template <bool Octants>
int gradientsRow16(const uint8_t* up, const uint8_t* mid, const uint8_t* down, uint8_t* mo, uint8_t* di,
                   int width) {
    int x = 1;
    const __m256i tan16 = _mm256_set1_epi16(27146), zero = _mm256_setzero_si256();
    const __m256i limit = _mm256_set1_epi32(9999);
    for (; x + 17 <= width; x += 16) {
        auto vertical = [&](int at) {
            const __m256i c = bytes16(mid + at);
            return _mm256_add_epi16(_mm256_add_epi16(bytes16(up + at), bytes16(down + at)), _mm256_add_epi16(c, c));
        };
        const __m256i gx = quarter16(_mm256_sub_epi16(vertical(x + 1), vertical(x - 1)));
        const __m256i gy = quarter16(_mm256_sub_epi16(across16(down, x), across16(up, x)));
        const __m256i lo = _mm256_unpacklo_epi16(gx, gy), hi = _mm256_unpackhi_epi16(gx, gy);
        const __m256i rootLo = rootOf8(_mm256_min_epi32(_mm256_madd_epi16(lo, lo), limit));
        const __m256i rootHi = rootOf8(_mm256_min_epi32(_mm256_madd_epi16(hi, hi), limit));
        storeBytes16(mo + x, _mm256_packs_epi32(rootLo, rootHi));

        if (Octants) {
            // dx > 0, dy > 0: 1 where dy > dx else 0; dx <= 0, dy > 0: 2 where dy > -dx else 3;
            // both <= 0: 5 where dy < dx else 4; dx > 0, dy <= 0: 6 where dy < -dx else 7.
            const __m256i right = _mm256_cmpgt_epi16(gx, zero), above = _mm256_cmpgt_epi16(gy, zero);
            const __m256i minusGx = _mm256_sub_epi16(zero, gx);
            const __m256i one = _mm256_set1_epi16(1);
            const __m256i upRight = _mm256_sub_epi16(zero, _mm256_cmpgt_epi16(gy, gx));                 // 1 or 0
            const __m256i upLeft = _mm256_sub_epi16(_mm256_set1_epi16(3), _mm256_and_si256(_mm256_cmpgt_epi16(gy, minusGx), one));
            const __m256i downLeft = _mm256_add_epi16(_mm256_set1_epi16(4), _mm256_and_si256(_mm256_cmpgt_epi16(gx, gy), one));
            const __m256i downRight = _mm256_sub_epi16(_mm256_set1_epi16(7), _mm256_and_si256(_mm256_cmpgt_epi16(minusGx, gy), one));
            const __m256i upper = _mm256_blendv_epi8(upLeft, upRight, right);
            const __m256i lower = _mm256_blendv_epi8(downLeft, downRight, right);
            storeBytes16(di + x, _mm256_blendv_epi8(lower, upper, above));
            continue;
        }
        const __m256i ax = _mm256_abs_epi16(gx), ay = _mm256_abs_epi16(gy);
        // ax < t ay  <=>  ay > 0 and ax <= floor(t ay); likewise with the roles swapped.
        const __m256i steep = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi16(ax, _mm256_mulhi_epu16(ay, tan16)),
                                                                  _mm256_cmpeq_epi16(ay, zero)),
                                                  _mm256_set1_epi16(-1));
        const __m256i flat = _mm256_andnot_si256(_mm256_or_si256(_mm256_cmpgt_epi16(ay, _mm256_mulhi_epu16(ax, tan16)),
                                                                 _mm256_cmpeq_epi16(ax, zero)),
                                                 _mm256_set1_epi16(-1));
        const __m256i bothZero = _mm256_and_si256(_mm256_cmpeq_epi16(ax, zero), _mm256_cmpeq_epi16(ay, zero));
        const __m256i oppositeSigns = _mm256_cmpgt_epi16(zero, _mm256_xor_si256(gx, gy));
        __m256i cls = _mm256_blendv_epi8(_mm256_set1_epi16(1), _mm256_set1_epi16(3), oppositeSigns);
        cls = _mm256_andnot_si256(_mm256_or_si256(flat, bothZero), cls);
        cls = _mm256_blendv_epi8(cls, _mm256_set1_epi16(2), steep);
        storeBytes16(di + x, cls);
    }
    return x;
}

}  // namespace
#endif

void CalcModuleAndOrientationOfGradients(uint8_t* module, uint8_t* direction,
                                         const uint8_t* image, int width, int height, int stride,
                                         const uint8_t* sqrtTable,
                                         const uint8_t* directionTable) {
    if (width <= 0 || height <= 0) return;
#ifdef __AVX2__
    // The vector rows compute what the shared tables hold; other tables go the table way.
    const NoiseTables* shared = nullptr;
    try {
        shared = &SharedNoiseTables();
    } catch (const std::bad_alloc&) {
    }
    if (shared && width >= 34 && sqrtTable == shared->sqrtTable && directionTable == shared->directionCentre()) {
        auto across = [&](const uint8_t* in, int x) {
            if (x == 0) return in[0] + 2 * in[0] + in[1];
            if (x == width - 1) return in[width - 2] + 2 * in[width - 1] + in[width - 1];
            return in[x - 1] + 2 * in[x] + in[x + 1];
        };
        for (int y = 0; y < height; ++y) {
            const uint8_t* rm = image + static_cast<size_t>(y > 0 ? y - 1 : y) * stride;
            const uint8_t* rc = image + static_cast<size_t>(y) * stride;
            const uint8_t* rp = image + static_cast<size_t>(y < height - 1 ? y + 1 : y) * stride;
            uint8_t* mo = module + static_cast<size_t>(y) * width;
            uint8_t* di = direction + static_cast<size_t>(y) * width;
            auto v = [&](int x) { return rm[x] + 2 * rc[x] + rp[x]; };
            auto pixel = [&](int x) {
                const int a = x == 0 ? (v(1) - v(0)) / 4
                                     : x == width - 1 ? (v(width - 1) - v(width - 2)) / 4 : (v(x + 1) - v(x - 1)) / 4;
                const int b = (across(rp, x) - across(rm, x)) / 4;
                mo[x] = sqrtTable[std::min(a * a + b * b, 9999)];
                di[x] = directionTable[a + 512 * b];
            };
            pixel(0);
            int x = gradientsRow16<false>(rm, rc, rp, mo, di, width);
            for (; x < width; ++x) pixel(x);
        }
        return;
    }
#endif
    gradientsPlain(module, direction, image, width, height, stride, sqrtTable, directionTable);
}

namespace {

// The module and class of one row from the image rows up, mid and down (clamped by the caller),
// as gradientsPlain gives them; `vector` where the tables are the shared ones.
void gradientRow(const uint8_t* rm, const uint8_t* rc, const uint8_t* rp, uint8_t* mo, uint8_t* di, int width,
                 const uint8_t* sqrtTable, const uint8_t* directionTable, bool vector) {
    auto put = [&](int x, int a, int b) {
        mo[x] = sqrtTable[std::min(a * a + b * b, 9999)];
        di[x] = directionTable[a + 512 * b];
    };
    if (width == 1) {
        put(0, 0, (4 * rp[0] - 4 * rm[0]) / 4);
        return;
    }
    auto v = [&](int x) { return rm[x] + 2 * rc[x] + rp[x]; };
    auto across = [&](const uint8_t* in, int x) { return in[x - 1] + 2 * in[x] + in[x + 1]; };
    put(0, (v(1) - v(0)) / 4, ((3 * rp[0] + rp[1]) - (3 * rm[0] + rm[1])) / 4);
    int x = 1;
#ifdef __AVX2__
    if (vector && width >= 34) x = gradientsRow16<false>(rm, rc, rp, mo, di, width);
#else
    (void)vector;
#endif
    for (; x < width - 1; ++x) put(x, (v(x + 1) - v(x - 1)) / 4, (across(rp, x) - across(rm, x)) / 4);
    const int l = width - 1;
    put(l, (v(l) - v(l - 1)) / 4, ((rp[l - 1] + 3 * rp[l]) - (rm[l - 1] + 3 * rm[l])) / 4);
}

}  // namespace

void FillOctantTable(uint8_t* table) {
    for (int dy = -255; dy <= 256; ++dy)
        for (int dx = -255; dx <= 256; ++dx) {
            uint8_t o;
            if (dx > 0 && dy > 0)
                o = dy > dx ? 1 : 0;
            else if (dx <= 0 && dy > 0)
                o = dy > -dx ? 2 : 3;
            else if (dx <= 0 && dy <= 0)
                o = -dy > -dx ? 5 : 4;
            else
                o = -dy > dx ? 6 : 7;
            table[static_cast<size_t>(dy + 255) * 512 + static_cast<size_t>(dx + 255)] = o;
        }
}

const uint8_t* SharedOctantCentre() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(512 * 512);
        FillOctantTable(t.data());
        return t;
    }();
    return table.data() + 255 * 512 + 255;
}

void CalcModuleAndOctantOfGradients(uint8_t* module, uint8_t* octant, const uint8_t* image, int width, int height,
                                    int stride, const uint8_t* sqrtTable, const uint8_t* octantCentre) {
    if (width <= 0 || height <= 0) return;
#ifdef __AVX2__
    const NoiseTables* shared = nullptr;
    try {
        shared = &SharedNoiseTables();
    } catch (const std::bad_alloc&) {
    }
    if (shared && width >= 34 && sqrtTable == shared->sqrtTable && octantCentre == SharedOctantCentre()) {
        for (int y = 0; y < height; ++y) {
            const uint8_t* rm = image + static_cast<size_t>(y > 0 ? y - 1 : y) * stride;
            const uint8_t* rc = image + static_cast<size_t>(y) * stride;
            const uint8_t* rp = image + static_cast<size_t>(y < height - 1 ? y + 1 : y) * stride;
            uint8_t* mo = module + static_cast<size_t>(y) * width;
            uint8_t* di = octant + static_cast<size_t>(y) * width;
            const int x = gradientsRow16<true>(rm, rc, rp, mo, di, width);
            // The first pixel and those the vectors left, from the tables over the same rows.
            auto plainRow = [&](int from, int to) {
                for (int px = from; px < to; ++px) {
                    auto v = [&](int c) { return rm[c] + 2 * rc[c] + rp[c]; };
                    auto across = [&](const uint8_t* in) {
                        if (px == 0) return in[0] + 2 * in[0] + in[1];
                        if (px == width - 1) return in[width - 2] + 2 * in[width - 1] + in[width - 1];
                        return in[px - 1] + 2 * in[px] + in[px + 1];
                    };
                    const int a = px == 0 ? (v(1) - v(0)) / 4
                                          : px == width - 1 ? (v(width - 1) - v(width - 2)) / 4 : (v(px + 1) - v(px - 1)) / 4;
                    const int b = (across(rp) - across(rm)) / 4;
                    mo[px] = sqrtTable[std::min(a * a + b * b, 9999)];
                    di[px] = octantCentre[a + 512 * b];
                }
            };
            plainRow(0, 1);
            plainRow(x, width);
        }
        return;
    }
#endif
    gradientsPlain(module, octant, image, width, height, stride, sqrtTable, octantCentre);
}

#ifdef __AVX2__
namespace {

// How many of the nine window bytes at x - 1, x, x + 1 of the three rows reach thr, 32 pixels at once.
inline __m256i strongAround32(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int x, __m256i thr) {
    __m256i n = _mm256_setzero_si256();
    for (const uint8_t* row : {up, mid, down})
        for (int dx = -1; dx <= 1; ++dx) {
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + dx));
            n = _mm256_sub_epi8(n, _mm256_cmpeq_epi8(_mm256_max_epu8(m, thr), m));
        }
    return n;
}

inline __m256i times11(__m256i v) {  // v <= 9
    const __m256i v2 = _mm256_add_epi8(v, v), v4 = _mm256_add_epi8(v2, v2), v8 = _mm256_add_epi8(v4, v4);
    return _mm256_add_epi8(_mm256_add_epi8(v8, v2), v);
}

// The pixels 1 .. of a row whose whole window lies inside it, 32 at a time; the first x left.
int probSignalRow32(const uint8_t* mu, const uint8_t* mc, const uint8_t* md, const uint8_t* du,
                    const uint8_t* dc, const uint8_t* dd, const uint8_t* thrRow, uint8_t* sp,
                    uint8_t* dp, uint8_t* out, int width) {
    int x = 1;
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 33 <= width; x += 32) {
        const __m256i thr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(thrRow + x));
        const __m256i strong = strongAround32(mu, mc, md, x, thr);
        __m256i count[4] = {zero, zero, zero, zero};
        for (const uint8_t* row : {du, dc, dd})
            for (int dx = -1; dx <= 1; ++dx) {
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + dx));
                for (int c = 0; c < 4; ++c)
                    count[c] = _mm256_sub_epi8(count[c], _mm256_cmpeq_epi8(d, _mm256_set1_epi8(static_cast<char>(c))));
            }
        __m256i best = zero, bestCount = count[0];
        for (int c = 1; c < 4; ++c) {
            const __m256i atLeast = _mm256_cmpeq_epi8(_mm256_max_epu8(count[c], bestCount), count[c]);
            best = _mm256_blendv_epi8(best, _mm256_set1_epi8(static_cast<char>(c)), atLeast);
            bestCount = _mm256_max_epu8(bestCount, count[c]);
        }
        const __m256i flat = _mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mc + x)), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sp + x), _mm256_andnot_si256(flat, times11(strong)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + x), _mm256_andnot_si256(flat, times11(bestCount)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_blendv_epi8(best, _mm256_set1_epi8(4), flat));
    }
    return x;
}

int probWeakSignalRow32(const uint8_t* mu, const uint8_t* mc, const uint8_t* md, const uint8_t* thrRow,
                        uint8_t* out, int width) {
    int x = 1;
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 33 <= width; x += 32) {
        const __m256i thr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(thrRow + x));
        const __m256i flat = _mm256_cmpeq_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mc + x)), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_andnot_si256(flat, times11(strongAround32(mu, mc, md, x, thr))));
    }
    return x;
}

}  // namespace
#endif

namespace {

// The four direction counts of a 3 x 3 window packed in one word, a byte each (a count is at
// most 9); directions above 3 count in none of them.
constexpr uint32_t kDirectionBit[5] = {1u, 1u << 8, 1u << 16, 1u << 24, 0u};
inline uint32_t directionBit(int d) { return kDirectionBit[std::min(d, 4)]; }

// How many of the 3 x 3 neighbours of x in the rows up, mid and down reach thr (the window's
// columns clamped to the row).
inline int strongAround(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int xl, int x, int xr,
                        int thr) {
    return (up[xl] >= thr) + (up[x] >= thr) + (up[xr] >= thr) + (mid[xl] >= thr) + (mid[x] >= thr) +
           (mid[xr] >= thr) + (down[xl] >= thr) + (down[x] >= thr) + (down[xr] >= thr);
}

}  // namespace

namespace {

// The strong and direction probabilities and the dominant class (4 where the module is 0) of
// one row, from the module and class rows up, mid and down (clamped by the caller).
void probSignalRow(const uint8_t* mu, const uint8_t* mc, const uint8_t* md, const uint8_t* du, const uint8_t* dc,
                   const uint8_t* dd, const uint8_t* thrRow, uint8_t* sp, uint8_t* dp, uint8_t* out, int width) {
    auto pixel = [&](int x) {
        if (mc[x] == 0) {
            sp[x] = 0;
            dp[x] = 0;
            out[x] = 4;
            return;
        }
        const int xl = x > 0 ? x - 1 : 0, xr = x < width - 1 ? x + 1 : width - 1;
        const int strong = strongAround(mu, mc, md, xl, x, xr, thrRow[x]);
        uint32_t counts = 0;
        for (const uint8_t* row : {du, dc, dd})
            counts += directionBit(row[xl]) + directionBit(row[x]) + directionBit(row[xr]);
        int best = 0, bestCount = static_cast<int>(counts & 0xff);
        for (int c = 1; c < 4; ++c) {
            const int n = static_cast<int>((counts >> (8 * c)) & 0xff);
            if (n >= bestCount) {
                best = c;
                bestCount = n;
            }
        }
        sp[x] = static_cast<uint8_t>(11 * strong);
        dp[x] = static_cast<uint8_t>(11 * bestCount);
        out[x] = static_cast<uint8_t>(best);
    };
    pixel(0);
    int x = 1;
#ifdef __AVX2__
    x = probSignalRow32(mu, mc, md, du, dc, dd, thrRow, sp, dp, out, width);
#endif
    for (; x < width; ++x) pixel(x);
}

void probWeakSignalRow(const uint8_t* mu, const uint8_t* mc, const uint8_t* md, const uint8_t* thrRow, uint8_t* out,
                       int width) {
    auto pixel = [&](int x) {
        if (mc[x] == 0) {
            out[x] = 0;
            return;
        }
        const int xl = x > 0 ? x - 1 : 0, xr = x < width - 1 ? x + 1 : width - 1;
        out[x] = static_cast<uint8_t>(11 * strongAround(mu, mc, md, xl, x, xr, thrRow[x]));
    };
    pixel(0);
    int x = 1;
#ifdef __AVX2__
    x = probWeakSignalRow32(mu, mc, md, thrRow, out, width);
#endif
    for (; x < width; ++x) pixel(x);
}

}  // namespace

void CalcProbSignal(uint8_t* strongProbability, uint8_t* directionProbability,
                    const uint8_t* module, uint8_t* direction, int width, int height, int stride,
                    const uint8_t* threshold) {
    if (width <= 0 || height <= 0) return;
    // The dominant directions are written back two rows late, once no window reads the old row.
    ScratchBytes dominant(2 * static_cast<size_t>(width));
    auto writeBack = [&](int y) {
        std::memcpy(direction + static_cast<size_t>(y) * stride,
                    dominant.data() + static_cast<size_t>(y & 1) * width, width);
    };
    for (int y = 0; y < height; ++y) {
        const size_t ru = static_cast<size_t>(std::max(y - 1, 0)) * stride;
        const size_t rc = static_cast<size_t>(y) * stride;
        const size_t rd = static_cast<size_t>(std::min(y + 1, height - 1)) * stride;
        probSignalRow(module + ru, module + rc, module + rd, direction + ru, direction + rc, direction + rd,
                      threshold + rc, strongProbability + rc, directionProbability + rc,
                      dominant.data() + static_cast<size_t>(y & 1) * width, width);
        if (y >= 1) writeBack(y - 1);
    }
    writeBack(height - 1);
}

void CalcProbWeakSignal(uint8_t* probability, const uint8_t* module, int width, int height,
                        int stride, const uint8_t* threshold) {
    if (width <= 0) return;
    for (int y = 0; y < height; ++y) {
        const size_t rc = static_cast<size_t>(y) * stride;
        probWeakSignalRow(module + static_cast<size_t>(std::max(y - 1, 0)) * stride, module + rc,
                          module + static_cast<size_t>(std::min(y + 1, height - 1)) * stride, threshold + rc,
                          probability + rc, width);
    }
}

// ---------------------------------------------------------------------------------------------
// Pyramid transforms

void ExpandDataByteAligned(uint8_t* work, const uint8_t* line, int length, bool halfSample) {
    std::memcpy(work + 4, line, length);
    for (int k = 1; k <= 4; ++k) {
        work[4 - k] = line[mirror(-k, length)];
        const int right = length - 1 + k;
        work[4 + right] = line[halfSample ? mirrorRepeat(right, length) : mirror(right, length)];
    }
}

namespace {

// Transform1DByte reading the line from `in` (which may be `line`) and writing its half to `line`.
void transformLine(const uint8_t* in, uint8_t* line, uint8_t* work, int length, int* position,
                   const uint8_t* largeDither) {
    ExpandDataByteAligned(work, in, length, false);
    const uint8_t* x = work + 4;
    const int start = ditherStart(position, largeDither);
    int j = 0;
#ifdef __AVX2__
    // 16 outputs at a time while their dither entries lie in one run of the table.
    const __m256i low = _mm256_set1_epi16(0xff);
    for (; j + 16 <= length / 2 && start + j + 16 <= 0x10000; j += 16) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * j - 2));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * j));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 2 * j + 2));
        const __m256i odd = _mm256_add_epi16(_mm256_srli_epi16(v0, 8), _mm256_srli_epi16(v1, 8));
        const __m256i centre = _mm256_and_si256(v1, low);
        __m256i sum = _mm256_add_epi16(_mm256_and_si256(v0, low), _mm256_and_si256(v2, low));
        sum = _mm256_add_epi16(sum, _mm256_slli_epi16(odd, 3));
        sum = _mm256_add_epi16(sum, _mm256_sub_epi16(_mm256_slli_epi16(centre, 4), _mm256_add_epi16(centre, centre)));
        sum = _mm256_add_epi16(sum, bytes16(largeDither + start + j));
        storeBytes16(line + j, _mm256_srli_epi16(sum, 5));
    }
#endif
    for (; j < length / 2; ++j) {
        const int d = largeDither[(start + j) & 0xffff];
        line[j] = static_cast<uint8_t>((x[2 * j - 2] + 8 * x[2 * j - 1] + 14 * x[2 * j] +
                                        8 * x[2 * j + 1] + x[2 * j + 2] + d) >> 5);
    }
}

// Invert1DByte reading the half line from `in` (which may be `line`) and writing the whole to `line`.
void invertLine(const uint8_t* in, uint8_t* line, uint8_t* work, int length, int* position,
                const uint8_t* smallDither, const uint8_t* largeDither) {
    const int half = length / 2;
    ExpandDataByteAligned(work, in, half, true);
    const uint8_t* y = work + 4;
    const int start = ditherStart(position, largeDither);
    int j = 0;
#ifdef __AVX2__
    // 16 pairs of outputs at a time while their dither entries lie in one run of the table.
    const __m256i low = _mm256_set1_epi16(0xff);
    for (; j + 16 <= half && start + 2 * j + 32 <= 0x10000; j += 16) {
        const __m256i a = bytes16(y + j - 1), b = bytes16(y + j), c = bytes16(y + j + 1);
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(smallDither + start + 2 * j));
        const __m256i even = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(a, c), _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(b, 4),
                                                                                       _mm256_add_epi16(b, b)),
                                                                      _mm256_and_si256(d, low))),
            4);
        const __m256i odd = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(b, c), 3), _mm256_srli_epi16(d, 8)), 4);
        // Words of (even, odd) byte pairs are the outputs in order, once the halves are in place.
        const __m256i pairs = _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + 2 * j), pairs);
    }
#endif
    for (; j < half; ++j) {
        const int d0 = smallDither[(start + 2 * j) & 0xffff];
        const int d1 = smallDither[(start + 2 * j + 1) & 0xffff];
        line[2 * j] = static_cast<uint8_t>((y[j - 1] + 14 * y[j] + y[j + 1] + d0) >> 4);
        line[2 * j + 1] = static_cast<uint8_t>((8 * y[j] + 8 * y[j + 1] + d1) >> 4);
    }
}

}  // namespace

void Transform1DByte(uint8_t* line, uint8_t* work, int length, int* position, const uint8_t* largeDither) {
    transformLine(line, line, work, length, position, largeDither);
}

void Invert1DByte(uint8_t* line, uint8_t* work, int length, int* position, const uint8_t* smallDither,
                  const uint8_t* largeDither) {
    invertLine(line, line, work, length, position, smallDither, largeDither);
}

void Transform2DByte(uint8_t* image, int width, int height, int* position,
                     const uint8_t* largeDither) {
    const int longest = std::max(width, height);
    std::vector<uint8_t> line(longest + 8), work(longest + 16);
    const int hw = width / 2;
    for (int y = 0; y < height; ++y) {
        std::memcpy(line.data(), image + static_cast<size_t>(y) * width, width);
        Transform1DByte(line.data(), work.data(), width, position, largeDither);
        std::memcpy(image + static_cast<size_t>(y) * hw, line.data(), hw);
    }
    for (int x = 0; x < hw; ++x) {
        for (int y = 0; y < height; ++y) line[y] = image[static_cast<size_t>(y) * hw + x];
        Transform1DByte(line.data(), work.data(), height, position, largeDither);
        for (int y = 0; y < height / 2; ++y) image[static_cast<size_t>(y) * hw + x] = line[y];
    }
}

void Invert2DByte(uint8_t* image, int width, int height, int* position,
                  const uint8_t* smallDither, const uint8_t* largeDither) {
    const int longest = std::max(width, height);
    std::vector<uint8_t> line(longest + 8), work(longest + 16);
    const int hw = width / 2, hh = height / 2;
    // Columns first: each column keeps to its own positions of the (width/2)-wide layout.
    for (int x = 0; x < hw; ++x) {
        for (int y = 0; y < hh; ++y) line[y] = image[static_cast<size_t>(y) * hw + x];
        Invert1DByte(line.data(), work.data(), height, position, smallDither, largeDither);
        for (int y = 0; y < height; ++y) image[static_cast<size_t>(y) * hw + x] = line[y];
    }
    // Rows bottom up, so that no row overwrites a row still to be read.
    for (int y = height - 1; y >= 0; --y) {
        std::memcpy(line.data(), image + static_cast<size_t>(y) * hw, hw);
        Invert1DByte(line.data(), work.data(), width, position, smallDither, largeDither);
        std::memcpy(image + static_cast<size_t>(y) * width, line.data(), width);
    }
}

// ---------------------------------------------------------------------------------------------
// Detection

double BlockSigma(const uint8_t* block, int size) {
    const int n = size * size;
    if (n <= 0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += block[i];
    const double mean = sum / n;
    double ss = 0.0;
    for (int i = 0; i < n; ++i) ss += (block[i] - mean) * (block[i] - mean);
    return std::sqrt(ss / n);
}

void BlendPieceSeam(uint8_t* plane, const uint8_t* kept, int width) {
    for (int r = 0; r < 11; ++r)
        for (int x = 0; x < width; ++x) {
            uint8_t& cur = plane[static_cast<size_t>(r) * width + x];
            const int old = kept[static_cast<size_t>(r) * width + x];
            cur = static_cast<uint8_t>((cur * r + old * (11 - r) + 5) / 11);
        }
}

void NoiseBlockShares(int sensitivity, double* strongShare, double* directionShare) {
    *strongShare = (60 - 2 * sensitivity) / 100.0;
    *directionShare = sensitivity == 4 ? 0.35 : sensitivity == 5 ? 0.37 : (30 + sensitivity) / 100.0;
}

bool IsNoiseOrSignalBlock(int size, int directions, double& strongShare, double& directionShare,
                          double& strongShareOut, double& directionShareOut,
                          const uint8_t* module, const uint8_t* direction, int stride, int x,
                          int y, double a, double sigma, double c, double d, double reserved,
                          double e, double f, bool& flatWithDirection) {
    const int strongLimit = static_cast<int>(std::floor(a * sigma + 0.5));
    int counted = 0, strong = 0;
    int perClass[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const int classes = clampInt(directions, 1, 8);
#ifdef __AVX2__
    if (size % 32 == 0 && classes == 4) {
        // 32 pixels a step: counts of set bits of the byte masks.
        const __m256i zero = _mm256_setzero_si256();
        const __m256i limit = _mm256_set1_epi8(static_cast<char>(clampInt(strongLimit, 0, 255)));
        const bool noneStrong = strongLimit > 255;
        for (int row = 0; row < size; ++row) {
            const size_t base = static_cast<size_t>(y + row) * stride + x;
            for (int col = 0; col < size; col += 32) {
                const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(module + base + col));
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(direction + base + col));
                const unsigned nonzero = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(m, zero)));
                counted += __builtin_popcount(nonzero);
                if (!noneStrong)
                    strong += __builtin_popcount(
                        nonzero & static_cast<unsigned>(_mm256_movemask_epi8(
                                      _mm256_cmpeq_epi8(_mm256_max_epu8(m, limit), m))));
                for (int c = 0; c < 4; ++c)
                    perClass[c] += __builtin_popcount(
                        nonzero & static_cast<unsigned>(_mm256_movemask_epi8(
                                      _mm256_cmpeq_epi8(d, _mm256_set1_epi8(static_cast<char>(c))))));
            }
        }
    } else
#endif
    for (int row = 0; row < size; ++row) {
        const size_t base = static_cast<size_t>(y + row) * stride + x;
        const uint8_t* m = module + base;
        const uint8_t* d = direction + base;
        for (int col = 0; col < size; ++col) {
            const int nonzero = m[col] != 0;
            counted += nonzero;
            strong += nonzero & (m[col] >= strongLimit);
            // Pixels without a gradient and classes beyond the last go to a slot that is not read.
            const int cls = d[col];
            perClass[nonzero && cls < classes ? cls : 8] += 1;
        }
    }
    strongShare = directionShare = 0.0;
    if (counted > 0) {
        strongShare = static_cast<double>(strong) / counted;
        directionShare = static_cast<double>(*std::max_element(perClass, perClass + classes)) / counted;
    }
    strongShareOut = strongShare;
    directionShareOut = directionShare;
    flatWithDirection = strongShare <= e && directionShare >= f;
    return strongShare > c && directionShare < d;
}

int TestNoiseBlock(const uint8_t* block, int size, double k, double minProbability,
                   double sigma, const uint8_t* sqrtTable, const uint8_t* directionTable) {
    const size_t n = static_cast<size_t>(size) * size;
    std::vector<uint8_t> threshold(n, roundToByte(k * sigma)), module(n), direction(n),
        strong(n), dir(n);
    CalcModuleAndOrientationOfGradients(module.data(), direction.data(), block, size, size, size,
                                        sqrtTable, directionTable);
    CalcProbSignal(strong.data(), dir.data(), module.data(), direction.data(), size, size, size,
                   threshold.data());
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) mean += block[i];
    mean /= static_cast<double>(n);
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        const double prob = strong[i] * dir[i] / 10000.0;
        if (prob >= minProbability || std::fabs(block[i] - mean) > k * sigma) ++count;
    }
    return count;
}

void RefineSigmaProfile(double* bins, double multiplier, bool chroma, double ceiling) {
    static const double r[9] = {1, 1, 1, 1, 0.9, 0.8, 0.7, 0.6, 0.5};
    int positives = 0;
    double M = 0.0;
    int binOfM = 0;
    for (int i = 0; i < 9; ++i) {
        if (bins[i] > 0.0) {
            if (chroma) bins[i] *= multiplier;
            ++positives;
            if (bins[i] > M) {
                M = bins[i];
                binOfM = i;
            }
        } else {
            bins[i] = -1.0;
        }
    }
    if (!chroma && positives == 1) {
        if (M >= ceiling || M < 0.3) {
            for (int i = 0; i < 9; ++i) bins[i] = -1.0;
        } else {
            M = M / r[binOfM];
            for (int i = 0; i < 9; ++i) bins[i] = M;
        }
    }
    if (bins[8] == M) bins[8] = -1.0;
    if (bins[0] > bins[1] && bins[1] > 0.0) bins[0] = -1.0;
    if (bins[8] > bins[7] && bins[7] > 0.0) bins[8] = -1.0;

    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < 9; ++i)
        if (bins[i] > 0.0) {
            sum += bins[i];
            ++count;
        }
    const double mu = count ? sum / count : 0.0;

    for (int i = 0; i < 9; ++i) {
        if (bins[i] >= 0.0) continue;
        int j = i + 1;
        while (j < 9 && bins[j] < 0.0) ++j;
        if (j >= 9)
            bins[i] = (i == 0) ? 0.0 : std::min(mu, bins[i - 1]);
        else if (i == 0)
            bins[i] = std::min(bins[j], mu);
        else
            bins[i] = (bins[i - 1] * (j - i) + bins[j]) / (j - i + 1);
    }
    if (!chroma)
        for (int i = 4; i < 9; ++i) bins[i] = std::min(bins[i], r[i] * M);
}

void debugVisualizeBlocks() {}

namespace {

#ifdef __AVX2__
// Eight 8-bit pixels `step` (3 or 4) bytes apart as two vectors of 16-bit words per 32-bit lane:
// (red, green) and (blue, 0), which one multiply-add each weighs exactly as the integer rules do.
struct EightPixels {
    __m256i pairShuffle, blueShuffle;
    int step;
    EightPixels(int step_, int ro, int go, int bo) : step(step_) {
        alignas(32) int8_t pairs[32], blues[32];
        for (int lane = 0; lane < 2; ++lane)
            for (int p = 0; p < 4; ++p) {
                int8_t* a = pairs + 16 * lane + 4 * p;
                int8_t* b = blues + 16 * lane + 4 * p;
                a[0] = static_cast<int8_t>(p * step + ro);
                a[1] = -128;
                a[2] = static_cast<int8_t>(p * step + go);
                a[3] = -128;
                b[0] = static_cast<int8_t>(p * step + bo);
                b[1] = b[2] = b[3] = -128;
            }
        pairShuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(pairs));
        blueShuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(blues));
    }
    void read(const uint8_t* p, __m256i& redGreen, __m256i& blue) const {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        // Step 3: the second four pixels start at byte 12, moved to the upper lane's start.
        if (step == 3) v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
        redGreen = _mm256_shuffle_epi8(v, pairShuffle);
        blue = _mm256_shuffle_epi8(v, blueShuffle);
    }
    // (r, g, b) weighed by (wr, wg, wb) plus `add`, shifted down by 12, in 32-bit lanes.
    static __m256i weigh(__m256i redGreen, __m256i blue, int wr, int wg, int wb, int add) {
        const __m256i sum = _mm256_add_epi32(
            _mm256_madd_epi16(redGreen, _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(wg) << 16) |
                                                                           (static_cast<uint32_t>(wr) & 0xffff)))),
            _mm256_madd_epi16(blue, _mm256_set1_epi32(wb)));
        return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(add)), 12);
    }
};

// 16 values of two vectors of eight 32-bit lanes (each 0..255), in pixel order.
inline void storeLanes16(uint8_t* out, __m256i first, __m256i second) {
    storeBytes16(out, _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8));
}

// Whether the 32-byte loads of the 16 pixels from x stay inside the row's `width` pixels.
inline bool sixteenFit(int x, int width, int step) {
    return (static_cast<long>(x) + 8) * step + 32 <= static_cast<long>(width) * step;
}

// lumaOf of the pixels [x, ...) of a row of 8-bit pixels, 16 at a time while every load stays
// inside the row's `width` pixels; the first x left.
int lumaRow16(const uint8_t* in, uint8_t* out, int x, int width, int step, int ro, int go, int bo) {
    const EightPixels px(step, ro, go, bo);
    for (; sixteenFit(x, width, step); x += 16) {
        const uint8_t* p = in + static_cast<size_t>(x) * step;
        __m256i rg0, b0, rg1, b1;
        px.read(p, rg0, b0);
        px.read(p + 8 * step, rg1, b1);
        storeLanes16(out + x, EightPixels::weigh(rg0, b0, 1224, 2403, 469, 2048),
                     EightPixels::weigh(rg1, b1, 1224, 2403, 469, 2048));
    }
    return x;
}

// lumaOf, cbOf and crOf of the pixels [x, ...) likewise (every sum is at least 0, so the
// arithmetic shift is the rules' shift).
int yuvRow16(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr, int x, int width, int step, int ro, int go,
             int bo) {
    const EightPixels px(step, ro, go, bo);
    for (; sixteenFit(x, width, step); x += 16) {
        const uint8_t* p = in + static_cast<size_t>(x) * step;
        __m256i rg0, b0, rg1, b1;
        px.read(p, rg0, b0);
        px.read(p + 8 * step, rg1, b1);
        storeLanes16(y + x, EightPixels::weigh(rg0, b0, 1224, 2403, 469, 2048),
                     EightPixels::weigh(rg1, b1, 1224, 2403, 469, 2048));
        storeLanes16(cb + x, EightPixels::weigh(rg0, b0, -691, -1357, 2048, 522240),
                     EightPixels::weigh(rg1, b1, -691, -1357, 2048, 522240));
        storeLanes16(cr + x, EightPixels::weigh(rg0, b0, 2048, -1713, -335, 522240),
                     EightPixels::weigh(rg1, b1, 2048, -1713, -335, 522240));
    }
    return x;
}

// cbOf and crOf alone, as yuvRow16 gives them.
int chromaRow16(const uint8_t* in, uint8_t* cb, uint8_t* cr, int x, int width, int step, int ro, int go, int bo) {
    const EightPixels px(step, ro, go, bo);
    for (; sixteenFit(x, width, step); x += 16) {
        const uint8_t* p = in + static_cast<size_t>(x) * step;
        __m256i rg0, b0, rg1, b1;
        px.read(p, rg0, b0);
        px.read(p + 8 * step, rg1, b1);
        storeLanes16(cb + x, EightPixels::weigh(rg0, b0, -691, -1357, 2048, 522240),
                     EightPixels::weigh(rg1, b1, -691, -1357, 2048, 522240));
        storeLanes16(cr + x, EightPixels::weigh(rg0, b0, 2048, -1713, -335, 522240),
                     EightPixels::weigh(rg1, b1, 2048, -1713, -335, 522240));
    }
    return x;
}
#endif

struct IsoThresholds {
    double largestBinSigma, largestSmallestSigma, spreadLimit, ceiling;
};

IsoThresholds isoThresholds(int iso) {
    if (iso < 0) iso = 800;
    if (iso <= 150) return {8, 4, 4.0, 60};
    if (iso <= 250) return {10, 6, 6.0, 80};
    if (iso <= 450) return {12, 8, 8.0, 100};
    return {20, 13, 10.0, 120};
}

struct BinState {
    int histogram[255];
    int modeSigma = -1, bestCount = 0;
    int noiseX = 0, noiseY = 0;
    bool hasFlat = false;
    double flatSigma = 0.0;
    int flatX = 0, flatY = 0;
    // After the bin decision:
    double sigma = -1.0;
    bool noisePos = false, flatPos = false;
    BinState() { std::memset(histogram, 0, sizeof(histogram)); }
};

struct BlockRecord {
    int x, y, band;
    double sigma;  // 0 unless a noise block
};

// Reads the colour of pixel (x, y) as 8-bit red, green and blue.
struct PixelReader {
    const uint8_t* data;
    NoisePixelLayout layout;
    int stride;
    void rgb(int x, int y, int& r, int& g, int& b) const {
        const uint8_t* px = data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * layout.pixelBytes;
        r = px[layout.red];
        g = px[layout.green];
        b = px[layout.blue];
    }
};

// Estimators measured together share every band: only the noise verdict of a block depends
// on the sensitivity.
constexpr int kMaxTogether = 2;

// What the selection pass measured of one 32 x 32 block; noise[k] is estimator k's verdict.
struct BlockStat {
    double sigma;
    int bin;
    bool noise[kMaxTogether];
    bool flat;
};

class NoiseEstimator {
public:
    NoiseEstimator(const uint8_t* data, unsigned long layout, int width, int height, int stride,
                   int sensitivity, int iso, LMVNProgress progress, const NoiseTables& tables,
                   int threads)
        : px_{data, noisePixelLayout(layout), stride}, width_(width), height_(height),
          progress_(progress), t_(tables), iso_(isoThresholds(iso)),
          threads_(threads < 1 ? 1 : threads) {
        NoiseBlockShares(sensitivity, &c_, &d_);
        w32_ = width / 32 * 32;
        for (int g = 0; g < 256; ++g) map_[g] = static_cast<uint8_t>(g);
    }

    int run(LMVNProfile* out);
    // Runs estimators of one image that differ only in sensitivity (at most kMaxTogether, the
    // first one's progress and threads serve all), each band read once for all of them;
    // result[k] is what es[k]->run would return.
    static void runTogether(NoiseEstimator* const* es, int n, LMVNProfile* const* out, int* result);

private:
    bool cancelled(int done, int total) const { return progress_ && progress_(done, total); }
    // One selection pass of es[0..n) over the bands, which are measured with es[0]'s map (the
    // same in all of them); ok[k] says whether es[k] found a bin to measure.
    static void selectionPass(NoiseEstimator* const* es, int n, bool first, bool& cancel, bool* ok);
    // Measures the blocks of the band whose top row is `row` with the shares of es[0..n)
    // (touches no member).
    void measureBand(NoiseEstimator* const* es, int n, int row, bool first, std::vector<uint8_t>& band,
                     std::vector<uint8_t>& module, std::vector<uint8_t>& direction,
                     std::vector<BlockStat>& out, long* histogram) const;
    // The map that stretches the histogram's central levels over all 256; false when there is
    // no spread to stretch.
    bool stretchLevels();
    // The profile from the bins the selection chose.
    int measureProfile(LMVNProfile* out);
    void decideBins(double largestBin, double largestSmallest);
    void readBlock(int x, int y, uint8_t* yb, uint8_t* cb, uint8_t* cr) const;

    PixelReader px_;
    int width_, height_;
    LMVNProgress progress_;
    const NoiseTables& t_;
    IsoThresholds iso_;
    double c_, d_;
    const double e_ = 0.3, f_ = 0.5;
    int threads_;
    int w32_;
    uint8_t map_[256];
    bool levelsStretched_ = false;  // map_ is the identity until then
    long histogram_[256] = {};
    BinState bins_[9];
    std::vector<BlockRecord> blocks_;
    int position_ = 0;
};

void NoiseEstimator::measureBand(NoiseEstimator* const* es, int n, int row, bool first,
                                 std::vector<uint8_t>& band, std::vector<uint8_t>& module,
                                 std::vector<uint8_t>& direction, std::vector<BlockStat>& out,
                                 long* histogram) const {
    // Locals: the byte stores below could otherwise alias the layout and force a reload per pixel.
    const int step = px_.layout.pixelBytes, ro = px_.layout.red, go = px_.layout.green, bo = px_.layout.blue;
    const int w = w32_;
    const uint8_t* map = map_;
    // Four partial histograms, so runs of one grey level do not wait on one counter.
    uint32_t counts[4][256];
    if (first) std::memset(counts, 0, sizeof counts);
    for (int y = 0; y < 32; ++y) {
        uint8_t* o = band.data() + static_cast<size_t>(y) * w;
        const uint8_t* in = px_.data + static_cast<size_t>(row + y) * px_.stride;
        if (!levelsStretched_) {
            int x = 0;
#ifdef __AVX2__
            if (step == 3 || step == 4) x = lumaRow16(in, o, 0, std::min(w, width_), step, ro, go, bo);
#endif
            for (in += static_cast<size_t>(x) * step; x < w; ++x, in += step) o[x] = lumaOf(in[ro], in[go], in[bo]);
        } else {
            for (int x = 0; x < w; ++x, in += step) o[x] = map[lumaOf(in[ro], in[go], in[bo])];
        }
        if (first) {
            int x = 0;
            for (; x + 4 <= w; x += 4) {
                ++counts[0][o[x]];
                ++counts[1][o[x + 1]];
                ++counts[2][o[x + 2]];
                ++counts[3][o[x + 3]];
            }
            for (; x < w; ++x) ++counts[0][o[x]];
        }
    }
    if (first)
        for (int g = 0; g < 256; ++g) histogram[g] += long(counts[0][g]) + counts[1][g] + counts[2][g] + counts[3][g];
    CalcModuleAndOrientationOfGradients(module.data(), direction.data(), band.data(), w32_, 32,
                                        w32_, t_.sqrtTable, t_.directionCentre());
    out.clear();
    for (int bx = 0; bx + 32 <= w32_; bx += 32) {
        long sum = 0;
        for (int y = 0; y < 32; ++y) {
            const uint8_t* r = band.data() + static_cast<size_t>(y) * w32_ + bx;
            for (int x = 0; x < 32; ++x) sum += r[x];
        }
        const int mean = static_cast<int>(sum / 1024);
        // Whole squares summed in integers: below 2^53 every partial sum is exact in a double too,
        // so this is the double sum in any order.
        long long squares = 0;
        for (int y = 0; y < 32; ++y) {
            const uint8_t* r = band.data() + static_cast<size_t>(y) * w32_ + bx;
            for (int x = 0; x < 32; ++x) {
                const int dv = r[x] - mean;
                squares += dv * dv;
            }
        }
        const double ss = static_cast<double>(squares);
        const double sigma = std::min(std::sqrt(ss / 1024.0), 254.0);
        double s1, s2, s3, s4;
        BlockStat stat{sigma, std::min(mean / 28, 8), {}, false};
        stat.noise[0] = IsNoiseOrSignalBlock(32, 4, s1, s2, s3, s4, module.data(), direction.data(),
                                             w32_, bx, 0, 1.0, sigma, es[0]->c_, es[0]->d_, 0.0, e_,
                                             f_, stat.flat);
        // The same comparison of the same shares as inside the measure.
        for (int k = 1; k < n; ++k) stat.noise[k] = s1 > es[k]->c_ && s2 < es[k]->d_;
        out.push_back(stat);
    }
}

void NoiseEstimator::selectionPass(NoiseEstimator* const* es, int n, bool first, bool& cancel,
                                   bool* ok) {
    NoiseEstimator& lead = *es[0];
    for (int k = 0; k < n; ++k) {
        for (BinState& b : es[k]->bins_) b = BinState();
        es[k]->blocks_.clear();
        ok[k] = false;
    }
    const int height = lead.height_;
    const int bandCount = height > 32 ? (height - 32 + 31) / 32 : 0;
    // Bands are measured side by side in groups; their blocks are then taken in image order, so
    // the choices (first block of the lowest sigma, first to reach the mode) stay the same for
    // any number of threads.
    const int workers = std::max(1, std::min(lead.threads_, bandCount));
    const int group = workers * 8;
    std::vector<std::vector<BlockStat>> stats(static_cast<size_t>(group));
    std::vector<std::vector<long>> histograms(static_cast<size_t>(workers), std::vector<long>(256, 0));
    for (int firstBand = 0; firstBand < bandCount; firstBand += group) {
        const int count = std::min(group, bandCount - firstBand);
        auto work = [&](int w) {
            std::vector<uint8_t> band(static_cast<size_t>(lead.w32_) * 32), module(band.size()),
                direction(band.size());
            for (int i = w; i < count; i += workers)
                lead.measureBand(es, n, (firstBand + i) * 32, first, band, module, direction,
                                 stats[static_cast<size_t>(i)], histograms[static_cast<size_t>(w)].data());
        };
        LmvWorkJobs(workers, work);
        for (int i = 0; i < count; ++i) {
            const int bandIndex = firstBand + i, row = bandIndex * 32;
            for (int k = 0; k < n; ++k) {
                BinState* const bins = es[k]->bins_;
                std::vector<BlockRecord>& blocks = es[k]->blocks_;
                int bx = 0;
                for (const BlockStat& blk : stats[static_cast<size_t>(i)]) {
                    BinState& st = bins[blk.bin];
                    if (blk.flat && (!st.hasFlat || blk.sigma < st.flatSigma)) {
                        st.hasFlat = true;
                        st.flatSigma = blk.sigma;
                        st.flatX = bx;
                        st.flatY = row;
                    }
                    if (blk.noise[k]) {
                        const int rs = static_cast<int>(std::floor(blk.sigma + 0.5));
                        if (++st.histogram[rs] > st.bestCount) {
                            st.bestCount = st.histogram[rs];
                            st.modeSigma = rs;
                            st.noiseX = bx;
                            st.noiseY = row;
                        }
                    }
                    blocks.push_back({bx, row, bandIndex, blk.noise[k] ? blk.sigma : 0.0});
                    bx += 32;
                }
            }
            if (first && lead.cancelled(10 + 80 * row / height, 100)) {
                cancel = true;
                return;
            }
        }
    }
    for (int k = 0; k < n; ++k) {
        NoiseEstimator& e = *es[k];
        if (first)
            for (const std::vector<long>& h : histograms)
                for (int g = 0; g < 256; ++g) e.histogram_[g] += h[static_cast<size_t>(g)];
        debugVisualizeBlocks();
        e.decideBins(e.iso_.largestBinSigma, e.iso_.largestSmallestSigma);
        for (const BinState& b : e.bins_)
            if (b.noisePos || b.flatPos) ok[k] = true;
    }
}

void NoiseEstimator::decideBins(double largestBin, double largestSmallest) {
    for (BinState& b : bins_) {
        const bool hasMode = b.bestCount > 0;
        b.sigma = -1.0;
        b.noisePos = b.flatPos = false;
        if (!b.hasFlat) {
            if (hasMode) {
                b.sigma = b.modeSigma;
                b.noisePos = true;
            }
        } else if (hasMode && b.modeSigma < b.flatSigma) {
            b.sigma = b.modeSigma;
            b.noisePos = true;
        } else if (!hasMode) {
            b.sigma = b.flatSigma;
            b.flatPos = true;
        }
    }
    auto drop = [](BinState& b) {
        b.sigma = -1.0;
        b.noisePos = b.flatPos = false;
    };
    double mMin = -1.0;
    for (const BinState& b : bins_)
        if ((b.noisePos || b.flatPos) && b.sigma > 0.0 && (mMin < 0.0 || b.sigma < mMin)) mMin = b.sigma;
    for (BinState& b : bins_) {
        if (!(b.noisePos || b.flatPos)) continue;
        if (mMin > largestSmallest || b.sigma > largestBin ||
            (mMin > 0.0 && b.sigma > iso_.spreadLimit / 10.0 * mMin))
            drop(b);
    }
    double sum = 0.0;
    int count = 0;
    for (const BinState& b : bins_)
        if (b.noisePos) {
            sum += b.sigma;
            ++count;
        }
    for (BinState& b : bins_) {
        if (count == 0)
            drop(b);
        else if (b.flatPos && !b.noisePos && b.sigma > sum / count)
            drop(b);
    }
}

void NoiseEstimator::readBlock(int x, int y, uint8_t* yb, uint8_t* cb, uint8_t* cr) const {
    for (int row = 0; row < 32; ++row) {
        const int sy = std::min(y + row, height_ - 1);
        for (int col = 0; col < 32; ++col) {
            int r, g, b;
            px_.rgb(x + col, sy, r, g, b);
            const int i = row * 32 + col;
            yb[i] = static_cast<uint8_t>(lumaOf(r, g, b));
            if (cb) cb[i] = static_cast<uint8_t>(cbOf(r, g, b));
            if (cr) cr[i] = static_cast<uint8_t>(crOf(r, g, b));
        }
    }
}

bool NoiseEstimator::stretchLevels() {
    long total = 0;
    for (long h : histogram_) total += h;
    const long n = static_cast<long>(0.001 * width_ * height_);
    int low = 0, high = 256;
    long below = 0;
    for (int g = 0; g < 256; ++g) {
        below += histogram_[g];
        if (below < n) low = g;
    }
    long above = 0;
    for (int g = 255; g >= 0; --g) {
        above += histogram_[g];
        if (above < n) high = g;
    }
    if (total == 0 || high - low <= 0) return false;
    for (int g = 0; g < 256; ++g)
        map_[g] = static_cast<uint8_t>(clampInt(256 * (g - low) / (high - low), 0, 255));
    levelsStretched_ = true;
    const double stretch = 256.0 / (high - low);
    iso_.largestBinSigma *= stretch;
    iso_.largestSmallestSigma *= stretch;
    return true;
}

int NoiseEstimator::run(LMVNProfile* out) {
    NoiseEstimator* self = this;
    int result = 0;
    runTogether(&self, 1, &out, &result);
    return result;
}

void NoiseEstimator::runTogether(NoiseEstimator* const* es, int n, LMVNProfile* const* out, int* result) {
    n = clampInt(n, 0, kMaxTogether);
    if (n == 0) return;
    for (int k = 0; k < n; ++k) result[k] = 0;
    NoiseEstimator& lead = *es[0];
    if (lead.cancelled(20, 100)) {
        for (int k = 0; k < n; ++k) result[k] = 2;
        return;
    }
    if (lead.w32_ == 0) return;
    bool cancel = false, ok[kMaxTogether] = {};
    selectionPass(es, n, true, cancel, ok);
    if (cancel) {
        for (int k = 0; k < n; ++k) result[k] = 2;
        return;
    }
    // Those that found nothing look again at the stretched levels; the histogram, and so the
    // map, is the same for all of them.
    NoiseEstimator* again[kMaxTogether];
    int againIndex[kMaxTogether], m = 0;
    for (int k = 0; k < n; ++k)
        if (!ok[k] && es[k]->stretchLevels()) {
            again[m] = es[k];
            againIndex[m++] = k;
        }
    if (m > 0) {
        bool okAgain[kMaxTogether] = {};
        selectionPass(again, m, false, cancel, okAgain);
        for (int j = 0; j < m; ++j) ok[againIndex[j]] = okAgain[j];
    }
    for (int k = 0; k < n; ++k)
        if (ok[k]) result[k] = es[k]->measureProfile(out[k]);
}

int NoiseEstimator::measureProfile(LMVNProfile* out) {
    LMVNProfile prof;
    std::memset(&prof, 0, sizeof(prof));
    uint8_t planes[3][1024];
    for (int bin = 0; bin < 9; ++bin) {
        const BinState& b = bins_[bin];
        if (!b.noisePos && !b.flatPos) continue;
        const int bx = b.noisePos ? b.noiseX : b.flatX;
        const int by = b.noisePos ? b.noiseY : b.flatY;
        readBlock(bx, by, planes[0], planes[1], planes[2]);
        int size = 32;
        for (int level = 3; level >= 0; --level) {
            for (int p = 0; p < 3; ++p) prof.sigma[p][level][bin] = BlockSigma(planes[p], size);
            if (level > 0) {
                for (int p = 0; p < 3; ++p)
                    Transform2DByte(planes[p], size, size, &position_, t_.largeDither);
                size /= 2;
            }
        }
    }
    if (cancelled(100, 100)) return 2;

    for (int level = 0; level < 4; ++level) {
        RefineSigmaProfile(prof.sigma[0][level], 1.0, false, iso_.ceiling);
        RefineSigmaProfile(prof.sigma[1][level], 1.75, true, iso_.ceiling);
        RefineSigmaProfile(prof.sigma[2][level], 1.75, true, iso_.ceiling);
    }

    // Blocks for the threshold test: the most noise-like ones near the strongest noise.
    double sigmaMax = 0.0;
    for (int bin = 0; bin < 9; ++bin)
        if (bins_[bin].noisePos) sigmaMax = std::max(sigmaMax, prof.sigma[0][3][bin]);
    std::vector<BlockRecord> held;
    int skipBand = -1;
    if (sigmaMax > 0.0) {
        for (const BlockRecord& blk : blocks_) {
            if (blk.band == skipBand) continue;
            if (blk.sigma < sigmaMax / 2 || blk.sigma > sigmaMax) continue;
            if (held.size() < 8) {
                held.push_back(blk);
                continue;
            }
            auto smallest = std::min_element(held.begin(), held.end(),
                [](const BlockRecord& a, const BlockRecord& b) { return a.sigma < b.sigma; });
            if (blk.sigma > smallest->sigma) {
                *smallest = blk;
                skipBand = blk.band;
            }
        }
    }

    double kFull = 5.0, kHalf = 5.0;
    bool halfPassed = false;
    const long limit = 10 * static_cast<long>(held.size());
    uint8_t yb[1024];
    for (double k = 2.0; k < 5.01; k += 0.1) {
        long totalFull = 0, totalHalf = 0;
        for (const BlockRecord& blk : held) {
            readBlock(blk.x, blk.y, yb, nullptr, nullptr);
            totalFull += TestNoiseBlock(yb, 32, k, k / 20, BlockSigma(yb, 32), t_.sqrtTable,
                                        t_.directionCentre());
            if (!halfPassed) {
                Transform2DByte(yb, 32, 32, &position_, t_.largeDither);
                totalHalf += TestNoiseBlock(yb, 16, k, k / 20, BlockSigma(yb, 16), t_.sqrtTable,
                                            t_.directionCentre());
            }
        }
        if (!halfPassed && totalHalf < limit) {
            halfPassed = true;
            kHalf = k;
        }
        if (totalFull < limit) {
            kFull = k;
            if (!halfPassed) kHalf = k;
            break;
        }
    }
    const double q = kFull / 4.0;
    const double beta = std::max(kHalf / kFull, 0.5);
    const double lumaFactors[4] = {q * beta * beta * beta, q * beta * beta, q * beta, q};
    for (int level = 0; level < 4; ++level) {
        prof.levelFactor[0][level] = lumaFactors[level];
        prof.levelFactor[1][level] = q;
        prof.levelFactor[2][level] = q;
    }
    *out = prof;
    return 1;
}

}  // namespace

int CalcNoiseProfile(const uint8_t* data, unsigned long layout, int width, int height,
                     int stride, int sensitivity, int iso, LMVNProgress progress,
                     LMVNProfile* out, int threads) {
    int result = 0;
    try {
        NoiseEstimator estimator(data, layout, width, height, stride, sensitivity, iso, progress,
                                 SharedNoiseTables(), threads);
        result = estimator.run(out);
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    return result;
}

void CalcNoiseProfilePair(const uint8_t* data, unsigned long layout, int width, int height,
                          int stride, const int sensitivity[2], int iso, LMVNProfile* const out[2],
                          int result[2], int threads) {
    try {
        const NoiseTables& tables = SharedNoiseTables();
        NoiseEstimator first(data, layout, width, height, stride, sensitivity[0], iso, nullptr,
                             tables, threads);
        NoiseEstimator second(data, layout, width, height, stride, sensitivity[1], iso, nullptr,
                              tables, threads);
        NoiseEstimator* both[2] = {&first, &second};
        NoiseEstimator::runTogether(both, 2, out, result);
    } catch (const std::bad_alloc&) {
        result[0] = result[1] = 0;
    }
}

int NoiseDetect(LMVNParams* params, unsigned char* data, unsigned long layout, int width,
                int height, int stride, LMVNProgress progress, void* host, LMVNProfile* out) {
    return NoiseDetectThreaded(params, data, layout, width, height, stride, progress, out, 1);
}

namespace {

constexpr int kMeasure = -1;

// NoiseDetectThreaded's result when it needs no measurement (bad parameters or a built-in
// profile), else kMeasure.
int detectWithoutMeasuring(LMVNParams* params, const unsigned char* data, unsigned long layout,
                           int width, int height, int stride, LMVNProfile* out) {
    if (!params || params->iISO < -1 || params->iISO > 3200 || params->iSensitivity < 0 ||
        params->iSensitivity > 5)
        return 3;
    if (!out) return 3;
    const char* model = params->pCameraModel;
    int builtIn = -1;
    if (model && strcasecmp(model, "iPhone") == 0)
        builtIn = GetProfileIndex(params->iISO, 0);
    else if (model && strcasecmp(model, "iPhone 3GS") == 0)
        builtIn = GetProfileIndex(params->iISO, 1);
    if (builtIn >= 0) {
        params->iStrength = static_cast<int>(GetProfileParams(builtIn, out));
        const double x = out->levelFactor[0][3];
        for (int p = 0; p < 3; ++p) out->levelFactor[p][3] = 1.0;
        params->iDetail = clampInt(static_cast<int>(20.0 - (x - 3.0) * 10.0), 0, 20);
        return 0;
    }
    if (!data || width <= 0 || height <= 0) return 3;
    const NoisePixelLayout pl = noisePixelLayout(layout);
    if (stride < static_cast<long>(width) * pl.pixelBytes) return 3;
    return kMeasure;
}

int detectResultOf(int measured) { return measured == 1 ? 0 : measured == 2 ? 1 : 4; }

}  // namespace

int NoiseDetectThreaded(LMVNParams* params, unsigned char* data, unsigned long layout, int width,
                        int height, int stride, LMVNProgress progress, LMVNProfile* out,
                        int threads) {
    const int early = detectWithoutMeasuring(params, data, layout, width, height, stride, out);
    if (early != kMeasure) return early;
    return detectResultOf(CalcNoiseProfile(data, layout, width, height, stride, params->iSensitivity,
                                           params->iISO, progress, out, threads));
}

void NoiseDetectPair(LMVNParams* const params[2], unsigned char* data, unsigned long layout,
                     int width, int height, int stride, LMVNProfile* const out[2], int result[2],
                     int threads) {
    int early[2];
    for (int k = 0; k < 2; ++k)
        early[k] = detectWithoutMeasuring(params[k], data, layout, width, height, stride, out[k]);
    if (early[0] != kMeasure || early[1] != kMeasure || params[0]->iISO != params[1]->iISO) {
        for (int k = 0; k < 2; ++k)
            result[k] = early[k] != kMeasure
                            ? early[k]
                            : NoiseDetectThreaded(params[k], data, layout, width, height, stride,
                                                  nullptr, out[k], threads);
        return;
    }
    const int sensitivity[2] = {params[0]->iSensitivity, params[1]->iSensitivity};
    int measured[2] = {0, 0};
    CalcNoiseProfilePair(data, layout, width, height, stride, sensitivity, params[0]->iISO, out,
                         measured, threads);
    for (int k = 0; k < 2; ++k) result[k] = detectResultOf(measured[k]);
}

// ---------------------------------------------------------------------------------------------
// Filter

// Row buffers of one band's filtering: its rows are measured, judged and smoothed one at a time,
// so that no measure takes a plane of its own. Every row is written before it is read.
struct NoiseBandScratch {
    size_t width = 0;
    ScratchBytes bytes;
    uint8_t *module = nullptr, *classes = nullptr;  // three rows each, image row r at r % 3
    uint8_t *threshold = nullptr, *weakThreshold = nullptr, *weak = nullptr, *strong = nullptr,
            *directionProb = nullptr;
    uint8_t* previous = nullptr;  // two rows
    void reserve(size_t w) {
        if (w <= width) return;
        bytes.resize(13 * w);
        uint8_t* p = bytes.data();
        for (uint8_t** row : {&module, &classes}) {
            *row = p;
            p += 3 * w;
        }
        for (uint8_t** row : {&threshold, &weakThreshold, &weak, &strong, &directionProb}) {
            *row = p;
            p += w;
        }
        previous = p;
        width = w;
    }
};

namespace {

// The thresholds of each of the 256 intensities, so that no pixel divides.
void sigmaThresholdTables(const double* sigmas, int bins, int low, int high, double k, double weakRatio,
                          uint8_t* strongAt, uint8_t* weakAt) {
    const int binWidth = std::max((high - low) / std::max(bins, 1), 1);
    const int top = low + bins * binWidth - 1;
    uint8_t strongOf[16], weakOf[16];
    for (int b = 0; b < bins && b < 16; ++b) {
        strongOf[b] = roundToByte(sigmas[b] * k);
        weakOf[b] = roundToByte(sigmas[b] * k / weakRatio);
    }
    for (int level = 0; level < 256; ++level) {
        const int v = clampInt(level, low, top);
        const int b = std::min((v - low) / binWidth, std::min(bins, 16) - 1);
        strongAt[level] = strongOf[b];
        if (weakAt) weakAt[level] = weakOf[b];
    }
}

bool sharedTables(const NoiseTables& tables) {
    try {
        return &tables == &SharedNoiseTables();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The gradients of a band's rows, each computed once into the three-row ring of the scratch.
struct GradientRows {
    const uint8_t* image;
    int width, height;
    const NoiseTables& tables;
    NoiseBandScratch& s;
    bool vector;
    void compute(int r) const {
        const size_t w = static_cast<size_t>(width);
        gradientRow(image + static_cast<size_t>(std::max(r - 1, 0)) * w, image + static_cast<size_t>(r) * w,
                    image + static_cast<size_t>(std::min(r + 1, height - 1)) * w, s.module + (r % 3) * w,
                    s.classes + (r % 3) * w, width, tables.sqrtTable, tables.directionCentre(), vector);
    }
    // Before the first row of a band that starts at row y > 0: the rows its window reads above.
    void startAt(int y) const {
        if (y <= 0) return;
        compute(y - 1);
        compute(y);
    }
    // Row y's window: computes row y + 1 (row 0 too, first), then the strong and direction
    // probabilities of row y and its dominant classes into dominant.
    void probabilities(int y, const uint8_t* threshold, uint8_t* dominant, const uint8_t* weakThreshold) const {
        if (y == 0) compute(0);
        if (y + 1 < height) compute(y + 1);
        const size_t w = static_cast<size_t>(width);
        const size_t u = (std::max(y - 1, 0) % 3) * w, c = (y % 3) * w, d = (std::min(y + 1, height - 1) % 3) * w;
        if (weakThreshold) probWeakSignalRow(s.module + u, s.module + c, s.module + d, weakThreshold, s.weak, width);
        probSignalRow(s.module + u, s.module + c, s.module + d, s.classes + u, s.classes + c, s.classes + d, threshold,
                      s.strong, s.directionProb, dominant, width);
    }
};

#ifdef __AVX2__
// (a + b + c + 1) / 3 of 16 sums below 766: floor(s * 21846 / 65536) is floor(s / 3) there.
inline __m256i third16(__m256i a, __m256i b, __m256i c) {
    const __m256i s = _mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, _mm256_set1_epi16(1)));
    return _mm256_mulhi_epu16(s, _mm256_set1_epi16(21846));
}

// One smoothing step of the pixels x = 1 .. of an inner row (p rows up, mid and down of the
// previous step), 16 at a time; the first x left.
int smoothRow16(const uint8_t* up, const uint8_t* mid, const uint8_t* down, const uint8_t* direction,
                uint8_t* out, int width) {
    int x = 1;
    for (; x + 17 <= width; x += 16) {
        const __m256i u0 = bytes16(up + x - 1), u1 = bytes16(up + x), u2 = bytes16(up + x + 1);
        const __m256i m0 = bytes16(mid + x - 1), m1 = bytes16(mid + x), m2 = bytes16(mid + x + 1);
        const __m256i d0 = bytes16(down + x - 1), d1 = bytes16(down + x), d2 = bytes16(down + x + 1);
        const __m256i dir = bytes16(direction + x);
        __m256i r = m1;  // directions above 3 keep the coefficient
        r = _mm256_blendv_epi8(r, third16(u1, m1, d1), _mm256_cmpeq_epi16(dir, _mm256_set1_epi16(0)));
        r = _mm256_blendv_epi8(r, third16(u2, m1, d0), _mm256_cmpeq_epi16(dir, _mm256_set1_epi16(1)));
        r = _mm256_blendv_epi8(r, third16(m0, m1, m2), _mm256_cmpeq_epi16(dir, _mm256_set1_epi16(2)));
        r = _mm256_blendv_epi8(r, third16(d2, m1, u0), _mm256_cmpeq_epi16(dir, _mm256_set1_epi16(3)));
        storeBytes16(out + x, r);
    }
    return x;
}
#endif

// One smoothing step of row y: each coefficient of mid averaged with its two neighbours along its
// direction, from the previous step's rows up, mid and down, into out (which may be mid's own row
// in the plane when mid is a copy of it).
void smoothRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, const uint8_t* dirRow, uint8_t* row,
               int width, int y, int height) {
    const int sy = (y == 0 || y == height - 1) ? 0 : 1;
    if (sy && width > 2) {
        // At the left and right edges only the vertical step remains.
        auto edge = [&](int x) {
            const int dir = dirRow[x];
            if (dir > 3) return;
            int a, b;
            switch (dir) {
                case 0:
                case 1: a = up[x]; b = down[x]; break;
                case 2: a = b = mid[x]; break;
                default: a = down[x]; b = up[x]; break;
            }
            row[x] = static_cast<uint8_t>((a + mid[x] + b + 1) / 3);
        };
        edge(0);
        int x0 = 1;
#ifdef __AVX2__
        x0 = smoothRow16(up, mid, down, dirRow, row, width);
#endif
        for (int x = x0; x < width - 1; ++x) {
            const int dir = dirRow[x];
            if (dir > 3) continue;
            int a, b;
            switch (dir) {
                case 0: a = up[x]; b = down[x]; break;
                case 1: a = up[x + 1]; b = down[x - 1]; break;
                case 2: a = mid[x - 1]; b = mid[x + 1]; break;
                default: a = down[x + 1]; b = up[x - 1]; break;
            }
            row[x] = static_cast<uint8_t>((a + mid[x] + b + 1) / 3);
        }
        edge(width - 1);
        return;
    }
    for (int x = 0; x < width; ++x) {
        const int dir = dirRow[x];
        if (dir > 3) continue;
        const int sx = (x == 0 || x == width - 1) ? 0 : 1;
        int ax, ay, bx, by;  // offsets of the two neighbours
        switch (dir) {
            case 0: ax = 0; ay = -sy; bx = 0; by = sy; break;
            case 1: ax = sx; ay = -sy; bx = -sx; by = sy; break;
            case 2: ax = -sx; ay = 0; bx = sx; by = 0; break;
            default: ax = sx; ay = sy; bx = -sx; by = -sy; break;
        }
        const uint8_t* ra = ay < 0 ? up : ay > 0 ? down : mid;
        const uint8_t* rb = by < 0 ? up : by > 0 ? down : mid;
        row[x] = static_cast<uint8_t>((ra[x + ax] + mid[x] + rb[x + bx] + 1) / 3);
    }
}

// Averages each coefficient with its two neighbours along its direction, `iterations` times.
// Each step keeps the previous values of the row above and its own row (`previous`, two rows);
// the row below is not yet written.
void smoothAlongDirections(uint8_t* c, const uint8_t* direction, int width, int height,
                           int iterations, uint8_t* previous) {
    const size_t w = static_cast<size_t>(width);
    for (int it = 0; it < iterations; ++it) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = c + static_cast<size_t>(y) * w;
            uint8_t* mid = previous + static_cast<size_t>(y & 1) * w;
            std::memcpy(mid, row, w);
            const uint8_t* up = y > 0 ? previous + static_cast<size_t>((y - 1) & 1) * w : mid;
            const uint8_t* down = y < height - 1 ? row + w : mid;
            smoothRow(up, mid, down, direction + static_cast<size_t>(y) * w, row, width, y, height);
        }
    }
}

}  // namespace

namespace {

// A table of the 256 intensities that steps through at most 16 values as a bin index rises by one at
// a time: the intensities where it steps and the values of its steps, to look up 32 at a time.
struct StepTable {
    const uint8_t* table;
    int steps = 0;
    uint8_t from[16];   // intensity where step c + 1 begins
    uint8_t value[16];  // value of step c
    explicit StepTable(const uint8_t* t) : table(t) {
        value[0] = t[0];
        for (int level = 1; level < 256; ++level)
            if (t[level] != t[level - 1]) {
                if (steps == 15) {
                    steps = -1;  // too many: the table way
                    return;
                }
                from[steps++] = static_cast<uint8_t>(level);
                value[steps] = t[level];
            }
    }
    void map(const uint8_t* in, uint8_t* out, int width) const {
        int x = 0;
#ifdef __AVX2__
        if (steps >= 0) {
            alignas(16) uint8_t values[16] = {};
            std::memcpy(values, value, static_cast<size_t>(steps) + 1);
            const __m256i lut = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(values)));
            for (; x + 32 <= width; x += 32) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
                __m256i index = _mm256_setzero_si256();
                for (int c = 0; c < steps; ++c) {
                    const __m256i b = _mm256_set1_epi8(static_cast<char>(from[c]));
                    index = _mm256_sub_epi8(index, _mm256_cmpeq_epi8(_mm256_max_epu8(v, b), v));
                }
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(lut, index));
            }
        }
#endif
        for (; x < width; ++x) out[x] = table[in[x]];
    }
};

#ifdef __AVX2__
inline __m256i words16(int v) { return _mm256_set1_epi16(static_cast<short>(clampInt(v, -32768, 32767))); }
#endif

}  // namespace

void CalcSigmaThresholds(bool chroma, uint8_t* threshold, uint8_t* weakThreshold,
                         const uint8_t* intensity, int width, int height, int stride,
                         const double* sigmas, int bins, int low, int high, double k,
                         double weakRatio) {
    uint8_t strongAt[256], weakAt[256];
    sigmaThresholdTables(sigmas, bins, low, high, k, weakRatio, strongAt, weakAt);
    const bool weak = !chroma && weakThreshold;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = intensity + static_cast<size_t>(y) * stride;
        uint8_t* strongRow = threshold + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) strongRow[x] = strongAt[in[x]];
        if (weak) {
            uint8_t* weakRow = weakThreshold + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) weakRow[x] = weakAt[in[x]];
        }
    }
}

namespace {

// The measures and judgement of a luminance band, a row at a time: each row's coefficients are
// cleared or kept and its directions set, from its own row of the low pass, the band's gradients
// and the coarser level's mask and directions.
class LuminosityJudge {
public:
    LuminosityJudge(const uint8_t* lowPass, const uint8_t* levelImage, const uint8_t* coarseMask,
                    const uint8_t* coarseDirection, int width, int height, const double* sigmas, int bins, int low,
                    int high, double k, double t, double u, double p, double weakRatio, const NoiseTables& tables,
                    NoiseBandScratch& s)
        : lowPass_(lowPass), coarseMask_(coarseMask), coarseDirection_(coarseDirection), width_(width),
          s_((s.reserve(static_cast<size_t>(width)), s)),
          gradients_{levelImage, width, height, tables, s, sharedTables(tables)},
          T_(static_cast<int>(10000.0 * t)), U_(static_cast<int>(10000.0 * u)),
          Tw_(static_cast<int>(10000.0 * t / weakRatio)), P_(static_cast<int>(p)),
          strongSteps_(tablesOf(sigmas, bins, low, high, k, weakRatio, strongAt_, weakAt_)), weakSteps_(weakAt_) {}

    // Rows from y on are judged next (one after another).
    void startAt(int y) const { gradients_.startAt(y); }

    // Row y: coefficients co, directions dir, and mask (or null) of its row.
    void row(int y, uint8_t* co, uint8_t* dir, uint8_t* mask) {
        const int width = width_, T = T_, U = U_, Tw = Tw_, P = P_;
        const int coarseWidth = width / 2;
        const uint8_t* const coarseMask = coarseMask_;
        // Locals: the byte stores below could otherwise alias the scratch's row pointers.
        uint8_t* const threshold = s_.threshold;
        const uint8_t* const strong = s_.strong;
        const uint8_t* const dprob = s_.directionProb;
        const uint8_t* const weak = s_.weak;
        const uint8_t* lp = lowPass_ + static_cast<size_t>(y) * width;
        strongSteps_.map(lp, threshold, width);
        weakSteps_.map(lp, s_.weakThreshold, width);
        gradients_.probabilities(y, threshold, dir, s_.weakThreshold);
        const uint8_t* const cm = coarseMask ? coarseMask + static_cast<size_t>(y / 2) * coarseWidth : nullptr;
        const uint8_t* const cd = coarseMask ? coarseDirection_ + static_cast<size_t>(y / 2) * coarseWidth : nullptr;
        int x0 = 0;
#ifdef __AVX2__
        {
            const __m256i vT = words16(T), vU = words16(U), vTw = words16(Tw), vP = words16(P);
            const __m256i flat = _mm256_set1_epi16(127), none = _mm256_set1_epi16(4), all = _mm256_set1_epi16(-1);
            for (; x0 + 16 <= width; x0 += 16) {
                const int x = x0;
                const __m256i st = bytes16(strong + x), dp = bytes16(dprob + x), c = bytes16(co + x);
                const __m256i d = bytes16(dir + x);
                const __m256i pi = _mm256_mullo_epi16(st, dp);
                const __m256i low = _mm256_cmpgt_epi16(vT, pi);
                const __m256i small = _mm256_and_si256(
                    low, _mm256_cmpgt_epi16(bytes16(threshold + x), _mm256_abs_epi16(_mm256_sub_epi16(c, flat))));
                __m256i coarse = _mm256_setzero_si256(), coarseDir = _mm256_setzero_si256();
                if (cm) {
                    const __m128i m8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cm + x / 2));
                    const __m128i d8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cd + x / 2));
                    const __m256i m = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(m8, m8));
                    coarseDir = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(d8, d8));
                    const __m256i weakEnough =
                        _mm256_andnot_si256(_mm256_cmpgt_epi16(vTw, _mm256_mullo_epi16(bytes16(weak + x), dp)), all);
                    coarse = _mm256_andnot_si256(_mm256_cmpeq_epi16(m, _mm256_setzero_si256()), weakEnough);
                }
                const __m256i take = _mm256_and_si256(small, coarse);
                const __m256i cleared = _mm256_andnot_si256(coarse, small);
                __m256i nd = _mm256_blendv_epi8(d, coarseDir, take);
                nd = _mm256_blendv_epi8(nd, none, cleared);
                const __m256i strongSignal = _mm256_andnot_si256(
                    low, _mm256_and_si256(_mm256_cmpgt_epi16(vU, pi), _mm256_cmpgt_epi16(st, vP)));
                nd = _mm256_blendv_epi8(nd, none, strongSignal);
                storeBytes16(dir + x, nd);
                storeBytes16(co + x, _mm256_blendv_epi8(c, flat, cleared));
                if (mask) storeBytes16(mask + x, _mm256_andnot_si256(low, _mm256_set1_epi16(255)));
            }
        }
#endif
        for (int x = x0; x < width; ++x) {
            const int pi = strong[x] * dprob[x];
            if (pi < T) {
                if (mask) mask[x] = 0;
                if (std::abs(co[x] - 127) < threshold[x]) {
                    if (cm && cm[x / 2] && weak[x] * dprob[x] >= Tw) {
                        dir[x] = cd[x / 2];
                    } else {
                        co[x] = 127;
                        dir[x] = 4;
                    }
                }
            } else {
                if (mask) mask[x] = 255;
                if (pi < U && strong[x] > P) dir[x] = 4;
            }
        }
    }

private:
    static const uint8_t* tablesOf(const double* sigmas, int bins, int low, int high, double k, double weakRatio,
                                   uint8_t* strongAt, uint8_t* weakAt) {
        sigmaThresholdTables(sigmas, bins, low, high, k, weakRatio, strongAt, weakAt);
        return strongAt;
    }
    const uint8_t* lowPass_;
    const uint8_t* coarseMask_;
    const uint8_t* coarseDirection_;
    int width_;
    NoiseBandScratch& s_;
    GradientRows gradients_;
    int T_, U_, Tw_, P_;
    uint8_t strongAt_[256], weakAt_[256];
    StepTable strongSteps_, weakSteps_;
};

}  // namespace

void FilterLuminosity(uint8_t* signalMask, uint8_t* coefficients, const uint8_t* lowPass,
                      const uint8_t* levelImage, const uint8_t* coarseMask,
                      const uint8_t* coarseDirection, uint8_t* direction, int width, int height,
                      const double* sigmas, int iterations, int bins, int low, int high, double k,
                      double t, double u, double p, double weakRatio, const NoiseTables& tables,
                      NoiseBandScratch& s) {
    if (width <= 0 || height <= 0) return;
    LuminosityJudge judge(lowPass, levelImage, coarseMask, coarseDirection, width, height, sigmas, bins, low, high,
                          k, t, u, p, weakRatio, tables, s);
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        judge.row(y, coefficients + row, direction + row, signalMask ? signalMask + row : nullptr);
    }
    smoothAlongDirections(coefficients, direction, width, height, iterations, s.previous);
}

namespace {

// The judgement of a colour band, a row at a time: FilterLuminosity's without the weak measure,
// the coarser level's mask and a mask of its own.
class CromaJudge {
public:
    CromaJudge(const uint8_t* lowPass, const uint8_t* levelImage, int width, int height, const double* sigmas,
               int bins, int low, int high, double k, double t, double u, double p, const NoiseTables& tables,
               NoiseBandScratch& s)
        : lowPass_(lowPass), width_(width), s_((s.reserve(static_cast<size_t>(width)), s)),
          gradients_{levelImage, width, height, tables, s, sharedTables(tables)}, T_(static_cast<int>(10000.0 * t)),
          U_(static_cast<int>(10000.0 * u)), P_(static_cast<int>(p)),
          strongSteps_(tablesOf(sigmas, bins, low, high, k, strongAt_)) {}

    void startAt(int y) const { gradients_.startAt(y); }

    // Row y: coefficients co and directions dir of its row (no mask: the colour keeps none).
    void row(int y, uint8_t* co, uint8_t* dir, uint8_t*) {
        const int width = width_, T = T_, U = U_, P = P_;
        uint8_t* const threshold = s_.threshold;
        const uint8_t* const strong = s_.strong;
        const uint8_t* const dprob = s_.directionProb;
        strongSteps_.map(lowPass_ + static_cast<size_t>(y) * width, threshold, width);
        gradients_.probabilities(y, threshold, dir, nullptr);
        int x = 0;
#ifdef __AVX2__
        const __m256i vT = words16(T), vU = words16(U), vP = words16(P);
        const __m256i flat = _mm256_set1_epi16(127), none = _mm256_set1_epi16(4);
        for (; x + 16 <= width; x += 16) {
            const __m256i st = bytes16(strong + x), c = bytes16(co + x);
            const __m256i pi = _mm256_mullo_epi16(st, bytes16(dprob + x));
            const __m256i cleared = _mm256_and_si256(
                _mm256_cmpgt_epi16(vT, pi),
                _mm256_cmpgt_epi16(bytes16(threshold + x), _mm256_abs_epi16(_mm256_sub_epi16(c, flat))));
            const __m256i noDirection =
                _mm256_or_si256(cleared, _mm256_and_si256(_mm256_cmpgt_epi16(vU, pi), _mm256_cmpgt_epi16(st, vP)));
            storeBytes16(co + x, _mm256_blendv_epi8(c, flat, cleared));
            storeBytes16(dir + x, _mm256_blendv_epi8(bytes16(dir + x), none, noDirection));
        }
#endif
        for (; x < width; ++x) {
            const int pi = strong[x] * dprob[x];
            if (pi < T && std::abs(co[x] - 127) < threshold[x]) {
                co[x] = 127;
                dir[x] = 4;
            }
            if (pi < U && strong[x] > P) dir[x] = 4;
        }
    }

private:
    static const uint8_t* tablesOf(const double* sigmas, int bins, int low, int high, double k, uint8_t* strongAt) {
        sigmaThresholdTables(sigmas, bins, low, high, k, 1.0, strongAt, nullptr);
        return strongAt;
    }
    const uint8_t* lowPass_;
    int width_;
    NoiseBandScratch& s_;
    GradientRows gradients_;
    int T_, U_, P_;
    uint8_t strongAt_[256];
    StepTable strongSteps_;
};

}  // namespace

void FilterCroma(uint8_t* coefficients, uint8_t* direction, const uint8_t* lowPass, const uint8_t* levelImage,
                 int width, int height, const double* sigmas, int iterations, int bins, int low,
                 int high, double k, double t, double u, double p, const NoiseTables& tables,
                 NoiseBandScratch& s) {
    if (width <= 0 || height <= 0) return;
    CromaJudge judge(lowPass, levelImage, width, height, sigmas, bins, low, high, k, t, u, p, tables, s);
    for (int y = 0; y < height; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        judge.row(y, coefficients + row, direction + row, nullptr);
    }
    smoothAlongDirections(coefficients, direction, width, height, iterations, s.previous);
}

// The work planes of the filter, for pieces of up to `W` x `P`: kept by a worker across the
// strips it filters. Every plane is written over what is read of it before it is read.
struct NoiseFilterScratch {
    // A plane carved from the scratch's one block.
    struct Plane {
        uint8_t* bytes = nullptr;
        uint8_t* data() const { return bytes; }
    };
    size_t W = 0, P = 0;
    // One block for the planes below: frame-sized scratch comes from the pool.
    ScratchBytes block;
    // The piece's luminance as read, its filtered luminance, the two colour planes (filtered in
    // place), a level's coefficients and the directions of the even and the odd levels. With a
    // crew, the blue difference is read into the luminance's plane once the luminance is filtered:
    // the strips filtered at once then take a plane less each, for the rows read twice more.
    Plane y, filtered, cb, cr, coefficients, direction, oddDirection;
    ScratchBytes luma;  // one row of the luminance as read, for the write-back
    // The signal masks of the odd and the even levels above 0, and the kept Gaussian levels.
    Plane oddSignal, evenSignal, levels;
    Plane keptY, keptCb, keptCr;  // 11 rows each: the seam of the previous piece
    // Level 0's rows: four of each smoothing step (the judged coefficients first), and as many
    // rows of directions as steps and two.
    static constexpr int kMostSteps = 8;
    static constexpr size_t kRingRows = (kMostSteps + 1) * 4 + kMostSteps + 2;
    Plane rings;
    ScratchBytes line, work;      // one row or column of the transforms
    std::vector<int> starts;      // the dither runs of a level's columns
    ScratchBytes dither;          // their entries of one row (two for the expansion)
    ScratchBytes startBytes;      // the runs' starts as bytes, where all are below 32
    NoiseBandScratch band;
    // The crew the rows are split among, and its parts' level-0 rows that a neighbouring part
    // reads: written here and copied into the plane once every part is done.
    const NoiseCrew* crew = nullptr;
    ScratchBytes deferred;
    static constexpr size_t kDeferredRows = 2 * kMostSteps;

    // The planes' sizes for pieces of w x p, in the block's order (see reserve).
    static constexpr int kPlanes = 14;
    static void planeSizes(size_t w, size_t p, bool blueApart, size_t* sizes) {
        const size_t full = w * p, quarter = (w / 2) * (p / 2), sixteenth = (w / 4) * (p / 4);
        // Level 0 keeps its coefficients and directions in rings of rows: the planes of a level's
        // coefficients are a quarter, those of the even levels' directions a sixteenth.
        const size_t all[kPlanes] = {full,      full,      full,      blueApart ? full : 0,
                                     quarter,   sixteenth, quarter,   quarter,
                                     sixteenth, quarter + sixteenth + (w / 8) * (p / 8),
                                     w * 11,    w * 11,    w * 11,    w * kRingRows};
        std::copy(all, all + kPlanes, sizes);
    }
    static size_t aligned(size_t n) { return (n + 63) / 64 * 64; }
    // The block's bytes for pieces of w x p.
    static size_t blockBytes(size_t w, size_t p, bool blueApart) {
        size_t sizes[kPlanes];
        planeSizes(w, p, blueApart, sizes);
        size_t total = 0;
        for (size_t n : sizes) total += aligned(n);
        return total;
    }

    void reserve(size_t w, size_t p) {
        const size_t parts = crew && crew->parts > 1 ? static_cast<size_t>(crew->parts) : 0;
        deferred.resize(parts * kDeferredRows * std::max(w, W));
        if (w <= W && p <= P) return;
        w = std::max(w, W);
        p = std::max(p, P);
        const bool blueApart = !(crew && crew->parts > 1);
        size_t sizes[kPlanes];
        planeSizes(w, p, blueApart, sizes);
        Plane* const order[kPlanes] = {&y,         &filtered,  &cr,          &cb,    &coefficients,
                                       &direction, &oddDirection, &oddSignal, &evenSignal, &levels,
                                       &keptY,     &keptCb,    &keptCr,      &rings};
        std::pair<Plane*, size_t> planes[kPlanes];
        for (int i = 0; i < kPlanes; ++i) planes[i] = {order[i], sizes[i]};
        size_t total = 0;
        for (const auto& plane : planes) total += aligned(plane.second);
        // The old block goes first: its contents are not kept.
        block.clear();
        block.shrink_to_fit();
        W = P = 0;
        block.resize(total);
        uint8_t* at = block.data();
        for (const auto& plane : planes) {
            plane.first->bytes = at;
            at += aligned(plane.second);
        }
        if (!blueApart) cb.bytes = y.bytes;
        luma.resize(w);
        const size_t longest = std::max(w, p);
        line.resize(longest + 8);
        work.resize(longest + 16);
        starts.resize(w / 2 + 1);
        dither.resize(w + 2);
        startBytes.resize(w / 2 + 1);
        band.reserve(w);
        W = w;
        P = p;
    }
};

struct NoiseRowScratch {
    size_t width = 0;
    ScratchBytes rings;
    ScratchBytes luma;
    NoiseBandScratch band;
    void reserve(size_t w) {
        if (w <= width) return;
        rings.resize(w * NoiseFilterScratch::kRingRows);
        luma.resize(w);
        band.reserve(w);
        width = w;
    }
};

namespace {

// The starts of the dither runs of a level's n columns, into s.starts; their bytes as well, returned,
// when every one is below 32 (a table value of the large dither, as they all are), else null.
const uint8_t* columnStarts(int n, int* position, const uint8_t* largeDither, NoiseFilterScratch& s) {
    int* const starts = s.starts.data();
    uint8_t* const bytes = s.startBytes.data();
    bool small = true;
    for (int x = 0; x < n; ++x) {
        starts[x] = ditherStart(position, largeDither);
        small = small && starts[x] >= 0 && starts[x] <= 31;
        bytes[x] = static_cast<uint8_t>(starts[x]);
    }
    return small ? bytes : nullptr;
}

// Row j of the columns' dither: table[(starts[x] + j) & 0xffff] for each column x. With the starts
// as bytes (all below 32) the row's entries are among the 32 from j on: looked up 32 columns at a
// time.
void ditherRow(uint8_t* out, const uint8_t* table, const int* starts, const uint8_t* startBytes, int n, int j) {
    int x = 0;
#ifdef __AVX2__
    if (startBytes && j + 32 <= 65536) {
        const __m256i low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + j)));
        const __m256i high =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + j + 16)));
        for (; x + 32 <= n; x += 32) {
            const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(startBytes + x));
            // Bit 4 of each start, moved to bit 7 of its byte, picks the second sixteen.
            const __m256i second = _mm256_slli_epi16(at, 3);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                                _mm256_blendv_epi8(_mm256_shuffle_epi8(low, at), _mm256_shuffle_epi8(high, at), second));
        }
    }
#endif
    for (; x < n; ++x) out[x] = table[(starts[x] + j) & 0xffff];
}

// Row and column steps of the pyramid as Transform2DByte and Invert2DByte take them: the rows one
// after another, the columns a row at a time (each column's dither run taken in its turn first).
void transform2D(uint8_t* image, int width, int height, int* position, const uint8_t* largeDither,
                 NoiseFilterScratch& s) {
    const int hw = width / 2, half = height / 2;
    uint8_t* const line = s.line.data();
    uint8_t* const work = s.work.data();
    // Row y is read into the work line before its half is written over rows already read.
    for (int y = 0; y < height; ++y)
        transformLine(image + static_cast<size_t>(y) * width, image + static_cast<size_t>(y) * hw, work, width,
                      position, largeDither);
    const uint8_t* const startBytes = columnStarts(hw, position, largeDither, s);
    const int* const starts = s.starts.data();
    uint8_t* const dither = s.dither.data();
    uint8_t* const rows[2] = {line, work};
    // Output row j reads rows 2j - 2 .. 2j + 2 (mirrored), so it is written one row late: row j - 1
    // is read by no later output.
    for (int j = 0; j < half; ++j) {
        const uint8_t* r[5];
        for (int k = 0; k < 5; ++k) r[k] = image + static_cast<size_t>(mirror(2 * j - 2 + k, height)) * hw;
        ditherRow(dither, largeDither, starts, startBytes, hw, j);
        uint8_t* const out = rows[j & 1];
        int x = 0;
#ifdef __AVX2__
        for (; x + 16 <= hw; x += 16) {
            const __m256i odd = _mm256_add_epi16(bytes16(r[1] + x), bytes16(r[3] + x));
            const __m256i c = bytes16(r[2] + x);
            __m256i sum = _mm256_add_epi16(bytes16(r[0] + x), bytes16(r[4] + x));
            sum = _mm256_add_epi16(sum, _mm256_slli_epi16(odd, 3));
            sum = _mm256_add_epi16(sum, _mm256_sub_epi16(_mm256_slli_epi16(c, 4), _mm256_add_epi16(c, c)));
            sum = _mm256_add_epi16(sum, bytes16(dither + x));
            storeBytes16(out + x, _mm256_srli_epi16(sum, 5));
        }
#endif
        for (; x < hw; ++x)
            out[x] = static_cast<uint8_t>((r[0][x] + 8 * r[1][x] + 14 * r[2][x] + 8 * r[3][x] + r[4][x] + dither[x]) >> 5);
        if (j > 0) std::memcpy(image + static_cast<size_t>(j - 1) * hw, rows[(j - 1) & 1], hw);
    }
    if (half > 0) std::memcpy(image + static_cast<size_t>(half - 1) * hw, rows[(half - 1) & 1], hw);
}

void invert2D(uint8_t* image, int width, int height, int* position, const uint8_t* smallDither,
              const uint8_t* largeDither, NoiseFilterScratch& s) {
    const int hw = width / 2, hh = height / 2;
    const uint8_t* const startBytes = columnStarts(hw, position, largeDither, s);
    const int* const starts = s.starts.data();
    uint8_t* const d0 = s.dither.data();
    uint8_t* const d1 = d0 + hw;
    // Columns first, output rows 2j and 2j + 1 from rows j - 1 .. j + 1 (mirrored above, the last
    // repeated below), bottom up: no row is overwritten before the last output that reads it.
    for (int j = hh - 1; j >= 0; --j) {
        const uint8_t* a = image + static_cast<size_t>(j > 0 ? j - 1 : mirror(-1, hh)) * hw;
        const uint8_t* b = image + static_cast<size_t>(j) * hw;
        const uint8_t* c = image + static_cast<size_t>(j + 1 < hh ? j + 1 : mirrorRepeat(hh, hh)) * hw;
        ditherRow(d0, smallDither, starts, startBytes, hw, 2 * j);
        ditherRow(d1, smallDither, starts, startBytes, hw, 2 * j + 1);
        uint8_t* const even = image + static_cast<size_t>(2 * j) * hw;
        uint8_t* const odd = even + hw;
        int x = 0;
#ifdef __AVX2__
        for (; x + 16 <= hw; x += 16) {
            const __m256i va = bytes16(a + x), vb = bytes16(b + x), vc = bytes16(c + x);
            const __m256i e = _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_add_epi16(va, vc),
                                 _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(vb, 4), _mm256_add_epi16(vb, vb)),
                                                  bytes16(d0 + x))),
                4);
            const __m256i o = _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(_mm256_add_epi16(vb, vc), 3), bytes16(d1 + x)), 4);
            storeBytes16(even + x, e);
            storeBytes16(odd + x, o);
        }
#endif
        for (; x < hw; ++x) {
            const int va = a[x], vb = b[x], vc = c[x];
            even[x] = static_cast<uint8_t>((va + 14 * vb + vc + d0[x]) >> 4);
            odd[x] = static_cast<uint8_t>((8 * vb + 8 * vc + d1[x]) >> 4);
        }
    }
    // Rows bottom up, so that no row overwrites a row still to be read.
    for (int y = height - 1; y >= 0; --y)
        invertLine(image + static_cast<size_t>(y) * hw, image + static_cast<size_t>(y) * width, s.work.data(), width,
                   position, smallDither, largeDither);
}

// clamp(a - b + 127, 0, 255) and clamp(o + c - 127, 0, 255), the standard clamp's two uses.
void coefficientsOf(uint8_t* co, const uint8_t* a, const uint8_t* b, size_t n) {
    size_t j = 0;
#ifdef __AVX2__
    const __m256i bias = _mm256_set1_epi16(127), zero = _mm256_setzero_si256();
    for (; j + 32 <= n; j += 32) {
        const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + j));
        const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + j));
        const __m256i lo = _mm256_add_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero)), bias);
        const __m256i hi = _mm256_add_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero)), bias);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(co + j), _mm256_packus_epi16(lo, hi));
    }
#endif
    for (; j < n; ++j) co[j] = static_cast<uint8_t>(clampInt(a[j] - b[j] + 127, 0, 255));
}

void addCoefficientsTo(uint8_t* o, const uint8_t* c, size_t n) {
    size_t j = 0;
#ifdef __AVX2__
    const __m256i bias = _mm256_set1_epi16(127), zero = _mm256_setzero_si256();
    for (; j + 32 <= n; j += 32) {
        const __m256i vo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o + j));
        const __m256i vc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + j));
        const __m256i lo = _mm256_sub_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(vo, zero), _mm256_unpacklo_epi8(vc, zero)), bias);
        const __m256i hi = _mm256_sub_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(vo, zero), _mm256_unpackhi_epi8(vc, zero)), bias);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + j), _mm256_packus_epi16(lo, hi));
    }
#endif
    for (; j < n; ++j) o[j] = static_cast<uint8_t>(clampInt(o[j] + c[j] - 127, 0, 255));
}

// A level's signal mask for the level below: signal where a coefficient survived.
void keepSignal(uint8_t* signal, const uint8_t* co, size_t n) {
    size_t j = 0;
#ifdef __AVX2__
    const __m256i zero = _mm256_setzero_si256(), flat = _mm256_set1_epi8(127);
    for (; j + 32 <= n; j += 32) {
        const __m256i sg = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(signal + j));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(co + j));
        const __m256i none = _mm256_or_si256(_mm256_cmpeq_epi8(sg, zero), _mm256_cmpeq_epi8(c, flat));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(signal + j), _mm256_andnot_si256(none, _mm256_set1_epi8(-1)));
    }
#endif
    for (; j < n; ++j) signal[j] = (signal[j] && co[j] != 127) ? 255 : 0;
}

// Level 0 of the luminance, whose coefficients and directions no level reads after it: each row
// is judged, smoothed `iterations` times and added into out as soon as the rows it needs are,
// in rings of rows instead of planes. The result is the plane-by-plane one: a smoothing step of
// a row reads only the previous step's rows beside it, and out's row only once it is added.
// Rows [a, b) are added; the rows `iterations` above and below them are judged and smoothed as
// far as these need, so that any cut of the plane into bands gives the same rows. With `deferred`
// the band's first and last `iterations` rows, which a neighbouring band reads as they were, are
// added there instead (one after another) and left for the caller to copy into out.
template <typename Add, typename Coefficients>
void finestLuminanceRows(uint8_t* out, const uint8_t* li, const uint8_t* coarseMask, const uint8_t* coarseDirection,
                         int width, int height, int a, int b, const double* sigmas, int iterations, int bins, int low,
                         int high, double k, double t, double u, double p, double weakRatio, const NoiseTables& tables,
                         uint8_t* ring, NoiseBandScratch& band, uint8_t* deferred, Add add, Coefficients coefficients) {
    LuminosityJudge judge(out, li, coarseMask, coarseDirection, width, height, sigmas, bins, low, high, k, t, u, p,
                          weakRatio, tables, band);
    const size_t w = static_cast<size_t>(width);
    auto step = [&](int n, int r) { return ring + (static_cast<size_t>(n) * 4 + static_cast<size_t>(r & 3)) * w; };
    uint8_t* const directions = ring + static_cast<size_t>(iterations + 1) * 4 * w;
    auto direction = [&](int r) { return directions + static_cast<size_t>(r % (iterations + 2)) * w; };
    const int a0 = std::max(a - iterations, 0), b0 = std::min(b + iterations, height);
    judge.startAt(a0);
    size_t kept = 0;
    for (int y = a0; y < b0 + iterations; ++y) {
        if (y < b0) {
            uint8_t* c = step(0, y);
            coefficients(c, li + static_cast<size_t>(y) * w, out + static_cast<size_t>(y) * w, w);
            judge.row(y, c, direction(y), nullptr);
        }
        for (int n = 1; n <= iterations; ++n) {
            const int r = y - n;
            // Inside the image the rows a step has lose one at each end of the band.
            const int first = a0 == 0 ? 0 : a0 + n, end = b0 == height ? height : b0 - n;
            if (r < first || r >= end) continue;
            const uint8_t* mid = step(n - 1, r);
            uint8_t* o = step(n, r);
            std::memcpy(o, mid, w);
            smoothRow(r > 0 ? step(n - 1, r - 1) : mid, mid, r < height - 1 ? step(n - 1, r + 1) : mid, direction(r), o,
                      width, r, height);
        }
        const int r = y - iterations;
        if (r < a || r >= b) continue;
        uint8_t* target = out + static_cast<size_t>(r) * w;
        if (deferred && (r < a + iterations || r >= b - iterations)) {
            uint8_t* d = deferred + kept++ * w;
            std::memcpy(d, target, w);
            target = d;
        }
        add(target, step(iterations, r), w);
    }
}

// The rows finestLuminanceRows left in `deferred` for band [a, b), copied into out.
void placeDeferredRows(uint8_t* out, const uint8_t* deferred, int width, int a, int b, int iterations) {
    const size_t w = static_cast<size_t>(width);
    size_t kept = 0;
    for (int r = a; r < b; ++r)
        if (r < a + iterations || r >= b - iterations)
            std::memcpy(out + static_cast<size_t>(r) * w, deferred + kept++ * w, w);
}

// Whether every thread of the crew has its row scratch reserved for rows `width` wide: else the
// caller filters alone.
bool crewReady(const NoiseCrew* crew, int width) {
    if (!crew) return false;
    for (int i = 0; i < crew->threads; ++i)
        if (!crew->rows[i] || crew->rows[i]->width < static_cast<size_t>(width)) return false;
    return true;
}

// Row r of `parts` bands of `rows` rows: where band `part` starts.
inline int bandStart(int rows, int parts, int part) {
    return static_cast<int>(static_cast<long long>(rows) * part / parts);
}

template <typename Add, typename Coefficients>
void filterFinestLuminance(uint8_t* out, const uint8_t* li, const uint8_t* coarseMask, const uint8_t* coarseDirection,
                           int width, int height, const double* sigmas, int iterations, int bins, int low, int high,
                           double k, double t, double u, double p, double weakRatio, const NoiseTables& tables,
                           NoiseFilterScratch& s, Add add, Coefficients coefficients) {
    const NoiseCrew* crew = s.crew;
    int parts = crew ? std::min(crew->parts, height) : 1;
    if (!crewReady(crew, width)) parts = 1;
    if (parts <= 1) {
        finestLuminanceRows(out, li, coarseMask, coarseDirection, width, height, 0, height, sigmas, iterations, bins,
                            low, high, k, t, u, p, weakRatio, tables, s.rings.data(), s.band, nullptr, add,
                            coefficients);
        return;
    }
    const size_t bandRows = NoiseFilterScratch::kDeferredRows * static_cast<size_t>(width);
    // Handed to the crew by reference: a std::function holding it allocates nothing.
    const auto band = [&](int part, int who) {
        NoiseRowScratch& rs = *crew->rows[who];
        finestLuminanceRows(out, li, coarseMask, coarseDirection, width, height, bandStart(height, parts, part),
                            bandStart(height, parts, part + 1), sigmas, iterations, bins, low, high, k, t, u, p,
                            weakRatio, tables, rs.rings.data(), rs.band, s.deferred.data() + part * bandRows, add,
                            coefficients);
    };
    crew->run(parts, std::cref(band));
    for (int part = 0; part < parts; ++part)
        placeDeferredRows(out, s.deferred.data() + part * bandRows, width, bandStart(height, parts, part),
                          bandStart(height, parts, part + 1), iterations);
}

// A level above the finest judged and smoothed in rows [a, b) as FilterLuminosity or FilterCroma
// do the whole level, the rows `iterations` beside them judged and smoothed as far as these need
// (in rings of rows): the band's coefficients, directions and mask rows come out as the whole
// level's. Its first and last `iterations` rows of coefficients, which a neighbouring band reads
// as they were, go to `deferred` (one after another) for the caller to copy into co.
template <typename Judge>
void levelRows(Judge& judge, uint8_t* co, uint8_t* direction, uint8_t* signal, int width, int height, int a, int b,
               int iterations, uint8_t* ring, uint8_t* deferred) {
    const size_t w = static_cast<size_t>(width);
    auto step = [&](int n, int r) { return ring + (static_cast<size_t>(n) * 4 + static_cast<size_t>(r & 3)) * w; };
    uint8_t* const aside = ring + static_cast<size_t>(iterations + 1) * 4 * w;
    // Directions of the band's own rows go to the level's plane, those of the rows beside to a ring.
    auto directionOf = [&](int r) {
        return r >= a && r < b ? direction + static_cast<size_t>(r) * w
                               : aside + static_cast<size_t>(r % (iterations + 2)) * w;
    };
    const int a0 = std::max(a - iterations, 0), b0 = std::min(b + iterations, height);
    judge.startAt(a0);
    size_t kept = 0;
    for (int y = a0; y < b0 + iterations; ++y) {
        if (y < b0) {
            uint8_t* c = step(0, y);
            std::memcpy(c, co + static_cast<size_t>(y) * w, w);
            // The rows beside the band's own need no mask.
            judge.row(y, c, directionOf(y), signal && y >= a && y < b ? signal + static_cast<size_t>(y) * w : nullptr);
        }
        for (int n = 1; n <= iterations; ++n) {
            const int r = y - n;
            const int first = a0 == 0 ? 0 : a0 + n, end = b0 == height ? height : b0 - n;
            if (r < first || r >= end) continue;
            const uint8_t* mid = step(n - 1, r);
            uint8_t* o = step(n, r);
            std::memcpy(o, mid, w);
            smoothRow(r > 0 ? step(n - 1, r - 1) : mid, mid, r < height - 1 ? step(n - 1, r + 1) : mid, directionOf(r),
                      o, width, r, height);
        }
        const int r = y - iterations;
        if (r < a || r >= b) continue;
        uint8_t* target = co + static_cast<size_t>(r) * w;
        if (r < a + iterations || r >= b - iterations) target = deferred + kept++ * w;
        std::memcpy(target, step(iterations, r), w);
    }
}

// FilterLuminosity (planeIndex 0) or FilterCroma of a level above the finest, in bands on the
// scratch's crew when the level is large enough to be worth it.
void filterLevel(int planeIndex, uint8_t* signal, uint8_t* co, const uint8_t* lowPass, const uint8_t* li,
                 const uint8_t* coarseMask, const uint8_t* coarseDirection, uint8_t* direction, int width, int height,
                 const double* sigmas, int iterations, int bins, int low, int high, double k, double t, double u,
                 double p, double weakRatio, const NoiseTables& tables, NoiseFilterScratch& s) {
    const NoiseCrew* crew = s.crew;
    int parts = crew ? std::min(crew->parts, height) : 1;
    if (crew && crew->leastPixels > 0)
        parts = static_cast<int>(std::min<long long>(parts, static_cast<long long>(width) * height / crew->leastPixels));
    if (!crewReady(crew, width)) parts = 1;
    if (parts <= 1 || width <= 0) {
        if (planeIndex == 0)
            FilterLuminosity(signal, co, lowPass, li, coarseMask, coarseDirection, direction, width, height, sigmas,
                             iterations, bins, low, high, k, t, u, p, weakRatio, tables, s.band);
        else
            FilterCroma(co, direction, lowPass, li, width, height, sigmas, iterations, bins, low, high, k, t, u, p,
                        tables, s.band);
        return;
    }
    const size_t bandRows = NoiseFilterScratch::kDeferredRows * static_cast<size_t>(width);
    const auto band = [&](int part, int who) {
        const int a = bandStart(height, parts, part), b = bandStart(height, parts, part + 1);
        NoiseRowScratch& rs = *crew->rows[who];
        uint8_t* deferred = s.deferred.data() + part * bandRows;
        if (planeIndex == 0) {
            LuminosityJudge judge(lowPass, li, coarseMask, coarseDirection, width, height, sigmas, bins, low, high, k,
                                  t, u, p, weakRatio, tables, rs.band);
            levelRows(judge, co, direction, signal, width, height, a, b, iterations, rs.rings.data(), deferred);
        } else {
            CromaJudge judge(lowPass, li, width, height, sigmas, bins, low, high, k, t, u, p, tables, rs.band);
            levelRows(judge, co, direction, nullptr, width, height, a, b, iterations, rs.rings.data(), deferred);
        }
    };
    crew->run(parts, std::cref(band));
    for (int part = 0; part < parts; ++part)
        placeDeferredRows(co, s.deferred.data() + part * bandRows, width, bandStart(height, parts, part),
                          bandStart(height, parts, part + 1), iterations);
}

// Filters one plane of width x height (within the scratch's size) into `out`; `out` may be the
// plane itself where the plane's own level is not read again (the colour planes, whose
// full-resolution detail is dropped).
void filterPyramid(const uint8_t* plane, uint8_t* out, int width, int height, int levels, int planeIndex, int bins,
                   int low, int high, double weakRatio, int detail, const LMVNProfile& profile,
                   const NoiseTables& tables, int* position, NoiseFilterScratch& s) {
    levels = clampInt(levels, 1, kNoiseLevels);
    const size_t full = static_cast<size_t>(width) * height;
    if (out != plane) std::memcpy(out, plane, full);

    // Gaussian levels: level 0 is the plane itself, the others are kept copies.
    const uint8_t* level[kNoiseLevels] = {plane};
    uint8_t* kept = s.levels.data();
    int w = width, h = height;
    for (int i = 0; i < levels; ++i) {
        if (i > 0) {
            const size_t n = static_cast<size_t>(w) * h;
            std::memcpy(kept, out, n);
            level[i] = kept;
            kept += n;
        }
        transform2D(out, w, h, position, tables.largeDither, s);
        w /= 2;
        h /= 2;
    }

    const double hd = 3.0 + (20 - detail) / 10.0;
    const double lambda = std::min(std::max((hd - 3.0) / 2.0, 0.0), 1.0);
    const double t0 = 0.15 + 0.15 * lambda;
    const double u = 0.7 - 0.2 * lambda;
    const double p = 80.0 + 16.0 * lambda;
    const int N = static_cast<int>(5.0 * lambda) + 3;

    const uint8_t* coarseMask = nullptr;
    const uint8_t* coarseDirection = nullptr;
    const uint8_t* clamp = tables.clampTable;
    // The shared tables' clamp is clamp(i - 128, 0, 255): computed, the loops below vectorize.
    bool standardClamp = false;
    try {
        standardClamp = clamp == SharedNoiseTables().clampTable;
    } catch (const std::bad_alloc&) {
    }
    auto addCoefficients = [&](uint8_t* o, const uint8_t* c, size_t count) {
        if (standardClamp)
            addCoefficientsTo(o, c, count);
        else
            for (size_t j = 0; j < count; ++j) o[j] = clamp[o[j] + c[j] + 1];
    };
    auto coefficients = [&](uint8_t* c, const uint8_t* a, const uint8_t* b, size_t count) {
        if (standardClamp)
            coefficientsOf(c, a, b, count);
        else
            for (size_t j = 0; j < count; ++j) c[j] = clamp[a[j] - b[j] + 255];
    };
    uint8_t* const co = s.coefficients.data();
    for (int i = levels - 1; i >= 0; --i) {
        const int lw = width >> i, lh = height >> i;
        const size_t n = static_cast<size_t>(lw) * lh;
        const int profLevel = kNoiseLevels - 1 - i;
        const double m = profile.levelFactor[planeIndex][profLevel];
        const double k = hd * m;
        const double t = t0 * m;
        invert2D(out, lw, lh, position, tables.smallDither, tables.largeDither, s);
        // Full-resolution chroma detail is dropped: the expanded image stands.
        if (planeIndex != 0 && i == 0) break;
        const uint8_t* li = level[i];
        const int iterations = i <= 1 ? N : (i == 2 ? N / 2 : 0);
        const double* sigmas = profile.sigma[planeIndex][profLevel];
        if (planeIndex == 0 && i == 0) {
            // N is at most kMostSteps: lambda lies in [0, 1].
            filterFinestLuminance(out, li, coarseMask, coarseDirection, lw, lh, sigmas, iterations, bins, low, high, k,
                                  t, u, p, weakRatio, tables, s, addCoefficients, coefficients);
            break;
        }
        coefficients(co, li, out, n);
        // The even levels' directions in one plane, the odd ones' in another: each level reads
        // the one above it while it writes its own.
        uint8_t* direction = i % 2 ? s.oddDirection.data() : s.direction.data();
        if (planeIndex == 0) {
            uint8_t* signal = i == 0 ? nullptr : i % 2 ? s.oddSignal.data() : s.evenSignal.data();
            filterLevel(0, signal, co, out, li, coarseMask, coarseDirection, direction, lw, lh, sigmas, iterations, bins,
                        low, high, k, t, u, p, weakRatio, tables, s);
            if (signal) {
                keepSignal(signal, co, n);
                coarseMask = signal;
                coarseDirection = direction;
            }
        } else {
            filterLevel(planeIndex, nullptr, co, out, li, nullptr, nullptr, direction, lw, lh, sigmas, iterations, bins,
                        low, high, k, t, u, p, weakRatio, tables, s);
        }
        addCoefficients(out, co, n);
    }
}

#ifdef __AVX2__
// The colour offsets of the shared tables for 32-bit gathers: rTable[y * 256 + c] is
// clamp(y + red[c], 0, 255), bTable's likewise with blue; green is greenOffset with two entries
// more, as a gather of its last entry reads four bytes. Checked once against the tables.
struct ColourOffsets {
    int32_t red[256], blue[256];
    std::vector<int16_t> green;
    bool exact = false;
    explicit ColourOffsets(const NoiseTables& t) : green(65536 + 2, 0) {
        for (int c = 0; c < 256; ++c) {
            red[c] = static_cast<int>(1.4022 * (c - 127) + 0.5);
            blue[c] = static_cast<int>(1.7708 * (c - 127) + 0.5);
        }
        std::memcpy(green.data(), t.greenOffset, sizeof(t.greenOffset));
        exact = true;
        for (int y = 0; y < 256 && exact; ++y)
            for (int c = 0; c < 256; ++c)
                if (t.rTable[y * 256 + c] != clampInt(y + red[c], 0, 255) ||
                    t.bTable[y * 256 + c] != clampInt(y + blue[c], 0, 255)) {
                    exact = false;
                    break;
                }
    }
};

const ColourOffsets* sharedColourOffsets() {
    try {
        static const ColourOffsets offsets(SharedNoiseTables());
        return offsets.exact ? &offsets : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The pixels [0, ...) of a row of four 8-bit samples written from the filtered planes, 8 at a
// time, as the tables give them (the fourth sample kept); the first x left.
int writeRow8(uint8_t* row, const uint8_t* fy, const uint8_t* y0, const uint8_t* cb, const uint8_t* cr, int width,
              int weight, int ro, int go, int bo, const ColourOffsets& t) {
    const __m256i w1 = _mm256_set1_epi32(weight), w2 = _mm256_set1_epi32(255 - weight);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
    const __m256i sr = _mm256_set1_epi32(8 * ro), sg = _mm256_set1_epi32(8 * go), sb = _mm256_set1_epi32(8 * bo);
    const __m256i keep = _mm256_set1_epi32(
        static_cast<int>(~((0xffu << (8 * ro)) | (0xffu << (8 * go)) | (0xffu << (8 * bo)))));
    auto eight = [](const uint8_t* p) { return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); };
    auto clamp = [&](__m256i v) { return _mm256_min_epi32(_mm256_max_epi32(v, zero), top); };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i yv = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(eight(fy + x), w1), _mm256_mullo_epi32(eight(y0 + x), w2)), 8);
        const __m256i b8 = eight(cb + x), r8 = eight(cr + x);
        const __m256i red = clamp(_mm256_add_epi32(yv, _mm256_i32gather_epi32(t.red, r8, 4)));
        const __m256i blue = clamp(_mm256_add_epi32(yv, _mm256_i32gather_epi32(t.blue, b8, 4)));
        const __m256i g = _mm256_i32gather_epi32(reinterpret_cast<const int*>(t.green.data()),
                                                 _mm256_add_epi32(_mm256_slli_epi32(b8, 8), r8), 2);
        const __m256i green = clamp(_mm256_sub_epi32(yv, _mm256_srai_epi32(_mm256_slli_epi32(g, 16), 16)));
        uint8_t* px = row + static_cast<size_t>(x) * 4;
        __m256i v = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px)), keep);
        v = _mm256_or_si256(v, _mm256_sllv_epi32(red, sr));
        v = _mm256_or_si256(v, _mm256_sllv_epi32(green, sg));
        v = _mm256_or_si256(v, _mm256_sllv_epi32(blue, sb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(px), v);
    }
    return x;
}
#endif

// How a filter call cuts its image: pieces of P rows (the last ones repeated below the image)
// starting A rows apart, over `processed` rows, of planes W wide.
struct PiecePlan {
    int W, P, A, processed;
    bool pieces;
};

PiecePlan planPieces(int width, int height, int stride, int levels, double stripMegabytes) {
    PiecePlan plan;
    const int multiple = 1 << clampInt(levels, 1, kNoiseLevels);
    plan.W = (width + multiple - 1) / multiple * multiple;
    // Pieces: tall images whose height is not a multiple of 16 go in four overlapping pieces.
    double s = stripMegabytes;
    const double l = static_cast<double>(height) * stride / 1000000.0;
    bool forcedFour = false;
    if (height % 16 != 0 && height > 128 && l / 3.0 > s) {
        s = l / 3.0;
        forcedFour = true;
    }
    plan.pieces = 0.1 < s && s < 0.8 * l;
    if (plan.pieces) {
        const int m = forcedFour ? 4 : static_cast<int>(l / s + 1.0);
        plan.P = ((height / m + 16 + 21) / 16) * 16;
        plan.A = plan.P - 22;
        plan.processed = height;
    } else {
        plan.P = plan.A = (height % 16 == 0) ? height : (height / 16 + 1) * 16;
        plan.processed = plan.P;
    }
    return plan;
}

}  // namespace

bool ProcessYUVPyramid(uint8_t* plane, uint8_t* out, int width, int height, int levels,
                       int blockSize, int planeIndex, int bins, int low, int high,
                       double weakRatio, int detail, const LMVNProfile* profile,
                       const NoiseTables& tables, int* position) {
    (void)blockSize;
    if (!profile) return false;
    NoiseFilterScratch scratch;
    scratch.reserve(static_cast<size_t>(width), static_cast<size_t>(height));
    filterPyramid(plane, out, width, height, levels, planeIndex, bins, low, high, weakRatio, detail, *profile, tables,
                  position, scratch);
    std::memcpy(plane, out, static_cast<size_t>(width) * height);
    return true;
}

NoiseFilterScratch* CreateNoiseFilterScratch() { return new (std::nothrow) NoiseFilterScratch; }

bool SetNoiseFilterCrew(NoiseFilterScratch* scratch, const NoiseCrew* crew) {
    if (!scratch) return false;
    scratch->crew = crew && crew->parts > 1 && crew->run && crew->rows ? crew : nullptr;
    return true;
}

NoiseRowScratch* CreateNoiseRowScratch() { return new (std::nothrow) NoiseRowScratch; }

void ReleaseNoiseRowScratch(NoiseRowScratch* scratch) { delete scratch; }

bool ReserveNoiseRowScratch(NoiseRowScratch* scratch, int width) {
    if (!scratch || width <= 0) return false;
    const int multiple = 1 << kNoiseLevels;
    try {
        scratch->reserve(static_cast<size_t>((width + multiple - 1) / multiple * multiple));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ReleaseNoiseFilterScratch(NoiseFilterScratch* scratch) { delete scratch; }

size_t NoiseFilterScratchBytes(int width, int height, int stride, bool crew) {
    if (width <= 0 || height <= 0) return 0;
    const PiecePlan plan = planPieces(width, height, stride, kNoiseLevels, 0.0);
    return NoiseFilterScratch::blockBytes(static_cast<size_t>(plan.W), static_cast<size_t>(plan.P), !crew);
}

bool ReserveNoiseFilterScratch(NoiseFilterScratch* scratch, int width, int height, int stride,
                               double stripMegabytes) {
    if (!scratch || width <= 0 || height <= 0) return false;
    const PiecePlan plan = planPieces(width, height, stride, kNoiseLevels, stripMegabytes);
    try {
        scratch->reserve(static_cast<size_t>(plan.W), static_cast<size_t>(plan.P));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

namespace {

// Where a piece's rows are read from and written to, and its planes.
struct PieceRows {
    const uint8_t* data;
    unsigned char* const* outRows;
    int stride, width, height, W, step, ro, go, bo;
    uint8_t *py, *pcb, *pcr;
};

enum { kLuma = 1, kColour = 2 };

// Rows [from, to) of the piece at image row q read into its planes (the last image row repeated
// below, the last pixel past the right edge): the luminance, the colour differences or all three.
void readPieceRows(const PieceRows& p, int q, int from, int to, int which) {
    // Locals: the byte stores could otherwise alias the layout and the planes' pointers.
    const uint8_t* const data = p.data;
    const int stride = p.stride, width = p.width, height = p.height, W = p.W;
    const int step = p.step, ro = p.ro, go = p.go, bo = p.bo;
    uint8_t* const py = p.py;
    uint8_t* const pcb = p.pcb;
    uint8_t* const pcr = p.pcr;
    for (int r = from; r < to; ++r) {
        const int sy = std::min(q + r, height - 1);
        const uint8_t* row = data + static_cast<size_t>(sy) * stride;
        const size_t o = static_cast<size_t>(r) * W;
        int x = 0;
#ifdef __AVX2__
        if (step == 3 || step == 4)
            x = which == kLuma     ? lumaRow16(row, py + o, 0, width, step, ro, go, bo)
                : which == kColour ? chromaRow16(row, pcb + o, pcr + o, 0, width, step, ro, go, bo)
                                   : yuvRow16(row, py + o, pcb + o, pcr + o, 0, width, step, ro, go, bo);
#endif
        for (; x < W; ++x) {
            const uint8_t* px = row + static_cast<size_t>(std::min(x, width - 1)) * step;
            const int R = px[ro], G = px[go], B = px[bo];
            if (which & kLuma) py[o + x] = static_cast<uint8_t>(lumaOf(R, G, B));
            if (which & kColour) {
                pcb[o + x] = static_cast<uint8_t>(cbOf(R, G, B));
                pcr[o + x] = static_cast<uint8_t>(crOf(R, G, B));
            }
        }
    }
}

// Rows [from, to) of the piece at image row q written from the filtered planes: the luminance fy
// weighed against the unfiltered one (the piece's plane, or read from the image row into `luma`
// before the row is written when `luma` is given).
void writePieceRows(const PieceRows& p, int q, int from, int to, uint8_t* luma, const uint8_t* fy, int weight,
                    const NoiseTables& tables, const void* colourOffsets) {
    const uint8_t* const data = p.data;
    unsigned char* const* const outRows = p.outRows;
    const int stride = p.stride, width = p.width, W = p.W;
    const int step = p.step, ro = p.ro, go = p.go, bo = p.bo;
    const uint8_t* const py = p.py;
    const uint8_t* const pcb = p.pcb;
    const uint8_t* const pcr = p.pcr;
    const uint8_t* const rTable = tables.rTable;
    const uint8_t* const bTable = tables.bTable;
    const int16_t* const greenOffset = tables.greenOffset;
    (void)colourOffsets;
#ifdef __AVX2__
    const ColourOffsets* offsets = static_cast<const ColourOffsets*>(colourOffsets);
#endif
    for (int r = from; r < to; ++r) {
        const uint8_t* in = data + static_cast<size_t>(q + r) * stride;
        uint8_t* row = outRows ? outRows[q + r] : const_cast<uint8_t*>(in);
        const size_t o = static_cast<size_t>(r) * W;
        const uint8_t* y0 = py + o;
        int x0 = 0;
        if (luma) {
#ifdef __AVX2__
            if (step == 3 || step == 4) x0 = lumaRow16(in, luma, 0, width, step, ro, go, bo);
#endif
            for (int x = x0; x < width; ++x) {
                const uint8_t* px = in + static_cast<size_t>(x) * step;
                luma[x] = static_cast<uint8_t>(lumaOf(px[ro], px[go], px[bo]));
            }
            y0 = luma;
            x0 = 0;
        }
#ifdef __AVX2__
        if (offsets) x0 = writeRow8(row, fy + o, y0, pcb + o, pcr + o, width, weight, ro, go, bo, *offsets);
#endif
        for (int x = x0; x < width; ++x) {
            const int yv = (fy[o + x] * weight + y0[x] * (255 - weight)) >> 8;
            const int cb = pcb[o + x], cr = pcr[o + x];
            uint8_t* px = row + static_cast<size_t>(x) * step;
            px[ro] = rTable[yv * 256 + cr];
            px[bo] = bTable[yv * 256 + cb];
            px[go] = static_cast<uint8_t>(clampInt(yv - greenOffset[cb * 256 + cr], 0, 255));
        }
    }
}

}  // namespace

int NoiseFilterInternal(const unsigned char* data, unsigned char* const* outRows, unsigned long layout, int width,
                        int height, int stride, int levels, double weakRatio, int strength, int detail,
                        double stripMegabytes, LMVNProgress progress, LMVNProfile* profile,
                        NoiseFilterScratch* scratch) {
    if (!data || !profile || width <= 0 || height <= 0) return 3;
    const NoiseTables* tables = nullptr;
    try {
        tables = &SharedNoiseTables();
    } catch (const std::bad_alloc&) {
        return 3;
    }
    int result = 1;
    try {
        const NoisePixelLayout L = noisePixelLayout(layout);
        const int weight = strength * 255 / 100;
        const PiecePlan plan = planPieces(width, height, stride, levels, stripMegabytes);
        const int W = plan.W, P = plan.P, A = plan.A;
        std::unique_ptr<NoiseFilterScratch> own;
        if (!scratch) {
            own.reset(new NoiseFilterScratch);
            scratch = own.get();
        }
        scratch->reserve(static_cast<size_t>(W), static_cast<size_t>(P));
        NoiseFilterScratch& fp = *scratch;
        const size_t keptSize = static_cast<size_t>(W) * 11;
        // Rows [0, n) by task(from, to, own), in bands on the crew when there is one (each row is
        // its own); own is the running thread's row scratch, null on the call's own thread.
        const NoiseCrew* crew = crewReady(fp.crew, W) ? fp.crew : nullptr;
        auto inRows = [crew](int n, const auto& task) {
            const int parts = crew ? std::min(crew->parts, n) : 1;
            if (parts <= 1) {
                task(0, n, nullptr);
                return;
            }
            const auto part = [&](int i, int who) {
                task(bandStart(n, parts, i), bandStart(n, parts, i + 1), crew->rows[who]);
            };
            crew->run(parts, std::cref(part));
        };

        int position = 0;
        auto cancelled = [&](long r) {
            return progress && progress(static_cast<int>(10 + 90 * r / height), 100);
        };
        for (int q = 0; q < plan.processed; q += A) {
            if (cancelled(q)) { result = 0; break; }
            // Locals: the byte stores could otherwise alias the layout and the planes' pointers.
            const int step = L.pixelBytes, ro = L.red, go = L.green, bo = L.blue;
            uint8_t* const py = fp.y.data();
            uint8_t* const pcb = fp.cb.data();
            uint8_t* const pcr = fp.cr.data();
            // The piece's rows read from the image (the last row repeated below it, the last pixel
            // past its right edge): the luminance, the two colour differences, or all three.
            const bool blueApart = pcb != py;
            const PieceRows pr{data, outRows, stride, width, height, W, step, ro, go, bo, py, pcb, pcr};
            auto convert = [&](int which) {
                inRows(P, [&](int from, int to, NoiseRowScratch*) { readPieceRows(pr, q, from, to, which); });
            };
            convert(blueApart ? kLuma | kColour : kLuma);
            // The luminance is filtered beside the plane read, which the strength weighs it against
            // (read from the image again when the blue difference takes its plane); the colour
            // planes in place.
            uint8_t* const planes[3] = {fp.filtered.data(), pcb, pcr};
            const uint8_t* const sources[3] = {py, pcb, pcr};
            for (int pIndex = 0; pIndex < 3; ++pIndex) {
                if (cancelled(q + static_cast<long>(A) * (pIndex + 1) / 5)) { result = 0; break; }
                if (pIndex == 1 && !blueApart) convert(kColour);
                filterPyramid(sources[pIndex], planes[pIndex], W, P, levels, pIndex, 9, 0, 256, weakRatio, detail,
                              *profile, *tables, &position, fp);
            }
            if (result != 1) break;
            if (cancelled(q + static_cast<long>(A) * 4 / 5)) { result = 0; break; }
            const uint8_t* kept[3] = {fp.keptY.data(), fp.keptCb.data(), fp.keptCr.data()};
            if (q > 0)
                for (int pIndex = 0; pIndex < 3; ++pIndex) BlendPieceSeam(planes[pIndex], kept[pIndex], W);
            const int rows = std::min(A, height - q);
            const uint8_t* const fy = planes[0];
#ifdef __AVX2__
            const ColourOffsets* offsets = step == 4 ? sharedColourOffsets() : nullptr;
#endif
            auto write = [&](int from, int to, NoiseRowScratch* own) {
                writePieceRows(pr, q, from, to, blueApart ? nullptr : own ? own->luma.data() : fp.luma.data(), fy,
                               weight, *tables,
#ifdef __AVX2__
                               offsets
#else
                               nullptr
#endif
                );
            };
            inRows(rows, write);
            if (plan.pieces) {
                const size_t from = static_cast<size_t>(A) * W;
                std::memcpy(fp.keptY.data(), planes[0] + from, keptSize);
                std::memcpy(fp.keptCb.data(), pcb + from, keptSize);
                std::memcpy(fp.keptCr.data(), pcr + from, keptSize);
            }
        }
    } catch (const std::bad_alloc&) {
        result = 3;
    }
    return result;
}

int NoiseFilterRefusal(const LMVNParams* params, unsigned long layout, int width, int height, int stride) {
    if (!params || width <= 0 || height <= 0) return 3;
    if (params->iStrength < 0 || params->iStrength > 100 || params->iDetail < 0 ||
        params->iDetail > 20)
        return 3;
    if (static_cast<long long>(width) * height > 250000000LL) return 2;
    if (stride < static_cast<long long>(width) * noisePixelLayout(layout).pixelBytes) return 3;
    return 0;
}

int NoiseFilterRows(LMVNParams* params, int mode, const unsigned char* data, unsigned char* const* outRows,
                    unsigned long layout, int width, int height, int stride, double stripMegabytes,
                    LMVNProgress progress, double* profile, NoiseFilterScratch* scratch) {
    if (!params || !profile || !data || width <= 0 || height <= 0) return 3;
    if (const int refused = NoiseFilterRefusal(params, layout, width, height, stride)) return refused;

    LMVNProfile local;
    ScaledownNoiseProfile(&local, profile, 1.0);
    static const double kLuma[3][4] = {{1, 1, 1, 1}, {1.520875, 1.3225, 1.15, 1.0},
                                       {1.5625, 1.25, 1.0, 0.8}};
    static const double kChroma[4] = {0.8, 0.9, 1, 1};
    if (mode == 1 || mode == 2) {
        for (int level = 0; level < 4; ++level) {
            local.levelFactor[0][level] *= kLuma[mode][level];
            local.levelFactor[1][level] *= kChroma[level];
            local.levelFactor[2][level] *= kChroma[level];
        }
    }
    const int r = NoiseFilterInternal(data, outRows, layout, width, height, stride, kNoiseLevels, 2.0,
                                      params->iStrength, params->iDetail, stripMegabytes, progress, &local,
                                      scratch);
    return r == 1 ? 0 : (r == 0 ? 1 : 3);
}

int NoiseFilter(LMVNParams* params, int mode, unsigned char* data, unsigned long layout,
                int width, int height, double stripMegabytes, int stride, LMVNProgress progress,
                void* host, double* profile) {
    (void)host;
    return NoiseFilterRows(params, mode, data, nullptr, layout, width, height, stride, stripMegabytes, progress,
                           profile, nullptr);
}
