// The clone layer step over a gradient: circular clone regions copy from their source offset,
// every region reads the step's input, sources outside the image repeat its edge.
#include "FilterTestSupport.h"

#include "Regions/CircularRegion.h"
#include "Pipe/CloneLayerFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/Settings.h"
#include "Pipe/TileStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

// What the step must make of its input: each enabled soft circle, in id order, blends its
// source (read from the input, clamped to the image) into the result through its ramp.
struct Circle
{
    QPoint centre;
    int r1, r2;
    QPoint offset;
    bool enabled;
};

uint32_t rampAlpha(const Circle& c, int x, int y)
{
    const qint64 dx = x - c.centre.x(), dy = y - c.centre.y();
    const int d = int(std::sqrt(double(float(dx * dx) + float(dy * dy))));
    if (d >= c.r2)
        return 0;
    if (d <= c.r1)
        return 65535;
    return uint32_t(float(c.r2 - d) / float(c.r2 - c.r1) * 65535.0f);
}

Plane3 expectedClone(const Plane3& in, const std::vector<Circle>& circles)
{
    Plane3 out = in;
    for (const Circle& c : circles) {
        if (!c.enabled)
            continue;
        for (int y = 0; y < in.h; ++y)
            for (int x = 0; x < in.w; ++x) {
                const uint32_t a = rampAlpha(c, x, y);
                if (a == 0)
                    continue;
                const int sx = qBound(0, x + c.offset.x(), in.w - 1), sy = qBound(0, y + c.offset.y(), in.h - 1);
                for (int ch = 0; ch < 3; ++ch)
                    out.at(x, y, ch) = uint16_t(((65535u - a) * out.at(x, y, ch) + a * in.at(sx, sy, ch)) >> 16);
            }
    }
    return out;
}

TEST_F(CloneLayer, SoftEdgesBlendThroughTheRampAndDisabledRegionsDoNothing)
{
    const Plane3 src = gradient(600, 360);
    const std::vector<Circle> circles = {
        {QPoint(250, 120), 12, 40, QPoint(70, 30), true},    // across the 256 tile edge, source in the next tile
        {QPoint(280, 130), 5, 30, QPoint(-120, 100), true},  // overlaps the first; reads the input, not its result
        {QPoint(260, 125), 20, 60, QPoint(200, -90), false}, // disabled, over both
        {QPoint(20, 340), 10, 35, QPoint(-60, 40), true},    // source left of and below the image
    };
    int id = 1;
    for (const Circle& c : circles) {
        CircularCloneRegion* r = add(c.centre, c.r1, c.offset, id++);
        r->rad2 = c.r2;
        r->setEnabled(c.enabled);
    }
    const Plane3 want = expectedClone(src, circles);
    // The ramp is visible: a plain copy of the source would differ in the feather.
    int ramp = 0;
    for (int x = 262; x < 290; ++x)
        ramp += rampAlpha(circles[0], x, 120) > 0 && rampAlpha(circles[0], x, 120) < 65535;
    ASSERT_GT(ramp, 20);
    for (int ts : {256, 512}) {
        SCOPED_TRACE(ts);
        const Render r = render(src, 0, ts);
        ASSERT_EQ(r.error, 0);
        int wrong = 0;
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < src.h; ++y)
                for (int x = 0; x < src.w; ++x)
                    if (r.out.at(x, y, c) != want.at(x, y, c) && ++wrong <= 5)
                        ADD_FAILURE() << "at " << x << "," << y << " channel " << c << ": " << r.out.at(x, y, c)
                                      << ", want " << want.at(x, y, c) << " (input " << src.at(x, y, c) << ")";
        EXPECT_EQ(wrong, 0);
    }
}

// A clone circle whose own tile test ignores its enabled flag, so that only the step's choice of
// enabled regions keeps a disabled one out.
class ReachesEveryTile : public CircularCloneRegion
{
public:
    bool alphaInTile(StackTile&, SettingsLayer*, const PipeSettings&) override { return true; }
};

TEST_F(CloneLayer, TheStepItselfLeavesDisabledRegionsOut)
{
    const Plane3 src = gradient(300, 200);
    auto* r = new ReachesEveryTile;
    r->setCompositionMode(ICloneRegion::Clone);
    r->centre = QPoint(100, 100);
    r->rad1 = 10;
    r->rad2 = 30;
    r->setOffset(QPoint(50, 20));
    r->regionid = r->regionpos = 1;
    r->setEnabled(false);
    heal->addRegion(r);
    const Render off = render(src, 0, 256);
    ASSERT_EQ(off.error, 0);
    EXPECT_EQ(off.out.v, src.v);
    r->setEnabled(true);
    const Render on = render(src, 0, 256);
    ASSERT_EQ(on.error, 0);
    EXPECT_EQ(on.out.v, expectedClone(src, {{QPoint(100, 100), 10, 30, QPoint(50, 20), true}}).v);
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
