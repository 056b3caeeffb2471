// The older analysis: black level, colour-cast factors of four tint modes, dark-end percentiles,
// highlight clip points and recommended strengths, then one correction pass that leaves the
// local-contrast map in the record. The 16-bit form is the 8-bit one on a finer scale.
#include "Asset/LumivantClassic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace lvclassic {

namespace {

// Constants and the tint routine for each sample depth, so that deepCalc() and calcOrig() are
// written once. The knees scale by 256 (4 to 1024, 12 to 3072), but the targets only roughly: 140
// becomes 35904, not 35840.
template <typename T> struct Depth;

template <> struct Depth<uint8_t> {
    using T = uint8_t;
    static constexpr int kLevels = 256;
    static constexpr int kCompressFrom = 256;
    static constexpr int kCompressTo = 255;
    static constexpr int kClamp = 255;
    static constexpr int kKnee = 4;
    static constexpr int kKnee18 = 12;
    static constexpr double kTargets[3] = {140, 153, 165};
    static int tint(T* c0, T* c1, T* c2, int rows, int columns, int stride, int mode, float* f)
    {
        float share = 0, start = 0;
        return TintCore8Quad(c0, c1, c2, rows, columns, stride, 3, mode, 10, &share, &start, &f[0], &f[1], &f[2]);
    }
};

template <> struct Depth<uint16_t> {
    using T = uint16_t;
    static constexpr int kLevels = 65536;
    static constexpr int kCompressFrom = 65536;
    static constexpr int kCompressTo = 65535;
    // This is 255 * 256, so tinted 16-bit samples end at 65280 although compressTint() aims at
    // 65535.
    static constexpr int kClamp = 65280;
    static constexpr int kKnee = 1024;
    static constexpr int kKnee18 = 3072;
    static constexpr double kTargets[3] = {35904, 39168, 42432};
    static int tint(T* c0, T* c1, T* c2, int rows, int columns, int stride, int mode, float* f)
    {
        float share = 0, start = 0;
        return TintCore16Quad(c0, c1, c2, rows, columns, stride, 3, mode, 10, &share, &start, &f[0], &f[1], &f[2]);
    }
};

// Before C++17 a static constexpr array indexed at run time needs a definition outside the class;
// without it the link can fail.
constexpr double Depth<uint8_t>::kTargets[3];
constexpr double Depth<uint16_t>::kTargets[3];

template <typename T> T* blobRow(LUMIVANTIMAGEBLOB* b, int y)
{
    // The stride counts bytes, so the offset is applied before the cast to the sample type. The
    // ptrdiff_t product avoids int overflow on large images.
    return reinterpret_cast<T*>(static_cast<uint8_t*>(b->pData) + ptrdiff_t(y) * b->iStride);
}

// Integer factors in thousandths of the tint mode's three factors, balanced around their middle.
void tintFactors(const float* f, int64_t* g)
{
    // The middle is that of the smallest and largest factor, not the mean of all three: 0.5, 1.0
    // and 1.5 have the middle 1.0 and give 500, 1000 and 1500.
    const float lo = std::min(f[0], std::min(f[1], f[2]));
    const float hi = std::max(f[0], std::max(f[1], f[2]));
    const float o = (lo + hi) * 0.5f;
    for (int k = 0; k < 3; ++k)
        g[k] = int64_t(std::floor(f[k] / o * 1000.0f));
}
} // namespace

// Pulls three samples towards the middle of their range so that the largest lands on `to`, which
// keeps more of the hue than cutting one channel would. With from 256 and to 255, {285, 225, 165}
// has the middle 225 and the scale 30 / 60, giving {255, 225, 195}. Samples whose largest is below
// `from` stay as they are.
void compressTint(int64_t* s, int from, int to)
{
    const int64_t largest = std::max(s[0], std::max(s[1], s[2]));
    if (largest < from)
        return;
    const int64_t smallest = std::min(s[0], std::min(s[1], s[2]));
    const double u = double(largest + smallest) * 0.5;
    const int64_t d = int64_t(std::floor(double(largest) - u));
    // Equal samples have no spread to scale and d is 0; the factor 0 avoids the division and puts
    // them all on the middle, so {300, 300, 300} stays at 300 and the caller still has to clamp.
    const double v = d >= 1 ? double(to - int64_t(std::floor(u))) / double(d) : 0.0;
    for (int k = 0; k < 3; ++k)
        s[k] = int64_t(std::floor((double(s[k]) - u) * v + u));
}

namespace {

// Fills column p of the record's percentiles, clip points and strengths: p = 0 without tint
// correction, p = 1 to 4 with tint modes 0 to 3. The tint factors and flags must already be in the
// record. Returns 0 when memory runs out or `progress` answers non-zero; columns finished by then
// stay written.
template <typename T>
int deepCalc(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* rec, int selector, Progress progress, void* data)
{
    using D = Depth<T>;
    const int L = D::kLevels;
    std::vector<int64_t> all, largest, weights, remap;
    std::vector<float> t1, t2;
    try {
        all.assign(L, 0);
        largest.assign(L, 0);
        weights.assign(L, 0);
        remap.assign(L, 0);
        t1.assign(L, 0.0f);
        t2.assign(L, 0.0f);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Each curve function fills two gain tables; only t1 is read below.
    if (selector == 6)
        dualCurve11(t1.data(), t2.data(), D::kKnee, 1, 100, 0.0f, 3, 0.6f, L);
    else if (selector == 18)
        dualCurve20(t1.data(), t2.data(), D::kKnee18, 100, 0.0f, L);
    else
        dualCurve5(t1.data(), t2.data(), D::kKnee, 1, 100, 0.0f, L);

    const int w = blob->iWidth, h = blob->iHeight;
    const int64_t N = int64_t(w) * h;
    // `all` receives three samples per pixel and `largest` one. For 1,000,000 pixels the
    // percentile step is 3000 samples and `keep` is 999,000 pixels.
    const int64_t step = 3 * N / 1000;
    const int64_t keep = N - N / 1000;

    for (int p = 0; p < 5; ++p) {
        std::fill(all.begin(), all.end(), 0);
        std::fill(largest.begin(), largest.end(), 0);
        const bool tinted = p > 0 && rec->bNeedTintCorrectionArray[p - 1];
        int64_t g[3] = {1000, 1000, 1000};
        if (tinted)
            tintFactors(rec->tint_corr_1a[p - 1], g);
        for (int y = 0; y < h; ++y) {
            const T* row = blobRow<T>(blob, y);
            for (int x = 0; x < w; ++x) {
                const T* px = row + 3 * x;
                // The samples are taken in reverse memory order, matching calcOrig(), which passes
                // base + 2 as the first channel to the tint routine; g[0] therefore belongs to
                // px[2].
                int64_t s[3] = {px[2], px[1], px[0]};
                if (tinted) {
                    for (int k = 0; k < 3; ++k)
                        s[k] = g[k] * s[k] / 1000;
                    compressTint(s, D::kCompressFrom, D::kCompressTo);
                    // The results index the histograms, so they must stay within 0 and L - 1;
                    // compressTint() alone does not ensure that.
                    for (int k = 0; k < 3; ++k)
                        s[k] = std::max<int64_t>(0, std::min<int64_t>(s[k], D::kClamp));
                }
                ++all[s[0]];
                ++all[s[1]];
                ++all[s[2]];
                ++largest[std::max(s[0], std::max(s[1], s[2]))];
            }
            // Asked once per row in each of the five passes; a non-zero answer cancels.
            if (progress && progress(0, 0, data) != 0)
                return 0;
        }
        // Dark-end percentiles of the all-channel histogram.
        for (int j = 0; j < 50; ++j) {
            // Entry j is the first level at which the running count exceeds j + 1 thousandths of
            // all samples: with a step of 3000, entry 0 needs more than 3000 samples and entry 49
            // more than 150,000. Below 334 pixels the step is 0 and all entries give the darkest
            // level in use.
            const int64_t bound = int64_t(j + 1) * step;
            int64_t total = 0;
            // Remains only for an image without pixels, since otherwise the full count exceeds
            // every bound.
            int level = L - 1;
            for (int k = 0; k < L; ++k) {
                total += all[k];
                if (total > bound) {
                    level = k;
                    break;
                }
            }
            rec->iTCC[p][j] = level;
        }
        // Highlight clip: more than N / 1000 pixels have their largest channel at or above it.
        rec->iTopClip[p] = 0;
        int64_t remainder = N;
        // After the subtraction `remainder` counts the pixels whose largest channel lies below k.
        // Level 0 is not visited, so an almost entirely black image keeps the clip point 0.
        for (int k = L - 1; k >= 1; --k) {
            remainder -= largest[k];
            if (remainder < keep) {
                rec->iTopClip[p] = k;
                break;
            }
        }
        // Recommended strengths: where the weighted mean brightness lands on the targets.
        int64_t sumW = 0;
        double sumWK = 0;
        std::fill(remap.begin(), remap.end(), 0);
        for (int k = 0; k < L; ++k) {
            // The weight falls from 1.5 at black to just above 0.5 at the top level, so dark
            // pixels count more; at 8 bits level 128 weighs exactly 1.
            weights[k] = int64_t(std::floor((1.5 - double(k) / L) * double(largest[k])));
            sumW += weights[k];
            sumWK += double(weights[k]) * (k + 1);
            // t1 holds a gain, not an output level: level 50 with gain 2 moves to 100. The clamp
            // keeps the index inside `remap`.
            int t = int(std::floor(k * t1[k]));
            t = std::max(0, std::min(t, L - 1));
            remap[t] += weights[k];
        }
        // The mean before the curve. Both means count levels from 1 and carry the same total
        // weight, so they can be compared directly.
        const double mean1 = sumW != 0 ? sumWK / double(sumW) : 0.0;
        int64_t sumR = 0;
        double sumRT = 0;
        for (int t = 0; t < L; ++t) {
            sumR += remap[t];
            sumRT += double(remap[t]) * (t + 1);
        }
        const double mean2 = sumR != 0 ? sumRT / double(sumR) : 0.0;
        for (int row = 0; row < 3; ++row) {
            int strength = 0;
            // Equal means would divide by zero; the strength then stays 0.
            if (mean2 != mean1) {
                // Interpolates linearly with mean1 as strength 0 and mean2 as strength 100. Means
                // of 100 and 180 with target 140 give 40 * 200 / 80 * 0.5 = 50.
                const double v = std::floor((D::kTargets[row] - mean1) * 200.0 / (mean2 - mean1) * 0.5);
                // Negative results become 0, but there is no cap at 100: means of 100 and 120 with
                // target 140 give 200. The INT_MAX test keeps the conversion to int defined when
                // the means nearly coincide.
                strength = v > 0 && v < double(INT_MAX) ? int(v) : (v >= double(INT_MAX) ? INT_MAX : 0);
            }
            rec->iRecommendedStrength[row][p] = strength;
        }
    }
    return 1;
}

// Works on the caller's pixels in place: the black level is subtracted for the analysis and added
// back at the end, so nothing else may read the blob meanwhile. Returns 0 only when the histogram
// cannot be allocated, before any pixel has changed.
template <typename T> int calcOrig(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* rec)
{
    using D = Depth<T>;
    const int w = blob->iWidth, h = blob->iHeight;
    rec->mapWidth = w;
    rec->mapHeight = h;
    float* histogram = static_cast<float*>(calloc(D::kLevels, sizeof(float)));
    if (!histogram)
        return 0;
    for (int y = 0; y < h; ++y) {
        const T* row = blobRow<T>(blob, y);
        for (int i = 0; i < 3 * w; ++i)
            histogram[row[i]] += 1.0f;
    }
    int black = 0;
    // The lowest level used by any channel, so the subtraction below cannot go under zero; an
    // image without pixels gives 0.
    for (int k = 0; k < D::kLevels; ++k)
        if (histogram[k] != 0.0f) {
            black = k;
            break;
        }
    rec->blackLevel = black;
    for (int y = 0; y < h; ++y) {
        T* row = blobRow<T>(blob, y);
        for (int i = 0; i < 3 * w; ++i)
            row[i] = T(row[i] - black);
    }
    T* base = static_cast<T*>(blob->pData);
    // The tint routine counts its stride in samples, whereas the blob's is in bytes.
    const int stride = blob->iStride / int(sizeof(T));
    for (int m = 0; m < 4; ++m) {
        float* f = rec->tint_corr_1a[m];
        // Neutral factors to start with. If all three are still exactly 1 after the call, the
        // mode's flag is cleared and deepCalc() skips the tint arithmetic for it.
        f[0] = f[1] = f[2] = 1.0f;
        D::tint(base + 2, base + 1, base, h, w, stride, m, f);
        rec->bNeedTintCorrectionArray[m] = (f[0] == 1.0f && f[1] == 1.0f && f[2] == 1.0f) ? 0 : 1;
    }
    // Has to follow the tint loop, whose factors and flags it reads, and precede the loop that
    // restores the black level.
    if (sizeof(T) == 1)
        DeepCalcImageParam8(blob, rec, 6, nullptr, nullptr);
    else
        DeepCalcImageParam16(blob, rec, 6, nullptr, nullptr);
    for (int y = 0; y < h; ++y) {
        T* row = blobRow<T>(blob, y);
        for (int i = 0; i < 3 * w; ++i)
            row[i] = T(row[i] + black);
    }
    free(histogram);
    return 1;
}
} // namespace

int DeepCalcImageParam8(void* blob, LVIMAGEPARAM* record, int curveSelector, Progress progress, void* data)
{
    return deepCalc<uint8_t>(static_cast<LUMIVANTIMAGEBLOB*>(blob), record, curveSelector, progress, data);
}

int DeepCalcImageParam16(void* blob, LVIMAGEPARAM* record, int curveSelector, Progress progress, void* data)
{
    return deepCalc<uint16_t>(static_cast<LUMIVANTIMAGEBLOB*>(blob), record, curveSelector, progress, data);
}

int CalcImageBlobParamOrig8(void* blob, void* record)
{
    return calcOrig<uint8_t>(static_cast<LUMIVANTIMAGEBLOB*>(blob), static_cast<LVIMAGEPARAM*>(record));
}

int CalcImageBlobParamOrig16(void* blob, void* record)
{
    return calcOrig<uint16_t>(static_cast<LUMIVANTIMAGEBLOB*>(blob), static_cast<LVIMAGEPARAM*>(record));
}

// Accepts null. Both blocks are released with free(), so the record and its map must come from the
// C heap.
void FreeImageParam(LVIMAGEPARAM* record)
{
    if (!record)
        return;
    free(record->contrastMap);
    free(record);
}

// The caller owns the result and releases it with FreeImageParam(). A null blob or a format other
// than 0 and 1 gives a zeroed record, while a failed step or allocation gives null.
LVIMAGEPARAM* CalcImageBlobParam(void* blobPointer, Progress progress, void* data)
{
    auto* blob = static_cast<LUMIVANTIMAGEBLOB*>(blobPointer);
    auto* rec = static_cast<LVIMAGEPARAM*>(calloc(1, sizeof(LVIMAGEPARAM)));
    if (!rec || !blob)
        return rec;
    rec->contrastReady = 0;
    rec->contrastMap = nullptr;
    int ok = 0;
    if (blob->iFormat == 1)
        ok = CalcImageBlobParamOrig16(blob, rec);
    else if (blob->iFormat == 0)
        ok = CalcImageBlobParamOrig8(blob, rec);
    else
        return rec;
    if (!ok) {
        FreeImageParam(rec);
        return nullptr;
    }
    const bool sixteen = blob->iFormat == 1;
    const int bytes = sixteen ? 2 : 1;
    // The cast comes first so that the product is formed in size_t and not in int.
    const size_t planeSize = size_t(blob->iWidth) * blob->iHeight * bytes;
    LumivantImageTransfer scratch{};
    scratch.iFormat = blob->iFormat;
    scratch.iWidth = blob->iWidth;
    scratch.iHeight = blob->iHeight;
    scratch.iStride = blob->iWidth * bytes;
    // The scratch planes are separate, so neighbouring samples of a channel are one sample apart.
    scratch.iColumnStep = bytes;
    // malloc(0) may return null, which the check below would take for a failure; hence at least
    // one byte.
    scratch.pRed = static_cast<uint8_t*>(malloc(planeSize ? planeSize : 1));
    scratch.pGreen = static_cast<uint8_t*>(malloc(planeSize ? planeSize : 1));
    scratch.pBlue = static_cast<uint8_t*>(malloc(planeSize ? planeSize : 1));
    // free() ignores null, so this also serves when only some of the planes were allocated.
    auto freeScratch = [&] {
        free(scratch.pRed);
        free(scratch.pGreen);
        free(scratch.pBlue);
    };
    if (!scratch.pRed || !scratch.pGreen || !scratch.pBlue) {
        freeScratch();
        FreeImageParam(rec);
        return nullptr;
    }
    // One correction pass for its side effect: the local-contrast map and its limits.
    int strength = 80;
    // Both calls pass the same settings except 3072 against 12, which is one value on the two
    // scales (12 * 256). `progress` reaches only this pass, since calcOrig() gives the analysis a
    // null callback.
    const int pass = sixteen ? ApplyImageBlobParamOrig16(&scratch, blob, rec, 0, 0, 1.0f, 1.0f, 1, 1, 1.0f, 1, 2, 3072,
                                                         0, 1, 100, &strength, 1, 0.05f, 0, 1.0f, 0, kSkinTone0, 1.0f,
                                                         0, kDcfMode0, 0, 6, kBiasNone, 1.0f, progress, data)
                             : ApplyImageBlobParamOrig8(&scratch, blob, rec, 0, 0, 1.0f, 1.0f, 1, 1, 1.0f, 1, 2, 12, 0,
                                                        1, 100, &strength, 1, 0.05f, 0, 1.0f, 0, kSkinTone0, 1.0f, 0,
                                                        kDcfMode0, 0, 6, kBiasNone, 1.0f, progress, data);
    freeScratch();
    // The record is given up as a whole, including the analysis already in it, so a caller never
    // receives one whose correction pass failed.
    if (!pass) {
        FreeImageParam(rec);
        return nullptr;
    }
    return rec;
}

} // namespace lvclassic
