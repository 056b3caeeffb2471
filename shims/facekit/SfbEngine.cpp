/*
 * Finds faces in planar YUV 4:2:0 images and retouches them in place. Calls that take an image
 * wrap it in Planes; DetectFaces then runs the shared detector on the luma, and Process hands one
 * face record to retouch. There geometryOf derives soft ellipses for skin, eyes, lids, cheeks and
 * mouth, whose weights blend the effects into their surroundings. The effects run in a fixed order
 * on the same planes, so later ones see what earlier ones wrote. Face sets come from calloc and go
 * back through FreeFaceSet; the engine object holds no state between calls.
 */
#include "SfbEngine.h"

#include "FaceDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using lmv::facekit::FaceDetector;


// Levels from 0 to 255 come out as 0 to 1; values outside are clamped, so -5 gives 0 and 300 gives
// 1.
float level01(int32_t level) { return float(std::clamp(level, 0, 255)) / 255.0f; }

// Y, U and V of an R, G, B colour (the same studio-range coefficients as the bridge).
void yuvOf(const uint8_t rgb[3], float* y, float* u, float* v)
{
    // White gives Y = ((220 * 255 + 128) >> 8) + 16 = 235 and black 16. The U and the V
    // coefficients each add up to 0, so greys get 128 for both.
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    *y = float(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *u = float(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *v = float(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

uint8_t clampByte(float v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); }

// A soft ellipse: 1 at the centre, falling to 0 at the rim.
struct Ellipse {
    float cx = 0, cy = 0, rx = 1, ry = 1;
    // Smoothstep over 1 minus the squared distance: half way to the rim d2 is 0.25, t is 0.75 and
    // the weight 0.84. The curve is flat at centre and rim, so effects fade out without an edge.
    float weight(float x, float y) const
    {
        if (rx <= 0 || ry <= 0)
            return 0;
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        const float d2 = dx * dx + dy * dy;
        if (d2 >= 1)
            return 0;
        const float t = 1 - d2;
        return t * t * (3 - 2 * t);
    }
    // Distance in units of the radius, 1 on the rim; the radii must not be 0. The mouth ellipse it
    // is used on has radii of at least 2 and 0.88, as eyeDistance is never below 4.
    float distance(float x, float y) const
    {
        const float dx = (x - cx) / rx, dy = (y - cy) / ry;
        return std::sqrt(dx * dx + dy * dy);
    }
};

// The parts of one face, all inside its rectangle.
struct FaceGeometry {
    int left, top, right, bottom;  // right and bottom exclusive, clipped to the image
    float eyeX[2], eyeY[2];
    float eyeDistance;
    float mouthX, mouthY;
    Ellipse skin, eye[2], underEye[2], cheek[2], mouth, lid[2];

    bool inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // The skin ellipse with holes: an eye or the mouth takes the weight to 0 at its centre, a lid
    // at most halves it. Where an eye and its lid overlap both are subtracted, and the last step
    // stops the result at 0.
    float skinWeight(float x, float y) const
    {
        float w = skin.weight(x, y);
        for (int i = 0; i < 2; ++i)
            w *= 1 - eye[i].weight(x, y) - lid[i].weight(x, y) * 0.5f;
        w *= 1 - mouth.weight(x, y);
        return std::max(0.0f, w);
    }
};

// Fails for a face of 4 pixels or less on a side, or with under 4 pixels left inside the image.
// Proportions come from the full rectangle, so a face cut by the border keeps its layout; only the
// pixel bounds are clipped.
bool geometryOf(const SFB_FACE& f, int width, int height, FaceGeometry* g)
{
    if (f.width <= 4 || f.height <= 4)
        return false;
    g->left = std::max(0, f.left);
    g->top = std::max(0, f.top);
    g->right = std::min(width, f.left + f.width);
    g->bottom = std::min(height, f.top + f.height);
    if (g->right - g->left < 4 || g->bottom - g->top < 4)
        return false;
    const float w = float(f.width), h = float(f.height);
    float ex[2] = {float(f.eye1X), float(f.eye2X)}, ey[2] = {float(f.eye1Y), float(f.eye2Y)};
    // (0, 0) marks a missing eye, and one missing eye replaces both. A 200 x 200 face at (100, 50)
    // gets eyes at (160, 126) and (240, 126), so d is 80 and an absent mouth lands at (200, 214).
    if ((f.eye1X == 0 && f.eye1Y == 0) || (f.eye2X == 0 && f.eye2Y == 0)) {
        ex[0] = f.left + 0.3f * w;
        ex[1] = f.left + 0.7f * w;
        ey[0] = ey[1] = f.top + 0.38f * h;
    }
    // Index 0 must be the eye with the smaller x: the cheek offsets below push index 0 left and
    // index 1 right.
    if (ex[0] > ex[1]) {
        std::swap(ex[0], ex[1]);
        std::swap(ey[0], ey[1]);
    }
    // The floor of 4 keeps the radii above 0 when both eyes coincide.
    const float d = std::max(4.0f, std::hypot(ex[1] - ex[0], ey[1] - ey[0]));
    g->eyeDistance = d;
    g->mouthX = f.mouthX || f.mouthY ? float(f.mouthX) : (ex[0] + ex[1]) / 2;
    g->mouthY = f.mouthX || f.mouthY ? float(f.mouthY) : (ey[0] + ey[1]) / 2 + 1.1f * d;
    g->skin = Ellipse{f.left + w / 2, f.top + h * 0.55f, w * 0.46f, h * 0.5f};
    for (int i = 0; i < 2; ++i) {
        g->eyeX[i] = ex[i];
        g->eyeY[i] = ey[i];
        g->eye[i] = Ellipse{ex[i], ey[i], 0.3f * d, 0.2f * d};
        g->underEye[i] = Ellipse{ex[i], ey[i] + 0.32f * d, 0.28f * d, 0.13f * d};
        g->cheek[i] = Ellipse{ex[i] + (i == 0 ? -0.12f : 0.12f) * d, ey[i] + 0.75f * d, 0.26f * d, 0.22f * d};
        g->lid[i] = Ellipse{ex[i], ey[i] - 0.25f * d, 0.32f * d, 0.13f * d};
    }
    g->mouth = Ellipse{g->mouthX, g->mouthY, 0.5f * d, 0.22f * d};
    return true;
}

// Planes of the image as simple accessors.
struct Planes {
    int width, height, cw, ch;
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int ys, cs;
    uint8_t& Y(int x, int r) { return y[size_t(r) * size_t(ys) + size_t(x)]; }
    uint8_t& U(int x, int r) { return u[size_t(r) * size_t(cs) + size_t(x)]; }
    uint8_t& V(int x, int r) { return v[size_t(r) * size_t(cs) + size_t(x)]; }
};

bool planesOf(const SFB_IMAGE* image, Planes* p)
{
    if (!image || image->format != SFB_FORMAT_YUV420P || image->width <= 0 || image->height <= 0)
        return false;
    p->width = image->width;
    p->height = image->height;
    // Chroma sides round up: 5 luma columns need 3 chroma columns, the last covering a single one.
    p->cw = (image->width + 1) / 2;
    p->ch = (image->height + 1) / 2;
    p->y = image->planes[0].data;
    p->u = image->planes[1].data;
    p->v = image->planes[2].data;
    p->ys = image->planes[0].stride;
    p->cs = image->planes[1].stride;
    // U and V are both addressed through cs, so their strides must match.
    return p->y && p->u && p->v && p->ys >= p->width && p->cs >= p->cw && image->planes[2].stride == p->cs;
}

// Box means of the luma inside the face rectangle (edges clamped to the rectangle).
class LocalMean {
public:
    // Builds a summed-area table: at(x, y) holds the sum of the luma above and left of (x, y),
    // with row 0 and column 0 left at 0 so that edge boxes need no special case. It is a snapshot:
    // later writes to the plane do not change the means.
    LocalMean(Planes& p, const FaceGeometry& g, int radius)
        : m_left(g.left), m_top(g.top), m_w(g.right - g.left), m_h(g.bottom - g.top), m_r(std::max(1, radius)),
          m_sum(size_t(m_w + 1) * size_t(m_h + 1), 0)
    {
        for (int y = 0; y < m_h; ++y) {
            uint64_t row = 0;
            for (int x = 0; x < m_w; ++x) {
                row += p.Y(m_left + x, m_top + y);
                at(x + 1, y + 1) = at(x + 1, y) + row;
            }
        }
    }
    float operator()(int x, int y) const
    {
        // x and y are image coordinates inside the rectangle. The box is divided by the area left
        // after cutting: radius 1 at the top left corner averages 4 pixels, not 9.
        const int x0 = std::max(0, x - m_left - m_r), x1 = std::min(m_w, x - m_left + m_r + 1);
        const int y0 = std::max(0, y - m_top - m_r), y1 = std::min(m_h, y - m_top + m_r + 1);
        const uint64_t s = at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
        return float(s) / float((x1 - x0) * (y1 - y0));
    }

private:
    uint64_t& at(int x, int y) { return m_sum[size_t(y) * size_t(m_w + 1) + size_t(x)]; }
    uint64_t at(int x, int y) const { return m_sum[size_t(y) * size_t(m_w + 1) + size_t(x)]; }
    int m_left, m_top, m_w, m_h, m_r;
    std::vector<uint64_t> m_sum;
};

float meanLuma(Planes& p, const FaceGeometry& g, const Ellipse& e)
{
    double sum = 0, weight = 0;
    for (int y = g.top; y < g.bottom; ++y)
        for (int x = g.left; x < g.right; ++x) {
            const float w = e.weight(x, y);
            sum += w * p.Y(x, y);
            weight += w;
        }
    // An ellipse that misses the rectangle has no weight and reads as 128.
    return weight > 0 ? float(sum / weight) : 128.0f;
}

// Each chroma sample stands for the 2 x 2 luma block whose centre is this point.
float chromaX(int cx) { return 2.0f * cx + 0.5f; }
float chromaY(int cy) { return 2.0f * cy + 0.5f; }

// Moves U and V toward (tu, tv) by weight times amount: U 120 with target 160, weight 1 and amount
// 0.6 becomes 144. The weight function gets luma coordinates.
template <typename WeightFn>
void tintChroma(Planes& p, const FaceGeometry& g, WeightFn weight, float tu, float tv, float amount)
{
    if (amount <= 0)
        return;
    for (int cy = g.top / 2; cy < (g.bottom + 1) / 2 && cy < p.ch; ++cy)
        for (int cx = g.left / 2; cx < (g.right + 1) / 2 && cx < p.cw; ++cx) {
            const int lx = 2 * cx, ly = 2 * cy;
            // Skips a block that crosses the face rectangle, so no colour spills past it. The min
            // serves odd-sized images, whose last block has one luma column or row: width 5 and cx
            // 2 test column 4 twice.
            if (!g.inside(lx, ly) || !g.inside(std::min(lx + 1, p.width - 1), std::min(ly + 1, p.height - 1)))
                continue;
            const float w = weight(chromaX(cx), chromaY(cy)) * amount;
            if (w <= 0)
                continue;
            p.U(cx, cy) = clampByte(p.U(cx, cy) + w * (tu - p.U(cx, cy)));
            p.V(cx, cy) = clampByte(p.V(cx, cy) + w * (tv - p.V(cx, cy)));
        }
}

void retouch(Planes& p, const SFB_FACE& face, const SFB_CONFIG& c)
{
    FaceGeometry g;
    if (!geometryOf(face, p.width, p.height, &g))
        return;
    const float d = g.eyeDistance;
    const int radius = std::max(1, int(d / 12));

    // Skin: blemishes (dark spots), then smoothing, then shine.
    if (c.blemishLevel > 0 || c.smoothLevel > 0 || c.deflashLevel > 0) {
        const float sb = level01(c.blemishLevel), ss = level01(c.smoothLevel), sd = level01(c.deflashLevel);
        // Radii scale with the face: at d 72 radius is 6, the wide mean reaches 18, and smoothing
        // uses 6, or 10 for type 2 and 4 for type 3.
        const int smoothRadius = c.smoothType == 2 ? radius * 3 / 2 + 1 : c.smoothType == 3 ? std::max(1, radius * 2 / 3) : radius;
        LocalMean wide(p, g, radius * 3);
        LocalMean fine(p, g, smoothRadius);
        std::vector<uint8_t> out;
        out.reserve(size_t(g.right - g.left) * size_t(g.bottom - g.top));
        for (int y = g.top; y < g.bottom; ++y)
            for (int x = g.left; x < g.right; ++x) {
                float v = p.Y(x, y);
                const float w = g.skinWeight(x, y);
                if (w > 0) {
                    // The three steps chain on v but compare it with means taken before this pass.
                    // With m 150 and v 120, sb 0.5 and w 1 lift the pixel to 135; one less than 6
                    // below the mean is no blemish.
                    const float m = wide(x, y);
                    if (sb > 0 && v < m - 6)
                        v += sb * w * (m - v);
                    if (ss > 0)
                        v += ss * w * (fine(x, y) - v);
                    if (sd > 0 && v > m)
                        v -= sd * w * (v - m);
                }
                out.push_back(clampByte(v));
            }
        size_t i = 0;
        for (int y = g.top; y < g.bottom; ++y)
            for (int x = g.left; x < g.right; ++x)
                p.Y(x, y) = out[i++];
    }

    // Skin toning: the skin moves toward the toning colour.
    if (c.toningLevel > 0) {
        float ty, tu, tv;
        yuvOf(c.toningColour, &ty, &tu, &tv);
        // Luma goes at most 30% of the way to the toning colour and chroma at most 60%, so the
        // shading of the face stays visible.
        const float s = level01(c.toningLevel);
        for (int y = g.top; y < g.bottom; ++y)
            for (int x = g.left; x < g.right; ++x) {
                const float w = g.skinWeight(x, y);
                if (w > 0)
                    p.Y(x, y) = clampByte(p.Y(x, y) + 0.3f * s * w * (ty - p.Y(x, y)));
            }
        tintChroma(p, g, [&](float x, float y) { return g.skinWeight(x, y); }, tu, tv, 0.6f * s);
    }

    // Dark circles: the skin under the eyes is lifted toward the cheeks' brightness.
    if (c.darkCircleLevel > 0) {
        const float s = level01(c.darkCircleLevel);
        // Measured after the skin steps and before this pass writes, so the target stays fixed.
        // Pixels are only lifted: one at or above the reference keeps its value.
        const float reference = (meanLuma(p, g, g.cheek[0]) + meanLuma(p, g, g.cheek[1])) / 2;
        for (int y = g.top; y < g.bottom; ++y)
            for (int x = g.left; x < g.right; ++x) {
                const float w = std::max(g.underEye[0].weight(x, y), g.underEye[1].weight(x, y));
                const float v = p.Y(x, y);
                if (w > 0 && v < reference)
                    p.Y(x, y) = clampByte(v + s * w * (reference - v));
            }
    }

    for (int i = 0; i < 2; ++i) {
        const Ellipse& eye = g.eye[i];
        // Eye enhancement: more contrast inside the eye.
        if (c.eyeEnhanceLevel > 0) {
            const float s = level01(c.eyeEnhanceLevel);
            // Taken before the loop, which rewrites the pixels it averages. With mean 100 and full
            // level and weight, 140 goes to 172 and 60 to 28.
            const float mean = meanLuma(p, g, eye);
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x) {
                    const float w = eye.weight(x, y);
                    if (w > 0)
                        p.Y(x, y) = clampByte(p.Y(x, y) + 0.8f * s * w * (p.Y(x, y) - mean));
                }
        }
        // Eye enlargement: a magnifier centred on the eye.
        if (c.eyeEnlargeLevel > 0) {
            const float s = level01(c.eyeEnlargeLevel);
            const Ellipse lens{eye.cx, eye.cy, eye.rx * 1.5f, eye.rx * 1.5f};
            const int x0 = std::max(g.left, int(lens.cx - lens.rx)), x1 = std::min(g.right, int(lens.cx + lens.rx) + 1);
            const int y0 = std::max(g.top, int(lens.cy - lens.ry)), y1 = std::min(g.bottom, int(lens.cy + lens.ry) + 1);
            if (x1 > x0 && y1 > y0) {
                // Reads must come from this copy: sampling p.Y directly would pick up pixels
                // already moved.
                std::vector<uint8_t> copy;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        copy.push_back(p.Y(x, y));
                const int cw = x1 - x0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) {
                        const float w = lens.weight(x, y);
                        if (w <= 0)
                            continue;
                        // At full level k is 0.7 near the centre, so a pixel takes its luma from
                        // 70% of its offset, a magnification of about 1.4. Toward the rim k
                        // returns to 1 and the lens joins its surroundings.
                        const float k = 1 - 0.3f * s * w;
                        const int sx = std::clamp(int(std::lround(lens.cx + (x - lens.cx) * k)), x0, x1 - 1);
                        const int sy = std::clamp(int(std::lround(lens.cy + (y - lens.cy) * k)), y0, y1 - 1);
                        p.Y(x, y) = copy[size_t(sy - y0) * size_t(cw) + size_t(sx - x0)];
                    }
            }
        }
        // Catch-light: a small bright spot above and beside the pupil's centre.
        if (c.catchlightLevel > 0) {
            const float s = level01(c.catchlightLevel);
            const float r = std::max(1.5f, eye.ry * 0.3f);
            // Drawn after the enlargement, which would otherwise stretch the spot. At d 80 the
            // eye's ry is 16, giving a radius of 4.8, centred 3.2 left of and 4 above the eye's
            // centre.
            const Ellipse spot{eye.cx - 0.2f * eye.ry, eye.cy - 0.25f * eye.ry, r, r};
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x) {
                    const float w = spot.weight(x, y);
                    if (w > 0)
                        p.Y(x, y) = clampByte(p.Y(x, y) + s * w * (250 - p.Y(x, y)));
                }
        }
        // Lid make-up: eye shadow colours the lid, eyeliner and mascara darken its lower edge.
        if (c.eyeshadowLevel > 0) {
            float ty, tu, tv;
            yuvOf(c.eyeshadowColours + 3, &ty, &tu, &tv);
            tintChroma(p, g, [&](float x, float y) { return g.lid[i].weight(x, y); }, tu, tv,
                       0.6f * level01(c.eyeshadowLevel));
        }
        const float darken = 0.5f * level01(c.eyelinerLevel) + 0.4f * level01(c.mascaraLevel);
        if (darken > 0) {
            const Ellipse line{eye.cx, eye.cy - eye.ry * 0.8f, eye.rx, std::max(1.0f, eye.ry * 0.35f)};
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x) {
                    const float w = line.weight(x, y);
                    if (w > 0)
                        p.Y(x, y) = clampByte(p.Y(x, y) * (1 - std::min(1.0f, darken) * w));
                }
        }
        // Blush on the cheek below this eye.
        if (c.blushLevel > 0) {
            float ty, tu, tv;
            yuvOf(c.blushColour, &ty, &tu, &tv);
            tintChroma(p, g, [&](float x, float y) { return g.cheek[i].weight(x, y); }, tu, tv,
                       0.5f * level01(c.blushLevel));
        }
    }

    // Mouth: teeth are its bright part, lips the rest.
    if (c.teethLevel > 0 || c.lipstickLevel > 0 || c.liplinerLevel > 0 || c.lipSharpLevel > 0) {
        // Fixed before the mouth steps, while isTooth reads the current luma; lipstick therefore
        // tells teeth from lips after whitening and sharpening have run.
        const float mouthMean = meanLuma(p, g, g.mouth);
        auto isTooth = [&](int x, int y) { return p.Y(std::min(x, p.width - 1), std::min(y, p.height - 1)) > mouthMean + 12; };
        if (c.teethLevel > 0) {
            const float s = level01(c.teethLevel);
            // The chroma goes first, so it picks teeth by luma that the brightening below has not
            // yet changed.
            for (int cy = g.top / 2; cy < (g.bottom + 1) / 2 && cy < p.ch; ++cy)
                for (int cx = g.left / 2; cx < (g.right + 1) / 2 && cx < p.cw; ++cx) {
                    if (!g.inside(2 * cx, 2 * cy) || !isTooth(2 * cx, 2 * cy))
                        continue;
                    const float w = g.mouth.weight(chromaX(cx), chromaY(cy)) * 0.8f * s;
                    p.U(cx, cy) = clampByte(p.U(cx, cy) + w * (128 - p.U(cx, cy)));
                    p.V(cx, cy) = clampByte(p.V(cx, cy) + w * (128 - p.V(cx, cy)));
                }
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x)
                    if (isTooth(x, y)) {
                        const float w = g.mouth.weight(x, y);
                        p.Y(x, y) = clampByte(p.Y(x, y) + 0.4f * s * w * (235 - p.Y(x, y)));
                    }
        }
        if (c.lipSharpLevel > 0) {
            const float s = level01(c.lipSharpLevel);
            // Unsharp mask: the difference from the local mean is added on top, so 120 over a mean
            // of 110 becomes 130 at full strength.
            LocalMean blur(p, g, c.lipSharpType == 3 ? 3 : c.lipSharpType == 2 ? 2 : 1);
            std::vector<uint8_t> out;
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x) {
                    const float w = g.mouth.weight(x, y);
                    out.push_back(clampByte(p.Y(x, y) + s * w * (p.Y(x, y) - blur(x, y))));
                }
            size_t i = 0;
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x)
                    p.Y(x, y) = out[i++];
        }
        if (c.lipstickLevel > 0) {
            float ty, tu, tv;
            yuvOf(c.lipstickColour, &ty, &tu, &tv);
            // The point passed in is 2 * cx + 0.5, so the cast gives back the block's top left
            // pixel, the same one the whitening tested.
            tintChroma(p, g, [&](float x, float y) {
                return isTooth(int(x), int(y)) ? 0.0f : g.mouth.weight(x, y); }, tu, tv, 0.7f * level01(c.lipstickLevel));
        }
        if (c.liplinerLevel > 0) {
            float ty, tu, tv;
            yuvOf(c.liplinerColour, &ty, &tu, &tv);
            tintChroma(p, g, [&](float x, float y) {
                const float dist = g.mouth.distance(x, y);
                return dist >= 0.7f && dist < 1.0f ? 1.0f : 0.0f; }, tu, tv, 0.7f * level01(c.liplinerLevel));
        }
    }

    // Slimming: the lower face is drawn in toward its centre line; the rectangle's edges stay.
    if (c.slimLevel > 0) {
        const float s = level01(c.slimLevel);
        const float cx = (g.left + g.right) / 2.0f, half = (g.right - g.left) / 2.0f;
        // Starts half an eye distance below the eyes; rowWeight grows from 0 there, so no seam
        // shows at the top.
        const int y0 = std::max(g.top, int((g.eyeY[0] + g.eyeY[1]) / 2 + 0.5f * d));
        std::vector<uint8_t> row(size_t(g.right - g.left));
        for (int y = y0; y < g.bottom; ++y) {
            const float rowWeight = float(y - y0) / float(std::max(1, g.bottom - y0));
            // The row is copied first because the left half samples from further left, where this
            // loop has already written.
            for (int x = g.left; x < g.right; ++x)
                row[size_t(x - g.left)] = p.Y(x, y);
            for (int x = g.left; x < g.right; ++x) {
                // t runs from -1 to 1 across the face. The shift points outward, so a pixel takes
                // luma from further out and the face narrows. It is 0 at the centre and the edges:
                // half 100, full level and row weight, t 0.5 give 8.75 pixels.
                const float t = (x - cx) / half;
                const float shift = 0.35f * s * rowWeight * half * t * (1 - std::fabs(t));
                const int sx = std::clamp(int(std::lround(x + shift)), g.left, g.right - 1);
                p.Y(x, y) = row[size_t(sx - g.left)];
            }
        }
    }
}

// Tilt of the eye line in whole degrees, with dy flipped because rows count downward. Eye 2 lying
// 100 right and 100 below gives -45, then 315, then 45; 100 above gives -45. Positive is thus
// clockwise in the image.
void estimateAngle(SFB_FACE* f)
{
    const float dx = float(f->eye2X - f->eye1X), dy = float(f->eye1Y - f->eye2Y);
    float a = std::atan2(dy, dx) * 360.0f / 6.2831853f;
    if (a < 0)
        a += 360;
    f->angle = int(a <= 180 ? -a : 360 - a);
}

class Engine final : public SfbEngine {
public:
    void Destroy() override { delete this; }

    // count must be the one returned with the set, since each record's landmarks are freed before
    // the array. A null set is accepted.
    int FreeFaceSet(SFB_FACE* faces, int count) override
    {
        if (faces)
            for (int i = 0; i < count; ++i)
                free(faces[i].landmarks);
        free(faces);
        return SFB_OK;
    }

    int DetectFaces(const SFB_IMAGE* image, SFB_FACE** faces, int* count) override
    {
        Planes p;
        if (!faces || !count)
            return SFB_ERR_ARGUMENT;
        *faces = nullptr;
        *count = 0;
        if (!planesOf(image, &p))
            return SFB_ERR_IMAGE;
        const auto found = FaceDetector::shared().detect(p.y, p.width, p.height, p.ys);
        if (found.empty())
            return SFB_NO_FACE;
        // The zeroing matters: a face without two eyes keeps its eye fields at 0, which geometryOf
        // reads as missing, and landmarks stays null for FreeFaceSet.
        auto* set = static_cast<SFB_FACE*>(calloc(found.size(), sizeof(SFB_FACE)));
        if (!set)
            return SFB_ERR_MEMORY;
        for (size_t i = 0; i < found.size(); ++i) {
            const auto& f = found[i];
            SFB_FACE& out = set[i];
            out.id = int32_t(i + 1);
            out.left = f.face.x;
            out.top = f.face.y;
            out.width = f.face.width;
            out.height = f.face.height;
            if (f.eyes.size() == 2) {
                out.eye1X = f.eyes[0].centreX();
                out.eye1Y = f.eyes[0].centreY();
                out.eye2X = f.eyes[1].centreX();
                out.eye2Y = f.eyes[1].centreY();
                estimateAngle(&out);
            }
            out.mouthX = f.mouth.centreX();
            out.mouthY = f.mouth.centreY();
        }
        *faces = set;
        *count = int(found.size());
        return SFB_OK;
    }

    int AnalyzeFaces(const SFB_IMAGE* image, SFB_FACE* faces, int count) override
    {
        Planes p;
        if (!planesOf(image, &p))
            return SFB_ERR_IMAGE;
        if (!faces || count <= 0)
            return SFB_ERR_ARGUMENT;
        for (int i = 0; i < count; ++i) {
            FaceGeometry g;
            if (!geometryOf(faces[i], p.width, p.height, &g))
                return SFB_ERR_ARGUMENT;
        }
        return SFB_OK;
    }

    // The recommendation follows what the face shows: texture asks for smoothing, dark skin
    // under the eyes for dark-circle removal, shine for de-flash.
    int GetRecommendedConfigs(const SFB_IMAGE* image, const SFB_FACE* faces, int count, SFB_CONFIG* configs) override
    {
        Planes p;
        if (!planesOf(image, &p))
            return SFB_ERR_IMAGE;
        if (!faces || !configs || count <= 0)
            return SFB_ERR_ARGUMENT;
        for (int i = 0; i < count; ++i) {
            SFB_CONFIG& c = configs[i];
            // Reset before the geometry test, so a refused face leaves its entry at these defaults
            // while the entries before it are complete.
            c = SFB_CONFIG{};
            c.smoothArea = c.smoothType = c.toningArea = c.toningType = c.lipSharpType = 1;
            c.catchlightMode = 1;
            FaceGeometry g;
            if (!geometryOf(faces[i], p.width, p.height, &g))
                return SFB_ERR_ARGUMENT;
            LocalMean blur(p, g, std::max(1, int(g.eyeDistance / 12)));
            double texture = 0, weight = 0, shine = 0;
            for (int y = g.top; y < g.bottom; ++y)
                for (int x = g.left; x < g.right; ++x) {
                    const float w = g.skinWeight(x, y);
                    texture += w * std::fabs(p.Y(x, y) - blur(x, y));
                    shine += w * (p.Y(x, y) > 220);
                    weight += w;
                }
            texture = weight > 0 ? texture / weight : 0;
            shine = weight > 0 ? shine / weight : 0;
            const float cheeks = (meanLuma(p, g, g.cheek[0]) + meanLuma(p, g, g.cheek[1])) / 2;
            const float under = (meanLuma(p, g, g.underEye[0]) + meanLuma(p, g, g.underEye[1])) / 2;
            // Texture 5 gives smoothing 80 and blemish 50, while texture 1 is raised to the floors
            // of 32 and 16. Under-eye skin 10 darker than the cheeks gives 60, and shine on 5% of
            // the skin about 50.
            c.smoothLevel = std::clamp(int(texture * 16), 32, 192);
            c.blemishLevel = std::clamp(int(texture * 10), 16, 128);
            c.darkCircleLevel = std::clamp(int((cheeks - under) * 6), 0, 160);
            c.deflashLevel = std::clamp(int(shine * 1000), 0, 128);
            c.eyeEnhanceLevel = 64;
            c.teethLevel = 64;
        }
        return SFB_OK;
    }

    int BuildFaceSet(const SFB_FACE* records, int count, SFB_FACE** faces, int* faceCount) override
    {
        if (!faces || !faceCount || (count > 0 && !records) || count < 0)
            return SFB_ERR_ARGUMENT;
        *faces = nullptr;
        *faceCount = 0;
        if (count == 0)
            return SFB_OK;
        auto* set = static_cast<SFB_FACE*>(calloc(size_t(count), sizeof(SFB_FACE)));
        if (!set)
            return SFB_ERR_MEMORY;
        for (int i = 0; i < count; ++i) {
            set[i] = records[i];
            // The copy must not share the caller's landmarks, since FreeFaceSet would free them
            // with the set.
            set[i].landmarks = nullptr;
            set[i].landmarkCount = 0;
        }
        *faces = set;
        *faceCount = count;
        return SFB_OK;
    }

    // Retouches the one record face points to; faceCount only tells whether there is one. Without
    // a face the image stays untouched and the result is still SFB_OK.
    int Process(SFB_IMAGE* image, const SFB_FACE* face, int faceCount, const SFB_CONFIG* config) override
    {
        Planes p;
        if (!planesOf(image, &p))
            return SFB_ERR_IMAGE;
        if (!config)
            return SFB_ERR_ARGUMENT;
        // Every setting belongs to a part of a face: without a face there is nothing to do.
        if (face && faceCount > 0)
            retouch(p, *face, *config);
        return SFB_OK;
    }
};

}  // namespace

int SfbEngineCreate(SfbEngine** engine)
{
    if (!engine)
        return SFB_ERR_ARGUMENT;
    *engine = new (std::nothrow) Engine;
    return *engine ? SFB_OK : SFB_ERR_MEMORY;
}
