#pragma once
// The hard-edged mask of one shape region, rendered once at full resolution into 256 x 256 tiles
// of one 8-bit channel over the shape's rounded bounding rectangle, or over a part of it fixed
// when the image is made: 255 inside, 0 outside. The input of the region's feathered alpha image.

#include "Asset/RegionImagePart.h"
#include "Utilities/Image/BTiledImageAsset.h"

#include <QMutex>

#include <atomic>
#include <memory>

class CShapeRegion;

class CRegionSourceImgAsset : public BTiledImageAsset
{
public:
    static constexpr int kTileSize = 256;

    CRegionSourceImgAsset(const CShapeRegion* region, const BaseAssetPtr& parent, Allocator* allocator,
                          const RegionImagePart& part = RegionImagePart());
    ~CRegionSourceImgAsset() override;

    TMReturnStatus run() override;
    int removeUse() override;
    bool valid() override;
    void purge() override;
    bool allocate() override;
    TMReturnStatus runTile(BaseTileAsset* const& tile) override;
    void tilePurged() override;
    // Takes the region's state into the shape copy; a changed region makes the image render again.
    virtual void updateRegion(const CShapeRegion* region);
    virtual CShapeRegion* shape() const;
    // The shape copy's cache string, read under the lock.
    QString cacheString() const;
    // The part of the whole image this image holds; its pixel (0, 0) is the part's top-left.
    const RegionImagePart& part() const { return m_part; }

private:
    mutable QMutex m_lock; // the shape copy and the tile hold list
    CShapeRegion* m_shape = nullptr;
    const RegionImagePart m_part;
    // Released outside the lock: a tile let go can call back into this image.
    std::unique_ptr<AutoUser> m_tileHold{new AutoUser};
    void releaseTileHold();
    std::atomic<bool> m_valid{false};
    std::atomic<int> m_generation{0}; // raised by every change that makes a render stale
};
