/*
 * Applies six colour sliders to a tile's image in place, padding included. needsToRunLayer() and
 * runLayer() read them through the same helper, so the skip test and the work agree. Each pixel is
 * gained in RGB, converted for hue, saturation and vibrance, converted back and clamped.
 */
#include "Pipe/ColorFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/ColourMaths.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/ColorFilter");

// Zero is the neutral position of the six numbers, so any() returning false means there is nothing
// to do. The hsl switch merely picks the colour model and does not count as an adjustment.
struct Sliders
{
    int red = 0, green = 0, blue = 0, hue = 0, sat = 0, vibe = 0;
    bool hsl = false;
    bool any() const { return red || green || blue || hue || sat || vibe; }
};

Sliders readSliders(const OptionList* o)
{
    bool found = false;
    Sliders s;
    s.red = o->getInt(OptionId::kRed, 0, found);
    s.green = o->getInt(OptionId::kGreen, 0, found);
    s.blue = o->getInt(OptionId::kBlue, 0, found);
    s.hue = o->getInt(OptionId::kHue, 0, found);
    s.sat = o->getInt(OptionId::kSat, 0, found);
    s.vibe = o->getInt(OptionId::kVibe, 0, found);
    s.hsl = o->getBool(OptionId::kUseHSL, 0, found);
    return s;
}

double unit(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }
} // namespace

bool ColorFilter::needsToRunLayer(const ProcessingSettings& ps, const PipeSettings&, SettingsLayer* layer) const
{
    // Without options on layer 0 the step is off for whichever layer is asked about, while missing
    // options on the given layer are an error.
    SettingsLayer* main = ps.layers.value(0, nullptr);
    if (!ps.layers.contains(0) || !main || !main->options || !layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    return readSliders(layer->options).any();
}

void ColorFilter::runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile, SettingsLayer* layer) const
{
    BImage* img = tile.image();
    if (!img)
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    const Sliders s = readSliders(layer->options);
    if (!s.any())
        return;
    const BImage* alpha = nullptr;
    // Layer 0 is written at full strength. For other layers the blend below ends in the tile's own
    // image, so the tile must not be marked as having its result in the temporary one.
    if (layer->layerId != 0) {
        tile.usesTempImage = false;
        alpha = tile.alphaImage(layer->layerPos);
    }

    // A slider of 25 gives a gain of 1.25, and -100 gives 0, which blacks out the channel.
    const float fR = float(s.red) / 100.0f + 1.0f;
    const float fG = float(s.green) / 100.0f + 1.0f;
    const float fB = float(s.blue) / 100.0f + 1.0f;
    const float vib = float(s.vibe) * 0.8f / 100.0f;
    const float fS = float(s.sat + 100) / 100.0f;
    const float dH = float(s.hue);
    const float k = 1.0f / 65535.0f;

    const int rows = img->height + 2 * img->padLines;
    const int cols = img->width + 2 * img->padWidth;
    const size_t plane = size_t(img->planeBytes) / 2;
    for (int y = 0; y < rows; ++y) {
        uint16_t* p = img->data16 + size_t(y) * (img->rowBytes / 2);
        const uint16_t* a =
            alpha ? reinterpret_cast<const uint16_t*>(alpha->data8 + size_t(y) * alpha->rowBytes) : nullptr;
        for (int x = 0; x < cols; ++x) {
            const uint32_t av = a ? a[x] : 65535u;
            if (av == 0)
                continue;
            uint16_t* px[3] = {p + x, p + x + plane, p + x + 2 * plane};
            const double r = double(float(*px[0]) * fR * k);
            const double g = double(float(*px[1]) * fG * k);
            const double b = double(float(*px[2]) * fB * k);
            double H = 0, S = 0, X = 0;
            if (s.hsl)
                RGBtoHSL(r, g, b, &H, &S, &X);
            else
                RGBtoHSV(r, g, b, &H, &S, &X);
            // The boost fades out at both ends, so greys stay grey and full colours do not
            // overshoot. With a slider of 50, vib is 0.4: S 0.2 becomes 0.264 and S 0.9 becomes
            // 0.936. It comes before the saturation scale, which multiplies the boosted value.
            if (s.vibe != 0)
                S = S + double(float(1.0 - S)) * S * double(vib);
            S = S * double(fS);
            H = H + double(dH);
            // A single turn is enough for a slider of up to 360 degrees either way: 350 plus 30 is
            // 380, which becomes 20.
            if (H > 360.0)
                H -= 360.0;
            if (H < 0.0)
                H += 360.0;
            if (S > 1.0)
                S = 1.0;
            // Gains above 1 are not clamped before the conversion, so lightness or value can
            // exceed 1 here.
            if (X > 1.0)
                X = 1.0;
            double out[3];
            if (s.hsl)
                HSLtoRGB(&out[0], &out[1], &out[2], H, S, X);
            else
                HSVtoRGB(&out[0], &out[1], &out[2], H, S, X);
            for (int c = 0; c < 3; ++c) {
                const double v = unit(out[c]);
                if (av == 65535u) {
                    *px[c] = uint16_t(std::trunc(v * 65535.0));
                } else {
                    // The products can pass the range of a signed 32-bit integer, hence 64 bits.
                    // With v 0.5, av 32768 and an old sample of 10000 the result is 21383.
                    const int64_t old = int64_t(*px[c]) * int64_t(65535u - av);
                    *px[c] = uint16_t(int64_t(std::trunc(v * 65535.0 * double(av) + double(old))) >> 16);
                }
            }
        }
    }
}

PipeFilter* PipeFilterFactories::createColorFilter() { return new ColorFilter; }
