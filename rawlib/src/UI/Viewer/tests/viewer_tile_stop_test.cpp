// Stopping view tiles: a tile that only its caller uses, caught queued or running, fails with 1042
// on its next run; a tile another frame still uses renders on; a tile nobody with a non-negative
// priority wants any more fails with 1042 too. Each tile is held in its run by a step of the
// pipe that waits for the test to let its stack tile finish.
#include "../../../Asset/tests/QtApp.h"
#include "../../../Pipe/tests/PipeTestFilters.h"

#include "UI/Viewer/ViewFrame.h"
#include "UI/Viewer/ViewFrameKey.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"
#include "Tasks/TmTask.h"
#include "Tasks/TMMangler.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

using namespace pipetest;

namespace {

const QSize kSource(700, 600); // 3 x 3 stack tiles, more than there are workers

// Holds every stack tile's render until opened.
class GateFilter : public TestFilter
{
public:
    QString name() const override { return QStringLiteral("Gate"); }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override
    {
        QMutexLocker l(&m_lock);
        ++m_entered;
        m_changed.wakeAll();
        while (!m_open)
            m_changed.wait(&m_lock);
    }
    // Until `enough` holds of the count of runs that entered; no time limit. The count `enough`
    // asks for may grow meanwhile (workers started late), so it is asked again now and then.
    void waitEntered(const std::function<bool(int)>& enough = [](int n) { return n > 0; })
    {
        QMutexLocker l(&m_lock);
        while (!enough(m_entered))
            m_changed.wait(&m_lock, 50);
    }
    void open()
    {
        QMutexLocker l(&m_lock);
        m_open = true;
        m_changed.wakeAll();
    }

private:
    QMutex m_lock;
    QWaitCondition m_changed;
    int m_entered = 0;
    bool m_open = false;
};

struct Outcome
{
    int state = -1;
    int error = -1;
};

Outcome outcome(ViewTile* tile)
{
    QMutexLocker l(tile->waitList()->lock());
    return {tile->state(), tile->waitList()->error()};
}

// Waits for the tile's run to end, done or failed; no time limit.
Outcome waitFinished(ViewTile* tile)
{
    for (;;) {
        const Outcome o = outcome(tile);
        if (o.state == ViewTile::Done || o.state == ViewTile::Failed)
            return o;
        QThread::yieldCurrentThread();
    }
}

enum class Action { None, Stop, StopWhileQueued, LowerPriority };

struct Case
{
    const char* what;
    int users;    // frames holding the tile
    Action action; // taken while the tile waits for its stack tile (or, queued, for a worker)
    int state;
    int error;
};

struct ViewTileStop : ::testing::Test
{
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    void SetUp() override
    {
        testApp();
        ensurePipeEnvironment();
        TileSize::s_width = TileSize::s_height = 256;
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
    }
};

// Runs the tile, takes the case's action while it waits for its stack tile, then lets it finish.
void runCase(const Case& k)
{
    ImagePipeline* pipe = newKeptPipe();
    auto* gate = new GateFilter;
    pipe->addFilter(new SourceFilter(kSource), ImagePipeline::Last);
    pipe->addFilter(gate, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    {
        AutoUser u;
        ASSERT_EQ(stack->waitBlock(u), 0);
    }

    // The frames' requestor: tiles register with it 1000 below its base.
    TMRequestor frames;
    frames.setBasePriority(2000);
    ViewTileList list(frames);
    list.setSrcImage(stack);
    list.setOutputSize(kSource, 1.0, 0);
    ViewTile* tile = nullptr;
    for (int i = 0; i < k.users; ++i)
        tile = list.grabTile(0);
    ASSERT_GT(tile->priority(), 0);
    if (k.action == Action::StopWhileQueued) {
        // Every worker renders a stack tile held at the gate, so the tile stays queued.
        for (const AssetPtr<StackTile>& t : stack->tilesIn(QRect(QPoint(0, 0), kSource)))
            t->waitRedispatch()->lock()->unlock();
        // Every worker at the gate (up to the nine stack tiles): none is left for the tile.
        gate->waitEntered([](int n) { return n >= qMin(9, TMMangler::instance()->workerCount()); });
    }
    {
        QMutexLocker l(tile->waitList()->lock());
        TMMangler::instance()->run(tile, true);
    }
    if (k.action == Action::StopWhileQueued) {
        EXPECT_EQ(outcome(tile).state, int(ViewTile::Queued));
    } else {
        // The tile is running and waits for its stack tiles.
        gate->waitEntered();
        EXPECT_EQ(outcome(tile).state, int(ViewTile::Running));
    }

    QList<ViewTile*> tiles{tile};
    if (k.action == Action::Stop || k.action == Action::StopWhileQueued)
        list.tryStopTiles(tiles);
    else if (k.action == Action::LowerPriority)
        frames.setBasePriority(1);
    gate->open();

    const Outcome o = waitFinished(tile);
    EXPECT_EQ(o.state, k.state);
    EXPECT_EQ(o.error, k.error);
    if (k.state == ViewTile::Done) {
        // One to one: the source's high bytes.
        const QRgb want = qRgb(sourceValue(10, 20, 0) >> 8, sourceValue(10, 20, 1) >> 8, sourceValue(10, 20, 2) >> 8);
        EXPECT_EQ(tile->image().pixel(10, 20), want);
    }

    for (int i = 0; i < k.users; ++i)
        list.returnTile(0);
    EXPECT_FALSE(list.inUse());
}

TEST_F(ViewTileStop, StopsOnlyWhatNoOtherFrameWants)
{
    const Case cases[] = {
        {"left alone, it renders", 1, Action::None, ViewTile::Done, 0},
        {"stopped while only its caller uses it", 1, Action::Stop, ViewTile::Failed, ViewError::Stopped},
        {"stopped while queued", 1, Action::StopWhileQueued, ViewTile::Failed, ViewError::Stopped},
        {"asked to stop while a second frame uses it", 2, Action::Stop, ViewTile::Done, 0},
        {"its frames' priority turned negative", 1, Action::LowerPriority, ViewTile::Failed, ViewError::Stopped},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        runCase(k);
    }
}

// A frame that lets go of a tile while it still renders waits for the render to end, then gives the
// tile back to the pool with its list unlocked; a wait that times out meanwhile is waited again.
TEST_F(ViewTileStop, ATileLetGoWhileItRendersGoesToThePoolOnceItsRenderEnds)
{
    ImagePipeline* pipe = newKeptPipe();
    auto* gate = new GateFilter;
    pipe->addFilter(new SourceFilter(kSource), ImagePipeline::Last);
    pipe->addFilter(gate, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    {
        AutoUser u;
        ASSERT_EQ(stack->waitBlock(u), 0);
    }
    TMRequestor frames;
    frames.setBasePriority(2000);
    ViewTileList list(frames);
    list.setSrcImage(stack);
    list.setOutputSize(kSource, 1.0, 0);
    ViewTile* tile = list.grabTile(0);
    {
        QMutexLocker l(tile->waitList()->lock());
        TMMangler::instance()->run(tile, true);
    }
    gate->waitEntered();
    ASSERT_EQ(outcome(tile).state, int(ViewTile::Running));
    const int pooled = ViewTileList::poolSize();

    // Short waits: the frame's wait times out while the render is held, and marks the list so.
    const int savedTimeout = TMMangler::s_blockTimeoutMs.load();
    TMMangler::s_blockTimeoutMs.store(20);
    std::atomic<bool> returned{false};
    QThread* frame = QThread::create([&] {
        list.returnTile(0);
        returned = true;
    });
    frame->start();
    QMutex* listLock = tile->waitList()->lock();
    // The gate holds the render for good: the frame's short wait must time out, whatever the time.
    bool timedOut = false;
    while (!timedOut && !returned) {
        if (listLock->tryLock()) {
            timedOut = tile->waitList()->error() == TMMangler::kTimeoutError;
            listLock->unlock();
        }
        QThread::yieldCurrentThread();
    }
    TMMangler::s_blockTimeoutMs.store(savedTimeout);
    EXPECT_TRUE(timedOut);
    EXPECT_FALSE(returned) << "the tile was let go while it still rendered";
    gate->open();
    EXPECT_TRUE(frame->wait());
    delete frame;
    EXPECT_TRUE(returned);
    EXPECT_FALSE(list.inUse());
    EXPECT_EQ(ViewTileList::poolSize(), pooled + 1);
    // The render's task ended: nothing may hold the list any more.
    while (TmTask::activeCount() != 0)
        QThread::yieldCurrentThread();
    ASSERT_TRUE(listLock->tryLock()) << "the tile's list was left locked";
    listLock->unlock();
}

// A frame is reused for a region that lies in the same first and last tile columns and rows,
// counted in list pixels (display pixels divided by the scale of a unity list).
TEST_F(ViewTileStop, FramesAreCompatibleWhenTheirRegionsCoverTheSameTiles)
{
    TMRequestor frames;
    const struct {
        const char* what;
        bool unity;
        double scale;
        QRect roi, rect;
        bool compatible;
    } cases[] = {
        {"other regions, same tiles", false, 1.0, QRect(10, 10, 100, 100), QRect(20, 30, 200, 200), true},
        {"one more tile to the right", false, 1.0, QRect(10, 10, 100, 100), QRect(10, 10, 300, 100), false},
        {"one more tile below", false, 1.0, QRect(10, 10, 100, 100), QRect(10, 10, 100, 300), false},
        {"starts a tile further right", false, 1.0, QRect(10, 10, 300, 100), QRect(260, 10, 50, 100), false},
        {"starts a tile further down", false, 1.0, QRect(10, 10, 100, 300), QRect(10, 260, 100, 50), false},
        {"unity: display pixels halved", true, 2.0, QRect(0, 0, 100, 100), QRect(0, 0, 400, 400), true},
        {"unity: past the first tile", true, 2.0, QRect(0, 0, 100, 100), QRect(0, 0, 600, 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ViewTileList list(frames);
        ViewFrameSpec spec;
        spec.unity = c.unity;
        list.setSpec(spec);
        list.setOutputSize(QSize(1000, 1000), c.scale, 0);
        AssetPtr<ViewFrame> frame(new ViewFrame(nullptr));
        frame->setTileList(&list);
        frame->setRoi(c.roi);
        EXPECT_EQ(frame->isCompatibleWith(c.rect), c.compatible);
        EXPECT_EQ(frame->isCompatibleWith(c.roi), true);
        frame->setTileList(nullptr);
    }
}

}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
