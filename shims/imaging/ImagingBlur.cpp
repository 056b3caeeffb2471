// Gaussian blur as repeated box blurs of fractional radius, and the unsharp mask on top
// of it. Each pass rounds to 8 bits; all horizontal passes run before the vertical ones.
#include "Imaging.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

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

bool sameShape(Imaging a, Imaging b)
{
    return a && b && a->xsize == b->xsize && a->ysize == b->ysize;
}

} // namespace

Imaging ImagingGaussianBlur(Imaging imOut, Imaging imIn, float radius, int passes)
{
    // A radius beyond any image (or infinite) would only make the padded lines absurdly long.
    if (!sameShape(imOut, imIn) || !(radius >= 0.0f) || !(radius <= kMaxRadius) || passes < 1)
        return nullptr;
    if (imOut != imIn)
        for (int y = 0; y < imIn->ysize; ++y)
            std::memcpy(imOut->image[y], imIn->image[y], static_cast<size_t>(imIn->linesize));
    if (radius == 0.0f)
        return imOut;
    const float box = boxRadiusForGaussian(radius, passes);
    std::vector<uint8_t> tmp;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < imOut->ysize; ++y)
            boxLine(imOut->image[y], imOut->xsize, 4, box, tmp);
    const size_t rowStep = static_cast<size_t>(imOut->linesize);
    for (int pass = 0; pass < passes; ++pass)
        for (int x = 0; x < imOut->xsize; ++x)
            boxLine(imOut->image[0] + static_cast<size_t>(x) * 4, imOut->ysize, rowStep, box, tmp);
    return imOut;
}

Imaging ImagingUnsharpMask(Imaging imOut, Imaging imIn, float radius, int percent, int threshold)
{
    if (!sameShape(imOut, imIn) || imOut == imIn)
        return nullptr;
    if (!ImagingGaussianBlur(imOut, imIn, radius, 3))
        return nullptr;
    for (int y = 0; y < imIn->ysize; ++y) {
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
    return imOut;
}
