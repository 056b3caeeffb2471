// Bias stage. The 16-pixel group workers and the per-pixel tail run the same per-pixel function,
// so a pixel gets the same result whichever path a row's layout sends it through.
#include "Bias.h"

#include "Core.h"
#include "Curves.h"
#include "Support.h"

namespace {

// Share of the skin treatment a pixel gets from red / brightest.
inline float SkinWeight(float x) { return x < 0.8f ? 0.0f : (x - 0.8f) / 0.2f; }

inline float SkinFactor(int mode) { return mode == 2 ? 0.5f : 1.0f; }

inline int Clamp8(float v) { return (int)(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v); }

inline int Max3(int a, int b, int c)
{
    int m = a > b ? a : b;
    return m > c ? m : c;
}

// Modes 1..3, one 8-bit pixel in place.
inline void BiasPixel8(int& r, int& g, int& b, int target, const float* S, const float* T, float f)
{
    const int m = Max3(r, g, b);
    const float M = m == 0 ? 1.0f : (float)target / (float)m / 128.0f;

    const float a = S[m];
    const int u = (int)((float)m * (1.0f - a));
    const int rs = (int)(a * (float)r) + u, gs = (int)(a * (float)g) + u, bs = (int)(a * (float)b) + u;
    const float w1 = SkinWeight(m == 0 ? 1.0f : (float)r / (float)m) * f;
    const int r1 = (int)((float)r * (1.0f - w1) + (float)rs * w1);
    const int g1 = (int)((float)g * (1.0f - w1) + (float)gs * w1);
    const int b1 = (int)((float)b * (1.0f - w1) + (float)bs * w1);

    const int n = Max3(r1, g1, b1);
    const float level = (float)n / 255.0f;
    const float d = (T[n] - level) * 255.0f;
    const float k = n == 0 ? 1.0f : T[n] / level;
    const float w2 = SkinWeight(n == 0 ? 1.0f : (float)r1 / (float)n) * f;
    r = Clamp8(((1.0f - w2) * (float)r1 * k + w2 * ((float)r1 + d)) * M);
    g = Clamp8(((1.0f - w2) * (float)g1 * k + w2 * ((float)g1 + d)) * M);
    b = Clamp8(((1.0f - w2) * (float)b1 * k + w2 * ((float)b1 + d)) * M);
}

// Mode 0: gain only; a target of 0 (or a black pixel) gives black.
inline void PassPixel8(int& r, int& g, int& b, int target)
{
    const int m = Max3(r, g, b);
    const float factor = target == 0 ? 0.0f : (float)target / (float)(m > 1 ? m : 1) / 128.0f;
    r = Clamp8((float)r * factor);
    g = Clamp8((float)g * factor);
    b = Clamp8((float)b * factor);
}

// Loads 16 interleaved pixels into planar lanes, runs `op` on every lane and stores them back.
template <typename Op>
void OneVec(uint8_t* base, int firstPixel, int pixelStep, bool blueFirst, Op op)
{
    LmvVec8i c[8];
    const int offset = firstPixel * pixelStep;
    if (pixelStep == 4)
        Load4Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        &c[6], &c[7], blueFirst);
    else
        Load3Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        blueFirst);
    for (int p = 0; p < 16; ++p) {
        const int v = p / 8, lane = PlanarLaneOfPixel(p);
        int r = c[v].lane[lane], g = c[2 + v].lane[lane], b = c[4 + v].lane[lane];
        op(p, r, g, b);
        c[v].lane[lane] = r;
        c[2 + v].lane[lane] = g;
        c[4 + v].lane[lane] = b;
    }
    if (pixelStep == 4)
        Save4Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        &c[6], &c[7], blueFirst);
    else
        Save3Channel8BitPlanarVectorFromInterleavedData(base, offset, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5],
                                                        blueFirst);
}

// Walks a tile: groups of 16 while a pixel follows the group (interleaved layouts only), the rest
// one pixel at a time.
template <typename Group, typename Pixel>
void WalkTile(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
              int targetPitch, int pixelStep, int rowStride, Group group, Pixel pixel)
{
    const bool grouped = pixelStep == 3 || pixelStep == 4;
    const bool blueFirst = red > blue;
    for (int y = 0; y < height; ++y) {
        const ptrdiff_t row = (ptrdiff_t)y * rowStride;
        const int16_t* t = target + (ptrdiff_t)y * targetPitch;
        uint8_t* base = (blueFirst ? blue : red) + row;
        int x = 0;
        if (grouped)
            for (; x < width - 16; x += 16)
                group(base, t, x, blueFirst);
        for (; x < width; ++x) {
            const ptrdiff_t at = row + (ptrdiff_t)x * pixelStep;
            int r = red[at], g = green[at], b = blue[at];
            pixel(r, g, b, t[x]);
            red[at] = (uint8_t)r;
            green[at] = (uint8_t)g;
            blue[at] = (uint8_t)b;
        }
    }
}

}  // namespace

void BiasTables(int mode, float scale, bool fade, float* S, float* T)
{
    if (mode == 0) {
        for (int i = 0; i < 256; ++i)
            S[i] = 1.0f;
        return;
    }
    s_vosk_cur1_1a(S, scale);
    if (mode == 3)
        s_vosk_cur3_1a(T, scale);
    else
        s_vosk_cur2_1a(T, scale);
    if (fade) {
        for (int i = 0; i < 255; ++i) {
            const float c = i < 200 ? (float)i / 200.0f : 199.0f / 200.0f;
            T[i] = T[i] + ((float)i / 255.0f - T[i]) * c;
        }
    }
}

void Bias8S_BIAS_notNONE_one_vec(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep,
                                 bool blueFirst, int mode, const float* S, const float* T)
{
    const float f = SkinFactor(mode);
    OneVec(base, firstPixel, pixelStep, blueFirst, [&](int p, int& r, int& g, int& b) {
        BiasPixel8(r, g, b, targetRow[firstPixel + p], S, T, f);
    });
}

void Bias8S_BIAS_NONE_one_vec(uint8_t* base, const int16_t* targetRow, int firstPixel, int pixelStep, bool blueFirst)
{
    OneVec(base, firstPixel, pixelStep, blueFirst,
           [&](int p, int& r, int& g, int& b) { PassPixel8(r, g, b, targetRow[firstPixel + p]); });
}

int Bias8S(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
           int targetPitch, int pixelStep, int rowStride, int mode, float scale)
{
    auto* S = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    auto* T = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    if (!S || !T) {
        DeallocBuffer(S);
        DeallocBuffer(T);
        return 0;
    }
    if (mode >= 1 && mode <= 3) {
        BiasTables(mode, scale, true, S, T);
        const float f = SkinFactor(mode);
        WalkTile(
            red, green, blue, target, width, height, targetPitch, pixelStep, rowStride,
            [&](uint8_t* base, const int16_t* t, int x, bool blueFirst) {
                Bias8S_BIAS_notNONE_one_vec(base, t, x, pixelStep, blueFirst, mode, S, T);
            },
            [&](int& r, int& g, int& b, int t) { BiasPixel8(r, g, b, t, S, T, f); });
    }
    DeallocBuffer(S);
    DeallocBuffer(T);
    return 1;
}

void BiasNone8(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* target, int width, int height,
               int targetPitch, int pixelStep, int rowStride)
{
    WalkTile(
        red, green, blue, target, width, height, targetPitch, pixelStep, rowStride,
        [&](uint8_t* base, const int16_t* t, int x, bool blueFirst) {
            Bias8S_BIAS_NONE_one_vec(base, t, x, pixelStep, blueFirst);
        },
        [&](int& r, int& g, int& b, int t) { PassPixel8(r, g, b, t); });
}

// ---- 16-bit ----------------------------------------------------------------------------------

float Interpolate(const float* table, int v)
{
    if (v >= 65280)
        return table[255];
    if (v < 0)
        v = 0;
    const int i = v / 256, r = v % 256;
    if (r == 0 || i == 255)
        return table[i];
    return table[i] + (table[i + 1] - table[i]) * (float)r / 256.0f;
}

namespace {

inline float Clamp16(float v) { return v < 0.0f ? 0.0f : v > 65280.0f ? 65280.0f : v; }

}  // namespace

int Bias16S(uint16_t* red, uint16_t* green, uint16_t* blue, const float* target, int width, int height,
            int pixelStep, int rowStride, int mode, float scale)
{
    auto* S = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    auto* T = reinterpret_cast<float*>(AllocBuffer(256 * sizeof(float)));
    if (!S || !T) {
        DeallocBuffer(S);
        DeallocBuffer(T);
        return 0;
    }
    if (mode >= 1 && mode <= 3) {
        BiasTables(mode, scale, false, S, T);
        const float f = SkinFactor(mode);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const ptrdiff_t at = (ptrdiff_t)y * rowStride + (ptrdiff_t)x * pixelStep;
                const int r = red[at], g = green[at], b = blue[at];
                const int m = Max3(r, g, b);
                const float M = m == 0 ? 1.0f : target[(ptrdiff_t)y * width + x] / (float)m;
                const float a = Interpolate(S, m);
                const int u = (int)((float)m * (1.0f - a));
                const float w1 = SkinWeight(m == 0 ? 1.0f : (float)r / (float)m) * f;
                const int r1 = (int)((float)r * (1.0f - w1) + (float)((int)(a * (float)r) + u) * w1);
                const int g1 = (int)((float)g * (1.0f - w1) + (float)((int)(a * (float)g) + u) * w1);
                const int b1 = (int)((float)b * (1.0f - w1) + (float)((int)(a * (float)b) + u) * w1);
                red[at] = (uint16_t)r1;
                green[at] = (uint16_t)g1;
                blue[at] = (uint16_t)b1;
                const int n = Max3(r1, g1, b1);
                const float t = Interpolate(T, n);
                const float level = (float)n / 65280.0f;
                const float d = (t - level) * 65280.0f;
                const float k = n == 0 ? 1.0f : t / level;
                const float w2 = SkinWeight(n == 0 ? 1.0f : (float)r1 / (float)n) * f;
                red[at] = (uint16_t)Clamp16(((1.0f - w2) * (float)r1 * k + w2 * ((float)r1 + d)) * M);
                green[at] = (uint16_t)Clamp16(((1.0f - w2) * (float)g1 * k + w2 * ((float)g1 + d)) * M);
                blue[at] = (uint16_t)Clamp16(((1.0f - w2) * (float)b1 * k + w2 * ((float)b1 + d)) * M);
            }
        }
    }
    DeallocBuffer(S);
    DeallocBuffer(T);
    return 1;
}

void BiasNone16(uint16_t* red, uint16_t* green, uint16_t* blue, const float* target, int width, int height,
                int pixelStep, int rowStride)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const ptrdiff_t at = (ptrdiff_t)y * rowStride + (ptrdiff_t)x * pixelStep;
            const int m = Max3(red[at], green[at], blue[at]);
            const float tv = target[(ptrdiff_t)y * width + x];
            const float factor = tv == 0.0f || m == 0 ? 0.0f : tv / (float)m;
            red[at] = (uint16_t)Clamp16((float)red[at] * factor);
            green[at] = (uint16_t)Clamp16((float)green[at] * factor);
            blue[at] = (uint16_t)Clamp16((float)blue[at] * factor);
        }
    }
}
