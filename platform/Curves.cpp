/*
 * Builds 256-entry tone tables, maps 8- or 16-bit pixels through them in place, and blends one
 * buffer into another. Gamma and positive contrast are computed directly, while the other shapes
 * are drawn as a Bezier curve on a small canvas and read back column by column.
 * allocFinishing1DLut8() chains several tables into one, so the pixels are mapped only once.
 * DoBlend() stands apart from the tables: it splits the rows into bands and hands them to workers.
 */
#include "Curves.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <pthread.h>

#include "WorkPool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <vector>

const unsigned char gPositiveContrast[256] = {
    0, 1, 2, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 10, 11, 12, 13, 14, 14, 15, 16, 17, 18, 19, 20, 20, 21, 22, 23, 24,
    25, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76,
    77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 90, 91, 92, 93, 94, 95, 96, 97, 98, 100, 101, 102, 103, 104,
    105, 106, 108, 109, 110, 111, 112, 113, 114, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 128, 129, 130,
    131, 132, 134, 135, 136, 137, 138, 140, 141, 142, 143, 144, 145, 147, 148, 149, 150, 151, 153, 154, 155, 156,
    157, 158, 159, 161, 162, 163, 164, 165, 166, 167, 168, 169, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180,
    181, 182, 183, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203,
    204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 218, 219, 220, 221, 222, 223, 224,
    225, 226, 227, 228, 229, 230, 230, 231, 232, 233, 234, 235, 236, 237, 237, 238, 239, 240, 241, 242, 243, 243,
    244, 245, 246, 247, 248, 248, 249, 250, 251, 252, 253, 253, 254, 255};

namespace {

// Uses malloc because callers release tables with free(). A failed allocation throws, so the
// result is never null.
unsigned char* identity()
{
    auto* t = static_cast<unsigned char*>(std::malloc(256));
    if (!t)
        throw std::bad_alloc();
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    return t;
}

// The exponent is 2 at amounts 20 and -20. A positive amount applies it to the distance from white
// and brightens: at 20, entry 128 becomes 191, and at -20 it becomes 64. Entries 0 and 255 stay
// put.
void gammaCurve(unsigned char* t, int a)
{
    if (a == 0)
        return;
    const float p = (20.0f + float(std::abs(a))) / 20.0f;
    for (int i = 0; i < 256; ++i) {
        float v;
        if (a > 0)
            v = 255.0f - std::pow((255.0f - float(i)) / 255.0f, p) * 255.0f;
        else
            v = std::pow(float(i) / 255.0f, p) * 255.0f;
        int e = static_cast<int>(v);
        t[i] = static_cast<unsigned char>(std::clamp(e, 0, 255));
    }
}

void positiveContrast(unsigned char* t, int a)
{
    if (a <= 0)
        return;
    const int v = std::min(a, 200);
    for (int i = 0; i < 256; ++i) {
        // At amount 200 the offset doubles: entry 4, with table value 3, becomes 4 - 2 = 2. The
        // division drops fractions, so at 50 the same entry stays 4.
        const int e = i + v * (int(gPositiveContrast[i]) - i) / 100;
        t[i] = static_cast<unsigned char>(std::clamp(e, 0, 255));
    }
}

// entry i becomes second[entry i]
void compose(unsigned char* t, const unsigned char* second)
{
    for (int i = 0; i < 256; ++i)
        t[i] = second[t[i]];
}

}  // namespace

// Draws a line from the origin to point 0, the cubic to point 3 and a line towards the top right,
// with coordinates as fractions of 256. An unlit column can keep its old entry, so the table must
// be filled beforehand.
void drawBezierCurve(unsigned char* table, float x0, float y0, float x3, float y3, float x1, float y1, float x2,
                     float y2)
{
    // The canvas has y growing upward; Qt's grows downward, so point y lands at 256 - y.
    QImage canvas(256, 256, QImage::Format_Grayscale8);
    canvas.fill(0);
    {
        QPainter painter(&canvas);
        // An aliased one-pixel line lights at least one pixel fully in every column it crosses;
        // an anti-aliased one may leave a column below the threshold where it crosses a pixel
        // corner.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QPen pen(Qt::white);
        pen.setWidthF(1.0);
        painter.setPen(pen);
        // A run along y = 0 would only half cover the bottom row: it is drawn through the row's
        // centre so that it reads back as 0.
        auto pt = [](float x, float y) { return QPointF(x, std::min(256.0 - y, 255.5)); };
        QPainterPath path(pt(0, 0));
        path.lineTo(pt(256 * x0, 256 * y0));
        path.cubicTo(pt(256 * x1, 256 * y1), pt(256 * x2, 256 * y2), pt(256 * x3, 256 * y3));
        // Ending one unit above the canvas lets a curve that is already at the top run out of it.
        path.lineTo(pt(256, 257));
        painter.drawPath(path);
    }
    int topFirst = -1;  // first column whose top row (y = 255) is lit
    for (int x = 0; x < 256; ++x)
        if (canvas.constScanLine(0)[x] >= 128) {
            topFirst = x;
            break;
        }
    for (int x = 0; x < 256; ++x) {
        int found = -1;
        // Scanning upward takes the lowest lit pixel, so a steep stretch lighting rows 40 to 43 of
        // one column gives 40.
        for (int y = 0; y < 256; ++y) {  // y = 0 is the bottom row (Qt row 255)
            if (canvas.constScanLine(255 - y)[x] >= 128) {
                found = y;
                break;
            }
        }
        // An unlit column to the right of the first lit top pixel is where the path has run above
        // the canvas, so it counts as 255.
        if (found >= 0)
            table[x] = static_cast<unsigned char>(found);
        else if (topFirst >= 0 && x > topFirst)
            table[x] = 255;
    }
}

// Amount 0 gives the identity for every type. For most Bezier types the sign picks the curve and
// the size of the amount sets how far the identity is pulled towards it at the end. LUT_WHITEPOINT
// differs: its amount is a ratio in ten-thousandths.
unsigned char* alloc1DLut8(LutType type, int amount, int shape)
{
    unsigned char* t = identity();
    if (amount == 0)
        return t;
    if (type == LUT_GAMMA) {
        gammaCurve(t, amount);
        return t;
    }
    if (type == LUT_POSITIVE_CONTRAST) {
        positiveContrast(t, amount);
        return t;
    }
    const int s = std::clamp(shape, 0, 100);
    const float k = float(s) / 100.0f;
    const double k4 = double(k / 4.0f);
    const double kd = double(k);
    const bool pos = amount >= 1;
    double p[8] = {0, 0, 0, 0, 0, 0, 1, 1};  // P0, P1, P2, P3
    auto set = [&](double a, double b, double c, double d, double e, double f, double g, double h) {
        p[0] = a; p[1] = b; p[2] = c; p[3] = d; p[4] = e; p[5] = f; p[6] = g; p[7] = h;
    };
    switch (type) {
    case LUT_CONTRAST:
        if (pos) set(0, 0, 0.5, 0, 0.5, 0.97, 1, 1);
        else set(0, 0, 0, 0.5, 0.97, 0.5, 1, 1);
        break;
    case LUT_BLACKS:
        if (pos) {
            // The curve ends on the diagonal at v, and the line drawn on from there leaves the
            // tones above almost unchanged. With shape 10, v is 0.525, so that begins near entry
            // 134.
            const double v = 0.5 + k4, w = 2 * v;
            set(0, 0, 0.16 * w * w, 0.34 * w * w, 2 * v - 0.85, 2 * v - 0.85, v, v);
        } else {
            set(0, 0, 0.1 + 0.65 * kd, 0, 0.59 * kd, 0, 0.4 + 0.38 * kd, 0.4 + 0.38 * kd);
        }
        break;
    case LUT_SHADOWS:
        if (pos) set(0, 0, 0.25 + 0.25 * kd, 0.5 + 0.5 * kd, 0.12 + 0.73 * kd, 0.12 + 0.73 * kd, 0.8 + 0.2 * kd, 0.8 + 0.2 * kd);
        else set(0, 0, 0.25 + 0.53 * kd, 0, 0.48 * kd, 0, 0.96, 0.96);
        break;
    case LUT_HIGHLIGHTS:
        // When positive, P3 reaches full height before the right edge: shape 70 puts it at x
        // 0.834, column 213, and the columns after it read 255.
        if (pos) set(0, 0, 0.25 + 0.47 * kd, 0.25 + 0.47 * kd, 0.25 + 0.47 * kd, 1, 0.54 + 0.42 * kd, 1);
        else set(0, 0, 0.25 + 0.62 * kd, 0.25 + 0.62 * kd, 0.57 + 0.1 * kd, 0.26 * kd, 1, 1);
        break;
    case LUT_WHITES:
        if (pos) set(0.53, 0.53, 0.66 + 0.14 * kd, 0.66 + 0.14 * kd, 0.66 + 0.22 * kd, 1, 0.8 + 0.15 * kd, 1);
        else set(0.48 + 0.27 * kd, 0.48 + 0.27 * kd, 0.77 + 0.09 * kd, 0.77 + 0.09 * kd, 0.88 + 0.03 * kd, 0.58 + 0.18 * kd, 1, 1);
        break;
    case LUT_WHITEPOINT: {
        // At 20000 r is 2 and P1 sits at (0.5, 1), so the curve climbs to white early. At 5000 P1
        // sits at (1, 0.5) instead.
        const double r = double(amount) / 10000.0;
        if (r > 1) set(0, 0, 1 / r, 1, (1 - 1 / r) * shape / 100.0 + 1 / r, 1, 1, 1);
        else set(0, 0, 1, r, 1, (1 - r) * shape / 100.0 + r, 1, 1);
        break;
    }
    default:
        set(0, 0, 0, 0, 0, 0, 1, 1);
        break;
    }
    drawBezierCurve(t, float(p[0]), float(p[1]), float(p[6]), float(p[7]), float(p[2]), float(p[3]), float(p[4]),
                    float(p[5]));
    if (type == LUT_WHITEPOINT)
        return t;
    // Moves the entry only part of the way from i: amount 50 with i = 100 and a curve value of 140
    // gives 120. From 100 up, with either sign, the curve stands as drawn.
    if (amount >= -99 && amount <= 99) {
        const int a = std::abs(amount);
        for (int i = 0; i < 256; ++i)
            t[i] = static_cast<unsigned char>(i + int(double(a) * double(int(t[i]) - i) / 100.0));
    }
    return t;
}

unsigned char* Alloc1DLut8(int type, int amount, int shape)
{
    return alloc1DLut8(static_cast<LutType>(type), amount, shape);
}

unsigned char* allocFinishing1DLut8(const LMVParams* p, int, int, int highlightShape, int)
{
    unsigned char* t = identity();
    if (!p || !p->bGroupFinishing)
        return t;
    auto step = [&](bool on, LutType type, int amount, int shape) {
        if (!on)
            return;
        std::unique_ptr<unsigned char, decltype(&std::free)> second(alloc1DLut8(type, amount, shape), &std::free);
        compose(t, second.get());
    };
    // The order matters, since each step looks up the result of those before it: exposure 20 takes
    // 128 to 191, and the contrast curve is then read at 191.
    step(p->bFinishExposure, LUT_GAMMA, p->iFinishExposure, 0);
    step(p->bFinishContrast, LUT_CONTRAST, p->iFinishContrast, 0);
    step(p->bFinishShadows, LUT_SHADOWS, p->iFinishShadows, 1);
    step(p->bFinishBlacks, LUT_BLACKS, p->iFinishBlacks, 10);
    step(p->bFinishWhites, LUT_WHITES, p->iFinishWhites, 100);
    step(p->bFinishHighlights, LUT_HIGHLIGHTS, p->iFinishHighlights, highlightShape);
    step(p->bFinishPositiveContrast, LUT_POSITIVE_CONTRAST, p->iFinishPositiveContrast, 0);
    return t;
}

// The result only points into `pixels`, which must outlive it. iColumnStep is in bytes. Null
// pixels give null pointers, which apply1DLuts() takes as nothing to do.
LumivantImageTransfer describeBuffer(void* pixels, int stride, int width, int height, bool is16, bool hasAlpha)
{
    LumivantImageTransfer t{};
    t.iFormat = is16 ? 1 : 0;
    t.iWidth = width;
    t.iHeight = height;
    t.iStride = stride;
    t.iColumnStep = is16 ? (hasAlpha ? 8 : 6) : (hasAlpha ? 4 : 3);
    auto* p = static_cast<uint8_t*>(pixels);
    const int sample = is16 ? 2 : 1;
    t.pRed = p;
    t.pGreen = p ? p + sample : nullptr;
    t.pBlue = p ? p + 2 * sample : nullptr;
    return t;
}

// Works from pRed and the two samples after it; pGreen and pBlue are not read. A fourth sample is
// skipped unchanged, and formats other than 0 and 1 leave the buffer alone.
void apply1DLuts(LumivantImageTransfer* image, const unsigned char* c0, const unsigned char* c1,
                 const unsigned char* c2)
{
    if (!image || !image->pRed || !c0 || !c1 || !c2)
        return;
    const int w = image->iWidth, h = image->iHeight;
    if (image->iFormat == 0) {
        const int step = image->iColumnStep > 3 ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            uint8_t* p = image->pRed + size_t(y) * image->iStride;
            for (int x = 0; x < w; ++x, p += step) {
                p[0] = c0[p[0]];
                p[1] = c1[p[1]];
                p[2] = c2[p[2]];
            }
        }
    } else if (image->iFormat == 1) {
        // Stretches a table to all 16-bit values: the high byte picks the entry and the low byte
        // moves towards the next. With c[10] = 20 and c[11] = 24, sample 2688 (10 * 256 + 128)
        // gives 5120 + 4 * 128 = 5632. Entry 255 has no successor and uses itself, which keeps the
        // read inside the table.
        auto expand = [](const unsigned char* c) {
            std::vector<uint16_t> t(65536);
            for (int i = 0; i < 256; ++i) {
                const int next = i < 255 ? c[i + 1] : c[255];
                for (int j = 0; j < 256; ++j)
                    t[size_t(i) * 256 + j] = uint16_t(int(c[i]) * 256 + (next - int(c[i])) * j);
            }
            return t;
        };
        const std::vector<uint16_t> t0 = expand(c0);
        // One curve is often passed for all three channels, so comparing pointers avoids expanding
        // it again.
        const std::vector<uint16_t> t1 = (c1 == c0) ? t0 : expand(c1);
        const std::vector<uint16_t> t2 = (c2 == c0) ? t0 : (c2 == c1 ? t1 : expand(c2));
        const int step = image->iColumnStep / 2 >= 4 ? 4 : 3;
        for (int y = 0; y < h; ++y) {
            auto* p = reinterpret_cast<uint16_t*>(image->pRed + size_t(y) * image->iStride);
            for (int x = 0; x < w; ++x, p += step) {
                p[0] = t0[p[0]];
                p[1] = t1[p[1]];
                p[2] = t2[p[2]];
            }
        }
    }
}

void Apply1DLuts(void* pixels, int stride, int width, int height, bool is16, bool, bool hasAlpha,
                 const unsigned char* c0, const unsigned char* c1, const unsigned char* c2)
{
    LumivantImageTransfer t = describeBuffer(pixels, stride, width, height, is16, hasAlpha);
    apply1DLuts(&t, c0, c1, c2);
}

bool applyFinishingCurves(void* pixels, int stride, int width, int height, bool is16, bool, bool hasAlpha,
                          int exposure, int contrast, int shadows, int blacks, int whites, int highlights,
                          int positiveContrast)
{
    if (!exposure && !contrast && !shadows && !blacks && !whites && !highlights && !positiveContrast)
        return true;
    LMVParams p;
    std::memset(&p, 0, sizeof p);
    // Without the group flag allocFinishing1DLut8() would return the identity and ignore the
    // amounts.
    p.bGroupFinishing = true;
    p.iFinishExposure = exposure;
    p.bFinishExposure = exposure != 0;
    p.iFinishContrast = contrast;
    p.bFinishContrast = contrast != 0;
    p.iFinishShadows = shadows;
    p.bFinishShadows = shadows != 0;
    p.iFinishBlacks = blacks;
    p.bFinishBlacks = blacks != 0;
    p.iFinishWhites = whites;
    p.bFinishWhites = whites != 0;
    p.iFinishHighlights = highlights;
    p.bFinishHighlights = highlights != 0;
    p.iFinishPositiveContrast = positiveContrast;
    p.bFinishPositiveContrast = positiveContrast != 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> curve(allocFinishing1DLut8(&p, 0, 0, 70, 0), &std::free);
    LumivantImageTransfer t = describeBuffer(pixels, stride, width, height, is16, hasAlpha);
    apply1DLuts(&t, curve.get(), curve.get(), curve.get());
    return true;
}

bool applyEV(void* pixels, int stride, int width, int height, bool is16, bool, bool hasAlpha, int ev)
{
    // The values of `ev` that change nothing are 20 and -20. 10 gives a = 10 and brightens, 30
    // gives -10 and darkens, and 0 takes the second branch and gives -20.
    const int a = (ev > 0 ? 20 : -20) - ev;
    if (a == 0)
        return true;
    std::unique_ptr<unsigned char, decltype(&std::free)> curve(alloc1DLut8(LUT_GAMMA, a, 0), &std::free);
    LumivantImageTransfer t = describeBuffer(pixels, stride, width, height, is16, hasAlpha);
    apply1DLuts(&t, curve.get(), curve.get(), curve.get());
    return true;
}

namespace {

// One worker's share of a blend; endRow is exclusive. The buffers are borrowed from DoBlend()'s
// caller, and a null mask selects the fixed strength.
struct BlendBand {
    int index;
    volatile int status;
    LumivantImageTransfer* first;
    LumivantImageTransfer* second;
    LumivantImageTransfer* mask;
    int strength;
    int startRow;
    int endRow;
    bool invert;
};

// The stride and pixel step of the second buffer serve the first too, so both must share size,
// layout and sample type. A fourth sample keeps the second buffer's value.
template <typename T>
void blendRows(BlendBand* b)
{
    const LumivantImageTransfer& s = *b->second;
    const int step = (s.iFormat == 0 ? s.iStride >= 4 * s.iWidth : s.iStride >= 8 * s.iWidth) ? 4 : 3;
    const int fixedW = 255 - b->strength * 255 / 100;
    for (int y = b->startRow; y < b->endRow; ++y) {
        T* d = reinterpret_cast<T*>(s.pRed + size_t(y) * s.iStride);
        const T* f = reinterpret_cast<const T*>(b->first->pRed + size_t(y) * s.iStride);
        const uint8_t* m = b->mask ? b->mask->pRed + size_t(y) * b->mask->iStride : nullptr;
        for (int x = 0; x < s.iWidth; ++x, d += step, f += step) {
            int w = fixedW;
            if (m)
                w = b->invert ? 255 - m[x] : m[x];
            // The weight becomes a whole percentage of the first buffer. Strength 30 gives fixedW
            // = 255 - 76 = 179 and o = 70, so 30 percent of the second stays; a mask byte of 128
            // gives 50.
            const int o = w * 100 / 255;
            for (int c = 0; c < 3; ++c)
                d[c] = T((int64_t(f[c]) * o + int64_t(d[c]) * (100 - o)) / 100);
        }
    }
}

void* blendBand(void* arg)
{
    auto* b = static_cast<BlendBand*>(arg);
    if (b->second->iFormat == 0)
        blendRows<uint8_t>(b);
    else if (b->second->iFormat == 1)
        blendRows<uint16_t>(b);
    b->status = 0;
    return nullptr;
}

}  // namespace

void DoBlend(LumivantImageTransfer* first, LumivantImageTransfer* second, int strength, LumivantImageTransfer* mask,
             bool invert)
{
    if (!first || !second || !first->pRed || !second->pRed)
        return;
    // Strength 100 keeps the second buffer whole, so there is nothing to do. With a mask the
    // strength has no effect, so the blend goes on.
    if (strength == 100 && !mask)
        return;
    if (mask && !mask->pRed)
        return;
    const int h = second->iHeight;
    if (h <= 0)
        return;
    // One band for each full 256 rows, from 1 to 8. A height of 1000 gives 3 bands of 333 rows,
    // and the last runs from 666 to 1000 to take the remainder.
    int n = h >= 2048 ? 8 : h / 256;
    n = std::max(n, 1);
    const int rows = h / n;
    // Sized once and not grown afterwards, because running workers hold pointers to its elements.
    std::vector<BlendBand> bands(static_cast<size_t>(n));
    std::vector<void*> started(static_cast<size_t>(n), nullptr);
    for (int i = 0; i < n; ++i) {
        BlendBand& b = bands[size_t(i)];
        b = BlendBand{i + 1, 999, first, second, mask, strength, i * rows, i == n - 1 ? h : (i + 1) * rows, invert};
        started[size_t(i)] = LmvWorkStart(blendBand, &b);
        if (!started[size_t(i)])
            blendBand(&b);  // no thread to be had: do the band here
    }
    // The bands live in this function's vector, so it must not return while a worker still uses
    // one.
    for (void* t : started)
        LmvWorkWait(t);
}
