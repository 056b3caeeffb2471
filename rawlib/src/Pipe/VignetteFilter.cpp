/*
 * Multiplies the three channels of each pixel, padding included, by a gain that depends on the
 * distance from the image centre. run() reads radius and amount once, turns the radius into an
 * exponent and calls gain() for each pixel. It never looks at `positive`: the sign of the amount
 * decides between brightening and darkening, so needsToRun() alone keeps the two steps from both
 * applying one setting.
 */
#include "Pipe/VignetteFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"

#include <cmath>

namespace {
const QString kSource = QStringLiteral("src/Pipe/VignetteFilter");

OptionList* mainOptions(const ProcessingSettings& ps)
{
    SettingsLayer* main = ps.layers.value(0, nullptr);
    return ps.layers.contains(0) && main ? main->options : nullptr;
}
} // namespace

bool VignetteFilter::needsToRun(const ProcessingSettings& ps, const PipeSettings& pipe)
{
    OptionList* o = mainOptions(ps);
    if (!o)
        return false;
    if (!positive && !pipe.crop())
        return false;
    bool found = false;
    const bool enabled = o->contains(OptionId::kVignetteon, 0) && o->getBool(OptionId::kVignetteon, 0, found);
    if (!o->contains(OptionId::kVignetteamt, 0))
        return false;
    const float amount = float(o->getDouble(OptionId::kVignetteamt, 0, found));
    // An amount of zero passes neither sign test, so neither step runs for it.
    return enabled && (positive ? amount > 0.0f : amount < 0.0f);
}

// A larger radius lowers the exponent: 25 gives 1, 75 gives 0, and anything above 75 is negative.
float VignetteFilter::exponent(int radius)
{
    const float bracket = float((100 - radius) * 2 - 50);
    return float(double(bracket) * 0.01);
}

double VignetteFilter::gain(float K, float amount, float p)
{
    // With a negative exponent the power of zero is infinite, and infinity times t = 0 would be
    // NaN at the centre pixel.
    if (K == 0.0f)
        return 1.0;
    const float K2 = K * K;
    const float t = amount * K2;
    const double G = std::pow(double(K2), double(p)) * double(t) + 1.0;
    // Cut off before squaring: a G of -0.5 would otherwise come back as a gain of 0.25 and
    // brighten the corners again.
    return G < 0.0 ? 0.0 : G * G;
}

void VignetteFilter::run(const ProcessingSettings& ps, const PipeSettings&, StackTile& tile)
{
    OptionList* o = mainOptions(ps);
    if (!o)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    BImage* img = tile.image();
    if (!img)
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    bool found = false;
    const int radius = o->getInt(OptionId::kVignetterad, 0, found);
    const float amount = float(o->getDouble(OptionId::kVignetteamt, 0, found));

    TileStack* stack = tile.stackPointer();
    const QSize size = stack ? stack->sizeAt(step()) : QSize();
    const int W = size.width(), H = size.height();
    // In 64 bits: W² + H² passes 2^31 for images wider than about 46 000 pixels.
    const int64_t d2 = int64_t(W) * W + int64_t(H) * H;
    const float halfDiag = float(std::sqrt(double(d2)) * 0.5);
    // Scales K to 1 at the corners: for 6000 x 4000 the squared half diagonal is 13,000,000, which
    // is also 3000² + 2000².
    const float inv = 1.0f / (halfDiag * halfDiag);
    const float p = exponent(radius);

    const int b = img->padWidth, bl = img->padLines;
    const int rows = img->height + 2 * bl;
    const int cols = img->width + 2 * b;
    const size_t plane = size_t(img->planeBytes) / 2;
    for (int y = 0; y < rows; ++y) {
        uint16_t* row = img->data16 + size_t(y) * (img->rowBytes / 2);
        // Distances use image coordinates, also in the padding, so a pixel shared by two tiles'
        // borders gets the same gain in both.
        const float dy = float(tile.y() + (y - bl) - H / 2);
        for (int x = 0; x < cols; ++x) {
            const float dx = float(tile.x() + (x - b) - W / 2);
            const float K = (dx * dx + dy * dy) * inv;
            const double g = gain(K, amount, p);
            for (int c = 0; c < 3; ++c) {
                uint16_t& s = row[x + c * plane];
                float v = float(double(s) * g);
                // Limited before the cast, since converting a float beyond the range of uint16_t
                // is undefined.
                if (v > 65535.0f)
                    v = 65535.0f;
                s = v > 0.0f ? uint16_t(v) : 0; // NaN compares false: 0 then
            }
        }
    }
}

PipeFilter* PipeFilterFactories::createPositiveVignetteFilter() { return new VignetteFilter(true); }
PipeFilter* PipeFilterFactories::createNegativeVignetteFilter() { return new VignetteFilter(false); }
