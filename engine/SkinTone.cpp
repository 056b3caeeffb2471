// Skin-tone modification. Three weight tables decide how much a pixel counts as skin: its red
// level (bright reds only), its blue excess over green, and its green-to-red ratio (strongest at 0.6).
#include "SkinTone.h"

#include <cmath>

#include "Core.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kLowRatio = 0.35f, kCentreRatio = 0.6f, kHighRatio = 0.85f;
constexpr float kBlueLimit = -0.2f;
constexpr float kBase = 0.65f;
constexpr float kGreenTarget = 0.77f, kBlueTarget = 0.6f;

inline float Cos2(float angle)
{
    const float c = cosf(angle);
    return c * c;
}

struct Tables8 {
    float red[256], blue[101], hue[101];
    Tables8()
    {
        s_make_strn_wght_1a(128, (256 + 128 - 1) / 2, red, 256);
        s_make_gbra_wght_1a(kBlueLimit, blue);
        s_make_grra_wght_1a(kLowRatio, kCentreRatio, kHighRatio, hue);
    }
};
const Tables8 kTables8;  // read-only after start-up

template <typename T>
void Modify(const T* red, T* green, T* blue, int rows, int columns, int step, int stride, float strength, int levels,
            const float* redW, const float* blueW, const float* hueW)
{
    const int mid = levels / 2;
    const float top = (float)(levels - 1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const ptrdiff_t at = (ptrdiff_t)y * stride + (ptrdiff_t)x * step;
            const int r = red[at], g = green[at], b = blue[at];
            if (r <= mid)
                continue;
            const float ratio = (float)g / (float)r;
            if (!(ratio > kLowRatio && ratio < kHighRatio))
                continue;
            const float excess = (float)(g - b) / (float)(r - g);
            if (!(excess > kBlueLimit))
                continue;
            const float wR = redW[r];
            float wB = 1.0f;
            if (b > g)
                wB = blueW[(int)(100.0f * ((float)(b - g) / (float)(r - g)) / 0.2f)];
            const float wH = hueW[(int)(100.0f * ratio)];
            const float f = strength * wR * wB * (1.0f - (kBase + wH * (1.0f - kBase)));
            float ng = (float)g * (1.0f - f) + (float)(int)(kGreenTarget * (float)r) * f;
            float nb = (float)b * (1.0f - f) + (float)(int)(kBlueTarget * (float)r) * f;
            ng = ng < 0.0f ? 0.0f : ng > top ? top : ng;
            nb = nb < 0.0f ? 0.0f : nb > top ? top : nb;
            green[at] = (T)(int)ng;
            blue[at] = (T)(int)nb;
        }
    }
}

}  // namespace

void s_make_strn_wght_1a(int first, int last, float* table, int count)
{
    for (int j = 0; j < count; ++j) {
        if (j < first)
            table[j] = 0.0f;
        else if (j <= last)
            table[j] = Cos2(kHalfPi * (float)(last - j) / (float)(last - first + 1));
        else
            table[j] = 1.0f;
    }
}

void s_make_gbra_wght_1a(float /*limit*/, float* table)
{
    for (int i = 0; i <= 100; ++i)
        table[i] = Cos2(kHalfPi * (float)i / 100.0f);
}

void s_make_grra_wght_1a(float low, float centre, float high, float* table)
{
    const int lo = (int)(100.0f * low), mid = (int)(100.0f * centre), hi = (int)(100.0f * high);
    for (int j = 0; j <= 100; ++j) {
        if (j < lo || j > hi)
            table[j] = 1.0f;
        else if (j <= mid)
            table[j] = 1.0f - Cos2(kHalfPi * (float)(j - mid) / (float)(mid - lo));
        else
            table[j] = 1.0f - Cos2(kHalfPi * (float)(j - mid) / (float)(hi - mid));
    }
}

namespace {

// Which 8-bit pixels can be skin at all, by the same float tests as Modify's: for each red and
// green, whether red is above the middle and green / red inside the ratios, and then the first
// blue whose excess (g - b) / (r - g) is no longer above the limit (the excess falls as blue
// rises, so every lower blue passes).
struct SkinCandidates8 {
    uint8_t ratio[256 * 256];
    uint16_t firstFailingBlue[256 * 256];
    SkinCandidates8()
    {
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g) {
                const int i = r * 256 + g;
                ratio[i] = 0;
                firstFailingBlue[i] = 0;
                if (r <= 128)
                    continue;
                const float q = (float)g / (float)r;
                if (!(q > kLowRatio && q < kHighRatio))
                    continue;
                ratio[i] = 1;
                auto passes = [&](int b) { return (float)(g - b) / (float)(r - g) > kBlueLimit; };
                int lo = 0, hi = 256;  // passes(lo - 1) holds, passes(hi) does not (hi = 256: none fails)
                if (!passes(0)) {
                    hi = 0;
                } else {
                    lo = 1;
                    while (lo < hi) {
                        const int mid = (lo + hi) / 2;
                        if (passes(mid))
                            lo = mid + 1;
                        else
                            hi = mid;
                    }
                }
                firstFailingBlue[i] = (uint16_t)hi;
            }
    }
};

}  // namespace

void sdf_modi_skin_ia8(const uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int pixelStep,
                       int rowStride, float strength)
{
    static const SkinCandidates8 candidates;
    // Only the candidates go through Modify's float arithmetic, one pixel at a time, unchanged.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const ptrdiff_t at = (ptrdiff_t)y * rowStride + (ptrdiff_t)x * pixelStep;
            const int i = red[at] * 256 + green[at];
            if (!candidates.ratio[i] || blue[at] >= candidates.firstFailingBlue[i])
                continue;
            Modify(red + at, green + at, blue + at, 1, 1, pixelStep, rowStride, strength, 256, kTables8.red,
                   kTables8.blue, kTables8.hue);
        }
}

void sdf_modi_skin_ia16(const uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int pixelStep,
                        int rowStride, float strength)
{
    auto* redW = reinterpret_cast<float*>(AllocBuffer(65536 * sizeof(float)));
    if (!redW)
        return;
    float blueW[101], hueW[101];
    s_make_strn_wght_1a(32768, (65536 + 32768 - 1) / 2, redW, 65536);
    s_make_gbra_wght_1a(kBlueLimit, blueW);
    s_make_grra_wght_1a(kLowRatio, kCentreRatio, kHighRatio, hueW);
    Modify(red, green, blue, rows, columns, pixelStep, rowStride, strength, 65536, redW, blueW, hueW);
    DeallocBuffer(redW);
}
