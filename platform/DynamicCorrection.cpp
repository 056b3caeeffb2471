#include "DynamicCorrection.h"

#include "PrecalcParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kUnit = 1.0f / 65025.0f;
constexpr float kLevel = 0.031372543f;  // 8 / 255 in single precision

template <typename T>
void run(LumivantImageTransfer* img, const float* G, const float* Lc, const float* Wt, int strength, bool blueFirst,
         int whiteBalance)
{
    const int W = img->iWidth, H = img->iHeight;
    const int max = sizeof(T) == 1 ? 255 : 65535;
    const int step = (sizeof(T) == 1 ? img->iStride >= 4 * W : img->iStride >= 8 * W) ? 4 : 3;
    const size_t bytes = size_t(H) * size_t(img->iStride);
    std::vector<uint8_t> A(img->pRed, img->pRed + bytes), B(A);
    const float P = H > 1 ? 15.0f / float(H - 1) * 0.9999999f : 0.0f;
    const float Q = W > 1 ? 15.0f / float(W - 1) * 0.9999999f : 0.0f;
    auto table = [&](int c) { return blueFirst ? 2 - c : c; };
    auto levelOf = [&](int s) { return float(sizeof(T) == 1 ? s : (s >> 8)) * kLevel; };
    for (int y = 0; y < H; ++y) {
        const T* src = reinterpret_cast<const T*>(img->pRed + size_t(y) * img->iStride);
        T* a = reinterpret_cast<T*>(A.data() + size_t(y) * img->iStride);
        T* b = reinterpret_cast<T*>(B.data() + size_t(y) * img->iStride);
        const float gy = float(y) * P;
        const int r = std::min(int(gy), 15);
        const float fy = gy - float(r);
        const int r1 = std::min(r + 1, 15);
        for (int x = 0; x < W; ++x) {
            const float gx = float(x) * Q;
            const int c0 = std::min(int(gx), 15);
            const float fx = gx - float(c0);
            const int c1 = std::min(c0 + 1, 15);
            for (int ch = 0; ch < 3; ++ch) {
                const int s = src[x * step + ch];
                const float level = levelOf(s);
                const int k = std::min(int(level), 7);
                const float f = level - float(k);
                const int tc = table(ch);
                auto gval = [&](const float* t, int knot, int which) { return t[knot * 6 + tc * 2 + which]; };
                const float gain = gval(G, k, 0) * (1 - f) + gval(G, k + 1, 0) * f;
                const float off = gval(G, k, 1) * (1 - f) + gval(G, k + 1, 1) * f;
                const long va = long(off * float(max) + gain * float(s));
                a[x * step + ch] = T(std::clamp(va, 0L, long(max)));
                float lg = 0, lo = 0;
                for (int rr = 0; rr < 2; ++rr)
                    for (int cc = 0; cc < 2; ++cc)
                        for (int kk = 0; kk < 2; ++kk) {
                            const float w = (rr ? fy : 1 - fy) * (cc ? fx : 1 - fx) * (kk ? f : 1 - f);
                            const float* cell = Lc + (rr ? r1 : r) * 864 + (cc ? c1 : c0) * 54;
                            lg += w * gval(cell, k + kk, 0);
                            lo += w * gval(cell, k + kk, 1);
                        }
                const long vb = long(lo * float(max) + lg * float(s));
                b[x * step + ch] = T(std::clamp(vb, 0L, long(max)));
            }
        }
    }
    const float J = float(whiteBalance) / 100.0f;
    for (int y = 0; y < H; ++y) {
        T* dst = reinterpret_cast<T*>(img->pRed + size_t(y) * img->iStride);
        const T* a = reinterpret_cast<const T*>(A.data() + size_t(y) * img->iStride);
        const T* b = reinterpret_cast<const T*>(B.data() + size_t(y) * img->iStride);
        const float gy = float(y) * P;
        const int r = std::min(int(gy), 15);
        const float fy = gy - float(r);
        const int r1 = std::min(r + 1, 15);
        for (int x = 0; x < W; ++x) {
            const float gx = float(x) * Q;
            const int c0 = std::min(int(gx), 15);
            const float fx = gx - float(c0);
            const int c1 = std::min(c0 + 1, 15);
            const float L = Wt[r * 16 + c0] * (1 - fy) * (1 - fx) + Wt[r * 16 + c1] * (1 - fy) * fx +
                            Wt[r1 * 16 + c0] * fy * (1 - fx) + Wt[r1 * 16 + c1] * fy * fx;
            long n[3];
            int u[3];
            for (int ch = 0; ch < 3; ++ch) {
                u[ch] = dst[x * step + ch];
                const long m = long(double(a[x * step + ch]) * (1.0 - double(L)) + double(b[x * step + ch]) * double(L));
                if (strength > 99)
                    n[ch] = m;
                else
                    n[ch] = long(float(u[ch]) * (1.0f - float(strength) / 100.0f) + float(m) * (float(strength) / 100.0f));
            }
            if (whiteBalance <= 99) {
                const float R = float(n[0] + n[1] + n[2] + 1) / float(u[0] + u[1] + u[2] + 1);
                for (int ch = 0; ch < 3; ++ch)
                    n[ch] = long(float(n[ch]) * J + float(u[ch]) * R * (1.0f - J));
            }
            for (int ch = 0; ch < 3; ++ch)
                dst[x * step + ch] = T(std::clamp(n[ch], 0L, long(max)));
        }
    }
}

}  // namespace

bool applyDynamicTables(LumivantImageTransfer* image, const int32_t* global, const int32_t* local,
                        const int32_t* weights, int strength, bool blueFirst, int whiteBalance)
{
    if (!image || !image->pRed || !global || !local || !weights || image->iWidth <= 0 || image->iHeight <= 0)
        return false;
    std::vector<float> G(54), L(13824), Wt(256);
    for (size_t i = 0; i < G.size(); ++i)
        G[i] = float(global[i]) * kUnit;
    for (size_t i = 0; i < L.size(); ++i)
        L[i] = float(local[i]) * kUnit;
    for (size_t i = 0; i < Wt.size(); ++i)
        Wt[i] = float(weights[i]) * kUnit;
    if (image->iFormat == 0)
        run<uint8_t>(image, G.data(), L.data(), Wt.data(), strength, blueFirst, whiteBalance);
    else if (image->iFormat == 1)
        run<uint16_t>(image, G.data(), L.data(), Wt.data(), strength, blueFirst, whiteBalance);
    else
        return false;
    return true;
}

bool DoDynamic(LumivantImageTransfer* image, PrecalcParams* precalc, int strength, bool blueFirst, int whiteBalance)
{
    if (!precalc || !precalc->dynamicTable(0))
        return false;
    return applyDynamicTables(image, precalc->dynamicTable(0), precalc->dynamicTable(1), precalc->dynamicTable(2),
                              strength, blueFirst, whiteBalance);
}
