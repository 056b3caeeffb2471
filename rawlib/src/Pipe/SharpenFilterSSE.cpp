// The sharpening routine: luminance rows in a five-row ring, a separable 5 x 5 blur with
// weights (1, 2, 4, 2, 1), and the thresholded detail added to every channel.
#include "Pipe/SharpenFilter.h"

#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/StackTile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
const QString kSource = QStringLiteral("src/Pipe/SharpenFilterSSE");
// Far beyond any detail that survives the final limit at any mip level, and inside an int.
constexpr float kDetailLimit = 268435456.0f;

// Bounding the float first keeps the conversion to int defined and leaves room for the half added
// later: 268435456 + 134217728 = 402653184 still fits.
inline float limited(float o) { return o > kDetailLimit ? kDetailLimit : (o < -kDetailLimit ? -kDetailLimit : o); }

inline uint16_t clamp16(int v) { return uint16_t(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }
} // namespace

// S carries a weight total of 100, so S * 0.01 is the blurred luminance. Between lo and hi the
// detail is ramped, and it meets the full value at hi because hi is twice lo. With Y = 1000, S =
// 90000, a = 1, lo = 64 and hi = 128, o is 100 and becomes 36 * 100 / 64 = 56.25, so 56; at mip 1
// that gives 28 + 14 = 42.
int SharpenFilter::blockDetail(int Y, int S, float a, int lo, int hi, float r, int mip)
{
    float o = (float(Y) - float(S) * 0.01f) * a;
    const float m = std::fabs(o);
    if (m < float(hi))
        o = m < float(lo) ? 0.0f : (m - float(lo)) * o * r;
    int d = int(std::nearbyint(limited(o))); // the default rounding: ties to even
    // The shift rounds negative detail down, so -57 at mip 1 becomes -29, and -29 + -15 = -44.
    d >>= std::min(mip, 31);
    if (mip > 0)
        d += d >> 1;
    return d;
}

// The same curve as blockDetail in integer steps that truncate, so results can differ by small
// amounts: -57 at mip 1 gives -29 + -14 = -43 here. The product is formed in 64 bits because (m -
// lo) * o can exceed an int.
int SharpenFilter::tailDetail(int Y, int S, float a, int lo, int hi, float r, int mip)
{
    const int i = Y - S / 100;
    int o = int(limited(float(i) * a));
    const int m = std::abs(o);
    if (m < hi)
        o = m < lo ? 0 : int(limited(float(int64_t(m - lo) * o) * r));
    int d = o >> (mip % 32);
    if (mip > 0)
        d = d + d / 2;
    return d;
}

void SharpenFilter::rgbSharpenSIMD(StackTile& tile, int mip, int amount, int sense, bool mainLayer) const
{
    // On the main layer source and destination are the same image. That works because row k + 2 is
    // already in the ring before row k is written.
    BImage* src = mainLayer ? tile.image() : tile.mainLayerImage();
    BImage* dst = mainLayer ? tile.image() : tile.tempImage();
    if (!src || !dst)
        throw BError(QStringLiteral("SharpenFilter::rgbSharpen: Image is NULL"), IBError::NullImage, kSource,
                     __LINE__);
    const int Wp = src->paddedWidth(), Hp = src->paddedHeight();
    // The mirrored margins read columns 2 and Wp - 3, and the ring is primed with rows 0 to 2.
    if (Wp < 4 || Hp < 3)
        return;

    // Allocated before anything is written, so a failure leaves the tile as it was.
    std::vector<int> ring, vsum, detail;
    try {
        ring.resize(size_t(5) * size_t(Wp + 4));
        vsum.resize(size_t(Wp + 4));
        detail.resize(size_t(Wp));
    } catch (const std::bad_alloc&) {
        throw BError(QStringLiteral("SharpenFilter::rgbSharpen: no memory for the working buffers"),
                     IBError::Unspecified, kSource, __LINE__);
    }
    if (!mainLayer)
        tile.usesTempImage = true;

    const size_t sRow = size_t(src->rowBytes) / 2, sPlane = size_t(src->planeBytes) / 2;
    const size_t dRow = size_t(dst->rowBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    // Whole blocks of eight from column 6 use the averaged luminance: Wp = 20 gives one block,
    // columns 6 to 13.
    const int blocks = Wp >= 14 ? (Wp - 6) / 8 : 0;
    const int avgEnd = 6 + 8 * blocks;
    // The double modulo keeps negative rows in range, so row -1 lands in slot 4 and row -2 in slot
    // 3. The + 2 leaves room for the left margin.
    auto row = [&](int k) { return ring.data() + size_t(((k % 5) + 5) % 5) * size_t(Wp + 4) + 2; };
    auto luminance = [&](int y, int* out) {
        const uint16_t* r = src->data16 + size_t(y) * sRow;
        const uint16_t* g = r + sPlane;
        const uint16_t* b = g + sPlane;
        for (int x = 0; x < Wp; ++x)
            out[x] = x >= 6 && x < avgEnd ? averagedLuminance(r[x], g[x], b[x]) : exactLuminance(r[x], g[x], b[x]);
        // Mirrors about the edge column without repeating it.
        out[-1] = out[1];
        out[-2] = out[2];
        out[Wp] = out[Wp - 2];
        out[Wp + 1] = out[Wp - 3];
    };
    auto copyRow = [&](int from, int to) { std::copy(row(from) - 2, row(from) + Wp + 2, row(to) - 2); };

    for (int k = 0; k < 3; ++k)
        luminance(k, row(k));
    copyRow(1, -1);
    copyRow(2, -2);

    const int64_t sense64 = std::min<int64_t>(std::max<int64_t>(sense, -(1 << 24)), 1 << 24);
    const int lo = int(64 * sense64), hi = int(128 * sense64);
    const float a = float(double(amount) / 100.0);
    // For a sense of 0 both thresholds are 0, so the ramp is not entered and the infinite
    // reciprocal is not used.
    const float rcp = float(1.0 / double(lo));
    const int blockEnd = Wp - Wp % 8;
    int* V = vsum.data() + 2;

    for (int k = 0; k < Hp; ++k) {
        if (k > 0) {
            if (k + 2 < Hp)
                luminance(k + 2, row(k + 2));
            else
                copyRow(k - 2, k + 2); // the row four above, not the mirror about the last row
        }
        const int *y0 = row(k - 2), *y1 = row(k - 1), *y2 = row(k), *y3 = row(k + 1), *y4 = row(k + 2);
        // The vertical sums cover the two margin columns on either side, which the horizontal pass
        // reads.
        for (int x = -2; x < Wp + 2; ++x)
            V[x] = y0[x] + 2 * y1[x] + 4 * y2[x] + 2 * y3[x] + y4[x];
        for (int x = 0; x < Wp; ++x) {
            const int S = V[x - 2] + 2 * V[x - 1] + 4 * V[x] + 2 * V[x + 1] + V[x + 2];
            detail[size_t(x)] = x < blockEnd ? blockDetail(y2[x], S, a, lo, hi, rcp, mip)
                                             : tailDetail(y2[x], S, a, lo, hi, rcp, mip);
        }
        for (int c = 0; c < 3; ++c) {
            const uint16_t* s = src->data16 + c * sPlane + size_t(k) * sRow;
            uint16_t* d = dst->data16 + c * dPlane + size_t(k) * dRow;
            for (int x = 0; x < Wp; ++x)
                d[x] = clamp16(int(s[x]) + detail[size_t(x)]);
        }
    }
}
