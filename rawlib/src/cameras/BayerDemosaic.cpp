#include "cameras/BayerDemosaic.h"
#include "cameras/DemosaicRoots.h"

#include "Pipe/ICameraImage.h"
#include "CameraReader/ICameraReaderEngine.h"
#include "CameraReader.Utils/ICameraReaderObjectsFactory.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using DemosaicRoots::fromRoot;
using DemosaicRoots::rootTable;

const int kDiagonalX[4] = {-1, 1, -1, 1}, kDiagonalY[4] = {-1, -1, 1, 1};

} // namespace

bool BayerDemosaic::run(const Mosaic& in, const Planes& out, int width, int height, int rawX, int rawY, int grx,
                        int gry, int threshold)
{
    const int pad = out.pad;
    const int e = pad + 1; // green and the differences to it are needed one pixel beyond the output
    const int f = e + 1;   // the differences along each axis one further
    const int r = f + 2;   // and the samples two further
    if (width < 1 || height < 1 || pad < 0 || in.border < r)
        return false;
    const float* root = rootTable();
    const float flat = float(std::max(1, threshold));
    // 0 red, 1 green, 2 blue.
    auto kind = [&](int i, int j) {
        const bool redRow = ((rawY + j) & 1) == gry;
        const bool isGreen = redRow ? ((rawX + i) & 1) == grx : ((rawX + i) & 1) != grx;
        return isGreen ? 1 : redRow ? 0 : 2;
    };
    auto raw = [&](int i, int j) -> int { return in.origin[ptrdiff_t(j) * in.row + ptrdiff_t(i) * in.pixel]; };

    const int rw = width + 2 * r;
    std::vector<float> roots(size_t(rw) * size_t(height + 2 * r));
    for (int j = -r; j < height + r; ++j)
        for (int i = -r; i < width + r; ++i)
            roots[size_t(j + r) * size_t(rw) + size_t(i + r)] = root[raw(i, j)];
    auto S = [&](int i, int j) { return roots[size_t(j + r) * size_t(rw) + size_t(i + r)]; };

    // Along each axis, green less the axis's other colour at every pixel: the mean of the two
    // neighbours of the missing colour plus a quarter of the present colour's second difference.
    const int fw = width + 2 * f;
    const size_t fArea = size_t(fw) * size_t(height + 2 * f);
    std::vector<float> axes(2 * fArea);
    auto axis = [&](int a, int i, int j) -> float& {
        return axes[size_t(a) * fArea + size_t(j + f) * size_t(fw) + size_t(i + f)];
    };
    for (int j = -f; j < height + f; ++j)
        for (int i = -f; i < width + f; ++i) {
            const float c = S(i, j);
            const float across = 0.5f * (S(i - 1, j) + S(i + 1, j)) + 0.25f * (2 * c - S(i - 2, j) - S(i + 2, j));
            const float down = 0.5f * (S(i, j - 1) + S(i, j + 1)) + 0.25f * (2 * c - S(i, j - 2) - S(i, j + 2));
            const bool green = kind(i, j) == 1;
            axis(0, i, j) = green ? c - across : across - c;
            axis(1, i, j) = green ? c - down : down - c;
        }

    const int gw = width + 2 * e;
    const size_t area = size_t(gw) * size_t(height + 2 * e);
    std::vector<float> planes(3 * area); // green, red - green, blue - green
    auto at = [&](int i, int j) { return size_t(j + e) * size_t(gw) + size_t(i + e); };
    auto G = [&](int i, int j) -> float& { return planes[at(i, j)]; };
    // c: 0 red, 2 blue.
    auto D = [&](int c, int i, int j) -> float& { return planes[(c ? 2 : 1) * area + at(i, j)]; };

    // Green at red and blue sites: along each axis the site colour plus the difference smoothed
    // 1-2-1 over the site and its two green neighbours; the axes weighted by the inverse of their
    // gradient and of how much the difference varies, plus the threshold (below which the axes
    // weigh alike).
    for (int j = -e; j < height + e; ++j)
        for (int i = -e; i < width + e; ++i) {
            const float c = S(i, j);
            if (kind(i, j) == 1) {
                G(i, j) = c;
                continue;
            }
            float estimate[2], weight[2];
            for (int a = 0; a < 2; ++a) {
                const int x = a == 0 ? 1 : 0, y = 1 - x;
                const float before = axis(a, i - x, j - y), here = axis(a, i, j), after = axis(a, i + x, j + y);
                estimate[a] = c + 0.25f * (before + 2 * here + after);
                weight[a] = 1.0f / (flat + std::abs(before - here) + std::abs(after - here) +
                                    std::abs(S(i + x, j + y) - S(i - x, j - y)) +
                                    std::abs(2 * c - S(i - 2 * x, j - 2 * y) - S(i + 2 * x, j + 2 * y)));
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
            const float left = S(i - 1, j), right = S(i + 1, j), up = S(i, j - 1), down = S(i, j + 1);
            const float wl = 1.0f / (flat + std::abs(left - right) + std::abs(c - S(i - 2, j)));
            const float wr = 1.0f / (flat + std::abs(right - left) + std::abs(c - S(i + 2, j)));
            const float wu = 1.0f / (flat + std::abs(up - down) + std::abs(c - S(i, j - 2)));
            const float wd = 1.0f / (flat + std::abs(down - up) + std::abs(c - S(i, j + 2)));
            const int rowColour = kind(i - 1, j), columnColour = 2 - rowColour;
            D(rowColour, i, j) = (wl * D(rowColour, i - 1, j) + wr * D(rowColour, i + 1, j)) / (wl + wr);
            D(columnColour, i, j) = (wu * D(columnColour, i, j - 1) + wd * D(columnColour, i, j + 1)) / (wu + wd);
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
