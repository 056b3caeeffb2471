/*
 * Brightens dark pixels by a gain that falls to 1 as their mask value nears the layer's range.
 * needsToRunLayer and runLayer both get the amount and range from readAmounts, so they agree on
 * when there is nothing to do. runLayer computes the masks of a row, turns each into a gain and
 * applies it to all three channels. Layer id 0 is changed in place, while other layers write to
 * the tile's temporary image.
 */
#include "Pipe/FillLightFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Options/OptionList.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

#include <cmath>
#include <vector>

namespace {
const QString kSource = QStringLiteral("src/Pipe/FillLightFilter");

void readAmounts(const ProcessingSettings& ps, SettingsLayer* layer, float& amount, float& range)
{
    bool found = false;
    amount = float(layer->options->getDouble(OptionId::kFillamount, 0, found));
    double r = layer->options->getDouble(OptionId::kFillrange, 0, found);
    // Only the range falls back to the main layer, and only when the layer's own read did not find
    // it; the amount has no fallback.
    if (!found && layer->layerId != 0) {
        SettingsLayer* main = ps.layerByID(0);
        if (main && main->options)
            r = main->options->getDouble(OptionId::kFillrange, 0, found);
    }
    range = float(r);
}
} // namespace

// For (100, 80, 200), 0.8 * 200 = 160 exceeds 100, so the result is (100 + 200) / 2 = 150. With
// blue at 120 the test value is 96 and the result stays 100.
int FillLightFilter::mask(int r, int g, int b)
{
    const int m = r > g ? r : g;
    if (int(0.8f * float(b)) > m)
        return int(float(m + b) * 0.5f);
    return m;
}

bool FillLightFilter::needsToRunLayer(const ProcessingSettings& ps, const PipeSettings&, SettingsLayer* layer) const
{
    if (!layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    float amount = 0, range = 0;
    readAmounts(ps, layer, amount, range);
    return amount != 0.0f && range != 0.0f;
}

void FillLightFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                               SettingsLayer* layer) const
{
    BImage* src = tile.image();
    if (!src)
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    AutoUser users;
    // The reader takes no part in the arithmetic, but the layer fails without one.
    if (!PipeCameraReader::blockReader(pipe, users))
        throw BError(QStringLiteral("pipeSettings.cameraReader()->cameraReader() is NULL"),
                     IBError::NullCameraReader, kSource, __LINE__);
    float amount = 0, range = 0;
    readAmounts(ps, layer, amount, range);
    // A zero range must not get past this point, since the gain divides by it.
    if (amount == 0.0f || range == 0.0f)
        return;

    BImage* dst = src;
    if (layer->layerId != 0) {
        dst = tile.tempImage();
        // The flag records on the tile that this layer's result is in the temporary image; the
        // source stays unmodified.
        tile.usesTempImage = true;
    }
    const bool raw = pipe.fileType() == PipeSettings::CameraRaw;
    // Raw samples have their white at 16383 here, other files at 65535. The scale and the clamp
    // must use the same white.
    const float white = raw ? 16383.0f : 65535.0f;
    const float scale = raw ? 1.0f / 16383.0f : 1.0f / 65535.0f;
    const float base = float(std::pow(2.0, double(amount)));

    const int rows = src->height + 2 * src->padLines;
    const int cols = src->width + 2 * src->padWidth;
    const size_t sPlane = size_t(src->planeBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    std::vector<int> row(size_t(cols > 0 ? cols : 0));
    for (int y = 0; y < rows; ++y) {
        const uint16_t* s = src->data16 + size_t(y) * (src->rowBytes / 2);
        uint16_t* d = dst->data16 + size_t(y) * (dst->rowBytes / 2);
        // Each pixel's own row drives its gain, so tiles agree with the whole image.
        for (int x = 0; x < cols; ++x)
            row[size_t(x)] = mask(s[x], s[x + sPlane], s[x + 2 * sPlane]);
        for (int x = 0; x < cols; ++x) {
            // For a raw mask of 4096 and a range of 0.5, t is about 1 - 0.25 / 0.5 = 0.5. With an
            // amount of 2 the base is 4, and the gain is 4^0.25, about 1.41. Masks at or above
            // half of white give t = 0 and a gain of 1.
            float t = 1.0f - float(row[size_t(x)]) * scale / range;
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            const float g = float(std::pow(double(base), double(t * t)));
            for (int c = 0; c < 3; ++c) {
                float v = float(s[x + c * sPlane]) * g;
                // Clamping comes before the cast, which would be undefined for values beyond 16
                // bits; a NaN fails the first comparison and becomes 0.
                v = v > 0.0f ? (v < white ? v : white) : 0.0f;
                d[x + c * dPlane] = uint16_t(v);
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createFillLightFilter() { return new FillLightFilter; }
