/*
 * Renders a region's shape into a one-channel tiled mask, blurred by row passes, then column
 * passes, and stretched to its value range. The run is a state machine kept in m_stage: it may
 * return blocked at a wait and carry on from the same stage when called again. A changed region or
 * a purged tile sets the stage back to kPrepare and clears m_valid, so the mask is made again.
 * m_lock guards the shape, the pass lists and the tile hold where they are replaced. Readers take
 * a Data snapshot, which keeps the tiles in use.
 */
#include "Asset/RegionAlphaImgAsset.h"

#include "Asset/MemoryManager.h"
#include "Asset/RegionImgTiles.h"
#include "Asset/RegionBlurPasses.h"
#include "Asset/RegionImagePart.h"
#include "Asset/RegionSourceImgAsset.h"
#include "Regions/ShapeRegion.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionChildFactories.h"

#include <QDebug>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Feather radii above this are rendered with 16 bits; exactly 100 still uses 8.
const int kFeather16Bit = 100;

// Holds the asset for the run; false, with the status to end the run on, while it is not valid.
bool waitOn(Asset* a, AutoUser& users, TMReturnStatus& blocked)
{
    users.record(a);
    if (a->valid())
        return true;
    // The asset may have become valid since the first check, so it is checked again now that the
    // list is locked. A blocked status takes the locked list along; otherwise it is unlocked here.
    TMWaitList* list = a->waitRedispatch();
    if (a->valid()) {
        list->lock()->unlock();
        return true;
    }
    blocked = TMReturnStatus(TMReturnStatus::Blocked, list);
    return false;
}

// Hands the asset to the scheduler without waiting for it.
void dispatch(Asset* a) { a->waitRedispatch()->lock()->unlock(); }
} // namespace

uint32_t CRegionAlphaImgAsset::Data::sample16(int x, int y) const
{
    // Points outside the image, like missing tiles, read as 0, so callers need not clip.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    BImage* t = tiles[size_t(y / kTileSize) * size_t(columns) + size_t(x / kTileSize)];
    if (!t)
        return 0;
    const uint8_t* row = t->data8 + size_t(y % kTileSize) * size_t(t->rowBytes);
    if (sixteenBit)
        return reinterpret_cast<const uint16_t*>(row)[x % kTileSize];
    // 8-bit samples are raised to the 16-bit scale: 255 becomes 65280, not 65535.
    return uint32_t(row[x % kTileSize]) << 8;
}

int CRegionAlphaImgAsset::featherCoefficient(int radius, bool sixteenBit)
{
    // A fixed-point weight that shrinks as the radius grows, with 12 fractional bits for 16-bit
    // images and 16 for 8-bit ones. Radius 100 in 8 bits gives n = 50, x of about 0.9559 and a
    // result of 2889.
    const int n = (radius + 1) / 2;
    const double x = std::exp(-2.3 / (n + 1.0));
    return int((1 - x) * double(1 << (sixteenBit ? 12 : 16)));
}

CRegionAlphaImgAsset::CRegionAlphaImgAsset(const CShapeRegion* region, const AssetPtr<CRegionSourceImgAsset>& source,
                                           const BaseAssetPtr& parent, Allocator* allocator)
    : BTiledImageAsset(parent, allocator), m_source(source)
{
    if (Allocator* tiles = MemoryManager::instance()->getAllocatorByName(QStringLiteral("RegionImageTile")))
        tileAllocator = tiles;
    if (region) {
        // The asset works on a shape of its own, deleted in the destructor, so the caller's region
        // is not kept.
        m_shape = region->createMipShape(0);
        m_sixteenBit.store(m_shape && m_shape->getFeatherRadius() > kFeather16Bit);
    }
    if (!source.isNull())
        setSourceImage(BaseAssetPtr(source));
}

CRegionAlphaImgAsset::~CRegionAlphaImgAsset()
{
    // The passes have this asset registered as their dependent, so it is taken off them before the
    // members go.
    dropPasses();
    m_workHold.clear();
    m_tileHold.reset();
    delete m_shape;
}

AssetPtr<CRegionSourceImgAsset> CRegionAlphaImgAsset::sourceImage() const { return m_source; }

CShapeRegion* CRegionAlphaImgAsset::shape() const { return m_shape; }

bool CRegionAlphaImgAsset::is16Bit() const { return m_sixteenBit.load(); }

bool CRegionAlphaImgAsset::valid() { return !m_source.isNull() && m_valid.load(); }

QString CRegionAlphaImgAsset::cacheString() const
{
    QMutexLocker lock(&m_lock);
    return m_shape ? m_shape->getCacheString() : QString();
}

bool CRegionAlphaImgAsset::allocate()
{
    if (m_source.isNull())
        return false;
    const int w = m_source->width, h = m_source->height;
    // The depth follows the feather radius, so a region change that crosses the threshold makes a
    // new image even at the same size.
    const int bytes = is16Bit() ? 2 : 1;
    if (w == width && h == height && bytesPerChannel == bytes && tileCount() > 0)
        return true;
    newImage(w, h, 1, bytes, true, kTileSize, 0);
    return true;
}

bool CRegionAlphaImgAsset::associateTile(BaseTileAsset* const&) { return true; }

void CRegionAlphaImgAsset::dropPasses()
{
    // The lists are swapped out under the lock and the dependents removed after it is released, so
    // no pass is called with m_lock held.
    QList<AssetPtr<CBlurRowAsset>> rows;
    QList<AssetPtr<CBlurColAsset>> columns;
    {
        QMutexLocker lock(&m_lock);
        rows.swap(m_rows);
        columns.swap(m_columns);
    }
    for (const AssetPtr<CBlurRowAsset>& r : rows)
        r->removeDependent(this);
    for (const AssetPtr<CBlurColAsset>& c : columns)
        c->removeDependent(this);
}

std::shared_ptr<const CRegionAlphaImgAsset::Data> CRegionAlphaImgAsset::data()
{
    if (!valid())
        return nullptr;
    auto d = std::make_shared<Data>();
    d->width = width;
    d->height = height;
    d->sixteenBit = bytesPerChannel == 2;
    // Rounds up, so that a partly filled last column counts; sample16 uses this number to find a
    // tile's index.
    d->columns = (width + kTileSize - 1) / kTileSize;
    // For a part, x and y give its place in the photograph; a whole image keeps the defaults.
    if (!m_source->part().whole) {
        d->x = m_source->part().rect.x();
        d->y = m_source->part().rect.y();
    }
    for (int i = 0; i < tileCount(); ++i) {
        auto* t = dynamic_cast<BImageTileAsset*>(tileAt(i));
        if (t)
            d->hold.record(t);
        // A missing tile still takes its slot as null, which keeps the indices of the later tiles
        // right.
        d->tiles.push_back(t ? t->image() : nullptr);
    }
    return d;
}

TMReturnStatus CRegionAlphaImgAsset::run()
{
    CRegionSourceImgAsset* source = m_source.get();
    if (!source) {
        qDebug() << "CRegionAlphaImgAsset::run() - no src image";
        return finishRun(1);
    }
    {
        QMutexLocker lock(&m_lock);
        // The source must show the same shape as this mask before it is waited for.
        if (m_shape && source->cacheString() != m_shape->getCacheString())
            source->updateRegion(m_shape);
    }
    // This hold outlasts a blocked return, unlike the local users below, and is dropped only when
    // the mask is complete.
    if (m_workHold.size() == 0) {
        m_workHold.record(this);
        m_workHold.record(source);
    }
    AutoUser users;
    TMReturnStatus blocked(TMReturnStatus::Blocked, nullptr);
    if (!waitOn(source, users, blocked))
        return blocked;

    for (;;) {
        switch (m_stage.load()) {
        case kPrepare: {
            allocate();
            dropPasses();
            for (int i = 0; i < source->tileCount(); ++i)
                if (BaseTileAsset* t = source->tileAt(i))
                    m_workHold.record(t);
            releaseTileHold();
            {
                QMutexLocker lock(&m_lock);
                for (int i = 0; i < tileCount(); ++i)
                    if (BaseTileAsset* t = tileAt(i))
                        m_tileHold->record(t);
            }
            QList<AssetPtr<CBlurRowAsset>> rows;
            QList<AssetPtr<CBlurColAsset>> columns;
            // One pass for each strip of tile height, including a last strip that is only partly
            // filled; the columns are split the same way across the width.
            for (int k = 0; kTileSize * k < height; ++k)
                rows.append(AssetPtr<CBlurRowAsset>(new CBlurRowAsset(k, AssetPtr<CRegionAlphaImgAsset>(this), nullptr)));
            for (int k = 0; kTileSize * k < width; ++k)
                columns.append(
                    AssetPtr<CBlurColAsset>(new CBlurColAsset(k, ImagePtr<CRegionAlphaImgAsset>(this), nullptr)));
            {
                QMutexLocker lock(&m_lock);
                m_rows = rows;
                m_columns = columns;
            }
            m_rowPassesMade.store(rows.size());
            m_columnPassesMade.store(columns.size());
            for (const AssetPtr<CBlurRowAsset>& r : rows) {
                // Only the rows are started here. The columns read what the rows produce, so they
                // are dispatched in the next stage, once every row is valid.
                r->addDependent(this, -1);
                dispatch(r.get());
            }
            int expected = kPrepare;
            m_stage.compare_exchange_strong(expected, kHorizontal);
            break;
        }
        case kHorizontal: {
            const QList<AssetPtr<CBlurRowAsset>> rows = m_rows;
            for (const AssetPtr<CBlurRowAsset>& r : rows)
                if (!waitOn(r.get(), users, blocked))
                    return blocked;
            for (const AssetPtr<CBlurColAsset>& c : m_columns) {
                c->addDependent(this, -1);
                dispatch(c.get());
            }
            int expected = kHorizontal;
            // The stage moves on only if it is still the expected one. After a region change has
            // set it to kPrepare, the exchange fails and the loop starts over from there.
            m_stage.compare_exchange_strong(expected, kVertical);
            break;
        }
        case kVertical: {
            // A run woken in this stage starts with an empty users, so the rows are recorded and
            // checked again before the columns.
            for (const AssetPtr<CBlurRowAsset>& r : m_rows)
                if (!waitOn(r.get(), users, blocked))
                    return blocked;
            for (const AssetPtr<CBlurColAsset>& c : m_columns)
                if (!waitOn(c.get(), users, blocked))
                    return blocked;
            int low = INT_MAX, high = INT_MIN;
            // The range is taken over all columns, so that every strip is stretched alike and no
            // seams appear between them.
            for (const AssetPtr<CBlurColAsset>& c : m_columns) {
                low = std::min(low, c->minimum());
                high = std::max(high, c->maximum());
            }
            if (!source->part().whole) {
                // A part's own range is not the shape's: where the shape's core lies off the
                // photograph, the part alone would be stretched further.
                std::unique_ptr<CShapeRegion> whole;
                {
                    // The shape is copied under the lock, so that its range can be worked out
                    // without holding it.
                    QMutexLocker lock(&m_lock);
                    if (m_shape)
                        whole.reset(m_shape->createMipShape(0));
                }
                regionWholeRange(whole.get(), is16Bit(), low, high);
            }
            // The upper end lies 5 percent below the highest value and is cut to a whole number:
            // 1001 gives 950.
            const int limit = int(high * 0.95);
            for (const AssetPtr<CBlurColAsset>& c : m_columns) {
                c->scaleToRange(low, limit);
                // The columns run a second time for the stretch, and kStretch waits for them.
                dispatch(c.get());
            }
            int expected = kVertical;
            m_stage.compare_exchange_strong(expected, kStretch);
            break;
        }
        case kStretch: {
            for (const AssetPtr<CBlurColAsset>& c : m_columns)
                if (!waitOn(c.get(), users, blocked))
                    return blocked;
            int expected = kStretch;
            m_stage.compare_exchange_strong(expected, kFinish);
            break;
        }
        case kFinish: {
            for (int i = 0; i < tileCount(); ++i)
                if (BaseTileAsset* t = tileAt(i))
                    t->setValid(true);
            dropPasses();
            {
                // A region change meanwhile sent the stage back: the image stays invalid.
                QMutexLocker lock(&m_lock);
                int expected = kFinish;
                // updateRegion clears m_valid and resets the stage under this same lock, so its
                // change cannot fall between the exchange and the store.
                if (m_stage.compare_exchange_strong(expected, kComplete))
                    m_valid.store(true);
            }
            if (m_stage.load() != kComplete)
                break;
            m_workHold.clear();
            touch();
            return finishRun(0);
        }
        default:
            // Reached when the mask is already complete: there is nothing to render, and the run
            // just reports success.
            touch();
            return finishRun(0);
        }
    }
}

TMReturnStatus CRegionAlphaImgAsset::runTile(BaseTileAsset* const& tile)
{
    return runRenderedImageTile(this, tile, "CRegionAlphaImgAsset::runTile()");
}

void CRegionAlphaImgAsset::updateRegion(const CShapeRegion* region)
{
    if (!region)
        return;
    auto* r = const_cast<CShapeRegion*>(region);
    QMutexLocker lock(&m_lock);
    if (!m_shape)
        return;
    // Compared before the update below, which would make the two shapes equal. Where the cache
    // does not differ, the finished mask stays valid and only the stored shape is brought up to
    // date.
    if (shapeCacheDiffers(r, m_shape)) {
        m_valid.store(false);
        m_stage.store(kPrepare);
        if (!m_source.isNull())
            m_source->updateRegion(region);
    }
    m_shape->update(*region);
    m_sixteenBit.store(m_shape->getFeatherRadius() > kFeather16Bit);
}

int CRegionAlphaImgAsset::removeUse()
{
    const int left = BTiledImageAsset::removeUse();
    // The tiles are held for as long as somebody uses the mask; the last user to leave lets them
    // go.
    if (left == 0)
        releaseTileHold();
    return left;
}

void CRegionAlphaImgAsset::purge() { releaseTileHold(); }

void CRegionAlphaImgAsset::releaseTileHold() { releaseHeldTiles(m_lock, m_tileHold); }

void CRegionAlphaImgAsset::tilePurged()
{
    // Without one of its tiles the mask is incomplete, so the next run starts again from kPrepare.
    m_valid.store(false);
    m_stage.store(kPrepare);
}

BString shapeRegionCacheID(CShapeRegion* region, const QRect& photograph)
{
    if (!region)
        return BString();
    QString id = region->getCacheID();
    // A part of the whole image depends on where the region lies: a moved region needs its own.
    const RegionImagePart part = regionImagePart(region, photograph);
    // A part at 10, 20 of size 300 by 400 adds "; part 10 20 300 400", while a whole image keeps
    // the plain ID.
    if (!part.whole)
        id += QStringLiteral("; part ") + QString::number(part.rect.x()) + QLatin1Char(' ') +
              QString::number(part.rect.y()) + QLatin1Char(' ') + QString::number(part.rect.width()) +
              QLatin1Char(' ') + QString::number(part.rect.height());
    return BString(id);
}

Asset* makeRegionAlphaImgAsset(CShapeRegion* region, const BaseAssetPtr& source,
                               const AssetPtr<VersionAsset>& version)
{
    if (!region)
        return nullptr;
    // A source of another type becomes null here. The mask is still made, but it is never valid
    // and its run ends with error 1.
    auto* s = dynamic_cast<CRegionSourceImgAsset*>(source.asset());
    return new CRegionAlphaImgAsset(region, AssetPtr<CRegionSourceImgAsset>(s), version, nullptr);
}
