/*
 * Shifts hue, saturation and lightness of the pixels that fall into a layer's colour ranges, or
 * paints a range's selection as a mask. The layer's option string is parsed on each call, and
 * ranges without any shift are dropped. Each pixel goes to HSL, where every remaining range adds
 * its weighted shift, and the sum is applied once at the end. The weight is the product of a hue,
 * a saturation and a lightness part, all shaped by the same falloff curve.
 */
#include "Pipe/SelectiveColorFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/CSelectiveColorData.h"
#include "Utilities/ColourMaths.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/SelectiveColorFilter");

void readRanges(const OptionList* o, CSelectiveColorData& data)
{
    bool found = false;
    data.setData(o->getString(OptionId::kSelectiveColor, 0, found));
}

// The mask flag does not count: a range that shows its mask but shifts nothing is inactive.
bool active(const CSelectiveColorData::Range& r) { return r.hue != 0 || r.saturation != 0 || r.lightness != 0; }

// Corrects by one turn only, so the input must lie within a turn of the range: 370 gives 10 and
// -20 gives 340.
double wrapOnce(double h)
{
    if (h > 360.0)
        return h - 360.0;
    if (h < 0.0)
        return h + 360.0;
    return h;
}

double weightOfHue(double H, double degree, double window, double distance, double invDistance)
{
    const double P = wrapOnce(degree + window), N = wrapOnce(degree - window);
    // The second case is a band across 0: centre 10 and half-width 30 give P = 40 and N = 340, so
    // hues 350 and 20 are both inside.
    if ((N <= P && N < H && H < P) || (N > P && (H < P || H > N)))
        return 1.0;
    // Plain differences, not around the circle, each truncated to an integer.
    const double d = std::min(std::fabs(std::trunc(H - P)), std::fabs(std::trunc(H - N)));
    // With edges at 335 and 355, hue 2 is 333 away and not 7, so it gets no weight. The test also
    // keeps the falloff's argument at or below 1, past which the curve turns down again.
    if (d > distance)
        return 0.0;
    return std::max(0.0, 1.0 - SelectiveColorFilter::falloff(d * invDistance));
}

// Per-call form of a range: scaled adjustments and inverse widths.
struct Prepared
{
    double degree, hue, sat, lum, window, distance, invDistance, satFalloff, invSat, valFalloff, invVal;
    bool mask;
    int index;
};
} // namespace

double SelectiveColorFilter::falloff(double t)
{
    const double u = t * 1.41421356237;
    // Two parabolas that meet at t = 0.5 with value 0.5: t = 0.25 gives 0.125 and t = 0.75 gives
    // 0.875.
    if (u < 0.707106781187)
        return u * u;
    const double d = u - 1.41421356237;
    return 1.0 - d * d;
}

double SelectiveColorFilter::hueWeight(double H, double degree, double window, double distance)
{
    return weightOfHue(H, degree, window, distance, 1.0 / distance);
}

bool SelectiveColorFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    if (!layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    CSelectiveColorData data;
    readRanges(layer->options, data);
    for (int k = 0; k < CSelectiveColorData::kRanges; ++k)
        if (active(data.range(k)))
            return true;
    return false;
}

void SelectiveColorFilter::runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile,
                                    SettingsLayer* layer) const
{
    BImage* src = tile.image();
    if (!src)
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    CSelectiveColorData data;
    readRanges(layer->options, data);
    Prepared ranges[CSelectiveColorData::kRanges];
    int count = 0;
    bool anyMask = false;
    for (int k = 0; k < CSelectiveColorData::kRanges; ++k) {
        const CSelectiveColorData::Range& r = data.range(k);
        // Gathered before inactive ranges are dropped, so a mask flag on any range holds back the
        // shifts of all of them.
        anyMask = anyMask || r.showMask;
        if (!active(r))
            continue;
        // A saturation of 50 becomes 0.5 and a lightness of 100 becomes 0.5; the lightness is
        // cubed later, after weighting.
        ranges[count++] = Prepared{r.degree,        r.hue,        r.saturation * 0.01,   r.lightness * 0.005,
                                   r.window,        r.distance,   1.0 / r.distance,      r.saturationFalloff,
                                   1.0 / r.saturationFalloff,     r.valueFalloff,        1.0 / r.valueFalloff,
                                   r.showMask,      k};
    }
    if (count == 0)
        return;

    BImage* dst = src;
    // The main layer is changed in place; another layer leaves its input untouched and writes to
    // the temporary image, which the flag announces.
    if (layer->layerId != 0) {
        dst = tile.tempImage();
        tile.usesTempImage = true;
    }
    const double q = 1.0 / 65535.0;
    // The border is processed too, so it stays consistent with the pixels inside.
    const int rows = src->height + 2 * src->padLines;
    const int cols = src->width + 2 * src->padWidth;
    const size_t sPlane = size_t(src->planeBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    for (int y = 0; y < rows; ++y) {
        const uint16_t* s = src->data16 + size_t(y) * (src->rowBytes / 2);
        uint16_t* d = dst->data16 + size_t(y) * (dst->rowBytes / 2);
        for (int x = 0; x < cols; ++x) {
            const uint16_t r = s[x], g = s[x + sPlane], b = s[x + 2 * sPlane];
            double H = 0, S = 0, L = 0;
            RGBtoHSL(r * q, g * q, b * q, &H, &S, &L);
            bool touched = false;
            double dH = 0, dS = 0, dL = 0;
            uint16_t out[3] = {r, g, b};
            for (int i = 0; i < count; ++i) {
                const Prepared& p = ranges[i];
                // Greys have S = 0 and get no weight. With a falloff of 0.2, S = 0.1 gives half
                // weight and anything above 0.2 gives full weight.
                const double wS = S > p.satFalloff ? 1.0 : falloff(S * p.invSat);
                const double wL = L > p.valFalloff ? 1.0 : falloff(L * p.invVal);
                const double wH = weightOfHue(H, p.degree, p.window, p.distance, p.invDistance);
                const double w = wS * wL * wH;
                // Also false for NaN, which a falloff width of 0 would produce at S = 0 or L = 0.
                if (w > 0) {
                    touched = true;
                    // Shifts of overlapping ranges add up, and since each weight uses the pixel's
                    // original HSL, their order plays no part.
                    dH += w * p.hue;
                    dS += w * p.sat;
                    const double l = w * p.lum;
                    // The cube makes small shifts gentle: 0.5 at full weight adds 0.125, at half
                    // weight about 0.016.
                    dL += l * l * l;
                }
                if (p.mask) {
                    // Written even where the weight is 0, so the mask is black there, and the last
                    // range showing a mask replaces earlier ones.
                    const uint16_t m = w > 0 ? uint16_t(std::trunc(std::min(w, 1.0) * 65535.0)) : 0;
                    static const bool kMaskChannels[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                             {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
                    for (int c = 0; c < 3; ++c)
                        out[c] = p.index >= 6 || kMaskChannels[p.index][c] ? m : 0;
                }
            }
            // Untouched pixels skip the way back from HSL and keep their exact 16-bit values.
            if (touched && !anyMask) {
                const double H2 = wrapOnce(H + dH);
                const double S2 = std::min(1.0, std::max(0.0, S + dS));
                const double L2 = std::min(1.0, std::max(0.0, L + dL));
                double rgb[3];
                HSLtoRGB(&rgb[0], &rgb[1], &rgb[2], H2, S2, L2);
                for (int c = 0; c < 3; ++c) {
                    const double v = std::trunc(rgb[c] * 65535.0);
                    // The negated test sends NaN to 0 as well, and the limits come before the cast
                    // because converting an out-of-range double is undefined.
                    out[c] = !(v > 0.0) ? 0 : (v >= 65535.0 ? 65535 : uint16_t(v));
                }
            }
            d[x] = out[0];
            d[x + dPlane] = out[1];
            d[x + 2 * dPlane] = out[2];
        }
    }
}

PipeFilter* PipeFilterFactories::createSelectiveColorFilter() { return new SelectiveColorFilter; }
