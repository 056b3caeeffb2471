// The unified 16-bit apply kernel. It runs every pass pixel by pixel on the calling thread; levels
// are in 16-bit units (8-bit levels x 256, full scale 65280) and the brightness plane holds floats.
#include "Apply16.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Allocator.h"
#include "AutoStrength.h"
#include "Bias.h"
#include "Contrast.h"
#include "Core.h"
#include "Curves.h"
#include "SkinTone.h"
#include "VibDrCVX.h"
#include "dcf.h"

namespace {

constexpr int kFull = 65280;  // 255 x 256

inline int Max3(int a, int b, int c)
{
    const int m = a > b ? a : b;
    return m > c ? m : c;
}

inline float ClampLevel(float v) { return v < 0.0f ? 0.0f : v > float(kFull) ? float(kFull) : v; }

// The gain of a 256-entry curve at a level, read between the entries around it. A gain taken
// from the entry of the level's top eight bits alone steps at every 256 levels, and since it
// multiplies the level, a smooth gradient came out as a saw of those steps (up to 3 levels of 8
// bits back down); at whole 8-bit levels (multiples of 256) the entry itself is read.
inline float CurveGain(const float* curve, float v)
{
    const int k = int(v) / 256;
    if (k >= 255)
        return curve[255];
    const float r = (v - float(k * 256)) / 256.0f;
    return curve[k] + (curve[k + 1] - curve[k]) * r;
}

struct Levels {
    int black;        // 16-bit units
    int stretch1000;  // S
    int staticWhite;  // 16-bit units

    // level(x) = clamp((x - black) * S / 1000, 0, 65280)
    int Apply(int x) const
    {
        const int64_t v = int64_t(x - black) * stretch1000 / 1000;
        return v < 0 ? 0 : v > kFull ? kFull : int(v);
    }
};

void TintFactors(const float* gain, float tintScale, int* F)
{
    float g[3];
    for (int c = 0; c < 3; ++c)
        g[c] = 1.0f + (gain[c] - 1.0f) * tintScale;
    const float hi = g[0] > g[1] ? (g[0] > g[2] ? g[0] : g[2]) : (g[1] > g[2] ? g[1] : g[2]);
    const float lo = g[0] < g[1] ? (g[0] < g[2] ? g[0] : g[2]) : (g[1] < g[2] ? g[1] : g[2]);
    const float m = (hi + lo) / 2.0f;
    for (int c = 0; c < 3; ++c)
        F[c] = int(1000.0f * g[c] / m);
}

struct Tile {
    uint16_t* ch[3];  // red, green, blue
    int W, H;
    int step, stride;  // samples

    uint16_t& At(int c, int x, int y) const { return ch[c][ptrdiff_t(y) * stride + ptrdiff_t(x) * step]; }
};

struct Settings {
    LVIMAGEPARAM* p;
    int tileX, tileY;
    float mapScale;
    int tintOn, tintMode;
    float tintScale;
    int vibrancyOn, percentileIndex;
    int autoStrength, aggressiveness, maxStrength;
    int* strength;
    int contrastOn;
    float contrastAmount;
    int sharpenOn, skinOn;
    float skinStrength;
    int dcfOn, dcfMode;
    float dcfStrength;
    int lightDiffusionOn;
    float lightDiffusionStrength;
    int curveKind, biasMode;
    float biasScale;
    int dynamicRangeOn;
    LMVKERNELPROGRESS progress;
    void* progressData;
    const LumivantImageTransfer* view;  // for the V7 record: stride and step in bytes
    const ContrastFrame* frame;         // the whole image a tile belongs to, or null
};

inline bool Cancelled(const Settings& s, int stage) { return s.progress && s.progress(stage, 6, s.progressData) != 0; }

// 6. Levels, tint and the V7 pass; the brightness plane receives the brightest channel.
void LevelAndTint(const Tile& t, const Settings& s, const Levels& L, int tintMode, float* brightness)
{
    LVIMAGEPARAM* p = s.p;
    const bool tint = s.tintOn && p->bTintFound[tintMode];
    int F[3] = {1000, 1000, 1000};
    if (tint)
        TintFactors(p->fTintGain[tintMode], s.tintScale, F);
    const bool percentilePass = s.percentileIndex != 0;
    if (tint || percentilePass) {
        for (int y = 0; y < t.H; ++y)
            for (int x = 0; x < t.W; ++x) {
                int v[3];
                for (int c = 0; c < 3; ++c)
                    v[c] = int(int64_t(t.At(c, x, y) - L.staticWhite) * F[c] / 1000);
                if (tint)
                    ChromaLimit16(v);
                for (int c = 0; c < 3; ++c)
                    t.At(c, x, y) = uint16_t(L.Apply(v[c]));
            }
    }
    if (!percentilePass && (s.vibrancyOn || s.dynamicRangeOn)) {
        LumivantImageData image{1,
                                3,
                                t.W,
                                t.H,
                                s.view->iStride,
                                s.view->iColumnStep,
                                reinterpret_cast<uint8_t*>(t.ch[0]),
                                reinterpret_cast<uint8_t*>(t.ch[1]),
                                reinterpret_cast<uint8_t*>(t.ch[2])};
        s_appl_vibr_dynr_v7___adpt(&image, p, s.dynamicRangeOn != 0, s.vibrancyOn != 0);
    }
    for (int y = 0; y < t.H; ++y) {
        float* out = brightness + ptrdiff_t(y) * t.W;
        for (int x = 0; x < t.W; ++x)
            out[x] = float(Max3(t.At(0, x, y), t.At(1, x, y), t.At(2, x, y)));
    }
}

// 7, local-contrast stage: curve A and its contrast variant B blended by the stored map, resampled
// onto this tile. The map and its bounds are in the units the analysis stored them in.
bool LocalContrast(const Tile& t, const Settings& s, const float* A, const float* B, float* brightness)
{
    if (!s.sharpenOn && s.biasMode == 4)
        return true;  // the tone mapping would not reach the colours
    LVIMAGEPARAM* p = s.p;
    const int W = t.W, H = t.H;
    const auto* map = static_cast<const int16_t*>(p->pContrastMap);
    int16_t* plane = nullptr;
    if (p->bContrastMapReady && map) {
        plane = static_cast<int16_t*>(malloc((size_t(W) * H + W) * sizeof(int16_t) + 16));
        if (!plane)
            return false;
        if (!ScaleContrast16(map, plane, W, H, W, s.mapScale, s.tileX, s.tileY, p->iWidth, p->iHeight,
                             p->iWidthAligned, s.frame)) {
            free(plane);
            return false;
        }
    }
    const int64_t lo = p->lContrastLow, hi = p->lContrastHigh;
    const float span = float(hi - lo);
    for (int y = 0; y < H; ++y) {
        float* v = brightness + ptrdiff_t(y) * W;
        const int16_t* m = plane ? plane + ptrdiff_t(y) * W : nullptr;
        for (int x = 0; x < W; ++x) {
            // Without a stored map the weight is 1 everywhere: curve A alone.
            float w = 1.0f;
            if (m && hi > lo)
                w = (float(m[x]) - float(lo)) / span;
            w = w < 0.0f ? 0.0f : w > 1.0f ? 1.0f : w;
            const float gain = CurveGain(A, v[x]) * w + CurveGain(B, v[x]) * (1.0f - w);
            v[x] = ClampLevel(v[x] * gain);
        }
    }
    free(plane);
    return true;
}

int RunKernel(const Tile& t, const Settings& s)
{
    LVIMAGEPARAM* p = s.p;
    const int W = t.W, H = t.H;

    // 1. Setup.
    Allocator alloc;
    auto* A = static_cast<float*>(alloc.Allocate(256 * sizeof(float)));
    auto* B = static_cast<float*>(alloc.Allocate(256 * sizeof(float)));
    auto* brightness = static_cast<float*>(alloc.Allocate(size_t(W) * size_t(H) * sizeof(float)));
    if (!A || !B || !brightness)
        return 0;

    // 2. Levels, in 16-bit units.
    const int tintMode = s.tintMode < 0 ? 0 : s.tintMode > 3 ? 3 : s.tintMode;
    const int pi = s.percentileIndex < 0 ? 0 : s.percentileIndex > 200 ? 200 : s.percentileIndex;
    const int level = s.tintOn ? tintMode + 1 : 0;
    Levels L{0, 1000, p->iStaticWhite * 256};
    if (s.vibrancyOn) {
        const float q0 = float(p->iPercentileLevel[0][pi]), qt = float(p->iPercentileLevel[level][pi]);
        L.black = int(q0 + (qt - q0) * s.tintScale) * 256;
    }
    const float w0 = float(p->iWhiteLevel[0] * 256), wt = float(p->iWhiteLevel[level] * 256);
    const int white = int(w0 + (wt - w0) * s.tintScale);
    // No stretch when the white level does not lie above the black level (as in the 8-bit kernel).
    const float stretch = s.dynamicRangeOn && white > L.black ? float(kFull) / float(white - L.black) : 1.0f;
    L.stretch1000 = int(1000.0f * stretch);

    // 3. Strength.
    int strength = s.strength ? *s.strength : 0;
    if (s.autoStrength) {
        strength = getAutoStrength(p, 0, AGGRESSIVENESS(s.aggressiveness), s.tintOn, TINTCORRECTION(tintMode),
                                   s.tintScale, s.maxStrength);
        if (s.strength)
            *s.strength = strength;
    }

    // 4. Tone curves: the kind as passed, knee 12.
    int built;
    if (s.curveKind == 6)
        built = s_vfsp_dual_cor11_univ_1a(A, B, 4, 1, 100, 0.0f, 3, 0.6f, 256);
    else if (s.curveKind == 18)
        built = s_vfsp_dual_cor20_univ_1a(A, B, 12, strength, s.contrastAmount, 256);
    else
        built = s_vfsp_dual_cor5_univ_1a(A, B, 12, 1, strength, s.contrastAmount, 256);
    if (!built)
        return 0;

    // 6. Level-and-tint pass.
    Settings st = s;
    st.percentileIndex = pi;
    LevelAndTint(t, st, L, tintMode, brightness);
    if (Cancelled(s, 1))
        return 0;

    // 7. Tone mapping of the brightness plane.
    if (!s.contrastOn) {
        for (size_t i = 0; i < size_t(W) * H; ++i)
            brightness[i] = ClampLevel(brightness[i] * CurveGain(A, brightness[i]));
        if (Cancelled(s, 2) || Cancelled(s, 3))
            return 0;
    } else {
        if (Cancelled(s, 2))
            return 0;
        if (!LocalContrast(t, s, A, B, brightness))
            return 0;
        if (Cancelled(s, 3))
            return 0;
    }

    // 8. Bias stage.
    if (s.biasMode == 0)
        BiasNone16(t.ch[0], t.ch[1], t.ch[2], brightness, W, H, t.step, t.stride);
    else if (s.biasMode != 4 &&
             !Bias16S(t.ch[0], t.ch[1], t.ch[2], brightness, W, H, t.step, t.stride, s.biasMode, s.biasScale))
        return 0;  // the stage could not have its tables: failed, not skipped
    if (Cancelled(s, 4))
        return 0;

    // 9. Skin tone.
    if (s.skinOn && !sdf_modi_skin_ia16(t.ch[0], t.ch[1], t.ch[2], H, W, t.step, t.stride, s.skinStrength))
        return 0;
    if (Cancelled(s, 5))
        return 0;

    // 10. Fidelity and light diffusion.
    if (s.dcfOn)
        DCF_correction16(DCFMODE(s.dcfMode), s.dcfStrength, s.lightDiffusionOn, s.lightDiffusionStrength, t.ch[0],
                         t.ch[1], t.ch[2], W, H, t.step, t.stride);
    else if (s.lightDiffusionOn)
        LightDiffusion16(s.lightDiffusionStrength, t.ch[0], t.ch[1], t.ch[2], W, H, t.step, t.stride);
    if (Cancelled(s, 6))
        return 0;
    return 1;
}

bool Misaligned(const LumivantImageTransfer* v)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(v->pRed) | reinterpret_cast<uintptr_t>(v->pGreen) |
                           reinterpret_cast<uintptr_t>(v->pBlue) | uintptr_t(uint32_t(v->iStride)) |
                           uintptr_t(uint32_t(v->iColumnStep));
    return (bits & 1) != 0;
}

}  // namespace

void ChromaLimit16(int* v)
{
    const int largest = Max3(v[0], v[1], v[2]);
    if (largest > 65535) {
        int smallest = v[0] < v[1] ? v[0] : v[1];
        smallest = smallest < v[2] ? smallest : v[2];
        const float mid = float(largest + smallest) / 2.0f;
        const int d = int(float(largest) - mid);
        const int e = 65535 - int(mid);
        const float k = d > 0 ? float(e) / float(d) : 0.0f;
        for (int c = 0; c < 3; ++c)
            v[c] = int(mid + (float(v[c]) - mid) * k);
    }
    for (int c = 0; c < 3; ++c)
        if (v[c] > kFull)
            v[c] = kFull;
}

int ApplyImageUnifiedParam16(LumivantImageTransfer* view, LUMIVANTIMAGEBLOB* /*blob*/, LVIMAGEPARAM* imageParam,
                             int tileX, int tileY, float mapScale, int /*gridSize*/, int tintOn, int tintMode,
                             float tintScale, int vibrancyOn, int percentileIndex, int /*blackEnhancement*/,
                             int autoStrength, int aggressiveness, int maxStrength, int* strength, int contrastOn,
                             float contrastAmount, int sharpenOn, float /*sharpenScale*/, int skinOn,
                             int /*skinToneVersion*/, float skinStrength, int dcfOn, int dcfMode, float dcfStrength,
                             int lightDiffusionOn, float lightDiffusionStrength, int curveKind, int biasMode,
                             float biasScale, int /*highlightAmount*/, int /*highlightOn*/, int dynamicRangeOn,
                             LMVKERNELPROGRESS progress, void* progressData, const ContrastFrame* frame)
{
    if (!view || !imageParam)
        return 0;
    const int W = view->iWidth, H = view->iHeight;
    if (W <= 0 || H <= 0)
        return 1;  // an empty tile: nothing to correct

    const Settings s{imageParam,       tileX,          tileY,          mapScale,       tintOn,
                     tintMode,         tintScale,      vibrancyOn,     percentileIndex, autoStrength,
                     aggressiveness,   maxStrength,    strength,       contrastOn,     contrastAmount,
                     sharpenOn,        skinOn,         skinStrength,   dcfOn,          dcfMode,
                     dcfStrength,      lightDiffusionOn, lightDiffusionStrength, curveKind, biasMode,
                     biasScale,        dynamicRangeOn, progress,       progressData,   view,
                     frame};

    if (!Misaligned(view)) {
        const Tile t{{reinterpret_cast<uint16_t*>(view->pRed), reinterpret_cast<uint16_t*>(view->pGreen),
                      reinterpret_cast<uint16_t*>(view->pBlue)},
                     W,
                     H,
                     view->iColumnStep / 2,
                     view->iStride / 2};
        return RunKernel(t, s);
    }

    // Samples that do not lie on 16-bit boundaries: correct an aligned copy and write it back
    // (also after a failure, which keeps what the earlier stages wrote).
    const size_t count = size_t(W) * size_t(H) * 3;
    auto* copy = static_cast<uint16_t*>(malloc(count * sizeof(uint16_t)));
    if (!copy)
        return 0;
    uint8_t* const src[3] = {view->pRed, view->pGreen, view->pBlue};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                memcpy(&copy[(size_t(y) * W + x) * 3 + c],
                       src[c] + ptrdiff_t(y) * view->iStride + ptrdiff_t(x) * view->iColumnStep, 2);
    LumivantImageTransfer aligned{1, W, H, W * 6, 6, reinterpret_cast<uint8_t*>(copy),
                                  reinterpret_cast<uint8_t*>(copy + 1), reinterpret_cast<uint8_t*>(copy + 2)};
    Settings sa = s;
    sa.view = &aligned;
    const Tile t{{copy, copy + 1, copy + 2}, W, H, 3, W * 3};
    const int ok = RunKernel(t, sa);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                memcpy(src[c] + ptrdiff_t(y) * view->iStride + ptrdiff_t(x) * view->iColumnStep,
                       &copy[(size_t(y) * W + x) * 3 + c], 2);
    free(copy);
    return ok;
}
