// The healing renderer over a small pipe: the heal step's tiles come from one whole-image render
// with 101 passes over the touched cells; untouched cells only pass through; no heal/clone layer
// hands every tile back.
#include "FilterTestSupport.h"

#include "Regions/CircularRegion.h"
#include "Pipe/HealRendererFilter.h"
#include "Asset/HealTileAsset.h"
#include "Pipe/HealingRenderer.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/Settings.h"
#include "Pipe/TileStack.h"
#include "Utilities/BError.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace filtertest;

namespace {
class Healing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pipetest::ensurePipeEnvironment(8); // eight workers, also under the thread sanitizer
        ensureEnvironment();
        addLayer(ps, 0, 0);
    }
    void TearDown() override { HealingRenderer::s_passStarting = nullptr; }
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
    AssetPtr<TileStack> makeStack(const Plane3& src, bool withRenderer = true)
    {
        TileSize::s_width = TileSize::s_height = 256;
        auto* pipe = pipetest::newKeptPipe();
        pipe->addFilter(new PlaneSource(src), ImagePipeline::Last);
        pipe->addFilter(new HealRendererFilter, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<VersionAsset> version(new TestVersion("GenericTiff", &ps, nullptr));
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        if (!withRenderer)
            return stack;
        renderer = new HealingRenderer(stack);
        stack->addChildAsset(QStringLiteral("HealingRenderer"), BaseAssetPtr(renderer));
        return stack;
    }
    ProcessingSettings ps;
    HealingRenderer* renderer = nullptr;
};

// Outside the region's outer radius nothing moves; at its centre the heal changed the pixel.
void expectHealedOnlyInside(const Plane3& src, const Plane3& out, QPoint centre, int radius)
{
    int changedOutside = 0;
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x) {
                const int dx = x - centre.x(), dy = y - centre.y();
                if (dx * dx + dy * dy >= radius * radius && out.at(x, y, c) != src.at(x, y, c))
                    ++changedOutside;
            }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_NE(out.at(centre.x(), centre.y(), 0), src.at(centre.x(), centre.y(), 0));
}

TEST_F(Healing, TouchedTilesHealInsideTheRegionOnly)
{
    const Plane3 src = gradient(600, 400);
    addHeal(QPoint(100, 100));
    AssetPtr<TileStack> stack = makeStack(src);
    Plane3 out(600, 400);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    expectHealedOnlyInside(src, out, QPoint(100, 100), 30);
    EXPECT_EQ(renderer->iteration, HealingRenderer::kLastIteration + 1);
    // After the render the heal tiles are gone (their last user may let go on a worker just after).
    while (!renderer->tileAtXY(10, 10).isNull())
        QThread::msleep(1);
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
    EXPECT_EQ(renderer->passRuns(), 0); // no heal tile ran a pass
}

QStringList& logged()
{
    static QStringList s_lines;
    return s_lines;
}
QMutex& loggedLock()
{
    static QMutex s_lock;
    return s_lock;
}
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&loggedLock());
    logged().append(text);
}

// What the pass hook saw.
struct PassWatch
{
    AssetPtr<TileStack> stack;
    std::atomic<int> passesAt50{0};
    std::atomic<bool> changed{false};
    std::atomic<bool> insideFound{false}, insidePassThrough{false}, outsideNull{false}, leftNull{false};
    int revisionBefore = 0;
};
PassWatch* g_watch = nullptr;

void onPass(HealingRenderer* r, int iteration)
{
    if (iteration != 50)
        return;
    ++g_watch->passesAt50;
    // During the passes the renderer finds heal tiles by pixel, and nothing off the grid.
    const AssetPtr<HealTileAsset> far = r->tileAtXY(500, 350); // a cell no region touches
    g_watch->insideFound = !far.isNull();
    g_watch->insidePassThrough = !far.isNull() && far->isPassThrough();
    g_watch->outsideNull = r->tileAtXY(800, 10).isNull();
    g_watch->leftNull = r->tileAtXY(-300, 10).isNull();
    if (!g_watch->changed.exchange(true)) {
        g_watch->revisionBefore = g_watch->stack->revision();
        g_watch->stack->versionSettingsChanged(0);
    }
}

TEST_F(Healing, ASettingsChangeDuringThePassesAbortsAndTheNextRequestRendersTheNewRevision)
{
    const Plane3 src = gradient(600, 400);
    addHeal(QPoint(100, 100));
    AssetPtr<TileStack> stack = makeStack(src);
    PassWatch watch;
    watch.stack = stack;
    g_watch = &watch;
    HealingRenderer::s_passStarting = &onPass;
    Plane3 out(600, 400);
    int error = 0;
    ASSERT_TRUE(pipetest::renderAll(*stack, out, &error)) << error;
    HealingRenderer::s_passStarting = nullptr;
    ASSERT_TRUE(watch.changed.load());
    // The aborted render reached pass 50 once, the render of the new revision once more.
    EXPECT_EQ(watch.passesAt50.load(), 2);
    EXPECT_GT(stack->revision(), watch.revisionBefore);
    EXPECT_EQ(renderer->revision, stack->revision());
    EXPECT_EQ(renderer->iteration, HealingRenderer::kLastIteration + 1);
    expectHealedOnlyInside(src, out, QPoint(100, 100), 30);
    EXPECT_TRUE(watch.insideFound.load());
    EXPECT_TRUE(watch.insidePassThrough.load());
    EXPECT_TRUE(watch.outsideNull.load());
    EXPECT_TRUE(watch.leftNull.load());
}

TEST_F(Healing, NoHealLayerHandsEveryTileBack)
{
    const Plane3 src = gradient(600, 300);
    AssetPtr<TileStack> stack = makeStack(src);
    ASSERT_GE(renderer->step(), 1);
    QList<AssetPtr<StackTile>> cached;
    logged().clear();
    QtMessageHandler old = qInstallMessageHandler(&keepMessage);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            cached.append(stack->getCachedBuffer(renderer->step(), col, row));
            renderer->queueTile(col, row);
        }
    while ((renderer->isActive() || renderer->queuedCount() > 0))
        QThread::msleep(1);
    qInstallMessageHandler(old);
    ASSERT_FALSE(renderer->isActive());
    {
        QMutexLocker lock(&loggedLock());
        EXPECT_TRUE(logged().contains(QStringLiteral("HealingRenderer - kError")));
    }
    // Every tile handed back, marked rendered for the render's revision with no error.
    for (const AssetPtr<StackTile>& t : cached) {
        EXPECT_FALSE(renderer->isQueued(t->column(), t->row()));
        EXPECT_EQ(t->renderedRevision(), stack->revision());
        EXPECT_EQ(t->waitList()->error(), 0);
    }
    EXPECT_EQ(renderer->state, HealingRenderer::kStart);
    EXPECT_EQ(renderer->queuedCount(), 0);
}

// A heal step whose stack holds no renderer fails its tiles at once instead of waiting for good,
// and leaves the buffers' wait lists free for the next waiter.
TEST_F(Healing, AHealStepWithoutItsRendererFailsItsTilesAndFreesTheirBuffers)
{
    const Plane3 src = gradient(300, 200);
    addHeal(QPoint(100, 100));
    AssetPtr<TileStack> stack = makeStack(src, false);
    AutoUser u;
    ASSERT_EQ(stack->waitBlock(u), 0);
    const int step = stack->runningStep(stack->pipe().filter(QStringLiteral("HealRendererFilter"))->step());
    ASSERT_GE(step, 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        AssetPtr<StackTile> t = stack->tileAt(0, 0, step);
        ASSERT_FALSE(t.isNull());
        AutoUser waiter;
        EXPECT_EQ(t->waitBlock(waiter), int(IBError::NullTile));
        EXPECT_FALSE(t->valid());
        QMutex* lock = stack->getCachedBuffer(step, 0, 0)->waitList()->lock();
        ASSERT_TRUE(lock->tryLock()) << "the buffer's wait list is left locked";
        lock->unlock();
    }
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
