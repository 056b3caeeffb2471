// The clone layer step over a gradient: circular clone regions copy from their source offset,
// every region reads the step's input, sources outside the image repeat its edge.
#include "FilterTestSupport.h"

#include "Regions/CircularRegion.h"
#include "Pipe/CloneLayerFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/Settings.h"
#include "Pipe/TileStack.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {
class CloneLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureEnvironment();
        addLayer(ps, 0, 0);
        heal = addLayer(ps, Settings::kHealCloneLayerId, 1);
    }
    // A hard-edged circle (full alpha out to `radius`) at full-resolution coordinates.
    CircularCloneRegion* add(QPoint centre, int radius, QPoint offset, int id,
                             ICloneRegion::eCompositionMode mode = ICloneRegion::Clone)
    {
        auto* r = new CircularCloneRegion;
        r->setCompositionMode(mode);
        r->centre = centre;
        r->rad1 = radius;
        r->rad2 = radius;
        r->setOffset(offset);
        r->regionid = id;
        r->regionpos = id;
        heal->addRegion(r);
        return r;
    }
    Render render(const Plane3& src, int mip, int tileSize)
    {
        TileSize::s_width = TileSize::s_height = tileSize;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new CloneLayerFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, mip, true));
        Render r;
        r.out = Plane3(stack->size().width(), stack->size().height());
        if (!pipetest::renderAll(*stack, r.out, &r.error) && r.error == 0)
            r.error = -1;
        return r;
    }
    ProcessingSettings ps;
    SettingsLayer* heal = nullptr;
};

void expectNear(const Plane3& out, QPoint at, const Plane3& src, QPoint from)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out.at(at.x(), at.y(), c), src.at(from.x(), from.y(), c), 1)
            << "at " << at.x() << "," << at.y() << " from " << from.x() << "," << from.y() << " channel " << c;
}

TEST_F(CloneLayer, OffsetAtMipTwoRoundsTheQuarterOffset)
{
    const Plane3 src = gradient(300, 300);
    add(QPoint(600, 600), 120, QPoint(10, -6), 1); // at mip 2: centre (150, 150), radius 30
    for (int ts : {256, 512}) {
        SCOPED_TRACE(ts);
        const Render r = render(src, 2, ts);
        ASSERT_EQ(r.error, 0);
        for (QPoint p : {QPoint(150, 150), QPoint(135, 160), QPoint(170, 140)})
            expectNear(r.out, p, src, p + QPoint(3, -1));
        // Outside the circle the input passes.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(r.out.at(20, 20, c), src.at(20, 20, c));
    }
}

TEST_F(CloneLayer, RegionsReadTheInputAndSourcesClampToTheImage)
{
    const Plane3 src = gradient(600, 400);
    add(QPoint(300, 200), 20, QPoint(60, 0), 1);  // writes around (300, 200) from (360, 200)
    add(QPoint(360, 200), 20, QPoint(-60, 0), 2); // its source is the first region's destination
    add(QPoint(30, 300), 15, QPoint(-100, 50), 3); // source left of the image, x clamps to 0
    const Render a = render(src, 0, 256);
    const Render b = render(src, 0, 512);
    ASSERT_EQ(a.error, 0);
    ASSERT_EQ(b.error, 0);
    EXPECT_EQ(a.out.v, b.out.v);
    expectNear(a.out, QPoint(300, 200), src, QPoint(360, 200));
    expectNear(a.out, QPoint(360, 200), src, QPoint(300, 200));
    expectNear(a.out, QPoint(365, 195), src, QPoint(305, 195));
    expectNear(a.out, QPoint(30, 300), src, QPoint(0, 350));
    expectNear(a.out, QPoint(40, 290), src, QPoint(0, 340));
}

TEST_F(CloneLayer, HealRegionsOnlySkipTheStep)
{
    add(QPoint(100, 100), 20, QPoint(30, 0), 1, ICloneRegion::Heal);
    CloneLayerFilter f;
    const PipeSettings pipe(0, true, QSize(256, 256), 4, AssetPtr<VersionAsset>(), BString("GenericTiff"), nullptr);
    EXPECT_FALSE(f.needsToRun(ps, pipe));
    EXPECT_FALSE(f.isLargeRadius(ps, pipe));
    add(QPoint(100, 100), 20, QPoint(30, 0), 2);
    EXPECT_TRUE(f.needsToRun(ps, pipe));
    heal->setEnabled(false);
    EXPECT_FALSE(f.needsToRun(ps, pipe));

    std::unique_ptr<PipeFilter> made(PipeFilterFactories::createCloneLayerFilter());
    EXPECT_NE(dynamic_cast<CloneLayerFilter*>(made.get()), nullptr);
}
} // namespace
