// Colour analysis over an interleaved blob.
#include "Color.h"

#include "AutoStrength.h"
#include "Calculate.h"
#include "Curves.h"
#include "DeepCalc.h"
#include "Tint.h"

#include <cstdlib>
#include <cstring>

namespace {

// trunc(((target - avg1) * 200 / (avg2 - avg1)) / 2) in single precision; never below 0, and 0 when
// the curve moves nothing (avg2 = avg1) or a mean is undefined.
int strengthSingle(float targetMinusAvg1, float avg2MinusAvg1)
{
    if (avg2MinusAvg1 == 0.0f)
        return 0;
    // With a mean of 100, a curve mean of 150 and a target of 153, this gives 53 * 200 / 50 / 2 =
    // 106.
    const float value = (targetMinusAvg1 * 200.0f / avg2MinusAvg1) / 2.0f;
    // The negated test also catches NaN, which fails every comparison.
    if (!(value >= 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31; converting anything larger to int would be
    // undefined, so the result saturates here.
    if (value >= 2147483520.0f)
        return 2147483647;
    return (int)value;
}

// The cast wraps modulo the sample range, so a shift by -d followed by one by +d restores every
// sample exactly: with d = 5, an 8-bit 3 becomes 254 and then 3 again. `stride` counts samples,
// not bytes.
template <typename Sample>
void shiftSamples(LUMIVANTIMAGEBLOB* blob, int stride, int delta)
{
    Sample* base = static_cast<Sample*>(blob->pData);
    for (int y = 0; y < blob->iHeight; ++y) {
        Sample* row = base + (long)y * stride;
        for (int i = 0; i < blob->iWidth * 3; ++i)
            row[i] = (Sample)(row[i] + delta);
    }
}

// The blob is modified while this runs, so each exit after the first shift must add the offset
// back. A return of 0 means a working buffer could not be allocated; the tint flags and gains are
// already written by then, the strengths are not.
template <typename Sample>
int colorCalc(LUMIVANTIMAGEBLOB* blob, LMVCOLORANALYSIS* rec)
{
    constexpr bool kWide = sizeof(Sample) == 2;
    constexpr int Lv = kWide ? 65536 : 256;
    constexpr int Mx = Lv - 1;
    const int H = blob->iHeight, W = blob->iWidth;
    const int stride = kWide ? blob->iStride / 2 : blob->iStride;
    const int white = rec->iStaticWhite;
    Sample* base = static_cast<Sample*>(blob->pData);

    // 1. Take the black offset off every sample.
    shiftSamples<Sample>(blob, stride, -white);

    // 2. Tint core at full density for every mode.
    for (int m = 0; m < 4; ++m) {
        float share = 0.0f, start = 0.0f;
        // Both branches are compiled for either sample type, which is why the pointers need casts.
        if (kWide)
            rec->bAnalysed[m] = TintCore16(reinterpret_cast<uint16_t*>(base + 2), reinterpret_cast<uint16_t*>(base + 1),
                                           reinterpret_cast<uint16_t*>(base), H, W, stride, 3, m, 10, 0, &share, &start,
                                           &rec->fGainRed[m], &rec->fGainGreen[m], &rec->fGainBlue[m]);
        else
            rec->bAnalysed[m] = TintCore8(reinterpret_cast<uint8_t*>(base + 2), reinterpret_cast<uint8_t*>(base + 1),
                                          reinterpret_cast<uint8_t*>(base), H, W, stride, 3, m, 10, 0, &share, &start,
                                          &rec->fGainRed[m], &rec->fGainGreen[m], &rec->fGainBlue[m]);
    }

    // 3. Per-mille factors.
    int factor[4][3];
    for (int m = 0; m < 4; ++m) {
        const float g[3] = {rec->fGainRed[m], rec->fGainGreen[m], rec->fGainBlue[m]};
        if (!rec->bAnalysed[m]) {
            // 1000 per mille leaves samples unchanged, so a mode without a tint result passes on
            // the values of the mode before it.
            factor[m][0] = factor[m][1] = factor[m][2] = 1000;
            continue;
        }
        tintFactorsPerMille(g, factor[m]);
    }

    // Working buffers.
    float* hist = reinterpret_cast<float*>(AllocBuffer((size_t)4 * Lv * sizeof(float)));
    float* gain = reinterpret_cast<float*>(AllocBuffer((size_t)Lv * sizeof(float)));
    float* second = reinterpret_cast<float*>(AllocBuffer((size_t)Lv * sizeof(float)));
    int64_t* weighted = reinterpret_cast<int64_t*>(AllocBuffer((size_t)Lv * sizeof(int64_t)));
    int64_t* mapped = reinterpret_cast<int64_t*>(AllocBuffer((size_t)Lv * sizeof(int64_t)));
    auto release = [&] {
        DeallocBuffer(hist);
        DeallocBuffer(gain);
        DeallocBuffer(second);
        DeallocBuffer(weighted);
        DeallocBuffer(mapped);
    };
    if (!hist || !gain || !second || !weighted || !mapped) {
        release();
        shiftSamples<Sample>(blob, stride, white);
        return 0;
    }
    // Only additions follow, so the bins must start at zero.
    std::memset(hist, 0, (size_t)4 * Lv * sizeof(float));

    // 4.-5. Centre-weighted brightness histograms after the factors of modes 0..m in turn.
    for (int y = 0; y < H; ++y) {
        const Sample* row = base + (long)y * stride;
        for (int x = 0; x < W; ++x) {
            const float weight = colorCentreWeight(y, x, H, W);
            // Loaded once per pixel, red first, and not reset between modes: with factors 1100 and
            // 900 a sample of 200 becomes 220 for mode 0 and 198 for mode 1.
            int c[3] = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
            for (int m = 0; m < 4; ++m) {
                for (int k = 0; k < 3; ++k)
                    c[k] = (int)((int64_t)c[k] * factor[m][k] / 1000);
                int hi = c[0] > c[1] ? c[0] : c[1];
                if (c[2] > hi) hi = c[2];
                if (hi > Mx)
                    pullTowardsMiddle(c, Mx);
                for (int& v : c)
                    if (v > Mx) v = Mx;
                // The pull and the clip may have changed the largest channel, so it is taken
                // again; the clip keeps it within this mode's Lv bins.
                hi = c[0] > c[1] ? c[0] : c[1];
                if (c[2] > hi) hi = c[2];
                hist[m * Lv + hi] += weight;
            }
        }
    }

    // 6.-7. Strengths per mode and aggressiveness.
    s_vfsp_dual_cor5_univ_1a(gain, second, kWide ? 3072 : 12, 1, 100, 0.0f, Lv);
    for (int m = 0; m < 4; ++m) {
        const float* h = hist + m * Lv;
        // Dark levels count more: the multiplier falls from 1.5 at level 0 to 1.0 at mid-range and
        // about 0.5 at the top.
        for (int i = 0; i < Lv; ++i)
            weighted[i] = (int64_t)(h[i] * (1.5f - (float)i / (float)Lv));
        const float avg1 = CalcWeightedAvg(weighted, Lv);
        std::memset(mapped, 0, (size_t)Lv * sizeof(int64_t));
        // Each level's weight moves to where the curve sends it (level 100 with gain 1.5 lands on
        // 150) and keeps the multiplier of its source level, so both means rest on the same
        // weights.
        for (int i = 0; i < Lv; ++i) {
            int j = (int)((float)i * gain[i]);
            if (j < 0) j = 0;
            if (j > Mx) j = Mx;
            mapped[j] += weighted[i];
        }
        const float avg2 = CalcWeightedAvg(mapped, Lv);
        for (int a = 0; a < 3; ++a) {
            // Targets are 55, 60 and 65 percent of full scale, for 8-bit 140.25, 153 and 165.75.
            const float target = (float)(5 * a + 55) * (float)Mx / 100.0f;
            rec->iStrength[m][a] = strengthSingle(target - avg1, avg2 - avg1);
        }
    }

    release();
    // 8. Put the black offset back.
    shiftSamples<Sample>(blob, stride, white);
    return 1;
}

}  // namespace

// Weights run from 0 to 4 in steps of 64-pixel blocks. In a 640 x 640 image, y = 100 and x = 320
// fall in blocks 1 and 5, giving (0.2 + 1.0) * 2 = 2.4.
float colorCentreWeight(int y, int x, int H, int W)
{
    const int Br = H / 64, Bc = W / 64;
    const int hr = Br / 2, hc = Bc / 2;
    const int by = y / 64, bx = x / 64;
    // Pixels in the incomplete block at the right or bottom edge don't count, and an image under
    // 64 pixels on either side has weight 0 throughout.
    if (by > Br - 1 || bx > Bc - 1)
        return 0.0f;
    // With fewer than two whole blocks along an axis there is no centre to fall off from: that
    // axis weighs fully.
    const float rowTerm = hr > 0 ? (float)(hr - abs(by - hr)) / (float)hr : 1.0f;
    const float columnTerm = hc > 0 ? (float)(hc - abs(bx - hc)) / (float)hc : 1.0f;
    return (rowTerm + columnTerm) * 2.0f;
}

// `record` must point to an LMVCOLORANALYSIS whose iStaticWhite is already set. A rejected call
// leaves blob and record untouched.
int ColorCalc8(LUMIVANTIMAGEBLOB* blob, void* record)
{
    if (!blob || !record || !blob->pData || blob->iFormat != 0)
        return 0;
    return colorCalc<uint8_t>(blob, static_cast<LMVCOLORANALYSIS*>(record));
}

int ColorCalc16(LUMIVANTIMAGEBLOB* blob, void* record)
{
    if (!blob || !record || !blob->pData || blob->iFormat != 1)
        return 0;
    return colorCalc<uint16_t>(blob, static_cast<LMVCOLORANALYSIS*>(record));
}
