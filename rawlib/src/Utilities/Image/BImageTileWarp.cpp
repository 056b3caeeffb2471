// Radial warp of an image tile: the tile is filled from its tiled image's source through a
// radial distortion polynomial with a per-plane constant term, a rotation about the source's
// centre and an optional down-scale, interpolating bilinearly between source samples.

#include "Utilities/Image/BTiledImageAsset.h"


#include <cmath>

namespace {
// Written where the mapped source point lies outside the usable area.
constexpr uint16_t kFill = 4096;

// Counts rows from the first one by stride, so negative coordinates reach the tile's padding.
// There is no range check.
inline uint16_t* sampleAt(BImage* img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img->rowTable[0] + ptrdiff_t(y) * img->rowBytes) + x * img->nextPixel16 +
           c * (img->planeBytes / 2);
}
} // namespace

void BImageTileAsset::radialWarp(warpCoeff k, float scale, float angle)
{
    // scale is not part of this test because it moves nothing by itself: positions are multiplied
    // by it before the warp and divided by it afterwards.
    const bool noPolynomial = k.coeffA == 0.0 && k.coeffB == 0.0 && k.coeffC == 0.0;
    const bool unitPlanes = k.coeffD[0] == 1.0 && k.coeffD[1] == 1.0 && k.coeffD[2] == 1.0;
    if (noPolynomial && unitPlanes && angle == 0.0f)
        return;
    BImage* img = image();
    if (!img || img->bytesPerChannel != 2 || img->numChannels < 3)
        return;
    AutoUser wait;
    tiledImage->waitBlock(wait);
    ImageAssetPtr* held = tiledImage->getSourceImage();
    auto* source = held ? dynamic_cast<BTiledImageAsset*>(held->asset()) : nullptr;
    if (!source)
        return;
    AutoUser hold;
    hold.record(source);

    const float cosA = float(std::cos(double(angle))), sinA = float(std::sin(double(angle)));
    const int W = uint16_t(source->width), H = uint16_t(source->height);
    const int cx = W >> 1, cy = H >> 1;
    // Radii are measured in halves of the shorter side. For 6000x4000, a point 2000 pixels from
    // the centre has r = 1 and a corner about 1.8.
    const int m = std::min(W, H);
    const int p = pad;
    if (m <= 0)
        return;
    // Stays about two pixels inside the padded source, so the neighbours at sx + 1 and sy + 1 are
    // still covered by padding.
    auto usable = [&](int sx, int sy) { return sx >= 2 - p && sx < W + p - 2 && sy > 2 - p && sy < H + p - 2; };
    // The source tile image and local position of (sx, sy), or null where no tile exists.
    auto locate = [&](int sx, int sy, int& lx, int& ly) -> BImage* {
        // tileForPixel clamps, so a point in the source's outer border gets the nearest edge tile,
        // and lx or ly then points into that tile's padding.
        BImageTileAsset* t = source->tileForPixel(sx, sy);
        if (!t)
            return nullptr;
        lx = sx - int(t->tileX);
        ly = sy - int(t->tileY);
        return t->image();
    };

    // With rotation alone the three planes share one source position, so it is worked out once per
    // pixel.
    if (noPolynomial && unitPlanes && scale == 1.0f) {
        for (int y = -p; y < height + p; ++y)
            for (int x = -p; x < width + p; ++x) {
                const int X = int(tileX) + x, Y = int(tileY) + y;
                const float u = float(X - cx) * cosA + float(Y - cy) * sinA + float(cx) + 0.5f;
                const float v = float(Y - cy) * cosA - float(X - cx) * sinA + float(cy) + 0.5f;
                const int sx = int(u), sy = int(v);
                if (!usable(sx, sy)) {
                    for (int c = 0; c < 3; ++c)
                        *sampleAt(img, x, y, c) = kFill;
                    continue;
                }
                int lx, ly;
                BImage* s = locate(sx, sy, lx, ly);
                if (!s)
                    continue;
                const float fx = u - float(sx), fy = v - float(sy);
                for (int c = 0; c < 3; ++c) {
                    const float s00 = *sampleAt(s, lx, ly, c), s10 = *sampleAt(s, lx + 1, ly, c);
                    const float s01 = *sampleAt(s, lx, ly + 1, c), s11 = *sampleAt(s, lx + 1, ly + 1, c);
                    const float top = s00 + (s10 - s00) * fx, bottom = s01 + (s11 - s01) * fx;
                    *sampleAt(img, x, y, c) = uint16_t(int(top + (bottom - top) * fy));
                }
            }
        return;
    }

    // Twice the corner radius. Beyond it the polynomial is not evaluated, and the factor of 1000
    // throws the point far off the image, where it gets the fill.
    const float rMax = float(2.0 * std::sqrt(double(W) * W + double(H) * H) / m);
    // Each plane has its own constant term and so its own source position, which is why the plane
    // loop is outermost here.
    for (int c = 0; c < 3; ++c)
        for (int y = -p; y < height + p; ++y)
            for (int x = -p; x < width + p; ++x) {
                const int X = int(tileX) + x, Y = int(tileY) + y;
                int dx, dy;
                if (scale > 1.0f) {
                    // dx and dy point from the pixel to the centre, measured at the enlarged
                    // scale. A scale of 1 or less is ignored.
                    dx = int(float(cx) - float(X) * scale);
                    dy = int(float(cy) - float(Y) * scale);
                } else {
                    dx = cx - X;
                    dy = cy - Y;
                }
                float factor;
                if (noPolynomial) {
                    factor = float(k.coeffD[c]);
                } else {
                    const float r = float(std::sqrt(double(dx) * dx + double(dy) * dy) * (2.0 / m));
                    // A cubic in r, evaluated from the highest power down. The result multiplies
                    // the distance from the centre: with B = -0.01, D = 1 and the others 0, r = 1
                    // gives 0.99, so the sample comes from slightly nearer the centre.
                    factor = r > rMax ? 1000.0f
                                      : float(((k.coeffA * r + k.coeffB) * r + k.coeffC) * r + k.coeffD[c]);
                }
                const float fdx = float(dx) * factor, fdy = float(dy) * factor;
                float u, v;
                if (angle == 0.0f) {
                    u = float(cx) - fdx;
                    v = float(cy) - fdy;
                } else {
                    // Offsets are cut to whole pixels before the rotation, so fractions in this
                    // branch come from the sine and cosine.
                    const int ix = int(fdx), iy = int(fdy);
                    u = float(cx) - float(ix) * cosA - float(iy) * sinA;
                    v = float(cy) + float(ix) * sinA - float(iy) * cosA;
                }
                if (scale > 1.0f) {
                    u /= scale;
                    v /= scale;
                }
                u += 0.5f;
                v += 0.5f;
                // floor, unlike a cast, rounds down for negative positions in the left and top
                // border, which keeps fx and fy between 0 and 1.
                const int sx = int(std::floor(u)), sy = int(std::floor(v));
                // The fill goes in first, so both early exits below leave a defined value.
                uint16_t* out = sampleAt(img, x, y, c);
                *out = kFill;
                if (!usable(sx, sy))
                    continue;
                int lx, ly;
                BImage* s = locate(sx, sy, lx, ly);
                if (!s)
                    continue;
                const float s00 = *sampleAt(s, lx, ly, c);
                float s10 = s00, s01 = s00, s11 = s00;
                // Past this limit the three neighbours stay equal to s00, and the blend returns
                // s00 itself.
                if (!(lx + 1 >= s->width + 2 * s->padWidth - 2 || ly + 1 >= s->height + 2 * s->padLines - 2)) {
                    s10 = *sampleAt(s, lx + 1, ly, c);
                    s01 = *sampleAt(s, lx, ly + 1, c);
                    s11 = *sampleAt(s, lx + 1, ly + 1, c);
                }
                const float fx = u - float(sx), fy = v - float(sy);
                const float top = s00 + (s10 - s00) * fx, bottom = s01 + (s11 - s01) * fx;
                const float value = top + (bottom - top) * fy;
                *out = uint16_t(std::floor(value < 0.0f ? 0.0f : value > 65535.0f ? 65535.0f : value));
            }
}
