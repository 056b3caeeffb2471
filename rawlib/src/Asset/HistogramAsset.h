#pragma once
// The histogram of a version's image as it leaves one step of the main pipe at one mip level;
// automatic levels stretch their tiles by it. Cached by the allocator "Histogram".

#include "Asset/Asset.h"
#include "Asset/HistogramAssetData.h"

#include <QList>
#include <QRect>
#include <QString>

class TileStack;
class VersionAsset;

class HistogramAsset : public Asset
{
public:
    HistogramAsset(AssetPtr<VersionAsset> version, int step, int mipLevel);
    HistogramAsset(AssetPtr<VersionAsset> version, const QString& stepName, int mipLevel);
    ~HistogramAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return m_valid; }

    void setStep(int step);
    void setStep(const QString& stepName);
    void invalidate() { m_valid = false; }
    AssetPtr<VersionAsset> version() const;

    int step() const { return m_step; }
    int mipLevel() const { return m_mipLevel; }
    HistogramAssetData& data() { return m_data; }

    static Allocator* s_allocator;
    // The main pipe's step of a filter name; -1 when the pipe lacks it.
    static int pipeStep(const QString& name);
    static int lastPipeStep();

private:
    void init(AssetPtr<VersionAsset> version, int mipLevel);
    TMReturnStatus complete(int error);

    HistogramAssetData m_data;
    QList<AssetPtr<StackTile>> m_tiles;
    AssetPtr<TileStack> m_stack;
    int m_step = 0;
    int m_mipLevel = 4;
    QRect m_area;
    bool m_valid = false;
};

struct HistogramAllocatorRegistration
{
    static Allocator* createAllocator();
};

// The version's makers of its histogram.
Asset* makeHistogramAsset(const AssetPtr<VersionAsset>& version, int step, int mipLevel);
void invalidateHistogram(Asset* histogram);
