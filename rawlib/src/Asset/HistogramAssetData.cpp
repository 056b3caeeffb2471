/*
 * Counts 16-bit samples into 256 bins per channel, finds clip levels in the luminance bins and
 * stretches an image between them. The fields bits, shift and linear set the scale and must be
 * right before tabulating, because the level functions turn bins back into sample values with the
 * same shift. apply() goes from bins to levels, converts them to the image's own scale when the
 * counts were sRGB encoded, and passes them to the scalar or the SSE2 stretch. Both stretches
 * change the image in place.
 */
#include "Asset/HistogramAssetData.h"

#include "Utilities/Image/BImage.h"
#include "ICCManager/CGammaLut.h"
#include "Utilities/Image/CSIMDUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int HistogramAssetData::m_snSIMDVersion = CSIMDUtils::getSIMDVersion();

namespace {

// The shared sRGB tables, built once for the process.
const uint16_t* srgbEncode()
{
    // Built on the first call and shared by later ones; the initialisation of a function static
    // runs once even when threads race for it.
    static const uint16_t* table = CGammaLut::create_sRGBLut();
    return table;
}

const uint16_t* srgbDecode()
{
    static const uint16_t* table = CGammaLut::create_sRGBInverseLut();
    return table;
}

const uint8_t* erimmBins()
{
    // Maps a 16-bit code to a logarithmic bin, about 21 bins for each doubling of the decoded
    // value. The code 65535 decodes to about 316, is halved, limited to 1 and gives 251.99999,
    // which truncates to bin 251, the highest bin this table yields.
    static uint8_t table[65536];
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 65536; ++i) {
            // The straight part near black and the power part meet at about 0.0027. Code 0 decodes
            // to 0 and is kept away from the logarithm below.
            double e = i < 5171 ? i / 65535.0 * 0.002718 * 12.6436 : std::pow(10.0, i / 65535.0 * 5.5 - 3);
            e = std::min(e * 0.5, 1.0);
            double b = e > 0 ? (std::log2(e) + 12) / 0.04761905 : 0;
            b = std::min(255.0, std::max(0.0, b));
            table[i] = uint8_t(b);
        }
    });
    return table;
}

QSize effectiveSize(const BImage* image, QSize size)
{
    // (0, 0), or no size at all, means the whole image.
    if (size.width() <= 0 && size.height() <= 0)
        return QSize(image->width, image->height);
    return size;
}

// The stretch counts its size from the first padded sample, as the auto level passes the tile
// with its border: rows of the padded block, never beyond it. (0, 0) means the whole block.
QSize paddedSize(const BImage* image, QSize size)
{
    const QSize block(image->paddedWidth(), image->paddedHeight());
    if (size.width() <= 0 && size.height() <= 0)
        return block;
    return size.boundedTo(block);
}

inline uint16_t* paddedRow16(const BImage* image, int y)
{
    // A single block: the padded rows follow each other from the block's start.
    return reinterpret_cast<uint16_t*>(image->origin - image->originOffset + size_t(y) * size_t(image->rowBytes));
}

inline uint16_t sample(const uint16_t* row, int x, int c, const BImage* image)
{
    // Offsets are in 16-bit words: nextPixel16 leads to the next pixel and planeWords() to the
    // next channel, so the caller needs no case for the layout.
    return row[x * image->nextPixel16 + c * image->planeWords()];
}

inline uint16_t saturate(float v)
{
    // Written as a negated test so that a NaN gives 0 as well, because converting one to an
    // integer is undefined.
    if (!(v > 0))
        return 0;
    if (v >= 65535.0f)
        return 65535;
    return uint16_t(v);
}

} // namespace

HistogramAssetData::HistogramAssetData() { clear(); }

HistogramAssetData::HistogramAssetData(const HistogramAssetData& other)
{
    clear();
    *this = other;
}

HistogramAssetData& HistogramAssetData::operator=(const HistogramAssetData& other)
{
    std::memcpy(bins, other.bins, sizeof(uint32_t) * 3 * 256);
    count = other.count;
    return *this;
}

HistogramAssetData& HistogramAssetData::operator+=(const HistogramAssetData& other)
{
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            bins[c][i] += other.bins[c][i];
    count += other.count;
    return *this;
}

void HistogramAssetData::clear()
{
    std::memset(bins, 0, sizeof(bins));
    count = 0;
    for (int c = 0; c < 4; ++c) {
        // The low mark starts above any 16-bit sample and the high mark at 0, so the first sample
        // sets both. Bits, shift, mode and weights are left alone, and HistogramAsset::run()
        // relies on that when it clears after choosing them.
        low[c] = 65536;
        high[c] = 0;
        peak[c] = 0;
    }
}

void HistogramAssetData::tabulateLinear(BImage* image, QSize size)
{
    if (!image)
        return;
    size = effectiveSize(image, size);
    const int max = (1 << bits) - 1;
    // Distance from the image's scale to the 16 bits of the sRGB table: 2 for 14-bit data, 0 for
    // 16-bit data.
    const int s = 16 - bits;
    const uint16_t* enc = srgbEncode();
    for (int y = 0; y < size.height(); ++y) {
        const uint16_t* row = image->row16(y);
        for (int x = 0; x < size.width(); ++x) {
            int v[4];
            // A sample beyond the scale still marks the extremes (clamped) but is no value of any
            // bin: counting it in the top bin would move the clip levels.
            bool counted[4];
            for (int c = 0; c < 3; ++c)
                counted[c] = sample(row, x, c, image) <= max;
            if (linear) {
                for (int c = 0; c < 3; ++c)
                    v[c] = std::min<int>(sample(row, x, c, image), max);
                const double yl = weights[0] * v[0] + weights[1] * v[1] + weights[2] * v[2];
                // Weights taken from a profile could give a negative sum, which counts as 0.
                const double yt = yl > 0 ? std::trunc(yl) : 0.0;
                counted[3] = yt <= max;
                v[3] = int(std::min(yt, double(max)));
            } else {
                // A 14-bit sample of 16383 becomes 65532 as table index; a sample beyond the scale
                // is held at 65535 so that the lookup stays inside the table.
                for (int c = 0; c < 3; ++c)
                    v[c] = enc[std::min(int(sample(row, x, c, image)) << s, 65535)];
                v[3] = int(0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2]);
                for (int c = 0; c < 4; ++c)
                    v[c] >>= s;
                // This luminance comes from values already limited by the table, so it is always
                // on the scale, even when a colour sample was not.
                counted[3] = true;
            }
            for (int c = 0; c < 4; ++c) {
                if (v[c] < low[c])
                    low[c] = v[c];
                if (v[c] > high[c])
                    high[c] = v[c];
                if (!counted[c])
                    continue;
                const uint32_t n = ++bins[c][std::min(255, v[c] >> shift)];
                if (n > peak[c])
                    peak[c] = n;
            }
            // Counts pixels, including those with samples left out of the bins, so the clip
            // percentages refer to the whole area.
            ++count;
        }
    }
}

void HistogramAssetData::tabulate(BImage* image, QSize size)
{
    // Luminance from the weights on the values as they are, whatever the mode.
    const bool wasLinear = linear;
    // The flag is switched on the object itself for the length of the call, so the object must not
    // be used elsewhere meanwhile.
    linear = true;
    tabulateLinear(image, size);
    linear = wasLinear;
}

void HistogramAssetData::tabulateErimm(BImage* image, QSize size)
{
    if (!image)
        return;
    size = effectiveSize(image, size);
    const uint8_t* table = erimmBins();
    for (int y = 0; y < size.height(); ++y) {
        const uint16_t* row = image->row16(y);
        for (int x = 0; x < size.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                const int bin = table[sample(row, x, c, image)];
                ++bins[c][bin];
                // The extremes are kept as the bin's start on a 16-bit scale, for example 64256
                // for bin 251.
                low[c] = std::min(low[c], bin * 256);
                high[c] = std::max(high[c], bin * 256);
            }
    }
}

// Walks up the luminance bins until more than the allowed pixels lie below or in the bin, and
// returns that bin's lower edge. With 10000 pixels and 1 percent, n is 100; bins of 40, 60 and 5
// sum to 40, 100 and 105, so bin 2 is chosen and, with shift 6, the level is 128.
int HistogramAssetData::calculatedInLow(float percent) const
{
    const uint32_t n = uint32_t(std::max(0.0, double(count) * percent * 0.01));
    if (n == 0)
        return 0;
    uint64_t sum = 0;
    for (int i = 0; i < 256; ++i) {
        sum += bins[3][i];
        if (sum > n)
            return i << shift;
    }
    // Reached when the bins hold no more than n pixels in total, as at 100 percent; the low end
    // then stays unclipped.
    return 0;
}

int HistogramAssetData::calculatedInHigh(float percent) const
{
    const uint32_t n = uint32_t(std::max(0.0, double(count) * percent * 0.01));
    if (n == 0)
        return (256 << shift) - 1;
    uint64_t sum = 0;
    for (int i = 255; i >= 0; --i) {
        sum += bins[3][i];
        // The upper edge of the bin, inclusive: bin 250 with shift 6 gives 251 * 64 - 1 = 16063.
        if (sum > n)
            return ((i + 1) << shift) - 1;
    }
    return (256 << shift) - 1;
}

void HistogramAssetData::apply(BImage* image, QSize size, float lowPercent, float highPercent) const
{
    int lo = calculatedInLow(lowPercent);
    int hi = calculatedInHigh(highPercent);
    // The levels were found among encoded values while the image holds linear ones, so they go
    // through the inverse table, moved up to 16 bits for the lookup and back down afterwards.
    if (!linear) {
        const int s = 16 - bits;
        const uint16_t* dec = srgbDecode();
        lo = dec[std::min(lo << s, 65535)] >> s;
        hi = dec[std::min(hi << s, 65535)] >> s;
    }
    if (m_snSIMDVersion > 0)
        applyDataSIMD(image, size, lo, hi, bits);
    else
        applyData(image, size, lo, hi, bits);
}

void HistogramAssetData::applyData(BImage* image, QSize size, int low, int high, int bits)
{
    // A range that is empty or reversed has no finite scale: the samples stay as they are.
    if (!image || high <= low)
        return;
    // Stripes do not form one block, so a striped image is reached row by row through row16() and
    // only within its unpadded size.
    if (image->stripeCount >= 2)
        size = effectiveSize(image, size).boundedTo(QSize(image->width, image->height));
    else
        size = paddedSize(image, size);
    // Maps low to 0 and high to the top of the scale. With 14 bits, low 1000 and high 6461, w is
    // 3: 2000 becomes 3000, 500 becomes 0 and 6461 becomes 16383. A sample above high goes past
    // the scale, 10000 to 27000, and is limited only at 65535.
    const float w = float((1 << bits) - 1) / float(high - low);
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < size.height(); ++y) {
            uint16_t* row = (image->stripeCount >= 2 ? image->row16(y) : paddedRow16(image, y)) + c * image->planeWords();
            for (int x = 0; x < size.width(); ++x) {
                uint16_t& v = row[x * image->nextPixel16];
                v = saturate(float(int(v) - low) * w);
            }
        }
}

void HistogramAssetData::applyDataSIMD(BImage* image, QSize size, int low, int high, int bits)
{
#if defined(__SSE2__)
    if (!image || high <= low)
        return;
    // The vector loop needs the samples of a channel side by side in a single block; other layouts
    // take the scalar path.
    if (image->nextPixel16 != 1 || image->stripeCount >= 2) {
        applyData(image, size, low, high, bits);
        return;
    }
    size = paddedSize(image, size);
    const float w = float((1 << bits) - 1) / float(high - low);
    const __m128 vw = _mm_set1_ps(w);
    const __m128i vlow = _mm_set1_epi32(low);
    const __m128 vmax = _mm_set1_ps(65535.0f);
    const __m128 vzero = _mm_setzero_ps();
    const __m128i zero = _mm_setzero_si128();
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < size.height(); ++y) {
            uint16_t* row = paddedRow16(image, y) + c * image->planeWords();
            int x = 0;
            for (; x + 4 <= size.width(); x += 4) {
                __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x));
                v = _mm_unpacklo_epi16(v, zero);
                __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(v, vlow)), vw);
                f = _mm_min_ps(_mm_max_ps(f, vzero), vmax);
                // Truncation toward zero of a value in 0..65535, then an unsigned 16-bit pack.
                __m128i r = _mm_cvttps_epi32(f);
                // SSE2 packs 32-bit values only with signed saturation, so the range is moved to
                // -32768..32767 first and moved back after the pack: 40000 becomes 7232, survives
                // the pack, and the wrapping 16-bit add restores 40000.
                r = _mm_sub_epi32(r, _mm_set1_epi32(32768));
                r = _mm_packs_epi32(r, r);
                r = _mm_add_epi16(r, _mm_set1_epi16(short(-32768)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + x), r);
            }
            // The last one to three samples of a row, with the same arithmetic as the scalar
            // stretch.
            for (; x < size.width(); ++x)
                row[x] = saturate(float(int(row[x]) - low) * w);
        }
#else
    applyData(image, size, low, high, bits);
#endif
}
