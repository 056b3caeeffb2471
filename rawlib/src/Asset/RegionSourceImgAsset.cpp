/*
 * Draws a shape region's hard mask once and spreads it over 8-bit tiles, for the whole shape or
 * for the part chosen at creation. One run of the image fills its tiles, and a tile's own run just
 * waits for that. The image works from its own copy of the shape, which updateRegion() keeps
 * current under m_lock. A generation counter, raised by shape changes and purged tiles, tells
 * run() whether its result still holds when it is done.
 */
#include "Asset/RegionSourceImgAsset.h"

#include "Asset/MemoryManager.h"
#include "Asset/RegionImgTiles.h"
#include "Regions/ShapeRegion.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"

#include <QDebug>
#include <QImage>
#include <QMutexLocker>

#include <cmath>
#include <cstring>

namespace {
// Halves go up: 2.5 gives 3 and -2.5 gives -2.
int roundHalfUp(double v) { return int(std::floor(v + 0.5)); }
} // namespace

CRegionSourceImgAsset::CRegionSourceImgAsset(const CShapeRegion* region, const BaseAssetPtr& parent,
                                             Allocator* allocator, const RegionImagePart& part)
    : BTiledImageAsset(parent, allocator), m_part(part)
{
    if (Allocator* tiles = MemoryManager::instance()->getAllocatorByName(QStringLiteral("RegionImageTile")))
        tileAllocator = tiles;
    if (region)
        m_shape = region->createMipShape(0);
}

// Tiles are let go first, while the rest of the object still exists, because a release can call
// back into it.
CRegionSourceImgAsset::~CRegionSourceImgAsset()
{
    m_tileHold.reset();
    delete m_shape;
}

CShapeRegion* CRegionSourceImgAsset::shape() const { return m_shape; }

QString CRegionSourceImgAsset::cacheString() const
{
    QMutexLocker lock(&m_lock);
    return m_shape ? m_shape->getCacheString() : QString();
}

bool CRegionSourceImgAsset::valid() { return m_valid.load(); }

bool CRegionSourceImgAsset::allocate()
{
    QRectF bounds;
    {
        QMutexLocker lock(&m_lock);
        if (!m_shape)
            return false;
        bounds = m_shape->boundingRect();
    }
    int w = roundHalfUp(bounds.width()), h = roundHalfUp(bounds.height());
    if (!m_part.whole) {
        w = m_part.rect.width();
        h = m_part.rect.height();
    }
    // An unchanged size keeps the present tiles, so the call from run() does not replace a grid
    // that was already allocated.
    if (w == width && h == height && tileCount() > 0)
        return true;
    newImage(w, h, 1, 1, true, kTileSize, 0);
    return true;
}

TMReturnStatus CRegionSourceImgAsset::run()
{
    QImage mask;
    int generation = 0;
    {
        QMutexLocker lock(&m_lock);
        // Read under the same lock as the drawing, so that the number belongs to the very shape
        // the mask shows.
        generation = m_generation.load();
        if (m_shape)
            mask = m_part.whole ? m_shape->createSourceAlphaImg() : m_shape->createSourceAlphaImg(m_part.rect, 1);
    }
    if (!m_shape) {
        qDebug() << "CRegionSourceImgAsset::run() - Error creating source QImage.";
        return finishRun(1);
    }
    allocate();
    QList<BaseTileAsset*> own;
    for (int i = 0; i < tileCount(); ++i)
        if (BaseTileAsset* t = tileAt(i))
            own.append(t);
    releaseTileHold();
    {
        QMutexLocker lock(&m_lock);
        for (BaseTileAsset* t : own)
            m_tileHold->record(t);
    }
    const QImage::Format format = mask.format();
    for (BaseTileAsset* base : own) {
        auto* t = dynamic_cast<BImageTileAsset*>(base);
        if (!t)
            continue;
        BImage* img = t->image();
        for (int i = 0; i < t->height; ++i) {
            uint8_t* d = img->data8 + size_t(i) * size_t(img->rowBytes);
            const int y = int(t->tileY) + i;
            // Rows below the mask become transparent, as does the whole tile when the mask is null
            // or in another format.
            if (y >= mask.height() || (format != QImage::Format_Mono && format != QImage::Format_Indexed8)) {
                std::memset(d, 0, size_t(t->width));
                continue;
            }
            const uchar* line = mask.constScanLine(y);
            if (format == QImage::Format_Indexed8) {
                // Held at 0 for a tile that starts right of the mask. With a mask 300 wide, a tile
                // at 256 that is 60 wide copies 44 samples and clears 16.
                const int n = std::max(0, std::min(t->width, mask.width() - int(t->tileX)));
                std::memcpy(d, line + t->tileX, size_t(n));
                std::memset(d + n, 0, size_t(t->width - n));
                continue;
            }
            // Eight columns from one source byte, most significant bit first.
            const int x0 = t->tileX, last = std::min(x0 + t->width, mask.width());
            // Taking whole bytes needs x0 to be a multiple of 8, which the tile grid gives.
            int x = x0;
            for (; x + 8 <= last; x += 8) {
                const uchar b = line[x >> 3];
                for (int k = 0; k < 8; ++k)
                    d[x - x0 + k] = (b >> (7 - k)) & 1 ? 255 : 0;
            }
            // The columns left over, bit by bit: x = 13 is in byte 1, shifted right by 7 - 5 = 2.
            for (; x < last; ++x)
                d[x - x0] = (line[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            for (; x < x0 + t->width; ++x)
                d[x - x0] = 0;
        }
        t->setValid(true);
    }
    {
        // A change while rendering leaves the image stale: the next request renders again.
        QMutexLocker lock(&m_lock);
        if (generation == m_generation.load())
            m_valid.store(true);
    }
    touch();
    return finishRun(0);
}

TMReturnStatus CRegionSourceImgAsset::runTile(BaseTileAsset* const& tile)
{
    return runRenderedImageTile(this, tile, "CRegionSourceImgAsset::runTile()");
}

void CRegionSourceImgAsset::updateRegion(const CShapeRegion* region)
{
    if (!region)
        return;
    auto* r = const_cast<CShapeRegion*>(region);
    QMutexLocker lock(&m_lock);
    if (!m_shape)
        return;
    // Compared before the copy is updated; afterwards the two would match and the old mask would
    // pass as valid.
    if (shapeCacheDiffers(r, m_shape)) {
        ++m_generation;
        m_valid.store(false);
    }
    m_shape->update(*region);
}

int CRegionSourceImgAsset::removeUse()
{
    const int left = BTiledImageAsset::removeUse();
    if (left == 0)
        releaseTileHold();
    return left;
}

void CRegionSourceImgAsset::purge() { releaseTileHold(); }

void CRegionSourceImgAsset::releaseTileHold() { releaseHeldTiles(m_lock, m_tileHold); }

// The mask is rendered as a whole, so losing one tile makes the image stale. Raising the
// generation also keeps a run in progress from marking it valid.
void CRegionSourceImgAsset::tilePurged()
{
    ++m_generation;
    m_valid.store(false);
}

// The part is worked out once, from the region and photograph as they are now. A null region gives
// a null asset.
Asset* makeRegionSourceImgAsset(CShapeRegion* region, const AssetPtr<VersionAsset>& version,
                                const QRect& photograph)
{
    return region ? new CRegionSourceImgAsset(region, version, nullptr, regionImagePart(region, photograph)) : nullptr;
}
