// Preparing the final image, a preview or a thumbnail of a handle, and delivering its rows into
// a host buffer in 8 or 16 bits. A prepare call renders every tile; the delivery waits for the
// tiles with progress reports and copies the active area of each tile row by row.

#include "api/DorrinApi.h"
#include "api/DorrinImageHandle.h"
#include "api/DorrinProgress.h"

#include "Asset/AssetRequestor.h"
#include "Utilities/Image/BImage.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileMapper.h"
#include "Asset/VersionThumbAsset.h"

#include <QMutexLocker>

#include <cstring>
#include <vector>

namespace {

// Keeps tiles requested at a base priority for as long as the delivery runs.
class DeliveryRequestor : public AssetRequestor
{
public:
    explicit DeliveryRequestor(int priority) { setBasePriority(priority); }
    // Withdraws the requests on every way out of a delivery, a cancel or an exception included.
    ~DeliveryRequestor() override
    {
        for (const BaseAssetPtr& asset : qAsConst(m_held))
            removeAsset(asset);
    }
    void request(const BaseAssetPtr& asset)
    {
        addAsset(asset, 0);
        m_held.append(asset);
        // Here lock() only hands out the list's mutex. The unlock gives back what waitRedispatch
        // left locked; without it the next thread to take that mutex would wait forever.
        TMWaitList* list = asset.asset()->waitRedispatch();
        list->lock()->unlock();
    }

private:
    QList<BaseAssetPtr> m_held;
};

// Copies n pixels of one tile row to the destination pixels starting at dst.
void copyPixels(const BImage& image, int row, int n, unsigned char* red, unsigned char* green, unsigned char* blue,
                int pixelStride, bool sixteen)
{
    // The channels lie one after the other as whole planes, planeWords 16-bit words apart, so the
    // same x finds a pixel in all three.
    const uint16_t* r = image.row16(row);
    const uint16_t* g = r + image.planeWords();
    const uint16_t* b = g + image.planeWords();
    if (sixteen) {
        for (int x = 0; x < n; ++x) {
            const size_t at = size_t(x) * size_t(pixelStride);
            // Copied by bytes because the host's pointer and strides need not suit a 16-bit store.
            // The samples keep the machine's byte order.
            memcpy(red + at, r + x, 2);
            memcpy(green + at, g + x, 2);
            memcpy(blue + at, b + x, 2);
        }
    } else {
        for (int x = 0; x < n; ++x) {
            const size_t at = size_t(x) * size_t(pixelStride);
            // Keeps the high byte, without rounding: 65535 becomes 255 and 0x80FF becomes 0x80.
            red[at] = uint8_t(r[x] >> 8);
            green[at] = uint8_t(g[x] >> 8);
            blue[at] = uint8_t(b[x] >> 8);
        }
    }
}

// Serves both halves of the work. With a null transfer, as prepare calls it, it only renders and
// waits, and its result is false; with a transfer it waits for the same tiles and then copies the
// wanted rows.
bool deliver(DorrinImageHandle* handle, const DorrinRowTransfer* transfer)
{
    if (!handle || handle->prepared.isNull())
        return false;
    // A reference of its own, so the stack outlives a change of handle->prepared during the
    // delivery.
    AssetPtr<TileStack> stack = handle->prepared;
    const QSize size = stack->size();
    const int width = size.width(), height = size.height();
    const QSize tileSize = stack->tileSize();
    const int last = stack->lastStep();
    const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, width, height), last);
    QList<BaseAssetPtr> listed;
    listed.reserve(tiles.size());
    for (const AssetPtr<StackTile>& t : tiles)
        listed.append(BaseAssetPtr(t.get()));
    const TileMapper mapper(listed, stack->mip());
    // The last step may not run: its tiles are those of the running step before it.
    const int tileStep = tiles.isEmpty() ? last : tiles.first()->step();

    // Every tile is requested before the first wait, so the pipeline knows the whole set rather
    // than one tile at a time.
    DeliveryRequestor requestor(10000);
    for (const BaseAssetPtr& t : qAsConst(listed))
        requestor.request(t);

    // Rounded up so that a partly filled last column counts: width 1000 with tiles of 256 gives
    // 1255 / 256 = 4.
    const int tilesAcross = tileSize.width() > 0 ? (width + tileSize.width() - 1) / tileSize.width() : 0;
    int first = 0, end = 0;
    int total = tiles.size();
    if (transfer) {
        if (transfer->firstRow < 0)
            return false;
        first = transfer->firstRow;
        // Added in 64 bits, as firstRow plus a huge rowCount would overflow an int. A rowCount of
        // zero or less leaves end at or before first: nothing is copied and the result is true.
        end = int(qMin<qint64>(qint64(first) + transfer->rowCount, height));
        // The copy reports once more for each tile it touches. Rows 100 to 599 with tiles 256 high
        // touch tile rows 0 to 2, so four tiles across add 12 steps.
        if (end > first && tileSize.height() > 0)
            total += tilesAcross * ((end - 1) / tileSize.height() - first / tileSize.height() + 1);
    }
    int step = -1;
    // Steps count from 0, so the last report of a full delivery is total - 1.
    auto report = [&] { return dorrinapi::reportProgress(handle, ++step, total); };

    for (const AssetPtr<StackTile>& t : tiles) {
        AutoUser user;
        t->waitBlock(user);
        if (dorrinapi::hasProgressCallback() && !report())
            return false;
    }
    // A render without a destination ends here, after the progress reports.
    if (!transfer)
        return false;

    const bool sixteen = transfer->bitsPerSample == 16;
    // Clears the lowest bit, so 16-bit rows and pixels advance by whole samples: a stride of 7
    // counts as 6.
    const int rowStride = sixteen ? transfer->rowStride & ~1 : transfer->rowStride;
    const int pixelStride = sixteen ? transfer->pixelStride & ~1 : transfer->pixelStride;
    // Tiles of the current tile row, looked up once and reused for each of its pixel rows. One
    // user spans the whole copy, since these raw pointers are kept from row to row.
    std::vector<StackTile*> rowTiles(size_t(qMax(0, tilesAcross)), nullptr);
    int tileRow = -1;
    AutoUser users;
    for (int y = first; y < end; ++y) {
        // Starting from -1 makes the first row load its tiles wherever it lies: row 300 with tiles
        // 256 high begins at tile row 1.
        if (y / tileSize.height() != tileRow) {
            tileRow = y / tileSize.height();
            for (int c = 0; c < tilesAcross; ++c) {
                StackTile* tile = mapper.tileAt(c, tileRow, tileStep);
                tile->waitBlock(users);
                // Stopping here, or by a cancel below, leaves the rows already copied in the
                // host's buffer.
                if (!tile->image()) {
                    qCritical("Null image in dorrinDeliverImage.");
                    return false;
                }
                rowTiles[size_t(c)] = tile;
                if (dorrinapi::hasProgressCallback() && !report())
                    return false;
            }
        }
        const ptrdiff_t rowOffset = ptrdiff_t(y - first) * rowStride;
        unsigned char* red = transfer->red + rowOffset;
        unsigned char* green = transfer->green + rowOffset;
        unsigned char* blue = transfer->blue + rowOffset;
        for (StackTile* tile : rowTiles) {
            // Only the active width is copied and advanced over, so the active parts of
            // neighbouring tiles meet without a gap in the destination row.
            const int n = tile->activeSize().width();
            if (n <= 0)
                continue;
            const BImage& image = *tile->image();
            // copyPixels reads three 16-bit planes without looking, so the format must be settled
            // for each tile before it is called.
            if (image.bytesPerChannel != 2 || !image.planar || image.numChannels < 3) {
                qCritical("dorrinDeliverImage: a tile is not 16-bit planar RGB.");
                return false;
            }
            // The row within the tile: image row 300 is row 44 of a tile 256 high.
            copyPixels(image, y % tileSize.height(), n, red, green, blue, pixelStride, sixteen);
            const ptrdiff_t advance = ptrdiff_t(n) * pixelStride;
            red += advance;
            green += advance;
            blue += advance;
        }
    }
    return true;
}

// Without usePreview the version itself is rendered at mip 2, with the handle's options. With it,
// the stack comes from the version's preview asset once that is built. A null result makes prepare
// fail.
AssetPtr<TileStack> previewStack(DorrinImageHandle* handle, bool usePreview)
{
    if (!usePreview)
        return handle->version->tileStack(2);
    BaseAssetPtr preview = handle->version->preview();
    auto* asset = dynamic_cast<VersionPreviewAsset*>(preview.asset());
    if (!asset)
        return AssetPtr<TileStack>();
    AutoUser user;
    asset->waitBlock(user);
    return asset->tileStack();
}

AssetPtr<TileStack> thumbnailStack(DorrinImageHandle* handle, bool useThumbnail)
{
    if (!useThumbnail)
        return handle->version->tileStack(2);
    // This reference keeps the asset alive while the raw pointer from the cast is in use.
    BaseAssetPtr thumb = handle->version->thumb();
    auto* asset = dynamic_cast<VersionThumbAsset*>(thumb.asset());
    if (!asset)
        return AssetPtr<TileStack>();
    AutoUser user;
    asset->waitBlock(user);
    // The stack is read under the wait list's lock, and the returned reference is made before the
    // lock is let go.
    QMutexLocker hold(asset->waitList()->lock());
    return asset->tileStack();
}

// Stores the stack in the handle and renders it; false when there is none.
bool prepare(DorrinImageHandle* handle, AssetPtr<TileStack> stack)
{
    // Stored even when null, so a failed prepare also drops the image prepared before: its size
    // then reads 0 and a delivery returns false.
    handle->prepared = stack;
    if (stack.isNull())
        return false;
    // The result carries nothing here, since a delivery without a transfer ends in false. A cancel
    // by the host only cuts the wait short; the stack stays prepared.
    deliver(handle, nullptr);
    return true;
}

// A negative mip stands for the prepared stack; any other is asked of the version, 0 for the final
// size and 2 for the preview size.
int32_t size(const char* function, DorrinImageHandle* handle, int mip, bool heightWanted)
{
    return dorrinapi::guarded(function, int32_t(0), [&]() -> int32_t {
        if (!handle || handle->version.isNull())
            return 0;
        AssetPtr<TileStack> stack = mip < 0 ? handle->prepared : handle->version->tileStack(mip);
        if (stack.isNull())
            return 0;
        const QSize s = stack->size();
        return heightWanted ? s.height() : s.width();
    });
}

} // namespace

extern "C" {

bool dorrinPreparePreviewImage(DorrinImageHandle* handle, bool usePreview)
{
    return dorrinapi::guarded("dorrinPreparePreviewImage", false, [&] {
        return handle && !handle->version.isNull() && prepare(handle, previewStack(handle, usePreview));
    });
}

bool dorrinPrepareThumbnailImage(DorrinImageHandle* handle, bool useThumbnail)
{
    return dorrinapi::guarded("dorrinPrepareThumbnailImage", false, [&] {
        return handle && !handle->version.isNull() && prepare(handle, thumbnailStack(handle, useThumbnail));
    });
}

bool dorrinPrepareFinalImage(DorrinImageHandle* handle)
{
    return dorrinapi::guarded("dorrinPrepareFinalImage", false, [&] {
        if (!handle || handle->version.isNull())
            return false;
        prepare(handle, handle->version->tileStack(0));
        return true;
    });
}

int32_t dorrinGetImageWidth(DorrinImageHandle* handle) { return size("dorrinGetImageWidth", handle, -1, false); }
int32_t dorrinGetImageHeight(DorrinImageHandle* handle) { return size("dorrinGetImageHeight", handle, -1, true); }
int32_t dorrinGetPreviewWidth(DorrinImageHandle* handle) { return size("dorrinGetPreviewWidth", handle, 2, false); }
int32_t dorrinGetPreviewHeight(DorrinImageHandle* handle) { return size("dorrinGetPreviewHeight", handle, 2, true); }
int32_t dorrinGetFinalWidth(DorrinImageHandle* handle) { return size("dorrinGetFinalWidth", handle, 0, false); }
int32_t dorrinGetFinalHeight(DorrinImageHandle* handle) { return size("dorrinGetFinalHeight", handle, 0, true); }

bool dorrinDeliverImage(DorrinImageHandle* handle, const DorrinRowTransfer* transfer)
{
    // Checked before anything is copied: a record without its channels would be written through.
    if (transfer && (!transfer->red || !transfer->green || !transfer->blue))
        return false;
    return dorrinapi::guarded("dorrinDeliverImage", false, [&] { return deliver(handle, transfer); });
}
}
