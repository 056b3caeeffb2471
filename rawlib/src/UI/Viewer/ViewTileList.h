#pragma once
// The grid of 256-pixel view tiles for one frame specification, with the geometry that maps
// its pixels to the pipeline stack they are computed from. Tiles are handed out from a
// process-wide pool and shared by every frame that grabs them.

#include "Asset/Asset.h"
#include "UI/Viewer/ViewFrameKey.h"

#include <QMap>
#include <QMutex>
#include <QSize>
#include <QStack>
#include <QTransform>

class TileStack;
class ViewTile;

class ViewTileList
{
public:
    explicit ViewTileList(TMRequestor& parent);
    // All tiles must have been returned.
    ~ViewTileList();
    ViewTileList(const ViewTileList&) = delete;
    ViewTileList& operator=(const ViewTileList&) = delete;

    void setSpec(const ViewFrameSpec& spec);
    ViewFrameSpec spec() const;
    void setSrcImage(const AssetPtr<TileStack>& source);
    void setOutputSize(QSize size, double scale, int orientation);
    void updateQualityAndScale(int quality, double scale);
    void updateAssociationTransform();

    ViewTile* grabTile(int index);
    void returnTile(int index);
    void tryStopTiles(QList<ViewTile*>& tiles);
    bool inUse() const;

    // Tiles idle in the pool, and tiles ever made (for leak checks).
    static int poolSize();
    static int tilesMade();

    TMRequestor* parentRequestor;
    TMRequestor ownRequestor;
    int mip = 0;
    int orientation = 0;
    double zoom = 1.0;
    unsigned rev = 0;
    int quality = 0;
    bool unity = false;
    AssetPtr<TileStack> source;
    QSize outputSize{-1, -1};
    double scale = 1.0;
    int rotation = 0;
    int columns = 0;
    int rows = 0;
    int tileSize = 0;
    QTransform transform;
    QMap<int, ViewTile*> tileMap;
    mutable QMutex lock;

    static QStack<ViewTile*>* s_pool;
    static QMutex s_poolLock;
};
