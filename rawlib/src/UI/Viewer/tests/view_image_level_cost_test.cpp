// The level a view image draws a region from first: the level the zoom asks for when the tiles
// it still has to render cost no more than the limit (a tile of the full level costs one and a
// half), else the next coarser one; the coarsest level, and the level a refinement asks for, are
// drawn whatever they cost.
#include "PhotoCatalogue.h"

#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"
#include "Globals/Globals.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewImage.h"
#include "UI/Viewer/ViewTileList.h"

#include <QApplication>

using namespace photocatalogue;

namespace {

void widgets()
{
    static int argc = 1;
    static char name[] = "rawlib_view_image_level_cost_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    Q_UNUSED(app);
}

class LevelCost : public PhotoCatalogue
{
protected:
    int shots() const override { return 1; }
    void SetUp() override
    {
        widgets();
        PhotoCatalogue::SetUp();
        savedHq = globals->doOnlyShowHighQualityPreviews;
        globals->doOnlyShowHighQualityPreviews = false;
    }
    void TearDown() override
    {
        globals->doOnlyShowHighQualityPreviews = savedHq;
        PhotoCatalogue::TearDown();
    }
    // The catalogue's one photograph, once the catalogue's background work is done and its
    // version is loaded.
    void loadedVersion(AssetPtr<VersionAsset>& v)
    {
        ASSERT_TRUE(waitForBackgroundWork());
        v = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(shot[0].version)));
        ASSERT_FALSE(v.isNull());
        AutoUser user;
        ASSERT_EQ(v->waitBlock(user), 0);
    }
    bool savedHq = false;
};

TEST_F(LevelCost, TheZoomsLevelIsDrawnWhenItsMissingTilesCostNoMoreThanTheLimit)
{
    AssetPtr<VersionAsset> v;
    ASSERT_NO_FATAL_FAILURE(loadedVersion(v));
    // A region within the first tile of every level; nothing of the levels is rendered yet, so
    // each level has that one tile to render.
    const QRect region(8, 8, 32, 32);
    for (int level = 0; level <= 3; ++level) {
        AssetPtr<TileStack> stack = v->tileStack(level, true);
        ASSERT_FALSE(stack.isNull()) << "level " << level;
        ASSERT_GE(stack->tileSize().width(), 64);
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, 48, 48));
        ASSERT_EQ(tiles.size(), 1) << "level " << level;
        ASSERT_FALSE(tiles.first()->valid()) << "level " << level << " is rendered already";
    }

    const struct {
        const char* what;
        double zoom;
        int quality;
        double limit;
        int level;
    } cases[] = {
        {"half size, the tile costs the limit", 0.5, 99, 1.0, 1},
        {"half size, the tile costs more", 0.5, 99, 0.99, 2},
        {"half size, nothing may be rendered", 0.5, 99, 0.0, 2},
        {"full size, its tile costs the limit", 1.0, 99, 1.5, 0},
        {"full size, its tile costs more", 1.0, 99, 1.0, 1},
        {"full size, a refinement asks for it", 1.0, 0, 0.0, 0},
        {"twice full size asks for the full level at once", 2.0, 99, 0.0, 0},
        {"an eighth, the coarsest level", 0.125, 99, 0.0, 3},
        {"a quarter, the tile costs the limit", 0.25, 99, 1.0, 2},
        {"a quarter, the tile costs more", 0.25, 99, 0.5, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* image = new ViewImage;
        image->setVersion(v);
        ASSERT_FALSE(image->previewOnly) << "the photograph's file is there";
        ASSERT_FALSE(image->previewActive);
        image->costLimit = k.limit;
        AssetPtr<ViewFrame>& f = image->assignFrame(region, k.zoom, k.quality, false);
        ASSERT_NE(f->tileList, nullptr);
        EXPECT_FALSE(f->tileList->source.isNull());
        EXPECT_EQ(f->tileList->mip, k.level);
        EXPECT_EQ(f->roi, region);
        delete image;
    }
}

// A frame of the level already set up for the region, not finished yet, is taken again on the
// same rule: while its tiles cost no more than the limit; past it the next coarser level is set up.
TEST_F(LevelCost, AnUnfinishedFrameOfTheLevelIsTakenAgainOnTheSameRule)
{
    AssetPtr<VersionAsset> v;
    ASSERT_NO_FATAL_FAILURE(loadedVersion(v));
    const QRect region(8, 8, 32, 32);
    ASSERT_FALSE(v->tileStack(1, true)->tilesIn(QRect(0, 0, 48, 48)).first()->valid());
    const struct {
        const char* what;
        double limit;
        bool same;
        int level;
    } cases[] = {
        {"its tile costs the limit", 1.0, true, 1},
        {"its tile costs more", 0.99, false, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* image = new ViewImage;
        image->setVersion(v);
        image->costLimit = 1.0;
        ViewFrame* first = image->assignFrame(region, 0.5, 99, false).get();
        ASSERT_EQ(first->tileList->mip, 1);
        ASSERT_FALSE(first->valid());
        image->costLimit = k.limit;
        AssetPtr<ViewFrame>& again = image->assignFrame(region, 0.5, 99, false);
        EXPECT_EQ(again.get() == first, k.same);
        ASSERT_NE(again->tileList, nullptr);
        EXPECT_EQ(again->tileList->mip, k.level);
        delete image;
    }
}

} // namespace
