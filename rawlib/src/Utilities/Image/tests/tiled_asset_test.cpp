/*
 * Checks tiled 16-bit images: how they split into a grid, how derived tiles are filled from a
 * source image, and how pixels are fetched and warped. The source writes a linear ramp of its
 * image coordinates into its tiles, so a test can compute the value expected at a place, and a
 * shift or a mixed-up plane shows in the difference. A derived image gets its source first, then
 * the source rectangle, then its own size through newImage; waitBlock on one of its tiles also
 * brings in the source tiles it needs.
 */
#include <gtest/gtest.h>

#include "Utilities/Image/BTiledImageAsset.h"


#include "Asset/MemoryManager.h"
#include "Tasks/ResourceManager.h"

#include <new>

namespace {
void ensureWorkers()
{
    // Later tests find the pools in place and skip this, so the object is constructed once in its
    // static storage.
    if (!ResourceManager::cpu()) {
        qputenv("CORES", "4");
        // The scheduler's workers live until the process ends and keep reading their pools, so the
        // pools are never destroyed: at exit, a worker finishing its last task would read freed ones.
        alignas(ResourceManager) static unsigned char pools[sizeof(ResourceManager)];
        new (pools) ResourceManager(0, 2);
        qunsetenv("CORES");
    }
    MemoryManager::instance();
}

// Steps by 7 per column, 131 per row and 1000 per plane from 5000: (10, 100, 0) gives 18170. For
// images up to 600 x 300 with a border of 4 the values run from 4448 to 50914, so nothing wraps
// and the ramp stays linear, which the half-sample checks rely on.
uint16_t pattern(int x, int y, int c) { return uint16_t((x * 7 + y * 131 + c * 1000 + 5000) & 0xFFFF); }

// The row offset counts bytes, the rest 16-bit words. A negative x or y, or one past the tile's
// size, reaches into the border, so the image must have padding there.
uint16_t& at(BImage* img, int x, int y, int c)
{
    return reinterpret_cast<uint16_t*>(img->rowTable[0] + ptrdiff_t(y) * img->rowBytes)[x * img->nextPixel16 + c * img->planeWords()];
}

// A source whose tiles fill themselves with a pattern of their image coordinates.
class PatternImage : public BTiledImageAsset
{
public:
    PatternImage() : BTiledImageAsset(BaseAssetPtr()) {}
    TMReturnStatus run() override
    {
        QMutexLocker lock(dataLock());
        validFlag = true;
        lock.unlock();
        return finishRun(0);
    }
    bool valid() override
    {
        QMutexLocker lock(dataLock());
        return validFlag;
    }
    // Fills the border too, from coordinates relative to the tile: in the tile at (256, 256),
    // pixel (-4, -4) holds the pattern of (252, 252), the same value the neighbouring tile has
    // there.
    TMReturnStatus runTile(BaseTileAsset* const& t) override
    {
        auto* tile = static_cast<BImageTileAsset*>(t);
        BImage* img = tile->image();
        for (int y = -tile->pad; y < tile->height + tile->pad; ++y)
            for (int x = -tile->pad; x < tile->width + tile->pad; ++x)
                for (int c = 0; c < 3; ++c)
                    at(img, x, y, c) = pattern(tile->tileX + x, tile->tileY + y, c);
        ++tileRuns;
        tile->setValid(true);
        return tile->finishRun(0);
    }
    std::atomic<int> tileRuns{0};
};

// Leaves runTile to BTiledImageAsset, so its tiles are made from the source image and rectangle it
// was given.
class DerivedImage : public BTiledImageAsset
{
public:
    DerivedImage() : BTiledImageAsset(BaseAssetPtr()) {}
    TMReturnStatus run() override { return finishRun(0); }
    bool valid() override { return true; }
};

class TiledImages : public ::testing::Test {
protected:
    void SetUp() override { ensureWorkers(); }
};
} // namespace

TEST_F(TiledImages, GridOfTiles)
{
    AssetPtr<PatternImage> img(new PatternImage());
    ASSERT_TRUE(img->newImage(600, 300, 3, 2, true, 256, 4));
    ASSERT_EQ(img->tileCount(), 6);
    // 600 splits into 256 + 256 + 88 and 300 into 256 + 44. Tiles are numbered row by row, so the
    // second row starts at index 3.
    const int widths[] = {256, 256, 88, 256, 256, 88}, heights[] = {256, 256, 256, 44, 44, 44};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(img->tileAt(i)->width, widths[i]);
        EXPECT_EQ(img->tileAt(i)->height, heights[i]);
    }
    EXPECT_EQ(img->rowStarts(), QList<int>({0, 3}));
    EXPECT_EQ(img->tileAt(6), nullptr);
    // QRect's corner points are inclusive: columns 300 to 520 touch the tiles starting at 256 and
    // 512, and rows 0 to 10 stay in the first grid row.
    const auto in = img->tilesIn(QRect(QPoint(300, 0), QPoint(520, 10)));
    ASSERT_EQ(in.size(), 2);
    EXPECT_EQ(in[0], img->tileAt(1));
    EXPECT_EQ(in[1], img->tileAt(2));
    // A rectangle partly outside the image still finds the tile it overlaps. On an empty list
    // value(0) yields null, so a miss fails the check instead of indexing out of range.
    EXPECT_EQ(img->tilesIn(QRect(QPoint(-50, -50), QPoint(10, 10))).value(0), img->tileAt(0));
    EXPECT_TRUE(img->tilesIn(QRect(QPoint(0, 600), QPoint(10, 700))).isEmpty()); // below the last grid row
    EXPECT_FALSE(img->setSize(10, 10));
    EXPECT_EQ(img->tileAt(0)->caption().contains("tile @ 0, 0"), true);
}

TEST_F(TiledImages, SmallTilesGetFullSizedImages)
{
    AssetPtr<PatternImage> img(new PatternImage());
    img->newImage(600, 300, 3, 2, true, 256, 4);
    auto* tile = static_cast<BImageTileAsset*>(img->tileAt(5));
    BImage* b = tile->image();
    EXPECT_EQ(b->width, 256);
    EXPECT_EQ(b->height, 256);
    EXPECT_EQ(b->padWidth, 4);
}

TEST_F(TiledImages, SameSizeTilesCopyTheirSource)
{
    AssetPtr<PatternImage> src(new PatternImage());
    src->newImage(600, 300, 3, 2, true, 256, 4);
    AssetPtr<DerivedImage> dst(new DerivedImage());
    EXPECT_FALSE(dst->setSourceImage(ImageAssetPtr()));
    ASSERT_TRUE(dst->setSourceImage(ImageAssetPtr(src.get())));
    dst->setSourceRect(QRect(QPoint(0, 0), QPoint(599, 299)));
    ASSERT_TRUE(dst->newImage(600, 300, 3, 2, true, 256, 4));
    EXPECT_FALSE(dst->setSourceImage(ImageAssetPtr())); // keeps the previous source
    EXPECT_EQ(dst->getSourceImage()->asset(), src.get());
    auto* tile = static_cast<BImageTileAsset*>(dst->tileAt(4));
    // At equal size and position one source tile is enough: its own border of 4 already holds what
    // the derived tile's border needs.
    ASSERT_EQ(tile->sourceTiles().size(), 1);
    EXPECT_EQ(tile->sourceTiles()[0], src->tileAt(4));
    AutoUser u;
    ASSERT_EQ(tile->waitBlock(u), 0);
    EXPECT_TRUE(tile->valid());
    BImage* b = tile->image();
    for (int y = -4; y < 48; y += 5)
        for (int x = -4; x < 260; x += 7)
            ASSERT_EQ(at(b, x, y, 1), pattern(256 + x, 256 + y, 1)) << x << "," << y;

    // Drops both the validity and the pixels, so the next waitBlock must build the tile anew; the
    // unchanged run count then shows that this did not rerun the source tile.
    tile->purge();
    EXPECT_FALSE(tile->valid());
    EXPECT_FALSE(tile->hasImage());
    const int before = src->tileRuns.load();
    AutoUser u2;
    ASSERT_EQ(tile->waitBlock(u2), 0);
    EXPECT_EQ(at(tile->image(), 3, 3, 2), pattern(259, 259, 2));
    EXPECT_EQ(src->tileRuns.load(), before); // the source tile was still valid
}

TEST_F(TiledImages, HalfSizeTilesSampleEverySecondPixel)
{
    AssetPtr<PatternImage> src(new PatternImage());
    src->newImage(600, 300, 3, 2, true, 256, 4);
    AssetPtr<DerivedImage> dst(new DerivedImage());
    dst->setSourceImage(ImageAssetPtr(src.get()));
    dst->setSourceRect(QRect(QPoint(0, 0), QPoint(599, 299)));
    dst->newImage(300, 150, 3, 2, true, 256, 4);
    auto* tile = static_cast<BImageTileAsset*>(dst->tileAt(0));
    // Tile 0 is 256 x 150 pixels, which is 512 x 300 in the source: two columns by two rows.
    EXPECT_EQ(tile->sourceTiles().size(), 4); // the source tiles under twice its size
    AutoUser u;
    ASSERT_EQ(tile->waitBlock(u), 0);
    BImage* b = tile->image();
    // Reduction picks one source pixel and does not average: the mean of a 2 x 2 block would be 69
    // higher on this ramp.
    for (int y = 0; y < 150; y += 9)
        for (int x = 0; x < 256; x += 11)
            ASSERT_EQ(at(b, x, y, 0), pattern(2 * x, 2 * y, 0)) << x << "," << y;
    // The next tile's left border comes from the source tiles its neighbour already made.
    auto* right = static_cast<BImageTileAsset*>(dst->tileAt(1));
    AutoUser u2;
    ASSERT_EQ(right->waitBlock(u2), 0);
    EXPECT_EQ(at(right->image(), -2, 3, 0), pattern(2 * (256 - 2), 6, 0));
    EXPECT_EQ(at(right->image(), 20, 3, 1), pattern(2 * (256 + 20), 6, 1));
}

TEST_F(TiledImages, GetPixelClampsAndFallsBackToBlackness)
{
    AssetPtr<PatternImage> img(new PatternImage());
    img->newImage(600, 300, 3, 2, true, 256, 4);
    for (int i = 0; i < img->tileCount(); ++i) {
        AutoUser u;
        ASSERT_EQ(img->tileAt(i)->waitBlock(u), 0);
    }
    int ps = 0, pls = 0, rs = 0;
    // Coordinates outside the image are pulled to the nearest edge, here (0, 0). The references
    // receive steps in 16-bit words; pls leads from one plane to the next.
    const uint16_t* p = static_cast<const uint16_t*>(img->getPixel(-5, -9, ps, pls, rs));
    EXPECT_EQ(p[0], pattern(0, 0, 0));
    EXPECT_EQ(p[pls], pattern(0, 0, 1));
    p = static_cast<const uint16_t*>(img->getPixel(599, 299, ps, pls, rs));
    EXPECT_EQ(p[2 * pls], pattern(599, 299, 2));
    EXPECT_EQ(ps, 1);

    AssetPtr<DerivedImage> empty(new DerivedImage());
    const void* b = empty->getPixel(3, 3, ps, pls, rs);
    EXPECT_EQ(b, BTiledImageAsset::blackness);
    EXPECT_EQ(pls, 1);
    EXPECT_EQ(static_cast<const uint16_t*>(b)[0], 65280);
}

TEST_F(TiledImages, SimpleImageCoversItsSource)
{
    AssetPtr<PatternImage> src(new PatternImage());
    src->newImage(300, 200, 3, 2, true, 256, 4);
    AssetPtr<BSimpleImageAsset> simple(new BSimpleImageAsset(BaseAssetPtr()));
    AutoUser none;
    EXPECT_EQ(simple->waitBlock(none), 1); // no source
    simple->setSourceImage(ImageAssetPtr(src.get()));
    AutoUser u;
    // With a source set, this wait lays out the grid and takes the whole source as its rectangle,
    // without newImage or setSourceRect being called on it: 300 x 200 gives tiles 256 and 44 wide.
    ASSERT_EQ(simple->waitBlock(u), 0);
    EXPECT_EQ(simple->tileCount(), 2);
    EXPECT_EQ(simple->getSourceRect(), QRect(QPoint(0, 0), QPoint(299, 199)));
    AutoUser u2;
    auto* tile = static_cast<BImageTileAsset*>(simple->tileAt(1));
    ASSERT_EQ(tile->waitBlock(u2), 0);
    EXPECT_EQ(at(tile->image(), 5, 7, 2), pattern(261, 7, 2));
}

TEST_F(TiledImages, RadialWarpIdentityAndRotation)
{
    AssetPtr<PatternImage> src(new PatternImage());
    src->newImage(200, 200, 3, 2, true, 256, 4);
    AssetPtr<DerivedImage> dst(new DerivedImage());
    dst->setSourceImage(ImageAssetPtr(src.get()));
    dst->setSourceRect(QRect(QPoint(0, 0), QPoint(199, 199)));
    dst->newImage(200, 200, 3, 2, true, 256, 4);
    auto* tile = static_cast<BImageTileAsset*>(dst->tileAt(0));
    AutoUser u;
    ASSERT_EQ(tile->waitBlock(u), 0);
    BImage* b = tile->image();
    // The pattern gives 6380 here, so a surviving 77 shows that the pixel was not rewritten.
    at(b, 10, 10, 0) = 77;
    tile->radialWarp(warpCoeff(), 2.0f, 0.0f); // identity: untouched whatever the scale
    EXPECT_EQ(at(b, 10, 10, 0), 77);

    // The warp samples the source and not the tile's present pixels, so the source tiles are made
    // valid first. For the same reason the successive warps below do not add up.
    for (int i = 0; i < src->tileCount(); ++i) {
        AutoUser s;
        ASSERT_EQ(src->tileAt(i)->waitBlock(s), 0);
    }
    tile->radialWarp(warpCoeff(), 1.0f, 0.05f);
    // The centre stays (apart from the half-sample shift: +3.5 and +65.5 on the ramp).
    EXPECT_EQ(at(b, 100, 100, 0), pattern(100, 100, 0) + 69);
    EXPECT_NE(at(b, 10, 100, 0), pattern(10, 100, 0));   // away from it things move
    // A sample outside the source yields 4096, which lies below 4448, the ramp's lowest value, and
    // so cannot be mistaken for a source pixel.
    EXPECT_EQ(at(b, -4, -4, 1), 4096);                   // corners fall outside the source

    warpCoeff lateral;
    lateral.coeffD[0] = 1.01;
    lateral.coeffD[2] = 0.99;
    tile->radialWarp(lateral, 1.0f, 0.0f);
    // Plane 1 keeps its position apart from the half-sample shift (half a step right and
    // down: +3 and +65 on the ramp); plane 0 samples 1% farther from the centre.
    EXPECT_EQ(at(b, 150, 100, 1), pattern(150, 100, 1) + 3 + 65 + 1);
    // Column 150 lies 50 right of the centre. Plane 0 reads at 50 * 1.01 = 50.5, which the half
    // step turns into column 151 exactly; plane 2 reads at 49.5, which it brings back to 150. What
    // remains is the vertical half step of 65.5, cut to 65.
    EXPECT_EQ(at(b, 150, 100, 0), pattern(151, 100, 0) + 65);
    EXPECT_EQ(at(b, 150, 100, 2), pattern(150, 100, 2) + 65);
    warpCoeff far;
    far.coeffA = 5.0; // beyond rMax everything leaves the source
    tile->radialWarp(far, 1.0f, 0.0f);
    EXPECT_EQ(at(b, 0, 0, 0), 4096);
}

TEST_F(TiledImages, OneToOneCropIsShiftedNotCopied)
{
    AssetPtr<PatternImage> src(new PatternImage());
    src->newImage(600, 300, 3, 2, true, 256, 4);
    AssetPtr<DerivedImage> dst(new DerivedImage());
    dst->setSourceImage(ImageAssetPtr(src.get()));
    dst->setSourceRect(QRect(QPoint(100, 50), QPoint(399, 249))); // 300 x 200 at full scale
    ASSERT_TRUE(dst->newImage(300, 200, 3, 2, true, 256, 4));
    // With its border, tile 0 reads source columns 96 to 359 and so spans two source tiles, while
    // tile 1 stays within the second. The border holds real source pixels from outside the crop,
    // not repeated edges.
    for (int i : {0, 1}) {
        auto* tile = static_cast<BImageTileAsset*>(dst->tileAt(i));
        AutoUser u;
        ASSERT_EQ(tile->waitBlock(u), 0) << "tile " << i;
        BImage* b = tile->image();
        for (int y = -4; y < tile->height + 4; y += 3)
            for (int x = -4; x < tile->width + 4; x += 5)
                ASSERT_EQ(at(b, x, y, 2), pattern(100 + tile->tileX + x, 50 + y, 2)) << "tile " << i << " at " << x << "," << y;
    }
}

TEST_F(TiledImages, EnlargedCropOfOneSourceTileWaitsForThatTile)
{
    AssetPtr<PatternImage> src(new PatternImage());
    src->newImage(600, 300, 3, 2, true, 256, 4);
    AssetPtr<DerivedImage> dst(new DerivedImage());
    dst->setSourceImage(ImageAssetPtr(src.get()));
    dst->setSourceRect(QRect(QPoint(0, 0), QPoint(99, 49))); // inside source tile 0, enlarged six times
    ASSERT_TRUE(dst->newImage(600, 300, 3, 2, true, 256, 4));
    auto* tile = static_cast<BImageTileAsset*>(dst->tileAt(1));
    // Tile 1 shows columns 256 to 511, which are columns 42 to 85 of the source, so the source
    // tile with the same index is not involved.
    ASSERT_EQ(tile->sourceTiles().size(), 1);
    EXPECT_EQ(tile->sourceTiles()[0], src->tileAt(0)) << "the only source tile under the crop";
    AutoUser u;
    ASSERT_EQ(tile->waitBlock(u), 0);
    BImage* b = tile->image();
    // At x = 13, y = 17 the value is that of source pixel (44, 3): 269 / 6 and 21 / 6, both cut to
    // whole numbers.
    for (int y = 0; y < 256; y += 17)
        for (int x = 0; x < 256; x += 13) {
            if ((256 + x) % 6 == 0 || (y + 4) % 6 == 0)
                continue; // whole steps sit on the rounding of the float ratio
            // The padded rectangle starts at trunc(-4 / 6) = 0 above and at 42 on the left.
            ASSERT_EQ(at(b, x, y, 0), pattern((256 + x) / 6, (y + 4) / 6, 0)) << x << "," << y;
        }
}
