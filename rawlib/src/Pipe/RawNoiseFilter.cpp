#include "Pipe/RawNoiseFilter.h"

#include "Metadata/ExifIds.h"
#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/ExifAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/LayerFilter.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
const QString kSource = QStringLiteral("src/Pipe/RawNoiseFilter");

// The nearest photosites of the same colour.
constexpr int kGreen[8][2] = {{-2, 0}, {-1, -1}, {-1, 1}, {0, -2}, {0, 2}, {1, -1}, {1, 1}, {2, 0}};
constexpr int kOther[8][2] = {{-2, -2}, {-2, 0}, {-2, 2}, {0, -2}, {0, 2}, {2, -2}, {2, 0}, {2, 2}};

OptionList* mainOptions(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    if (!ps.layers.contains(0) || !main)
        throw BError(QCoreApplication::translate("RawNoiseFilter", "Current settings layer is NULL"),
                     IBError::NullSettingsLayer, kSource, __LINE__);
    if (!main->options)
        throw BError(QCoreApplication::translate("RawNoiseFilter", "Current option list is NULL"),
                     IBError::NullOptionList, kSource, __LINE__);
    return main->options;
}

inline void sort2(int& a, int& b)
{
    if (a > b)
        std::swap(a, b);
}

// Median of nine by a fixed exchange network; min and max come out of the same pass.
inline void medianMinMax(int* p, int& med, int& lo, int& hi)
{
    lo = hi = p[0];
    for (int i = 1; i < 9; ++i) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
    sort2(p[1], p[2]); sort2(p[4], p[5]); sort2(p[7], p[8]);
    sort2(p[0], p[1]); sort2(p[3], p[4]); sort2(p[6], p[7]);
    sort2(p[1], p[2]); sort2(p[4], p[5]); sort2(p[7], p[8]);
    sort2(p[0], p[3]); sort2(p[5], p[8]); sort2(p[4], p[7]);
    sort2(p[3], p[6]); sort2(p[1], p[4]); sort2(p[2], p[5]);
    sort2(p[4], p[7]); sort2(p[4], p[2]); sort2(p[6], p[4]);
    sort2(p[4], p[2]);
    med = p[4];
}

struct Mosaic
{
    uint16_t* data;
    size_t stride;
    int rows, cols;
    int greenParity;
    bool green(int r, int c) const { return ((r + c) & 1) == greenParity; }
    uint16_t& at(int r, int c) const { return data[size_t(r) * stride + size_t(c)]; }
};

template <typename Visit> void forEachPair(const Mosaic& m, Visit visit)
{
    for (int r = 2; r <= m.rows - 3; ++r)
        for (int c = 2; c - 2 + ((r - 2) % 2) < m.cols - 4; c += 2) {
            const int g = m.green(r, c) ? c : c + 1;
            const int o = g == c ? c + 1 : c;
            visit(r, g, o);
        }
}

// Pulls one site towards its median; false when its neighbourhood spans T or more.
bool smoothSite(const Mosaic& out, const Mosaic& in, int r, int c, const int (&n)[8][2], int T, int L)
{
    int v[9];
    v[0] = in.at(r, c);
    for (int i = 0; i < 8; ++i)
        v[i + 1] = in.at(r + n[i][0], c + n[i][1]);
    const int site = v[0];
    int med = 0, lo = 0, hi = 0;
    medianMinMax(v, med, lo, hi);
    const int X = hi - lo;
    if (X >= T)
        return false;
    const int64_t Xp = std::max(X, L);
    out.at(r, c) = uint16_t((int64_t(T - Xp) * med + Xp * site) / T);
    return true;
}
// A value the raw data filter stored on the mosaic tile. This step's tile holds a copy of that
// tile's image but a value map of its own, so the value is looked up on the input tile too.
QVariant mosaicProperty(const StackTile& tile, int step, const QString& key)
{
    if (tile.hasValue(key))
        return tile.value(key);
    TileStack* stack = tile.stackPointer();
    const int input = stack ? stack->runningStep(step - 1) : -1;
    if (input < 0)
        return {};
    AssetPtr<StackTile> in = stack->tileAt(tile.column(), tile.row(), input);
    return in.isNull() ? QVariant() : in->value(key);
}
} // namespace

bool RawNoiseFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    OptionList* o = mainOptions(ps);
    if (!o->contains(OptionId::kRnEnabled, 0))
        return false;
    bool found = false;
    return o->getBool(OptionId::kRnEnabled, 0, found) && pipe.mip() == 0;
}

int RawNoiseFilter::smoothingSpan(int iso, int threshold)
{
    const double t = std::trunc(std::pow(2.0, threshold / 50.0) * double(iso / 2));
    return t >= double(INT_MAX) ? INT_MAX : (t <= double(INT_MIN) ? INT_MIN : int(t));
}

static Mosaic mosaicOf(BImage* image, int grx, int gry)
{
    return Mosaic{image->data16, size_t(image->rowBytes) / 2, image->paddedHeight(), image->paddedWidth(),
                  (grx ^ gry) & 1};
}

// The sites of one row clamp in place from left to right, each after the site two to its left
// (of its colour) has: only that neighbour changes while the row is swept. So the range of the
// other seven neighbours is taken for the whole row first (eight sites at a time), and the
// sweep folds in the left neighbour as it goes, site by site in the order of forEachPair().
void RawNoiseFilter::clampPass(BImage* image, int grx, int gry)
{
    const Mosaic m = mosaicOf(image, grx, gry);
    std::vector<uint16_t> los(size_t(std::max(0, m.cols)) + 16), his(los.size());
    for (int r = 2; r <= m.rows - 3; ++r) {
        // The pairs forEachPair() visits on this row: columns 2 up to `end` (exclusive).
        int end = 2;
        for (int c = 2; c - 2 + ((r - 2) % 2) < m.cols - 4; c += 2)
            end = c + 2;
        if (end <= 2)
            continue;
        int j = 2;
#ifdef __SSE2__
        {
            const __m128i flip = _mm_set1_epi16(short(0x8000));
            const auto load = [&](int dr, int dc, int col) {
                return _mm_xor_si128(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(&m.at(r + dr, col + dc))), flip);
            };
            // Lane k is a green site when column j + k is; j steps by 8, so two patterns do.
            const __m128i evenLanes = _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1);
            const __m128i greenLanes = m.green(r, 2) ? evenLanes : _mm_xor_si128(evenLanes, _mm_set1_epi16(-1));
            for (; j + 8 <= end && j + 8 + 2 <= m.cols; j += 8) {
                const __m128i a = load(-2, 0, j), b = load(0, 2, j), c = load(2, 0, j);
                __m128i lo = _mm_min_epi16(_mm_min_epi16(a, b), c), hi = _mm_max_epi16(_mm_max_epi16(a, b), c);
                const __m128i g0 = load(-1, -1, j), g1 = load(-1, 1, j), g2 = load(1, -1, j), g3 = load(1, 1, j);
                const __m128i o0 = load(-2, -2, j), o1 = load(-2, 2, j), o2 = load(2, -2, j), o3 = load(2, 2, j);
                const __m128i glo = _mm_min_epi16(_mm_min_epi16(g0, g1), _mm_min_epi16(g2, g3));
                const __m128i ghi = _mm_max_epi16(_mm_max_epi16(g0, g1), _mm_max_epi16(g2, g3));
                const __m128i olo = _mm_min_epi16(_mm_min_epi16(o0, o1), _mm_min_epi16(o2, o3));
                const __m128i ohi = _mm_max_epi16(_mm_max_epi16(o0, o1), _mm_max_epi16(o2, o3));
                lo = _mm_min_epi16(lo, _mm_or_si128(_mm_and_si128(greenLanes, glo), _mm_andnot_si128(greenLanes, olo)));
                hi = _mm_max_epi16(hi, _mm_or_si128(_mm_and_si128(greenLanes, ghi), _mm_andnot_si128(greenLanes, ohi)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&los[size_t(j)]), _mm_xor_si128(lo, flip));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&his[size_t(j)]), _mm_xor_si128(hi, flip));
            }
        }
#endif
        for (; j < end; ++j) {
            const auto& n = m.green(r, j) ? kGreen : kOther;
            int lo = INT_MAX, hi = INT_MIN;
            for (const auto& d : n) {
                if (d[0] == 0 && d[1] == -2)
                    continue;
                const int v = m.at(r + d[0], j + d[1]);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            los[size_t(j)] = uint16_t(lo);
            his[size_t(j)] = uint16_t(hi);
        }
        uint16_t* row = &m.at(r, 0);
        for (j = 2; j < end; ++j) {
            const uint16_t left = row[j - 2];
            const uint16_t lo = std::min(los[size_t(j)], left), hi = std::max(his[size_t(j)], left);
            uint16_t& site = row[j];
            if (site > hi)
                site = hi;
            else if (site < lo)
                site = lo;
        }
    }
}

void RawNoiseFilter::smoothPass(BImage* image, int grx, int gry, int T, int L)
{
    if (T <= 0) // no site's span is below T
        return;
    const Mosaic m = mosaicOf(image, grx, gry);
    std::vector<uint16_t> copy(m.stride * size_t(m.rows));
    std::copy(m.data, m.data + copy.size(), copy.begin());
    const Mosaic in{copy.data(), m.stride, m.rows, m.cols, m.greenParity};
    forEachPair(m, [&](int r, int g, int o) {
        if (smoothSite(m, in, r, g, kGreen, T, L))
            smoothSite(m, in, r, o, kOther, T, L);
    });
}

void RawNoiseFilter::run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile)
{
    const QVariant format = mosaicProperty(tile, step(), QStringLiteral("dataFormat"));
    if (format.isValid() && format.toInt() != 0)
        return;
    // The clamp and the smoothing compare the nearest sites of one colour in a 2x2 pattern; in
    // an X-Trans layout those are other colours, so such a mosaic passes through untouched.
    if (mosaicProperty(tile, step(), QStringLiteral("xtrans")).toBool())
        return;
    OptionList* o = mainOptions(ps);
    bool found = false;
    const bool smooth = o->contains(OptionId::kRnSmoothEnabled, 0) && o->getBool(OptionId::kRnSmoothEnabled, 0, found);
    int thr = 0, lim = 50;
    if (smooth) {
        if (o->contains(OptionId::kRnThreshold, 0))
            thr = std::min(100, std::max(-100, o->getInt(OptionId::kRnThreshold, 0, found)));
        if (o->contains(OptionId::kRnLimit, 0))
            lim = std::min(100, std::max(0, 100 - o->getInt(OptionId::kRnLimit, 0, found)));
    }
    int T = 400;
    AssetPtr<ImageMasterAsset> master = pipe.version().isNull() ? AssetPtr<ImageMasterAsset>()
                                                                 : pipe.version()->imageMaster();
    AssetPtr<ExifAsset> exif = master.isNull() ? AssetPtr<ExifAsset>() : master->exifAsset();
    if (!exif.isNull()) {
        AutoUser users;
        LayerFilter::waitValid(exif.get(), users);
        const int iso = exif->exifList ? exif->exifList->getInt(ExifId::kIso, 0, found) : 0;
        T = smoothingSpan(iso, thr);
    }
    const int L = int(int64_t(lim) * T / 100);
    const int grx = mosaicProperty(tile, step(), QStringLiteral("grx")).toInt();
    const int gry = mosaicProperty(tile, step(), QStringLiteral("gry")).toInt();

    BImage* image = tile.image();
    // Only a one-channel 16-bit mosaic is cleaned; anything else passes through.
    if (!image || image->numChannels != 1 || image->bytesPerChannel != 2 || !image->data16)
        return;
    clampPass(image, grx, gry);
    if (smooth)
        smoothPass(image, grx, gry, T, L);
}

PipeFilter* PipeFilterFactories::createRawNoiseFilter() { return new RawNoiseFilter; }
