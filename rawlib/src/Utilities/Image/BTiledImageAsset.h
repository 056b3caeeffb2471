#pragma once
// Tiled image assets: an image held as a grid of tile assets, each with its own BImage that
// exists only while the tile is needed. Tiles are computed on demand by the task scheduler,
// cached and purged by their allocator like every other asset. A BTiledImageAsset derives its
// tiles from a source tiled image by nearest-sample scaling of a source rectangle.

#include <QList>
#include <QRect>
#include <cstdint>

#include "Asset/Asset.h"
#include "Utilities/Image/BImage.h"

enum BInterpMethod { BInterpNearest = 0 };

class BaseTiledImageAsset;
class BTiledImageAsset;

// The counted pointer type for image assets, and its typed form.
class ImageAssetPtr : public BaseAssetPtr
{
public:
    ImageAssetPtr() = default;
    ImageAssetPtr(Asset* a) : BaseAssetPtr(a) {}
    ImageAssetPtr(const BaseAssetPtr& o) : BaseAssetPtr(o) {}
};

template <class T>
class ImagePtr : public ImageAssetPtr
{
public:
    ImagePtr() = default;
    ImagePtr(T* a) : ImageAssetPtr(a) {}
    T* get() const { return static_cast<T*>(m_asset); }
    T* operator->() const { return get(); }
};

// Six numbers of the radial distortion polynomial: f(r) = A r^3 + B r^2 + C r + D[plane].
struct warpCoeff {
    double coeffA = 0.0, coeffB = 0.0, coeffC = 0.0;
    double coeffD[3] = {1.0, 1.0, 1.0};
};

class BaseTileAsset : public Asset
{
public:
    BaseTileAsset(BaseTiledImageAsset* tiledImage, Allocator* allocator, int x, int y, int width, int height,
                  int numChannels, int bytesPerChannel, bool planar, int pad);
    ~BaseTileAsset() override;

    TMReturnStatus run() override;
    bool valid() override;
    QString caption() override;
    virtual bool scale(BImage*, QRect&, BInterpMethod) { return true; }
    virtual bool scale(QRect&, BInterpMethod, bool) { return true; }

    void setSrcTileAsset(BaseTileAsset* const& tile);
    void setSrcTileAsset(const QList<BaseTileAsset*>& tiles);
    QList<BaseTileAsset*> sourceTiles();
    void setValid(bool v);

    uint16_t tileX, tileY;
    int width, height, numChannels, bytesPerChannel;
    int planar;
    int paddedWidth, paddedHeight;
    int pad;
    BaseTiledImageAsset* tiledImage;

protected:
    void releaseSources();
    QList<BaseTileAsset*> sources; // one reference held on each
    bool validFlag = false;
};

class BImageTileAsset : public BaseTileAsset
{
public:
    BImageTileAsset(BaseTiledImageAsset* tiledImage, Allocator* allocator, int x, int y, int width, int height,
                    int numChannels, int bytesPerChannel, bool planar, int pad);
    ~BImageTileAsset() override;

    void dequeued() override;
    void purge() override;
    bool scale(BImage* src, QRect& rect, BInterpMethod method) override;
    bool scale(QRect& rect, BInterpMethod method, bool padded) override;
    BImage* image() { return allocImage(); }
    BImage* allocImage();
    bool hasImage();
    void radialWarp(warpCoeff k, float scale, float angle);

private:
    QList<BaseAssetPtr> dependencies;
    BImage* tileImage = nullptr;
    BaseAssetPtr parentHold;
};

class BaseTiledImageAsset : public Asset
{
public:
    explicit BaseTiledImageAsset(BaseAssetPtr parent, Allocator* allocator = nullptr);
    ~BaseTiledImageAsset() override;

    virtual bool newImage(int width, int height, int numChannels, int bytesPerChannel, bool planar, int tileSize,
                          int pad);
    virtual bool allocate();
    virtual bool setSourceImage(const BaseAssetPtr& source);
    virtual bool setSourceImage(const ImageAssetPtr& source);
    virtual bool setSize(int width, int height);
    virtual void setTileSize(int width, int height);
    virtual TMReturnStatus runTile(BaseTileAsset* const& tile);
    virtual bool associateTile(BaseTileAsset* const& tile);

    ImageAssetPtr* getSourceImage() { return sourceImage; }
    BaseTileAsset* tileAt(int i);
    QList<BaseTileAsset*> tilesIn(const QRect& rect);
    int tileCount();
    QList<int> rowStarts();
    void setSourceRect(const QRect& r);
    QRect getSourceRect();

    static Allocator* s_allocator;
    static Allocator* s_tileAllocator;

    int width = 0, height = 0, numChannels = 0, bytesPerChannel = 0;
    int planar = 0;
    int tileWidth = 256, tileHeight = 256;
    int pad = 0;
    QRect sourceRect{0, 0, 0, 0};
    bool validFlag = false;

protected:
    void releaseTiles();
    ImageAssetPtr* sourceImage = nullptr;
    QList<BaseTileAsset*> tiles;
    QList<ChildAssetPtr<BaseTileAsset>*> children;
    int* rowFirstTile = nullptr;
    int rowFirstTileCount = 0;
    unsigned childCountSeen = 0;
    Allocator* tileAllocator;
};

class BTiledImageAsset : public BaseTiledImageAsset
{
public:
    explicit BTiledImageAsset(const BaseAssetPtr& parent, Allocator* allocator = nullptr);

    void singleRefChild(Asset* child) override;
    void effectiveZeroRefs() override;
    bool newImage(int width, int height, int numChannels, int bytesPerChannel, bool planar, int tileSize,
                  int pad) override;
    bool allocate() override;
    TMReturnStatus runTile(BaseTileAsset* const& tile) override;
    bool associateTile(BaseTileAsset* const& tile) override;
    virtual BaseTileAsset* newTile(BaseTiledImageAsset* image, Allocator* allocator, int x, int y, int width,
                                   int height, int numChannels, int bytesPerChannel, bool planar, int pad) const;
    virtual void tilePurged() {}

    // Address of the sample at (x, y), clamped to the image, with the steps to the next pixel,
    // plane and row; `blackness` where no tile exists.
    const void* getPixel(int x, int y, int& pixelStep, int& planeStep, int& rowStep);
    // The tile that holds (x, y) (clamped to the image), or null.
    BImageTileAsset* tileForPixel(int x, int y);

    static const unsigned char blackness[16];
};

class BSimpleImageAsset : public BTiledImageAsset
{
public:
    explicit BSimpleImageAsset(const BaseAssetPtr& parent, Allocator* allocator = nullptr)
        : BTiledImageAsset(parent, allocator)
    {
    }
    TMReturnStatus run() override;
    bool valid() override;
};
