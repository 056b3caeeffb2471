/*
 * Turns a private copy of a shape region into tiles of alpha samples. updateRegion swaps in a new
 * copy and marks the result stale, and build, called by run, renders the copy and publishes a
 * fresh Data block. One mutex guards the copy, the cache string, the data pointer and the valid
 * flag. Readers take a shared pointer to the block, so a rebuild replaces it without disturbing
 * those still sampling the old one.
 */
#include "RegionAlphaImgAsset.h"

#include "ShapeRegion.h"
#include "VersionAsset.h"
#include "VersionChildFactories.h"

#include <QImage>
#include <QMutexLocker>

uint32_t CRegionAlphaImgAsset::Data::sample16(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Two steps: first the tile in the grid, then the sample in the tile. With 256-pixel tiles, x
    // = 300 is tile column 1, sample column 44.
    const std::vector<uint8_t>& t = tiles[size_t(y / kTileSize) * size_t(columns) + size_t(x / kTileSize)];
    const size_t i = size_t(y % kTileSize) * kTileSize + size_t(x % kTileSize);
    if (sixteenBit)
        return uint32_t(t[2 * i]) | (uint32_t(t[2 * i + 1]) << 8);
    // A full 8-bit sample gives 0xFF00 (65280), while a full 16-bit one gives 65535.
    return uint32_t(t[i]) << 8;
}

CRegionAlphaImgAsset::CRegionAlphaImgAsset(CShapeRegion* region, const AssetPtr<VersionAsset>& version)
    : Asset(version, Asset::s_allocator)
{
    updateRegion(region);
}

CRegionAlphaImgAsset::~CRegionAlphaImgAsset() { delete m_shape; }

void CRegionAlphaImgAsset::updateRegion(CShapeRegion* region)
{
    if (!region)
        return;
    // The copy and its string are made before the lock is taken, so readers wait just for the
    // swap.
    CShapeRegion* copy = region->createMipShape(0);
    const QString cache = region->getCacheString();
    QMutexLocker lock(&m_lock);
    delete m_shape;
    m_shape = copy;
    m_cacheString = cache;
    m_valid = false;
}

QString CRegionAlphaImgAsset::cacheString() const
{
    QMutexLocker lock(&m_lock);
    return m_cacheString;
}

std::shared_ptr<const CRegionAlphaImgAsset::Data> CRegionAlphaImgAsset::data() const
{
    QMutexLocker lock(&m_lock);
    return m_data;
}

bool CRegionAlphaImgAsset::valid()
{
    QMutexLocker lock(&m_lock);
    return m_valid;
}

void CRegionAlphaImgAsset::build()
{
    QImage source;
    bool sixteen = false;
    {
        QMutexLocker lock(&m_lock);
        // With no copy to render, the earlier data and flag stay as they are.
        if (!m_shape)
            return;
        // The lock is held while the shape draws, because updateRegion deletes the shape under the
        // same lock. The tiling below works on local data and needs no lock.
        source = m_shape->createSourceAlphaImg();
        sixteen = m_shape->getFeatherRadius() > 100;
    }
    auto d = std::make_shared<Data>();
    d->width = source.width();
    d->height = source.height();
    d->sixteenBit = sixteen;
    // Rounds up, so a width of 257 takes 2 columns. Tiles at the right and bottom edges keep their
    // full size, and the part beyond the image stays zero.
    d->columns = (d->width + kTileSize - 1) / kTileSize;
    const int rows = (d->height + kTileSize - 1) / kTileSize;
    const size_t bytes = size_t(kTileSize) * kTileSize * (sixteen ? 2 : 1);
    d->tiles.assign(size_t(d->columns) * size_t(rows), std::vector<uint8_t>(bytes, 0));
    for (int y = 0; y < d->height; ++y) {
        const uchar* line = source.constScanLine(y);
        for (int x = 0; x < d->width; ++x) {
            // The one-bit image packs eight pixels to a byte, leftmost in the highest bit: x = 10
            // is bit 5 of byte 1. Clear pixels are skipped because the tiles start out zeroed.
            if (!((line[x >> 3] >> (7 - (x & 7))) & 1))
                continue;
            std::vector<uint8_t>& t = d->tiles[size_t(y / kTileSize) * size_t(d->columns) + size_t(x / kTileSize)];
            const size_t i = size_t(y % kTileSize) * kTileSize + size_t(x % kTileSize);
            if (sixteen) {
                t[2 * i] = 0xFF;
                t[2 * i + 1] = 0xFF;
            } else {
                t[i] = 0xFF;
            }
        }
    }
    QMutexLocker lock(&m_lock);
    m_data = d;
    m_valid = true;
}

TMReturnStatus CRegionAlphaImgAsset::run()
{
    build();
    touch();
    return finishRun(0);
}

BString shapeRegionCacheID(CShapeRegion* region) { return BString(region ? region->getCacheID() : QString()); }

Asset* makeRegionAlphaImgAsset(CShapeRegion* region, const BaseAssetPtr&, const AssetPtr<VersionAsset>& version)
{
    return region ? new CRegionAlphaImgAsset(region, version) : nullptr;
}
