/*
 * Writes the bitwise complement of a tile's 16-bit samples for layers whose invert option is on.
 * needsToRunLayer reads the option; runLayer does not look at it again and checks just the tile
 * format before it loops over the three planes.
 */
#include "Pipe/InvertFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilterFactories.h"
#include "Pipe/PipeSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"

namespace {
const QString kSource = QStringLiteral("src/Pipe/InvertFilter");
} // namespace

bool InvertFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    if (!layer)
        return false;
    if (!layer->options)
        throw BError(QStringLiteral("Current option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    // An absent option counts as off, so the lookup by name is reached only when the option is
    // there.
    if (!layer->options->contains(OptionId::kBInvertOn, 0))
        return false;
    return layer->options->getBool(QStringLiteral("bInvertOn"));
}

void InvertFilter::runLayer(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                            SettingsLayer* layer) const
{
    BImage* src = tile.image();
    const QSize ts = pipe.tileSize();
    if (!src || src->numChannels != 3 || src->bytesPerChannel != 2 || !src->planar || src->width != ts.width() ||
        src->height != ts.height() || src->padWidth != pipe.tilePad() || src->padLines != pipe.tilePad())
        qFatal("Bad tile format");
    BImage* dst = src;
    // Layer 0, or no layer at all, is inverted in place; another layer writes to the temp image.
    if (layer && layer->layerId != 0) {
        dst = tile.tempImage();
        tile.usesTempImage = true;
    }
    const QSize active = tile.activeSize();
    // Covers the active part of the tile plus the pad on both sides: an active height of 100 with
    // a pad of 8 gives 116 rows.
    const int rows = active.height() + 2 * src->padLines;
    const int cols = active.width() + 2 * src->padWidth;
    const size_t sPlane = size_t(src->planeBytes) / 2, dPlane = size_t(dst->planeBytes) / 2;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < rows; ++y) {
            const uint16_t* s = src->data16 + c * sPlane + size_t(y) * (src->rowBytes / 2);
            uint16_t* d = dst->data16 + c * dPlane + size_t(y) * (dst->rowBytes / 2);
            for (int x = 0; x < cols; ++x)
                d[x] = uint16_t(~s[x]);
        }
}

PipeFilter* PipeFilterFactories::createInvertFilter() { return new InvertFilter; }
