/*
 * Removes noise from a tile with an external noise library, layer by layer on top of LayerFilter.
 * prerequisites() asks for the previous step's tiles around the tile, so that the engine also gets
 * pixels from beyond the tile's edge. runLayer() gathers them into one interleaved 16-bit buffer,
 * lets the noise engine asset work on it, and writes back just the tile's own area. LmvNoiseWork
 * carries the rectangles between these steps, in image coordinates with inclusive ends.
 */
#include "Pipe/LmvNoiseFilter.h"

#include "Asset/AutoNoiseProfileAsset.h"
#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/ExifAsset.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/NoiseEngineAsset.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

#include <memory>

namespace {
const QString kSource = QStringLiteral("src/Pipe/LmvNoiseFilter");
constexpr int kLibraryNotLoaded = 1045;
constexpr int kImageMissing = 1047;

IBError::eType code(int c) { return IBError::eType(c); }

// A sample of a tile image's plane at (row, column) of its active area.
template <typename T> T* sampleAt(BImage* image, int plane, int row, int column)
{
    // The channels of a pixel lie in separate planes and neighbours are bytesPerChannel apart, so
    // this holds for planar images only; runLayer() rejects others.
    return reinterpret_cast<T*>(image->origin + ptrdiff_t(plane) * image->planeBytes + ptrdiff_t(row) * image->rowBytes +
                                ptrdiff_t(column) * image->bytesPerChannel);
}
} // namespace

QRect LmvNoiseFilter::processingRect(const QRect& tile, const QSize& image)
{
    QRect r = tile.adjusted(-kBorder, -kBorder, kBorder, kBorder) & QRect(QPoint(0, 0), image);
    // Grows the rectangle downwards to the next full multiple: were kRowMultiple 16, a height of
    // 100 would become 112. This can go past the image's last row, and readTiledBuf() leaves such
    // rows at zero.
    if (r.height() % kRowMultiple != 0)
        r.setBottom(r.top() + (r.height() / kRowMultiple + 1) * kRowMultiple - 1);
    return r;
}

QList<BaseAssetPtr> LmvNoiseFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                  StackTile& tile)
{
    QList<BaseAssetPtr> list = LayerFilter::prerequisites(ps, pipe, tile);
    AssetPtr<TileStack> stack = tile.stack();
    if (stack.isNull())
        return list;
    list.append(BaseAssetPtr(stack));
    const int previous = step() - 1;
    const QSize image = stack->sizeAt(previous);
    const QRect own(QPoint(tile.x(), tile.y()), tile.activeSize());
    // The extra rows that processingRect() may add are not asked for; where no tile in the list
    // holds them, they read as zero.
    const QRect area = own.adjusted(-kBorder, -kBorder, kBorder, kBorder) & QRect(QPoint(0, 0), image);
    for (const AssetPtr<StackTile>& t : stack->tilesIn(area, previous))
        list.append(BaseAssetPtr(t));
    return list;
}

bool LmvNoiseFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    // Checked before the layer's options, so a library that isn't loaded raises an error even when
    // the layer has noise removal off.
    if (!NoiseLibraryEntries::handle())
        throw BError(QStringLiteral("Orvalis LMVNoise library not loaded"), code(kLibraryNotLoaded), kSource, __LINE__);
    if (!layer)
        throw BError(QStringLiteral("Current settings layer is NULL"), IBError::NullSettingsLayer, kSource, __LINE__);
    if (!layer->options)
        throw BError(QStringLiteral("Current option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    bool found = false;
    const bool on = layer->options->getBool(OptionId::kLVNOn, 0, found);
    return found && on;
}

void LmvNoiseFilter::runLayer(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile,
                              SettingsLayer* layer) const
{
    if (!layer || !layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    AssetPtr<VersionAsset> version = pipe.version();
    AssetPtr<ImageMasterAsset> master = version.isNull() ? AssetPtr<ImageMasterAsset>() : version->imageMaster();
    if (master.isNull() || !master->fileExists())
        throw BError(QStringLiteral("Image doesn't exist"), code(kImageMissing), kSource, __LINE__);
    OptionList* options = layer->options;
    bool found = false;
    if (!options->getBool(OptionId::kLVNOn, 0, found) || !found)
        return;
    found = false;
    int preset = options->getInt(OptionId::kLVNPreset, 0, found);
    if (!found)
        preset = 0;

    AutoUser users;
    // Without EXIF data the library gets ISO -1 and a null camera model.
    int iso = -1;
    QByteArray model;
    bool hasModel = false;
    AssetPtr<ExifAsset> exif = master->exifAsset();
    if (exif.isNull()) {
        qDebug("LmvNoiseFilter::runLayer - no exif");
    } else {
        waitValid(exif.get(), users);
        AutoNoiseProfileAsset::exifParameters(exif.get(), iso, model, hasModel);
    }
    LMVNParams params{};
    params.iISO = iso;
    // params holds a bare pointer into model, so model must stay alive and unchanged until
    // removeNoise() has returned.
    params.pCameraModel = hasModel ? model.data() : nullptr;
    params.iSensitivity = 0;
    if (NoiseLibraryEntries::SetDefaults setDefaults = NoiseLibraryEntries::setDefaults())
        setDefaults(&params, preset);
    found = false;
    // Strength and detail are set after the preset's defaults, which could otherwise overwrite the
    // layer's values.
    params.iStrength = options->getInt(OptionId::kLVNStrength, 0, found);
    found = false;
    params.iDetail = options->getInt(OptionId::kLVNDetail, 0, found);

    AssetPtr<NoiseEngineAsset> engine(AssetRef(version->noiseEngineAsset(&ps, 0, preset, params.iSensitivity)));
    // Without an engine the tile stays as it is: usesTempImage isn't set yet, so run() doesn't
    // blend either.
    if (engine.isNull())
        return;
    waitValid(engine.get(), users);

    AssetPtr<TileStack> stack = tile.stack();
    if (stack.isNull())
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    const QRect own(QPoint(tile.x(), tile.y()), tile.activeSize());
    // R, with its border, is what the engine gets to see; own is the part that is written back.
    const QRect R = processingRect(own, stack->sizeAt(step() - 1));

    const QList<BaseAssetPtr> prerequisites = tile.prerequisites();
    QList<BaseAssetPtr> tiles;
    // Keeps the tiles and drops the other entries, such as the stack itself.
    for (const BaseAssetPtr& p : prerequisites)
        if (p.tile()) {
            waitValid(p.asset(), users);
            tiles.append(p);
        }
    TileProcessingRect rect(tiles, pipe.tileSize(), pipe.tilePad());

    BImage* source = nullptr;
    BImage* destination = nullptr;
    if (layer->layerId != 0) {
        source = tile.mainLayerImage();
        destination = tile.tempImage();
        tile.usesTempImage = true;
        // writeTiledBuf() fills just the active area, while the later blend covers the padding
        // too; the copy gives the padding the source's pixels.
        if (source && destination)
            destination->copy(source);
    } else {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        source = destination = tile.image();
    }
    if (!source || !destination)
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage, kSource, __LINE__);
    const bool sixteen = source->bytesPerChannel == 2 && source->planar;
    const bool eight = source->bytesPerChannel == 1 && source->planar;
    if (!sixteen && !eight) {
        qDebug("LmvNoiseFilter::runLayer - format unsupported");
        throw BError(QStringLiteral("image format unsupported"), IBError::Unsupported, kSource, __LINE__);
    }
    LmvNoiseWork work{source,    destination,   int(kNoiseFlags16), &rect,        R.left(),      R.top(),
                      R.right(), R.bottom(),    own.left(),         own.top(),    own.right(),   own.bottom(),
                      eight};
    const size_t pixels = size_t(R.width()) * size_t(R.height());
    if (pixels == 0)
        return;
    // The trailing () zeroes the buffer, and readTiledBuf() relies on that for the pixels it
    // skips.
    std::unique_ptr<LmvNPixel[]> buffer(new LmvNPixel[pixels]());
    readTiledBuf(&work, buffer.get());
    engine->removeNoise(&work, &params, reinterpret_cast<unsigned char*>(buffer.get()));
    writeTiledBuf(&work, buffer.get());
}

// Fills the buffer row by row over the inclusive rectangle, taking each pixel from the tile that
// covers it. The output pointer advances for skipped pixels as well, so later ones keep their
// place.
void LmvNoiseFilter::readTiledBuf(void* workPointer, LmvNPixel* out)
{
    auto* work = static_cast<LmvNoiseWork*>(workPointer);
    if (!work)
        return;
    auto* rect = static_cast<TileProcessingRect*>(work->rect);
    const int tw = rect->tileSize.width(), th = rect->tileSize.height();
    LmvNPixel* next = out;
    for (int y = work->top; y <= work->bottom; ++y)
        for (int x = work->left; x <= work->right; ++x, ++next) {
            AssetPtr<StackTile> tile = rect->tileAtXY(x, y);
            BImage* image = tile.isNull() ? nullptr : tile->image();
            if (!image || !image->origin)
                continue;
            // Rows and columns past the image lie in no tile's active area: they read as zero
            // rather than as whatever the tile buffer holds there.
            const QSize active = tile->activeSize();
            if (x - tile->x() >= active.width() || y - tile->y() >= active.height())
                continue;
            // Tiles lie on a grid that starts at the image's corner, so the remainder is the place
            // within the tile: with a tile width of 512, x = 1030 is column 6.
            const int row = y % th, column = x % tw;
            // 8-bit samples are shifted up into the 16-bit range, 200 becoming 51200;
            // writeTiledBuf() shifts them back to 200.
            if (image->bytesPerChannel == 2) {
                *next = LmvNPixel{*sampleAt<uint16_t>(image, 0, row, column), *sampleAt<uint16_t>(image, 1, row, column),
                                  *sampleAt<uint16_t>(image, 2, row, column)};
            } else {
                *next = LmvNPixel{uint16_t(*sampleAt<uint8_t>(image, 0, row, column) << 8),
                                  uint16_t(*sampleAt<uint8_t>(image, 1, row, column) << 8),
                                  uint16_t(*sampleAt<uint8_t>(image, 2, row, column) << 8)};
            }
        }
}

// Writes only where the tile's active area and the processed rectangle overlap, so what the engine
// did to the border pixels is dropped.
void LmvNoiseFilter::writeTiledBuf(void* workPointer, LmvNPixel* in)
{
    auto* work = static_cast<LmvNoiseWork*>(workPointer);
    if (!work)
        return;
    auto* rect = static_cast<TileProcessingRect*>(work->rect);
    auto* image = static_cast<BImage*>(work->destination);
    if (!image || !image->origin)
        return;
    const int tw = rect->tileSize.width(), th = rect->tileSize.height();
    const int width = work->right - work->left + 1;
    for (int y = std::max(work->tileTop, work->top); y <= std::min(work->tileBottom, work->bottom); ++y)
        for (int x = std::max(work->tileLeft, work->left); x <= std::min(work->tileRight, work->right); ++x) {
            // The buffer starts at the processed rectangle's corner, not at the tile's. With left
            // and top 88 and a width of 536, the pixel (100, 90) is at 12 + 536 × 2 = 1084.
            const LmvNPixel& p = in[size_t(x - work->left) + size_t(width) * size_t(y - work->top)];
            const int row = y % th, column = x % tw;
            if (image->bytesPerChannel == 2) {
                *sampleAt<uint16_t>(image, 0, row, column) = p.red;
                *sampleAt<uint16_t>(image, 1, row, column) = p.green;
                *sampleAt<uint16_t>(image, 2, row, column) = p.blue;
            } else {
                *sampleAt<uint8_t>(image, 0, row, column) = uint8_t(p.red >> 8);
                *sampleAt<uint8_t>(image, 1, row, column) = uint8_t(p.green >> 8);
                *sampleAt<uint8_t>(image, 2, row, column) = uint8_t(p.blue >> 8);
            }
        }
}

#include "Pipe/PipeFilterFactories.h"

PipeFilter* PipeFilterFactories::createEngineNoiseFilter() { return new LmvNoiseFilter; }
