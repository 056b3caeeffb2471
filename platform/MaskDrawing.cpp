/*
 * Draws a mask record into grey bytes and blends two images through the result. allocMask() runs
 * the stages in order: the shape is drawn centred and unrotated in a square, then placed, turned
 * and enlarged on a canvas with the view's aspect, then stretched over the image. The scale that
 * the first stage reports must reach the second, which undoes the shrinking with it. Shapes are 0
 * inside and 255 outside until transparency is applied. The remaining functions are crop and angle
 * arithmetic and a one-dimensional convolution.
 */
#include "MaskDrawing.h"

#include "Curves.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Canvases larger than this on a side are not drawn (a degenerate ellipse would ask for one).
constexpr int kMaxCanvasSide = 16384;

// The block comes from malloc, so std::free must release it. A size of zero still asks for one
// byte, because malloc(0) may return null and would be taken for a failure. Failure throws, so
// callers do not test for null.
unsigned char* allocBytes(size_t n, int fill)
{
    auto* p = static_cast<unsigned char*>(std::malloc(n ? n : 1));
    if (!p)
        throw std::bad_alloc();
    std::memset(p, fill, n);
    return p;
}

// A grey canvas over a copy of `bytes` (rows `stride` apart) and back.
QImage toImage(const unsigned char* bytes, int w, int h, int stride)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    // QImage pads its rows to a multiple of four bytes, so the rows are copied one at a time.
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), bytes + size_t(y) * stride, size_t(w));
    return img;
}

// Writes the rows without padding: the stride of the result is the image's width, and bytes must
// hold width times height.
void fromImage(const QImage& img, unsigned char* bytes)
{
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(bytes + size_t(y) * img.width(), img.constScanLine(y), size_t(img.width()));
}

void setQuality(QPainter& p, int quality)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform, quality >= 1);
    p.setRenderHint(QPainter::Antialiasing, quality >= 1);
}

// Draws an ellipse as a true circle on a canvas stretched along one axis, then squeezes the canvas
// into the square. With N = 1024, a = 0.5 and g = 0.25 the canvas is 1024 by 2048 and the radius
// 256; halving the height leaves half axes of 256 and 128. Every early return leaves buf as the
// caller filled it.
void drawRadial(unsigned char* buf, int N, float a, float g, float feather)
{
    if (!(a > 0) || !(g > 0))
        return;
    int cols = N, rows = N;
    float r = a * float(N) / 2.0f;
    const double tall = double(a) * N / g, wide = double(g) * N / a;
    // Tested in double and before the conversion to int, which is undefined for values out of
    // range. The negated form also refuses NaN.
    if ((a > g && !(tall <= kMaxCanvasSide)) || (a < g && !(wide <= kMaxCanvasSide)))
        return;
    if (a > g) {
        rows = int(std::floor(tall));
    } else if (a < g) {
        cols = int(std::floor(wide));
        r = g * float(N) / 2.0f;
    }
    if (cols < 1 || rows < 1)
        return;
    // Equal axes need no squeeze, so the circle goes straight into buf; the test at the end then
    // skips the resize and the free.
    unsigned char* canvas = (cols == N && rows == N) ? buf : allocBytes(size_t(cols) * rows, 255);
    const int cx = cols / 2, cy = rows / 2;
    // The fade runs from inner to r. With r = 256 and feather 0.25, inner is 192 and a pixel at
    // distance 224 gets 127. A feather of zero or less puts inner at or beyond r, so the dividing
    // branch is never reached.
    const float inner = (1.0f - feather) * r;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const float d = std::sqrt(float((x - cx) * (x - cx) + (y - cy) * (y - cy)));
            int v;
            if (d >= r)
                v = 255;
            else if (d <= inner)
                v = 0;
            else
                v = int(255.0f - (r - d) * 255.0f / (r - inner));
            canvas[size_t(y) * cols + x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
        }
    if (canvas != buf) {
        resizeToUnitMask(buf, canvas, cols, rows, N);
        std::free(canvas);
    }
}

// Draws on a canvas with the view's aspect, so that corners are round as seen, and lets the resize
// squash it into the square. For N = 1024 an aspect of 1.5 gives 1536 by 1024: the shorter side
// stays N.
void drawRoundRect(unsigned char* buf, int N, float aspect, const LMVMask& m)
{
    if (!(double(N) * aspect <= kMaxCanvasSide && double(N) / aspect <= kMaxCanvasSide))
        return;
    int cw, ch;
    if (aspect <= 1) {
        cw = N;
        ch = int(std::floor(N / aspect));
    } else {
        cw = int(std::floor(N * aspect));
        ch = N;
    }
    if (cw < 1 || ch < 1 || cw > kMaxCanvasSide || ch > kMaxCanvasSide)
        return;
    // Feather and radius are fractions of the canvas width, for vertical distances too.
    const int D = cw;
    unsigned char* canvas = allocBytes(size_t(cw) * ch, 255);
    const int top = int(std::floor((0.5 - m.height / 2.0) * ch));
    const int bottom = int(std::floor((0.5 + m.height / 2.0) * ch));
    const int left = int(std::floor((0.5 - m.width / 2.0) * cw));
    const int right = int(std::floor((0.5 + m.width / 2.0) * cw));
    // The fade is at most half the rectangle in either direction, so opposite fades do not
    // overlap, and at least one pixel, since F is a divisor below.
    const int F = std::max(1, std::min({(right - left) / 2, (bottom - top) / 2, int(std::floor(m.feather * D))}));
    const float R = float(D) * m.radius;
    // The rectangle may reach past the canvas, so the loops are clipped while top and left keep
    // their true values for the distances.
    for (int y = std::max(top, 0); y < std::min(bottom, ch); ++y)
        for (int x = std::max(left, 0); x < std::min(right, cw); ++x) {
            int v;
            const bool cornerRow = y < top + R || y >= bottom - R;
            const bool cornerCol = x < left + R || x >= right - R;
            if (cornerRow && cornerCol) {
                // Corner pixels are shaded by their distance from the centre of the corner's arc,
                // the nearest point that lies R inside both edges.
                const float ccx = x < left + R ? left + R : right - R;
                const float ccy = y < top + R ? top + R : bottom - R;
                const float d = std::hypot(x - ccx, y - ccy);
                if (d >= R)
                    v = 255;
                else if (d <= R - F)
                    v = 0;
                else
                    v = int(255.0f - (R - d) * 255.0f / F);
            } else if (y < top + R) {
                v = y - top < F ? 255 - (y - top) * 255 / F : 0;
            } else if (y >= bottom - R) {
                v = bottom - y < F ? 255 - (bottom - y) * 255 / F : 0;
            } else if (x < left + F) {
                v = 255 - (x - left) * 255 / F;
            } else if (x > right - F) {
                v = (x - (right - F)) * 255 / F;
            } else {
                v = 0;
            }
            canvas[size_t(y) * cw + x] = static_cast<unsigned char>(std::clamp(v, 0, 255));
        }
    resizeToUnitMask(buf, canvas, cw, ch, N);
    std::free(canvas);
}

}  // namespace

// Scales both axes independently, so the aspect is deliberately lost; allocUnitMask() restores it
// when it stretches the square over its canvas.
void resizeToUnitMask(unsigned char* square, const unsigned char* source, int sourceWidth, int sourceHeight, int size)
{
    QImage src = toImage(source, sourceWidth, sourceHeight, sourceWidth);
    // Smooth scaling may return another pixel format, and fromImage() copies one byte a pixel, so
    // the format is set again.
    QImage dst = src.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_Grayscale8);
    fromImage(dst, square);
}

// Returns a size by size buffer that the caller frees. It works on a copy of the record, so the
// caller's mask is unchanged. Centre and angle play no part here; they are applied by
// allocUnitMask().
unsigned char* allocPrimitiveMask(const LMVMask* mask, float aspect, float* scaleOut, int size)
{
    const int N = size;
    unsigned char* buf = allocBytes(size_t(N) * N, 255);
    LMVMask m = *mask;
    // Values from a malformed request are brought into a drawable range.
    for (float* v : {&m.centerX, &m.centerY, &m.width, &m.height, &m.radius, &m.feather, &m.transparency})
        *v = std::isfinite(*v) ? std::clamp(*v, -16.0f, 16.0f) : 0.0f;
    if (!(aspect > 0) || !std::isfinite(aspect))
        aspect = 1;  // a degenerate crop: drawn as a square view
    float c;
    if (m.type == MASK_RADIAL || m.type == MASK_ROUNDRECT)
        c = std::max(m.width, m.height);
    else
        c = aspect > 1 ? aspect : 1.0f / aspect;
    // Leaves a margin around the shape. A width of 0.8 as the larger side gives c = 1.2: the shape
    // is drawn 0.667 wide and later enlarged 1.2 times. A width of 0.5 gives 0.75, which is raised
    // to 1, and nothing shrinks. An ellipse or rectangle thus covers at most two thirds of the
    // square.
    c *= 1.5f;
    if (c > 1) {
        m.width /= c;
        m.height /= c;
        m.radius /= c;
        m.feather /= c;
    } else {
        c = 1;
    }
    if (scaleOut)
        *scaleOut = c;
    switch (m.type) {
    case MASK_RADIAL:
        drawRadial(buf, N, m.width, m.height, m.feather);
        break;
    case MASK_TOP: {
        const int first = std::clamp(int(std::floor((0.5 - m.height) * N)), 0, N - 1);
        int fade = std::max(0, int(std::floor(N * m.feather)));
        // Shortens the fade so that the last row still reaches 0.
        if (first + fade >= N)
            fade = N - 1 - first;
        for (int y = first; y < N; ++y) {
            // With N = 1024, a height of 0.25 and a feather of 0.125 after the division by c,
            // first is 256 and fade 128, so row 320 gets 128. Rows above first keep 255. When fade
            // is 0 the condition is false and nothing is divided by it.
            const int v = (y < first + fade) ? 255 - (y - first) * 255 / fade : 0;
            std::memset(buf + size_t(y) * N, v, size_t(N));
        }
        break;
    }
    case MASK_BOTTOM: {
        const int end = std::clamp(int(std::floor((m.height + 0.5) * N)), 0, N - 1);
        // The fade lies above end and cannot be longer than the rows there. Rows from end on keep
        // 255.
        const int fade = std::clamp(int(std::floor(N * m.feather)), 0, end);
        for (int y = 0; y < end; ++y) {
            const int v = (y < end - fade) ? 0 : (y - (end - fade)) * 255 / fade;
            std::memset(buf + size_t(y) * N, v, size_t(N));
        }
        break;
    }
    case MASK_ROUNDRECT:
        drawRoundRect(buf, N, aspect, m);
        break;
    default:
        break;
    }
    // A negative transparency gives t above 1 and changes nothing.
    const float t = std::max(0.0f, 1.0f - m.transparency);
    if (t < 1) {
        const bool radialOut = m.type == MASK_RADIAL && !m.invert;
        for (size_t i = 0; i < size_t(N) * N; ++i) {
            const float q = buf[i];
            // At t = 0.5 a radial mask that is not inverted goes from 0 to 127 and keeps 255; the
            // other masks keep 0 and go from 255 to 127.
            buf[i] = static_cast<unsigned char>(radialOut ? std::floor(255.0f - (255.0f - q) * t) : std::floor(q * t));
        }
    }
    return buf;
}

// Returns a buffer the caller frees, with its size in widthOut and heightOut. Those must be used
// instead of a size worked out from aspect, because a quarter turn swaps them.
unsigned char* allocUnitMask(const LMVMask* mask, const unsigned char* primitive, float aspect, float scale,
                             const LMVCropSettings* crop, int* widthOut, int* heightOut, int size, int quality)
{
    const int N = size;
    if (!(aspect > 0) || !std::isfinite(aspect) || !(double(N) * aspect <= kMaxCanvasSide) ||
        !(double(N) / aspect <= kMaxCanvasSide))
        aspect = 1;  // a degenerate crop: drawn as a square view
    int w, h;
    if (aspect > 1) {
        w = int(std::floor(N * aspect));
        h = N;
    } else {
        w = N;
        h = int(std::floor(N / aspect));
    }
    w = std::clamp(w, 1, kMaxCanvasSide);
    h = std::clamp(h, 1, kMaxCanvasSide);
    QImage canvas(w, h, QImage::Format_Grayscale8);
    // Whatever the placed primitive does not cover gets the shade found above a gradient or
    // outside a shape.
    canvas.fill(mask->type == MASK_BOTTOM ? 0 : 255);
    {
        const QImage prim = toImage(primitive, N, N, N);
        QPainter p(&canvas);
        setQuality(p, quality);
        // Canvas points have y up: the centre's offset up is a negative y in Qt's frame, and a
        // clockwise turn as seen is a positive Qt angle.
        QTransform t;
        auto finiteOr = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
        const double cx = std::clamp(finiteOr(mask->centerX, 0.5f), -16.0f, 16.0f);
        const double cy = std::clamp(finiteOr(mask->centerY, 0.5f), -16.0f, 16.0f);
        const double s = std::clamp(finiteOr(scale, 1.0f), 1e-3f, 1e3f);
        // QTransform applies the last call first: a point is moved so that the canvas centre is
        // the origin, turned, scaled, moved back and only then offset. On a 1536 by 1024 canvas a
        // centre of (0.75, 0.75) shifts the shape 384 right and 256 up. Another order would turn
        // the offset along with the shape.
        t.translate((cx - 0.5) * w, -(cy - 0.5) * h);
        t.translate(w / 2.0, h / 2.0);
        t.scale(s, s);
        t.rotate(std::fmod(finiteOr(mask->angle, 0.0f), 360.0f));
        t.translate(-w / 2.0, -h / 2.0);
        p.setTransform(t);
        if (mask->type == MASK_TOP || mask->type == MASK_BOTTOM)
            p.drawImage(QRectF(-(w / 8), 0, 4.0 * w, h), prim);
        else
            p.drawImage(QRectF(0, 0, w, h), prim);
    }
    const bool turned = crop && (crop->bFlipX || crop->bFlipY || crop->crop_alpha != 0);
    if (turned) {
        // Other values of k, 0 and 4, need no turn, but the flips below still apply.
        const int k = getNum90Rotations(crop->crop_alpha);
        QTransform r;
        if (k == 1)
            r.rotate(-90);  // counter-clockwise as seen
        else if (k == 2)
            r.rotate(180);
        else if (k == 3)
            r.rotate(90);
        QImage out = canvas.transformed(r);
        // The mirroring follows the turn; after a quarter turn, swapping the two would mirror the
        // other axis.
        out = out.mirrored(crop->bFlipX, crop->bFlipY).convertToFormat(QImage::Format_Grayscale8);
        canvas = out;
    }
    unsigned char* result = allocBytes(size_t(canvas.width()) * canvas.height(), 0);
    fromImage(canvas, result);
    if (widthOut)
        *widthOut = canvas.width();
    if (heightOut)
        *heightOut = canvas.height();
    return result;
}

// Pixels outside the crop rectangle stay 0. Without a usable crop the unit mask is stretched over
// the whole image. The caller frees the result, whose stride is width.
unsigned char* allocFullMask(int width, int height, const LMVCropSettings* crop, const LMVMask*,
                             const unsigned char* unit, int unitWidth, int unitHeight, int* strideOut, LMV_RECT*)
{
    QImage canvas(width, height, QImage::Format_Grayscale8);
    canvas.fill(0);
    QRectF rect(0, 0, width, height);
    const bool usable = crop && std::isfinite(crop->crop_center_x) && std::isfinite(crop->crop_center_y) &&
                        crop->crop_w > 0 && crop->crop_h > 0 && std::isfinite(crop->crop_w) &&
                        std::isfinite(crop->crop_h);
    if (usable) {
        // The centre is given in the flipped view, so it is mirrored back. In an image 4000 wide,
        // a flipped crop with centre 0.25 and width 0.5 has its centre at 3000 and covers 2000 to
        // 4000.
        const double cx = crop->bFlipX ? 1.0 - crop->crop_center_x : crop->crop_center_x;
        const double cy = crop->bFlipY ? 1.0 - crop->crop_center_y : crop->crop_center_y;
        const double cw = double(crop->crop_w) * width, chh = double(crop->crop_h) * height;
        rect = QRectF(cx * width - cw / 2, cy * height - chh / 2, cw, chh);
    }
    {
        QPainter p(&canvas);
        setQuality(p, 2);
        p.drawImage(rect, toImage(unit, unitWidth, unitHeight, unitWidth));
    }
    unsigned char* result = allocBytes(size_t(width) * height, 0);
    fromImage(canvas, result);
    if (strideOut)
        *strideOut = width;
    return result;
}

// Returns null for a missing record or an empty size; otherwise the caller frees the result. With
// no crop given, the whole image is the view and its own proportions set the aspect.
unsigned char* allocMask(int width, int height, LMVCOREMask* core, int* strideOut)
{
    if (!core || width <= 0 || height <= 0)
        return nullptr;
    const float aspect = float(width) / float(height);
    float scale = 1;
    unsigned char* prim = allocPrimitiveMask(&core->mask, aspect, &scale, 1024);
    int uw = 0, uh = 0;
    unsigned char* unit = allocUnitMask(&core->mask, prim, aspect, scale, nullptr, &uw, &uh, 1024, 2);
    unsigned char* full = allocFullMask(width, height, nullptr, &core->mask, unit, uw, uh, strideOut, nullptr);
    std::free(prim);
    std::free(unit);
    return full;
}

// The result is true even when no mask could be made, in which case neither image is touched.
bool blendWithMask(void* corrected, void* target, int stride, int width, int height, bool is16, bool, bool hasAlpha,
                   LMVCOREMask* core)
{
    int maskStride = 0;
    unsigned char* full = allocMask(width, height, core, &maskStride);
    if (!full)
        return true;
    LumivantImageTransfer first = describeBuffer(corrected, stride, width, height, is16, hasAlpha);
    LumivantImageTransfer second = describeBuffer(target, stride, width, height, is16, hasAlpha);
    LumivantImageTransfer m = describeBuffer(full, maskStride, width, height, false, false);
    m.iColumnStep = 1;
    // The last argument is true for a plain radial mask or an inverted mask of another type, and
    // false for an inverted radial or a plain other one.
    DoBlend(&first, &second, 100, &m, core->mask.invert != (core->mask.type == MASK_RADIAL));
    std::free(full);
    return true;
}

// Rounds down to whole quarter turns after bringing the angle into 0 to 360: 135 gives 1 and -90
// gives 3. Exactly 360 is kept and gives 4, so callers must accept 4 as well as 0 for no turn.
int getNum90Rotations(float d)
{
    while (d < 0)
        d += 360;
    while (d > 360)
        d -= 360;
    return int(std::floor(d / 90));
}

bool needSwapWH(float degrees) { return (getNum90Rotations(degrees) & 1) != 0; }

void CropSettings_Init(LMVCropSettings* c)
{
    if (!c)
        return;
    c->bFlipX = false;
    c->bFlipY = false;
    c->crop_alpha = 0;
    c->crop_center_x = 0.5f;
    c->crop_center_y = 0.5f;
    c->crop_w = 1;
    c->crop_h = 1;
}

// The angle loses its fraction first, which matters just below zero: -0.5 becomes 0 and gives 0,
// while getNum90Rotations(-0.5) would see 359.5 and give 3.
int CropSettings_GetNumberOf90Rotations(LMVCropSettings* c) { return c ? getNum90Rotations(float(int(c->crop_alpha))) : 0; }

// The matrix stays the identity, so flipRotatePoint() only clamps the corners to the image here.
// For W = 100, a centre of 0.25 and a width of 1, the corners at -25 and 75 give x = 0 and width
// 75.
LMV_RECT CropSettings_GetBoundingRect(const LMVCropSettings* c, int W, int H)
{
    Matrix2d m(W, H);
    const LMV_POINT_F pivot{0, 0};
    float xs[4], ys[4];
    int i = 0;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            LMV_POINT_F p{float(W * c->crop_center_x + sx * c->crop_w * W / 2),
                          float(H * c->crop_center_y + sy * c->crop_h * H / 2)};
            p = m.flipRotatePoint(pivot, p);
            xs[i] = p.x;
            ys[i] = p.y;
            ++i;
        }
    const float minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
    const float minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
    return LMV_RECT{int(minX), int(minY), int(maxX - minX), int(maxY - minY)};
}

Matrix2d::Matrix2d(int w, int h) : width(w), height(h) {}

// Negates a column, so the flip acts on the incoming point, whereas rotate() multiplies from the
// left and acts on the outcome. Flipping then rotating therefore gives the same matrix as rotating
// then flipping.
void Matrix2d::flip(bool horizontal)
{
    if (horizontal) {
        m00 = -m00;
        m10 = -m10;
    } else {
        m01 = -m01;
        m11 = -m11;
    }
}

void Matrix2d::rotate(float d)
{
    while (d < 0)
        d += 360;
    while (d > 360)
        d -= 360;
    const double th = double(d) * M_PI / 180.0;
    const float c = float(std::cos(th)), s = float(std::sin(th));
    // All four products need the old entries, so none is stored until the last is computed.
    const float n00 = c * m00 - s * m10, n01 = c * m01 - s * m11;
    const float n10 = s * m00 + c * m10, n11 = s * m01 + c * m11;
    m00 = n00;
    m01 = n01;
    m10 = n10;
    m11 = n11;
}

// The result is clamped to the image, both borders included, so a point that lands outside cannot
// be mapped back.
LMV_POINT_F Matrix2d::flipRotatePoint(LMV_POINT_F pivot, LMV_POINT_F p) const
{
    const float dx = p.x - pivot.x, dy = p.y - pivot.y;
    LMV_POINT_F r{pivot.x + m00 * dx + m01 * dy, pivot.y + m10 * dx + m11 * dy};
    r.x = std::clamp(r.x, 0.0f, float(width));
    r.y = std::clamp(r.y, 0.0f, float(height));
    return r;
}

// The kernel is applied reversed and divided by its sum, which must not be zero. With clampEdges
// there are n outputs, centred on their inputs, and the end values repeat: for k = 3, output 0
// reads inputs 0, 0, 1. Otherwise there are n - k + 1 outputs, the rest of out is untouched, and
// nothing is written when n < k. In clamped mode in and out must not overlap, since later sums
// read earlier inputs again.
void convolve_naive(const float* in, float* out, int n, const float* kernel, int k, bool clampEdges)
{
    float S = 0;
    for (int t = 0; t < k; ++t)
        S += kernel[t];
    if (clampEdges) {
        for (int i = 0; i < n; ++i) {
            float sum = 0;
            for (int t = 0; t < k; ++t)
                sum += in[std::clamp(i - k / 2 + t, 0, n - 1)] * kernel[k - 1 - t] / S;
            out[i] = sum;
        }
    } else if (n >= k) {
        for (int i = 0; i <= n - k; ++i) {
            float sum = 0;
            for (int t = 0; t < k; ++t)
                sum += in[i + t] * kernel[k - 1 - t] / S;
            out[i] = sum;
        }
    }
}
