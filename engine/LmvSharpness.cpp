// Automatic sharpness estimate. Edges whose gradient points up or down are followed along
// their column to the two extremes; the widths, averaged per 32 x 32 block, give an edge
// measure from the sharpest 22 % of blocks, which together with the noise level sets the amount.
#include "LmvSharpness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "MeasureFunctions.h"
#include "EngineModules.h"

namespace {

constexpr int kMinWidthForContrast = 3;
constexpr float kSharpestShare = 0.22f;
constexpr int kBlock = 32;
constexpr float kMinBlockSum = 2.0f;

size_t pixelCount(const LMVIMAGE *image)
{
    return static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
}

// (min + max) / 2 of each pixel's first three samples (high bytes of 16-bit samples).
void fillLightness(const LMVIMAGE *image, uint8_t *out)
{
    int is16 = 0, bgr = 0, alpha = 0;
    getPropertiesFromFormat(image->format, &is16, &bgr, &alpha);
    const int bytes = is16 ? 2 : 1;
    const int step = (alpha ? 4 : 3) * bytes;
    const int hiByte = is16 ? 1 : 0;  // little-endian words
    for (int y = 0; y < image->height; ++y) {
        const uint8_t *row = static_cast<const uint8_t *>(image->data) + static_cast<size_t>(y) * image->stride;
        uint8_t *dst = out + static_cast<size_t>(y) * image->width;
        for (int x = 0; x < image->width; ++x) {
            const uint8_t *p = row + static_cast<size_t>(x) * step + hiByte;
            const int a = p[0], b = p[bytes], c = p[2 * bytes];
            dst[x] = static_cast<uint8_t>((std::min({a, b, c}) + std::max({a, b, c})) / 2);
        }
    }
}

// Follows the column through (x, y) to both extremes of a vertical edge. `rising` is true for
// class 5 (brighter upward) and false for class 2 (brighter downward). Returns false when a scan
// runs off the image.
bool edgeExtent(const uint8_t *L, int w, int h, int x, int y, bool rising, int &upExtreme, int &upDistance,
                int &lowExtreme, int &lowDistance)
{
    auto at = [&](int row) { return static_cast<int>(L[static_cast<size_t>(row) * w + x]); };
    int t = y - 1;
    while (t >= 0 && (rising ? at(t) > at(t + 1) : at(t) < at(t + 1)))
        --t;
    if (t < 0)
        return false;
    upExtreme = at(t + 1);
    upDistance = y - t - 1;
    t = y + 1;
    while (t < h && (rising ? at(t) < at(t - 1) : at(t) > at(t - 1)))
        ++t;
    if (t >= h)
        return false;
    lowExtreme = at(t - 1);
    lowDistance = t - y - 1;
    return true;
}

float sharpnessFrom(float noiseLevel, float e)
{
    const float c = 1.0f - noiseLevel / 100.0f;
    double s;
    if (c > 0.91f) {
        s = e < 0.25f ? 150.0 : 100.0;
    } else if (c < 0.8f) {
        s = e < 0.45f ? 50.0 : 0.0;
    } else {
        double u = 0.25 + (c - 0.8) * 0.2 / 0.10999999999999999;
        u = std::clamp(u, 0.1, 0.75);
        const double d = static_cast<double>(0.01f);
        if (u > e)
            s = 75.0 + (u + d - e) * 75.0 / (u + d - 0.1);
        else
            s = 75.0 - (e - u - d) * 75.0 / (0.75 + d - u);
    }
    // With a small edge measure the middle band's line rises past the top amount; the
    // estimate is held to its range of 0 to 150.
    return s < 0.0 ? 0.0f : static_cast<float>(std::min(s, 150.0));
}

// The estimate proper; the entry point below checks the image and catches exhaustion.
void estimate(LMVIMAGE *image, float *sharpness, float *edgeMeasure, float *noiseLevel, unsigned char *lightness)
{
    const int w = image->width, h = image->height;
    const size_t n = pixelCount(image);
    std::vector<uint8_t> L(n), magnitude(n), direction(n);
    std::vector<float> widths(n, 0.0f);
    fillLightness(image, L.data());
    if (lightness)
        std::memcpy(lightness, L.data(), n);

    fillSobel(magnitude.data(), L.data(), w, h, direction.data());
    const float threshold = calcEdgeThreshold(magnitude.data(), w, h);
    *noiseLevel = static_cast<float>(stdev_grey(L.data(), w, h, 5) * 255.0);

    long edges = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int cls = direction[i];
            if ((cls != 2 && cls != 5) || !(static_cast<float>(magnitude[i]) > threshold))
                continue;
            int upExtreme, upDistance, lowExtreme, lowDistance;
            if (!edgeExtent(L.data(), w, h, x, y, cls == 5, upExtreme, upDistance, lowExtreme, lowDistance))
                continue;
            if (upExtreme == lowExtreme)
                continue;
            ++edges;
            float width = static_cast<float>(upDistance + lowDistance);
            if (width == 0.0f)
                width = 1.0f;
            const float contrast = static_cast<float>(
                static_cast<double>(std::max(upExtreme, lowExtreme) - std::min(upExtreme, lowExtreme)) /
                (255.0 * width));
            widths[i] = width >= kMinWidthForContrast ? width - contrast : width;
        }

    std::vector<float> blocks;
    const int blockRows = h / kBlock, blockCols = w / kBlock;
    for (int i = 2; i <= blockRows - 2; ++i)
        for (int j = 2; j <= blockCols - 2; ++j) {
            float sum = 0.0f;
            int count = 0;
            for (int y = (i - 1) * kBlock + 1; y <= (i - 1) * kBlock + 31; ++y)
                for (int x = (j - 1) * kBlock; x <= (j - 1) * kBlock + 30; ++x) {
                    const float v = widths[static_cast<size_t>(y) * w + x];
                    if (v > 0.0f) {
                        sum += v;
                        ++count;
                    }
                }
            if (sum >= kMinBlockSum)
                blocks.push_back(sum / count);
        }
    if (!blocks.empty() && edges > 0) {
        std::sort(blocks.begin(), blocks.end());
        const size_t k = static_cast<size_t>(std::ceil(static_cast<float>(blocks.size()) * kSharpestShare));
        float sum = 0.0f;
        for (size_t i = 0; i < k; ++i)
            sum += blocks[i];
        *edgeMeasure = static_cast<float>(k) / sum;
    }
    *sharpness = sharpnessFrom(*noiseLevel, *edgeMeasure);
}

} // namespace

void CalcAutoSharpness(LMVIMAGE *image, float *sharpness, float *edgeMeasure, float *noiseLevel,
                       unsigned char *lightness, int)
{
    *sharpness = 0.0f;
    *edgeMeasure = 0.0f;
    *noiseLevel = 0.0f;
    if (!image || !image->data || image->width <= 0 || image->height <= 0 || image->format < 0 ||
        image->format > LMV_PF_LAST)
        return;
    int is16 = 0, bgr = 0, alpha = 0;
    getPropertiesFromFormat(image->format, &is16, &bgr, &alpha);
    if (static_cast<long long>(image->stride) < static_cast<long long>(image->width) * (alpha ? 4 : 3) * (is16 ? 2 : 1))
        return;  // rows shorter than the width: nothing is read
    try {
        estimate(image, sharpness, edgeMeasure, noiseLevel, lightness);
    } catch (const std::bad_alloc &) {
        // Working planes too large for memory: no estimate (the outputs stay 0).
        *sharpness = *edgeMeasure = *noiseLevel = 0.0f;
    }
}

int LMV_CalcAutoSharpness(LMVIMAGE *image, LMVPROFILE *profile, float *sharpness, float *edgeMeasure,
                          float *noiseLevel, unsigned char *lightness)
{
    if (profile && profile->pCore) {
        const float *stored = LvAutoSharpnessSlot(profile->pCore);
        if (sharpness)
            *sharpness = stored ? *stored : -1.0f;
        if (edgeMeasure)
            *edgeMeasure = -1.0f;
        if (noiseLevel)
            *noiseLevel = -1.0f;
        return 0;
    }
    if (!image)
        return LMV_ERR_NO_IMAGE;
    if (lightness && image->width > 0 && image->height > 0)
        std::memset(lightness, 0, pixelCount(image));
    float s = 0.0f, e = 0.0f, nl = 0.0f;
    CalcAutoSharpness(image, &s, &e, &nl, lightness, 0);
    if (sharpness)
        *sharpness = s;
    if (edgeMeasure)
        *edgeMeasure = e;
    if (noiseLevel)
        *noiseLevel = nl;
    return 0;
}
