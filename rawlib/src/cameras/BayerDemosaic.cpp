#include "BayerDemosaic.h"

#include "ICameraImage.h"
#include "ICameraReaderEngine.h"
#include "ICameraReaderObjectsFactory.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// s / n rounded to nearest, halves up, for either sign.
inline int divRound(int s, int n)
{
    const int num = 2 * s + n, den = 2 * n;
    return num >= 0 ? num / den : -((-num + den - 1) / den);
}

inline int clamp16(int v) { return v < 0 ? 0 : v > 65535 ? 65535 : v; }

} // namespace

bool BayerDemosaic::run(const Mosaic& in, const Planes& out, int width, int height, int rawX, int rawY, int grx,
                        int gry, int threshold)
{
    const int pad = out.pad;
    const int e = pad + 1; // green is needed one pixel beyond the output
    if (width < 1 || height < 1 || pad < 0 || in.border < e + 2)
        return false;
    const int gw = width + 2 * e, gh = height + 2 * e;
    std::vector<int> green(size_t(gw) * size_t(gh));
    auto S = [&](int i, int j) -> int { return in.origin[ptrdiff_t(j) * in.row + ptrdiff_t(i) * in.pixel]; };
    auto G = [&](int i, int j) -> int& { return green[size_t(j + e) * size_t(gw) + size_t(i + e)]; };
    // 0 red, 1 green, 2 blue.
    auto kind = [&](int i, int j) {
        const bool redRow = ((rawY + j) & 1) == gry;
        const bool isGreen = redRow ? ((rawX + i) & 1) == grx : ((rawX + i) & 1) != grx;
        return isGreen ? 1 : redRow ? 0 : 2;
    };

    for (int j = -e; j < height + e; ++j) {
        for (int i = -e; i < width + e; ++i) {
            const int c = S(i, j);
            if (kind(i, j) == 1) {
                G(i, j) = c;
                continue;
            }
            const int gl = S(i - 1, j), gr = S(i + 1, j), gu = S(i, j - 1), gd = S(i, j + 1);
            const int dh = 2 * c - S(i - 2, j) - S(i + 2, j);
            const int dv = 2 * c - S(i, j - 2) - S(i, j + 2);
            const int h = std::abs(gl - gr) + std::abs(dh);
            const int v = std::abs(gu - gd) + std::abs(dv);
            const int h4 = 2 * (gl + gr) + dh, v4 = 2 * (gu + gd) + dv;
            int g;
            if (h - v > threshold)
                g = divRound(v4, 4);
            else if (v - h > threshold)
                g = divRound(h4, 4);
            else
                g = divRound(h4 + v4, 8);
            G(i, j) = clamp16(g);
        }
    }

    for (int j = -pad; j < height + pad; ++j) {
        uint16_t* row = out.origin + ptrdiff_t(j) * out.row;
        for (int i = -pad; i < width + pad; ++i) {
            const int g = G(i, j);
            const int k = kind(i, j);
            int r, b;
            if (k == 1) {
                const int horizontal = S(i - 1, j) - G(i - 1, j) + S(i + 1, j) - G(i + 1, j);
                const int vertical = S(i, j - 1) - G(i, j - 1) + S(i, j + 1) - G(i, j + 1);
                const bool redRow = kind(i - 1, j) == 0;
                r = g + divRound(redRow ? horizontal : vertical, 2);
                b = g + divRound(redRow ? vertical : horizontal, 2);
            } else {
                const int diagonal = S(i - 1, j - 1) - G(i - 1, j - 1) + S(i + 1, j - 1) - G(i + 1, j - 1) +
                                     S(i - 1, j + 1) - G(i - 1, j + 1) + S(i + 1, j + 1) - G(i + 1, j + 1);
                const int other = g + divRound(diagonal, 4);
                r = k == 0 ? S(i, j) : other;
                b = k == 2 ? S(i, j) : other;
            }
            uint16_t* px = row + ptrdiff_t(i) * out.pixel;
            px[0] = uint16_t(clamp16(r));
            px[out.plane] = uint16_t(g);
            px[2 * out.plane] = uint16_t(clamp16(b));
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
    if (mosaic->width() < width || mosaic->height() < height || pad < 0 || std::min(border, borderY) < pad + 3 ||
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
