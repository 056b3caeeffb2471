// Skin-tone modification. Three weight tables decide how much a pixel counts as skin: its red
// level (bright reds only), its blue excess over green, and its green-to-red ratio (strongest at 0.6).
#include "SkinTone.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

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

// At most 128 greens g of a red r have 0.35 < g / r < 0.85 (a span of 0.5 r), for 127 reds.
constexpr int kMaxPairs = 128 * 128;

// Which 8-bit pixels can be skin at all, by the same float tests as Modify's: for each red above
// the middle, the greens whose green / red lies inside the ratios (one run: a rounded quotient never
// falls as its dividend rises), and for each such pair the first blue whose excess (g - b) / (r - g)
// is no longer above the limit (the excess falls as blue rises, so every lower blue passes). Pairs
// are numbered red by red, green by green.
struct SkinCandidates8 {
    int greenLow[256], greenHigh[256];  // candidate greens of red r: greenLow[r] <= g < greenHigh[r]
    int first[256];                     // number of the pair (r, greenLow[r])
    int pairs = 0;
    uint16_t firstFailingBlue[kMaxPairs];
    SkinCandidates8()
    {
        for (int r = 0; r < 256; ++r) {
            greenLow[r] = greenHigh[r] = 0;
            first[r] = pairs;
            if (r <= 128)
                continue;
            auto inside = [&](int g) {
                const float q = (float)g / (float)r;
                return q > kLowRatio && q < kHighRatio;
            };
            int g = 0;
            while (g < 256 && !inside(g))
                ++g;
            greenLow[r] = g;
            while (g < 256 && inside(g)) {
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
                firstFailingBlue[pairs++] = (uint16_t)hi;
                ++g;
            }
            greenHigh[r] = g;
        }
    }
};

const SkinCandidates8& Candidates8()
{
    static const SkinCandidates8 candidates;
    return candidates;
}

// The part of Modify that depends on red and green alone, for blues up to green (blue weight 1),
// at one strength: the share f of the target and the green it gives.
struct SkinPairs8 {
    float strength;
    float f[kMaxPairs];
    uint8_t green[kMaxPairs];
    explicit SkinPairs8(float s) : strength(s)
    {
        const SkinCandidates8& c = Candidates8();
        for (int r = 129; r < 256; ++r)
            for (int g = c.greenLow[r]; g < c.greenHigh[r]; ++g) {
                const int i = c.first[r] + g - c.greenLow[r];
                const float ratio = (float)g / (float)r;
                const float wR = kTables8.red[r];
                const float wB = 1.0f;
                const float wH = kTables8.hue[(int)(100.0f * ratio)];
                f[i] = strength * wR * wB * (1.0f - (kBase + wH * (1.0f - kBase)));
                float ng = (float)g * (1.0f - f[i]) + (float)(int)(kGreenTarget * (float)r) * f[i];
                ng = ng < 0.0f ? 0.0f : ng > 255.0f ? 255.0f : ng;
                green[i] = (uint8_t)(int)ng;
            }
    }
};

// The tables of the last strength, shared by the tiles and strips of one apply.
std::mutex g_pairsMutex;
std::shared_ptr<const SkinPairs8> g_pairs;

std::shared_ptr<const SkinPairs8> PairsFor(float strength)
{
    {
        std::lock_guard<std::mutex> lock(g_pairsMutex);
        if (g_pairs && memcmp(&g_pairs->strength, &strength, sizeof strength) == 0)
            return g_pairs;
    }
    std::shared_ptr<const SkinPairs8> pairs;
    try {
        pairs = std::make_shared<const SkinPairs8>(strength);
    } catch (const std::bad_alloc&) {
        return nullptr;  // Modify alone gives the same bytes
    }
    std::lock_guard<std::mutex> lock(g_pairsMutex);
    g_pairs = pairs;
    return pairs;
}

}  // namespace

void sdf_modi_skin_ia8(const uint8_t* red, uint8_t* green, uint8_t* blue, int rows, int columns, int pixelStep,
                       int rowStride, float strength)
{
    const SkinCandidates8& c = Candidates8();
    const std::shared_ptr<const SkinPairs8> pairs = PairsFor(strength);
    const float* F = pairs ? pairs->f : nullptr;
    const uint8_t* NG = pairs ? pairs->green : nullptr;
    // Candidates with blue up to green take f and the new green from the tables and make the blue
    // as Modify does; the others go through Modify one pixel at a time, unchanged.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            const ptrdiff_t at = (ptrdiff_t)y * rowStride + (ptrdiff_t)x * pixelStep;
            const int r = red[at], g = green[at], b = blue[at];
            if (g < c.greenLow[r] || g >= c.greenHigh[r])
                continue;
            const int i = c.first[r] + g - c.greenLow[r];
            if (b >= c.firstFailingBlue[i])
                continue;
            if (b > g || !F) {
                Modify(red + at, green + at, blue + at, 1, 1, pixelStep, rowStride, strength, 256, kTables8.red,
                       kTables8.blue, kTables8.hue);
                continue;
            }
            const float f = F[i];
            float nb = (float)b * (1.0f - f) + (float)(int)(kBlueTarget * (float)r) * f;
            nb = nb < 0.0f ? 0.0f : nb > 255.0f ? 255.0f : nb;
            green[at] = NG[i];
            blue[at] = (uint8_t)(int)nb;
        }
}

int sdf_modi_skin_ia16(const uint16_t* red, uint16_t* green, uint16_t* blue, int rows, int columns, int pixelStep,
                        int rowStride, float strength)
{
    auto* redW = reinterpret_cast<float*>(AllocBuffer(65536 * sizeof(float)));
    if (!redW)
        return 0;
    float blueW[101], hueW[101];
    s_make_strn_wght_1a(32768, (65536 + 32768 - 1) / 2, redW, 65536);
    s_make_gbra_wght_1a(kBlueLimit, blueW);
    s_make_grra_wght_1a(kLowRatio, kCentreRatio, kHighRatio, hueW);
    Modify(red, green, blue, rows, columns, pixelStep, rowStride, strength, 65536, redW, blueW, hueW);
    DeallocBuffer(redW);
    return 1;
}
