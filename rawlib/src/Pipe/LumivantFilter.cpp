/*
 * Copies a padded 16-bit tile into three separate colour planes, has the lvclassic engine correct
 * them, and copies the result back into the tile or into its temporary image for blending. The
 * statistics that steer the engine come from an asset which prerequisites lists and runLayer waits
 * for before reading it. Planes and blob are raw memory with no owner object, so runLayer frees
 * them by hand on success and on failure alike. The region overloads of copyToLmvImage instead
 * gather a rectangle pixel by pixel across tile edges, with TileWalker finding the tile under each
 * pixel.
 */
#include "Pipe/LumivantFilter.h"

#include "Options/OptionIds.h"
#include "Utilities/BError.h"
#include "Utilities/Image/BImage.h"
#include "Asset/LumivantAsset.h"
#include "Options/OptionList.h"
#include "Pipe/PipeSettings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileProcessingRect.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
const QString kSource = QStringLiteral("src/Pipe/LumivantFilter");

// The tile of the region walk: found again whenever the pixel leaves the current one. A last
// row or column no tile covers is looked up one pixel inside.
struct TileWalker {
    // Held by reference, so the caller data must outlive the walker. Its x2 and y2 are inclusive.
    const LVCallerData_tag& data;
    AssetPtr<StackTile> tile;
    QRect active;

    // Returns the image holding pixel (x, y), or null when there is none to read. It also sets the
    // tile that sample measures from, so call it for a pixel before sampling that pixel.
    BImage* at(int x, int y)
    {
        if (tile.isNull() || !active.contains(x, y)) {
            tile = data.rect ? data.rect->tileAtXY(x, y) : AssetPtr<StackTile>();
            // With x2 = 511 and tiles ending at column 510, column 511 finds the tile of column
            // 510. The pixel is then read only if that tile's image reaches one column further;
            // otherwise the bounds test below returns null.
            if (tile.isNull() && data.rect && (x == data.x2 || y == data.y2))
                tile = data.rect->tileAtXY(x == data.x2 ? x - 1 : x, y == data.y2 ? y - 1 : y);
            active = tile.isNull() ? QRect() : QRect(QPoint(tile->x(), tile->y()), tile->activeSize());
        }
        BImage* image = tile.isNull() ? nullptr : tile->image();
        // A pixel outside the tile's image is left black rather than read from beyond it.
        if (!image || !image->origin || x - tile->x() < 0 || x - tile->x() >= image->width || y - tile->y() < 0 ||
            y - tile->y() >= image->height || image->bytesPerChannel != 2)
            return nullptr;
        return image;
    }
    // Valid only after at returned this image for the same x and y. Offsets are in bytes, hence
    // the factor 2 for the column, and they count from the tile's own first pixel.
    uint16_t sample(BImage* image, int plane, int x, int y) const
    {
        return *reinterpret_cast<const uint16_t*>(image->origin + ptrdiff_t(plane) * image->planeBytes +
                                                   ptrdiff_t(y - tile->y()) * image->rowBytes +
                                                   ptrdiff_t(x - tile->x()) * 2);
    }
};

// Needs iHeight and iStride filled in, and plane pointers that are null or from malloc, because
// old planes are freed first. After a failure all three pointers are null.
bool allocatePlanes(lvclassic::LumivantImageTransfer* t)
{
    LumivantFilter::freePlanes(t);
    // At least one byte, since malloc(0) may return null and would look like a failed allocation.
    const size_t bytes = std::max<size_t>(size_t(t->iHeight) * size_t(t->iStride), 1);
    t->pRed = static_cast<uint8_t*>(malloc(bytes));
    // Each allocation depends on the one before, so testing pBlue alone detects a failure of any
    // of the three.
    t->pGreen = t->pRed ? static_cast<uint8_t*>(malloc(bytes)) : nullptr;
    t->pBlue = t->pGreen ? static_cast<uint8_t*>(malloc(bytes)) : nullptr;
    if (!t->pBlue) {
        LumivantFilter::freePlanes(t);
        qDebug("Memory allocation failed in Lumivant");
        return false;
    }
    return true;
}
} // namespace

void LumivantFilter::freePlanes(lvclassic::LumivantImageTransfer* t)
{
    free(t->pRed);
    free(t->pGreen);
    free(t->pBlue);
    // Nulling the pointers makes a second call harmless, as free ignores null.
    t->pRed = t->pGreen = t->pBlue = nullptr;
}

// Two to the power of the level difference: an analysis at mip 3 for a pipe at mip 1 gives 4, one
// at mip 0 for a pipe at mip 2 gives 0.25.
float LumivantFilter::mapScale(int assetMip, int pipeMip) { return std::ldexp(1.0f, assetMip - pipeMip); }

// Halves with each level: 1 at mip 0, 0.25 at mip 2.
float LumivantFilter::detailScale(int pipeMip) { return 1.0f / std::ldexp(1.0f, pipeMip); }

bool LumivantFilter::needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* layer) const
{
    if (!layer)
        throw BError(QStringLiteral("Current settings layer is NULL"), IBError::NullSettingsLayer, kSource, __LINE__);
    if (!layer->options)
        throw BError(QStringLiteral("Current option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    bool found = false;
    const bool on = layer->options->getBool(OptionId::kLvenabled, 0, found);
    // An option missing from the list counts as switched off.
    return found && on;
}

QList<BaseAssetPtr> LumivantFilter::prerequisites(const ProcessingSettings& ps, const PipeSettings& pipe,
                                                  StackTile& tile)
{
    QList<BaseAssetPtr> list = LayerFilter::prerequisites(ps, pipe, tile);
    AssetPtr<TileStack> stack = tile.stack();
    // runLayer asks for the asset with the same crop flag; the two calls must stay alike, or the
    // pipe would prepare a different asset from the one used.
    if (!stack.isNull() && !stack->version().isNull())
        list.append(stack->version()->lumivant(pipe.applyCrop()));
    return list;
}

void LumivantFilter::runLayer(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile,
                              SettingsLayer* layer) const
{
    if (!layer)
        throw BError(QStringLiteral("Settings layer is NULL"), IBError::NullOptionList, kSource, __LINE__);
    if (!layer->options)
        throw BError(QStringLiteral("Option list is NULL"), IBError::NullOptionList, kSource, __LINE__);
    AssetPtr<TileStack> stack = tile.stack();
    AssetPtr<VersionAsset> version = stack.isNull() ? AssetPtr<VersionAsset>() : stack->version();
    AssetPtr<LumivantAsset> statistics(
        AssetRef(version.isNull() ? BaseAssetPtr() : version->lumivant(pipe.applyCrop())));
    if (statistics.isNull())
        throw BError(QStringLiteral("Lumivant is missing image statistics"), IBError::MissingStatistics, kSource,
                     __LINE__);
    AutoUser users;
    waitValid(statistics.get(), users);
    if (!statistics->valid())
        throw BError(QStringLiteral("Lumivant failed to collect image statistics"), IBError::MissingStatistics,
                     kSource, __LINE__);
    LumivantData& data = statistics->data();
    // Without statistics the tile stays as it was; this comes before needsBlending is set, so no
    // blend is requested either.
    if (!data.statistics)
        return;

    LVCallerData_tag caller;
    caller.x1 = tile.x();
    caller.y1 = tile.y();
    // Inclusive corners: a tile at x = 256 that is 256 wide ends at x2 = 511.
    caller.x2 = tile.x() + tile.activeSize().width() - 1;
    caller.y2 = tile.y() + tile.activeSize().height() - 1;

    BImage* source = tile.image();
    BImage* destination = source;
    // Layer 0 is corrected in place. Any other layer reads the main layer's image and writes to
    // the temporary one, leaving the tile's own image for the later blend.
    if (layer->layerId != 0) {
        tile.needsBlending = true;
        source = tile.mainLayerImage();
        destination = tile.tempImage();
    }
    if (!source || !destination)
        throw BError(QStringLiteral("Failed to create image for Lumivant"), IBError::NullImage, kSource, __LINE__);
    const int border = pipe.tilePad();
    lvclassic::LumivantImageTransfer transfer{};
    if (copyToLmvImage(&transfer, source, tile.activeSize(), border) != 0)
        throw BError(QStringLiteral("Failed to create image for Lumivant"), IBError::NullImage, kSource, __LINE__);
    // From here on, every way out must release both the blob and the planes.
    lvclassic::LUMIVANTIMAGEBLOB* blob = lvclassic::AllocImageBlob(&transfer);
    if (!blob) {
        freePlanes(&transfer);
        throw BError(QStringLiteral("Failed to create image blob for Lumivant"), IBError::NullImage, kSource,
                     __LINE__);
    }
    lvclassic::LVIMAGEPARAM* record = data.statistics;
    if (!record) {
        lvclassic::FreeImageBlob(blob);
        freePlanes(&transfer);
        throw BError(QStringLiteral("Null Lumivant statistics"), IBError::MissingStatistics, kSource, __LINE__);
    }
    const float scaleOfMap = mapScale(statistics->mip(), pipe.mip());
    const float scaleOfDetail = detailScale(pipe.mip());
    bool found = false;
    const int mode = LumivantData::mapTintOption(layer->options->getInt(OptionId::kLvtintmeta, 0, found));
    const int tintOn = (mode == 0 || mode == 2) ? 1 : 0;
    const LumivantVariables v = data.variables;
    int strength = 0;
    int result = -1;
    try {
        // The planes start at the padding, so the origin passed is the tile's corner less the
        // border: a tile at x = 0 with a border of 16 starts at -16.
        result = lvclassic::ApplyImageBlobParam(
            &transfer, blob, record, tile.x() - border, tile.y() - border, scaleOfMap, scaleOfDetail, tintOn, mode,
            v.tintScale, v.vibrancyOn, v.vibrancyLevel, v.autoStrengthOn, v.autoStrengthTarget, v.autoStrengthCeiling,
            &strength, v.contrastOn, v.contrastDegree, lvclassic::CONTRASTMODE(v.contrastMode), v.blackEnhance,
            lvclassic::BIASCURVE(v.skinToneBias), v.skinToneBiasScale, v.sharpenOn, v.sharpenScale, v.skinToneOn,
            lvclassic::kSkinTone0, v.skinToneScale, v.dcfOn, lvclassic::DCFMODE(v.dcfMode), v.dcfDiffusion,
            lumivantProgress, &caller);
    } catch (...) {
        qDebug("LumivantFilter::runLayer ApplyImageBlobParam error");
        result = -1;
    }
    lvclassic::FreeImageBlob(blob);
    if (result != 0) {
        freePlanes(&transfer);
        throw BError(QStringLiteral("Failed to apply Lumivant"), IBError::Unspecified, kSource, __LINE__);
    }
    copyFromLmvImage(&transfer, destination);
    freePlanes(&transfer);
}

// Copies from the first padded row and column, so border must match the image's padding for the
// pixels to line up. An active size of 256 with a border of 16 gives 288 columns and a stride of
// 576 bytes. Returns -1 if the image is missing or smaller than that.
int LumivantFilter::copyToLmvImage(lvclassic::LumivantImageTransfer* t, BImage* image, const QSize& activeSize,
                                   int border)
{
    t->iFormat = 1;
    t->iWidth = activeSize.width() + 2 * border;
    t->iHeight = activeSize.height() + 2 * border;
    t->iStride = t->iWidth * 2;
    t->iColumnStep = 2;
    if (!image || !image->data8 || t->iWidth > image->paddedWidth() || t->iHeight > image->paddedHeight())
        return -1;
    if (!allocatePlanes(t))
        return -1;
    uint8_t* planes[3] = {t->pRed, t->pGreen, t->pBlue};
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < t->iHeight; ++y)
            memcpy(planes[k] + ptrdiff_t(y) * t->iStride,
                   image->data8 + ptrdiff_t(k) * image->planeBytes + ptrdiff_t(y) * image->rowBytes, size_t(t->iStride));
    return 0;
}

// On success the caller owns the planes and releases them with freePlanes. Pixels without a
// readable tile become 0 and do not make the call fail.
int LumivantFilter::copyToLmvImage(lvclassic::LumivantImageTransfer* t, const LVCallerData_tag& data)
{
    t->iFormat = 1;
    t->iWidth = data.x2 - data.x1 + 1;
    t->iHeight = data.y2 - data.y1 + 1;
    t->iStride = t->iWidth * 2;
    t->iColumnStep = 2;
    if (t->iWidth <= 0 || t->iHeight <= 0 || !allocatePlanes(t))
        return -1;
    uint8_t* planes[3] = {t->pRed, t->pGreen, t->pBlue};
    TileWalker walk{data, AssetPtr<StackTile>(), QRect()};
    for (int y = data.y1; y <= data.y2; ++y)
        for (int x = data.x1; x <= data.x2; ++x) {
            BImage* image = walk.at(x, y);
            for (int k = 0; k < 3; ++k)
                reinterpret_cast<uint16_t*>(planes[k] + ptrdiff_t(y - data.y1) * t->iStride)[x - data.x1] =
                    image ? walk.sample(image, k, x, y) : 0;
        }
    return 0;
}

// Rows are packed at 6 bytes per pixel without alignment padding, so 3 pixels take 18 bytes. The
// pixel memory comes from malloc and passes to the caller; on failure pData is null.
int LumivantFilter::copyToLmvImage(lvclassic::LUMIVANTIMAGEBLOB* blob, const LVCallerData_tag& data)
{
    blob->iWidth = data.x2 - data.x1 + 1;
    blob->iHeight = data.y2 - data.y1 + 1;
    blob->iFormat = 1;
    blob->iStride = blob->iWidth * 6;
    blob->pData = nullptr;
    if (blob->iWidth <= 0 || blob->iHeight <= 0)
        return -1;
    auto* pixels = static_cast<uint8_t*>(malloc(size_t(blob->iHeight) * size_t(blob->iStride)));
    if (!pixels) {
        qDebug("Failed to allocate image in copyToLmvImage");
        return -1;
    }
    blob->pData = pixels;
    TileWalker walk{data, AssetPtr<StackTile>(), QRect()};
    for (int y = data.y1; y <= data.y2; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(pixels + ptrdiff_t(y - data.y1) * blob->iStride);
        for (int x = data.x1; x <= data.x2; ++x) {
            BImage* image = walk.at(x, y);
            uint16_t* px = row + 3 * (x - data.x1);
            // The blob stores blue, green, red, the reverse of the plane order, so plane 2 goes
            // first.
            px[0] = image ? walk.sample(image, 2, x, y) : 0;
            px[1] = image ? walk.sample(image, 1, x, y) : 0;
            px[2] = image ? walk.sample(image, 0, x, y) : 0;
        }
    }
    return 0;
}

// Writes the border back along with the tile's own pixels. A null or empty image is skipped, and
// the result is 0 in that case too.
int LumivantFilter::copyFromLmvImage(const lvclassic::LumivantImageTransfer* t, BImage* image)
{
    if (!image || !image->data8 || t->iHeight <= 0)
        return 0;
    const uint8_t* planes[3] = {t->pRed, t->pGreen, t->pBlue};
    const int rows = std::min(t->iHeight, image->paddedHeight());
    // The smaller of both row lengths, so neither buffer is overrun when their widths differ.
    const size_t bytes = size_t(std::min(t->iStride, image->rowBytes));
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < rows; ++y)
            memcpy(image->data8 + ptrdiff_t(k) * image->planeBytes + ptrdiff_t(y) * image->rowBytes,
                   planes[k] + ptrdiff_t(y) * t->iStride, bytes);
    return 0;
}
