#pragma once
// The alpha image of one shape region, a child of its version: the region's one-bit source image
// at full size, kept as 256 x 256 tiles of 8-bit samples (16-bit when the feather radius is
// greater than 100). It keeps a full-size copy of the region and is rebuilt when the region's
// cache string changes; the position is not part of it, so moving a region reuses the image.

#include "Asset.h"

#include <QMutex>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CShapeRegion;
class VersionAsset;

class CRegionAlphaImgAsset : public Asset
{
public:
    static constexpr int kTileSize = 256;

    // The samples of one build; readers hold it while they sample.
    struct Data {
        int width = 0;
        int height = 0;
        bool sixteenBit = false;
        int columns = 0;
        std::vector<std::vector<uint8_t>> tiles; // row-major tile grid, row-major samples
        // The sample at (x, y) as 0..65535 (8-bit samples times 256); 0 outside the image.
        uint32_t sample16(int x, int y) const;
    };

    CRegionAlphaImgAsset(CShapeRegion* region, const AssetPtr<VersionAsset>& version);
    ~CRegionAlphaImgAsset() override;

    TMReturnStatus run() override;
    bool valid() override;

    // Takes a fresh copy of the region and marks the image for rebuilding.
    void updateRegion(CShapeRegion* region);
    QString cacheString() const;
    CShapeRegion* shape() const { return m_shape; }
    std::shared_ptr<const Data> data() const;
    // Builds the image now from the copy (what run does).
    void build();

private:
    mutable QMutex m_lock;
    CShapeRegion* m_shape = nullptr;
    QString m_cacheString;
    std::shared_ptr<const Data> m_data;
    bool m_valid = false;
};
