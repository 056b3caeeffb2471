// The statistics pass: histograms over bands of rows, clip-art descriptors and the narrow-histogram
// verdict, static white, tint per mode, deep analysis, and the kernel run that caches the
// local-contrast map. The blob's samples are lowered in place during the pass and always raised
// again before it returns.
#include "Calculate.h"

#include "BufferSet.h"
#include "cd_detect.h"

#include "DeepCalc.h"
#include "EngineModules.h"
#include "LmvWorkThreads.h"
#include "SimpleThread.h"
#include "Tint.h"
#include "WorkPool.h"

#include <algorithm>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

constexpr int kColourBins = 45;
constexpr int kMaxThreads = 4;

struct HistogramBand8 {
    const uint8_t* red;
    const uint8_t* green;
    const uint8_t* blue;
    int samplesPerPixel;
    int stride;  // bytes
    int rows;
    int width;
    bool descriptors;
    float saturationSum;
    int32_t* all;     // 256
    int32_t* bright;  // 256
    int32_t* colour;  // 45
    int* result;
    bool countsOnly = false;  // the counts alone: no saturation sum
    // With descriptors, where each pixel's saturation and brightest sample go (rows `width` apart).
    uint8_t* saturationOut = nullptr;
    uint8_t* brightestOut = nullptr;
};

struct HistogramBand16 {
    const uint16_t* red;
    const uint16_t* green;
    const uint16_t* blue;
    int samplesPerPixel;
    int stride;  // samples
    int rows;
    int width;
    int32_t* all;     // 65536
    int32_t* bright;  // 65536
    int* result;
};

template <typename Sample>
struct TintRun {
    Sample* red;
    Sample* green;
    Sample* blue;
    int height;
    int width;
    int stride;
    int samplesPerPixel;
    int mode;
    int window;
    int spare;
    float share;  // discarded
    float start;  // discarded
    float* gainRed;
    float* gainGreen;
    float* gainBlue;
    int* result;
};

template <typename Sample>
void shiftBand(StaticWhiteBand<Sample>* b, int sign)
{
    const int delta = sign * b->value;
    // Packed pixels, blue first: each row's samples are one run, shifted as plain bytes or words
    // (the same wrapping sums, in vector registers).
    if (b->samplesPerPixel == 3 && b->green == b->blue + 1 && b->red == b->blue + 2) {
        const long n = 3L * b->width;
        for (int y = 0; y < b->rows; ++y) {
            Sample* row = b->blue + (long)y * b->stride;
            long i = 0;
#ifdef __SSE2__
            // Sixteen bytes at a time: the wrapping sums of the scalar loop.
            constexpr long kPerVector = 16 / (long)sizeof(Sample);
            const __m128i d = sizeof(Sample) == 1 ? _mm_set1_epi8((char)delta) : _mm_set1_epi16((short)delta);
            for (; i + kPerVector <= n; i += kPerVector) {
                auto* at = reinterpret_cast<__m128i*>(row + i);
                const __m128i v = _mm_loadu_si128(at);
                _mm_storeu_si128(at, sizeof(Sample) == 1 ? _mm_add_epi8(v, d) : _mm_add_epi16(v, d));
            }
#endif
            for (; i < n; ++i)
                row[i] = (Sample)(row[i] + delta);
        }
        *b->result = 0;
        return;
    }
    for (int y = 0; y < b->rows; ++y) {
        const long row = (long)y * b->stride;
        for (int x = 0; x < b->width; ++x) {
            const long i = row + (long)x * b->samplesPerPixel;
            b->red[i] = (Sample)(b->red[i] + delta);
            b->green[i] = (Sample)(b->green[i] + delta);
            b->blue[i] = (Sample)(b->blue[i] + delta);
        }
    }
    *b->result = 0;
}

int clampThreads(int threads)
{
    return threads < 1 ? 1 : (threads > kMaxThreads ? kMaxThreads : threads);
}

// Lowers (sign -1) or raises (sign +1) every sample of the blob by `value`: in bands on the work
// threads (each sample is shifted alone, so the bytes do not depend on the bands), or with
// `oneBand` on the calling thread, allocating nothing.
template <typename Sample>
void shiftBlob(LUMIVANTIMAGEBLOB* blob, int value, int sign, bool oneBand = false)
{
    const int stride = sizeof(Sample) == 1 ? blob->iStride : blob->iStride / 2;
    const int H = blob->iHeight;
    Sample* base = static_cast<Sample*>(blob->pData);
    auto rows = [&](int y0, int y1) {
        Sample* p = base + (long)y0 * stride;
        // Each band its own answer: the bands run at once.
        int result = 0;
        StaticWhiteBand<Sample> band{p + 2, p + 1, p + 0, value, 3, stride, y1 - y0, blob->iWidth, &result};
        shiftBand(&band, sign);
    };
    if (oneBand)
        rows(0, H);
    else
        LmvWorkRows(H, 32, rows);
}

// Runs the tint core once for each mode and records which modes found a cast.
template <typename Sample>
void analyseTint(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* p, int threads, void* (*wrapper)(void*))
{
    const int stride = sizeof(Sample) == 1 ? blob->iStride : blob->iStride / 2;
    Sample* base = static_cast<Sample*>(blob->pData);
    TintRun<Sample> runs[4];
    int results[4];
    for (int m = 0; m < 4; ++m) {
        results[m] = 0;
        runs[m] = {base + 2, base + 1, base + 0, blob->iHeight, blob->iWidth, stride, 3, m, 10, 0, 0.0f, 0.0f,
                   &p->fTintGain[m][0], &p->fTintGain[m][1], &p->fTintGain[m][2], &results[m]};
    }
    // The modes are measured apart, each into its own gains: side by side on the work threads.
    (void)threads;
    LmvWorkJobs(4, [&](int m) { wrapper(&runs[m]); });
    for (int m = 0; m < 4; ++m) {
        const float* g = p->fTintGain[m];
        p->bTintFound[m] = (g[0] == 1.0f && g[1] == 1.0f && g[2] == 1.0f) ? 0 : 1;
    }
}

}  // namespace

void runBands(void* (*worker)(void*), void* records, size_t recordSize, int count, bool threaded,
              BandLauncher launch)
{
    if (!launch)
        launch = launchWorker;
    char* base = static_cast<char*>(records);
    if (!threaded) {
        for (int t = 0; t < count; ++t)
            worker(base + (size_t)t * recordSize);
        return;
    }
    std::vector<pthread_t> handles((size_t)count);
    std::vector<char> started((size_t)count, 0);
    const auto joinStarted = [&] {
        for (int t = 0; t < count; ++t) {
            if (!started[t])
                continue;
            int status = 0;
            joinAllWorkers(&handles[t], &status, 1, true);
        }
    };
    try {
        for (int t = 0; t < count; ++t) {
            started[t] = launch(worker, base + (size_t)t * recordSize, &handles[t], true) == 0;
            if (!started[t])
                worker(base + (size_t)t * recordSize);
        }
    } catch (...) {
        // A band run here that failed (out of memory) leaves the started ones to end first: they
        // work on the caller's records.
        joinStarted();
        throw;
    }
    joinStarted();
}

namespace {

// floor(n / m) for n <= 255 * 255 and 0 < m <= 255 as (n * kReciprocal[m]) >> 32: with
// r = floor(2^32 / m) + 1 the error r m - 2^32 is below m, so the quotient is exact while
// n < 2^32 / 255.
struct Reciprocals {
    uint64_t of[256];
    // The brightness level lround(M / 255 * 4) of each brightest sample.
    uint8_t level[256];
    Reciprocals()
    {
        of[0] = 0;
        for (int m = 1; m < 256; ++m)
            of[m] = (uint64_t(1) << 32) / uint64_t(m) + 1;
        for (int M = 0; M < 256; ++M)
            level[M] = (uint8_t)std::lround(M / 255.0 * 4.0);
    }
};

const Reciprocals& reciprocals()
{
    static const Reciprocals r;
    return r;
}

}  // namespace

void* CalcHistogram8(void* record)
{
    auto* b = static_cast<HistogramBand8*>(record);
    const Reciprocals& tables = reciprocals();
    // One table a sample and separate counters for the brightest sample, so that equal samples
    // of a pixel do not wait on one counter; the sums are the same counts.
    int32_t counts[4][256];
    std::memset(counts, 0, sizeof counts);
    int32_t colour[kColourBins] = {};
    float saturationSum = 0.0f;
    const uint8_t* const red = b->red;
    const uint8_t* const green = b->green;
    const uint8_t* const blue = b->blue;
    const int step = b->samplesPerPixel;
    const bool descriptors = b->descriptors;
    uint8_t* const saturationOut = descriptors ? b->saturationOut : nullptr;
    uint8_t* const brightestOut = descriptors ? b->brightestOut : nullptr;
    for (int y = 0; y < b->rows; ++y) {
        const long row = (long)y * b->stride;
        const long out = (long)y * b->width;
        for (int x = 0; x < b->width; ++x) {
            const long i = row + (long)x * step;
            const int R = red[i], G = green[i], B = blue[i];
            counts[0][R]++;
            counts[1][G]++;
            counts[2][B]++;
            const int RG = R > G ? R : G;
            const int M = RG > B ? RG : B;
            counts[3][M]++;
            if (!descriptors)
                continue;

            // The companion value is blue whenever blue is not the largest sample.
            int m = R < G ? R : G;
            if (B <= RG)
                m = B;
            int s = 0, c = 0, h = 0;
            if (M != 0) {
                const int d = M - m;
                s = (int)((uint64_t(d * 255) * tables.of[M]) >> 32);
                c = 3 * d < M ? 0 : (3 * d > 2 * M ? 2 : 1);
                if (s != 0) {
                    int t;
                    if (M == R) t = 129 * (G - B);
                    else if (M == G) t = 129 * (B - R) + 255;
                    else t = 129 * (R - G) + 513;
                    h = t >= d ? 1 : 0;
                }
            }
            if (!b->countsOnly)
                saturationSum += (float)s;
            if (saturationOut) {
                saturationOut[out + x] = (uint8_t)s;
                brightestOut[out + x] = (uint8_t)M;
            }
            colour[tables.level[M] * 9 + c * 3 + h + 1]++;
        }
    }
    for (int v = 0; v < 256; ++v) {
        b->all[v] += counts[0][v] + counts[1][v] + counts[2][v];
        b->bright[v] += counts[3][v];
    }
    if (descriptors)
        for (int i = 0; i < kColourBins; ++i)
            b->colour[i] += colour[i];
    b->saturationSum = saturationSum;
    *b->result = 0;
    return nullptr;
}

void* CalcHistogram16(void* record)
{
    auto* b = static_cast<HistogramBand16*>(record);
    for (int y = 0; y < b->rows; ++y) {
        const long row = (long)y * b->stride;
        for (int x = 0; x < b->width; ++x) {
            const long i = row + (long)x * b->samplesPerPixel;
            const int R = b->red[i], G = b->green[i], B = b->blue[i];
            b->all[R]++;
            b->all[G]++;
            b->all[B]++;
            int M = R > G ? R : G;
            if (B > M) M = B;
            b->bright[M]++;
        }
    }
    *b->result = 0;
    return nullptr;
}

void* CalcSubtractStaticWhite8(void* band)
{
    shiftBand(static_cast<StaticWhiteBand<uint8_t>*>(band), -1);
    return nullptr;
}

void* CalcAddStaticWhite8(void* band)
{
    shiftBand(static_cast<StaticWhiteBand<uint8_t>*>(band), 1);
    return nullptr;
}

void* CalcSubtractStaticWhite16(void* band)
{
    shiftBand(static_cast<StaticWhiteBand<uint16_t>*>(band), -1);
    return nullptr;
}

void* CalcAddStaticWhite16(void* band)
{
    shiftBand(static_cast<StaticWhiteBand<uint16_t>*>(band), 1);
    return nullptr;
}

void* TintCore8QuadWrapper(void* record)
{
    auto* r = static_cast<TintRun<uint8_t>*>(record);
    TintCore8Quad(r->red, r->green, r->blue, r->height, r->width, r->stride, r->samplesPerPixel, r->mode, r->window,
                  r->spare, &r->share, &r->start, r->gainRed, r->gainGreen, r->gainBlue);
    *r->result = 0;
    return nullptr;
}

void* TintCore16QuadWrapper(void* record)
{
    auto* r = static_cast<TintRun<uint16_t>*>(record);
    TintCore16Quad(r->red, r->green, r->blue, r->height, r->width, r->stride, r->samplesPerPixel, r->mode, r->window,
                   r->spare, &r->share, &r->start, r->gainRed, r->gainGreen, r->gainBlue);
    *r->result = 0;
    return nullptr;
}

namespace {
int calcOrig8(void* blobPtr, void* statsPtr, int options, int tintAnalysis, int threads,
              const LaterThreads& later);
}

int CalcImageBlobParamOrig8(void* blobPtr, void* statsPtr, int options, int tintAnalysis, int threads)
{
    return calcOrig8(blobPtr, statsPtr, options, tintAnalysis, threads, {});
}

namespace {

// Work run beside the caller's on a work thread (at once on the caller's when none can be had),
// waited for by wait() or on every way out.
template <typename Work>
class Aside {
public:
    explicit Aside(Work work) : work_(std::move(work))
    {
        ticket_ = LmvWorkStart(&Aside::run, this);
        if (!ticket_)
            work_();
    }
    ~Aside() { wait(); }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;
    void wait()
    {
        if (ticket_)
            LmvWorkWait(ticket_);
        ticket_ = nullptr;
    }

private:
    static void* run(void* self)
    {
        static_cast<Aside*>(self)->work_();
        return nullptr;
    }
    Work work_;
    void* ticket_ = nullptr;
};

// A band's saturation sum as CalcHistogram8 makes it, from the saturation of each of its pixels in
// row order: a float sum in the band's own order.
float saturationSumOf(const uint8_t* saturation, size_t pixels)
{
    float sum = 0.0f;
    for (size_t i = 0; i < pixels; ++i)
        sum += (float)saturation[i];
    return sum;
}

int calcOrig8(void* blobPtr, void* statsPtr, int options, int tintAnalysis, int threads,
              const LaterThreads& later)
{
    auto* blob = static_cast<LUMIVANTIMAGEBLOB*>(blobPtr);
    auto* p = static_cast<LVIMAGEPARAM*>(statsPtr);
    threads = clampThreads(threads);
    const int H = blob->iHeight, W = blob->iWidth, S = blob->iStride;
    const int N = W * H;

    // 1. Size.
    p->iWidth = W;
    p->iHeight = H;
    p->iWidthAligned = (W + 3) / 4 * 4;

    // 2. Histograms of the image and of every band.
    BufferSet buffers;
    int32_t* all = buffers.zeroed<int32_t>(256);
    int32_t* bright = buffers.zeroed<int32_t>(256);
    int32_t* colour = buffers.zeroed<int32_t>(kColourBins);
    if (!all || !bright || !colour)
        return -1;
    HistogramBand8 bands[kMaxThreads];
    int results[kMaxThreads];
    const bool descriptors = (options & 0x02) || (options & 0x80);
    const int bandRows = H / threads;
    const uint8_t* base = static_cast<const uint8_t*>(blob->pData);
    for (int t = 0; t < threads; ++t) {
        int32_t* bandAll = buffers.zeroed<int32_t>(256);
        int32_t* bandBright = buffers.zeroed<int32_t>(256);
        int32_t* bandColour = buffers.zeroed<int32_t>(kColourBins);
        if (!bandAll || !bandBright || !bandColour)
            return -1;
        const uint8_t* row = base + (long)t * bandRows * S;
        results[t] = 0;
        bands[t] = {row + 2, row + 1, row + 0, 3, S, t == threads - 1 ? H - bandRows * (threads - 1) : bandRows,
                    W, descriptors, 0.0f, bandAll, bandBright, bandColour, &results[t]};
    }
    // The descriptors' per-pixel measures, kept by the counting pass: each pixel's saturation, for
    // the bands' sums, and its brightest sample, for the gradients. Both are read beside the rest
    // of the pass, which changes the samples.
    std::vector<uint8_t> saturationPlane, brightestPlane;
    if (descriptors) {
        try {
            saturationPlane.resize((size_t)N);
            brightestPlane.resize((size_t)N);
        } catch (const std::bad_alloc&) {
            return -1;  // zero descriptors would give a wrong clip-art verdict
        }
    }

    // 3. Histograms per band. The counts are sums, the same however the rows are split: they are
    // counted in pieces on the work threads and added to the first band's. Each band's saturation
    // is a float sum in the band's own order: it is summed band by band, side by side.
    const int pieces = std::max(1, std::min(LmvWorkThreads(), H / 16));
    std::vector<HistogramBand8> counted((size_t)pieces);
    std::vector<int> pieceResults((size_t)pieces, 0);
    for (int q = 0; q < pieces; ++q) {
        int32_t* pieceAll = buffers.zeroed<int32_t>(256);
        int32_t* pieceBright = buffers.zeroed<int32_t>(256);
        int32_t* pieceColour = buffers.zeroed<int32_t>(kColourBins);
        if (!pieceAll || !pieceBright || !pieceColour)
            return -1;
        const int y0 = int((long long)H * q / pieces), y1 = int((long long)H * (q + 1) / pieces);
        const uint8_t* row = base + (long)y0 * S;
        counted[(size_t)q] = {row + 2, row + 1, row + 0, 3, S, y1 - y0, W, descriptors, 0.0f, pieceAll, pieceBright,
                              pieceColour, &pieceResults[(size_t)q], true};
        if (descriptors) {
            counted[(size_t)q].saturationOut = saturationPlane.data() + (size_t)y0 * W;
            counted[(size_t)q].brightestOut = brightestPlane.data() + (size_t)y0 * W;
        }
    }
    LmvWorkJobs(pieces, [&](int q) { CalcHistogram8(&counted[(size_t)q]); });
    for (const HistogramBand8& c : counted) {
        for (int i = 0; i < 256; ++i) {
            bands[0].all[i] += c.all[i];
            bands[0].bright[i] += c.bright[i];
        }
        for (int i = 0; i < kColourBins; ++i)
            bands[0].colour[i] += c.colour[i];
    }

    // 4. Merge in band order.
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < 256; ++i) {
            all[i] += bands[t].all[i];
            bright[i] += bands[t].bright[i];
        }
        if (descriptors)
            for (int i = 0; i < kColourBins; ++i)
                colour[i] += bands[t].colour[i];
    }

    // 5. Saturation and colour descriptors; the saturation and the gradients (8.) are measured from
    // the kept planes beside steps 9 to 15 and waited for before their first reader.
    bool gradientsMade = true;
    const auto measureAside = [&] {
        double saturation = 0.0;
        for (int t = 0; t < threads; ++t) {
            const size_t first = (size_t)t * (size_t)bandRows * (size_t)W;
            saturation += saturationSumOf(saturationPlane.data() + first, (size_t)bands[t].rows * (size_t)W);
        }
        p->dMeanSaturation = saturation / ((double)N * 255.0);
        std::vector<uint8_t>().swap(saturationPlane);  // each plane goes as soon as it is read
        gradientsMade = gradientDescriptorsOfBrightest(p, brightestPlane.data(), H, W);
        std::vector<uint8_t>().swap(brightestPlane);
    };
    std::unique_ptr<Aside<decltype(measureAside)>> aside;
    if (descriptors) {
        for (int i = 0; i < kColourBins; ++i)
            p->dColourHistogram[i] = colour[i] / (1.0 * W * H);
        try {
            aside.reset(new Aside<decltype(measureAside)>(measureAside));
        } catch (const std::bad_alloc&) {
            measureAside();
        }
    }
    // The clip-art verdict, once the aside measures are in: false when they could not be had.
    bool verdictMade = false;
    const auto verdict = [&] {
        if (aside)
            aside->wait();
        if (!gradientsMade)
            return false;
        if (!verdictMade)
            isCartoon(p, 0);
        verdictMade = true;
        return true;
    };

    // 6.-7. Brightest-sample levels: narrow-histogram verdict, bright share, brightness bins.
    int fullLevels = 0;
    float brightSum = 0.0f;
    float bins[50] = {};
    for (int level = 0; level < 256; ++level) {
        if ((float)bright[level] > (float)N / 256.0f)
            ++fullLevels;
        if (level >= 52)
            brightSum += (float)bright[level];
        if (level < 250)
            bins[level / 5] += (float)bright[level];
    }
    p->bNarrowHistogram = fullLevels < 9;

    // 8. Clip-art descriptors and verdict.
    if (descriptors) {
        p->dBrightShare = brightSum / (float)N;
        for (int i = 1; i < 50; ++i) {  // ascending
            const float v = bins[i];
            int j = i - 1;
            while (j >= 0 && bins[j] > v) {
                bins[j + 1] = bins[j];
                --j;
            }
            bins[j + 1] = v;
        }
        const float peak = bins[45] + bins[46] + bins[47] + bins[48] + bins[49];
        p->dPeakShare = peak / (float)N * 100.0f;
    }

    // 9.-11. Rejections; a failed measure of the gradients (out of memory: zero descriptors would
    // give a wrong clip-art verdict) is reported before any of them.
    int lowest = 0;
    while (lowest < 255 && all[lowest] == 0)
        ++lowest;
    int highest = 255;
    while (highest > 0 && all[highest] == 0)
        --highest;
    const bool narrowRefused = (options & 0x01) && p->bNarrowHistogram;
    const bool flat = lowest >= highest;  // one value, or no pixel at all
    if (descriptors && ((options & 0x02) || narrowRefused || flat) && !verdict())
        return -1;
    if ((options & 0x02) && p->bCartoon)
        return -3;
    if (narrowRefused || flat)
        return -2;

    // 12. Take the static white off every sample (each sample is shifted alone: the bytes do not
    // depend on the bands).
    (void)later;  // every step below runs on all the work threads: none waits for lent ones
    p->iStaticWhite = lowest;
    shiftBlob<uint8_t>(blob, lowest, -1);

    int deep = 0;
    try {
        // 13. Tint per mode.
        if (tintAnalysis) {
            analyseTint<uint8_t>(blob, p, threads, TintCore8QuadWrapper);
        } else {
            for (int m = 0; m < 4; ++m)
                for (int c = 0; c < 3; ++c)
                    p->fTintGain[m][c] = 1.0f;
        }

        // 14. Deep analysis (its counts are sums over rows, counted on all the work threads).
        deep = DeepCalcImageParam8Lent(blob, p, threads, LaterThreads{}, 6);
    } catch (const std::bad_alloc&) {
        // The samples are the caller's: they get their static white back on this way out too, in
        // one band (which allocates nothing).
        shiftBlob<uint8_t>(blob, lowest, +1, true);
        return -1;
    }

    // 15. Put the static white back.
    shiftBlob<uint8_t>(blob, lowest, +1);
    if (descriptors && !verdict())
        return -1;
    return deep ? 0 : -1;
}
}  // namespace

int CalcImageBlobParamOrig16(void* blobPtr, void* statsPtr, int threads)
{
    auto* blob = static_cast<LUMIVANTIMAGEBLOB*>(blobPtr);
    auto* p = static_cast<LVIMAGEPARAM*>(statsPtr);
    if (!blob || !p || !blob->pData || blob->iFormat != 1)
        return 0;
    threads = clampThreads(threads);
    const int H = blob->iHeight, W = blob->iWidth, S = blob->iStride / 2;
    p->iWidth = W;
    p->iHeight = H;

    BufferSet buffers;
    int32_t* all = buffers.zeroed<int32_t>(65536);
    int32_t* bright = buffers.zeroed<int32_t>(65536);
    if (!all || !bright)
        return 0;
    HistogramBand16 bands[kMaxThreads];
    int results[kMaxThreads];
    const int bandRows = H / threads;
    const uint16_t* base = static_cast<const uint16_t*>(blob->pData);
    for (int t = 0; t < threads; ++t) {
        int32_t* bandAll = buffers.zeroed<int32_t>(65536);
        int32_t* bandBright = buffers.zeroed<int32_t>(65536);
        if (!bandAll || !bandBright)
            return -1;
        const uint16_t* row = base + (long)t * bandRows * S;
        results[t] = 0;
        bands[t] = {row + 2, row + 1, row + 0, 3, S, t == threads - 1 ? H - bandRows * (threads - 1) : bandRows,
                    W, bandAll, bandBright, &results[t]};
    }
    runBands(CalcHistogram16, bands, sizeof(bands[0]), threads, threads > 1);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < 65536; ++i) {
            all[i] += bands[t].all[i];
            bright[i] += bands[t].bright[i];
        }

    int lowest = 0;
    while (lowest < 65535 && all[lowest] == 0)
        ++lowest;
    int highest = 65535;
    while (highest > 0 && all[highest] == 0)
        --highest;
    if (lowest >= highest)
        return 0;

    p->iStaticWhite = lowest;
    shiftBlob<uint16_t>(blob, lowest, -1);
    int deep = 0;
    try {
        analyseTint<uint16_t>(blob, p, threads, TintCore16QuadWrapper);
        deep = DeepCalcImageParam16(blob, p, threads, 6, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
        deep = 0;  // the samples still get their static white back
    }
    shiftBlob<uint16_t>(blob, lowest, +1);
    return deep ? 1 : 0;
}

void* CalcImageBlobParam(void* blobPtr, int options, int tintAnalysis, int (*progress)(int, int, void*),
                         void* progressData, int threads)
{
    return CalcImageBlobParamLent(blobPtr, options, tintAnalysis, progress, progressData, threads, {});
}

void* CalcImageBlobParamLent(void* blobPtr, int options, int tintAnalysis, int (*progress)(int, int, void*),
                             void* progressData, int threads, const std::function<int()>& moreThreads,
                             const LaterThreads& later)
{
    auto* blob = static_cast<LUMIVANTIMAGEBLOB*>(blobPtr);
    if (!blob)
        return nullptr;
    // 1.-2. A zero-filled record with its initial settings.
    auto* p = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    if (!p)
        return nullptr;
    p->pContrastMap = nullptr;
    p->bContrastMapReady = 0;
    p->pFAEFaces = nullptr;
    initCartoonDetector(p);
    p->fAutoSharpness = -1.0f;

    // 3. Only 8-bit blobs are measured.
    if (blob->iFormat != 0 || !blob->pData)
        return p;

    // 4. The measurements.
    int r;
    try {
        r = calcOrig8(blob, p, options, tintAnalysis, threads, later);
    } catch (...) {
        free(p);
        throw;
    }
    if (r < 0) {
        free(p);
        return reinterpret_cast<void*>((intptr_t)-r);
    }

    // 5.-6. One kernel run whose lasting effect is the cached local-contrast map.
    const int W = blob->iWidth, H = blob->iHeight;
    LumivantImageTransfer view{};
    view.iFormat = 0;
    view.iWidth = W;
    view.iHeight = H;
    view.iStride = W;
    view.iColumnStep = 1;
    const size_t plane = (size_t)W * (size_t)H;
    view.pRed = AllocBuffer(plane);
    view.pGreen = view.pRed ? AllocBuffer(plane) : nullptr;
    view.pBlue = view.pGreen ? AllocBuffer(plane) : nullptr;
    if (!view.pBlue) {
        DeallocBuffer(view.pRed);
        DeallocBuffer(view.pGreen);
        free(p);
        return nullptr;
    }
    // The kernel run's stages cut their rows on all the work threads whatever its count: it takes
    // the lent threads' count without waiting for them to be free (the record does not depend on
    // it); `moreThreads` is left to the caller.
    int strength = 80;
    (void)moreThreads;
    threads += std::max(later.count, 0);
    int ok = 0;
    try {
        ok = ApplyImageUnifiedParam8(&view, blob, p, 0, 0, 1.0f, 1, 1, 1, 1.0f, 1, 2, 12, 0, 1, 100, &strength, 1,
                                     0.05f, 0, 1.0f, 0, 0, 1.0f, 0, 0, 1.0f, 0, 1.0f, 6, 4, 1.0f, 1, 0, 1, threads,
                                     progress, progressData);
    } catch (...) {
        DeallocBuffer(view.pRed);
        DeallocBuffer(view.pGreen);
        DeallocBuffer(view.pBlue);
        FreeImageParam(p);
        throw;
    }
    DeallocBuffer(view.pRed);
    DeallocBuffer(view.pGreen);
    DeallocBuffer(view.pBlue);
    if (!ok) {
        FreeImageParam(p);
        return nullptr;
    }
    return p;
}
