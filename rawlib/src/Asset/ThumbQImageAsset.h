#pragma once
// A version's thumbnail as an RGB32 QImage for the thumbnail grid: from the thumbnail's JPEG
// stack, or from the live pipe at the smallest mip level whose longer side is at most 512.

#include "Asset/Asset.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <atomic>

class StackTile;
class ThumbQImageAsset;
class TileStack;
class VersionAsset;
class VersionThumbAsset;

// Tells the grid's thumbnail loader that `image` is done (the loader's own code answers it).
void thumbImageComplete(Asset* waiter, ThumbQImageAsset* image);

class ThumbQImageAsset : public Asset
{
public:
    explicit ThumbQImageAsset(const AssetPtr<VersionAsset>& version);
    ~ThumbQImageAsset() override;

    TMReturnStatus run() override;
    void dequeued() override;
    bool valid() override { return m_valid.load(); }

    // Set by the loader waiting for this image; it hears of it once.
    void setWaiter(const BaseAssetPtr& waiter);
    QImage image();
    QRect region() const { return m_region; }

    // The mip level of a live-pipe thumbnail of a full-size image of `size`.
    static int liveMipLevel(const QSize& size);

private:
    void notifyWaiter();
    void releaseTiles();
    TMReturnStatus finishWith(int error);

    AssetPtr<VersionAsset> m_version;
    BaseAssetPtr m_thumbnail;
    std::atomic<bool> m_valid{false};
    QImage m_image;
    AssetPtr<TileStack> m_stack;
    QList<AssetPtr<StackTile>> m_tiles;
    QRect m_region;
    // Runs in a row woken by a tile's "ask again" code (a tile released in the moment before this
    // asset's wait lent it priority); past a few it is taken as the tile's failure.
    int m_askedAgain = 0;
    BaseAssetPtr m_waiter;
};
