// The unified 8-bit apply kernel. Colours are carried in integers (factors in thousandths), the
// brightness plane in level x 128; only the tone mapping and the bias stage use floats.
#include "Apply.h"

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(LMV_AVX2) && defined(__AVX2__)
#include <immintrin.h>
#define LMV_APPLY_AVX2 1
#endif

#include "Allocator.h"
#include "AutoStrength.h"
#include "Bias.h"
#include "Contrast.h"
#include "ContrastTask.h"
#include "Core.h"
#include "Curves.h"
#include "EngineModules.h"
#include "SimpleThread.h"
#include "SkinTone.h"
#include "VibDrCVX.h"
#include "WorkPool.h"

namespace {

constexpr int kMaxWorkers = 4;
constexpr int kMapBins = 2551;  // map keys -1275 .. 1275
constexpr int kStripRows = 32;  // rows of the cache-sized strips of the pixel-local stages

inline int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
inline int Max3(int a, int b, int c)
{
    const int m = a > b ? a : b;
    return m > c ? m : c;
}

// Source and destination channels of one pass.
struct Channels {
    const uint8_t* src[3];  // red, green, blue
    int srcStep, srcStride;
    uint8_t* dst[3];
    int dstStep, dstStride;
};

struct TintBand {
    Channels ch;
    int16_t* brightness;  // first row of the band
    int width, rows, W4;
    float gain[3];
    float tintScale;
    int staticWhite, black, stretch1000;
};

struct TableBand {
    Channels ch;
    int16_t* brightness;
    int width, rows, W4;
    const uint8_t* table;
};

struct HistBand {
    const int16_t* map;
    int width, rows, W4;
    int shift;
    int64_t* histogram;  // kMapBins
    int64_t count;
};

// Rows of the local deviation (|brightness - mean|) or, once it is `smoothed`, of the map from it
// (written over it); then, with `hist`, that band's histogram of the map.
struct MapBand {
    const int16_t* brightness;
    const int16_t* mean;
    int16_t* out;
    bool smoothed;
    HistBand* hist;
    int width, rows, W4;
};

// Tint factors in thousandths: the gains moved toward 1 by the tint scale, normalised by their mid.
void TintFactors(const float* gain, float tintScale, int* F)
{
    float g[3];
    for (int c = 0; c < 3; ++c)
        g[c] = 1.0f + (gain[c] - 1.0f) * tintScale;
    const float hi = g[0] > g[1] ? (g[0] > g[2] ? g[0] : g[2]) : (g[1] > g[2] ? g[1] : g[2]);
    const float lo = g[0] < g[1] ? (g[0] < g[2] ? g[0] : g[2]) : (g[1] < g[2] ? g[1] : g[2]);
    const float m = (hi + lo) / 2.0f;
    for (int c = 0; c < 3; ++c)
        F[c] = (int)(1000.0f * g[c] / m);
}

void* CalcApplyTintTrue8(void* arg)
{
    auto* b = static_cast<TintBand*>(arg);
    int F[3];
    TintFactors(b->gain, b->tintScale, F);
    // The per-channel steps as tables: the tint of each source level, and the stretch of each
    // level the tint and the chroma limit can give (no more than 255, no less than the smallest
    // tinted level). The chroma limit itself mixes the channels and is computed where it acts.
    int tinted[3][256];
    int lowest = 0;
    for (int c = 0; c < 3; ++c)
        for (int level = 0; level < 256; ++level) {
            tinted[c][level] = (level - b->staticWhite) * F[c] / 1000;
            lowest = tinted[c][level] < lowest ? tinted[c][level] : lowest;
        }
    const int span = 256 - lowest;
    const int black = b->black, stretch1000 = b->stretch1000;
    // A band may run on a work thread, where a refused request has no one to go to: without the
    // table every level is stretched as it comes, to the same bytes.
    std::unique_ptr<uint8_t[]> table(new (std::nothrow) uint8_t[static_cast<size_t>(span)]);
    const int tableFrom = table ? lowest : 256;
    for (int v = tableFrom; v <= 255; ++v)
        table[static_cast<size_t>(v - tableFrom)] = static_cast<uint8_t>(Clamp255((v - black) * stretch1000 / 1000));
    // Everything the loop reads is held here: its byte stores could otherwise alias the band
    // record and the table's pointer, and both would be read again for every pixel.
    const uint8_t* const stretched = table.get();
    auto stretch = [stretched, tableFrom, black, stretch1000](int v) {
        return v >= tableFrom ? static_cast<int>(stretched[v - tableFrom]) : Clamp255((v - black) * stretch1000 / 1000);
    };
    // Where no tinted level of a pixel is above 255 the chroma limit leaves it alone and each
    // channel is a function of its own level: the tint and the stretch in one table per channel,
    // bit 8 set for a level tinted above 255 (whose pixel takes the steps one by one).
    uint16_t direct[3][256];
    for (int c = 0; c < 3; ++c)
        for (int level = 0; level < 256; ++level)
            direct[c][level] = tinted[c][level] > 255 ? uint16_t(0x100) : static_cast<uint16_t>(stretch(tinted[c][level]));
    // A pixel's levels: each channel's from its table, or where one is tinted above 255 the tint,
    // the chroma limit and the stretch one after another.
    auto levelsOf = [&](int l0, int l1, int l2, int& r, int& g, int& bl) __attribute__((always_inline)) {
        r = direct[0][l0], g = direct[1][l1], bl = direct[2][l2];
        if ((r | g | bl) & 0x100) {
            int v[3] = {tinted[0][l0], tinted[1][l1], tinted[2][l2]};
            ChromaLimit(v);
            r = stretch(v[0]);
            g = stretch(v[1]);
            bl = stretch(v[2]);
        }
    };
    const uint8_t* const src0 = b->ch.src[0];
    const uint8_t* const src1 = b->ch.src[1];
    const uint8_t* const src2 = b->ch.src[2];
    uint8_t* const dst0 = b->ch.dst[0];
    uint8_t* const dst1 = b->ch.dst[1];
    uint8_t* const dst2 = b->ch.dst[2];
    const ptrdiff_t srcStep = b->ch.srcStep, dstStep = b->ch.dstStep;
    const ptrdiff_t srcStride = b->ch.srcStride, dstStride = b->ch.dstStride;
    const int rows = b->rows, width = b->width;
    const ptrdiff_t W4 = b->W4;
    int16_t* const brightness = b->brightness;
    // Four bytes a pixel with green and blue beside red, the same in the source and the
    // destination: one pointer a row with the channels at fixed places, so that the loop keeps
    // everything in registers.
    const ptrdiff_t green = src1 - src0, blue = src2 - src0;
    const bool packed = srcStep == 4 && dstStep == 4 && dst1 - dst0 == green && dst2 - dst0 == blue;
    auto packedRows = [&](auto greenAt, auto blueAt) {
        constexpr ptrdiff_t G = decltype(greenAt)::value, B = decltype(blueAt)::value;
        for (int y = 0; y < rows; ++y) {
            int16_t* out = brightness + (ptrdiff_t)y * W4;
            const uint8_t* s = src0 + (ptrdiff_t)y * srcStride;
            uint8_t* d = dst0 + (ptrdiff_t)y * dstStride;
            for (int x = 0; x < width; ++x, s += 4, d += 4) {
                int r, g, bl;
                levelsOf(s[0], s[G], s[B], r, g, bl);
                d[0] = (uint8_t)r;
                d[G] = (uint8_t)g;
                d[B] = (uint8_t)bl;
                out[x] = (int16_t)(Max3(r, g, bl) * 128);
            }
        }
    };
    if (packed && green == 1 && blue == 2) {
        packedRows(std::integral_constant<ptrdiff_t, 1>(), std::integral_constant<ptrdiff_t, 2>());
        return nullptr;
    }
    if (packed && green == -1 && blue == -2) {
        packedRows(std::integral_constant<ptrdiff_t, -1>(), std::integral_constant<ptrdiff_t, -2>());
        return nullptr;
    }
    for (int y = 0; y < rows; ++y) {
        int16_t* out = brightness + (ptrdiff_t)y * W4;
        const ptrdiff_t srcRow = (ptrdiff_t)y * srcStride, dstRow = (ptrdiff_t)y * dstStride;
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t s = srcRow + (ptrdiff_t)x * srcStep;
            const ptrdiff_t d = dstRow + (ptrdiff_t)x * dstStep;
            int r, g, bl;
            levelsOf(src0[s], src1[s], src2[s], r, g, bl);
            dst0[d] = (uint8_t)r;
            dst1[d] = (uint8_t)g;
            dst2[d] = (uint8_t)bl;
            out[x] = (int16_t)(Max3(r, g, bl) * 128);
        }
    }
    return nullptr;
}

void* CalcApplyTintFalse8(void* arg)
{
    const TableBand band = *static_cast<const TableBand*>(arg);  // a copy the byte stores cannot alias
    const TableBand* const b = &band;
    uint8_t T[256];
    memcpy(T, b->table, sizeof T);
    const ptrdiff_t srcStep = b->ch.srcStep, dstStep = b->ch.dstStep;
    for (int y = 0; y < b->rows; ++y) {
        int16_t* out = b->brightness + (ptrdiff_t)y * b->W4;
        const uint8_t* sr = b->ch.src[0] + (ptrdiff_t)y * b->ch.srcStride;
        const uint8_t* sg = b->ch.src[1] + (ptrdiff_t)y * b->ch.srcStride;
        const uint8_t* sb = b->ch.src[2] + (ptrdiff_t)y * b->ch.srcStride;
        uint8_t* dr = b->ch.dst[0] + (ptrdiff_t)y * b->ch.dstStride;
        uint8_t* dg = b->ch.dst[1] + (ptrdiff_t)y * b->ch.dstStride;
        uint8_t* db = b->ch.dst[2] + (ptrdiff_t)y * b->ch.dstStride;
        const int width = b->width;
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t s = (ptrdiff_t)x * srcStep, d = (ptrdiff_t)x * dstStep;
            const int r = T[sr[s]], g = T[sg[s]], bl = T[sb[s]];
            dr[d] = (uint8_t)r;
            dg[d] = (uint8_t)g;
            db[d] = (uint8_t)bl;
            out[x] = (int16_t)(Max3(r, g, bl) * 128);
        }
    }
    return nullptr;
}

void* CalcPostL1NormHist8(void* arg)
{
    auto* b = static_cast<HistBand*>(arg);
    for (int y = 0; y < b->rows; ++y) {
        const int16_t* row = b->map + (ptrdiff_t)y * b->W4;
        for (int x = 0; x < b->width; ++x) {
            const int key = row[x] >> b->shift;
            const int bin = key >= 1275 ? 2550 : key <= -1275 ? 0 : key + 1274;
            ++b->histogram[bin];
        }
    }
    b->count += (int64_t)b->rows * b->width;
    return nullptr;
}

void* CalcMapRows8(void* arg)
{
    const MapBand& b = *static_cast<const MapBand*>(arg);
    for (int y = 0; y < b.rows; ++y) {
        const ptrdiff_t at = (ptrdiff_t)y * b.W4;
        const int16_t* __restrict v = b.brightness + at;
        const int16_t* __restrict m = b.mean + at;
        int16_t* __restrict out = b.out + at;
        if (!b.smoothed) {
            for (int x = 0; x < b.width; ++x)
                out[x] = (int16_t)abs(v[x] - m[x]);
            continue;
        }
        for (int x = 0; x < b.width; ++x) {
            const int d = out[x] > 8 ? out[x] : 8;
            out[x] = (int16_t)((v[x] - m[x]) * d / 32640);
        }
    }
    if (b.hist)
        CalcPostL1NormHist8(b.hist);
    return nullptr;
}

int WorkerBands(int workerCount) { return workerCount > kMaxWorkers ? kMaxWorkers : workerCount < 1 ? 1 : workerCount; }

// Bands of a pixel-local stage of a call that has workers of its own (the analysis's kernel run):
// one a work thread, for the bands change no value; a tile or a row job (one worker) keeps its
// rows in one band, as it already runs beside the others.
constexpr int kMostWideBands = 64;
int WideBands(int workers, int H)
{
    const int n = workers > 1 ? LmvWorkBands(H, 16) : 1;
    return n < kMostWideBands ? n : kMostWideBands;
}

// Runs every band record on the work threads, the first on the calling thread.
template <typename Band>
void RunWideBands(Band* bands, int count, void* (*work)(void*))
{
    LmvWorkJobs(count, [&](int i) { work(&bands[i]); });
}

// Rows of band i of n over H rows.
inline void BandRows(int H, int n, int i, int* first, int* rows)
{
    const int per = H / n;
    *first = i * per;
    *rows = i == n - 1 ? H - (n - 1) * per : per;
}

inline Channels Offset(const Channels& c, int firstRow)
{
    Channels o = c;
    for (int k = 0; k < 3; ++k) {
        o.src[k] += (ptrdiff_t)firstRow * c.srcStride;
        o.dst[k] += (ptrdiff_t)firstRow * c.dstStride;
    }
    return o;
}

// The settings of one kernel call that the stages share.
struct Kernel {
    LumivantImageTransfer* view;
    LVIMAGEPARAM* p;
    int W, H, W4;
    Channels ch;
    bool local;  // the local-layer variant
    int mapX, mapY;
    float mapScale;
    int workers;
    const ContrastFrame* frame;  // the whole image a tile belongs to, or null
};

// Local-contrast map of this call's brightness plane (7c): smoothed mean and deviation, the map
// (brightness - mean) scaled by the local deviation, and its 1% / 99% bounds.
struct Map {
    int16_t* data = nullptr;
    int64_t low = 0, high = 0;
};

bool ComputeMap(const Kernel& k, const int16_t* brightness, Allocator& scratch, Map* out)
{
    const int W = k.W, H = k.H, W4 = k.W4;
    const int n = W > H ? W : H;
    const int r = n * 20 / 100;
    // The radius is halved in floating point: an odd radius keeps its half pixel, and radius 1
    // (or 0) never divides by zero.
    const float a = expf(-1.0f / ((float)r / 2.0f));
    auto* table = static_cast<uint16_t*>(scratch.Allocate((size_t)(n > 2 ? n : 2) * sizeof(uint16_t)));
    // The deviation, the map and its histogram: in bands (the kernel) or at once (the local-layer
    // variant). Each pixel is its own and the histograms are counts, so the bands change no value.
    const int bands = k.local ? 1 : WideBands(k.workers, H);
    auto* histogram = static_cast<int64_t*>(scratch.Allocate((size_t)kMapBins * (bands + 1) * sizeof(int64_t)));
    const size_t planeBytes = (size_t)(H + 1) * W4 * sizeof(int16_t) + 16;
    auto* M = static_cast<int16_t*>(scratch.Allocate(planeBytes));
    auto* D = static_cast<int16_t*>(scratch.AllocatePersist(planeBytes));
    if (!table || !histogram || !M || !D) {
        DeallocBuffer(D);
        return false;
    }
    L1NormTable(a, n > 2 ? n : 2, nullptr, table);
    // The stored map is defined in its row padding too. Fresh planes: the kernel's run clears and
    // copies them in bands on the work threads, so that their pages are first touched side by side.
    const bool inWideBands = !k.local && k.workers > 1;
    const size_t rowBytes = (size_t)W4 * sizeof(int16_t);
    if (inWideBands) {
        LmvWorkRows(H + 1, 16, [&](int y0, int y1) {
            memset(reinterpret_cast<char*>(D) + (size_t)y0 * rowBytes, 0, (size_t)(y1 - y0) * rowBytes);
            const int c1 = y1 < H ? y1 : H;
            if (y0 < c1)
                memcpy(M + (ptrdiff_t)y0 * W4, brightness + (ptrdiff_t)y0 * W4, (size_t)(c1 - y0) * rowBytes);
        });
        memset(reinterpret_cast<char*>(D) + (size_t)(H + 1) * rowBytes, 0, planeBytes - (size_t)(H + 1) * rowBytes);
    } else {
        memset(D, 0, planeBytes);
    }
    memset(histogram, 0, (size_t)kMapBins * (bands + 1) * sizeof(int64_t));

    if (!inWideBands)
        memcpy(M, brightness, (size_t)H * W4 * sizeof(int16_t));
    // The smoothing's rows and columns are each their own: the kernel's run smooths on all the work
    // threads, a tile or the local-layer variant on its own.
    const int smoothing = k.local || k.workers <= 1 ? k.workers : LmvWorkThreads();
    L1NormTask::DoL1NormTasks(M, W, H, W4, table, a, L1NormTask::kSigned16, smoothing);
    HistBand hb[kMostWideBands];
    MapBand mb[kMostWideBands];
    for (int i = 0; i < bands; ++i) {
        int first, rows;
        BandRows(H, bands, i, &first, &rows);
        const ptrdiff_t at = (ptrdiff_t)first * W4;
        hb[i] = HistBand{D + at, W, rows, W4, k.local ? 7 : 5, histogram + (size_t)kMapBins * (i + 1), 0};
        mb[i] = MapBand{brightness + at, M + at, D + at, false, nullptr, W, rows, W4};
    }
    RunWideBands(mb, bands, CalcMapRows8);
    L1NormTask::DoL1NormTasks(D, W, H, W4, table, a, L1NormTask::kSigned16, smoothing);
    for (int i = 0; i < bands; ++i) {
        mb[i].smoothed = true;
        mb[i].hist = &hb[i];
    }
    RunWideBands(mb, bands, CalcMapRows8);
    int64_t total = 0;
    for (int i = 0; i < bands; ++i) {
        total += hb[i].count;
        for (int b = 0; b < kMapBins; ++b)
            histogram[b] += hb[i].histogram[b];
    }

    int64_t low = 0, high = 0;
    ContrastMapBounds(histogram, total, &low, &high);
    // The bounds are kept in map units whichever kernel computed them (the local-layer kernel's
    // keys are map / 128), so a record shared by both kernels gives the same weights.
    out->data = D;
    out->low = k.local ? low * 128 : low * 32;
    out->high = k.local ? high * 128 : high * 32;
    return true;
}

#ifdef LMV_APPLY_AVX2
// Eight pixels of the blend below, with the same float operations in the same order (the build
// allows no contraction into fused multiply-adds), so each pixel is what the scalar rule gives.
inline void BlendGroupAvx2(int16_t* v, const int16_t* m, const float* A, const float* B, bool weighted, float lo,
                           float span)
{
    const __m256i vi = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v)));
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    __m256 w = one;
    if (weighted) {
        const __m256i mi = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
        w = _mm256_div_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(mi), _mm256_set1_ps(lo)), _mm256_set1_ps(span));
    }
    w = _mm256_blendv_ps(w, zero, _mm256_cmp_ps(w, zero, _CMP_LT_OQ));
    w = _mm256_blendv_ps(w, one, _mm256_cmp_ps(w, one, _CMP_GT_OQ));
    // Gathered: eight scalar stores read back as one vector stall on the store forwarding.
    const __m256i level = _mm256_srai_epi32(vi, 7);
    const __m256 a = _mm256_i32gather_ps(A, level, 4), b = _mm256_i32gather_ps(B, level, 4);
    const __m256 gain = _mm256_add_ps(_mm256_mul_ps(a, w), _mm256_mul_ps(b, _mm256_sub_ps(one, w)));
    // v / 128 exactly: a power of two scales without rounding.
    __m256 out = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(vi), _mm256_set1_ps(1.0f / 128.0f)), gain);
    out = _mm256_blendv_ps(out, zero, _mm256_cmp_ps(out, zero, _CMP_LT_OQ));
    out = _mm256_blendv_ps(out, _mm256_set1_ps(255.0f), _mm256_cmp_ps(out, _mm256_set1_ps(255.0f), _CMP_GT_OQ));
    const __m256i scaled = _mm256_slli_epi32(_mm256_cvttps_epi32(out), 7);  // 0 .. 32640
    const __m128i packed =
        _mm_packs_epi32(_mm256_castsi256_si128(scaled), _mm256_extracti128_si256(scaled, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), packed);
}
#endif

// Brightness (largest channel x 128) of a row's leading pixels, sixteen at a time where the row
// holds three or four bytes a pixel with the channels in its first three; returns the pixels done.
int BrightnessGroups(const uint8_t* r, const uint8_t* g, const uint8_t* b, int step, int W, int16_t* out)
{
#ifdef LMV_APPLY_AVX2
    const uint8_t* p = r < g ? r : g;
    p = p < b ? p : b;
    const int sum = (int)(r - p) + (int)(g - p) + (int)(b - p);
    if ((step != 3 && step != 4) || sum != 3 || r == g || r == b || g == b)
        return 0;
    // The largest of bytes k, k + 1, k + 2 sits at byte k; pixel i's at byte step * i.
    alignas(16) static const int8_t kPick[2][4][16] = {
        {{0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
        {{0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12}}};
    const auto* pick = kPick[step - 3];
    int x = 0;
    // Reads reach two bytes past the group: a pixel must follow it.
    for (; x + 16 < W; x += 16) {
        const uint8_t* q = p + (ptrdiff_t)x * step;
        __m128i m = _mm_setzero_si128();
        for (int k = 0; k < step; ++k) {
            const uint8_t* at = q + 16 * k;
            auto load = [](const uint8_t* a) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)); };
            const __m128i largest = _mm_max_epu8(_mm_max_epu8(load(at), load(at + 1)), load(at + 2));
            m = _mm_or_si128(m, _mm_shuffle_epi8(largest, _mm_load_si128(reinterpret_cast<const __m128i*>(pick[k]))));
        }
        const __m256i v = _mm256_slli_epi16(_mm256_cvtepu8_epi16(m), 7);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), v);
    }
    return x;
#else
    (void)r, (void)g, (void)b, (void)step, (void)W, (void)out;
    return 0;
#endif
}

// 7b: blends curve A and its contrast variant B by the resampled map.
class MapBlend {
public:
    bool Init(const Kernel& k, const float* A, const float* B, const int16_t* map, int mapW, int mapH, int mapStride,
              float scale, int offX, int offY, int64_t lo, int64_t hi, const ContrastFrame* frame)
    {
        W_ = k.W;
        A_ = A;
        B_ = B;
        weighted_ = hi > lo;
        lo_ = (float)lo;
        span_ = (float)(hi - lo);
        m_ = static_cast<int16_t*>(malloc((size_t)k.W4 * sizeof(int16_t) + 16));
        return m_ && rows_.Init(map, k.W, k.H, scale, offX, offY, mapW, mapH, mapStride, frame);
    }
    ~MapBlend() { free(m_); }

    // Row y of the image, whose brightness is v: the map row is resampled just before it is blended.
    void Row(int y, int16_t* v)
    {
        const int W = W_;
        const float* A = A_;
        const float* B = B_;
        int16_t* m = m_;
        rows_.Row(y, m);
#ifdef LMV_APPLY_AVX2
        const int groups = W / 8 * 8;
        for (int x = 0; x < groups; x += 8)
            BlendGroupAvx2(v + x, m + x, A, B, weighted_, lo_, span_);
#else
        const int groups = 0;
#endif
        for (int x = groups; x < W; ++x) {
            float w = 1.0f;
            if (weighted_)
                w = ((float)m[x] - lo_) / span_;
            w = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
            const int level = v[x] >> 7;
            const float gain = A[level] * w + B[level] * (1.0f - w);
            float out = ((float)v[x] / 128.0f) * gain;
            out = out < 0.0f ? 0.0f : out > 255.0f ? 255.0f : out;
            v[x] = (int16_t)((int)out * 128);
        }
    }

private:
    int W_ = 0;
    const float* A_ = nullptr;
    const float* B_ = nullptr;
    bool weighted_ = false;
    float lo_ = 0.0f, span_ = 0.0f;
    int16_t* m_ = nullptr;
    ContrastMapRows rows_;
};

// 7b: blends curve A and its contrast variant B by the resampled map.
bool ApplyMap(const Kernel& k, int16_t* brightness, const float* A, const float* B, const int16_t* map, int mapW,
              int mapH, int mapStride, float scale, int offX, int offY, int64_t lo, int64_t hi,
              const ContrastFrame* frame)
{
    MapBlend blend;
    if (!blend.Init(k, A, B, map, mapW, mapH, mapStride, scale, offX, offY, lo, hi, frame))
        return false;
    for (int y = 0; y < k.H; ++y)
        blend.Row(y, brightness + (ptrdiff_t)y * k.W4);
    return true;
}

// 7a: the tone curve alone on rows of the brightness plane.
void ToneRows(int16_t* brightness, int W, int W4, int rows, const float* A)
{
    for (int y = 0; y < rows; ++y) {
        int16_t* v = brightness + (ptrdiff_t)y * W4;
        for (int x = 0; x < W; ++x) {
            float out = ((float)v[x] / 128.0f) * A[v[x] >> 7];
            out = out < 0.0f ? 0.0f : out > 255.0f ? 255.0f : out;
            v[x] = (int16_t)(int)(out * 128.0f);
        }
    }
}

struct Settings {
    int tintOn, tintMode;
    float tintScale;
    int vibrancyOn, percentileIndex, blackEnhancement;
    int autoStrength, aggressiveness, maxStrength;
    int* strength;
    int contrastOn;
    float contrastAmount;
    int sharpenOn, skinOn;
    float skinStrength;
    int dcfOn, dcfMode;
    float dcfStrength;
    int lightDiffusionOn;
    float lightDiffusionStrength;
    int curveKind, biasMode;
    float biasScale;
    int highlightAmount, highlightOn, dynamicRangeOn;
    LMVKERNELPROGRESS progress;
    void* progressData;
};

inline bool Cancelled(const Settings& s, int stage)
{
    return s.progress && s.progress(stage, 6, s.progressData) != 0;
}

int RunKernel(Kernel& k, const Settings& s)
{
    const int W = k.W, H = k.H, W4 = k.W4;
    LVIMAGEPARAM* p = k.p;
    Allocator alloc;
    auto* A = static_cast<float*>(alloc.Allocate(256 * sizeof(float)));
    auto* B = static_cast<float*>(alloc.Allocate(256 * sizeof(float)));
    if (!A || !B)
        return 0;

    // 2. Levels.
    const int tintMode = s.tintMode < 0 ? 0 : s.tintMode > 3 ? 3 : s.tintMode;
    const int pi = s.percentileIndex < 0 ? 0 : s.percentileIndex > 200 ? 200 : s.percentileIndex;
    const int t = s.tintOn ? tintMode + 1 : 0;
    int black = 0;
    if (s.vibrancyOn) {
        const float q0 = (float)p->iPercentileLevel[0][pi], qt = (float)p->iPercentileLevel[t][pi];
        black = (int)(q0 + (qt - q0) * s.tintScale);
    }
    const float w0 = (float)p->iWhiteLevel[0], wt = (float)p->iWhiteLevel[t];
    const int white = (int)(w0 + (wt - w0) * s.tintScale);
    // No stretch when the white level does not lie above the black level.
    const float stretch = s.dynamicRangeOn && white > black ? 255.0f / (float)(white - black) : 1.0f;
    const int S1000 = (int)(1000.0f * stretch);

    // 3. Strength.
    int strength = s.strength ? *s.strength : 0;
    if (s.autoStrength) {
        strength = getAutoStrength(p, 0, (AGGRESSIVENESS)s.aggressiveness, s.tintOn, (TINTCORRECTION)tintMode,
                                   s.tintScale, s.maxStrength);
        if (s.strength)
            *s.strength = strength;
    }

    // 4. Tone curves.
    const int shadows = k.local ? 12 : s.blackEnhancement;
    const int kind = (!s.contrastOn && !k.local) ? 2 : s.curveKind;
    int built;
    if (kind == 6)
        built = s_vfsp_dual_cor11_univ_1a(A, B, 4, 1, 100, 0.0f, 3, 0.6f, 256);
    else if (kind == 18)
        built = s_vfsp_dual_cor20_univ_1a(A, B, shadows, strength, s.contrastAmount, 256);
    else
        built = s_vfsp_dual_cor5_univ_1a(A, B, shadows, 1, strength, s.contrastAmount, 256);
    if (!built)
        return 0;

    // 5. Highlight preservation pulls the gains of bright levels toward 1.
    if (!k.local && s.highlightOn && s.highlightAmount > 0) {
        const float q = (float)(100 - s.highlightAmount) / 27.0f;
        const float g = 1.0f + q * q;
        for (int i = 1; i < 256; ++i)
            A[i] = A[i] + (1.0f - A[i]) * powf((float)i / 255.0f, g);
    }

    // 8. Bias stage, 9. skin tone: pixel-local, on strips of rows.
    uint8_t* red = k.view->pRed;
    uint8_t* green = k.view->pGreen;
    uint8_t* blue = k.view->pBlue;
    const int step = k.view->iColumnStep, stride = k.view->iStride;
    // False when the stage could not have its tables: the correction has failed, not skipped it.
    auto bias = [&](int y0, int rows, const int16_t* target) {
        const ptrdiff_t at = (ptrdiff_t)y0 * stride;
        if (s.biasMode == 0)
            BiasNone8(red + at, green + at, blue + at, target, W, rows, W4, step, stride);
        else if (s.biasMode != 4)
            return Bias8S(red + at, green + at, blue + at, target, W, rows, W4, step, stride, s.biasMode,
                          s.biasScale) != 0;
        return true;
    };
    auto skin = [&](int y0, int rows) {
        const ptrdiff_t at = (ptrdiff_t)y0 * stride;
        if (s.skinOn)
            sdf_modi_skin_ia8(red + at, green + at, blue + at, rows, W, step, stride, s.skinStrength);
    };

    // 6. Level-and-tint pass.
    const bool tint = s.tintOn && p->bTintFound[tintMode];
    const bool percentilePass = k.local || pi != 0;
    const bool inBands = percentilePass && !k.local && k.ch.src[0] != k.ch.dst[0];  // with a blob
    // Without a progress callback, with pixel-local stages only (a stored map or no contrast, and
    // the percentile levels, if any, read in place), every stage runs strip by strip on a
    // strip-sized brightness buffer.
    const bool fused = !s.progress && !k.local && !inBands && KernelRowsIndependent8(p, s.contrastOn);
    const int planeRows = fused ? (H < kStripRows ? H : kStripRows) : H;
    auto* brightness = static_cast<int16_t*>(alloc.Allocate((size_t)planeRows * W4 * sizeof(int16_t) + 16));
    if (!brightness)
        return 0;
    // 6 to 9 on each strip in turn, its level pass by `level`; the strip's brightness rows are
    // reused by the next.
    auto runFused = [&](const auto& level) {
        MapBlend blend;
        const bool blended = s.contrastOn && (s.sharpenOn || s.biasMode != 4);
        if (blended && !blend.Init(k, A, B, static_cast<const int16_t*>(p->pContrastMap), p->iWidth, p->iHeight,
                                   p->iWidthAligned, k.mapScale, k.mapX, k.mapY, p->lContrastLow,
                                   p->lContrastHigh, k.frame))
            return false;
        for (int y0 = 0; y0 < H; y0 += kStripRows) {
            const int rows = y0 + kStripRows < H ? kStripRows : H - y0;
            level(y0, y0 + rows, brightness);
            if (!s.contrastOn)
                ToneRows(brightness, W, W4, rows, A);
            else if (blended)
                for (int y = 0; y < rows; ++y)
                    blend.Row(y0 + y, brightness + (ptrdiff_t)y * W4);
            if (!bias(y0, rows, brightness))
                return false;
            skin(y0, rows);
        }
        return true;
    };
    if (percentilePass) {
        const int bands = inBands ? WideBands(k.workers, H) : 1;
        uint8_t T[256];
        if (!tint)
            for (int i = 0; i < 256; ++i)
                T[i] = (uint8_t)(s.dynamicRangeOn ? Clamp255((i - p->iStaticWhite - black) * S1000 / 1000)
                                                  : Clamp255(i - black));
        // The pass's record of `rows` rows from `first` on, into `level`, the brightness row of
        // `first`.
        auto tintBand = [&](int first, int rows, int16_t* level) {
            return TintBand{Offset(k.ch, first), level, W, rows, W4,
                            {p->fTintGain[tintMode][0], p->fTintGain[tintMode][1], p->fTintGain[tintMode][2]},
                            s.tintScale, p->iStaticWhite, black, S1000};
        };
        auto tableBand = [&](int first, int rows, int16_t* level) {
            return TableBand{Offset(k.ch, first), level, W, rows, W4, T};
        };
        if (fused) {
            const bool done = runFused([&](int y0, int y1, int16_t* level) {
                if (tint) {
                    TintBand b = tintBand(y0, y1 - y0, level);
                    CalcApplyTintTrue8(&b);
                } else {
                    TableBand b = tableBand(y0, y1 - y0, level);
                    CalcApplyTintFalse8(&b);
                }
            });
            if (!done)
                return 0;
        } else if (tint) {
            TintBand tb[kMostWideBands];
            for (int i = 0; i < bands; ++i) {
                int first, rows;
                BandRows(H, bands, i, &first, &rows);
                tb[i] = tintBand(first, rows, brightness + (ptrdiff_t)first * W4);
            }
            RunWideBands(tb, bands, CalcApplyTintTrue8);
        } else {
            TableBand tb[kMostWideBands];
            for (int i = 0; i < bands; ++i) {
                int first, rows;
                BandRows(H, bands, i, &first, &rows);
                tb[i] = tableBand(first, rows, brightness + (ptrdiff_t)first * W4);
            }
            RunWideBands(tb, bands, CalcApplyTintFalse8);
        }
    } else {
        // Strips of rows, so that the tint, the V7 pass and the brightness read rows still in the
        // cache; every step is pixel-local, so the strips change no result.
        int F[3];
        if (tint)
            TintFactors(p->fTintGain[tintMode], s.tintScale, F);
        // Rows [y0, y1) of the pass; `level` is the brightness row of y0.
        auto levelStrip = [&](int y0, int y1, int16_t* level) {
            for (int y = y0; y < y1 && (tint || k.ch.src[0] != k.ch.dst[0]); ++y)
                for (int x = 0; x < W; ++x) {
                    const ptrdiff_t si = (ptrdiff_t)y * k.ch.srcStride + (ptrdiff_t)x * k.ch.srcStep;
                    const ptrdiff_t di = (ptrdiff_t)y * k.ch.dstStride + (ptrdiff_t)x * k.ch.dstStep;
                    if (!tint) {
                        for (int c = 0; c < 3; ++c)
                            k.ch.dst[c][di] = k.ch.src[c][si];
                        continue;
                    }
                    int v[3];
                    for (int c = 0; c < 3; ++c)
                        v[c] = k.ch.src[c][si] * F[c] / 1000;
                    ChromaLimit(v);
                    for (int c = 0; c < 3; ++c)
                        k.ch.dst[c][di] = (uint8_t)Clamp255(v[c]);
                }
            if (s.vibrancyOn || s.dynamicRangeOn) {
                const ptrdiff_t at = (ptrdiff_t)y0 * k.view->iStride;
                LumivantImageData image{0, 3, W, y1 - y0, k.view->iStride, k.view->iColumnStep,
                                        k.view->pRed + at, k.view->pGreen + at, k.view->pBlue + at};
                s_appl_vibr_dynr_v7___adpt(&image, p, s.dynamicRangeOn != 0, s.vibrancyOn != 0);
            }
            for (int y = y0; y < y1; ++y) {
                const uint8_t* r = k.ch.dst[0] + (ptrdiff_t)y * k.ch.dstStride;
                const uint8_t* g = k.ch.dst[1] + (ptrdiff_t)y * k.ch.dstStride;
                const uint8_t* b = k.ch.dst[2] + (ptrdiff_t)y * k.ch.dstStride;
                int16_t* out = level + (ptrdiff_t)(y - y0) * W4;
                const int x0 = BrightnessGroups(r, g, b, k.ch.dstStep, W, out);
                for (int x = x0; x < W; ++x) {
                    const ptrdiff_t d = (ptrdiff_t)x * k.ch.dstStep;
                    out[x] = (int16_t)(Max3(r[d], g[d], b[d]) * 128);
                }
            }
        };
        if (!fused) {
            for (int y0 = 0; y0 < H; y0 += kStripRows)
                levelStrip(y0, y0 + kStripRows < H ? y0 + kStripRows : H, brightness + (ptrdiff_t)y0 * W4);
        } else if (!runFused(levelStrip)) {
            return 0;
        }
    }
    if (!fused) {
        if (Cancelled(s, 1))
            return 0;

        // 7. Tone mapping of the brightness plane.
        if (!s.contrastOn) {
            ToneRows(brightness, W, W4, H, A);
            if (Cancelled(s, 2) || Cancelled(s, 3))
                return 0;
        } else {
            Allocator scratch;
            // The record keeps a map only of its own analysed size, computed from the whole image: a
            // call on anything else (a tile, another size) smooths its own plane and keeps nothing, so
            // tiles never write the record.
            const bool ownsRecordSize = k.mapX == 0 && k.mapY == 0 && W == p->iWidth && H == p->iHeight &&
                                        W4 == p->iWidthAligned;
            const int16_t* map = static_cast<const int16_t*>(p->pContrastMap);
            int mapW = p->iWidth, mapH = p->iHeight, mapStride = p->iWidthAligned;
            float scale = k.mapScale;
            int offX = k.mapX, offY = k.mapY;
            int64_t lo = p->lContrastLow, hi = p->lContrastHigh;
            const ContrastFrame* frame = k.frame;  // a map of its own is this call's alone
            int16_t* ownMap = nullptr;
            if (!p->bContrastMapReady || !map) {
                Map m;
                if (!ComputeMap(k, brightness, scratch, &m))
                    return 0;
                if (ownsRecordSize) {
                    p->lContrastHigh = m.high;
                    p->lContrastLow = m.low;
                    p->pContrastMap = m.data;
                    p->bContrastMapReady = 1;
                } else {
                    ownMap = m.data;
                    mapW = W;
                    mapH = H;
                    mapStride = W4;
                    scale = 1.0f;
                    offX = offY = 0;
                    frame = nullptr;
                }
                map = m.data;
                lo = m.low;
                hi = m.high;
            }
            if (Cancelled(s, 2)) {
                DeallocBuffer(ownMap);
                return 0;
            }
            if (s.sharpenOn || s.biasMode != 4) {
                if (!ApplyMap(k, brightness, A, B, map, mapW, mapH, mapStride, scale, offX, offY, lo, hi, frame)) {
                    DeallocBuffer(ownMap);
                    return 0;
                }
            }
            DeallocBuffer(ownMap);
            if (Cancelled(s, 3))
                return 0;
        }

        // 8. Bias stage, 9. skin tone.
        if (!s.progress) {
            // Both stages are pixel-local: run them strip by strip while the rows are in the cache.
            for (int y0 = 0; y0 < H; y0 += kStripRows) {
                const int rows = y0 + kStripRows < H ? kStripRows : H - y0;
                if (!bias(y0, rows, brightness + (ptrdiff_t)y0 * W4))
                    return 0;
                skin(y0, rows);
            }
        } else {
            // With a progress callback the stages stay apart, so a cancel after the bias stage
            // leaves the skin stage undone.
            if (!bias(0, H, brightness))
                return 0;
            if (Cancelled(s, 4))
                return 0;
            skin(0, H);
            if (Cancelled(s, 5))
                return 0;
        }
    }

    // 10. Fidelity and light diffusion.
    if (s.dcfOn)
        DCF_correction8(DCFMODE(s.dcfMode), s.dcfStrength, s.lightDiffusionOn, s.lightDiffusionStrength, red, green,
                        blue, W, H, step, stride);
    else if (s.lightDiffusionOn)
        LightDiffusion8(s.lightDiffusionStrength, red, green, blue, W, H, step, stride);
    if (Cancelled(s, 6))
        return 0;
    return 1;
}

}  // namespace

bool KernelRowsIndependent8(const LVIMAGEPARAM* p, int contrastOn)
{
    return !contrastOn || (p->bContrastMapReady && p->pContrastMap);
}

void ChromaLimit(int* v)
{
    const int largest = Max3(v[0], v[1], v[2]);
    if (largest > 255) {
        int smallest = v[0] < v[1] ? v[0] : v[1];
        smallest = smallest < v[2] ? smallest : v[2];
        const float mid = (float)(largest + smallest) / 2.0f;
        const int d = (int)((float)largest - mid);
        const int e = 255 - (int)mid;
        const float k = d > 0 ? (float)e / (float)d : 0.0f;
        for (int c = 0; c < 3; ++c)
            v[c] = (int)(mid + ((float)v[c] - mid) * k);
    }
    for (int c = 0; c < 3; ++c)
        if (v[c] > 255)
            v[c] = 255;
}

int ApplyImageUnifiedParam8(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* imageParam,
                            int tileX, int tileY, float mapScale, int /*gridSize*/, int tintOn, int tintMode,
                            float tintScale, int vibrancyOn, int percentileIndex, int blackEnhancement,
                            int autoStrength, int aggressiveness, int maxStrength, int* strength, int contrastOn,
                            float contrastAmount, int sharpenOn, float /*sharpenScale*/, int skinOn,
                            int /*skinToneVersion*/, float skinStrength, int dcfOn, int dcfMode, float dcfStrength,
                            int lightDiffusionOn, float lightDiffusionStrength, int curveKind, int biasMode,
                            float biasScale, int highlightAmount, int highlightOn, int dynamicRangeOn,
                            int workerCount, LMVKERNELPROGRESS progress, void* progressData,
                            const ContrastFrame* frame)
{
    if (!view || !imageParam)
        return 0;
    const bool withBlob = blob && blob->pData && percentileIndex != 0;
    Kernel k{};
    k.view = view;
    k.p = imageParam;
    k.W = withBlob ? blob->iWidth : view->iWidth;
    k.H = withBlob ? blob->iHeight : view->iHeight;
    if (k.W <= 0 || k.H <= 0)
        return 1;  // an empty tile: nothing to correct
    k.W4 = (k.W + 3) / 4 * 4;
    k.ch.dst[0] = view->pRed;
    k.ch.dst[1] = view->pGreen;
    k.ch.dst[2] = view->pBlue;
    k.ch.dstStep = view->iColumnStep;
    k.ch.dstStride = view->iStride;
    if (withBlob) {
        auto* data = static_cast<const uint8_t*>(blob->pData);
        k.ch.src[0] = data + 2;
        k.ch.src[1] = data + 1;
        k.ch.src[2] = data;
        k.ch.srcStep = 3;
        k.ch.srcStride = blob->iStride;
    } else {
        for (int c = 0; c < 3; ++c)
            k.ch.src[c] = k.ch.dst[c];
        k.ch.srcStep = k.ch.dstStep;
        k.ch.srcStride = k.ch.dstStride;
    }
    k.local = false;
    k.mapX = tileX;
    k.mapY = tileY;
    k.mapScale = mapScale;
    k.workers = WorkerBands(workerCount);
    k.frame = frame;
    const Settings s{tintOn,       tintMode,       tintScale,        vibrancyOn,     percentileIndex,
                     blackEnhancement, autoStrength, aggressiveness,  maxStrength,    strength,
                     contrastOn,   contrastAmount, sharpenOn,        skinOn,         skinStrength,
                     dcfOn,        dcfMode,        dcfStrength,      lightDiffusionOn, lightDiffusionStrength,
                     curveKind,    biasMode,       biasScale,        highlightAmount, highlightOn,
                     dynamicRangeOn, progress,     progressData};
    return RunKernel(k, s);
}

int ApplyImageUnifiedParamLocal8(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* imageParam,
                                 int tileX, int tileY, float mapScale, int sourceY, int, int sourceX, int, int,
                                 int tintOn, int tintMode, float tintScale, int vibrancyOn, int percentileIndex, int,
                                 int autoStrength, int aggressiveness, int maxStrength, int* strength, int contrastOn,
                                 float contrastAmount, int sharpenOn, float, int skinOn, int, float skinStrength,
                                 int dcfOn, int dcfMode, float dcfStrength, int lightDiffusionOn,
                                 float lightDiffusionStrength, int curveKind, int biasMode, float biasScale,
                                 int dynamicRangeOn, int workerCount, LMVKERNELPROGRESS progress, void* progressData)
{
    if (!view || !imageParam)
        return 0;
    Kernel k{};
    k.view = view;
    k.p = imageParam;
    k.W = view->iWidth;
    k.H = view->iHeight;
    if (k.W <= 0 || k.H <= 0)
        return 1;
    k.W4 = (k.W + 3) / 4 * 4;
    k.ch.dst[0] = view->pRed;
    k.ch.dst[1] = view->pGreen;
    k.ch.dst[2] = view->pBlue;
    k.ch.dstStep = view->iColumnStep;
    k.ch.dstStride = view->iStride;
    if (blob && blob->pData) {
        // The window must lie inside the blob.
        if (sourceX < 0 || sourceY < 0 || sourceX + k.W > blob->iWidth || sourceY + k.H > blob->iHeight)
            return 0;
        auto* data = static_cast<const uint8_t*>(blob->pData) + (ptrdiff_t)sourceY * blob->iStride +
                     (ptrdiff_t)sourceX * 3;
        k.ch.src[0] = data + 2;
        k.ch.src[1] = data + 1;
        k.ch.src[2] = data;
        k.ch.srcStep = 3;
        k.ch.srcStride = blob->iStride;
    } else {
        for (int c = 0; c < 3; ++c)
            k.ch.src[c] = k.ch.dst[c];
        k.ch.srcStep = k.ch.dstStep;
        k.ch.srcStride = k.ch.dstStride;
    }
    k.local = true;  // bounds in map units, as the analysis stores them (see ComputeMap)
    k.mapX = tileX + sourceX;
    k.mapY = tileY + sourceY;
    k.mapScale = mapScale;
    k.workers = WorkerBands(workerCount);
    const Settings s{tintOn,       tintMode,       tintScale,        vibrancyOn,     percentileIndex,
                     12,           autoStrength,   aggressiveness,   maxStrength,    strength,
                     contrastOn,   contrastAmount, sharpenOn,        skinOn,         skinStrength,
                     dcfOn,        dcfMode,        dcfStrength,      lightDiffusionOn, lightDiffusionStrength,
                     curveKind,    biasMode,       biasScale,        0,              0,
                     dynamicRangeOn, progress,     progressData};
    return RunKernel(k, s);
}

int PrepareContrastMap8(const LumivantImageTransfer* view, LVIMAGEPARAM* p, int tintOn, int tintMode,
                        float tintScale, int vibrancyOn, int percentileIndex, int dynamicRangeOn)
{
    if (!view || !p || view->iFormat != 0 || p->bContrastMapReady)
        return 1;
    const int W = view->iWidth, H = view->iHeight;
    if (W <= 0 || H <= 0 || W != p->iWidth || H != p->iHeight || (W + 3) / 4 * 4 != p->iWidthAligned)
        return 1;  // tiles of another size keep their maps to themselves
    // A planar copy: the stages up to the map change the pixels they run on.
    const size_t plane = (size_t)W * H;
    auto* copy = AllocBuffer(plane * 3);
    if (!copy)
        return 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const ptrdiff_t s = (ptrdiff_t)y * view->iStride + (ptrdiff_t)x * view->iColumnStep;
            const size_t d = (size_t)y * W + x;
            copy[d] = view->pRed[s];
            copy[plane + d] = view->pGreen[s];
            copy[2 * plane + d] = view->pBlue[s];
        }
    LumivantImageTransfer scratch{0, W, H, W, 1, copy, copy + plane, copy + 2 * plane};
    int strength = 0;
    // Bias mode 4 without sharpening stops after the map: only the levels and the V7 pass matter.
    const int ok = ApplyImageUnifiedParam8(&scratch, nullptr, p, 0, 0, 1.0f, 1, tintOn, tintMode, tintScale,
                                           vibrancyOn, percentileIndex, 12, 0, 1, 100, &strength, 1, 0.0f, 0, 1.0f, 0,
                                           0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 2, 4, 0.0f, 0, 0, dynamicRangeOn, 1, nullptr,
                                           nullptr);
    DeallocBuffer(copy);
    return ok;
}

void ContrastMapBounds(const int64_t* histogram, int64_t total, int64_t* low, int64_t* high)
{
    const int64_t one = total / 100;
    int64_t sum = 0;
    int lowBin = 0;
    for (lowBin = 0; lowBin < kMapBins - 1; ++lowBin) {
        sum += histogram[lowBin];
        if (sum > one)
            break;
    }
    sum = 0;
    int highBin = kMapBins - 1;
    for (; highBin > 0; --highBin) {
        sum += histogram[highBin];
        if (sum > one)
            break;
    }
    *low = lowBin - 1275;
    *high = highBin - 1277;
}
