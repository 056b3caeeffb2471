// Background-mask primitives: colour conversions, grey utilities, padding, hole filling
// by grey reconstruction, small-region removal and box dilation.
#include "Mask.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {

size_t area(int w, int h)
{
    return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
}

// sRGB decoding of the 256 levels, computed once (colour maps convert every pixel).
double srgbToLinear(int c)
{
    static const std::vector<double> table = [] {
        std::vector<double> t(256);
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[i] = v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
        }
        return t;
    }();
    return table[static_cast<size_t>(c < 0 ? 0 : (c > 255 ? 255 : c))];
}

double labFunction(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

int clampIndex(int i, int n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// Neighbour offsets (dx, dy): the first half causal (upper-left, upper, upper-right,
// left), the second half anti-causal, for 8-connectivity; upper/left and lower/right for 4.
struct Neighbours {
    int count;
    int dx[8];
    int dy[8];
};

Neighbours neighboursFor(int connectivity)
{
    if (connectivity == 4)
        return {4, {0, -1, 0, 1}, {-1, 0, 1, 0}};
    return {8, {-1, 0, 1, -1, 1, -1, 0, 1}, {-1, -1, -1, 0, 1, 1, 1, 0}};
}

} // namespace

extern "C" {

void RGB2XYZ(int R, int G, int B, double *X, double *Y, double *Z)
{
    const double r = srgbToLinear(R) * 100.0;
    const double g = srgbToLinear(G) * 100.0;
    const double b = srgbToLinear(B) * 100.0;
    *X = r * 0.4124564 + g * 0.3575761 + b * 0.1804375;
    *Y = r * 0.2126729 + g * 0.7151522 + b * 0.072175;
    *Z = r * 0.0193339 + g * 0.119192 + b * 0.9503041;
}

void RGB2Lab(int R, int G, int B, double *L, double *a, double *b)
{
    double X, Y, Z;
    RGB2XYZ(R, G, B, &X, &Y, &Z);
    const double fx = labFunction(X / 95.047);
    const double fy = labFunction(Y / 100.0);
    const double fz = labFunction(Z / 108.883);
    *L = 116.0 * fy - 16.0;
    *a = 500.0 * (fx - fy);
    *b = 200.0 * (fy - fz);
}

void RGB2HSV(int R, int G, int B, double *H, double *S, double *L)
{
    const int mn = std::min({R, G, B});
    const int mx = std::max({R, G, B});
    *L = 100.0 * (mn + mx) / 510.0;
    if (mn == mx) {
        *S = 0.0;
        *H = 0.0;
        return;
    }
    *S = 100.0 - 100.0 * mn / mx;
    const double d = mx - mn;
    double h;
    if (R == mx)
        h = (G - B) / d;
    else if (G == mx)
        h = (B - R) / d + 2.0;
    else
        h = (R - G) / d + 4.0;
    *H = std::fmod(60.0 * h + 360.0, 360.0);
}

void RGB2HSV_(int R, int G, int B, double *H, double *S, double *L)
{
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mn = std::min({r, g, b});
    const double mx = std::max({r, g, b});
    *L = 100.0 * (mx + mn) / 2.0;
    if (mn == mx) {
        *S = 0.0;
        *H = 0.0;
        return;
    }
    const double d = mx - mn;
    *S = *L < 50.0 ? 100.0 * d / (mx + mn) : 100.0 * d / (1.0 - std::fabs(2.0 * *L / 100.0 - 1.0));
    double h;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = (b - r) / d + 2.0;
    else
        h = (r - g) / d + 4.0;
    *H = std::fmod(60.0 * h + 360.0, 360.0);
}

float floatmod(float a, float b)
{
    return std::fmod(a, b);
}

bool areClose(int a, int b, float tolerance)
{
    return b - tolerance < a && a < b + tolerance;
}

bool betweenAngles(float a, float b, float c)
{
    float d = c - a;
    float e = c - b;
    if (d > 180.0f)
        d = -(360.0f + a - c);
    if (e > 180.0f)
        e = -(360.0f + b - c);
    return (d < 0 && 0 < e) || (e < 0 && 0 < d);
}

void fillGreyFromRgb(unsigned char *dst, unsigned char *src, int width, int height, int srcStride,
                     int bytesPerPixel)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dst[static_cast<size_t>(y) * width + x] =
                src[static_cast<size_t>(y) * srcStride + static_cast<size_t>(x) * bytesPerPixel] > 127 ? 255 : 0;
}

void greyBufToRGB(unsigned char *src, unsigned char *dst, int width, int height, int dstStride, int bytesPerPixel)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char *p = dst + static_cast<size_t>(y) * dstStride + static_cast<size_t>(x) * bytesPerPixel;
            p[0] = p[1] = p[2] = src[static_cast<size_t>(y) * width + x];
        }
}

void calcGreyStatsInRect(unsigned char *img, int stride, int x, int y, int w, int h, float *mean, float *stdev)
{
    const int s = stride <= 200 ? 1 : stride / 200;
    double sum = 0.0, squares = 0.0;
    long count = 0;
    for (int r = y; r < y + h; r += s)
        for (int c = x; c < x + w; c += s) {
            const double v = img[static_cast<size_t>(r) * stride + c];
            sum += v;
            squares += v * v;
            ++count;
        }
    *mean = count ? static_cast<float>(sum / count) : 0.0f;
    *stdev = count > 1 ? static_cast<float>(std::sqrt(std::max(0.0, (squares - sum * sum / count) / (count - 1))))
                       : 0.0f;
}

void stretchNNgrey(unsigned char *dst, unsigned char *src, int dstW, int dstH, int srcW, int srcH)
{
    if (dstW == srcW && dstH == srcH) {
        std::memcpy(dst, src, area(srcW, srcH));
        return;
    }
    for (int y = 0; y < dstH; ++y) {
        const int sy = std::min(static_cast<int>(static_cast<double>(y) * srcH / dstH), srcH - 1);
        for (int x = 0; x < dstW; ++x) {
            const int sx = std::min(static_cast<int>(static_cast<double>(x) * srcW / dstW), srcW - 1);
            dst[static_cast<size_t>(y) * dstW + x] = src[static_cast<size_t>(sy) * srcW + sx];
        }
    }
}

float compareBW(unsigned char *a, unsigned char *b, int w, int h, int step)
{
    if (step < 1)
        step = 1;
    long matches = 0;
    for (int y = 0; y < h - step; y += step)
        for (int x = 0; x < w - step; x += step) {
            const size_t i = static_cast<size_t>(y) * w + x;
            matches += a[i] == b[i];
        }
    return static_cast<float>(matches) * step * step / (static_cast<float>(w) * h);
}

void binarizeSobel(unsigned char *dst, unsigned char *edges, int dstW, int dstH, int srcW, int srcH, float mean,
                   float stdev, bool threshold)
{
    const int f = static_cast<int>(static_cast<double>(dstW) / srcW + 0.5);
    if (f < 1)
        return;
    for (int sy = 0; sy < srcH; ++sy)
        for (int sx = 0; sx < srcW; ++sx) {
            const int v = edges[static_cast<size_t>(sy) * srcW + sx];
            const unsigned char out =
                threshold ? (v < mean + 2 * stdev + 1 ? 255 : 0) : static_cast<unsigned char>(255 - std::min(6 * v, 255));
            for (int dy = 0; dy < f && sy * f + dy < dstH; ++dy)
                for (int dx = 0; dx < f && sx * f + dx < dstW; ++dx)
                    dst[static_cast<size_t>(sy * f + dy) * dstW + sx * f + dx] = out;
        }
}

void addGrad(unsigned char *mask, int width, int height, int endPercent, int lengthPercent, int endValue)
{
    const int e = std::min(static_cast<int>(static_cast<long long>(height) * endPercent / 100), height);
    const int s = std::max(e - static_cast<int>(static_cast<long long>(height) * std::max(lengthPercent, 1) / 100), 0);
    for (int row = std::max(s, 0); row < e; ++row)
        std::memset(mask + static_cast<size_t>(row) * width,
                    static_cast<int>(255 - static_cast<double>(row - s) * (255 - endValue) / (e - s)), width);
    for (int row = std::max(e, 0); row < height; ++row)
        std::memset(mask + static_cast<size_t>(row) * width, endValue, width);
}

unsigned char *create_padded(unsigned char *img, int w, int h, int fill, int pad, bool mirror)
{
    if (w <= 0 || h <= 0 || pad < 0)
        return nullptr;
    const int pw = w + 2 * pad, ph = h + 2 * pad;
    auto *out = static_cast<unsigned char *>(std::malloc(area(pw, ph)));
    if (!out)
        return nullptr;
    if (!mirror)
        std::memset(out, fill, area(pw, ph));
    for (int py = 0; py < ph; ++py) {
        int sy = py - pad;
        if (mirror) {
            // Rows repeat the edge row; columns mirror about it. Indices are kept inside
            // the image when the pad exceeds its size.
            if (sy < 0)
                sy = -sy - 1;
            else if (sy >= h)
                sy = 2 * h - 1 - sy;
            sy = clampIndex(sy, h);
        } else if (sy < 0 || sy >= h) {
            continue;
        }
        unsigned char *row = out + static_cast<size_t>(py) * pw;
        std::memcpy(row + pad, img + static_cast<size_t>(sy) * w, static_cast<size_t>(w));
        if (mirror)
            for (int k = 1; k <= pad; ++k) {
                row[pad - k] = img[static_cast<size_t>(sy) * w + clampIndex(k, w)];
                row[pad + w - 1 + k] = img[static_cast<size_t>(sy) * w + clampIndex(w - 1 - k, w)];
            }
    }
    return out;
}

void unpad(unsigned char *dst, unsigned char *padded, int w, int h, int pad)
{
    const int pw = w + 2 * pad;
    for (int y = 0; y < h; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * w, padded + static_cast<size_t>(y + pad) * pw + pad,
                    static_cast<size_t>(w));
}

void imcomplement(unsigned char *img, int size)
{
    for (int i = 0; i < size; ++i)
        img[i] = static_cast<unsigned char>(255 - img[i]);
}

void set_nonborder_pixels_to_0(unsigned char *img, int w, int h)
{
    if (w <= 2)
        return;
    for (int y = 0; y < h; ++y)
        std::memset(img + static_cast<size_t>(y) * w + 1, 0, static_cast<size_t>(w - 2));
}

void imreconstruct(unsigned char *out, unsigned char *marker, unsigned char *mask, int w, int h, int connectivity)
{
    if (w <= 0 || h <= 0)
        return;
    unsigned char *J = create_padded(marker, w, h, 0, 1, false);
    unsigned char *I = create_padded(mask, w, h, 0, 1, false);
    if (!J || !I) {
        std::free(J);
        std::free(I);
        return;
    }
    const int pw = w + 2;
    const Neighbours nb = neighboursFor(connectivity);
    const int half = nb.count / 2;
    auto at = [pw](int x, int y) { return static_cast<size_t>(y) * pw + x; };

    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            unsigned char v = J[at(x, y)];
            for (int k = 0; k < half; ++k)
                v = std::max(v, J[at(x + nb.dx[k], y + nb.dy[k])]);
            J[at(x, y)] = std::min(v, I[at(x, y)]);
        }
    std::deque<size_t> queue;
    for (int y = h; y >= 1; --y)
        for (int x = w; x >= 1; --x) {
            unsigned char v = J[at(x, y)];
            for (int k = half; k < nb.count; ++k)
                v = std::max(v, J[at(x + nb.dx[k], y + nb.dy[k])]);
            const size_t p = at(x, y);
            J[p] = std::min(v, I[p]);
            for (int k = half; k < nb.count; ++k) {
                const size_t q = at(x + nb.dx[k], y + nb.dy[k]);
                if (J[q] < J[p] && J[q] < I[q]) {
                    queue.push_back(p);
                    break;
                }
            }
        }
    while (!queue.empty()) {
        const size_t p = queue.front();
        queue.pop_front();
        const int x = static_cast<int>(p % pw), y = static_cast<int>(p / pw);
        for (int k = 0; k < nb.count; ++k) {
            const size_t q = at(x + nb.dx[k], y + nb.dy[k]);
            if (J[q] < J[p] && I[q] != J[q]) {
                J[q] = std::min(J[p], I[q]);
                queue.push_back(q);
            }
        }
    }
    unpad(out, J, w, h, 1);
    std::free(J);
    std::free(I);
}

void imfill_grey(unsigned char *img, int w, int h, int connectivity, bool invert)
{
    const size_t n = area(w, h);
    if (n == 0)
        return;
    if (connectivity != 4)
        connectivity = 8;
    if (invert)
        imcomplement(img, static_cast<int>(n));
    std::vector<unsigned char> mask(img, img + n);
    imcomplement(mask.data(), static_cast<int>(n));
    std::vector<unsigned char> marker(mask);
    set_nonborder_pixels_to_0(marker.data(), w, h);
    imreconstruct(img, marker.data(), mask.data(), w, h, connectivity);
    imcomplement(img, static_cast<int>(n));
    if (invert)
        imcomplement(img, static_cast<int>(n));
}

void bwareaopen_grey(unsigned char *img, int w, int h, int area100, int connectivity, bool invert)
{
    const long long limit = static_cast<long long>(area(w, h)) * area100 / 10000;
    const unsigned char background = invert ? 0 : 255;
    for (const std::vector<int> &component : connected_components(img, w, h, connectivity, invert))
        if (static_cast<long long>(component.size()) < limit)
            for (int i : component)
                img[i] = background;
}

void bwdilateHorizontal(unsigned char *img, int w, int h, int size, bool erode)
{
    const int L = std::max(size | 1, 3);
    if (w < L || h <= 0)
        return;
    const unsigned char value = erode ? 0 : 255;
    std::vector<unsigned char> out(img, img + area(w, h));
    for (int y = 0; y < h; ++y) {
        const unsigned char *row = img + static_cast<size_t>(y) * w;
        unsigned char *dst = out.data() + static_cast<size_t>(y) * w;
        auto active = [&](int x) { return erode ? row[x] == 0 : row[x] != 0; };
        int count = 0;
        for (int x = 0; x < L; ++x)
            count += active(x);
        for (int start = 0; start + L <= w; ++start) {
            if (start > 0)
                count += active(start + L - 1) - active(start - 1);
            if (count > 0) {
                dst[start + L / 2] = value;
                if (start == 0)
                    std::fill(dst, dst + L, value);
                if (start + L == w)
                    std::fill(dst + w - L / 2, dst + w, value);
            }
        }
    }
    std::memcpy(img, out.data(), out.size());
}

void transpose(unsigned char *dst, unsigned char *src, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst[static_cast<size_t>(x) * h + y] = src[static_cast<size_t>(y) * w + x];
}

void bwdilate(unsigned char *img, int w, int h, int size, bool erode)
{
    std::vector<unsigned char> t(area(w, h));
    if (t.empty())
        return;
    bwdilateHorizontal(img, w, h, size, erode);
    transpose(t.data(), img, w, h);
    bwdilateHorizontal(t.data(), h, w, size, erode);
    transpose(img, t.data(), h, w);
}

void bwdilateNaive(unsigned char *img, int w, int h, int size, bool erode)
{
    const int L = std::max(size | 1, 3);
    if (w <= 0 || h <= 0)
        return;
    if (L < 6) {
        std::vector<unsigned char> in(img, img + area(w, h));
        const int r = L / 2;
        for (int y = L; y < h - L; ++y)
            for (int x = L; x < w - L; ++x) {
                const unsigned char v = in[static_cast<size_t>(y) * w + x];
                if (erode ? v == 0 : v != 0)
                    continue;
                bool hit = false;
                for (int dy = -r; dy <= r && !hit; ++dy)
                    for (int dx = -r; dx <= r && !hit; ++dx) {
                        const unsigned char n = in[static_cast<size_t>(y + dy) * w + x + dx];
                        hit = erode ? n == 0 : n != 0;
                    }
                if (hit)
                    img[static_cast<size_t>(y) * w + x] = erode ? 0 : 255;
            }
        return;
    }
    const int f = L / 3;
    const int sw = w / f, sh = h / f;
    if (sw <= 0 || sh <= 0)
        return;
    std::vector<unsigned char> small(area(sw, sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            small[static_cast<size_t>(y) * sw + x] = img[static_cast<size_t>(y) * f * w + static_cast<size_t>(x) * f];
    bwdilate(small.data(), sw, sh, 5, erode);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            for (int dy = 0; dy < f && y * f + dy < h; ++dy)
                for (int dx = 0; dx < f && x * f + dx < w; ++dx)
                    img[static_cast<size_t>(y * f + dy) * w + x * f + dx] = small[static_cast<size_t>(y) * sw + x];
}

} // extern "C"

std::vector<std::vector<int>> connected_components(unsigned char *img, int w, int h, int connectivity, bool invert)
{
    std::vector<std::vector<int>> components;
    const unsigned char background = invert ? 0 : 255;
    const unsigned char foreground = invert ? 255 : 0;
    unsigned char *padded = create_padded(img, w, h, background, 1, false);
    if (!padded)
        return components;
    const int pw = w + 2;
    const Neighbours nb = neighboursFor(connectivity);
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            const size_t start = static_cast<size_t>(y) * pw + x;
            if (padded[start] == background)
                continue;
            padded[start] = background;
            std::vector<size_t> list{start};
            for (size_t i = 0; i < list.size(); ++i) {
                const int px = static_cast<int>(list[i] % pw), py = static_cast<int>(list[i] / pw);
                for (int k = 0; k < nb.count; ++k) {
                    const size_t q = static_cast<size_t>(py + nb.dy[k]) * pw + px + nb.dx[k];
                    if (padded[q] == foreground) {
                        padded[q] = background;
                        list.push_back(q);
                    }
                }
            }
            std::vector<int> component;
            component.reserve(list.size());
            for (size_t p : list)
                component.push_back(static_cast<int>((p / pw - 1) * w + (p % pw - 1)));
            components.push_back(std::move(component));
        }
    std::free(padded);
    return components;
}
