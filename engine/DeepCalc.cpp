// Deep analysis over bands of rows. The histograms of every band are private; the calling thread
// sums them after the join and alone writes the statistics record.
#include "DeepCalc.h"

#include "BufferSet.h"

#include "AutoStrength.h"
#include "Calculate.h"
#include "Curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "WorkPool.h"

namespace {

// Measures an image under five variants: variant 0 is the image as it is, and variants 1 to 4
// apply one tint correction each. deepCalc takes the buffers, builds one gain table, has the band
// workers count histograms, sums them, and passes each variant to analyseVariant, which turns the
// counts into statistics. Variants whose tint is not flagged share a single count; the flagged
// ones are counted together in a second pass. The gain table and the scratch arrays A and B serve
// every variant in turn, so the analysis runs on one thread after the counting has finished.
constexpr int kVariants = kDeepVariants;

template <typename Sample>
struct DeepTraits;
template <>
struct DeepTraits<uint8_t> {
    static constexpr int kLevels = 256;
    static constexpr int kPullTop = 255;
    static constexpr int kCeiling = 255;
    static constexpr int kFullScale = 255;
    static constexpr int kKneeCurve = 4;
    static constexpr int kKneeCurve18 = 12;
};
// Sixteen-bit levels keep the 8-bit proportions: the ceiling and full scale are 255 * 256 = 65280,
// and the knees 4 * 256 and 12 * 256. Samples may still reach 65535, so the pull-back top lies
// above the ceiling.
template <>
struct DeepTraits<uint16_t> {
    static constexpr int kLevels = 65536;
    static constexpr int kPullTop = 65535;
    static constexpr int kCeiling = 65280;
    static constexpr int kFullScale = 65280;
    static constexpr int kKneeCurve = 1024;
    static constexpr int kKneeCurve18 = 3072;
};

// Adds three counts a pixel to `all` and one, at the brightest sample's level, to `bright`; the
// percentile step over 3N samples and the white level over N pixels rely on that ratio. It only
// adds, so the caller must clear both arrays first.
template <typename Sample>
void untintedHistograms(DeepUntintedBand<Sample>* record)
{
    // A copy the counts' stores cannot alias: its fields are not read again for every pixel.
    const DeepUntintedBand<Sample> band = *record;
    const DeepUntintedBand<Sample>* const b = &band;
    for (int y = 0; y < b->rows; ++y) {
        const long row = (long)y * b->stride;
        for (int x = 0; x < b->width; ++x) {
            const long i = row + (long)x * b->samplesPerPixel;
            const int r = b->red[i], g = b->green[i], bl = b->blue[i];
            b->all[r]++;
            b->all[g]++;
            b->all[bl]++;
            int m = r > g ? r : g;
            if (bl > m) m = bl;
            b->bright[m]++;
        }
    }
    *b->result = 0;
}

// Counts one pixel's tinted samples of variant v: pulled towards the middle when one passes the
// top, capped at the ceiling, then its brightest and all three counted.
template <typename Sample>
inline void countTinted(DeepTintedBand<Sample>* b, int v, int s[3])
{
    int hi = s[0] > s[1] ? s[0] : s[1];
    if (s[2] > hi) hi = s[2];
    if (hi >= b->levels)
        pullTowardsMiddle(s, DeepTraits<Sample>::kPullTop);
    // The cap also keeps the indices inside the histograms, because rounding can leave a pulled
    // sample above the top. With 8-bit samples 256 and 1 as the extremes, the middle is 128.5, d
    // is 127 and r is (255 - 128) / 127 = 1, so 256 comes back unchanged and is cut to 255 here.
    for (int c = 0; c < 3; ++c)
        if (s[c] > b->ceiling) s[c] = b->ceiling;
    // The brightest sample is looked up again because the pull and the cap may have changed it
    // since `hi` was found.
    int m = s[0] > s[1] ? s[0] : s[1];
    if (s[2] > m) m = s[2];
    b->bright[v][m]++;
    b->all[v][s[0]]++;
    b->all[v][s[1]]++;
    b->all[v][s[2]]++;
}

// The 8-bit form: each tinted sample is a function of its value alone, so the products are
// looked up in tables made once a band (the same integers as computed per pixel).
void tintedHistograms8(DeepTintedBand<uint8_t>* record)
{
    // A copy the counts' stores cannot alias: its fields are not read again for every pixel.
    DeepTintedBand<uint8_t> band = *record;
    DeepTintedBand<uint8_t>* const b = &band;
    int active[kVariants];
    int count = 0;
    int32_t table[kVariants][3][256];
    // Only flagged variants get a table, and `active` lists them; entries of `table` for the
    // others stay uninitialised and must not be read. Flag v - 1 belongs to variant v, as variant
    // 0 has no tint.
    for (int v = 1; v < kVariants; ++v) {
        if (!b->flags[v - 1])
            continue;
        active[count++] = v;
        const int32_t factors[3] = {b->factorRed[v], b->factorGreen[v], b->factorBlue[v]};
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 256; ++x)
                table[v][c][x] = (int32_t)((int64_t)x * factors[c] / 1000);
    }
    // A pixel no sample of which is tinted to the top adds each sample's own tinted level to the
    // variant's counts of all samples: those counts follow from the band's counts of each channel's
    // levels, made once for every variant and turned into the variant's levels at the end. A pixel
    // that is pulled back is counted as it is, and what the channel counts will add for it taken
    // back (nothing for a level tinted to the top, which only such pixels have).
    const int levels = b->levels, ceiling = b->ceiling;
    // Counts of the untinted levels, separate for red, green and blue because each channel has its
    // own factor. They cover every pixel, including those that are pulled back later.
    int32_t channels[3][256] = {};
    for (int y = 0; y < b->rows; ++y) {
        const long row = (long)y * b->stride;
        for (int x = 0; x < b->width; ++x) {
            const long i = row + (long)x * b->samplesPerPixel;
            const int R = b->red[i], G = b->green[i], B = b->blue[i];
            channels[0][R]++;
            channels[1][G]++;
            channels[2][B]++;
            for (int k = 0; k < count; ++k) {
                const int v = active[k];
                int s[3] = {table[v][0][R], table[v][1][G], table[v][2][B]};
                int hi = s[0] > s[1] ? s[0] : s[1];
                if (s[2] > hi) hi = s[2];
                // No sample reaches the top, so only the brightest one is counted now; the three
                // counts in `all` come from the channel counts after the loop.
                if (hi < levels) {
                    b->bright[v][hi > ceiling ? ceiling : hi]++;
                    continue;
                }
                // Example: tinted samples 300, 200, 100. The closing loop skips 300 but will add
                // one count at 200 and one at 100, so both are taken back here. countTinted then
                // pulls the pixel to 255, 200, 145 and counts those. An entry of `all` may be
                // negative until the closing loop has run.
                for (int c = 0; c < 3; ++c)
                    if (s[c] < levels)
                        b->all[v][s[c] > ceiling ? ceiling : s[c]]--;
                countTinted(b, v, s);
            }
        }
    }
    // This must use the same `t < levels` test and the same cap as the take-back above, or the two
    // would no longer cancel for pulled pixels.
    for (int k = 0; k < count; ++k) {
        const int v = active[k];
        for (int c = 0; c < 3; ++c)
            for (int level = 0; level < 256; ++level) {
                const int t = table[v][c][level];
                if (t < levels && channels[c][level])
                    b->all[v][t > ceiling ? ceiling : t] += channels[c][level];
            }
    }
    *b->result = 0;
}

// Computes the products for each pixel and leaves all counting to countTinted.
// DeepHistogramTintCorrectionTrue16 uses this form.
template <typename Sample>
void tintedHistograms(DeepTintedBand<Sample>* b)
{
    for (int y = 0; y < b->rows; ++y) {
        const long row = (long)y * b->stride;
        for (int x = 0; x < b->width; ++x) {
            const long i = row + (long)x * b->samplesPerPixel;
            const int R = b->red[i], G = b->green[i], B = b->blue[i];
            for (int v = 1; v < kVariants; ++v) {
                if (!b->flags[v - 1])
                    continue;
                // The product needs 64 bits: 65535 times the largest factor, 1000000, is about
                // 6.5e10. After the division it is at most 65535000, which fits an int again.
                int s[3] = {(int)((int64_t)R * b->factorRed[v] / 1000), (int)((int64_t)G * b->factorGreen[v] / 1000),
                             (int)((int64_t)B * b->factorBlue[v] / 1000)};
                countTinted(b, v, s);
            }
        }
    }
    *b->result = 0;
}

// Fills column v of the statistics from one variant's summed histograms. `all` must hold 3N counts
// and `bright` N; `weighted`, A and B are scratch and are overwritten.
template <typename Sample>
void analyseVariant(LVIMAGEPARAM* stats, int v, int64_t N, const int32_t* all, const int32_t* bright,
                    int32_t* weighted, const float* gain, int64_t* A, int64_t* B)
{
    constexpr int L = DeepTraits<Sample>::kLevels;
    constexpr bool kDark = sizeof(Sample) == 1;

    // The weight is 1, so `weighted` equals `bright`; a double holds every 32-bit count exactly.
    for (int i = 0; i < L; ++i)
        weighted[i] = (int32_t)((double)bright[i] * 1.0);

    // Percentile levels at 0.1 % steps of the 3N samples.
    const int32_t step = (int32_t)(3 * N / 1000);
    int level = 0;
    int64_t running = all[0];
    // Entry m is the first level at which more than (m + 1) * step samples lie at or below it.
    // Level and running sum carry over from one entry to the next, so the entries never decrease
    // and the histogram is walked once. For N = 1000000 the step is 3000 and entry 200 stands at
    // 603000 samples, 20.1 %. Below 334 pixels the step is 0 and each entry is the lowest occupied
    // level.
    for (int m = 0; m <= 200; ++m) {
        const int64_t target = (int64_t)(m + 1) * step;
        while (running <= target && level < L - 1) {
            ++level;
            running += all[level];
        }
        stats->iPercentileLevel[v][m] = level;
    }

    // White level: the highest level at or above which more than N / 1000 pixels have their
    // brightest sample.
    int n = L;
    int64_t count = N;
    // Removes pixels from the top level downwards until more than N / 1000 are gone. With N = 2000
    // two may go, so the loop stops at the level of the third brightest pixel; under 1000 pixels
    // it stops at the brightest one.
    while (count >= N - N / 1000 && n > 0) {
        --n;
        count -= weighted[n];
    }
    stats->iWhiteLevel[v] = n;

    // Moves the histogram in A through the gain curve into B, then passes exposureStrength two
    // distances: from the present average to the target, and from the present average to the one
    // after the curve. B is cleared on each call because several levels can land on the same
    // output level.
    auto strengths = [&](int32_t (*out)[5]) {
        std::memset(B, 0, (size_t)L * sizeof(int64_t));
        const float a0 = CalcWeightedAvg(A, L);
        for (int i = 0; i < L; ++i) {
            // A gain entry is the corrected level divided by its own level, so this product is the
            // curve's output; the clamp keeps it a valid index into B.
            int j = (int)((float)i * gain[i]);
            if (j < 0) j = 0;
            if (j > L - 1) j = L - 1;
            B[j] += A[i];
        }
        const float a1 = CalcWeightedAvg(B, L);
        for (int k = 0; k < 3; ++k) {
            // Targets are 55, 60 and 65 % of full scale in whole levels: 140, 153 and 165 for
            // 8-bit samples, as the division truncates.
            const int T = (55 + 5 * k) * DeepTraits<Sample>::kFullScale / 100;
            out[k][v] = exposureStrength((float)T - a0, a1 - a0);
        }
    };

    // Dark levels weigh more: the factor falls from 1.5 at level 0 through 1 at the middle level
    // to just above 0.5 at the top.
    for (int i = 0; i < L; ++i)
        A[i] = (int64_t)((float)weighted[i] * (1.5f - (float)i / (float)L));
    strengths(stats->iExposureStrength);

    // Fades the 64 lowest levels in place, level 0 to nothing and level 32 to half, then measures
    // again. It has to follow the first measurement, which needs A unfaded.
    if (kDark) {
        for (int i = 0; i < 64; ++i)
            A[i] = (int32_t)((float)i / 64.0f * (float)A[i]);
        strengths(stats->iExposureStrengthDark);
    }
}

template <typename Sample>
int deepCalc(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
             int (*progress)(int, int, void*), void* progressData)
{
    constexpr int L = DeepTraits<Sample>::kLevels;
    if (!blob || !stats || !blob->pData)
        return 0;
    if (threads < 1)
        threads = 1;
    const int H = blob->iHeight, W = blob->iWidth;
    // The blob's stride is in bytes, while the band pointers advance in samples, hence the halving
    // for 16-bit data.
    const int stride = sizeof(Sample) == 1 ? blob->iStride : blob->iStride / 2;
    const int64_t N = (int64_t)H * W;

    // 1. Buffers.
    BufferSet buffers;
    int32_t* hAll[kVariants];
    int32_t* hBright[kVariants];
    int32_t* hWeighted[kVariants];
    for (int v = 0; v < kVariants; ++v) {
        hAll[v] = buffers.take<int32_t>(L);
        hBright[v] = buffers.take<int32_t>(L);
        hWeighted[v] = buffers.take<int32_t>(L);
        if (!hAll[v] || !hBright[v] || !hWeighted[v])
            return 0;
    }
    float* gain = buffers.take<float>(L);
    float* second = buffers.take<float>(L);
    int64_t* A = buffers.take<int64_t>(L);
    int64_t* B = buffers.take<int64_t>(L);
    if (!gain || !second || !A || !B)
        return 0;
    // The counts are sums over rows: 8-bit histograms are counted in bands on all the work threads
    // (small records each), 16-bit ones in the caller's bands.
    const bool wide = sizeof(Sample) == 1;
    // This replaces the caller's thread count, so it must come before the private histograms are
    // sized and the rows are divided; everything below uses the new value.
    if (wide)
        threads = LmvWorkBands(H, 16);
    const int records = threads;
    std::vector<int32_t*> tAll((size_t)records * kVariants), tBright((size_t)records * kVariants);
    for (int t = 0; t < records; ++t)
        for (int v = 0; v < kVariants; ++v) {
            tAll[t * kVariants + v] = buffers.take<int32_t>(L);
            tBright[t * kVariants + v] = buffers.take<int32_t>(L);
            if (!tAll[t * kVariants + v] || !tBright[t * kVariants + v])
                return 0;
        }

    // 2. Gain table of the measured curve.
    int built;
    // All three builders get strength 100 and blend or damping 0. They also fill `second`, but
    // only `gain` is used for the analysis.
    if (curveVersion == 6)
        built = s_vfsp_dual_cor11_univ_1a(gain, second, DeepTraits<Sample>::kKneeCurve, 1, 100, 0.0f, 3, 0.6f, L);
    else if (curveVersion == 18)
        built = s_vfsp_dual_cor20_univ_1a(gain, second, DeepTraits<Sample>::kKneeCurve18, 100, 0.0f, L);
    else
        built = s_vfsp_dual_cor5_univ_1a(gain, second, DeepTraits<Sample>::kKneeCurve, 1, 100, 0.0f, L);
    // Nothing has been written to the statistics record up to here, so a failure to this point
    // leaves it as it was.
    if (!built)
        return 0;

    // 3. Bands.
    const int bandRows = H / threads;
    const Sample* base = static_cast<const Sample*>(blob->pData);
    std::vector<int> results(threads, 0);
    const size_t histBytes = (size_t)L * sizeof(int32_t);
    auto bandStart = [&](int t) { return base + (long)t * bandRows * stride; };
    auto bandHeight = [&](int t) { return t == threads - 1 ? H - bandRows * (threads - 1) : bandRows; };

    int flags[4];
    for (int m = 0; m < 4; ++m)
        flags[m] = stats->bTintFound[m];

    // 4. Untinted variants.
    bool haveUntinted = false;
    // Variant 0 is never skipped and comes first, so it is the one that gets counted; the later
    // unflagged variants can rely on hAll[0] and hBright[0] being complete.
    for (int v = 0; v < kVariants; ++v) {
        if (v > 0 && flags[v - 1])
            continue;
        if (!haveUntinted) {
            std::memset(hAll[v], 0, histBytes);
            std::memset(hBright[v], 0, histBytes);
            std::vector<DeepUntintedBand<Sample>> bands(threads);
            for (int t = 0; t < threads; ++t) {
                std::memset(tAll[t * kVariants + v], 0, histBytes);
                std::memset(tBright[t * kVariants + v], 0, histBytes);
                const Sample* p = bandStart(t);
                results[t] = 0;
                // The initialisers follow the field order red, blue, green. Pixels are stored
                // blue, green, red, which puts red at offset 2.
                bands[t] = {p + 2, p + 0, p + 1, 3, stride, bandHeight(t), W, tBright[t * kVariants + v],
                            tAll[t * kVariants + v], &results[t]};
            }
            void* (*untinted)(void*) =
                sizeof(Sample) == 1 ? DeepHistogramTintCorrectionFalse8 : DeepHistogramTintCorrectionFalse16;
            if (wide)
                LmvWorkJobs(threads, [&](int t) { untinted(&bands[t]); });
            else
                runBands(untinted, bands.data(), sizeof(bands[0]), threads, threads > 1);
            for (int t = 0; t < threads; ++t)
                for (int i = 0; i < L; ++i) {
                    hAll[v][i] += tAll[t * kVariants + v][i];
                    hBright[v][i] += tBright[t * kVariants + v][i];
                }
            haveUntinted = true;
        } else {
            // Without a tint the samples are those of variant 0, so its counts are copied; the
            // analysis still runs to fill this variant's own column.
            std::memcpy(hAll[v], hAll[0], histBytes);
            std::memcpy(hBright[v], hBright[0], histBytes);
        }
        // Cancelling here keeps the statistics of the variants already analysed, so after a return
        // of 0 the record may be partly new.
        if (progress && progress(0, 0, progressData))
            return 0;
        analyseVariant<Sample>(stats, v, N, hAll[v], hBright[v], hWeighted[v], gain, A, B);
    }

    // 5. Tinted variants, all in one pass over the image.
    bool anyFlagged = false;
    for (int m = 0; m < 4; ++m)
        anyFlagged = anyFlagged || flags[m];
    if (!anyFlagged)
        return 1;

    std::vector<DeepTintedBand<Sample>> bands(records);
    std::vector<int> tintedResults(records, 0);
    int32_t factor[3][kVariants];
    // A factor of 1000 leaves a sample unchanged. It stands for variant 0 and the unflagged
    // variants, which the workers skip.
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < kVariants; ++v)
            factor[c][v] = 1000;
    for (int v = 1; v < kVariants; ++v) {
        if (!flags[v - 1])
            continue;
        // Workers and the summing loop both add to what is there, so the private and the summed
        // histograms have to start at zero.
        std::memset(hAll[v], 0, histBytes);
        std::memset(hBright[v], 0, histBytes);
        for (int t = 0; t < records; ++t) {
            std::memset(tAll[t * kVariants + v], 0, histBytes);
            std::memset(tBright[t * kVariants + v], 0, histBytes);
        }
        int f[3];
        tintFactorsPerMille(stats->fTintGain[v - 1], f);
        for (int c = 0; c < 3; ++c)
            factor[c][v] = f[c];
    }
    for (int t = 0; t < records; ++t) {
        const Sample* p = bandStart(std::min(t, threads - 1));
        DeepTintedBand<Sample>& b = bands[t];
        b.red = p + 2;
        b.blue = p + 0;
        b.green = p + 1;
        for (int v = 0; v < kVariants; ++v) {
            b.factorRed[v] = factor[0][v];
            b.factorGreen[v] = factor[1][v];
            b.factorBlue[v] = factor[2][v];
            b.bright[v] = tBright[t * kVariants + v];
            b.all[v] = tAll[t * kVariants + v];
        }
        b.levels = L;
        b.ceiling = DeepTraits<Sample>::kCeiling;
        b.samplesPerPixel = 3;
        b.stride = stride;
        b.rows = t < threads ? bandHeight(t) : 0;
        b.width = W;
        for (int m = 0; m < 4; ++m)
            b.flags[m] = flags[m];
        b.result = &tintedResults[t];
    }
    void* (*tinted)(void*) = sizeof(Sample) == 1 ? DeepHistogramTintCorrectionTrue8 : DeepHistogramTintCorrectionTrue16;
    if (wide)
        LmvWorkJobs(threads, [&](int t) { tinted(&bands[t]); });
    else
        runBands(tinted, bands.data(), sizeof(bands[0]), threads, threads > 1);
    for (int v = 1; v < kVariants; ++v) {
        if (!flags[v - 1])
            continue;
        for (int t = 0; t < records; ++t)
            for (int i = 0; i < L; ++i) {
                hAll[v][i] += tAll[t * kVariants + v][i];
                hBright[v][i] += tBright[t * kVariants + v][i];
            }
    }
    if (progress && progress(0, 0, progressData))
        return 0;
    // One variant at a time, since all of them share the scratch arrays A and B.
    for (int v = 1; v < kVariants; ++v)
        if (flags[v - 1])
            analyseVariant<Sample>(stats, v, N, hAll[v], hBright[v], hWeighted[v], gain, A, B);
    return 1;
}

}  // namespace

void pullTowardsMiddle(int* s, int top)
{
    int hi = s[0] > s[1] ? s[0] : s[1];
    if (s[2] > hi) hi = s[2];
    int lo = s[0] < s[1] ? s[0] : s[1];
    if (s[2] < lo) lo = s[2];
    const float X = (float)(hi + lo) * 0.5f;
    const int d = (int)((float)hi - X);
    // When the extremes differ by less than two levels, d is 0; r is then set to 0 instead of
    // dividing, and all three samples become trunc(X). Three samples of 300 thus stay at 300, and
    // the caller's cap brings them down.
    const float r = d < 1 ? 0.0f : (float)(top - (int)X) / (float)d;
    for (int k = 0; k < 3; ++k)
        s[k] = (int)(X + ((float)s[k] - X) * r);
}

int tintFactorPerMille(float gain, float mid)
{
    const float value = gain / mid * 1000.0f;
    // Written as a negated comparison so that NaN, which 0 / 0 gives when all gains are zero, also
    // ends here. Both tests come before the cast because converting NaN, infinity or a value
    // beyond int is undefined.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1000000.0f)
        return 1000000;
    return (int)value;
}

void tintFactorsPerMille(const float gain[3], int factors[3])
{
    float hi = gain[0] > gain[1] ? gain[0] : gain[1];
    if (gain[2] > hi) hi = gain[2];
    float lo = gain[0] < gain[1] ? gain[0] : gain[1];
    if (gain[2] < lo) lo = gain[2];
    const float mid = (hi + lo) / 2.0f;
    for (int c = 0; c < 3; ++c)
        factors[c] = tintFactorPerMille(gain[c], mid);
}

// The void* signature lets deepCalc select the 8-bit or 16-bit worker at run time; the record
// passed must be of the matching sample type, as the cast does not check it.
void* DeepHistogramTintCorrectionFalse8(void* workRecord)
{
    untintedHistograms(static_cast<DeepUntintedBand<uint8_t>*>(workRecord));
    return nullptr;
}

void* DeepHistogramTintCorrectionFalse16(void* workRecord)
{
    untintedHistograms(static_cast<DeepUntintedBand<uint16_t>*>(workRecord));
    return nullptr;
}

// Uses the table-driven count, which must give the same histograms as counting every pixel with
// countTinted.
void* DeepHistogramTintCorrectionTrue8(void* workRecord)
{
    tintedHistograms8(static_cast<DeepTintedBand<uint8_t>*>(workRecord));
    return nullptr;
}

void* DeepHistogramTintCorrectionTrue16(void* workRecord)
{
    tintedHistograms(static_cast<DeepTintedBand<uint16_t>*>(workRecord));
    return nullptr;
}

int DeepCalcImageParam8(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
                        int (*progress)(int, int, void*), void* progressData)
{
    return deepCalc<uint8_t>(blob, stats, threads, curveVersion, progress, progressData);
}

// With a null callback the run cannot be cancelled, so 0 means missing input, a buffer that could
// not be had or a gain table that could not be built.
int DeepCalcImageParam8Lent(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, const LaterThreads&,
                            int curveVersion)
{
    return deepCalc<uint8_t>(blob, stats, threads, curveVersion, nullptr, nullptr);
}

int DeepCalcImageParam16(LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* stats, int threads, int curveVersion,
                         int (*progress)(int, int, void*), void* progressData)
{
    return deepCalc<uint16_t>(blob, stats, threads, curveVersion, progress, progressData);
}
