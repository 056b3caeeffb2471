// A tile parked on its step's cached buffer (the photograph's source step, or the heal step) while
// the stack lets its buffers go (its last outside holders went, the caches at the library's shutdown
// among them): the renderer then fills the stack's new buffer for the cell and drops the one that
// was queued. The waiting tile must keep that buffer's list alive and be woken, and a priority
// change through it afterwards must find it alive. Without the step's renderer the tile fails.
#include "FilterTestSupport.h"
#include "PipeTestFilters.h"

#include "Asset/AnonAllocator.h"
#include "Regions/CircularRegion.h"
#include "Pipe/HealRendererFilter.h"
#include "Pipe/JpegSrcFilter.h"
#include "Pipe/Renderer.h"
#include "Asset/VersionAsset.h"
#include "Settings/Settings.h"
#include "Tasks/TMMangler.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <string>
#include <tuple>

using namespace pipetest;

namespace {

using filtertest::ReaderVersion;

// Counts the scheduler's warning about a wait list that went with tasks still parked on it, and
// keeps the failures the tiles log.
std::atomic<int> g_goneLists{0};
QMutex g_failuresLock;
QStringList g_failures;
QtMessageHandler g_previous = nullptr;

void countGoneLists(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.contains(QStringLiteral("waiters parked")))
        ++g_goneLists;
    if (message.startsWith(QStringLiteral("StackTile: step"))) {
        QMutexLocker lock(&g_failuresLock);
        g_failures << message;
    }
    if (g_previous)
        g_previous(type, context, message);
}

enum class Ending { Band, Abort, RendererGoes };

// The step whose tiles wait for a renderer's cached buffer.
enum class Kind { Jpeg, Heal };

// Settings with one heal region, so that the heal step runs.
ProcessingSettings* healSettings()
{
    static ProcessingSettings* s_settings = [] {
        auto* ps = new ProcessingSettings;
        filtertest::addLayer(*ps, 0, 0);
        SettingsLayer* heal = filtertest::addLayer(*ps, Settings::kHealCloneLayerId, 1);
        auto* r = new CircularCloneRegion;
        r->setCompositionMode(ICloneRegion::Heal);
        r->centre = QPoint(60, 50);
        r->rad1 = 20;
        r->rad2 = 30;
        r->regionid = r->regionpos = 0;
        heal->addRegion(r);
        return ps;
    }();
    return s_settings;
}

// A pipe whose first step only gives the size, then the step of `kind`; the stack over it, and the
// name its renderer goes by.
struct WaitingStep
{
    PipeFilter* filter = nullptr;
    QString rendererName;
    AssetPtr<TileStack> stack;
};

WaitingStep makeWaitingStep(Kind kind)
{
    static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TeardownVersions"));
    auto* pipe = newKeptPipe();
    pipe->addFilter(new SourceFilter(QSize(200, 150)), ImagePipeline::Last);
    WaitingStep w;
    AssetPtr<VersionAsset> version;
    if (kind == Kind::Jpeg) {
        auto* src = new JpegSrcFilter;
        w.filter = src;
        w.rendererName = src->rendererName();
        version = AssetPtr<VersionAsset>(new ReaderVersion(s_versions, "GenericJpeg"));
    } else {
        w.filter = new HealRendererFilter;
        w.rendererName = QStringLiteral("HealingRenderer");
        version = AssetPtr<VersionAsset>(new filtertest::TestVersion("GenericTiff", healSettings(), nullptr));
    }
    pipe->addFilter(w.filter, ImagePipeline::Last);
    pipe->numberSteps();
    w.stack = AssetPtr<TileStack>(new TileStack(*pipe, nullptr, version, 0, true));
    return w;
}

// Fills or aborts the one cell as the ring source renderers do: through the stack's buffer for the
// cell, found when the run starts. Until told, a run leaves the queue as it is.
class CellRenderer : public Renderer
{
public:
    CellRenderer(const AssetPtr<TileStack>& stack, int step) : Renderer(stack, step) {}
    std::atomic<bool> go{false};
    Ending ending = Ending::Band;

    StackTile* queuedTile()
    {
        QMutexLocker queue(&m_queueLock);
        return m_queued.value(Cell(0, 0)).get();
    }

    TMReturnStatus run() override
    {
        if (!go.load())
            return finishRun(0);
        AssetPtr<TileStack> held = stack();
        AssetPtr<StackTile> tile = held->getCachedBuffer(step(), 0, 0);
        AutoUser users;
        users.record(tile.get());
        if (ending == Ending::Band) {
            const int ts = held->tileSize().width();
            tile->ensureImageValid(1, QSize(ts, ts), 3, 2, true, held->tilePad());
            BImage* img = tile->image();
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < ts; ++y)
                    for (int x = 0; x < ts; ++x)
                        px(img, x, y, c) = sourceValue(x, y, c);
            tile->waitList()->lock()->lock();
            removeTile(0, 0);
            tile->setRenderedRevision(held->revision(), 0);
            TMMangler::instance()->wake(tile->waitList());
        } else {
            {
                QMutexLocker own(waitList()->lock());
                abortTile(0, 0);
            }
            tile->waitList()->lock()->lock();
            bool aborted;
            {
                QMutexLocker own(waitList()->lock());
                QMutexLocker queue(&m_queueLock);
                aborted = m_aborted.contains(Cell(0, 0));
            }
            if (aborted) {
                tile->setRenderedRevision(held->revision(), 1018);
                TMMangler::instance()->wake(tile->waitList());
            } else {
                tile->waitList()->lock()->unlock();
            }
            QMutexLocker own(waitList()->lock());
            QMutexLocker queue(&m_queueLock);
            m_aborted.clear();
        }
        held.reset();
        return finishRun(0);
    }
};

struct CountsGoneLists : ::testing::Test
{
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        filtertest::ensureEnvironment();
        TileSize::s_width = TileSize::s_height = 256;
        g_goneLists.store(0);
        {
            QMutexLocker lock(&g_failuresLock);
            g_failures.clear();
        }
        g_previous = qInstallMessageHandler(countGoneLists);
    }
    void TearDown() override { qInstallMessageHandler(g_previous); }
};

struct SourceBufferTeardown : CountsGoneLists, ::testing::WithParamInterface<std::tuple<Kind, Ending>>
{
};

struct MissingRenderer : CountsGoneLists, ::testing::WithParamInterface<Kind>
{
};

struct LoneHold : CountsGoneLists, ::testing::WithParamInterface<Kind>
{
};

struct Requeue : CountsGoneLists, ::testing::WithParamInterface<Kind>
{
};

using WaitHold = CountsGoneLists;

TEST_P(SourceBufferTeardown, TheWaitingTileKeepsTheBufferAndIsWoken)
{
    const Ending ending = std::get<1>(GetParam());
    WaitingStep w = makeWaitingStep(std::get<0>(GetParam()));
    PipeFilter* src = w.filter;
    AssetPtr<TileStack> stack = w.stack;
    w.stack.reset();
    AssetPtr<CellRenderer> renderer(new CellRenderer(stack, src->step()));
    renderer->ending = ending;
    stack->addChildAsset(w.rendererName, renderer);
    ASSERT_TRUE(stack->runsStep(src->step()));

    AssetPtr<StackTile> tile = stack->tileAt(0, 0, -1);
    ASSERT_FALSE(tile.isNull());
    TMRequestor asker;
    asker.addTask(tile.get(), 2000);
    tile->validate();
    ASSERT_TRUE(waitFor([&] { return tile->isBlocked(); }));
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    ASSERT_TRUE(renderer->isQueued(0, 0));
    StackTile* waitedOn = renderer->queuedTile();

    // The stack's last outside holders go, as at the library's shutdown: the caller, then the
    // caches. It lets its tiles, buffers and renderer go.
    stack.reset();
    MemoryManager::instance()->derefAll();
    ASSERT_NE(renderer->stack()->getCachedBuffer(src->step(), 0, 0).get(), waitedOn);

    if (ending == Ending::RendererGoes) {
        renderer.reset(); // before it ran again: its queue goes unfilled
    } else {
        renderer->go.store(true);
        TMMangler::instance()->run(renderer.get(), true);
        ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    }
    asker.setPriority(tile.get(), 10); // a lowering, through whatever the tile still waits on

    ASSERT_TRUE(waitFor([&] { return !tile->isActive(); })) << "the tile stayed parked";
    EXPECT_FALSE(tile->isBlocked());
    asker.removeTask(tile.get(), true); // the priority falls back along the way it was lent
    EXPECT_EQ(g_goneLists.load(), 0);
    if (ending == Ending::Band) {
        // Woken to look again, it copied the buffer that was filled.
        ASSERT_TRUE(tile->valid());
        EXPECT_EQ(px(tile->image(), 10, 20, 1), sourceValue(10, 20, 1));
    } else {
        // Told by the renderer that nobody fills the buffer: the failure it was released with, not
        // one of its own from looking again.
        EXPECT_FALSE(tile->valid());
        EXPECT_EQ(tile->waitList()->error(), 1);
    }
}

// A renderer that keeps only the cells queued with it and fills, when it runs, the stack's buffer
// for the cell as it is then: nothing but the waiting tile holds the buffer the tile waits on.
class CellOnlyRenderer : public Renderer
{
public:
    CellOnlyRenderer(const AssetPtr<TileStack>& stack, int step) : Renderer(stack, step) {}
    std::atomic<bool> go{false};
    std::atomic<int> queued{0};

    void queueTile(int, int) override { ++queued; }

    TMReturnStatus run() override
    {
        if (!go.load())
            return finishRun(0);
        AssetPtr<TileStack> held = stack();
        AssetPtr<StackTile> tile = held->getCachedBuffer(step(), 0, 0);
        const int ts = held->tileSize().width();
        tile->ensureImageValid(1, QSize(ts, ts), 3, 2, true, held->tilePad());
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < ts; ++y)
                for (int x = 0; x < ts; ++x)
                    px(tile->image(), x, y, c) = sourceValue(x, y, c);
        tile->waitList()->lock()->lock();
        tile->setRenderedRevision(held->revision(), 0);
        TMMangler::instance()->wake(tile->waitList());
        return finishRun(0);
    }
};

// The stack lets its buffers go while a tile waits on one that its renderer does not hold: the
// tile keeps that buffer, and its wait list, until it runs again.
TEST_P(LoneHold, TheWaitingTileAloneKeepsTheBufferItWaitsOn)
{
    WaitingStep w = makeWaitingStep(GetParam());
    const int step = w.filter->step();
    AssetPtr<TileStack> stack = w.stack;
    w.stack.reset();
    AssetPtr<CellOnlyRenderer> renderer(new CellOnlyRenderer(stack, step));
    stack->addChildAsset(w.rendererName, renderer);
    AssetPtr<StackTile> tile = stack->tileAt(0, 0, -1);
    ASSERT_FALSE(tile.isNull());
    StackTile* waitedOn = stack->getCachedBuffer(step, 0, 0).get();
    TMRequestor asker;
    asker.addTask(tile.get(), 2000);
    tile->validate();
    ASSERT_TRUE(waitFor([&] { return tile->isBlocked(); }));
    EXPECT_EQ(renderer->queued.load(), 1);

    stack.reset();
    MemoryManager::instance()->derefAll();
    ASSERT_NE(renderer->stack()->getCachedBuffer(step, 0, 0).get(), waitedOn);
    ASSERT_EQ(g_goneLists.load(), 0) << "the buffer went with the tile parked on it";
    EXPECT_TRUE(tile->isBlocked());

    // The renderer fills the stack's new buffer for the cell; told to look again, the tile copies it.
    renderer->go.store(true);
    TMMangler::instance()->run(renderer.get(), true);
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    waitedOn->waitList()->lock()->lock();
    waitedOn->setRenderedRevision(waitedOn->stackPointer()->revision(), StackTile::kStaleRevision);
    TMMangler::instance()->wake(waitedOn->waitList());
    ASSERT_TRUE(waitFor([&] { return !tile->isActive(); })) << "the tile stayed parked";
    ASSERT_TRUE(tile->valid());
    EXPECT_EQ(px(tile->image(), 10, 20, 1), sourceValue(10, 20, 1));
    EXPECT_EQ(g_goneLists.load(), 0);
    asker.removeTask(tile.get(), true);
}

// The cell is asked for again after the stack let its buffer go (a tile asking for the new buffer):
// the renderer keeps the new buffer only, lends no priority for the old one, and whoever waits on
// the old one is told to look again, not failed: it then takes what the renderer fills.
TEST_P(Requeue, ACellQueuedForANewBufferSendsTheOldOnesWaitersToLookAgain)
{
    WaitingStep w = makeWaitingStep(GetParam());
    const int step = w.filter->step();
    AssetPtr<TileStack> stack = w.stack;
    w.stack.reset();
    AssetPtr<CellRenderer> renderer(new CellRenderer(stack, step));
    stack->addChildAsset(w.rendererName, renderer);
    const int idle = renderer->priority();
    AssetPtr<StackTile> tile = stack->tileAt(0, 0, -1);
    ASSERT_FALSE(tile.isNull());
    TMRequestor asker;
    asker.addTask(tile.get(), 2000);
    tile->validate();
    ASSERT_TRUE(waitFor([&] { return tile->isBlocked(); }));
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    StackTile* old = renderer->queuedTile();
    ASSERT_NE(old, nullptr);

    stack.reset();
    MemoryManager::instance()->derefAll();
    StackTile* fresh = renderer->stack()->getCachedBuffer(step, 0, 0).get();
    ASSERT_NE(fresh, old);

    // The stack in use again finds its renderer for the step, and the cell is asked for.
    renderer->stack()->addChildAsset(w.rendererName, renderer);
    renderer->queueTile(0, 0);
    EXPECT_EQ(renderer->queuedTile(), fresh);
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    renderer->go.store(true);
    TMMangler::instance()->run(renderer.get(), true);
    ASSERT_TRUE(waitFor([&] { return !tile->isActive(); })) << "the tile stayed parked";
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    ASSERT_TRUE(tile->valid()) << "failed with " << tile->waitList()->error();
    EXPECT_EQ(px(tile->image(), 10, 20, 1), sourceValue(10, 20, 1));
    EXPECT_FALSE(renderer->isQueued(0, 0));
    EXPECT_EQ(renderer->priority(), idle) << "a buffer no longer queued still lends its priority";
    EXPECT_EQ(g_goneLists.load(), 0);
    asker.removeTask(tile.get(), true);
}

// With no renderer for the step, nothing would ever fill the buffer: the tile fails at once, naming
// the renderer, and does not stay parked.
TEST_P(MissingRenderer, TheTileFailsAndDoesNotWait)
{
    WaitingStep w = makeWaitingStep(GetParam());
    ASSERT_TRUE(w.stack->runsStep(w.filter->step()));
    AssetPtr<StackTile> tile = w.stack->tileAt(0, 0, -1);
    ASSERT_FALSE(tile.isNull());
    TMRequestor asker;
    asker.addTask(tile.get(), 2000);
    tile->validate();
    ASSERT_TRUE(waitFor([&] { return !tile->isActive(); })) << "the tile stayed parked";
    EXPECT_FALSE(tile->isBlocked());
    EXPECT_FALSE(tile->valid());
    EXPECT_NE(tile->waitList()->error(), 0);
    EXPECT_EQ(g_goneLists.load(), 0);
    {
        QMutexLocker lock(&g_failuresLock);
        EXPECT_TRUE(g_failures.join(QLatin1Char('\n')).contains(QStringLiteral("\"No ") + w.rendererName + QLatin1Char('"')))
            << qPrintable(g_failures.join(QLatin1Char('\n')));
    }
    asker.removeTask(tile.get(), true);
}

// ---------------------------------------------------------------- the hold itself

// A source that waits once for a gate asset it was handed, and holds it only through the tile
// while it waits, as the renderer-fed sources hold their buffer.
class GatedSource : public SourceFilter
{
public:
    using SourceFilter::SourceFilter;
    AssetPtr<ValueAsset> pending;
    void run(const ProcessingSettings& ps, const PipeSettings& pipe, StackTile& tile) override
    {
        if (!pending.isNull()) {
            AssetPtr<ValueAsset> gate = pending;
            pending.reset();
            TMWaitList* list = gate->waitList();
            list->lock()->lock();
            tile.holdWhileBlocked(gate);
            throw TMReturnStatus(TMReturnStatus::Blocked, list);
        }
        SourceFilter::run(ps, pipe, tile);
    }
};

TEST_F(WaitHold, ATileKeepsWhatItIsBlockedOnUntilItsNextRun)
{
    static AnonAllocator* s_gates = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TeardownGates"));
    auto* pipe = newKeptPipe();
    auto* source = new GatedSource(QSize(200, 150));
    pipe->addFilter(source, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AssetPtr<StackTile> tile = stack->tileAt(0, 0, -1);
    ASSERT_FALSE(tile.isNull());
    const int live = liveTestAssets().load();
    source->pending = AssetPtr<ValueAsset>(new ValueAsset(s_gates));
    ValueAsset* gate = source->pending.get();
    TMRequestor asker;
    asker.addTask(tile.get(), 2000);
    tile->validate();
    ASSERT_TRUE(waitFor([&] { return tile->isBlocked(); }));

    // Only the parked tile holds the gate now.
    EXPECT_EQ(liveTestAssets().load(), live + 1);
    EXPECT_EQ(g_goneLists.load(), 0);
    ASSERT_EQ(gate->waitList()->waiters().size(), 1);
    asker.setPriority(tile.get(), 10); // the lowering passes through the gate's list

    gate->waitList()->lock()->lock();
    gate->waitList()->setError(0);
    TMMangler::instance()->wake(gate->waitList());
    ASSERT_TRUE(waitFor([&] { return !tile->isActive(); }));
    EXPECT_TRUE(tile->valid());
    EXPECT_EQ(px(tile->image(), 10, 20, 1), sourceValue(10, 20, 1));
    EXPECT_EQ(liveTestAssets().load(), live); // let go once the tile ran again
    EXPECT_EQ(g_goneLists.load(), 0);
    asker.removeTask(tile.get(), true);
}

std::string kindName(Kind kind) { return kind == Kind::Jpeg ? "Jpeg" : "Heal"; }

INSTANTIATE_TEST_SUITE_P(Endings, SourceBufferTeardown,
                         ::testing::Combine(::testing::Values(Kind::Jpeg, Kind::Heal),
                                            ::testing::Values(Ending::Band, Ending::Abort, Ending::RendererGoes)),
                         [](const ::testing::TestParamInfo<std::tuple<Kind, Ending>>& info) {
                             switch (std::get<1>(info.param)) {
                             case Ending::Band:
                                 return kindName(std::get<0>(info.param)) + "TheRendererFillsTheNewBuffer";
                             case Ending::Abort:
                                 return kindName(std::get<0>(info.param)) + "TheRendererAbortsTheCell";
                             default:
                                 return kindName(std::get<0>(info.param)) + "TheRendererGoes";
                             }
                         });

INSTANTIATE_TEST_SUITE_P(Steps, MissingRenderer, ::testing::Values(Kind::Jpeg, Kind::Heal),
                         [](const ::testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

INSTANTIATE_TEST_SUITE_P(Steps, Requeue, ::testing::Values(Kind::Jpeg, Kind::Heal),
                         [](const ::testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

INSTANTIATE_TEST_SUITE_P(Steps, LoneHold, ::testing::Values(Kind::Jpeg, Kind::Heal),
                         [](const ::testing::TestParamInfo<Kind>& info) { return kindName(info.param); });

} // namespace
