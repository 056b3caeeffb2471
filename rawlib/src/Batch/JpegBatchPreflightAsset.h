#pragma once
// Decodes a JPEG or TIFF master ahead of its batch item: it asks for every source tile of the
// version's full-size stack and holds them while the item renders.

#include "Asset/Asset.h"

#include <QList>
#include <QSize>

class StackTile;
class TileStack;
class VersionAsset;

class JpegBatchPreflightAsset : public Asset
{
public:
    explicit JpegBatchPreflightAsset(AssetPtr<VersionAsset> version);
    ~JpegBatchPreflightAsset() override;

    TMReturnStatus run() override;
    bool valid() override { return m_done; }

    QSize sourceSize() const { return m_sourceSize; }
    int tileCount() const { return m_tiles.size(); }

private:
    AssetPtr<VersionAsset> m_version;
    AssetPtr<TileStack> m_tileStack;
    QList<AssetPtr<StackTile>> m_tiles;
    QSize m_sourceSize{-1, -1};
    bool m_done = false;
};
