// The healing renderer over a small pipe: the heal step's tiles come from one whole-image render
// with 101 passes over the touched cells; untouched cells only pass through; no heal/clone layer
// hands every tile back.
#include "FilterTestSupport.h"

#include "CircularRegion.h"
#include "HealRendererFilter.h"
#include "HealTileAsset.h"
#include "HealingRenderer.h"
#include "PipeFilterFactories.h"
#include "Settings.h"
#include "TileStack.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace filtertest;

namespace {
class Healing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        addLayer(ps, 0, 0);
    }
    SettingsLayer* addHeal(QPoint centre)
    {
        SettingsLayer* heal = addLayer(ps, Settings::kHealCloneLayerId, 1);
        auto* r = new CircularCloneRegion;
        r->setCompositionMode(ICloneRegion::Heal);
        r->centre = centre;
        r->rad1 = 20;
        r->rad2 = 30;
        r->regionid = r->regionpos = 0;
        heal->addRegion(r);
        return heal;
    }
    AssetPtr<TileStack> makeStack(const Plane3& src)
    {
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = new ImagePipeline; // outlives the stack's tiles
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new HealRendererFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        renderer = new HealingRenderer(stack);
        stack->addChildAsset(QStringLiteral("HealingRenderer"), BaseAssetPtr(renderer));
        return stack;
    }
    ProcessingSettings ps;
    HealingRenderer* renderer = nullptr;
};

TEST_F(Healing, TouchedAndUntouchedTilesComeBackUnchanged)
{
    const Plane3 src = gradient(600, 400);
    addHeal(QPoint(100, 100));
    AssetPtr<TileStack> stack = makeStack(src);
    Plane3 out(600, 400);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    EXPECT_EQ(out.v, src.v);
    EXPECT_EQ(renderer->iteration, HealingRenderer::kLastIteration + 1);
    // After the render the heal tiles are gone.
    EXPECT_TRUE(renderer->tileAtXY(10, 10).isNull());
}

TEST_F(Healing, RegionsTouchingNoTileRunNoPass)
{
    const Plane3 src = gradient(300, 200);
    addHeal(QPoint(5000, 5000));
    AssetPtr<TileStack> stack = makeStack(src);
    Plane3 out(300, 200);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    EXPECT_EQ(out.v, src.v);
    EXPECT_EQ(renderer->iteration, HealingRenderer::kLastIteration + 1); // passes over no tile
}

TEST_F(Healing, NoHealLayerHandsEveryTileBack)
{
    const Plane3 src = gradient(600, 300);
    AssetPtr<TileStack> stack = makeStack(src);
    ASSERT_GE(renderer->step(), 1);
    QList<AssetPtr<StackTile>> cached;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            cached.append(stack->getCachedBuffer(renderer->step(), col, row));
            renderer->queueTile(col, row);
        }
    for (int i = 0; i < 500 && (renderer->isActive() || renderer->queuedCount() > 0); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(renderer->isActive());
    // Every tile handed back, marked rendered for the render's revision with no error.
    for (const AssetPtr<StackTile>& t : cached) {
        EXPECT_FALSE(renderer->isQueued(t->column(), t->row()));
        EXPECT_EQ(t->renderedRevision(), stack->revision());
        EXPECT_EQ(t->waitList()->error(), 0);
    }
    EXPECT_EQ(renderer->state, HealingRenderer::kStart);
    EXPECT_EQ(renderer->queuedCount(), 0);
}

TEST_F(Healing, FilterRunsOnlyForHealRegions)
{
    HealRendererFilter f;
    const PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"), nullptr);
    EXPECT_FALSE(f.needsToRun(ps, pipe));
    addHeal(QPoint(10, 10));
    EXPECT_TRUE(f.needsToRun(ps, pipe));
    EXPECT_TRUE(f.isLargeRadius(ps, pipe));
    std::unique_ptr<PipeFilter> made(PipeFilterFactories::createHealRendererFilter());
    EXPECT_EQ(made->name(), "HealRendererFilter");
}
} // namespace
