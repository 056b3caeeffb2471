// Tint analysis and its shared core.
#include "Tint.h"

#include "Calculate.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Number of growing areas tried; each is 0.1 percent of the plane larger than the one before.
constexpr int kCandidates = 100;

// Level limits for one sample depth. The 16-bit values are the 8-bit ones times 256, so both
// depths judge a picture alike.
struct SampleGeometry {
    // Histogram length, 256 or 65536.
    int levels;   // Lv
    // Highest level counted in a channel without a spike at its top: 245, or 62720 = 245 * 256.
    int ceiling;  // Cl
    // Pixels with any sample at or below this are left out of the ratio plane: 30, or 7680.
    int floor;    // Fl
    // The spike test compares the top level with the window - 1 levels beneath it.
    int window;   // Wn
};

SampleGeometry geometryFor(int levels, int ceiling)
{
    const int unit = levels == 65536 ? 256 : 1;
    return {levels, ceiling, 30 * unit, 5 * unit};
}

// share and start are optional and may be null; the three gains must be valid pointers. Gains of 1
// mean no correction.
void notAnalysed(float* share, float* start, float* gainRed, float* gainGreen, float* gainBlue)
{
    if (share) *share = 0.0f;
    if (start) *start = 0.0f;
    *gainRed = 1.0f;
    *gainGreen = 1.0f;
    *gainBlue = 1.0f;
}

inline int sampleAt(const void* channel, bool wide, long index)
{
    return wide ? static_cast<const uint16_t*>(channel)[index] : static_cast<const uint8_t*>(channel)[index];
}

// The gain that brings a channel whose ratio coordinate to red is x * 50 onto red.
float ratioGain(float x)
{
    // Below 1 the coordinate is channel / red, so its inverse is the gain: 0.8 gives 1.25. x must
    // not be 0.
    if (x < 1.0f) return 1.0f / x;
    // Above 1 the coordinate was stored as 2 - red / channel, so this recovers red / channel. Red
    // 150 and green 200 give x = 1.25 and a gain of 0.75.
    if (x > 1.0f) return 2.0f - x;
    return 1.0f;
}

// The level at which the top half-percent of a channel's counts (between the dark floor and its
// ceiling) begins; counts are truncated before they are summed.
int highlightPoint(const float* hist, int ceiling, int floorLevel)
{
    int total = 0;
    for (int level = floorLevel; level <= ceiling; ++level)
        total += (int)hist[level];
    int level = ceiling;
    int acc = 0;
    // The level is lowered after each addition, so the result lies one below the last level
    // summed. With a total of 10000 the target is 50; counts of 30 at 245 and 25 at 244 give 243.
    // A total under 200 makes the target 0 and returns the ceiling itself.
    while (acc < total / 200 && level > floorLevel) {
        acc += (int)hist[level];
        --level;
    }
    return level;
}

// Returns the larger relative distance of the green and blue highlight points from red's. Points
// of 240, 200 and 220 give 240 / 200 - 1 = 0.2 for green and about 0.09 for blue, so 0.2.
float toleranceFrom(const float* hr, const float* hg, const float* hb, const int* ceilings, int floorLevel)
{
    const int pr = highlightPoint(hr, ceilings[0], floorLevel);
    const int pg = highlightPoint(hg, ceilings[1], floorLevel);
    const int pb = highlightPoint(hb, ceilings[2], floorLevel);
    const float tg = fabsf(1.0f / ((float)pg / (float)pr) - 1.0f);
    const float tb = fabsf(1.0f / ((float)pb / (float)pr) - 1.0f);
    return tg > tb ? tg : tb;
}

// Adds to the histograms, so the caller must clear them first. step thins rows and columns alike;
// stride and pixelStep count samples, not bytes.
template <typename Sample>
void countHistograms(const Sample* red, const Sample* green, const Sample* blue, int rows, int columns,
                     int stride, int pixelStep, int step, float* hr, float* hg, float* hb)
{
    for (int y = 0; y < rows; y += step) {
        const long row = (long)y * stride;
        for (int x = 0; x < columns; x += step) {
            const long i = row + (long)x * pixelStep;
            hr[red[i]] += 1.0f;
            hg[green[i]] += 1.0f;
            hb[blue[i]] += 1.0f;
        }
    }
}

int tintCore8Entry(uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int stride, int pixelStep,
                   int mode, int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
                   float* gainBlue, int step)
{
    float hr[256], hg[256], hb[256];
    std::memset(hr, 0, sizeof hr);
    std::memset(hg, 0, sizeof hg);
    std::memset(hb, 0, sizeof hb);
    countHistograms(red, green, blue, rows, columns, stride, pixelStep, step, hr, hg, hb);
    return TintCoreCommon(red, green, blue, rows, columns, stride, pixelStep, mode, window, spare, share, start,
                          gainRed, gainGreen, gainBlue, step, hr, hg, hb, 256, 245);
}

int tintCore16Entry(uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int stride,
                    int pixelStep, int mode, int window, int spare, float* share, float* start, float* gainRed,
                    float* gainGreen, float* gainBlue, int step)
{
    // 256 KiB for each channel, too much to place on the stack as the 8-bit entry does.
    const size_t bytes = 65536 * sizeof(float);
    float* hr = reinterpret_cast<float*>(AllocBuffer(bytes));
    float* hg = reinterpret_cast<float*>(AllocBuffer(bytes));
    float* hb = reinterpret_cast<float*>(AllocBuffer(bytes));
    int result = 0;
    if (!hr || !hg || !hb) {
        notAnalysed(share, start, gainRed, gainGreen, gainBlue);
    } else {
        std::memset(hr, 0, bytes);
        std::memset(hg, 0, bytes);
        std::memset(hb, 0, bytes);
        countHistograms(red, green, blue, rows, columns, stride, pixelStep, step, hr, hg, hb);
        // The vectors in TintCoreCommon can throw when memory runs out, and nothing else owns
        // these buffers, so they are released before the exception goes on.
        try {
            result = TintCoreCommon(red, green, blue, rows, columns, stride, pixelStep, mode, window, spare, share,
                                    start, gainRed, gainGreen, gainBlue, step, hr, hg, hb, 65536, 62720);
        } catch (...) {
            DeallocBuffer(hr);
            DeallocBuffer(hg);
            DeallocBuffer(hb);
            throw;
        }
    }
    // Reached both after a failed allocation and after a normal run; result is still 0 in the
    // first case.
    DeallocBuffer(hr);
    DeallocBuffer(hg);
    DeallocBuffer(hb);
    return result;
}

}  // namespace

int TintCore8(uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int stride, int pixelStep,
              int mode, int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
              float* gainBlue)
{
    return tintCore8Entry(red, green, blue, rows, columns, stride, pixelStep, mode, window, spare, share, start,
                          gainRed, gainGreen, gainBlue, 1);
}

// Visits every eighth pixel of every eighth row, about one in 64, for the histograms and the ratio
// plane alike.
int TintCore8Quad(uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int stride, int pixelStep,
                  int mode, int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
                  float* gainBlue)
{
    return tintCore8Entry(red, green, blue, rows, columns, stride, pixelStep, mode, window, spare, share, start,
                          gainRed, gainGreen, gainBlue, 8);
}

int TintCore16(uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int stride, int pixelStep,
               int mode, int window, int spare, float* share, float* start, float* gainRed, float* gainGreen,
               float* gainBlue)
{
    return tintCore16Entry(red, green, blue, rows, columns, stride, pixelStep, mode, window, spare, share, start,
                           gainRed, gainGreen, gainBlue, 1);
}

int TintCore16Quad(uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int stride,
                   int pixelStep, int mode, int window, int spare, float* share, float* start, float* gainRed,
                   float* gainGreen, float* gainBlue)
{
    return tintCore16Entry(red, green, blue, rows, columns, stride, pixelStep, mode, window, spare, share, start,
                           gainRed, gainGreen, gainBlue, 8);
}

// Returns 1 when the gains come from the picture and 0 when they are left at 1. The histograms
// must already be filled with the same sampleStep, and levels must match the sample type because
// it decides how the pointers are read. Red is the reference, so its gain is 1 on every path.
int TintCoreCommon(void* red, void* green, void* blue, int rows, int columns, int stride, int pixelStep, int mode,
                   int window, int /*spare*/, float* share, float* start, float* gainRed, float* gainGreen,
                   float* gainBlue, int sampleStep, float* histRed, float* histGreen, float* histBlue, int levels,
                   int ceiling)
{
    const SampleGeometry g = geometryFor(levels, ceiling);
    const bool wide = levels == 65536;
    float* hist[3] = {histRed, histGreen, histBlue};

    // 1. A channel dominated by a clipped end cannot be judged.
    bool usable = true;
    for (float* h : hist)
        if (!f_chan_univ_f(h, 1.3f, 30.0f, 70.0f, levels))
            usable = false;
    if (!usable) {
        notAnalysed(share, start, gainRed, gainGreen, gainBlue);
        return 0;
    }

    // 2.-4. Tops, clipping spikes and scaled means.
    int top[3];
    bool spike[3];
    float mean[3];
    for (int c = 0; c < 3; ++c) {
        const float* h = hist[c];
        // Highest occupied level; an empty histogram ends at 0.
        int t = levels - 1;
        while (t > 0 && h[t] == 0.0f)
            --t;
        top[c] = t;
        // A spike needs the top count to be at least 1.3 times each of the levels just below it,
        // four of them at 8 bits. It marks highlights piled up at the end of the range.
        bool s = true;
        for (int k = 1; k <= g.window - 1 && t - k >= 0; ++k)
            if (!(h[t] >= 1.3f * h[t - k])) {
                s = false;
                break;
            }
        spike[c] = s;
        float sum = 0.0f;
        for (int i = 0; i < levels; ++i)
            sum += h[i] * (float)i;
        // Divided by the number of levels, not of pixels. The channels hold equally many samples,
        // so the values can still be compared with each other.
        mean[c] = sum / (float)levels;
    }

    // 5. One saturated channel that outweighs the others: a coloured subject, not a cast.
    for (int c = 0; c < 3; ++c) {
        const int o1 = (c + 1) % 3, o2 = (c + 2) % 3;
        // At 8 bits this means one channel reaches 255 while the other two stop below 245.
        if (top[c] == levels - 1 && top[o1] < g.ceiling && top[o2] < g.ceiling && mean[c] > mean[o1] &&
            mean[c] > mean[o2]) {
            notAnalysed(share, start, gainRed, gainGreen, gainBlue);
            return 0;
        }
    }

    // 6. Ceilings.
    int ceil[3];
    // A spiked channel gets a lower ceiling that keeps its clipped highlights out: a top of 255
    // gives 255 - 5 - 2 * (256 - 245) = 228 instead of 245.
    for (int c = 0; c < 3; ++c)
        ceil[c] = spike[c] ? top[c] - g.window - 2 * (levels - g.ceiling) : g.ceiling;

    // 7. Ratio plane.
    std::vector<float> plane(kTintPlaneCells, 0.0f);
    long counted = 0;
    for (int y = 0; y < rows; y += sampleStep) {
        const long row = (long)y * stride;
        for (int x = 0; x < columns; x += sampleStep) {
            const long i = row + (long)x * pixelStep;
            const int r = sampleAt(red, wide, i), gr = sampleAt(green, wide, i), b = sampleAt(blue, wide, i);
            // Dark pixels give coarse, noisy ratios; skipping them also means no ratio below is
            // taken from a zero sample.
            if (r <= g.floor || gr <= g.floor || b <= g.floor)
                continue;
            // The conservative mode drops a pixel when all three samples exceed their ceilings;
            // the other modes drop it as soon as one does.
            bool counts;
            if (mode == TINTCORRECT_CONSERVATIVE)
                counts = !(r > ceil[0] && gr > ceil[1] && b > ceil[2]);
            else
                counts = r <= ceil[0] && gr <= ceil[1] && b <= ceil[2];
            if (!counts)
                continue;
            // The row holds green against red and the column blue against red, with neutral at 50,
            // 50. The survey functions rely on this order to tell green from blue.
            plane[f_hist_valu_i(r, gr) * kTintPlaneSide + f_hist_valu_i(r, b)] += 1.0f;
            ++counted;
        }
    }

    // An empty plane holds no evidence of a cast: any gain derived from it would be noise from the
    // sort order (and mode 3 would divide by zero).
    if (counted == 0) {
        notAnalysed(share, start, gainRed, gainGreen, gainBlue);
        return 0;
    }

    // 8. Warm-image exit.
    if (mode == TINTCORRECT_CONSERVATIVE && f_pcnt_1st__quad_1(plane.data()) > 0.9999f) {
        *gainRed = 1.0f;
        *gainGreen = 1.0f;
        *gainBlue = 1.0f;
        return 0;
    }

    // 9. Smooth, sort from the largest value down.
    s_filt_hist_ha(plane.data(), 1.5f);
    std::vector<float> values(kTintPlaneCells);
    std::vector<int> cellRows(kTintPlaneCells), cellColumns(kTintPlaneCells);
    s_sort_re2d_ha(plane.data(), values.data(), cellRows.data(), cellColumns.data());
    // The sort is ascending; exchanging mirrored positions turns it round. Coordinates move with
    // their values, so entry k still describes one cell.
    for (int k = 0; k <= 5099; ++k) {
        const int o = kTintPlaneCells - 1 - k;
        std::swap(values[k], values[o]);
        std::swap(cellRows[k], cellRows[o]);
        std::swap(cellColumns[k], cellColumns[o]);
    }
    float total = 0.0f;
    for (int k = 0; k < kTintPlaneCells; ++k)
        total += values[k];
    float topSum = 0.0f;
    // Share of the plane's weight held by its 102 heaviest cells: high when the ratios cluster
    // tightly, low when they are scattered.
    for (int k = 0; k < 102; ++k)
        topSum += values[k];
    const float topShare = topSum / total;

    // 10. Strongest: the weighted centre of the whole plane.
    if (mode == TINTCORRECT_STRONGEST) {
        // Returns before share and start are written, so they keep the caller's values in this
        // mode.
        SurveyMultiplier7(values.data(), cellRows.data(), cellColumns.data(), gainRed, gainGreen, gainBlue);
        return 1;
    }

    // 11. Share and starting area.
    const float upper = 0.7f + 0.02f * (float)window;
    const float lower = 0.3f - 0.02f * (float)window;
    float s = topShare;
    if (s > upper) s = upper;
    if (s < lower) s = lower;
    // The tighter the cluster, the smaller the first area: with limits of 0.2 and 0.8, a share of
    // 0.5 starts at 2.5 - 0.3 * 2 / 0.6 = 1.5 percent. The range is 0.5 to 2.5; the other modes
    // start at 0.1.
    const float st = mode == TINTCORRECT_CONSERVATIVE ? 2.5f - (s - lower) * 2.0f / (upper - lower) : 0.1f;
    if (share) *share = s;
    if (start) *start = st;

    // 12. Candidates over growing areas.
    float candidate[kCandidates][3];
    float p = st;
    for (int i = 0; i < kCandidates; ++i) {
        // The aggressive mode aims at the cell nearest neutral, the other modes at the near edge
        // of the region's bounding box.
        if (mode == TINTCORRECT_AGGRESSIVE)
            SurveyMultiplier2(cellRows.data(), cellColumns.data(), p, p, &candidate[i][0], &candidate[i][1],
                              &candidate[i][2]);
        else
            SurveyMultiplier5(cellRows.data(), cellColumns.data(), p, p, &candidate[i][0], &candidate[i][1],
                              &candidate[i][2]);
        p += 0.1f;
    }

    // 13. Tolerance from the channels' highlight points.
    float tolerance;
    if (mode == TINTCORRECT_AGGRESSIVE) {
        tolerance = toleranceFrom(histRed, histGreen, histBlue, ceil, g.floor);
    } else {
        // Logarithms flatten tall peaks, so sparse highlight levels weigh more in the tolerance.
        const size_t bytes = (size_t)levels * sizeof(float);
        float* logHist[3] = {reinterpret_cast<float*>(AllocBuffer(bytes)), reinterpret_cast<float*>(AllocBuffer(bytes)),
                             reinterpret_cast<float*>(AllocBuffer(bytes))};
        if (!logHist[0] || !logHist[1] || !logHist[2]) {
            for (float* h : logHist)
                DeallocBuffer(h);
            // Step 11 has already written share and start, so this also sets them back to 0.
            notAnalysed(share, start, gainRed, gainGreen, gainBlue);
            return 0;
        }
        // Adding 1 maps an empty level to 0. A count of 1 becomes 0.69, which highlightPoint
        // truncates to 0, so lone pixels do not count.
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < levels; ++i)
                logHist[c][i] = logf(hist[c][i] + 1.0f);
        tolerance = toleranceFrom(logHist[0], logHist[1], logHist[2], ceil, g.floor);
        for (float* h : logHist)
            DeallocBuffer(h);
        if (mode == TINTCORRECT_CONSERVATIVE) {
            // Taking the smaller of the two tolerances makes this mode the stricter one.
            const float linear = toleranceFrom(histRed, histGreen, histBlue, ceil, g.floor);
            if (linear < tolerance) tolerance = linear;
        }
    }

    // 14. The first candidate close enough to neutral, else the first one.
    int chosen = 0;
    for (int i = 0; i < kCandidates; ++i) {
        // A tolerance of 0.1 accepts green and blue gains from 0.8 to 1.2. The candidates are
        // ordered by area, so the smallest one that fits wins.
        if (fabsf(candidate[i][1] - 1.0f) <= 2.0f * tolerance && fabsf(candidate[i][2] - 1.0f) <= 2.0f * tolerance) {
            chosen = i;
            break;
        }
    }
    *gainRed = candidate[chosen][0];
    *gainGreen = candidate[chosen][1];
    *gainBlue = candidate[chosen][2];
    return 1;
}

// Returns 0 when one end of the occupied range both stands out as a peak and has most of the
// weight near it, else 1. An empty histogram gives 1.
int f_chan_univ_f(float* hist, float ratio, float edgePercent, float massPercent, int levels)
{
    // Counts are whole numbers held as floats, so 0.5 separates an empty level from an occupied
    // one.
    int hi = levels - 1;
    while (hi > 0 && !(hist[hi] > 0.5f))
        --hi;
    int lo = 0;
    while (lo < levels - 1 && !(hist[lo] > 0.5f))
        ++lo;

    // The two end levels are left out because they are what this maximum is compared with.
    float innerMax = 0.0f;
    for (int i = lo + 1; i < hi; ++i)
        if (hist[i] > innerMax) innerMax = hist[i];

    // With levels 0 to 255 occupied and 30 percent, w is 76: the zones are 0..76, 77..178 and
    // 179..255. A single occupied level falls in both outer zones, so each holds half the total
    // and a 70 percent limit is not met.
    const int w = (int)((float)(hi - lo + 1) * edgePercent / 100.0f);
    float low = 0.0f, middle = 0.0f, high = 0.0f;
    for (int i = lo; i <= lo + w; ++i) low += hist[i];
    for (int i = lo + w + 1; i <= hi - w - 1; ++i) middle += hist[i];
    for (int i = hi - w; i <= hi; ++i) high += hist[i];
    const float total = low + middle + high;

    // Both conditions must hold at the same end. A tall last level alone is not enough if the
    // weight lies elsewhere.
    if ((hist[hi] > ratio * innerMax && high >= massPercent * total / 100.0f) ||
        (hist[lo] > ratio * innerMax && low >= massPercent * total / 100.0f))
        return 0;
    return 1;
}

int f_hist_valu_i(int a, int b)
{
    // Avoids 0 / 0; two black samples count as neutral.
    if (a == 0 && b == 0)
        return 50;
    // Folds both directions into 0..2 with equality at 1: a = 200, b = 100 gives 0.5 and cell 25,
    // while a = 100, b = 200 gives 1.5 and cell 75. The division is never by 0, since the larger
    // value is the divisor.
    const float v = a >= b ? (float)b / (float)a : 2.0f - (float)a / (float)b;
    return (int)(v * 50.0f);
}

float f_calc_dcay_cnst_1(float halfWidth)
{
    // Chosen so that exp(-constant * halfWidth) is one half.
    return (float)std::log(2.0) / halfWidth;
}

void s_filt_hist_ha(float* plane, float halfWidth)
{
    // Weight passed on from one cell to the next, about 0.63 for a half width of 1.5.
    const float a = expf(-f_calc_dcay_cnst_1(halfWidth));
    const int n = kTintPlaneSide;
    for (int r = 0; r < n; ++r) {
        float* row = plane + r * n;
        // Each cell adds the already filtered one before it, and the backward pass runs over that
        // result, so a single count spreads evenly to both sides. The sums grow because nothing is
        // normalised; later steps use only order and ratios.
        for (int c = 1; c < n; ++c) row[c] += row[c - 1] * a;
        for (int c = n - 2; c >= 0; --c) row[c] += row[c + 1] * a;
    }
    // Runs over the filtered rows, which spreads each count in both directions of the plane.
    for (int c = 0; c < n; ++c) {
        for (int r = 1; r < n; ++r) plane[r * n + c] += plane[(r - 1) * n + c] * a;
        for (int r = n - 2; r >= 0; --r) plane[r * n + c] += plane[(r + 1) * n + c] * a;
    }
}

float f_pcnt_1st__quad_1(float* plane)
{
    float quadrant = 0.0f, total = 0.0f;
    for (int r = 0; r < kTintPlaneSide; ++r)
        for (int c = 0; c < kTintPlaneSide; ++c) {
            const float v = plane[r * kTintPlaneSide + c];
            total += v;
            // The quadrant where neither green nor blue clearly exceeds red. Row and column 50
            // belong to it, so neutral pixels count as well.
            if (r <= 50 && c <= 50) quadrant += v;
        }
    // The plane must hold some weight, or this is 0 / 0; the caller has already left when nothing
    // was counted.
    return quadrant / total;
}

void s_sort_re2d_ha(float* plane, float* values, int* rows, int* columns)
{
    for (int k = 0; k < kTintPlaneCells; ++k) {
        values[k] = plane[k];
        // Undoes the row * side + column index, so each value keeps its place after sorting.
        rows[k] = k / kTintPlaneSide;
        columns[k] = k % kTintPlaneSide;
    }
    ShellSort(values, rows, columns, kTintPlaneCells);
}

// Sorts ascending and moves a and b along with values. Equal values can still change order between
// chains, and that order decides which cells fall inside a small area, so another algorithm may
// alter the gains.
void ShellSort(float* values, int* a, int* b, long n)
{
    // Each round orders every chain of elements `gap` apart. Exchanging neighbours of a chain that
    // are out of order until none is leaves each chain in the one order of its values that keeps
    // equal ones as they came (an equal pair is never exchanged); inserting each element into its
    // chain gives that same order in a move per pair out of order, where the passes over the
    // whole plane repeated until none was cost a few milliseconds a photograph.
    for (long gap = n / 2; gap > 0; gap /= 2)
        for (long i = gap; i < n; ++i) {
            // Held aside because the shifts below overwrite position i.
            const float v = values[i];
            const int va = a[i], vb = b[i];
            long j = i;
            for (; j >= gap && v < values[j - gap]; j -= gap) {
                values[j] = values[j - gap];
                a[j] = a[j - gap];
                b[j] = b[j - gap];
            }
            values[j] = v;
            a[j] = va;
            b[j] = vb;
        }
}

// Expects the cells sorted from the largest value down, so that the first ones form the densest
// region. Both areas are percentages of the plane.
void SurveyMultiplier2(int* rows, int* columns, float areaPercent1, float areaPercent2, float* gainRed,
                       float* gainGreen, float* gainBlue)
{
    const int k1 = (int)(areaPercent1 * (float)kTintPlaneCells / 100.0f);
    // Start values are reversed so that the first cell replaces them. An area of no cells then
    // does not count as spanning neutral, and the search below keeps its 50, 50 default.
    int minR = 100, maxR = 0, minC = 100, maxC = 0;
    for (int k = 0; k < k1 && k < kTintPlaneCells; ++k) {
        if (rows[k] < minR) minR = rows[k];
        if (rows[k] > maxR) maxR = rows[k];
        if (columns[k] < minC) minC = columns[k];
        if (columns[k] > maxC) maxC = columns[k];
    }
    *gainRed = 1.0f;
    // The bounding box of the region takes in the neutral cell, so no cast is assumed.
    if (minR <= 50 && maxR >= 50 && minC <= 50 && maxC >= 50) {
        *gainGreen = 1.0f;
        *gainBlue = 1.0f;
        return;
    }
    const int k2 = (int)(areaPercent2 * (float)kTintPlaneCells / 100.0f);
    int bestRow = 50, bestColumn = 50;
    float bestDistance = 0.0f;
    bool found = false;
    for (int k = 0; k < k2 && k < kTintPlaneCells; ++k) {
        const int dr = rows[k] - 50, dc = columns[k] - 50;
        const float d = (float)(dr * dr + dc * dc);
        // The strict comparison keeps the earlier, heavier cell when two are equally near. Squared
        // distances are enough to rank them.
        if (!found || d < bestDistance) {
            found = true;
            bestDistance = d;
            bestRow = rows[k];
            bestColumn = columns[k];
        }
    }
    float x = (float)bestRow / 50.0f, y = (float)bestColumn / 50.0f;
    // Limits both coordinates so that the gains stay between 0.2 and 5.
    if (x < 0.2f) x = 0.2f;
    if (x > 1.8f) x = 1.8f;
    if (y < 0.2f) y = 0.2f;
    if (y > 1.8f) y = 1.8f;
    *gainGreen = ratioGain(x);
    *gainBlue = ratioGain(y);
}

// Uses the same sorted lists as SurveyMultiplier2 but only the first area, and takes the box edge
// nearest neutral rather than a real cell.
void SurveyMultiplier5(int* rows, int* columns, float areaPercent1, float /*areaPercent2*/, float* gainRed,
                       float* gainGreen, float* gainBlue)
{
    const int n = (int)(areaPercent1 * (float)kTintPlaneCells / 100.0f);
    // The area must cover at least one cell to replace these values; the smallest area the caller
    // uses, 0.1 percent, does.
    int minR = 30000, maxR = -30000, minC = 30000, maxC = -30000;
    for (int k = 0; k < n && k < kTintPlaneCells; ++k) {
        if (rows[k] < minR) minR = rows[k];
        if (rows[k] > maxR) maxR = rows[k];
        if (columns[k] < minC) minC = columns[k];
        if (columns[k] > maxC) maxC = columns[k];
    }
    const bool rowsSpan = minR <= 50 && 50 <= maxR;
    const bool columnsSpan = minC <= 50 && 50 <= maxC;
    // These stay at neutral unless a branch below applies; a box with one coordinate below 50 and
    // the other above 50 matches none.
    float x = 1.0f, y = 1.0f;
    if (rowsSpan && columnsSpan) {
        // neutral lies inside the region
    } else if (maxR < 50 && columnsSpan) {
        // Only green is off here, since the columns reach neutral. A maxR of 40 gives x = 0.8 and
        // a green gain of 1.25.
        x = (float)maxR / 50.0f;
    } else if (minR > 50 && columnsSpan) {
        x = (float)minR / 50.0f;
    } else if (maxC < 50 && rowsSpan) {
        // The mirrored case: the rows reach neutral, so green keeps its gain of 1 and blue alone
        // is corrected.
        y = (float)maxC / 50.0f;
    } else if (minC > 50 && rowsSpan) {
        y = (float)minC / 50.0f;
    } else if (maxR < 50 && maxC < 50) {
        // Both channels lie below red, so both are raised, each by its own near edge.
        x = (float)maxR / 50.0f;
        y = (float)maxC / 50.0f;
    } else if (minR > 50 && minC > 50) {
        x = (float)minR / 50.0f;
        y = (float)minC / 50.0f;
    }
    *gainRed = 1.0f;
    *gainGreen = ratioGain(x);
    *gainBlue = ratioGain(y);
}

// The centre is an average over all cells, so their order does not matter, and it can fall between
// cells, giving finer gains than the other surveys.
void SurveyMultiplier7(float* values, int* rows, int* columns, float* gainRed, float* gainGreen, float* gainBlue)
{
    // Double sums keep the many small smoothed values from being lost to rounding.
    double sr = 0.0, sc = 0.0, sv = 0.0;
    for (int k = 0; k < kTintPlaneCells; ++k) {
        sr += (double)rows[k] * values[k];
        sc += (double)columns[k] * values[k];
        sv += values[k];
    }
    *gainRed = 1.0f;
    // Written as a negation so that a NaN sum also ends in neutral gains.
    if (!(sv > 0.0f)) {
        *gainGreen = 1.0f;
        *gainBlue = 1.0f;
        return;
    }
    *gainGreen = ratioGain((float)(sr / sv / 50.0));
    *gainBlue = ratioGain((float)(sc / sv / 50.0));
}
