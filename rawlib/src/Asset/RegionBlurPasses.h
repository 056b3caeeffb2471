#pragma once
// The two passes of a region alpha image's recursive blur: a row pass filters one tile row of the
// source mask horizontally into the alpha tiles, a column pass filters one tile column of the
// alpha tiles vertically, reports the range it wrote and, when asked, stretches its column.

#include "Asset/Asset.h"
#include "Utilities/Image/BTiledImageAsset.h"

#include <QList>

#include <atomic>
#include <climits>

class BaseTileAsset;
class CRegionAlphaImgAsset;

class CBlurRowAsset : public Asset
{
public:
    CBlurRowAsset(int row, AssetPtr<CRegionAlphaImgAsset> alpha, Allocator* allocator);
    ~CBlurRowAsset() override;
    TMReturnStatus run() override;
    bool valid() override { return m_valid.load(); }
    QString caption() override { return QStringLiteral("CBlurRowAsset"); }

private:
    void horizontalPass();

    AssetPtr<CRegionAlphaImgAsset> m_alpha;
    const int m_row;
    QList<BaseTileAsset*> m_sourceTiles;
    int m_stage = 0;
    std::atomic<bool> m_valid{false};
};

class CBlurColAsset : public Asset
{
public:
    CBlurColAsset(int column, ImagePtr<CRegionAlphaImgAsset> alpha, Allocator* allocator);
    ~CBlurColAsset() override;
    TMReturnStatus run() override;
    bool valid() override { return m_valid.load(); }
    QString caption() override { return QStringLiteral("CBlurColAsset"); }

    // The next run stretches the column so that `low` becomes 0 and `high` the full value.
    void scaleToRange(int low, int high);
    int minimum() const { return m_min.load(); }
    int maximum() const { return m_max.load(); }

    // One sample of the stretch: (v - low) * scale >> 15, held to `full`; scale is
    // full / (limit - low) * 32768 + 0.5 truncated.
    static int stretchScale(int low, int limit, int full);
    static int stretched(int v, int low, int scale, int full);

private:
    void verticalPass();
    void stretch();

    ImagePtr<CRegionAlphaImgAsset> m_alpha;
    const int m_column;
    QList<BaseTileAsset*> m_tiles;
    std::atomic<int> m_stage{0};
    std::atomic<bool> m_valid{false};
    std::atomic<int> m_min{INT_MAX};
    std::atomic<int> m_max{INT_MIN};
};
