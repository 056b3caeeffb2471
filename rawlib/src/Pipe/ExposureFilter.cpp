/*
 * Changes a three-plane 16-bit tile in place, one settings layer at a time, along one of two
 * paths. prerequisites gathers the lookup assets of layers that need a table, and runLayer checks
 * the tile format and picks the path. With the SIMD flag set, a layer with exposure alone is
 * multiplied directly and one that needs a table is passed on to runExposure; without the flag,
 * runExposure takes them all. Both paths also process the border and blend through the alpha image
 * for layer positions above 0.
 */
#include "Pipe/ExposureFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "Asset/ExposureLutAsset.h"
#include "Options/OptionList.h"
#include "Pipe/PipeCameraReader.h"
#include "Pipe/PipeSettings.h"
#include "Settings/ProcessingSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

#include <cmath>

namespace {

// The contains test comes first, so an option the list does not hold counts as zero whatever its
// getter would return.
bool heldNonZeroDouble(const OptionList* o, int id)
{
    if (!o->contains(id, 0))
        return false;
    bool found = false;
    return o->getDouble(id, 0, found) != 0.0; // NaN counts as set
}

bool heldNonZeroInt(const OptionList* o, int id)
{
    if (!o->contains(id, 0))
        return false;
    bool found = false;
    return o->getInt(id, 0, found) != 0;
}

bool isRaw(const PipeSettings& pipe) { return pipe.fileType() == PipeSettings::CameraRaw; }

// qFatal ends the process. Both paths index three 16-bit planes with the border included, so a
// tile of another shape would be read and written out of bounds.
void checkTileFormat(const StackTile& tile, const PipeSettings& pipe)
{
    BImage* img = tile.image();
    if (!img || img->numChannels != 3 || img->bytesPerChannel != 2 || !img->planar ||
        img->width != pipe.tileSize().width() || img->height != pipe.tileSize().height() ||
        img->padWidth != pipe.tilePad() || img->padLines != pipe.tilePad())
        qFatal("Bad tile format");
}

CameraReader* readerOf(const PipeSettings& pipe)
{
    CameraReaderAsset* a = PipeCameraReader::asset(pipe);
    return a ? a->cameraReader() : nullptr;
}
} // namespace

bool ExposureFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings& pipe, SettingsLayer* layer) const
{
    if (!layer)
        return false;
    OptionList* o = layer->options;
    if (!o)
        throw BError(QStringLiteral("Current option list is NULL"), IBError::NullOptionList,
                     QStringLiteral("src/Pipe/ExposureFilter"), __LINE__);
    // Highlight recovery counts for raw files only; on other files a layer that sets nothing else
    // is skipped.
    return heldNonZeroDouble(o, OptionId::kExposureval) || (isRaw(pipe) && heldNonZeroInt(o,
                             OptionId::kHighlightrecval)) ||
           heldNonZeroInt(o, OptionId::kCont) || heldNonZeroDouble(o, OptionId::kBlackPoint);
}

// Exposure alone is left out because a plain multiply handles it. This must stay in step with
// needsToRunLayer, which tests the same options plus the exposure.
bool ExposureFilter::needsLuts(OptionList* o, const PipeSettings& pipe) const
{
    if (!o)
        return false;
    return (isRaw(pipe) && heldNonZeroInt(o, OptionId::kHighlightrecval)) || heldNonZeroInt(o, OptionId::kCont) ||
           heldNonZeroDouble(o, OptionId::kBlackPoint);
}

QList<BaseAssetPtr> ExposureFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                  StackTile& tile)
{
    QList<BaseAssetPtr> list = LayerFilter::prerequisites(ps, pipe, tile);
    if (pipe.version().isNull())
        return list;
    // The order of the two tests matters: needsToRunLayer turns away a null layer and throws on
    // null options before layer->options is read for needsLuts.
    for (SettingsLayer* layer : ps.layers)
        if (needsToRunLayer(ps, pipe, layer) && needsLuts(layer->options, pipe)) {
            BaseAssetPtr lut = pipe.version()->exposureLut(layer, readerOf(pipe), isRaw(pipe));
            if (lut.asset())
                list.append(lut);
        }
    return list;
}

void ExposureFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                              SettingsLayer* layer) const
{
    checkTileFormat(tile, pipe);
    if (CameraReader::m_sbHasSIMD)
        runExposureSIMD(ps, pipe, tile, layer);
    else
        runExposure(ps, pipe, tile, layer);
}

void ExposureFilter::runExposureSIMD(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                                     SettingsLayer* layer) const
{
    // The multiply below knows only the exposure, so contrast, black point or raw highlight
    // recovery sends the whole layer to the table.
    if (needsLuts(layer ? layer->options : nullptr, pipe)) {
        runExposure(ps, pipe, tile, layer);
        return;
    }
    if (!layer || !layer->options || !layer->options->contains(OptionId::kExposureval, 0))
        return;
    bool found = false;
    const double ev = layer->options->getDouble(OptionId::kExposureval, 0, found);
    if (ev == 0.0)
        return;
    const double f = std::pow(2.0, ev);
    const float ff = float(f);
    // The ceiling is white after the gain, rounded and held to 16 bits. At -1 EV, 65535 * 0.5 +
    // 0.5 gives 32768; at +2 EV the product is far above the range and the ceiling is 65535. Large
    // and NaN values are caught before the int conversion, which would be undefined for them.
    const double capD = std::trunc(double(float(65535.0 * f)) + 0.5);
    const int m = capD >= 65535.0 || std::isnan(capD) ? 65535 : int(capD);
    const float mf = float(m);

    BImage* img = tile.image();
    BImage* alpha = tile.alphaImage(layer->layerPos);
    if (layer->layerPos <= 0)
        alpha = nullptr;
    const int rows = img->height + 2 * img->padLines;
    const int cols = img->width + 2 * img->padWidth;
    // Columns up to the last multiple of 8 take the float loop and the rest take the double loop:
    // 100 columns split into 96 and 4.
    const int blockEnd = cols / 8 * 8;
    // Strides are stored in bytes and halved here, because data16 is indexed in samples.
    const size_t plane = size_t(img->planeBytes) / 2;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < rows; ++y) {
            uint16_t* p = img->data16 + c * plane + size_t(y) * (img->rowBytes / 2);
            const uint16_t* a =
                alpha ? reinterpret_cast<const uint16_t*>(alpha->data8 + size_t(y) * alpha->rowBytes) : nullptr;
            if (!a) {
                for (int x = 0; x < blockEnd; ++x) {
                    const float e = std::fmin(std::fmax(float(p[x]) * ff, 0.0f), mf);
                    p[x] = uint16_t(std::nearbyint(e));
                }
                for (int x = blockEnd; x < cols; ++x) {
                    const double e = std::trunc(p[x] * f);
                    p[x] = uint16_t(e >= m ? m : (e > 0 ? e : 0));
                }
                continue;
            }
            for (int x = 0; x < blockEnd; ++x) {
                const uint32_t av = a[x];
                if (av == 0) // outside the layer's mask: left alone
                    continue;
                const float e = std::fmin(float(p[x]) * ff, mf);
                // The weights are 65535 - alpha and alpha. With alpha 32768, sample 1000 and a
                // gain of 2, (32767 * 1000 + 32768 * 2000) / 65536 is 1499.98, stored as 1500.
                float r = (float(65535u - av) * float(p[x]) + e * float(av)) * (1.0f / 65536.0f);
                r = std::fmin(std::fmax(r, 0.0f), 65535.0f);
                p[x] = uint16_t(std::nearbyint(r));
            }
            for (int x = blockEnd; x < cols; ++x) {
                const uint32_t av = a[x];
                if (av == 0)
                    continue;
                const double e = std::fmin(p[x] * f, double(m));
                // The weights add up to 65535 and neither value exceeds 65535, so the sum is at
                // most 4294836225 and fits in 32 bits.
                p[x] = uint16_t(((av ^ 65535u) * uint32_t(p[x]) + uint32_t(std::trunc(e * av))) >> 16);
            }
        }
}

// A null image, layer, option list or table is logged and leaves the tile unchanged instead of
// failing it.
void ExposureFilter::runExposure(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                                 SettingsLayer* layer) const
{
    BImage* img = tile.image();
    if (!img) {
        qDebug() << "ExposureFilter::runExposure - NULL image.";
        return;
    }
    if (!layer) {
        qDebug() << "ExposureFilter::runExposure - NULL layer.";
        return;
    }
    if (!layer->options) {
        qDebug() << "ExposureFilter::runExposure - NULL options.";
        return;
    }
    AutoUser users;
    CameraReader* reader = PipeCameraReader::waitReader(pipe, users);
    const bool raw = isRaw(pipe);
    ExposureLutAsset* lut = nullptr;
    BaseAssetPtr held;
    // Prefers a table already attached to the tile, provided it matches this layer, reader and
    // file kind.
    for (const BaseAssetPtr& p : tile.prerequisites()) {
        auto* candidate = dynamic_cast<ExposureLutAsset*>(p.asset());
        if (candidate && candidate->isIdentical(layer, reader, raw)) {
            lut = candidate;
            held = p;
            break;
        }
    }
    // Reached, for example, when exposure alone comes here without SIMD: prerequisites lists no
    // table for such a layer, so it is requested now.
    if (!lut && !pipe.version().isNull()) {
        held = pipe.version()->exposureLut(layer, reader, raw);
        lut = dynamic_cast<ExposureLutAsset*>(held.asset());
    }
    // The table pointer is taken only after this wait, once the asset has its contents.
    if (lut)
        waitValid(lut, users);
    const uint16_t* table = lut ? lut->table() : nullptr;
    if (!table) {
        qDebug() << "ExposureFilter::runExposure - NULL exposure LUT.";
        return;
    }

    BImage* alpha = layer->layerPos > 0 ? tile.alphaImage(layer->layerPos) : nullptr;
    const int rows = img->height + 2 * img->padLines;
    const int cols = img->width + 2 * img->padWidth;
    const size_t plane = size_t(img->planeBytes) / 2;
    for (int y = 0; y < rows; ++y) {
        const uint16_t* a =
            alpha ? reinterpret_cast<const uint16_t*>(alpha->data8 + size_t(y) * alpha->rowBytes) : nullptr;
        for (int c = 0; c < 3; ++c) {
            uint16_t* p = img->data16 + c * plane + size_t(y) * (img->rowBytes / 2);
            if (!a) {
                for (int x = 0; x < cols; ++x)
                    p[x] = table[p[x]];
                continue;
            }
            for (int x = 0; x < cols; ++x) {
                const uint32_t av = a[x];
                // Skipping keeps the sample exact. The blend divides by 65536 while the weights
                // add up to 65535, so even at alpha 0 it would turn 40000 into 39999.
                if (av == 0)
                    continue;
                // With alpha 16384, sample 8000 and table value 12000, (16384 * 12000 + 49151 *
                // 8000) >> 16 gives 8999; the shift drops the fraction.
                p[x] = uint16_t((av * table[p[x]] + (av ^ 65535u) * uint32_t(p[x])) >> 16);
            }
        }
    }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createExposureFilter() { return new ExposureFilter; }
