#include "BayerDemosaic.h"

#include "ICameraImage.h"
#include "ICameraReaderEngine.h"
#include "ICameraReaderObjectsFactory.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The demosaic works on the square roots of the samples (scaled back to 0..65535). Photon noise
// is even across levels there, so one threshold means the same in shadows and highlights, and a
// colour difference carried over an edge stays in proportion to the level: a dark channel next
// to a bright one is not swamped by the bright one's error.
const float* rootTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = float(std::sqrt(double(i) * 65535.0));
        return t;
    }();
    return table.data();
}

inline uint16_t fromRoot(float p)
{
    if (!(p > 0))
        return 0;
    const double v = double(p) * double(p) / 65535.0 + 0.5;
    return v >= 65535.0 ? uint16_t(65535) : uint16_t(v);
}

const int kCrossX[4] = {0, 0, -1, 1}, kCrossY[4] = {-1, 1, 0, 0};
const int kDiagonalX[4] = {-1, 1, -1, 1}, kDiagonalY[4] = {-1, -1, 1, 1};

} // namespace

bool BayerDemosaic::run(const Mosaic& in, const Planes& out, int width, int height, int rawX, int rawY, int grx,
                        int gry, int threshold)
{
    const int pad = out.pad;
    // Green is needed one pixel beyond the output and reads three samples further.
    const int e = pad + 1;
    if (width < 1 || height < 1 || pad < 0 || in.border < e + 3)
        return false;
    const float* root = rootTable();
    const float flat = float(std::max(1, threshold));
    const int gw = width + 2 * e, gh = height + 2 * e;
    const size_t area = size_t(gw) * size_t(gh);
    std::vector<float> planes(3 * area); // green, red - green, blue - green
    auto at = [&](int i, int j) { return size_t(j + e) * size_t(gw) + size_t(i + e); };
    auto raw = [&](int i, int j) -> int { return in.origin[ptrdiff_t(j) * in.row + ptrdiff_t(i) * in.pixel]; };
    auto S = [&](int i, int j) -> float { return root[raw(i, j)]; };
    auto G = [&](int i, int j) -> float& { return planes[at(i, j)]; };
    // c: 0 red, 2 blue.
    auto D = [&](int c, int i, int j) -> float& { return planes[(c ? 2 : 1) * area + at(i, j)]; };
    // 0 red, 1 green, 2 blue.
    auto kind = [&](int i, int j) {
        const bool redRow = ((rawY + j) & 1) == gry;
        const bool isGreen = redRow ? ((rawX + i) & 1) == grx : ((rawX + i) & 1) != grx;
        return isGreen ? 1 : redRow ? 0 : 2;
    };

    // Green at red and blue sites. Along each axis, green less the site colour is estimated at
    // the site and at its two green neighbours (the mean of the two neighbours of the missing
    // colour plus a quarter of the present colour's second difference) and smoothed 1-2-1. The
    // axes are weighted by the inverse of their gradient and of how much that difference varies,
    // plus the threshold (below which the axes weigh alike).
    for (int j = -e; j < height + e; ++j)
        for (int i = -e; i < width + e; ++i) {
            const float c = S(i, j);
            if (kind(i, j) == 1) {
                G(i, j) = c;
                continue;
            }
            float estimate[2], weight[2];
            for (int axis = 0; axis < 2; ++axis) {
                const int x = axis == 0 ? 1 : 0, y = 1 - x;
                auto A = [&](int k) { return S(i + k * x, j + k * y); };
                const float second = 2 * c - A(-2) - A(2);
                const float here = 0.5f * (A(-1) + A(1)) + 0.25f * second - c;
                auto atGreen = [&](int k) {
                    return A(k) - (0.5f * (A(k - 1) + A(k + 1)) + 0.25f * (2 * A(k) - A(k - 2) - A(k + 2)));
                };
                const float before = atGreen(-1), after = atGreen(1);
                estimate[axis] = c + 0.25f * (before + 2 * here + after);
                weight[axis] = 1.0f / (flat + std::abs(before - here) + std::abs(after - here) +
                                       std::abs(A(1) - A(-1)) + std::abs(second));
            }
            G(i, j) = (weight[0] * estimate[0] + weight[1] * estimate[1]) / (weight[0] + weight[1]);
        }

    // Each site's own colour less green; then the other colour at red and blue sites from the
    // four diagonal neighbours, weighted by the gradients along each diagonal.
    for (int j = -e; j < height + e; ++j)
        for (int i = -e; i < width + e; ++i) {
            const int k = kind(i, j);
            if (k != 1)
                D(k, i, j) = S(i, j) - G(i, j);
        }
    for (int j = -pad; j < height + pad; ++j)
        for (int i = -pad; i < width + pad; ++i) {
            const int k = kind(i, j);
            if (k == 1)
                continue;
            const int other = 2 - k;
            const float c = S(i, j), g = G(i, j);
            float sum = 0, weights = 0;
            for (int d = 0; d < 4; ++d) {
                const int x = kDiagonalX[d], y = kDiagonalY[d];
                const float w = 1.0f / (flat + std::abs(S(i + x, j + y) - S(i - x, j - y)) +
                                        std::abs(c - S(i + 2 * x, j + 2 * y)) + std::abs(g - G(i + x, j + y)));
                sum += w * D(other, i + x, j + y);
                weights += w;
            }
            D(other, i, j) = sum / weights;
        }

    // Red and blue at green sites from the two neighbours sampling each, weighted by the
    // gradients towards each neighbour.
    for (int j = -pad; j < height + pad; ++j)
        for (int i = -pad; i < width + pad; ++i) {
            if (kind(i, j) != 1)
                continue;
            const float c = S(i, j);
            float sum[3] = {0, 0, 0}, weights[3] = {0, 0, 0};
            for (int d = 0; d < 4; ++d) {
                const int x = kCrossX[d], y = kCrossY[d];
                const int colour = kind(i + x, j + y);
                const float w = 1.0f / (flat + std::abs(S(i + x, j + y) - S(i - x, j - y)) +
                                        std::abs(c - S(i + 2 * x, j + 2 * y)));
                sum[colour] += w * D(colour, i + x, j + y);
                weights[colour] += w;
            }
            D(0, i, j) = sum[0] / weights[0];
            D(2, i, j) = sum[2] / weights[2];
        }

    for (int j = -pad; j < height + pad; ++j) {
        uint16_t* row = out.origin + ptrdiff_t(j) * out.row;
        for (int i = -pad; i < width + pad; ++i) {
            const int k = kind(i, j);
            const float g = G(i, j);
            // The sampled colour is kept as it was.
            const uint16_t own = uint16_t(raw(i, j));
            uint16_t* px = row + ptrdiff_t(i) * out.pixel;
            px[0] = k == 0 ? own : fromRoot(g + D(0, i, j));
            px[out.plane] = k == 1 ? own : fromRoot(g);
            px[2 * out.plane] = k == 2 ? own : fromRoot(g + D(2, i, j));
        }
    }
    return true;
}

int BayerDemosaic::runDemosaic(const ICameraReaderEngine& engine, ICameraImageTile* tile, ICameraImage* mosaic)
{
    if (!tile || !mosaic)
        return 0;
    // The tile hands out a wrapper the caller owns.
    const std::unique_ptr<ICameraImage> owned(tile->image());
    ICameraImage* image = owned.get();
    if (!image)
        return 0;
    const int width = image->width(), height = image->height();
    const int pad = (image->paddedWidth() - width) / 2;
    const int border = (mosaic->paddedWidth() - mosaic->width()) / 2;
    const int borderY = (mosaic->paddedHeight() - mosaic->height()) / 2;
    if (mosaic->width() < width || mosaic->height() < height || pad < 0 || std::min(border, borderY) < pad + 4 ||
        (image->paddedHeight() - height) / 2 != pad)
        return 0;
    Mosaic in{mosaic->scanLine16(0), mosaic->nextPixel16(), mosaic->rowWords(), std::min(border, borderY)};
    Planes out{image->scanLine16(0), image->nextPixel16(), image->rowWords(), image->planeWords(), pad};
    const QRect& clip = engine.rawClipRect();
    return run(in, out, width, height, clip.left() + tile->x(), clip.top() + tile->y(), engine.grx(), engine.gry(),
               engine.interpThresh())
               ? 1
               : 0;
}
