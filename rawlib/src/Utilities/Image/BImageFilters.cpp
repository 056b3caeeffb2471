// Neighbourhood filters that run in place on one 16-bit plane of a BImage. The scalar forms
// keep unfiltered copies of the rows they still need in the border rows above the image
// ("scratch rows"), so they allocate nothing; the top border of the plane is consumed.

#include <QDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Utilities/Image/BImage.h"

namespace {

// One plane of one stripe, addressed by image row (negative rows are border rows) and image
// column (negative columns are border columns).
struct Plane {
    BImage* img;
    int p;
    // Valid for y from -padLines to height + padLines - 1. The result points at column 0, so
    // columns -padWidth and up can be read with negative indexes, each multiplied by step().
    uint16_t* row(int y) const
    {
        return reinterpret_cast<uint16_t*>(img->data8 + size_t(img->padLines + y) * img->rowBytes) +
               p * (img->planeBytes / 2) + img->padWidth * img->nextPixel16;
    }
    int step() const { return img->nextPixel16; }
    // Copies a whole padded row of this plane (for interleaved images the whole row).
    void copyRow(int to, int from) const
    {
        uint8_t* d = img->data8 + size_t(img->padLines + to) * img->rowBytes;
        const uint8_t* s = img->data8 + size_t(img->padLines + from) * img->rowBytes;
        if (img->planar) {
            const size_t off = size_t(p) * img->planeBytes;
            // The side borders are copied too, because a window at the left or right edge of a
            // scratch row reads them there.
            std::memmove(d + off, s + off, size_t(img->paddedWidth()) * 2);
        } else {
            // Channels share the row here, so the target row is overwritten for all channels, not
            // just for p.
            std::memmove(d, s, img->rowBytes);
        }
    }
};

// Gatekeeper for the filters: a false result makes them return with the image unchanged.
// scratchRows counts the border rows that scratchRun overwrites, halfWidth is the window's reach
// from its centre. A 5 x 5 filter on scratchRun asks for 3 and 2, so a border of 2 is refused
// although the window alone would fit.
bool usable(BImage* img, int p, int scratchRows, int halfWidth)
{
    if (!img || !img->data8 || img->bytesPerChannel != 2 || p < 0 || p >= img->numChannels)
        return false;
    if (img->padLines < std::max(scratchRows, halfWidth) || img->padWidth < halfWidth) {
        // Too little border: the filter would read and write outside the image's storage.
        qDebug("BImage filter: pad %d too small for this window", img->padLines);
        return false;
    }
    return true;
}

inline int clamp16(long v) { return v < 0 ? 0 : v > 65535 ? 65535 : int(v); }

// Suppresses small differences and passes large ones, with a ramp that meets both ends without a
// jump. With threshold 1, lo is 64 and hi is 128: a difference of 50 becomes 0, 96 becomes 96 * 32
// / 64 = 48, and 128 stays 128. Negative input gives the mirrored result, and threshold 0 switches
// the function off.
int softThreshold(int d, int threshold)
{
    if (threshold == 0)
        return d;
    const int lo = 64 * threshold, hi = 128 * threshold;
    const int ad = std::abs(d);
    if (ad >= hi)
        return d;
    if (ad < lo)
        return 0;
    return d > 0 ? ad * (d - lo) / lo : ad * (d + lo) / lo;
}

// Float form of softThreshold with the same limits and ramp, but without integer truncation.
float softThresholdF(float d, int threshold)
{
    if (threshold == 0)
        return d;
    const float lo = 64.0f * threshold, hi = 128.0f * threshold;
    const float ad = std::fabs(d);
    if (ad >= hi)
        return d;
    if (ad < lo)
        return 0.0f;
    return (ad - lo) * d / lo;
}

// The weights add up to 52, which is the divisor used with this table; changing a weight means
// changing that divisor as well.
const int K52[5][5] = {{1, 1, 2, 1, 1}, {1, 2, 4, 2, 1}, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}, {1, 1, 2, 1, 1}};
// Weights add up to 80, the divisor in gausPlane.
const int K80[5][5] = {{0, 1, 2, 1, 0}, {1, 4, 8, 4, 1}, {2, 8, 16, 8, 2}, {1, 4, 8, 4, 1}, {0, 1, 2, 1, 0}};
// Weights add up to 16, so the mean is a shift by 4.
const int K16[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
// One axis of a separable 7 x 7 window. The entries add up to 22, so the products add up to 22 *
// 22 = 484.
const int K7[7] = {1, 2, 4, 8, 4, 2, 1};

// Runs a row filter over a plane with the scratch-row scheme. `rows` maps the window's row
// offsets (-half .. half) to row pointers; `fn` computes row y into `out` (a row copy).
template <int Half, typename Fn>
void scratchRun(const Plane& pl, bool shifting, volatile bool& abort, bool abortAfterRow, bool abortBeforeRow, Fn fn)
{
    BImage* img = pl.img;
    // One row more than the window reaches upwards, because row -1 holds the copy of the current
    // row and its predecessors lie above it.
    const int scratch = Half + 1; // rows -1 .. -(Half + 1)
    // Moves the border rows one place up before the first image row, so that row 0 finds the old
    // rows -1 and -2 in the places kept for its predecessors. The outermost row is filled first;
    // the other direction would copy one row into all of them.
    if (shifting)
        for (int k = scratch; k >= 2; --k)
            pl.copyRow(-k, -k + 1);
    std::vector<uint16_t> out(static_cast<size_t>(img->width));
    const uint16_t* rows[2 * Half + 1];
    for (int y = 0; y < img->height; ++y) {
        if (abortBeforeRow && abort)
            return;
        // Row y is about to be overwritten, and the next Half rows still need its unfiltered
        // samples.
        pl.copyRow(-1, y);
        // Rows above y come from the scratch copies, since the image's own rows there are already
        // filtered.
        for (int k = 1; k <= Half; ++k)
            rows[Half - k] = pl.row(-1 - k);
        rows[Half] = pl.row(-1);
        // Rows below y are still unfiltered and are read directly. For the last image rows these
        // are bottom border rows, which must therefore hold sensible samples before the run.
        for (int k = 1; k <= Half; ++k)
            rows[Half + k] = pl.row(y + k);
        fn(rows, out.data());
        uint16_t* dst = pl.row(y);
        for (int x = 0; x < img->width; ++x)
            dst[x * pl.step()] = out[x];
        // Ages the copies by one row: with Half 2, row -2 goes to -3 and then row -1 goes to -2,
        // which leaves -1 free for the next row.
        for (int k = scratch; k >= 2; --k)
            pl.copyRow(-k, -k + 1);
        if (abortAfterRow && abort)
            return;
    }
}

// Calls fn with each stripe, or with the image itself if it is not divided. A return inside fn
// ends only that stripe's work, so fn has to test abort itself.
template <typename Fn> void perStripe(BImage* img, Fn fn)
{
    if (img->stripeCount >= 2) {
        for (int i = 0; i < img->stripeCount; ++i)
            fn(img->stripes[i]);
    } else {
        fn(img);
    }
}

// Returns the sample that would stand at the zero-based rank after sorting. Only a partial sort is
// done, and it reorders v, so callers refill v for each pixel.
int median(std::vector<uint16_t>& v, size_t rank)
{
    std::nth_element(v.begin(), v.begin() + long(rank), v.end());
    return v[rank];
}

// Vector medians read an unfiltered copy of the plane and write the image's own pixels.
template <typename Fn> void medianRun(BImage* img, int p, int half, volatile bool& abort, bool abortRows, Fn fn)
{
    // No scratch rows are needed here, as the filter reads from a separate copy; the border only
    // has to cover the window.
    if (abort || !usable(img, p, 0, half))
        return;
    perStripe(img, [&](BImage* s) {
        const Plane pl{s, p};
        const int pw = s->paddedWidth(), ph = s->paddedHeight(), P = s->padWidth;
        // Holds the complete padded plane, packed to one sample per pixel whatever the layout of
        // the image.
        std::vector<uint16_t> copy(size_t(pw) * ph);
        for (int y = 0; y < ph; ++y) {
            const uint16_t* r = pl.row(y - s->padLines) - P * pl.step();
            for (int x = 0; x < pw; ++x)
                copy[size_t(y) * pw + x] = r[x * pl.step()];
        }
        // Takes image coordinates; x and y may run into the border by up to the pad, which the
        // check on half guarantees for the window.
        auto at = [&](int x, int y) { return copy[size_t(y + s->padLines) * pw + (x + P)]; };
        for (int y = 0; y < s->height; ++y) {
            uint16_t* dst = pl.row(y);
            for (int x = 0; x < s->width; ++x)
                dst[x * pl.step()] = uint16_t(fn(at, x, y));
            if (abortRows && abort)
                return;
        }
    });
}

} // namespace

// Adds the difference between a pixel and its weighted 5 x 5 mean back to the pixel, so flat areas
// stay as they are and edges get steeper.
void BImage::unsharpenPlane(int p, int shift, int kind, volatile bool& abort, int)
{
    if (abort || !usable(this, p, 3, 2))
        return;
    // Kind 4 selects the gain of 3, and kind 3 the gain of 0. The else matters: without it a 4
    // would become 3 and then 0.
    if (kind == 4)
        kind = 3;
    else if (kind == 3)
        kind = 0;
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        scratchRun<2>(pl, false, abort, true, false, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                long sum = 0;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                        sum += K52[r][c] * rows[r][(x + c - 2) * st];
                const int v = rows[2][x * st];
                const int b = int(sum / 52);
                // The gain is 2 to the power of kind, divided by 2 to the power of shift. For v =
                // 1000, b = 900, kind 2 and shift 1: 100 * 16 = 1600, shifted by 2 gives 400, by 1
                // gives 200, and the pixel becomes 1200.
                out[x] = uint16_t(clamp16(v + ((((v - b) * 16) >> (4 - kind)) >> shift)));
            }
        });
    });
}

// Sharpens with an adjustable percentage and a threshold against noise. Mode 1 uses the 5 x 5
// mean, mode 0 the 3 x 3 mean, and other modes leave the image unchanged. The border demand is
// that of the 5 x 5 window in both modes.
void BImage::newunsharpenPlane(int p, int shift, int amount, int threshold, int mode, volatile bool& abort, int)
{
    if (abort || (mode != 0 && mode != 1) || !usable(this, p, 3, 2))
        return;
    const float factor = float(amount) / 100.0f;
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        scratchRun<2>(pl, false, abort, false, true, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                const int v = rows[2][x * st];
                int b;
                if (mode == 1) {
                    long sum = 0;
                    for (int r = 0; r < 5; ++r)
                        for (int c = 0; c < 5; ++c)
                            sum += K52[r][c] * rows[r][(x + c - 2) * st];
                    b = int(sum / 52);
                } else {
                    long sum = 0;
                    // The window has five rows with the centre at index 2, so the 3 x 3 kernel
                    // starts at row index 1.
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            sum += K16[r][c] * rows[r + 1][(x + c - 1) * st];
                    b = int(sum >> 4);
                }
                int d = softThreshold(int(float(v - b) * factor), threshold);
                const int t = d >> shift;
                // Mode 1 adds half of the correction again when shift is above 0. With v = 1000, b
                // = 900, amount 150, threshold 0 and shift 1, d is 150 and t is 75; mode 1 gives
                // 1000 + 75 + 37 = 1112, mode 0 gives 1075.
                out[x] = uint16_t(clamp16(mode == 1 ? v + t + (shift > 0 ? t / 2 : 0) : v + t));
            }
        });
    });
}

// Sharpens from the pixels of source and blends the result into this image by the weight in alpha.
// As input and output are separate images, no scratch rows are used. Rows are reached through
// rowTable, without a loop over the stripes.
void BImage::newunsharpenPlaneAlpha(int p, int shift, int amount, int threshold, int mode, volatile bool& abort,
                                    int ignored, BImage* alpha, BImage* source)
{
    if (abort)
        return;
    // In this case alpha and source play no part: the whole plane is sharpened in place.
    if (!planar && mode == 1) {
        newunsharpenPlane(p, shift, amount, threshold, mode, abort, ignored);
        return;
    }
    // source must match this image in size, while alpha may be larger. The two border rows asked
    // of source serve the 5 x 5 window at the top and bottom.
    if ((mode != 0 && mode != 1) || !usable(this, p, 0, 2) || !alpha || !source || !alpha->rowTable ||
        !source->data8 || alpha->width < width || alpha->height < height || source->width != width ||
        source->height != height || source->padLines < 2 || alpha->bytesPerChannel != 2)
        return;
    const float factor = float(amount) / 100.0f;
    const int sp = source->planeBytes / 2;
    for (int y = 0; y < height; ++y) {
        uint16_t* dst = row16(y) + p * (planeBytes / 2);
        const uint16_t* a = alpha->row16(y);
        for (int x = 0; x < width; ++x) {
            const unsigned w = a[x * alpha->nextPixel16];
            // Weight 0 leaves the destination sample untouched and saves the window sum.
            if (w == 0)
                continue;
            auto src = [&](int dy, int dx) {
                // Source rows are stepped with this image's row stride.
                return int(reinterpret_cast<const uint16_t*>(source->rowTable[y] + ptrdiff_t(dy) * rowBytes)[(x + dx) + p * sp]);
            };
            const int v = src(0, 0);
            int b;
            if (mode == 1) {
                long sum = 0;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                        sum += K52[r][c] * src(r - 2, c - 2);
                b = int(sum / 52);
            } else {
                long sum = 0;
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        sum += K16[r][c] * src(r - 1, c - 1);
                b = int(sum >> 4);
            }
            const int d = softThreshold(int(float(v - b) * factor), threshold);
            const int t = d >> shift;
            const unsigned sVal = unsigned(clamp16(mode == 1 ? v + t + (shift > 0 ? t / 2 : 0) : v + t));
            const unsigned c = dst[x];
            // The two weights add up to 65535, so the sum is at most 65535 * 65535 and fits in 32
            // unsigned bits. For sVal = 1000, c = 600 and w = 32768 the result is 799, as the
            // shift rounds down.
            dst[x] = uint16_t((sVal * w + (65535u - w) * c) >> 16);
        }
        if (abort)
            return;
    }
}

// Does the mode 1 sharpening with a separable kernel over the padded plane, border included.
// Unlike the scalar form it mirrors samples at the outer edge of the storage, so it needs no
// minimum border. The abort flag is read only before the work begins.
void BImage::newunsharpenPlaneSIMD(int p, int shift, int amount, int threshold, int mode, volatile bool& abort, int i)
{
    if (m_snSIMDVersion < 2 || mode != 1 || !planar) {
        newunsharpenPlane(p, shift, amount, threshold, mode, abort, i);
        return;
    }
    if (abort || !data8 || bytesPerChannel != 2 || p < 0 || p >= numChannels)
        return;
    perStripe(this, [&](BImage* s) {
        const int pw = s->paddedWidth(), ph = s->paddedHeight();
        // Mirroring needs this size: the last load asks for row ph + 2, which maps to ph - 4 and
        // would be negative for fewer than four rows.
        if (pw < 4 || ph < 4)
            return;
        uint16_t* plane = reinterpret_cast<uint16_t*>(s->data8) + p * (s->planeBytes / 2);
        const int rw = s->rowBytes / 2;
        // Reflects without repeating the edge sample: -1 becomes 1, and n becomes n - 2.
        auto mirror = [](int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; };
        // Ring of five mirrored rows (two extra samples each side).
        std::vector<std::vector<int32_t>> ring(5, std::vector<int32_t>(size_t(pw) + 4));
        auto load = [&](int slot, int y) {
            const uint16_t* r = plane + size_t(mirror(y, ph)) * rw;
            for (int x = -2; x < pw + 2; ++x)
                ring[slot][size_t(x + 2)] = r[mirror(x, pw)];
        };
        // Puts row k into slot k + 2, so that row y - 2 sits in slot y % 5 from the start.
        for (int k = -2; k <= 2; ++k)
            load(k + 2, k);
        // Columns below vec use float arithmetic and the rest integers. A padded width of 21 gives
        // 16 float columns and 5 integer ones, and the two kinds may differ slightly through
        // rounding.
        const int vec = pw / 8 * 8;
        // These weights add up to 10 and are applied down and then across, hence the division by
        // 100 below.
        const int wv[5] = {1, 2, 4, 2, 1};
        std::vector<int32_t> vsum(size_t(pw) + 4);
        for (int y = 0; y < ph; ++y) {
            const int base = y; // ring slot of row y - 2 is (base) % 5
            for (int x = 0; x < pw + 4; ++x) {
                int32_t acc = 0;
                for (int k = 0; k < 5; ++k)
                    acc += wv[k] * ring[size_t((base + k) % 5)][size_t(x)];
                // Column sums are finished for the whole row first, so each pixel needs five
                // products across instead of 25.
                vsum[size_t(x)] = acc;
            }
            uint16_t* out = plane + size_t(y) * rw;
            const std::vector<int32_t>& centre = ring[size_t((base + 2) % 5)];
            for (int x = 0; x < pw; ++x) {
                int32_t sum = 0;
                for (int k = 0; k < 5; ++k)
                    sum += wv[k] * vsum[size_t(x + k)];
                const int v = centre[size_t(x + 2)];
                int t;
                if (x < vec) {
                    float d = (float(v) - float(sum) * 0.01f) * float(amount) / 100.0f;
                    d = softThresholdF(d, threshold);
                    t = int(std::nearbyint(d)) >> shift;
                    // For a negative odd t this shift rounds down while the division in the
                    // integer branch rounds towards zero: -3 gives -2 here and -1 there.
                    out[x] = uint16_t(clamp16(v + t + (shift > 0 ? (t >> 1) : 0)));
                } else {
                    const int b = sum / 100;
                    const int d = softThreshold((v - b) * amount / 100, threshold);
                    t = d >> shift;
                    out[x] = uint16_t(clamp16(v + t + (shift > 0 ? t / 2 : 0)));
                }
            }
            // Advance the ring: the slot of row y - 2 takes row y + 3.
            load(base % 5, y + 3);
        }
    });
}

// Moves each pixel towards its weighted 5 x 5 mean. Shift 0 replaces it by the mean, and larger
// shifts smooth less.
void BImage::gausPlane(int p, int shift, volatile bool& abort)
{
    if (abort || !usable(this, p, 3, 2))
        return;
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        scratchRun<2>(pl, true, abort, true, false, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                long sum = 0;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                        sum += K80[r][c] * rows[r][(x + c - 2) * st];
                const int v = rows[2][x * st];
                const int b = int(sum / 80);
                // With v = 1000, b = 900 and shift 1 the result is 950. It stays between v and b,
                // so no lower clamp is needed.
                out[x] = uint16_t(std::min(65535, v + ((b - v) >> shift)));
            }
        });
    });
}

// The 7 x 7 counterpart of gausPlane; its wider window raises the demand to four border rows and
// three border columns.
void BImage::gausPlane7(int p, int shift, volatile bool& abort)
{
    if (abort || !usable(this, p, 4, 3))
        return;
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        scratchRun<3>(pl, true, abort, true, false, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                long sum = 0;
                for (int r = 0; r < 7; ++r)
                    for (int c = 0; c < 7; ++c)
                        sum += long(K7[r] * K7[c]) * rows[r][(x + c - 3) * st];
                const int v = rows[3][x * st];
                const int b = int(sum / 484);
                out[x] = uint16_t(std::min(65535, v + ((b - v) >> shift)));
            }
        });
    });
}

// Finds the shortest odd Gaussian kernel whose weights, before scaling, add up to at least
// coverage, and returns its length. For sigma 1 and coverage 0.92, three taps reach about 0.88 and
// five about 0.99, so the result is 5. Returns 0 for unusable arguments or when maxTaps is too
// short; kernel must have room for maxTaps values.
int BImage::makeKernel(float* kernel, int maxTaps, float sigma, float coverage, float* rawSum)
{
    // Written as negated tests so that NaN is rejected as well.
    if (!(coverage > 0.0f && coverage < 1.0f) || !(sigma > 0.0f))
        return 0;
    const float norm = std::sqrt(2.0f * float(M_PI)) * sigma;
    for (int n = 3;; n += 2) {
        if (n > maxTaps)
            return 0;
        const int c = n / 2;
        float sum = 0.0f;
        for (int j = 0; j < n; ++j) {
            kernel[j] = std::exp(-float((j - c) * (j - c)) / (2.0f * sigma * sigma)) / norm;
            sum += kernel[j];
        }
        // Scaled to a sum of 1 so that filtering keeps the brightness; the coverage test below
        // still uses the unscaled sum.
        for (int j = 0; j < n; ++j)
            kernel[j] /= sum;
        if (rawSum)
            *rawSum = sum;
        if (sum >= coverage)
            return n;
    }
}

// Smooths with a Gaussian in two one-dimensional passes, along the rows and then down the columns.
// If 11 taps cannot cover sigma, the image stays unchanged.
void BImage::vgausPlane(int p, float sigma, int, volatile bool& abort)
{
    if (abort)
        return;
    float k[11];
    const int n = makeKernel(k, 11, sigma, 0.92f);
    if (n == 0 || abort || !usable(this, p, 0, n / 2))
        return;
    const int h = n / 2;
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        const int pw = s->paddedWidth(), ph = s->paddedHeight();
        // Each line is copied here before it is filtered, since its samples are overwritten while
        // their neighbours still need them.
        std::vector<float> buf(size_t(std::max(pw, ph)));
        // Border rows are smoothed along their length too, because the column pass reads them and
        // must find them in the same state as the image rows.
        for (int y = -s->padLines; y < s->height + s->padLines; ++y) {
            uint16_t* r = pl.row(y);
            for (int x = -s->padWidth; x < s->width + s->padWidth; ++x)
                buf[size_t(x + s->padWidth)] = r[x * st];
            for (int x = 0; x < s->width; ++x) {
                float acc = 0.0f;
                for (int t = 0; t < n; ++t)
                    acc += k[t] * buf[size_t(x + t - h + s->padWidth)];
                r[x * st] = uint16_t(clamp16(long(acc + 0.5f)));
            }
        }
        for (int x = -s->padWidth; x < s->width + s->padWidth; ++x) {
            for (int y = -s->padLines; y < s->height + s->padLines; ++y)
                buf[size_t(y + s->padLines)] = pl.row(y)[x * st];
            for (int y = 0; y <= s->height - 5; ++y) {
                float acc = 0.0f;
                for (int t = 0; t < n; ++t)
                    acc += k[t] * buf[size_t(y + t - h + s->padLines)];
                pl.row(y)[x * st] = uint16_t(clamp16(long(acc + 0.5f)));
            }
        }
    });
}

// Averages the neighbours of a pixel, weighting each by its distance and by how close its value
// is, so noise is smoothed while strong edges survive. A larger t accepts larger differences; t
// must be positive because it is a divisor.
void BImage::susanPlane(int p, int t, volatile bool& abort)
{
    if (abort || t <= 0 || !usable(this, p, 3, 2))
        return;
    // One entry for each difference from -65538 to 65537, which covers what two 16-bit samples can
    // give; the offset 65538 makes the index non-negative.
    std::vector<int> table(131076);
    for (int d = -65538; d <= 65537; ++d) {
        const double q = double(d) / (256.0 * t);
        // With t = 4 the scale is 1024: equal samples weigh 100, a difference of 1024 weighs 36,
        // and beyond roughly 2.15 times the scale the weight truncates to 0.
        table[size_t(d + 65538)] = int(std::exp(-q * q) * 100.0);
    }
    // The centre is 0, so a pixel does not vote for its own value; the corners are left out as
    // well.
    static const int W[5][5] = {{0, 3, 7, 3, 0}, {3, 27, 52, 27, 3}, {7, 52, 0, 52, 7}, {3, 27, 52, 27, 3}, {0, 3, 7, 3, 0}};
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        scratchRun<2>(pl, true, abort, true, true, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                const int v = rows[2][x * st];
                float ws = 0.0f, acc = 0.0f;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c) {
                        if (!W[r][c])
                            continue;
                        const int q = rows[r][(x + c - 2) * st];
                        const float w = float(W[r][c] * table[size_t(v - q + 65538)]);
                        ws += w;
                        acc += w * float(q);
                    }
                // No neighbour is similar enough to count. Keeping the pixel also avoids a
                // division by zero.
                if (ws == 0.0f) {
                    out[x] = uint16_t(v);
                } else {
                    const int o = int(acc / ws);
                    out[x] = uint16_t(clamp16(o));
                }
            }
        });
    });
}

void BImage::medPlane(int p, int, volatile bool& abort)
{
    if (abort || !usable(this, p, 3, 2))
        return;
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        std::vector<uint16_t> v(25);
        scratchRun<2>(pl, false, abort, true, false, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                int i = 0;
                for (int r = 0; r < 5; ++r)
                    for (int c = 0; c < 5; ++c)
                        v[size_t(i++)] = rows[r][(x + c - 2) * st];
                // Takes the twelfth smallest of the 25 samples; medPlane5 takes the thirteenth.
                out[x] = uint16_t(median(v, 11));
            }
        });
    });
}

void BImage::medPlane3(int p, int, volatile bool& abort)
{
    // Allocated once and refilled for each pixel.
    std::vector<uint16_t> v(9);
    medianRun(this, p, 1, abort, false, [&](auto at, int x, int y) {
        int i = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                v[size_t(i++)] = at(x + dx, y + dy);
        return median(v, 4);
    });
}

// Median of the full 5 x 5 window, read from medianRun's copy, so a border of 2 is enough where
// medPlane needs 3 rows.
void BImage::medPlane5(int p, int, volatile bool& abort)
{
    std::vector<uint16_t> v(25);
    medianRun(this, p, 2, abort, false, [&](auto at, int x, int y) {
        int i = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                v[size_t(i++)] = at(x + dx, y + dy);
        return median(v, 12);
    });
}

namespace {
// Takes the median of each row and then the median of those, which is cheaper than sorting the
// window but can differ from its true median. For rows 0 5 9, 1 6 9 and 2 3 4 the row medians are
// 5, 6 and 3, giving 5, while the true median is 4.
template <typename At> int separableMedian(At at, int x, int y, int half)
{
    const int n = 2 * half + 1;
    std::vector<uint16_t> col(static_cast<size_t>(n)), row(static_cast<size_t>(n));
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx)
            row[size_t(dx + half)] = at(x + dx, y + dy);
        col[size_t(dy + half)] = uint16_t(median(row, size_t(half)));
    }
    return median(col, size_t(half));
}
} // namespace

// Row-median form over 5 x 5, with abort tested after each row.
void BImage::medPlane5l(int p, int, volatile bool& abort)
{
    medianRun(this, p, 2, abort, true, [&](auto at, int x, int y) { return separableMedian(at, x, y, 2); });
}

// Window 7 x 7, needing a border of 3; once started it does not look at abort again.
void BImage::medPlane7l(int p, int, volatile bool& abort)
{
    medianRun(this, p, 3, abort, false, [&](auto at, int x, int y) { return separableMedian(at, x, y, 3); });
}

// Half width 4 makes this a 9 x 9 window, so it needs a border of 4 on all sides.
void BImage::medPlane7(int p, int, volatile bool& abort)
{
    medianRun(this, p, 4, abort, true, [&](auto at, int x, int y) { return separableMedian(at, x, y, 4); });
}

void BImage::medPlane13(int p, int, volatile bool& abort, short*)
{
    // The diamond has 1 + 3 + 5 + 3 + 1 = 13 samples; the size must match, since the loop below
    // fills v without a bounds check and rank 6 is its middle.
    std::vector<uint16_t> v(13);
    medianRun(this, p, 2, abort, false, [&](auto at, int x, int y) {
        int i = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (std::abs(dx) + std::abs(dy) <= 2)
                    v[size_t(i++)] = at(x + dx, y + dy);
        return median(v, 6);
    });
}

// Local deviation: m is the 3 x 3 mean; the fourteen samples are the 13 of the radius-2
// diamond and the centre sharpened against m by (v - m) >> shift; the result is the root of
// their squared deviations from m, divided by 9. A flat neighbourhood gives 0, an edge a ridge
// along it.
void BImage::variancePlane(int p, int shift, volatile bool& abort)
{
    if (abort || !usable(this, p, 3, 2))
        return;
    // Keeps the shift count within a range that is valid for the signed value it is applied to.
    const int sh = std::max(0, std::min(shift, 30));
    perStripe(this, [&](BImage* s) {
        const Plane pl{s, p};
        const int st = pl.step();
        scratchRun<2>(pl, true, abort, true, false, [&](const uint16_t** rows, uint16_t* out) {
            for (int x = 0; x < s->width; ++x) {
                long sum = 0;
                for (int r = 1; r <= 3; ++r)
                    for (int c = -1; c <= 1; ++c)
                        sum += rows[r][(x + c) * st];
                const long m = sum / 9;
                const long v = rows[2][x * st];
                const long sharpened = std::max(0L, std::min(65535L, v + ((v - m) >> sh)));
                double sq = double(sharpened - m) * double(sharpened - m);
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                        if (std::abs(dx) + std::abs(dy) <= 2) {
                            const double d = double(rows[2 + dy][(x + dx) * st]) - double(m);
                            sq += d * d;
                        }
                // A single pixel of 900 on black with shift 0 has m = 100 and is sharpened to
                // 1700. The squares are 1600 * 1600, 800 * 800 and twelve times 100 * 100,
                // together 3320000; the root is about 1822, and a ninth of it is stored as 202.
                out[x] = uint16_t(clamp16(long(std::sqrt(sq) / 9.0)));
            }
        });
    });
}
