// The older correction: a black-and-highlight stretch (through the colour-cast factors when the
// tint is on), a tone curve whose strength comes from the statistics and which is blended by the
// local contrast, sharpening of the brightness plane, a bias curve or a plain rescale that
// carries the brightness back into the colour planes, and the skin-tone modification.
#include "Asset/LumivantClassic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace lvclassic {

namespace {

// Turns interleaved 8- or 16-bit pixels into three corrected colour planes. The entry points at
// the end choose the sample type, pack their arguments into one settings record and pass it to a
// shared template; the region entries first copy a block out of the image. The template keeps a
// float brightness plane beside the colour planes: the stretch fills both, the curve and the
// sharpening change the brightness alone, and the ratio between the two then scales the colours.
// The contrast map is stored in the statistics record when first needed and reused afterwards, so
// calls that share a record also share that map.
template <typename T> struct Scale;

// The stretch limit is kMax * 1000 + 999, the largest product that still divides down to kMax.
// kHistHalf is five times kMax and sets the half-width of the contrast histogram.
template <> struct Scale<uint8_t> {
    static constexpr int kMax = 255;
    static constexpr int64_t kStretchLimit = 255999;
    static constexpr int kLevels = 256;
    static constexpr int kKnee6 = 4;
    static constexpr int kCompressFrom = 256;
    static constexpr int kCompressTo = 255;
    static constexpr float kMapFloor = 8.0f;
    static constexpr int kHistHalf = 1275;
};

// White is 65280, which is 255 * 256, and not 65535. The tables still have 65536 entries, so a
// 16-bit value can index them directly.
template <> struct Scale<uint16_t> {
    static constexpr int kMax = 65280;
    static constexpr int64_t kStretchLimit = 65280999;
    static constexpr int kLevels = 65536;
    static constexpr int kKnee6 = 1024;
    static constexpr int kCompressFrom = 65536;
    static constexpr int kCompressTo = 65535;
    static constexpr float kMapFloor = 2048.0f;
    static constexpr int kHistHalf = 326400;
};

// M is a gain in thousandths. With M = 1250, x = 104 gives 130000 and so 130. Products from -999
// to -1 need no test of their own, because the division already truncates them to 0.
template <typename T> int64_t stretch(int64_t x, int64_t M)
{
    const int64_t t = x * M;
    if (t > Scale<T>::kStretchLimit)
        return Scale<T>::kMax;
    if (t < -999)
        return 0;
    return t / 1000; // truncation toward zero
}

// C++ division truncates toward zero, so the quotient is lowered by one when there is a remainder
// and the signs differ: -1500 / 1000 gives -2, not -1. Tinted samples below the black level depend
// on this.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// iStride and iColumnStep are counted in bytes, so the offset is added before the cast to T. The
// column step lets the planes be separate or interleaved.
template <typename T> T* planeAt(uint8_t* plane, const LumivantImageTransfer* t, int row, int column)
{
    return reinterpret_cast<T*>(plane + ptrdiff_t(row) * t->iStride + ptrdiff_t(column) * t->iColumnStep);
}

struct ApplySettings {
    int offsetX, offsetY;
    float mapScale;
    float sharpenStrength;
    bool clampBlack; // the region variant limits the black-level subtraction at 0
    int tintOn, tintMode;
    float tintScale;
    int darkClipOn, darkClipLevel, blackEnhance, autoStrengthOn, aggressiveness, strengthCeiling;
    // Read as the curve strength, and overwritten with the computed one when autoStrengthOn is
    // set. It may be null, in which case the manual strength is 0.
    int* strength;
    int contrastOn;
    float contrastDegree;
    int sharpenOn, skinOn;
    float skinScale;
    int curveSelector;
    BIASCURVE biasCurve;
    float biasScale;
    Progress progress;
    void* progressData;
};

// Runs the stages in a fixed order and returns 1 on success, 0 on failure or when the progress
// callback returns non-zero. An empty image counts as success. The planes are written from the
// first stage on, so a later failure or cancellation leaves them partly corrected.
template <typename T>
int applyCore(LumivantImageTransfer* tr, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* st, const ApplySettings& a)
{
    using S = Scale<T>;
    if (!tr || !blob || !st)
        return 0;
    const int width = tr->iWidth, height = tr->iHeight;
    if (width <= 0 || height <= 0)
        return 1;
    // Allocated before any plane is written, so running out of memory here leaves the destination
    // untouched.
    std::vector<float> table1, table2, work;
    try {
        table1.assign(S::kLevels, 0.0f);
        table2.assign(S::kLevels, 0.0f);
        work.assign(size_t(width) * height, 0.0f);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    auto report = [&](int step) { return a.progress ? a.progress(step, 6, a.progressData) : 0; };

    // Indices into the record are kept inside its tables whatever the caller passes.
    const int tintMode = std::max(0, std::min(a.tintMode, 3));
    const int level = std::max(0, std::min(a.darkClipLevel, 49));
    const int aggressiveness = std::max(0, std::min(a.aggressiveness, 2));
    // Column 0 of the statistics holds the values without tint and columns 1 to 4 those of the
    // tint modes. With the tint off both ends of the interpolations below read column 0, so
    // tintScale has no effect.
    const int pass = a.tintOn ? tintMode + 1 : 0;

    // J is the dark clip level, interpolated between the untinted and the tinted statistic: 10 and
    // 20 at a tintScale of 0.5 give 15. It stays 0 when dark clipping is off.
    int64_t J = 0;
    if (a.darkClipOn) {
        const float lo = float(st->iTCC[0][level]), hi = float(st->iTCC[pass][level]);
        J = int64_t(std::floor(lo + (hi - lo) * a.tintScale));
    }
    const float c = float(st->iTopClip[0]), d = float(st->iTopClip[pass]);
    const int64_t top = int64_t(std::floor(c + (d - c) * a.tintScale));
    int K = a.strength ? *a.strength : 0;
    // The ceiling applies to the automatic strength only; a manual one passes through unchanged.
    // For example 20 and 40 at a tintScale of 0.25 give 25, which a ceiling of 22 lowers to 22.
    // The result is written back so that the caller can see it.
    if (a.autoStrengthOn) {
        const float s0 = float(st->iRecommendedStrength[aggressiveness][0]);
        const float s1 = float(st->iRecommendedStrength[aggressiveness][pass]);
        K = std::min(int(std::floor(s0 + (s1 - s0) * a.tintScale)), a.strengthCeiling);
        if (a.strength)
            *a.strength = K;
    }
    // The curves are used below as gains by which the brightness is multiplied, not as output
    // levels. Selector values other than 6 and 18, including the 2 sent by the general entry
    // points, take the last branch.
    if (a.curveSelector == 6)
        dualCurve11(table1.data(), table2.data(), S::kKnee6, 1, 100, 0.0f, 3, 0.6f, S::kLevels);
    else if (a.curveSelector == 18)
        dualCurve20(table1.data(), table2.data(), a.blackEnhance, K, a.contrastDegree, S::kLevels);
    else
        dualCurve5(table1.data(), table2.data(), a.blackEnhance, 1, K, a.contrastDegree, S::kLevels);

    // A flat image gives no range to stretch: treat it as one level.
    const int64_t range = top - J > 0 ? top - J : 1;
    // The gain is kept as an integer in thousandths. In 8 bits, top = 220 and J = 16 leave a range
    // of 204, so M = 1250, and a sample 220 above black becomes 204 * 1250 / 1000 = 255.
    const int64_t M = int64_t(float(S::kMax) / float(range) * 1000.0f);

    const bool tinted = a.tintOn && st->bNeedTintCorrectionArray[tintMode];
    int64_t g[3] = {1000, 1000, 1000};
    if (tinted) {
        float f[3];
        // A tintScale of 0 turns a factor into 1 and a tintScale of 1 keeps it whole, so the scale
        // fades the cast correction in.
        for (int k = 0; k < 3; ++k)
            f[k] = (st->tint_corr_1a[tintMode][k] - 1.0f) * a.tintScale + 1.0f;
        const float lo = std::min(f[0], std::min(f[1], f[2])), hi = std::max(f[0], std::max(f[1], f[2]));
        // Dividing by the midpoint of the smallest and largest factor keeps the overall level
        // roughly in place. Factors 1.5, 1.0 and 0.5 at a tintScale of 0.5 become 1.25, 1.0 and
        // 0.75; their midpoint is 1.0, giving gains of 1250, 1000 and 750.
        const float o = (lo + hi) * 0.5f;
        for (int k = 0; k < 3; ++k)
            g[k] = int64_t(std::floor(f[k] / o * 1000.0f));
    }
    uint8_t* planes[3] = {tr->pRed, tr->pGreen, tr->pBlue};
    const int64_t black = st->blackLevel;
    for (int i = 0; i < height; ++i) {
        const T* src = reinterpret_cast<const T*>(static_cast<uint8_t*>(blob->pData) + ptrdiff_t(i) * blob->iStride);
        for (int j = 0; j < width; ++j) {
            const T* px = src + 3 * j;
            // The source stores its samples in blue, green, red order. They are reversed here to
            // match planes[] and the factors in g[], which start with red.
            int64_t ch[3] = {px[2], px[1], px[0]};
            int64_t out[3];
            if (tinted) {
                int64_t s[3];
                for (int k = 0; k < 3; ++k) {
                    // The black level comes off before the colour gain, so the gain scales only
                    // the signal above black. The dark clip J is subtracted after the gain, since
                    // it was interpolated for tinted data.
                    int64_t v = ch[k] - black;
                    if (a.clampBlack && v < 0)
                        v = 0;
                    s[k] = floorDiv(v * g[k], 1000);
                }
                // Works on the three channels together and in place, so it must run after all
                // three gains and before the separate limit to kMax.
                compressTint(s, S::kCompressFrom, S::kCompressTo);
                for (int k = 0; k < 3; ++k)
                    out[k] = stretch<T>(std::min<int64_t>(s[k], S::kMax) - J, M);
            } else {
                for (int k = 0; k < 3; ++k)
                    out[k] = stretch<T>(ch[k] - black - J, M);
            }
            for (int k = 0; k < 3; ++k)
                *planeAt<T>(planes[k], tr, i, j) = T(out[k]);
            // The brightness is the largest stretched channel. The later stages change this copy
            // while the planes keep the stretched colours, and comparing the two gives the gain
            // for the colours.
            work[size_t(i) * width + j] = float(std::max(out[0], std::max(out[1], out[2])));
        }
    }
    if (report(1) != 0)
        return 0;

    // Must run before the curve below, because the map is measured on the stretched brightness
    // that the curve then overwrites. A record that already has a map keeps it, so a later call
    // uses the limits and the size of the earlier one.
    if (a.contrastOn && st->contrastReady == 0 &&
        !BuildContrastMap(work.data(), width, height, st, sizeof(T) == 2))
        return 0;
    const float span = float(st->contrastHigh - st->contrastLow);
    const float inverse = span != 0.0f ? 1.0f / span : 0.0f; // equal limits: no contrast weight
    // kLevels is a power of two, so the mask keeps the index inside both tables.
    const unsigned mask = unsigned(S::kLevels - 1);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            float& v = work[size_t(i) * width + j];
            const unsigned n = unsigned(int(v)) & mask;
            if (a.contrastOn) {
                const float ratio = GetContrastRatio(st->contrastMap, a.mapScale, st->mapWidth, st->mapHeight,
                                                     a.offsetX, a.offsetY, j, i);
                // The weight goes from 0 at contrastLow to 1 at contrastHigh. With limits of -10
                // and 30, a ratio of 10 gives 0.5 and the two table gains are averaged. Low ratios
                // lean on table2, high ones on table1.
                float t = (ratio - float(st->contrastLow)) * inverse;
                t = std::max(0.0f, std::min(t, 1.0f));
                v = ((1.0f - t) * table2[n] + t * table1[n]) * v;
            } else {
                v = v * table1[n];
            }
            // The curve gain can push a value beyond white, and the sharpening and bias stages
            // expect the brightness in 0..kMax.
            v = std::max(0.0f, std::min(v, float(S::kMax)));
        }
    }
    if (report(2) != 0)
        return 0;
    if (a.sharpenOn) {
        if (sizeof(T) == 1)
            Sharpen8S(work.data(), width, height, a.sharpenStrength);
        else
            Sharpen16S(work.data(), width, height, a.sharpenStrength);
    }
    if (report(3) != 0)
        return 0;

    // The 16-bit stages take uint16_t pointers, so byte distances are converted to sample counts.
    // The 8-bit stages get the byte values directly.
    const int step = tr->iColumnStep / int(sizeof(T));
    const int rowLength = tr->iStride / int(sizeof(T));
    if (a.biasCurve != kBiasNone) {
        if (sizeof(T) == 1)
            Bias8S(tr->pRed, tr->pGreen, tr->pBlue, work.data(), width, height, tr->iColumnStep, tr->iStride,
                   a.biasCurve, a.biasScale);
        // A stage that could not have its tables has failed the correction, not skipped it.
        else if (!Bias16S(reinterpret_cast<uint16_t*>(tr->pRed), reinterpret_cast<uint16_t*>(tr->pGreen),
                          reinterpret_cast<uint16_t*>(tr->pBlue), work.data(), width, height, step, rowLength,
                          a.biasCurve, a.biasScale))
            return 0;
    } else {
        for (int i = 0; i < height; ++i)
            for (int j = 0; j < width; ++j) {
                T* p[3] = {planeAt<T>(planes[0], tr, i, j), planeAt<T>(planes[1], tr, i, j),
                           planeAt<T>(planes[2], tr, i, j)};
                const float v = work[size_t(i) * width + j];
                // The planes still hold the stretched colours, so v / m is the gain made by the
                // curve and the sharpening. Scaling the three channels by it keeps their
                // proportions: 100, 50, 20 with a brightness of 150 gives r = 1.5 and 150, 75, 30.
                const int m = std::max<int>(*p[0], std::max<int>(*p[1], *p[2]));
                // A black pixel has no hue to keep: it stays black.
                const float r = (v == 0.0f || m == 0) ? 0.0f : v / float(m);
                for (int k = 0; k < 3; ++k) {
                    const float s = std::floor(float(*p[k]) * r);
                    *p[k] = T(std::max(0.0f, std::min(s, float(S::kMax))));
                }
            }
    }
    if (report(4) != 0)
        return 0;
    // Runs last, on the finished colours. Note that skin8 and skin16 take the height before the
    // width, unlike the bias functions.
    if (a.skinOn) {
        if (sizeof(T) == 1)
            skin8(tr->pRed, tr->pGreen, tr->pBlue, height, width, tr->iColumnStep, tr->iStride, a.skinScale);
        else if (!skin16(reinterpret_cast<uint16_t*>(tr->pRed), reinterpret_cast<uint16_t*>(tr->pGreen),
                         reinterpret_cast<uint16_t*>(tr->pBlue), height, width, step, rowLength, a.skinScale))
            return 0;
    }
    if (report(5) != 0)
        return 0;
    // A non-zero answer here still makes the call return 0, although the planes are complete by
    // now.
    if (report(6) != 0)
        return 0;
    return 1;
}

// Corrects one block whose size comes from the transfer and whose position comes from regionColumn
// and regionRow. A block reaching outside the image is refused, not cropped. The settings are
// taken by value because several of them are changed for the region.
template <typename T>
int applyLocal(LumivantImageTransfer* tr, LUMIVANTIMAGEBLOB* blob, LVIMAGEPARAM* st, int regionColumn, int regionRow,
               ApplySettings a)
{
    if (!tr || !blob || !blob->pData)
        return 0;
    const int w = tr->iWidth, h = tr->iHeight;
    if (regionColumn < 0 || regionRow < 0 || regionColumn + w > blob->iWidth || regionRow + h > blob->iHeight)
        return 0;
    // The block, copied into an interleaved buffer laid out like the destination.
    LUMIVANTIMAGEBLOB block{};
    block.iFormat = blob->iFormat;
    block.iWidth = w;
    block.iHeight = h;
    // The copy has no row padding, so its stride differs from the source stride and has to be set
    // to match the packed rows.
    block.iStride = w * 3 * int(sizeof(T));
    std::vector<T> pixels;
    try {
        pixels.resize(size_t(w) * h * 3);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* from = static_cast<uint8_t*>(blob->pData) + ptrdiff_t(y + regionRow) * blob->iStride +
                              ptrdiff_t(regionColumn) * 3 * sizeof(T);
        memcpy(pixels.data() + size_t(y) * w * 3, from, size_t(w) * 3 * sizeof(T));
    }
    block.pData = pixels.data();
    // The core counts columns and rows from the corner of the block. Adding the block position
    // makes the contrast lookup land on the map cell of the same image pixel, and a scale of 1
    // means one map cell per pixel.
    a.offsetX += regionColumn;
    a.offsetY += regionRow;
    a.mapScale = 1.0f;
    a.clampBlack = true;
    return applyCore<T>(tr, &block, st, a);
}

// The arguments are matched by position with LV_SETTINGS_ARGS, and many neighbours share a type,
// so a swapped pair would still compile. clampBlack starts out false; applyLocal turns it on.
ApplySettings settingsOf(int offsetX, int offsetY, float mapScale, float sharpenStrength, int tintOn, int tintMode,
                         float tintScale, int darkClipOn, int darkClipLevel, int blackEnhance, int autoStrengthOn,
                         int aggressiveness, int strengthCeiling, int* strength, int contrastOn, float contrastDegree,
                         int sharpenOn, int skinOn, float skinScale, int curveSelector, BIASCURVE biasCurve,
                         float biasScale, Progress progress, void* progressData)
{
    ApplySettings a;
    a.offsetX = offsetX;
    a.offsetY = offsetY;
    a.mapScale = mapScale;
    a.sharpenStrength = sharpenStrength;
    a.clampBlack = false;
    a.tintOn = tintOn;
    a.tintMode = tintMode;
    a.tintScale = tintScale;
    a.darkClipOn = darkClipOn;
    a.darkClipLevel = darkClipLevel;
    a.blackEnhance = blackEnhance;
    a.autoStrengthOn = autoStrengthOn;
    a.aggressiveness = aggressiveness;
    a.strengthCeiling = strengthCeiling;
    a.strength = strength;
    a.contrastOn = contrastOn;
    a.contrastDegree = contrastDegree;
    a.sharpenOn = sharpenOn;
    a.skinOn = skinOn;
    a.skinScale = skinScale;
    a.curveSelector = curveSelector;
    a.biasCurve = biasCurve;
    a.biasScale = biasScale;
    a.progress = progress;
    a.progressData = progressData;
    return a;
}

// Exponential-smoothing normalisation of the contrast map: c[k] = 1 / (1 + a + ... + a^k).
std::vector<float> normTable(int n, float a)
{
    std::vector<float> c(size_t(std::max(n, 1)));
    float sum = 0.0f, power = 1.0f;
    for (int k = 0; k < n; ++k) {
        sum += power;
        power *= a;
        c[k] = 1.0f / sum;
    }
    return c;
}

// Filters the rows and then the columns, and each line twice, once forward and once backward. A
// line of fewer than two samples is left as it is, since it has no neighbour to compare with.
template <typename T> void sharpen(float* work, int width, int height, float strength)
{
    const float limit = float(Scale<T>::kMax);
    // The border factors start at 1 because BuildFullOper leaves an entry unwritten when its
    // partial sum is zero.
    float op[3], border[2] = {1.0f, 1.0f};
    BuildFullOper(strength, 3, op, border);
    const float b = border[0];
    auto clamp = [limit](float v) { return std::max(0.0f, std::min(v, limit)); };
    auto line = [&](float* base, int count, ptrdiff_t stride) {
        if (count < 2)
            return;
        // The filter reads from a copy, so that a sample already sharpened does not feed into its
        // right-hand neighbour.
        std::vector<float> v(count), f(count);
        for (int k = 0; k < count; ++k)
            v[k] = base[k * stride];
        const int last = count - 1;
        // An end sample has one neighbour only, and b makes up for the missing tap so that a flat
        // line stays flat up to its ends.
        f[0] = clamp((op[1] * v[0] + op[2] * v[1]) * b);
        for (int k = 1; k < last; ++k)
            f[k] = clamp(op[0] * v[k - 1] + op[1] * v[k] + op[2] * v[k + 1]);
        f[last] = clamp((op[0] * v[last - 1] + op[1] * v[last]) * b);
        std::vector<float> g(count);
        // The second pass reads the result of the first with the outer taps swapped, which cancels
        // any lopsidedness of the kernel.
        g[last] = clamp((op[0] * f[last - 1] + op[1] * f[last]) * b);
        for (int k = last - 1; k >= 1; --k)
            g[k] = clamp(op[2] * f[k - 1] + op[1] * f[k] + op[0] * f[k + 1]);
        g[0] = clamp((op[1] * f[0] + op[2] * f[1]) * b);
        for (int k = 0; k < count; ++k)
            base[k * stride] = g[k];
    };
    for (int y = 0; y < height; ++y)
        line(work + size_t(y) * width, width, 1);
    for (int x = 0; x < width; ++x)
        line(work + x, height, width);
}
} // namespace

// Does the limiting and dividing of the template above on a product that has already been formed,
// with the depth chosen at run time. In 8 bits 255999 gives 255, anything larger is limited to
// 255, and -999 gives 0.
int64_t Stretch(int64_t t, bool sixteen)
{
    const int64_t limit = sixteen ? Scale<uint16_t>::kStretchLimit : Scale<uint8_t>::kStretchLimit;
    if (t > limit)
        return sixteen ? Scale<uint16_t>::kMax : Scale<uint8_t>::kMax;
    if (t < -999)
        return 0;
    return t / 1000;
}

// Maps a contrast value to a bin in 0..2 * half, with the two end bins collecting whatever lies
// outside. Because of the truncation, values between -1 and 1 share bin half - 1: with half =
// 1275, both 0.5 and -0.5 fall in bin 1274.
int ContrastBin(float value, int half)
{
    if (value <= -float(half))
        return 0;
    if (value >= float(half))
        return 2 * half;
    return half - 1 + int(value); // truncation toward zero
}

// Fills the record with a map of local detail and the limits that cut off about one percent of the
// pixels at either end. Returns 0 when memory runs out, and the record then keeps its earlier map,
// since it is changed only at the very end.
int BuildContrastMap(const float* work, int width, int height, LVIMAGEPARAM* rec, bool sixteen)
{
    const int n = std::max(width, height);
    const size_t pixels = size_t(width) * height;
    const int q = 20 * n / 100;
    // The smoothing reaches over a distance tied to the longer side: 1000 pixels give q = 200 and
    // a = exp(-0.01), about 0.99. Below 5 pixels q is 0, the exponent becomes minus infinity and a
    // is 0, which means no smoothing.
    const float a = float(std::exp(-1.0 / (q * 0.5)));
    const int half = sixteen ? Scale<uint16_t>::kHistHalf : Scale<uint8_t>::kHistHalf;
    const float floorValue = sixteen ? Scale<uint16_t>::kMapFloor : Scale<uint8_t>::kMapFloor;
    const float scale = sixteen ? 65280.0f : 255.0f;
    // Taken with malloc because the record owns the map and releases it with free. The minimum of
    // one element avoids a zero-sized request.
    float* map = static_cast<float*>(malloc(std::max<size_t>(pixels, 1) * sizeof(float)));
    if (!map)
        return 0;
    std::vector<float> c, base, spread;
    std::vector<int64_t> bins;
    try {
        c = normTable(n, a);
        base.assign(work, work + pixels);
        spread.resize(pixels);
        bins.assign(size_t(2 * half + 1), 0);
    } catch (const std::bad_alloc&) {
        free(map);
        return 0;
    }
    // The first filter run gives the local mean, which is subtracted to leave the detail. The
    // second run smooths the absolute detail, giving the typical strength of detail around a
    // pixel.
    L1NormFilter(base.data(), width, height, c.data(), a);
    for (size_t i = 0; i < pixels; ++i) {
        base[i] = work[i] - base[i]; // the detail
        spread[i] = std::fabs(base[i]);
    }
    L1NormFilter(spread.data(), width, height, c.data(), a);
    for (size_t i = 0; i < pixels; ++i) {
        // Detail counts for more in busy surroundings, and the floor keeps some of it in smooth
        // ones. In 8 bits a detail of 20 with a spread of 51 gives 20 * 51 / 255 = 4; with a
        // spread of 2 the floor of 8 applies and gives about 0.63.
        map[i] = base[i] * std::max(floorValue, spread[i]) / scale;
        ++bins[size_t(ContrastBin(map[i], half))];
    }
    // One percent of the pixels, rounded down. For 640 x 480 that is 3072, so the low limit is the
    // bin holding the 3073rd smallest value. Under 100 pixels it is 0, and the outermost occupied
    // bins are taken.
    const int64_t one = int64_t(pixels) / 100;
    const int last = 2 * half;
    int low = 0, high = last;
    int64_t total = 0;
    for (int k = 0; k <= last; ++k) {
        total += bins[k];
        if (total > one) {
            low = k;
            break;
        }
    }
    total = 0;
    for (int k = last; k >= 0; --k) {
        total += bins[k];
        if (total > one) {
            high = k;
            break;
        }
    }
    // The previous map is released just before being replaced, so pointers to it held elsewhere
    // become invalid here.
    free(rec->contrastMap);
    rec->contrastMap = map;
    // Turns bin numbers back into signed contrast values. With half = 1275, low bin 1000 gives
    // -275 and high bin 1500 gives 223.
    rec->contrastLow = int64_t(low) + 1 - (half + 1);
    rec->contrastHigh = int64_t(high) - 1 - (half + 1);
    rec->mapWidth = width;
    rec->mapHeight = height;
    rec->contrastReady = 1;
    return 1;
}

// Reads the map at an image position, blending the four surrounding cells. Column 5 with no offset
// and a scale of 2 lands at 2.5, halfway between cells 2 and 3. A missing or empty map or a zero
// scale gives 0.
float GetContrastRatio(const float* map, float scale, int W, int H, int offsetX, int offsetY, int column, int row)
{
    if (!map || W <= 0 || H <= 0 || !(scale != 0.0f))
        return 0.0f;
    const float fx = float(offsetX + column) / scale, fy = float(offsetY + row) / scale;
    const int ix = int(fx), iy = int(fy);
    const int x0 = std::max(0, std::min(ix, W - 1));
    // From the last cell on, both indices are W - 1. The equality tests below then skip the blend,
    // which also avoids a division by zero.
    const int x1 = ix >= W - 1 ? W - 1 : std::max(0, ix + 1);
    const int y0 = std::max(0, std::min(iy, H - 1));
    const int y1 = iy >= H - 1 ? H - 1 : std::max(0, iy + 1);
    float r = map[x0 + size_t(W) * y0];
    float u = map[x0 + size_t(W) * y1];
    if (x0 != x1) {
        const float t = (fx - float(x0)) / float(x1 - x0);
        r += (map[x1 + size_t(W) * y0] - r) * t;
        u += (map[x1 + size_t(W) * y1] - u) * t;
    }
    if (y0 == y1)
        return r;
    return r + (u - r) * (fy - float(y0)) / float(y1 - y0);
}

// Smooths the plane in place, rows first and then columns, with a recursive filter run in both
// directions. c must come from the same a and hold at least as many entries as the longer side.
// Lines of one sample stay unchanged.
void L1NormFilter(float* plane, int width, int height, const float* c, float a)
{
    auto line = [&](float* v, int count, ptrdiff_t s) {
        for (int k = 1; k < count; ++k) {
            // The running sum has to be passed on before it is normalised, so sample k - 1 is
            // scaled only after sample k has used it. With a = 0.5, the values 4 and 8 become 4
            // and 10, then 4 and 6.67.
            v[k * s] += a * v[(k - 1) * s];
            v[(k - 1) * s] *= c[k - 1];
        }
        v[(count - 1) * s] *= c[count - 1];
        for (int k = count - 1; k >= 1; --k) {
            v[(k - 1) * s] += a * v[k * s];
            // On the way back the count of summed samples starts at the far end, hence the index
            // count - 1 - k. The values 4 and 6.67 from the forward run become 4.89 and 6.67.
            v[k * s] *= c[count - 1 - k];
        }
        v[0] *= c[count - 1];
    };
    if (width >= 2)
        for (int y = 0; y < height; ++y)
            line(plane + size_t(y) * width, width, 1);
    if (height >= 2)
        for (int x = 0; x < width; ++x)
            line(plane + x, height, width);
}

// op receives size taps and borderNorm (size - 1) / 2 + 1 factors, so the caller must provide that
// much room.
void BuildFullOper(float strength, int size, float* op, float* borderNorm)
{
    static const float kKernel3[3] = {-0.25f, 1.5f, -0.25f};
    if (size != 3) {
        // Only the three-tap kernel is built in: anything else is the identity.
        for (int k = 0; k < size; ++k)
            op[k] = k == (size - 1) / 2 ? 1.0f : 0.0f;
        for (int j = 0; j <= (size - 1) / 2; ++j)
            borderNorm[j] = 1.0f;
        return;
    }
    const int m = 1;
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // Moves from the identity at strength 0 to the full kernel at strength 1, and beyond it
        // for larger values: strength 2 gives -0.5, 2, -0.5. The taps sum to 1, so flat areas keep
        // their level.
        op[k] = k == m ? (kKernel3[k] - 1.0f) * strength + 1.0f : kKernel3[k] * strength;
        sum += op[k];
    }
    if (sum != 0.0f)
        for (int k = 0; k < 3; ++k)
            op[k] /= sum;
    // Entry j serves a sample with j neighbours before it. At strength 1 the end sample sees -0.25
    // + 1.5 = 1.25 and gets a factor of 0.8, while entry 1 covers the whole kernel and gets 1.
    for (int j = 0; j <= m; ++j) {
        float s = 0.0f;
        for (int k = 0; k <= m + j; ++k)
            s += op[k];
        if (s != 0.0f)
            borderNorm[j] = 1.0f / s;
    }
}

void Sharpen8S(float* work, int width, int height, float strength) { sharpen<uint8_t>(work, width, height, strength); }

void Sharpen16S(float* work, int width, int height, float strength)
{
    sharpen<uint16_t>(work, width, height, strength);
}

// Applies two curves to the colours and then carries the brightness over. Here pixelStep and
// rowLength are in bytes. Curve values outside 1 to 3 leave the planes unchanged.
void Bias8S(uint8_t* p0, uint8_t* p1, uint8_t* p2, float* work, int width, int height, int pixelStep, int rowLength,
            BIASCURVE curve, float scale)
{
    if (curve < 1 || curve > 3)
        return;
    float T1[256], T2[256];
    voskCurve(1, T1, scale);
    voskCurve(curve == 3 ? 3 : 2, T2, scale);
    // Gives 1 up to a ratio of 0.8 and falls to 0 at a ratio of 1. It is fed the first plane
    // divided by the largest channel, so 0.9 gives 0.5 and a pixel led by that plane gives 0.
    auto omega = [](float q) { return q < 0.8f ? 1.0f : (q - 0.8f) / -0.2f + 1.0f; };
    const float halve = curve == 2 ? 0.5f : 1.0f;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            const ptrdiff_t at = ptrdiff_t(i) * rowLength + ptrdiff_t(j) * pixelStep;
            uint8_t* p[3] = {p0 + at, p1 + at, p2 + at};
            const float e = work[size_t(i) * width + j];
            int m = std::max<int>(*p[0], std::max<int>(*p[1], *p[2]));
            // Must be taken before the channels are changed, because it compares the brightness
            // with the untouched colours. It is applied at the very end, after both curves.
            const float r = (e == 0.0f || m == 0) ? 0.0f : e / float(m);
            float s[3] = {float(*p[0]), float(*p[1]), float(*p[2])};
            const float g = T1[m];
            const float alpha = (1.0f - (m == 0 ? omega(1.0f) : omega(s[0] / float(m)))) * halve;
            for (int k = 0; k < 3; ++k) {
                // Moves a channel toward the largest one in place of plain scaling. With g = 0.5
                // and m = 200, a channel of 100 becomes 50 + 100 = 150, while 200 stays 200. alpha
                // then sets how much of this is kept.
                const int nk = (int(std::floor(s[k] * g)) + int(std::floor((1.0f - g) * float(m)))) & 0xFF;
                s[k] = std::floor(float(nk) * alpha + s[k] * (1.0f - alpha));
            }
            const int m2 = std::max(0, std::min(255, int(std::max(s[0], std::max(s[1], s[2])))));
            const float g2 = T2[m2];
            const float f = float(m2) / 255.0f;
            // T2 holds output levels as fractions of 255. For m2 = 102 (f = 0.4) and g2 = 0.5, a
            // channel of 51 becomes 76.5 by the shift or 63.75 by the scaling in q; beta blends
            // the two, favouring the shift when the first plane leads.
            const float shift = (g2 - f) * 255.0f;
            float q[3];
            float beta;
            if (m2 != 0) {
                for (int k = 0; k < 3; ++k)
                    q[k] = s[k] * g2 / f;
                beta = 1.0f - omega(s[0] / float(m2));
            } else {
                // At m2 = 0 the fraction f is also 0, so the scaling is skipped to avoid dividing
                // by it.
                for (int k = 0; k < 3; ++k)
                    q[k] = s[k];
                beta = 1.0f - omega(1.0f);
            }
            beta *= halve;
            for (int k = 0; k < 3; ++k) {
                const float v = std::floor(((s[k] + shift) * beta + q[k] * (1.0f - beta)) * r);
                *p[k] = uint8_t(std::max(0.0f, std::min(v, 255.0f)));
            }
        }
}

// Expands to parameter names that the four functions below must have in scope, in the order
// settingsOf expects after its first four arguments. A change to one list has to be made in the
// other.
#define LV_SETTINGS_ARGS                                                                                           \
    tintOn, tintMode, tintScale, darkClipOn, darkClipLevel, blackEnhance, autoStrengthOn, aggressiveness,          \
        strengthCeiling, strength, contrastOn, contrastDegree, sharpenOn, skinOn, skinScale, curveSelector,        \
        biasCurve, biasScale, progress, progressData

// Multiplies the two sharpening scales into one strength, whereas the region versions use
// sharpenScale alone.
int ApplyImageBlobParamOrig8(LV_APPLY_ORIG_ARGS)
{
    return applyCore<uint8_t>(transfer, static_cast<LUMIVANTIMAGEBLOB*>(blob), static_cast<LVIMAGEPARAM*>(statistics),
                              settingsOf(offsetX, offsetY, mapScale, detailScale * sharpenScale, LV_SETTINGS_ARGS));
}

int ApplyImageBlobParamOrig16(LV_APPLY_ORIG_ARGS)
{
    return applyCore<uint16_t>(transfer, static_cast<LUMIVANTIMAGEBLOB*>(blob),
                               static_cast<LVIMAGEPARAM*>(statistics),
                               settingsOf(offsetX, offsetY, mapScale, detailScale * sharpenScale, LV_SETTINGS_ARGS));
}

int ApplyImageBlobParamLocalOrig8(LV_APPLY_LOCAL_ARGS)
{
    (void)unused;
    return applyLocal<uint8_t>(transfer, static_cast<LUMIVANTIMAGEBLOB*>(blob), static_cast<LVIMAGEPARAM*>(statistics),
                               regionColumn, regionRow,
                               settingsOf(offsetX, offsetY, 1.0f, sharpenScale, LV_SETTINGS_ARGS));
}

int ApplyImageBlobParamLocalOrig16(LV_APPLY_LOCAL_ARGS)
{
    (void)unused;
    return applyLocal<uint16_t>(transfer, static_cast<LUMIVANTIMAGEBLOB*>(blob),
                                static_cast<LVIMAGEPARAM*>(statistics), regionColumn, regionRow,
                                settingsOf(offsetX, offsetY, 1.0f, sharpenScale, LV_SETTINGS_ARGS));
}

// Picks the depth from iFormat, 1 for 16 bits and 0 for 8. The result is turned round here: 0
// means success and -1 failure or cancellation. A format other than these two also returns 0, with
// the planes untouched.
int ApplyImageBlobParam(LumivantImageTransfer* transfer, void* blob, void* statistics, int offsetX, int offsetY,
                        float mapScale, float detailScale, int tintOn, int tintMode, float tintScale, int darkClipOn,
                        int darkClipLevel, int autoStrengthOn, int aggressiveness, int strengthCeiling, int* strength,
                        int contrastOn, float contrastDegree, CONTRASTMODE contrastMode, int blackEnhance,
                        BIASCURVE biasCurve, float biasScale, int sharpenOn, float sharpenScale, int skinOn,
                        SKINTONEVERSION skinToneVersion, float skinScale, int dcfOn, DCFMODE dcfMode,
                        int dcfDiffusion, Progress progress, void* progressData)
{
    if (!transfer)
        return -1;
    const int selector = contrastMode == 0 ? 2 : 18;
    int ok;
    // blackEnhance is given on the 8-bit scale, so the 16-bit path multiplies it by 256: 20
    // becomes 5120.
    if (transfer->iFormat == 1)
        ok = ApplyImageBlobParamOrig16(transfer, blob, statistics, offsetX, offsetY, mapScale, detailScale, tintOn,
                                       tintMode, tintScale, darkClipOn, darkClipLevel, blackEnhance * 256,
                                       autoStrengthOn, aggressiveness, strengthCeiling, strength, contrastOn,
                                       contrastDegree, sharpenOn, sharpenScale, skinOn, skinToneVersion, skinScale,
                                       dcfOn, dcfMode, dcfDiffusion, selector, biasCurve, biasScale, progress,
                                       progressData);
    else if (transfer->iFormat == 0)
        ok = ApplyImageBlobParamOrig8(transfer, blob, statistics, offsetX, offsetY, mapScale, detailScale, tintOn,
                                      tintMode, tintScale, darkClipOn, darkClipLevel, blackEnhance, autoStrengthOn,
                                      aggressiveness, strengthCeiling, strength, contrastOn, contrastDegree,
                                      sharpenOn, sharpenScale, skinOn, skinToneVersion, skinScale, dcfOn, dcfMode,
                                      dcfDiffusion, selector, biasCurve, biasScale, progress, progressData);
    else
        return 0;
    return ok ? 0 : -1;
}

// Unlike the whole-image version, this returns the core's own result, 1 for success and 0 for
// failure, so the two must not be tested the same way. A null transfer or another format gives 0.
int ApplyImageBlobParamLocal(LumivantImageTransfer* transfer, void* blob, void* statistics, int offsetX,
                             int offsetY, float unused, int regionColumn, int regionRow, int i1, int i2, int tintOn,
                             int tintMode, float tintScale, int darkClipOn, int darkClipLevel, int autoStrengthOn,
                             int aggressiveness, int strengthCeiling, int* strength, int contrastOn,
                             float contrastDegree, CONTRASTMODE contrastMode, int blackEnhance, BIASCURVE biasCurve,
                             float biasScale, int sharpenOn, float sharpenScale, int skinOn,
                             SKINTONEVERSION skinToneVersion, float skinScale, int dcfOn, DCFMODE dcfMode,
                             int dcfDiffusion, Progress progress, void* progressData)
{
    if (!transfer)
        return 0;
    const int selector = contrastMode == 0 ? 2 : 18;
    if (transfer->iFormat == 1)
        return ApplyImageBlobParamLocalOrig16(transfer, blob, statistics, offsetX, offsetY, unused, regionColumn,
                                              regionRow, i1, i2, tintOn, tintMode, tintScale, darkClipOn,
                                              darkClipLevel, blackEnhance * 256, autoStrengthOn, aggressiveness,
                                              strengthCeiling, strength, contrastOn, contrastDegree, sharpenOn,
                                              sharpenScale, skinOn, skinToneVersion, skinScale, dcfOn, dcfMode,
                                              dcfDiffusion, selector, biasCurve, biasScale, progress, progressData);
    if (transfer->iFormat == 0)
        return ApplyImageBlobParamLocalOrig8(transfer, blob, statistics, offsetX, offsetY, unused, regionColumn,
                                             regionRow, i1, i2, tintOn, tintMode, tintScale, darkClipOn,
                                             darkClipLevel, blackEnhance, autoStrengthOn, aggressiveness,
                                             strengthCeiling, strength, contrastOn, contrastDegree, sharpenOn,
                                             sharpenScale, skinOn, skinToneVersion, skinScale, dcfOn, dcfMode,
                                             dcfDiffusion, selector, biasCurve, biasScale, progress, progressData);
    return 0;
}

} // namespace lvclassic
