// Background-mask thresholds and statistics.
#include "MeasureFunctions.h"

#include "Mask.h"
#include "nr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// An empty or negative size counts as no pixels, so loops bounded by this do nothing. Both factors
// are widened before the multiplication, which keeps the product out of int range limits.
size_t area(int w, int h)
{
    return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
}

// The backdrop sample beside the subject rectangle, cut to the image: for wide images
// the rectangle's lower half reaches below the last row.
struct Sample {
    // Exclusive row limit; forEach starts at row 0.
    int rowEnd = 0;
    // Both ends of each column range are exclusive: left1 = 0 and right1 = 10 visit columns 1 to
    // 9.
    int left1 = 0, right1 = 0, left2 = 0, right2 = 0;

    // Calls f(x, y) row by row, left range before right. An empty or reversed range simply yields
    // no calls, so callers must cope with a sample of no pixels.
    template <typename F>
    void forEach(F f) const
    {
        for (int y = 0; y < rowEnd; ++y) {
            for (int x = left1 + 1; x < right1; ++x)
                f(x, y);
            for (int x = left2 + 1; x < right2; ++x)
                f(x, y);
        }
    }
};

// Turns the raw limits of getBGrects into ones that can index a w x h map. With w = 100, left = 20
// and width = 60 the sample is columns 1 to 9 and 91 to 99; top = 10 and height = 40 give rows 0
// to 29.
Sample sampleOf(int top, int left, int width, int height, int w, int h)
{
    Sample s;
    int rowStart;
    getBGrects(&rowStart, &s.rowEnd, &s.left1, &s.right1, &s.left2, &s.right2, top, left, width, height, w);
    s.rowEnd = std::clamp(s.rowEnd, 0, std::max(h, 0));
    // The left limits may go down to -1 because forEach starts one column after them; the right
    // limits are exclusive and may reach w.
    s.left1 = std::clamp(s.left1, -1, w);
    s.right1 = std::clamp(s.right1, 0, w);
    s.left2 = std::clamp(s.left2, -1, w);
    s.right2 = std::clamp(s.right2, 0, w);
    // Moving left2 to right1 - 1 makes the second range start exactly where the first one stopped.
    if (s.left2 + 1 < s.right1)   // the two column ranges must not count a pixel twice
        s.left2 = s.right1 - 1;
    return s;
}

// Rows strictly between top and top + height; columns from left/2 to (W + left + width)/2
// are the inner part. Complements the map when the inner part holds more 255 than the outer.
void applyPolarity(unsigned char *map, int w, int h, int top, int left, int width, int height)
{
    // Both bounds belong to the inner part: with w = 100, left = 20 and width = 60 it is columns
    // 10 to 90.
    const int innerFrom = left / 2;
    const int innerTo = (w + left + width) / 2;
    double innerSum = 0, outerSum = 0;
    long innerCount = 0, outerCount = 0;
    for (int y = std::max(top + 1, 0); y < std::min(top + height, h); ++y)
        for (int x = 0; x < w; ++x) {
            const int v = map[static_cast<size_t>(y) * w + x];
            if (x < innerFrom || x > innerTo) {
                outerSum += v;
                ++outerCount;
            } else {
                innerSum += v;
                ++innerCount;
            }
        }
    // A part without pixels counts as mean 0. Equal means leave the map as it is, so afterwards
    // the outer part is at least as bright as the inner one in the rows compared.
    const double innerMean = innerCount ? innerSum / innerCount : 0.0;
    const double outerMean = outerCount ? outerSum / outerCount : 0.0;
    if (innerMean > outerMean)
        imcomplement(map, static_cast<int>(area(w, h)));
}

// The comparison includes the threshold itself, matching otsuThreshold, whose level belongs to the
// lower class. On a distance map the 255 pixels are therefore those close to the reference colour.
void binarizeAt(unsigned char *map, int w, int h, double threshold)
{
    const size_t n = area(w, h);
    for (size_t i = 0; i < n; ++i)
        map[i] = map[i] <= threshold ? 255 : 0;
}

struct Lab {
    double L, a, b;
};

// Lab of every pixel through a per-channel table of the sRGB decoding (same values as
// RGB2Lab, without a power function per pixel).
template <typename Distance>
void fillDistanceMap(unsigned char *out, int *histogram, int R, int G, int B, unsigned char *image, int w, int h,
                     int stride, int bytesPerPixel, bool bgr, Distance distance)
{
    // Works in two passes, since the scale depends on the largest distance in the image. The map
    // is relative to that image: with a largest distance of 102 the scale is 2.5, and a distance
    // of 21 becomes 52 (52.5 truncated).
    const size_t n = area(w, h);
    if (n == 0)
        return;
    Lab ref;
    RGB2Lab(R, G, B, &ref.L, &ref.a, &ref.b);
    std::vector<float> values(n);
    float largest = 0.0f;
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = image + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            const unsigned char *p = row + static_cast<size_t>(x) * bytesPerPixel;
            Lab lab;
            if (bgr)
                RGB2Lab(p[2], p[1], p[0], &lab.L, &lab.a, &lab.b);
            else
                RGB2Lab(p[0], p[1], p[2], &lab.L, &lab.a, &lab.b);
            const float d = static_cast<float>(distance(ref, lab));
            values[static_cast<size_t>(y) * w + x] = d;
            largest = std::max(largest, d);
        }
    }
    // An image that is everywhere the reference colour has no distance at all: map it to 0.
    const double scale = largest > 0.0f ? 255.0 / largest : 0.0;
    for (size_t i = 0; i < n; ++i) {
        // The cap keeps a rounding excess at the largest distance from passing 255, which would
        // overrun the histogram.
        const int v = std::min(static_cast<int>(scale * values[i]), 255);
        out[i] = static_cast<unsigned char>(v);
        // Counts are added to what the histogram already holds, so the caller has to pass 256
        // zeroed entries to get the counts of this image alone.
        ++histogram[v];
    }
}

// CMC l:c (2:1) difference with the reference as the standard; the reference's weighting
// terms are the same for every pixel and are computed once.
struct Cmc {
    Lab ref;
    double c1, sl, sc, sh;
    bool ignoreLightness;

    Cmc(const Lab &r, bool ignore) : ref(r), ignoreLightness(ignore)
    {
        c1 = std::sqrt(ref.a * ref.a + ref.b * ref.b);
        sl = ref.L < 16.0 ? 0.511 : 0.040975 * ref.L / (1.0 + 0.01765 * ref.L);
        sc = 0.0638 * c1 / (1.0 + 0.0131 * c1) + 0.638;
        const double c14 = c1 * c1 * c1 * c1;
        // Tends to 0 for a nearly grey reference, whose hue means little; sh then approaches sc.
        // The constant 1900 also keeps the division defined when c1 is 0.
        const double f = std::sqrt(c14 / (c14 + 1900.0));
        double h1 = std::atan2(ref.b, ref.a) * 180.0 / M_PI;
        // atan2 returns -180 to 180 degrees, while the hue test below expects 0 to 360.
        if (h1 < 0)
            h1 += 360.0;
        const double t = (164.0 <= h1 && h1 <= 345.0) ? 0.56 + std::fabs(0.2 * std::cos((h1 + 168.0) * M_PI / 180.0))
                                                      : 0.36 + std::fabs(0.4 * std::cos((h1 + 35.0) * M_PI / 180.0));
        sh = sc * (f * t + 1.0 - f);
    }

    // The first argument goes unused because the reference, with its weights, was stored by the
    // constructor.
    double operator()(const Lab &, const Lab &smp) const
    {
        const double c2 = std::sqrt(smp.a * smp.a + smp.b * smp.b);
        const double dC = c1 - c2;
        const double da = ref.a - smp.a, db = ref.b - smp.b;
        // Hue difference is what remains of the a/b distance after the chroma part is removed. For
        // (3, 4) against (5, 0) both chromas are 5, so dC = 0 and dH is the root of 20. The
        // absolute value guards the root against a tiny negative from rounding.
        const double dH = std::sqrt(std::fabs(da * da + db * db - dC * dC));
        // Without this term, a pixel that differs from the reference only in L gets distance 0.
        const double lTerm = ignoreLightness ? 0.0 : (ref.L - smp.L) / (2.0 * sl);
        const double cTerm = dC / sc;
        const double hTerm = dH / sh;
        return std::sqrt(lTerm * lTerm + cTerm * cTerm + hTerm * hTerm);
    }
};

// Numbers the 45-degree sectors 0 to 7, starting at the positive gx axis and turning towards
// positive gy: (3, 1) gives 0, (-1, 4) gives 2 and (3, -1) gives 7. A zero gradient falls into
// sector 4.
int octant(int gx, int gy)
{
    if (gx <= 0 && gy <= 0)
        return std::abs(gx) < std::abs(gy) ? 5 : 4;
    if (gx <= 0)
        return std::abs(gx) >= gy ? 3 : 2;
    if (gy <= 0)
        return gx >= std::abs(gy) ? 7 : 6;
    return gx < gy ? 1 : 0;
}

} // namespace

extern "C" {

// Only arithmetic on the rectangle: nothing is clamped here, so rowEnd can exceed the image
// height. sampleOf does the clamping before any pixel is read.
void getBGrects(int *rowStart, int *rowEnd, int *left1, int *right1, int *left2, int *right2, int top, int left,
                int width, int height, int imageWidth)
{
    *rowStart = 0;
    *rowEnd = top + height / 2;
    *left1 = 0;
    *right1 = left / 2;
    *left2 = left + width + (imageWidth - left - width) / 2;
    *right2 = imageWidth;
}

// A mask, when given, replaces the rectangle sample: each non-zero entry selects its pixel. The
// mask is packed at w bytes a row even when the image has a wider stride.
void calcBgMean(int *R, int *G, int *B, int top, int left, int width, int height, unsigned char *image, int w,
                int h, int stride, int bytesPerPixel, bool bgr, unsigned char *mask)
{
    int64_t sum[3] = {0, 0, 0};
    int64_t count = 0;
    auto add = [&](int x, int y) {
        const unsigned char *p = image + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytesPerPixel;
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
        ++count;
    };
    if (mask) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (mask[static_cast<size_t>(y) * w + x])
                    add(x, y);
    } else {
        sampleOf(top, left, width, height, w, h).forEach(add);
    }
    // No sampled pixel: black, which no photograph's backdrop mean equals by accident.
    const int first = count ? static_cast<int>(sum[0] / count) : 0;
    const int second = count ? static_cast<int>(sum[1] / count) : 0;
    const int third = count ? static_cast<int>(sum[2] / count) : 0;
    *R = bgr ? third : first;
    *G = second;
    *B = bgr ? first : third;
}

void fillDeltaCMCDE(unsigned char *out, int *histogram, int R, int G, int B, unsigned char *image, int w, int h,
                    int stride, int bytesPerPixel, bool bgr, bool ignoreLightness)
{
    // The reference is converted here as well because Cmc derives its weights from it before the
    // map is filled.
    Lab ref;
    RGB2Lab(R, G, B, &ref.L, &ref.a, &ref.b);
    fillDistanceMap(out, histogram, R, G, B, image, w, h, stride, bytesPerPixel, bgr, Cmc(ref, ignoreLightness));
}

// Plain Euclidean distance in Lab, with lightness always included and no weighting by the
// reference.
void fillDeltaE(unsigned char *out, int *histogram, int R, int G, int B, unsigned char *image, int w, int h,
                int stride, int bytesPerPixel, bool bgr)
{
    fillDistanceMap(out, histogram, R, G, B, image, w, h, stride, bytesPerPixel, bgr, [](const Lab &r, const Lab &s) {
        return std::sqrt((r.L - s.L) * (r.L - s.L) + (r.a - s.a) * (r.a - s.a) + (r.b - s.b) * (r.b - s.b));
    });
}

// Picks the level that maximises the between-class variance of "up to level" against "above
// level". The histogram must add up to w * h, as N is taken from the size and not from the counts.
double otsuThreshold(int *histogram, int w, int h)
{
    const float N = static_cast<float>(w) * static_cast<float>(h);
    float S = 0.0f;
    for (int i = 0; i < 256; ++i)
        S += static_cast<float>(i) * histogram[i];
    float n = 0.0f, s = 0.0f, best = -1.0f;
    int level = 0;
    for (int i = 0; i < 256; ++i) {
        n += histogram[i];
        s += static_cast<float>(i) * histogram[i];
        // An empty lower class would divide by zero; the break below does the same job for an
        // empty upper class.
        if (n == 0.0f)
            continue;
        if (n >= N)
            break;
        const float diff = s / n - (S - s) / (N - n);
        const float variance = n * (N - n) * diff * diff;
        // The strict comparison keeps the lowest of equal levels: 50 pixels at 10 and 50 at 200
        // give 10, though every level up to 199 scores the same. A single-valued histogram has no
        // split and returns 0.
        if (variance > best) {
            best = variance;
            level = i;
        }
    }
    return level;
}

// Learns from the backdrop sample how far backdrop pixels stray from the reference colour, then
// thresholds the whole map in place. The histogram must describe this map, because Otsu's level is
// taken from it.
void binarizeStdev(unsigned char *map, int *histogram, int w, int h, int top, int left, int width, int height,
                   double k, bool useMaximum)
{
    int largest = -1;
    double sum = 0.0, squares = 0.0;
    long count = 0;
    sampleOf(top, left, width, height, w, h).forEach([&](int x, int y) {
        const int v = map[static_cast<size_t>(y) * w + x];
        largest = std::max(largest, v);
        sum += v;
        squares += static_cast<double>(v) * v;
        ++count;
    });
    double threshold;
    if (count == 0) {
        // Nothing beside the subject to learn from: fall back on the whole map's Otsu level.
        threshold = otsuThreshold(histogram, w, h);
    } else if (useMaximum) {
        // Everything no farther off than the worst backdrop sample becomes 255.
        threshold = largest;
    } else {
        const double mean = sum / count;
        // Sample deviation with count - 1, hence the separate case for one pixel; max() absorbs a
        // slightly negative rounding result. Samples 10 and 20 give mean 15 and deviation about
        // 7.07, so k = 2 yields about 29.1, unless Otsu's level is lower and caps it.
        const double deviation = count > 1 ? std::sqrt(std::max(0.0, (squares - sum * sum / count) / (count - 1))) : 0.0;
        threshold = std::min(otsuThreshold(histogram, w, h), mean + k * deviation);
    }
    binarizeAt(map, w, h, threshold);
    applyPolarity(map, w, h, top, left, width, height);
}

void binarizeOtsu(unsigned char *map, int *histogram, int w, int h, int top, int left, int width, int height,
                  bool rotate)
{
    // Rotation handles values gathered at both ends of the range, which a single threshold cannot
    // separate from the middle. Adding 128 modulo 256 joins them: 250 becomes 122 and 10 becomes
    // 138.
    if (rotate) {
        long outside = 0, inside = 0;
        for (int i = 0; i < 256; ++i)
            (i < 64 || i > 192 ? outside : inside) += histogram[i];
        if (outside > inside) {
            const size_t n = area(w, h);
            for (size_t i = 0; i < n; ++i)
                map[i] = static_cast<unsigned char>((map[i] + 128) & 255);
            // Keeps the histogram in step with the rotated map; the caller's array is changed. A
            // shift by 128 is its own inverse, so swapping the halves is enough.
            for (int i = 0; i < 128; ++i)
                std::swap(histogram[i], histogram[i + 128]);
        }
    }
    binarizeAt(map, w, h, otsuThreshold(histogram, w, h));
    applyPolarity(map, w, h, top, left, width, height);
}

// Returns the first level at which the cumulative count exceeds the given percentage of the
// sample. With 10 pixels and percent = 50, that is the level where the sixth is reached; percent =
// 0 gives the sample's minimum.
double calcThreshPercentile(unsigned char *map, int w, int h, int top, int left, int width, int height, int percent)
{
    long hist[256] = {};
    long count = 0;
    sampleOf(top, left, width, height, w, h).forEach([&](int x, int y) {
        ++hist[map[static_cast<size_t>(y) * w + x]];
        ++count;
    });
    if (count == 0)
        return 0.0;
    const double limit = static_cast<double>(percent) * count / 100.0;
    long cumulative = 0;
    for (int i = 0; i < 256; ++i) {
        cumulative += hist[i];
        if (cumulative > limit)
            return i;
    }
    // Reached when the limit is never exceeded, as with percent = 100.
    return 255.0;
}

// Ignores its argument; bradley_grey uses the result as its percentage in automatic mode.
double snr2Bradley(double)
{
    return 1.0;
}

// Compares each pixel with the mean of the window around it, using running sums so the cost per
// pixel hardly depends on the window size. At percent = 15 and a local mean of 100, a pixel of 80
// is switched on and one of 90 off. A percentage of 0 or less, outside automatic mode, writes the
// local mean instead.
void bradley_grey(unsigned char *img, int w, int h, int window, int percent, bool invert, bool automatic, int top,
                  int left, int width, int height)
{
    if (w <= 0 || h <= 0)
        return;
    if (percent >= 100)
        percent = 99;
    const int s = std::max(window, 1);
    // A padded window starting at x covers image columns x - half onwards: x - 2 to x + 2 for s =
    // 5, but x - 2 to x + 1 for s = 4.
    const int half = s / 2;
    const unsigned char on = invert ? 0 : 255;
    const unsigned char off = invert ? 255 : 0;
    // When memory is short the image is left untouched.
    unsigned char *padded = create_padded(img, w, h, 0, half, true);
    if (!padded)
        return;
    const int pw = w + 2 * half, ph = h + 2 * half;
    // Horizontal sums of s pixels starting at each column, for every padded row.
    std::vector<int64_t> across(area(w, ph));
    for (int y = 0; y < ph; ++y) {
        const unsigned char *row = padded + static_cast<size_t>(y) * pw;
        int64_t sum = 0;
        for (int k = 0; k < s; ++k)
            sum += row[k];
        for (int x = 0; x < w; ++x) {
            across[static_cast<size_t>(y) * w + x] = sum;
            // After the last column there is no further window; for odd s, row[x + s] would lie
            // just past the padded row.
            if (x + 1 < w)
                sum += row[x + s] - row[x];
        }
    }
    std::free(padded);
    const double s2 = static_cast<double>(s) * s;
    const double T = automatic ? snr2Bradley(0.0) : percent;
    // Second pass sums s rows of the horizontal sums. Writing into img is possible here because
    // all source values are already held in across.
    for (int x = 0; x < w; ++x) {
        int64_t sum = 0;
        for (int k = 0; k < s; ++k)
            sum += across[static_cast<size_t>(k) * w + x];
        for (int y = 0; y < h; ++y) {
            unsigned char &v = img[static_cast<size_t>(y) * w + x];
            if (automatic) {
                const double mean = std::trunc(sum / s2);
                v = mean * (1.0 - T / 100.0) >= v ? on : off;
            } else if (T > 0) {
                v = sum * (1.0 - T / 100.0) / s2 >= v ? on : off;
            } else {
                v = static_cast<unsigned char>(sum / s2);
            }
            if (y + 1 < h)
                sum += across[static_cast<size_t>(y + s) * w + x] - across[static_cast<size_t>(y) * w + x];
        }
    }
    (void)top;
    (void)left;
    (void)width;
    (void)height;
}

void fillSobel(unsigned char *magnitude, unsigned char *grey, int w, int h, unsigned char *directions)
{
    if (w <= 0 || h <= 0)
        return;
    // Both tables are built on the first call and shared by later ones. This one holds truncated
    // square roots, 0 to 99.
    static const std::vector<unsigned char> sqrtTable = [] {
        std::vector<unsigned char> t(10000);
        for (int k = 0; k < 10000; ++k)
            t[k] = static_cast<unsigned char>(std::sqrt(static_cast<double>(k)));
        return t;
    }();
    static const std::vector<unsigned char> directionTable = [] {
        std::vector<unsigned char> t(512 * 512);
        // One row of 512 entries per dy, so the centre entry plus dy * 512 + dx finds the octant,
        // negative gradients included.
        for (int dy = -255; dy <= 256; ++dy)
            for (int dx = -255; dx <= 256; ++dx)
                t[(dy + 255) * 512 + (dx + 255)] = static_cast<unsigned char>(octant(dx, dy));
        return t;
    }();
    std::vector<unsigned char> scratch;
    // The gradient routine is given a direction buffer even when the caller wants only the
    // magnitude.
    if (!directions) {
        scratch.resize(area(w, h));
        directions = scratch.data();
    }
    // The gradient routine takes the direction table by its centre entry (gx = gy = 0).
    CalcModuleAndOrientationOfGradients(magnitude, directions, grey, w, h, w, sqrtTable.data(),
                                        directionTable.data() + 255 * 512 + 255);
}

// Four times the root mean square of the map, sampled on a grid: a constant map of 10 gives 40.
float calcEdgeThreshold(unsigned char *map, int w, int h)
{
    // The step comes from the width and serves both axes; w = 1000 samples every third pixel.
    // Narrow images need the explicit 1, since w / 300 would be 0 and the loops would not advance.
    const int s = w <= 300 ? 1 : w / 300;
    double squares = 0.0;
    long count = 0;
    for (int y = 0; y < h; y += s)
        for (int x = 0; x < w; x += s) {
            const double v = map[static_cast<size_t>(y) * w + x];
            squares += v * v;
            ++count;
        }
    return count ? static_cast<float>(4.0 * std::sqrt(squares / count)) : 0.0f;
}

// Averages the deviation inside n x n blocks, each around its own mean, so slow shading across the
// image adds little. The result is divided by 255.
double stdev_grey(unsigned char *grey, int w, int h, int n)
{
    if (n <= 0)
        return 0.0;
    const int rows = h / n, cols = w / n;
    double total = 0.0;
    long blocks = 0;
    // Leaves out the first two and the last block on each axis. An 80 x 80 image with n = 8 has 10
    // blocks a side and uses 2 to 8, 49 in all.
    for (int i = 2; i <= rows - 2; ++i)
        for (int j = 2; j <= cols - 2; ++j) {
            double sum = 0.0;
            for (int y = i * n; y < (i + 1) * n; ++y)
                for (int x = j * n; x < (j + 1) * n; ++x)
                    sum += grey[static_cast<size_t>(y) * w + x];
            const double mean = sum / (n * n);
            double squares = 0.0;
            for (int y = i * n; y < (i + 1) * n; ++y)
                for (int x = j * n; x < (j + 1) * n; ++x) {
                    const double d = grey[static_cast<size_t>(y) * w + x] - mean;
                    squares += d * d;
                }
            total += std::sqrt(squares / (n * n + 1));
            ++blocks;
        }
    // Too small an image for any inner block: no measurable noise.
    return blocks ? total / blocks / 255.0 : 0.0;
}

// Finds the levels near 1% and 99% of the cumulative histogram, then fills levels[k] with the
// first level past k percent of the span between them. For 256 equal counts histMin is 2, histMax
// is 252 and levels[1] is 5.
void calcQuintile(int *levels, int *histogram, int *histMin, int *histMax, int count)
{
    if (count <= 0)
        return;
    std::vector<double> c(count);
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        total += histogram[i];
        c[i] = total;
    }
    // When no entry qualifies, as in an empty histogram, histMin and histMax keep the caller's
    // values, so both must be initialised beforehand.
    for (int i = 0; i < count; ++i)
        if (c[i] > 0.01 * total) {
            *histMin = i;
            break;
        }
    for (int i = count - 1; i >= 1; --i)
        if (c[i] < 0.99 * total) {
            *histMax = i;
            break;
        }
    std::printf("histMin = %d, histMax = %d\n", *histMin, *histMax);
    // Clamped copies for indexing, as the values may still be the caller's own.
    const int lo = std::clamp(*histMin, 0, count - 1);
    const int hi = std::clamp(*histMax, 0, count - 1);
    const double base = c[lo];
    const double span = c[hi] - base;
    auto rescaled = [&](int i) { return span > 0 ? (c[i] - base) * 100.0 / span : 0.0; };
    levels[0] = *histMin;
    for (int k = 1; k < count; ++k) {
        int level = hi;
        // Starting from the previous level keeps the search from running backwards. Once k reaches
        // 100 nothing exceeds it and the level stays at hi.
        for (int i = std::max(levels[k - 1], lo); i <= hi; ++i)
            if (rescaled(i) > k) {
                level = i;
                break;
            }
        levels[k] = level;
    }
    // Overrides the searched value, so the table ends at histMax itself.
    levels[count - 1] = *histMax;
}

// Limits before converting, as a double outside int range has no defined conversion. Fractions are
// cut off: 254.9 gives 254.
int capTo255(double value)
{
    return value < 0.0 ? 0 : (value > 255.0 ? 255 : static_cast<int>(value));
}

} // extern "C"
