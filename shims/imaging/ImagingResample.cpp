// Separable resampling: a horizontal pass, then a vertical pass, each with normalised
// filter weights in fixed point. When reducing, the filter is stretched by the reduction
// factor so that every source pixel contributes (antialiasing).
#include "Imaging.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Resizes an image in two passes through a temporary one that has the new width and the old
// height. For each axis computeCoefficients turns the chosen filter curve into integer weights;
// horizontal and vertical then sum weighted source bytes and clip8 brings each sum back to a byte.
// Weights carry 22 fraction bits: a full sum of 255 x 2^22 fills about half of an int, which
// leaves room for filters that overshoot.
constexpr int kPrecisionBits = 32 - 8 - 2;

struct Filter {
    double (*weight)(double);
    double support;
};

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

// The window is half open, from -3 up to but not including 3; sinc is zero at both ends, so
// nothing jumps there.
double lanczos(double x)
{
    if (-3.0 <= x && x < 3.0)
        return sinc(x) * sinc(x / 3.0);
    return 0.0;
}

double mitchell(double x)
{
    // At distance 0 the curve gives 8/9 and at distance 1 it gives 1/18, so even a sample that
    // falls exactly on a source pixel is mixed with its neighbours.
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) / 6.0;
    return 0.0;
}

// Weights of one axis: for each output position the first source index, the count
// and the fixed-point weights (ksize a position).
struct Coefficients {
    int ksize = 0;
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> weights;
};

// Positions are pixel centres. From 8 to 4 pixels with support 3 the scale is 2, the support 6 and
// ksize 13; output 0 is centred at 1.0 and, cut at the left edge, uses sources 0 to 6.
bool computeCoefficients(int inSize, int outSize, const Filter &filter, Coefficients &c)
{
    const double scale = static_cast<double>(inSize) / outSize;
    const double filterscale = std::max(scale, 1.0);
    const double support = filter.support * filterscale;
    c.ksize = static_cast<int>(std::ceil(support)) * 2 + 1;
    // Dividing instead of multiplying keeps the test from overflowing, and it comes before the
    // vectors are sized.
    if (outSize > (1 << 28) / c.ksize)
        return false;
    c.first.assign(outSize, 0);
    c.count.assign(outSize, 0);
    c.weights.assign(static_cast<size_t>(outSize) * c.ksize, 0);
    std::vector<double> k(c.ksize);
    const double ss = 1.0 / filterscale;
    for (int xx = 0; xx < outSize; ++xx) {
        const double center = (xx + 0.5) * scale;
        int xmin = static_cast<int>(center - support + 0.5);
        if (xmin < 0)
            xmin = 0;
        int xmax = static_cast<int>(center + support + 0.5);
        if (xmax > inSize)
            xmax = inSize;
        // From here on xmax is a count, no longer an end index.
        xmax -= xmin;
        xmax = std::min(xmax, c.ksize);
        double ww = 0.0;
        for (int x = 0; x < xmax; ++x) {
            k[x] = filter.weight((x + xmin - center + 0.5) * ss);
            // The sum covers the sources inside the image, so dividing by it restores full
            // brightness where the window is cut at an edge.
            ww += k[x];
        }
        int *kk = &c.weights[static_cast<size_t>(xx) * c.ksize];
        for (int x = 0; x < xmax; ++x) {
            const double w = ww != 0.0 ? k[x] / ww : 0.0;
            // The cast cuts towards zero, so half is added away from zero to round negative
            // weights as well.
            kk[x] = static_cast<int>(w * (1 << kPrecisionBits) + (w < 0 ? -0.5 : 0.5));
        }
        c.first[xx] = xmin;
        c.count[xx] = xmax;
    }
    return true;
}

// Negative filter lobes can push a sum below 0 or above 255. The callers start their sums at half
// a unit, which makes this shift round to nearest.
inline uint8_t clip8(int ss)
{
    const int v = ss >> kPrecisionBits;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The weights must have been computed from the width of in to that of out, and both images need
// the same height.
void horizontal(Imaging out, Imaging in, const Coefficients &c)
{
    for (int y = 0; y < out->ysize; ++y) {
        const uint8_t *src = in->image[y];
        uint8_t *dst = out->image[y];
        for (int xx = 0; xx < out->xsize; ++xx) {
            const int *kk = &c.weights[static_cast<size_t>(xx) * c.ksize];
            const uint8_t *p = src + static_cast<size_t>(c.first[xx]) * 4;
            for (int b = 0; b < 4; ++b) {
                int ss = 1 << (kPrecisionBits - 1);
                for (int x = 0; x < c.count[xx]; ++x)
                    ss += p[x * 4 + b] * kk[x];
                dst[xx * 4 + b] = clip8(ss);
            }
        }
    }
}

void vertical(Imaging out, Imaging in, const Coefficients &c)
{
    // One set of weights serves a whole output row, so its bytes are handled alike, without regard
    // to pixels or bands.
    const int n = out->xsize * 4;
    for (int yy = 0; yy < out->ysize; ++yy) {
        const int *kk = &c.weights[static_cast<size_t>(yy) * c.ksize];
        const int first = c.first[yy];
        uint8_t *dst = out->image[yy];
        for (int i = 0; i < n; ++i) {
            int ss = 1 << (kPrecisionBits - 1);
            for (int y = 0; y < c.count[yy]; ++y)
                ss += in->image[first + y][i] * kk[y];
            dst[i] = clip8(ss);
        }
    }
}

} // namespace

Imaging ImagingResample(Imaging imIn, int xsize, int ysize, int filter)
{
    if (!imIn || xsize <= 0 || ysize <= 0)
        return nullptr;
    Filter f;
    if (filter == IMAGING_FILTER_LANCZOS)
        f = {lanczos, 3.0};
    else if (filter == IMAGING_FILTER_MITCHELL)
        f = {mitchell, 2.0};
    else
        return nullptr;

    Coefficients cx, cy;
    if (!computeCoefficients(imIn->xsize, xsize, f, cx) || !computeCoefficients(imIn->ysize, ysize, f, cy))
        return nullptr;

    // An axis whose size does not change is copied: a cubic that is not interpolating
    // (Mitchell-Netravali) would otherwise soften it.
    Imaging mid = ImagingNewDirty(imIn->mode, xsize, imIn->ysize);
    if (!mid)
        return nullptr;
    if (xsize == imIn->xsize) {
        // Both images have the same width here and so the same linesize, which makes whole rows
        // interchangeable.
        for (int y = 0; y < imIn->ysize; ++y)
            std::copy(imIn->image[y], imIn->image[y] + imIn->linesize, mid->image[y]);
    } else {
        horizontal(mid, imIn, cx);
    }
    Imaging out = ImagingNewDirty(imIn->mode, xsize, ysize);
    // A failed allocation falls through, so that mid is freed on this path too and null is
    // returned.
    if (out) {
        if (ysize == imIn->ysize) {
            for (int y = 0; y < ysize; ++y)
                std::copy(mid->image[y], mid->image[y] + mid->linesize, out->image[y]);
        } else {
            vertical(out, mid, cy);
        }
    }
    ImagingDelete(mid);
    return out;
}
