#pragma once
// The feathered alpha of one shape region: its source image's hard mask blurred by a separable
// first-order recursive filter whose strength follows the feather radius, then stretched so that
// the region's core reaches full opacity. 8-bit samples up to a feather of 100, 16-bit above.
// The work runs in parallel: one row pass per tile row, then one column pass per tile column,
// which also stretches; this image only orders the phases. It covers what its source image covers;
// over a part of the whole, the stretch takes the range of the whole shape.

#include "Utilities/Image/BTiledImageAsset.h"

#include <QMutex>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CBlurColAsset;
class CBlurRowAsset;
class CRegionSourceImgAsset;
class CShapeRegion;

class CRegionAlphaImgAsset : public BTiledImageAsset
{
public:
    static constexpr int kTileSize = 256;
    enum Stage { kPrepare = 0, kHorizontal = 1, kVertical = 2, kStretch = 3, kFinish = 4, kComplete = 5 };

    // A reading view of the finished image; it holds the tiles while it lives.
    struct Data {
        int width = 0;
        int height = 0;
        bool sixteenBit = false;
        int columns = 0;
        int x = 0, y = 0; // the image's top-left in the pixels of the whole image
        std::vector<BImage*> tiles; // row-major tile grid
        AutoUser hold;
        // The sample at (x, y) as 0..65535 (8-bit samples times 256); 0 outside the image.
        uint32_t sample16(int x, int y) const;
    };

    CRegionAlphaImgAsset(const CShapeRegion* region, const AssetPtr<CRegionSourceImgAsset>& source,
                         const BaseAssetPtr& parent, Allocator* allocator);
    ~CRegionAlphaImgAsset() override;

    TMReturnStatus run() override;
    int removeUse() override;
    bool valid() override;
    void purge() override;
    bool allocate() override;
    TMReturnStatus runTile(BaseTileAsset* const& tile) override;
    bool associateTile(BaseTileAsset* const& tile) override;
    void tilePurged() override;
    virtual void updateRegion(const CShapeRegion* region);
    virtual AssetPtr<CRegionSourceImgAsset> sourceImage() const;
    virtual CShapeRegion* shape() const;
    virtual bool is16Bit() const;

    // The shape copy's cache string, read under the lock.
    QString cacheString() const;
    int stage() const { return m_stage.load(); }
    // The passes the last computation made.
    int rowPassCount() const { return m_rowPassesMade.load(); }
    int columnPassCount() const { return m_columnPassesMade.load(); }
    // Null until the image is valid.
    std::shared_ptr<const Data> data();

    // The filter's coefficient for a feather radius: (1 - exp(-2.3 / (n + 1))) * 2^S, n = (R + 1) / 2.
    static int featherCoefficient(int radius, bool sixteenBit);

private:
    void dropPasses();

    mutable QMutex m_lock; // the shape copy and the tile hold list
    CShapeRegion* m_shape = nullptr;
    AssetPtr<CRegionSourceImgAsset> m_source;
    QList<AssetPtr<CBlurRowAsset>> m_rows;
    QList<AssetPtr<CBlurColAsset>> m_columns;
    std::atomic<int> m_stage{kPrepare};
    std::atomic<bool> m_sixteenBit{false};
    std::atomic<bool> m_valid{false};
    std::atomic<int> m_rowPassesMade{0}, m_columnPassesMade{0};
    // Released outside the lock: a tile let go can call back into this image.
    std::unique_ptr<AutoUser> m_tileHold{new AutoUser};
    void releaseTileHold();
    AutoUser m_workHold;
};
