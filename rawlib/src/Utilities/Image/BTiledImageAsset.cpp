/*
 * Cuts large images into a grid of tiles and fills each tile from the tiles of a source image.
 * Creating an image builds the grid and links each tile to the source tiles beneath it; running a
 * tile waits for those sources, then copies or samples them into the tile's own pixel buffer.
 * Source image and source rectangle must be set before the grid is built, because the links are
 * made at that point. Geometry, tile lists and valid flags are shared state guarded by dataLock,
 * and references are mostly dropped after that lock is released.
 */
#include "Utilities/Image/BTiledImageAsset.h"


#include <QDebug>
#include <cmath>
#include <new>

#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"

// Null until the allocators registered below are built; their constructors are handed the
// addresses of these two pointers.
Allocator* BaseTiledImageAsset::s_allocator = nullptr;
Allocator* BaseTiledImageAsset::s_tileAllocator = nullptr;
const unsigned char BTiledImageAsset::blackness[16] = {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

namespace {
Allocator* createTileAllocator()
{
    return new AnonAllocator(&BaseTiledImageAsset::s_tileAllocator, 600, false, QStringLiteral("BImageTile"));
}
Allocator* createImageAllocator()
{
    return new AnonAllocator(&BaseTiledImageAsset::s_allocator, 2147483647u, false, QStringLiteral("BTiledImage"));
}
Allocator* createRegionTileAllocator()
{
    return new AnonAllocator(nullptr, 1000, false, QStringLiteral("RegionImageTile"));
}
AllocatorRegistration g_tileAllocator(&createTileAllocator);
AllocatorRegistration g_imageAllocator(&createImageAllocator);
AllocatorRegistration g_regionTileAllocator(&createRegionTileAllocator);

Allocator* imageAllocator(Allocator* given)
{
    if (given)
        return given;
    MemoryManager::instance(); // builds the registered allocators
    return BaseTiledImageAsset::s_allocator;
}

uint16_t* sample16(BImage* img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img->rowTable[0] + ptrdiff_t(y) * img->rowBytes) + x * img->nextPixel16 +
           c * (img->planeBytes / 2);
}
} // namespace

// ---- tiles ----------------------------------------------------------------------------------

BaseTileAsset::BaseTileAsset(BaseTiledImageAsset* image, Allocator* allocator, int x, int y, int w, int h, int n,
                             int b, bool pl, int p)
    : Asset(BaseAssetPtr(image), allocator), tileX(uint16_t(x)), tileY(uint16_t(y)), width(w), height(h),
      numChannels(n), bytesPerChannel(b), planar(pl ? 1 : 0), paddedWidth(w + 2 * p), paddedHeight(h + 2 * p),
      pad(p), tiledImage(image)
{
}

BaseTileAsset::~BaseTileAsset() { releaseSources(); }

// The list is swapped out under the lock and the references are dropped after it, so whatever
// removeReference sets off runs without dataLock held here.
void BaseTileAsset::releaseSources()
{
    QList<BaseTileAsset*> old;
    {
        QMutexLocker lock(dataLock());
        old.swap(sources);
    }
    for (BaseTileAsset* s : old)
        s->removeReference();
}

// The tile has no work of its own; its tiled image decides how it is filled.
TMReturnStatus BaseTileAsset::run() { return tiledImage->runTile(this); }

bool BaseTileAsset::valid()
{
    QMutexLocker lock(dataLock());
    return validFlag;
}

void BaseTileAsset::setValid(bool v)
{
    QMutexLocker lock(dataLock());
    validFlag = v;
}

QString BaseTileAsset::caption()
{
    return QString("%1 (tile @ %2, %3)").arg(tiledImage->caption(), QString::number(tileX), QString::number(tileY));
}

// Replaces the whole source list; a null tile just empties it. The list owns one reference per
// entry, taken before the append and given back by releaseSources.
void BaseTileAsset::setSrcTileAsset(BaseTileAsset* const& tile)
{
    releaseSources();
    if (tile) {
        tile->addReference();
        QMutexLocker lock(dataLock());
        sources.append(tile);
    }
}

// Null entries are skipped, and a tile listed twice is referenced twice, matching the one release
// per entry.
void BaseTileAsset::setSrcTileAsset(const QList<BaseTileAsset*>& tiles)
{
    releaseSources();
    for (BaseTileAsset* t : tiles) {
        if (!t)
            continue;
        t->addReference();
        QMutexLocker lock(dataLock());
        sources.append(t);
    }
}

// Returns a copy of the list without adding references, so users of the tiles must hold them by
// other means.
QList<BaseTileAsset*> BaseTileAsset::sourceTiles()
{
    QMutexLocker lock(dataLock());
    return sources;
}

BImageTileAsset::BImageTileAsset(BaseTiledImageAsset* image, Allocator* allocator, int x, int y, int w, int h, int n,
                                 int b, bool pl, int p)
    : BaseTileAsset(image, allocator, x, y, w, h, n, b, pl, p)
{
}

BImageTileAsset::~BImageTileAsset()
{
    {
        QMutexLocker lock(dataLock());
        delete tileImage;
        tileImage = nullptr;
    }
    parentHold.reset();
    dependencies.clear();
}

bool BImageTileAsset::hasImage()
{
    QMutexLocker lock(dataLock());
    return tileImage != nullptr;
}

// Creates the pixel buffer on first use and returns the existing one afterwards. parentHold refers
// to the tiled image for as long as the buffer exists; purge drops both.
BImage* BImageTileAsset::allocImage()
{
    QMutexLocker lock(dataLock());
    if (!tileImage) {
        AutoUser self;
        self.record(this);
        parentHold = BaseAssetPtr(tiledImage);
        // Edge tiles get at least 256x256 as well, so the buffer's size can be larger than the
        // tile's: a tile 88 wide has a buffer 256 wide.
        tileImage = new BImage(1, std::max(width, 256), std::max(height, 256), numChannels, bytesPerChannel,
                               planar != 0, pad);
        if (allocator())
            allocator()->purgedChanged(this, false);
    }
    return tileImage;
}

// Frees the pixels and clears the valid flag in one locked step, so the tile cannot look valid
// with its buffer gone. The tile object stays in the grid.
void BImageTileAsset::purge()
{
    {
        QMutexLocker lock(dataLock());
        delete tileImage;
        tileImage = nullptr;
        validFlag = false;
    }
    parentHold.reset();
    if (auto* t = dynamic_cast<BTiledImageAsset*>(tiledImage))
        t->tilePurged();
}

// Takes this tile off the dependent list of each asset it was waiting for, then forgets them,
// before the base class finishes the dequeue.
void BImageTileAsset::dequeued()
{
    {
        QMutexLocker lock(dataLock());
        for (BaseAssetPtr& d : dependencies)
            if (d)
                d->removeDependent(this);
        dependencies.clear();
    }
    BaseTileAsset::dequeued();
}

bool BImageTileAsset::scale(BImage* src, QRect& rect, BInterpMethod method)
{
    if (!src || !src->rowTable)
        return false;
    // Nearest sampling is the one method that writes pixels here; the others return true with the
    // tile untouched.
    if (method != BInterpNearest)
        return true;
    BImage* img = image();
    const float sx = float(rect.right() + 1 - rect.left()) / float(uint16_t(width));
    const float sy = float(rect.bottom() + 1 - rect.top()) / float(uint16_t(height));
    for (int c = 0; c < numChannels && c < src->numChannels; ++c)
        for (int i = 0; i < height; ++i) {
            const int y = std::min(std::max(int(float(i) * sy), 0), src->height - 1);
            for (int j = 0; j < width; ++j) {
                const int x = std::min(std::max(int(float(j) * sx), 0), src->width - 1);
                // 8-bit sources are widened by a shift of 8, so 255 becomes 65280. Other depth
                // pairs write nothing.
                if (bytesPerChannel == 2 && src->bytesPerChannel == 2)
                    *sample16(img, j, i, c) = *sample16(src, x, y, c);
                else if (bytesPerChannel == 2 && src->bytesPerChannel == 1)
                    *sample16(img, j, i, c) = uint16_t(src->rowTable[y][x * src->nextPixel + c * src->planeBytes] << 8);
            }
        }
    return true;
}

// Samples through the source image's pixel lookup, not from one source tile, so the rectangle may
// span several tiles. With padded set, rect must cover the tile and its border: at ratio 2 with
// pad 4, a 256-pixel tile at 0 takes source columns -8 to 519, that is 528 / 264 = 2 per pixel.
bool BImageTileAsset::scale(QRect& rect, BInterpMethod method, bool padded)
{
    QList<BaseTileAsset*> srcTiles = sourceTiles();
    if (srcTiles.isEmpty() || !srcTiles.first())
        return false;
    auto* source = dynamic_cast<BTiledImageAsset*>(srcTiles.first()->tiledImage);
    if (!source)
        return false;
    AutoUser hold;
    hold.record(source);
    const int w = uint16_t(width), h = uint16_t(height);
    const float sx = float(rect.right() + 1 - rect.left()) / float(padded ? w + 2 * pad : w);
    const float sy = float(rect.bottom() + 1 - rect.top()) / float(padded ? h + 2 * pad : h);
    BImage* img = image();
    // At full scale the first source tile's image serves as it is only where the rectangle starts
    // on that tile's own padded area; a shifted crop is sampled like any other scale.
    auto* first = dynamic_cast<BImageTileAsset*>(srcTiles.first());
    const int inset = padded ? pad : 0;
    if (sx == 1.0f && sy == 1.0f && first && rect.left() == int(first->tileX) - inset &&
        rect.top() == int(first->tileY) - inset)
        return img->copy(first->image());
    if (method != BInterpNearest) {
        qDebug("Unsupported scaling method");
        return false;
    }
    const int W = uint16_t(source->width), H = uint16_t(source->height);
    for (int i = 0; i < h + 2 * pad; ++i) {
        // i and j count from the corner of the padding, so the first ones can map to negative
        // source positions. Positions outside the source are skipped and keep what the buffer
        // held.
        const int sy0 = int(float(rect.top()) + float(i) * sy);
        if (sy0 < 0 || sy0 >= H)
            continue;
        uint16_t* row = img->data16 + size_t(i) * (img->rowBytes / 2);
        for (int j = 0; j < w + 2 * pad; ++j) {
            const int sx0 = int(float(rect.left()) + float(j) * sx);
            if (sx0 < 0 || sx0 >= W)
                continue;
            int ps, pls, rs;
            const void* p = source->getPixel(sx0, sy0, ps, pls, rs);
            for (int c = 0; c < 3; ++c) {
                uint16_t v;
                if (source->bytesPerChannel == 1)
                    v = uint16_t(static_cast<const uint8_t*>(p)[c * pls] << 8);
                else
                    v = static_cast<const uint16_t*>(p)[c * pls];
                row[j * img->nextPixel16 + c * (img->planeBytes / 2)] = v;
            }
        }
    }
    return true;
}

// ---- tiled images ---------------------------------------------------------------------------

BaseTiledImageAsset::BaseTiledImageAsset(BaseAssetPtr parent, Allocator* allocator)
    : Asset(parent, imageAllocator(allocator)), tileAllocator(s_tileAllocator)
{
    sourceRect = QRect(QPoint(0, 0), QPoint(-1, -1));
}

BaseTiledImageAsset::~BaseTiledImageAsset()
{
    releaseTiles();
    delete[] rowFirstTile;
    delete sourceImage;
}

// tiles holds plain pointers whose references belong to the entries of children, so both lists are
// emptied together. The entries are deleted after the lock is released.
void BaseTiledImageAsset::releaseTiles()
{
    QList<ChildAssetPtr<BaseTileAsset>*> old;
    {
        QMutexLocker lock(dataLock());
        tiles.clear();
        old.swap(children);
    }
    for (auto* c : old)
        delete c; // releases the reference and the child count
}

// Stores the geometry and makes no tiles, which is why it returns false.
bool BaseTiledImageAsset::newImage(int w, int h, int n, int b, bool pl, int tileSize, int p)
{
    QMutexLocker lock(dataLock());
    width = w;
    height = h;
    numChannels = n;
    bytesPerChannel = b;
    planar = pl ? 1 : 0;
    tileWidth = tileHeight = tileSize;
    pad = p;
    return false;
}

// Passes a fixed layout on: three planar 16-bit channels, 256-pixel tiles, 4 pixels of padding. A
// size set earlier is kept along with the current source rectangle; otherwise both come from the
// source image.
bool BaseTiledImageAsset::allocate()
{
    ImageAssetPtr src;
    {
        QMutexLocker lock(dataLock());
        if (!sourceImage || sourceImage->isNull())
            return false;
        src = *sourceImage;
    }
    auto* s = dynamic_cast<BaseTiledImageAsset*>(src.asset());
    if (width > 0 && height > 0)
        return newImage(width, height, 3, 2, true, 256, 4);
    const int W = s ? uint16_t(s->width) : 0, H = s ? uint16_t(s->height) : 0;
    {
        QMutexLocker lock(dataLock());
        sourceRect = QRect(QPoint(0, 0), QPoint(W - 1, H - 1));
    }
    return newImage(W, H, 3, 2, true, 256, 4);
}

bool BaseTiledImageAsset::setSourceImage(const ImageAssetPtr& source)
{
    if (source.isNull())
        return false;
    QMutexLocker lock(dataLock());
    delete sourceImage;
    sourceImage = new ImageAssetPtr(source);
    return true;
}

// An asset that is not a tiled image becomes a null pointer, which the other overload refuses,
// leaving the previous source in place.
bool BaseTiledImageAsset::setSourceImage(const BaseAssetPtr& source)
{
    if (dynamic_cast<BaseTiledImageAsset*>(source.asset()))
        return setSourceImage(ImageAssetPtr(source));
    return setSourceImage(ImageAssetPtr());
}

bool BaseTiledImageAsset::setSize(int w, int h)
{
    QMutexLocker lock(dataLock());
    // The grid depends on the size, so it is fixed once tiles exist.
    if (!tiles.isEmpty())
        return false;
    width = w;
    height = h;
    return true;
}

void BaseTiledImageAsset::setTileSize(int w, int h)
{
    QMutexLocker lock(dataLock());
    tileWidth = w;
    tileHeight = h;
}

void BaseTiledImageAsset::setSourceRect(const QRect& r)
{
    QMutexLocker lock(dataLock());
    sourceRect = r;
}

QRect BaseTiledImageAsset::getSourceRect()
{
    QMutexLocker lock(dataLock());
    return sourceRect;
}

// This version fills nothing and ends the run with code 1, the same code BTiledImageAsset uses for
// its failures; 0 marks a filled tile.
TMReturnStatus BaseTiledImageAsset::runTile(BaseTileAsset* const& tile)
{
    qDebug("BaseTiledImageAsset::runTile()");
    return tile ? tile->finishRun(1) : TMReturnStatus(TMReturnStatus::Done, nullptr);
}

bool BaseTiledImageAsset::associateTile(BaseTileAsset* const&) { return false; }

BaseTileAsset* BaseTiledImageAsset::tileAt(int i)
{
    QMutexLocker lock(dataLock());
    return i >= 0 && i < tiles.size() ? tiles[i] : nullptr;
}

int BaseTiledImageAsset::tileCount()
{
    QMutexLocker lock(dataLock());
    return tiles.size();
}

QList<int> BaseTiledImageAsset::rowStarts()
{
    QMutexLocker lock(dataLock());
    QList<int> r;
    for (int i = 0; i < rowFirstTileCount; ++i)
        r << rowFirstTile[i];
    return r;
}

// Lists the tiles under rect row by row, so the first is the top-left one. With 600 columns and
// 256-pixel tiles there are three tile columns, and x from 200 to 300 gives columns 0 and 1. Parts
// outside the grid are cut off, and entries may be null where a tile could not be made.
QList<BaseTileAsset*> BaseTiledImageAsset::tilesIn(const QRect& rect)
{
    QMutexLocker lock(dataLock());
    QList<BaseTileAsset*> out;
    if (tileWidth <= 0 || tileHeight <= 0)
        return out;
    const int columns = (width + tileWidth - 1) / tileWidth, rows = (height + tileHeight - 1) / tileHeight;
    const int c0 = std::max(rect.left() / tileWidth, 0), r0 = std::max(rect.top() / tileHeight, 0);
    const int c1 = std::min(rect.right() / tileWidth, columns - 1), r1 = std::min(rect.bottom() / tileHeight, rows - 1);
    if (r0 > r1 || r0 >= rows || c0 > c1 || c0 >= columns)
        return out;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const int i = r * columns + c;
            if (i < tiles.size())
                out << tiles[i];
        }
    return out;
}

BTiledImageAsset::BTiledImageAsset(const BaseAssetPtr& parent, Allocator* allocator)
    : BaseTiledImageAsset(parent, allocator)
{
}

// A failed construction becomes null, which lets newImage keep the slot empty and the indices in
// step.
BaseTileAsset* BTiledImageAsset::newTile(BaseTiledImageAsset* image, Allocator* allocator, int x, int y, int w, int h,
                                         int n, int b, bool pl, int p) const
{
    try {
        return new BImageTileAsset(image, allocator, x, y, w, h, n, b, pl, p);
    } catch (...) {
        return nullptr;
    }
}

// Rebuilds the grid. A 600x300 image with 256-pixel tiles gets six, with widths 256, 256, 88 and
// heights 256, 44, and rowFirstTile holds 0 and 3. Sizes of zero or less are refused before the
// old tiles are touched.
bool BTiledImageAsset::newImage(int w, int h, int n, int b, bool pl, int tileSize, int p)
{
    if (tileSize <= 0 || w <= 0 || h <= 0)
        return false;
    releaseTiles();
    // Tiles that were really made are collected here and linked after the lock is released, since
    // associateTile takes dataLock itself and also queries the source image.
    QList<BaseTileAsset*> made;
    {
        QMutexLocker lock(dataLock());
        width = w;
        height = h;
        numChannels = n;
        bytesPerChannel = b;
        planar = pl ? 1 : 0;
        pad = p;
        tileWidth = tileHeight = tileSize;
        delete[] rowFirstTile;
        // Enough for a partial last row. When the height is an exact multiple, one spare entry
        // stays 0: 512 with 256-pixel tiles gives three entries for two rows.
        rowFirstTileCount = h / tileSize + 1;
        rowFirstTile = new int[rowFirstTileCount]();
        int row = 0;
        for (int y0 = 0; y0 < h; y0 += tileSize, ++row) {
            const int th = y0 + tileSize > h ? h - y0 : tileSize;
            rowFirstTile[row] = tiles.size();
            for (int x0 = 0; x0 < w; x0 += tileSize) {
                const int tw = std::min(tileSize, w - x0);
                BaseTileAsset* tile = newTile(this, tileAllocator, x0, y0, tw, th, n, b, pl, p);
                auto* child = new ChildAssetPtr<BaseTileAsset>(this);
                if (tile)
                    child->set(tile); // takes over the construction reference
                children.append(child);
                tiles.append(tile);
                if (tile)
                    made.append(tile);
            }
        }
    }
    for (BaseTileAsset* t : made)
        associateTile(t);
    return true;
}

bool BTiledImageAsset::associateTile(BaseTileAsset* const& tile)
{
    ImageAssetPtr src;
    QRect sr;
    int index;
    {
        QMutexLocker lock(dataLock());
        if (!sourceImage || sourceImage->isNull() || !tile)
            return false;
        src = *sourceImage;
        sr = sourceRect;
        // -1 means the tile is not in this grid; in the one-tile case below its sources are then
        // cleared.
        index = tiles.indexOf(tile);
    }
    auto* source = dynamic_cast<BaseTiledImageAsset*>(src.asset());
    if (!source)
        return false;
    QList<BaseTileAsset*> covering = source->tilesIn(sr);
    if (covering.size() == 1) {
        // The one source tile under the whole rectangle feeds every tile, wherever it lies in
        // the source's grid (a crop of one tile, enlarged, spans many tiles here).
        tile->setSrcTileAsset(index >= 0 ? covering.first() : nullptr);
        return true;
    }
    // Source pixels per pixel of this image. With a 1000-pixel rectangle from 0 and a width of 500
    // it is 2, so the tile at 256 needs source columns 512 to 1023, that is tile columns 2 and 3.
    const float sx = float(sr.right() + 1 - sr.left()) / float(width);
    const float sy = float(sr.bottom() + 1 - sr.top()) / float(height);
    const int left = int(float(sr.left()) + float(tile->tileX) * sx);
    const int top = int(float(sr.top()) + float(tile->tileY) * sy);
    const int right = left + int(float(uint16_t(tile->width)) * sx) - 1;
    const int bottom = top + int(float(uint16_t(tile->height)) * sy) - 1;
    tile->setSrcTileAsset(source->tilesIn(QRect(QPoint(left, top), QPoint(right, bottom))));
    return true;
}

BImageTileAsset* BTiledImageAsset::tileForPixel(int x, int y)
{
    QMutexLocker lock(dataLock());
    if (!rowFirstTile || width <= 0 || height <= 0)
        return nullptr;
    // Positions outside the image go to the nearest edge tile, so callers can look up border
    // pixels.
    const int cx = std::min(std::max(x, 0), width - 1), cy = std::min(std::max(y, 0), height - 1);
    // The shifts by 8 assume 256-pixel tiles, the size allocate asks for; a grid of another tile
    // size does not fit this lookup.
    const int row = cy >> 8;
    if (row >= rowFirstTileCount)
        return nullptr;
    const int index = (cx >> 8) + rowFirstTile[row];
    if (index < 0 || index >= tiles.size())
        return nullptr;
    return dynamic_cast<BImageTileAsset*>(tiles[index]);
}

// Returns the address of a pixel and the steps to its neighbours, counted in samples of the
// image's depth: bytes for 8-bit, 16-bit units otherwise. A caller must check the depth before
// casting the pointer.
const void* BTiledImageAsset::getPixel(int x, int y, int& pixelStep, int& planeStep, int& rowStep)
{
    BImageTileAsset* tile = tileForPixel(x, y);
    if (!tile) {
        // planeStep is the one step set when there is no tile, so a caller may step between
        // channels here but not between pixels or rows.
        planeStep = 1;
        return blackness;
    }
    BImage* img = tile->image();
    const int lx = std::min(std::max(x - int(tile->tileX), 0), img->width - 1);
    const int ly = std::min(std::max(y - int(tile->tileY), 0), img->height - 1);
    if (img->bytesPerChannel == 1) {
        pixelStep = img->nextPixel;
        planeStep = img->planeBytes;
        rowStep = img->rowBytes;
        return img->rowTable[ly] + lx * img->nextPixel;
    }
    pixelStep = img->nextPixel16;
    planeStep = img->planeBytes / 2;
    rowStep = img->rowBytes / 2;
    return reinterpret_cast<const uint16_t*>(img->rowTable[ly]) + lx * img->nextPixel16;
}

bool BTiledImageAsset::allocate()
{
    {
        QMutexLocker lock(dataLock());
        if (!sourceImage || sourceImage->isNull())
            return false;
    }
    // The base version reads width and height from the source, so a source that is not valid yet
    // is refused first.
    if (!(*sourceImage)->valid())
        return false;
    BaseTiledImageAsset::allocate();
    return true;
}

// Fills one tile, or returns Blocked with the wait list of a source that is not ready. Since the
// tile is then run again from the top, nothing is written to its pixels before the sources have
// passed the check.
TMReturnStatus BTiledImageAsset::runTile(BaseTileAsset* const& tileIn)
{
    auto* tile = dynamic_cast<BImageTileAsset*>(tileIn);
    if (!tile) {
        qDebug("BTiledImageAsset::runTile() - no tile)");
        return tileIn ? tileIn->finishRun(1) : TMReturnStatus(TMReturnStatus::Done, nullptr);
    }
    AutoUser user;
    user.record(tile);
    BImage* img = tile->image();
    if (!img) {
        qDebug("BTiledImageAsset::runTile() - no dst image");
        return tile->finishRun(1);
    }
    const QList<BaseTileAsset*> srcTiles = tile->sourceTiles();
    if (srcTiles.isEmpty()) {
        qDebug("BTiledImageAsset::runTile() - no src tiles in the list");
        return tile->finishRun(1);
    }
    BaseTileAsset* first = srcTiles.first();
    if (!first) {
        qDebug("BTiledImageAsset::runTile() - no src tile");
        return tile->finishRun(1);
    }
    for (BaseTileAsset* s : srcTiles) {
        user.record(s);
        // The list comes back with its lock held: it is unlocked here once the source proves
        // valid, and handed on still locked with Blocked.
        TMWaitList* list = s->waitRedispatch();
        if (!s->valid())
            return TMReturnStatus(TMReturnStatus::Blocked, list); // runs again when the source is done
        list->lock()->unlock();
        // The source tiles come from one image, so checking the first one's image is enough. It
        // has to be valid because scale reads pixels through it.
        if (s == first && s->tiledImage) {
            user.record(s->tiledImage);
            TMWaitList* imageList = s->tiledImage->waitRedispatch();
            if (!s->tiledImage->valid())
                return TMReturnStatus(TMReturnStatus::Blocked, imageList);
            imageList->lock()->unlock();
        }
    }
    const QRect sr = getSourceRect();
    const float rx = float(sr.right() + 1 - sr.left()) / float(width);
    const float ry = float(sr.bottom() + 1 - sr.top()) / float(height);
    auto* firstImageTile = dynamic_cast<BImageTileAsset*>(first);
    // Copied whole only when the source tile holds exactly this tile's pixels, the crop's offset included.
    if (rx == 1.0f && ry == 1.0f && srcTiles.size() == 1 && int(first->tileX) == int(tile->tileX) + sr.left() &&
        int(first->tileY) == int(tile->tileY) + sr.top() && firstImageTile) {
        img->copy(firstImageTile->image());
    } else {
        // The rectangle includes the padding on each side. With ratio 2 and pad 4, a 256-pixel
        // tile at x = 256 starts at (256 - 4) * 2 = 504 and is (8 + 256) * 2 = 528 wide, plus the
        // crop's offset.
        const int p = pad;
        const int w = tile->width, h = tile->height;
        const int left = int(float(int(tile->tileX) - p) * rx) + sr.left();
        const int top = int(float(int(tile->tileY) - p) * ry) + sr.top();
        int sw = int(float(2 * p + w) * rx), sh = int(float(2 * p + h) * ry);
        const int W = uint16_t(first->tiledImage->width), H = uint16_t(first->tiledImage->height);
        // At the right edge the width is reset so that the last column is W + rx * pad, one scaled
        // pad past the source. With W = 1000, ratio 2 and pad 4 that is 1008. The height is
        // treated likewise.
        if (left + sw >= W)
            sw = int(float(sw) - (float(left + sw - 1 - W) - rx * float(p)));
        if (top + sh >= H)
            sh = int(float(sh) - (float(top + sh - 1 - H) - ry * float(p)));
        QRect rect(QPoint(left, top), QPoint(left + sw - 1, top + sh - 1));
        tile->scale(rect, BInterpNearest, true);
    }
    // Set before finishRun, so a tile that was blocked on this one finds it valid when it runs
    // again.
    tile->setValid(true);
    if (tile->allocator())
        tile->allocator()->touchAsset(tile);
    return tile->finishRun(0);
}

// Lets go of a child whose one remaining reference is effectively this image's, provided the image
// itself has at most one. Entries are emptied, not removed, so positions in children stay the
// same.
void BTiledImageAsset::singleRefChild(Asset* child)
{
    AutoUser self;
    self.record(this);
    QMutexLocker lock(dataLock());
    if (child->effectiveRefs() == 1 && effectiveRefs() <= 1) {
        for (auto* c : children)
            if (c->asset() == child)
                c->set(nullptr);
    }
}

void BTiledImageAsset::effectiveZeroRefs()
{
    // childCountSeen remembers the child count of the last sweep, so repeated calls with the same
    // count return at once.
    if (unsigned(childRefs()) == childCountSeen)
        return;
    AutoUser self;
    self.record(this);
    QMutexLocker lock(dataLock());
    childCountSeen = unsigned(childRefs());
    for (auto* c : children)
        if (c->asset() && c->asset()->refs() == 1)
            c->set(nullptr);
}

// Waits for the source image, builds this image's grid from it and becomes valid. Pixels are not
// touched here; the tiles are filled when they run themselves.
TMReturnStatus BSimpleImageAsset::run()
{
    ImageAssetPtr src;
    {
        QMutexLocker lock(dataLock());
        if (sourceImage)
            src = *sourceImage;
    }
    auto* source = dynamic_cast<BaseTiledImageAsset*>(src.asset());
    if (!source) {
        qDebug("BSimpleImageAsset::run() - no src image");
        return finishRun(1);
    }
    AutoUser user;
    user.record(source);
    TMWaitList* list = source->waitRedispatch();
    if (!source->valid())
        return TMReturnStatus(TMReturnStatus::Blocked, list);
    list->lock()->unlock();
    // Kept if a size was set beforehand; otherwise allocate replaces this rectangle with the full
    // source area.
    setSourceRect(QRect(QPoint(0, 0), QPoint(int(uint16_t(source->width)) - 2, int(uint16_t(source->height)) - 2)));
    allocate();
    {
        // The flag follows allocate, so whoever sees this image as valid meets the finished grid.
        QMutexLocker lock(dataLock());
        validFlag = true;
    }
    if (allocator())
        allocator()->touchAsset(this);
    return finishRun(0);
}

bool BSimpleImageAsset::valid()
{
    QMutexLocker lock(dataLock());
    return validFlag;
}
