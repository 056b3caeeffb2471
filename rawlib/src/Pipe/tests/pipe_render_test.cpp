// Rendering through tile stacks: tiles together equal the whole-image operations at both tile
// sizes, skipped steps never run, settings changed during a render, purged tiles rendered again,
// and the renderer-fed source steps.
#include "FilterTestSupport.h"
#include "PipeTestFilters.h"

#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"
#include "Utilities/BError.h"
#include "Pipe/JpegSrcFilter.h"
#include "Pipe/Renderer.h"
#include "Pipe/TiffSrcFilter.h"
#include "Asset/VersionAsset.h"

#include <gtest/gtest.h>

#include <QMutex>
#include <QThread>

#include <map>
#include <ostream>

using namespace pipetest;

namespace {

struct RenderFixture : ::testing::TestWithParam<int>
{
    int savedW = TileSize::s_width, savedH = TileSize::s_height;
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        TileSize::s_width = TileSize::s_height = GetParam();
    }
    void TearDown() override
    {
        TileSize::s_width = savedW;
        TileSize::s_height = savedH;
        AllocatorChoice::tiny() = nullptr;
    }
    static AssetPtr<TileStack> stackOver(ImagePipeline& pipe)
    {
        AssetPtr<TileStack> s(new TileStack(pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser u;
        EXPECT_EQ(s->waitBlock(u), 0);
        return s;
    }
};

const QSize kSource(1100, 700);

TEST_P(RenderFixture, TilesEqualTheWholeImageOperations)
{
    TestPipe t(kSource);
    AssetPtr<TileStack> s = stackOver(*t.pipe);
    EXPECT_EQ(s->size(), kSource / 2);
    EXPECT_EQ(s->runSteps(), QVector<bool>({true, true, false, true, true, true}));
    EXPECT_EQ(s->sizeAt(2), kSource);
    EXPECT_EQ(s->transform(), QTransform::fromScale(0.5, 0.5));
    Plane3 out(kSource.width() / 2, kSource.height() / 2);
    ASSERT_TRUE(renderAll(*s, out));
    const Plane3 ref = referenceImage(kSource, 0);
    EXPECT_TRUE(out.v == ref.v);
    EXPECT_EQ(t.skipped->runs.load(), 0);
    // Each tile of each running step ran once; the yielding step twice.
    const int ts = GetParam();
    auto cells = [ts](QSize sz) { return ((sz.width() + ts - 1) / ts) * ((sz.height() + ts - 1) / ts); };
    EXPECT_EQ(t.source->runs.load(), cells(kSource));
    EXPECT_EQ(t.blur->runs.load(), cells(kSource));
    EXPECT_EQ(t.half->runs.load(), cells(kSource / 2));
    EXPECT_EQ(t.yield->yields.load(), cells(kSource / 2));
    EXPECT_EQ(t.yield->runs.load(), 2 * cells(kSource / 2));
}

TEST_P(RenderFixture, SettingsChangedDuringARenderGive4242ThenTheNewResult)
{
    TestPipe t(kSource);
    AssetPtr<TileStack> s = stackOver(*t.pipe);
    t.gain->changeTo = 500;
    AssetPtr<StackTile> tile = s->tileAt(0, 0, t.gain->step());
    AutoUser u;
    EXPECT_EQ(tile->waitBlock(u), StackTile::kStaleRevision);
    EXPECT_FALSE(tile->valid());
    Plane3 out(kSource.width() / 2, kSource.height() / 2);
    int error = 0;
    ASSERT_TRUE(renderAll(*s, out, &error)) << error;
    EXPECT_TRUE(out.v == referenceImage(kSource, 500).v);
}

TEST_P(RenderFixture, PurgedTilesRenderAgainTheSame)
{
    static StackTileAllocator* s_tiny =
        new StackTileAllocator(nullptr, 4, false, QStringLiteral("TinyStackTile"), 1000);
    AllocatorChoice::tiny() = s_tiny;
    TestPipe t(kSource);
    AssetPtr<TileStack> s = stackOver(*t.pipe);
    Plane3 first(kSource.width() / 2, kSource.height() / 2);
    ASSERT_TRUE(renderAll(*s, first));
    const int sourceRuns = t.source->runs.load();
    Plane3 second(kSource.width() / 2, kSource.height() / 2);
    ASSERT_TRUE(renderAll(*s, second));
    EXPECT_GT(t.source->runs.load(), sourceRuns); // purged, so rendered again
    EXPECT_TRUE(first.v == second.v);
    EXPECT_TRUE(first.v == referenceImage(kSource, 0).v);
}

INSTANTIATE_TEST_SUITE_P(TileSizes, RenderFixture, ::testing::Values(256, 512));

// ---------------------------------------------------------------- renderer-fed sources

using filtertest::ReaderVersion;

class CountingRenderer : public Renderer
{
public:
    CountingRenderer(const AssetPtr<TileStack>& stack, int step) : Renderer(stack, step) {}
    void queueTile(int column, int row) override
    {
        {
            QMutexLocker lock(&m_countLock);
            ++queued[{column, row}];
        }
        Renderer::queueTile(column, row);
    }
    TMReturnStatus run() override
    {
        Cell cell;
        AssetPtr<StackTile> tile;
        while (takeTile(cell, tile)) {
            QThread::msleep(5); // the source tiles are blocked meanwhile
            const int ts = tile->stackPointer()->tileSize().width();
            BImage img(1, ts, ts, 3, 2, true, tile->stackPointer()->tilePad());
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < ts; ++y)
                    for (int x = 0; x < ts; ++x)
                        px(&img, x, y, c) = sourceValue(tile->x() + x, tile->y() + y, c);
            {
                QMutexLocker lock(&m_countLock);
                ++rendered[{cell.first, cell.second}];
            }
            completeTile(tile.get(), &img, 0);
        }
        return finishOrContinue();
    }
    std::map<std::pair<int, int>, int> counts(bool queuedOnes)
    {
        QMutexLocker lock(&m_countLock);
        return queuedOnes ? queued : rendered;
    }

private:
    QMutex m_countLock;
    std::map<std::pair<int, int>, int> queued;
    std::map<std::pair<int, int>, int> rendered;
};

struct SourceCase
{
    const char* reader;
    bool tiff;
};
// By the reader's name: printed as bytes, the pointer would give the tests new names at each
// listing, and a run that picks tests by name from another listing would find none of them.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.reader; }

struct RendererSourceTest : ::testing::TestWithParam<SourceCase>
{
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        TileSize::s_width = TileSize::s_height = 256;
    }
};

TEST_P(RendererSourceTest, TilesQueuedOnceBlockedAndCopied)
{
    static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TestVersions"));
    const SourceCase c = GetParam();
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new SourceFilter(QSize(600, 300)), ImagePipeline::Last); // gives the size only
    RendererSrcFilter* src = c.tiff ? static_cast<RendererSrcFilter*>(new TiffSrcFilter)
                                    : static_cast<RendererSrcFilter*>(new JpegSrcFilter);
    pipe->addFilter(src, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new ReaderVersion(s_versions, c.reader));
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, version, 0, true));
    EXPECT_EQ(s->pipeSettings().fileType(), c.tiff ? 1 : 0);
    AssetPtr<CountingRenderer> renderer(new CountingRenderer(s, src->step()));
    s->addChildAsset(src->rendererName(), renderer);
    ASSERT_TRUE(s->runsStep(1));

    QList<AssetPtr<StackTile>> tiles = s->tilesIn(QRect(0, 0, 600, 300), -1);
    ASSERT_EQ(tiles.size(), 6);
    for (const AssetPtr<StackTile>& t : tiles)
        t->validate();
    AutoUser users;
    for (const AssetPtr<StackTile>& t : tiles) {
        ASSERT_EQ(t->waitBlock(users), 0);
        EXPECT_EQ(t->step(), 1);
        EXPECT_EQ(px(t->image(), 10, 20, 1), sourceValue(t->x() + 10, t->y() + 20, 1));
        EXPECT_NE(t->image(), s->getCachedBuffer(1, t->column(), t->row())->image()); // a copy
    }
    for (const auto& kv : renderer->counts(true))
        EXPECT_EQ(kv.second, 1) << kv.first.first << "," << kv.first.second;
    EXPECT_EQ(renderer->counts(true).size(), 6u);
    waitFor([&] { return !renderer->isActive(); });
    // Each tile taken from the queue once: an empty queue gives none.
    EXPECT_EQ(renderer->counts(false).size(), 6u);
    for (const auto& kv : renderer->counts(false))
        EXPECT_EQ(kv.second, 1) << "rendered " << kv.first.first << "," << kv.first.second;
}

INSTANTIATE_TEST_SUITE_P(Sources, RendererSourceTest,
                         ::testing::Values(SourceCase{"GenericTiff", true}, SourceCase{"GenericJpeg", false}));

// Keeps what is queued with it and renders nothing.
class IdleRenderer : public Renderer
{
public:
    IdleRenderer(const AssetPtr<TileStack>& stack, int step) : Renderer(stack, step) {}
    TMReturnStatus run() override { return finishRun(0); }
};

// An idle renderer on the source step of c, its stack fed by a version of c's reader.
struct IdleSource
{
    RendererSrcFilter* src;
    AssetPtr<TileStack> stack;
    AssetPtr<IdleRenderer> renderer;
};

IdleSource idleSource(const SourceCase& c, AnonAllocator* versions)
{
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new SourceFilter(QSize(600, 300)), ImagePipeline::Last);
    RendererSrcFilter* src = c.tiff ? static_cast<RendererSrcFilter*>(new TiffSrcFilter)
                                    : static_cast<RendererSrcFilter*>(new JpegSrcFilter);
    pipe->addFilter(src, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new ReaderVersion(versions, c.reader));
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, version, 0, true));
    AssetPtr<IdleRenderer> renderer(new IdleRenderer(s, src->step()));
    s->addChildAsset(src->rendererName(), renderer);
    return {src, s, renderer};
}

quint64 releaseCount(StackTile* t)
{
    QMutexLocker lock(t->waitList()->lock());
    return t->waitList()->releaseCount();
}

// A cell queued again after the stack let its buffer for the cell go (its outside holders went)
// releases the buffer queued before, which nobody will fill, with the stale-revision code: its
// waiters look again. The buffer queued again in its place is left to the renderer.
TEST_P(RendererSourceTest, ACellQueuedAgainReleasesTheBufferTheStackLetGo)
{
    static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TestVersions"));
    const SourceCase c = GetParam();
    auto [src, s, renderer] = idleSource(c, s_versions);
    ASSERT_TRUE(s->runsStep(src->step()));

    AssetPtr<StackTile> first = s->getCachedBuffer(src->step(), 1, 0);
    ASSERT_FALSE(first.isNull());
    renderer->queueTile(1, 0);
    const quint64 before = releaseCount(first.get());
    renderer->queueTile(1, 0);  // the same buffer again: nothing to release
    EXPECT_EQ(releaseCount(first.get()), before);

    s.reset();
    MemoryManager::instance()->derefAll();
    AssetPtr<StackTile> second = renderer->stack()->getCachedBuffer(src->step(), 1, 0);
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second.get(), first.get());
    const quint64 secondBefore = releaseCount(second.get());
    renderer->queueTile(1, 0);
    EXPECT_EQ(releaseCount(first.get()), before + 1);
    EXPECT_EQ(first->waitList()->error(), StackTile::kStaleRevision);
    EXPECT_EQ(releaseCount(second.get()), secondBefore);
    renderer->removeTile(1, 0);
}

// A queued buffer lends the renderer its priority (plus the renderer's offset) while it is queued.
// Once a new buffer of the stack takes its cell, the one it replaced lends nothing any more: the
// renderer follows the new one, and the old buffer's later rises stay with it.
TEST_P(RendererSourceTest, ABufferReplacedInTheQueueLendsTheRendererNothing)
{
    static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TestVersions"));
    const SourceCase c = GetParam();
    auto [src, s, renderer] = idleSource(c, s_versions);
    ASSERT_TRUE(s->runsStep(src->step()));

    AssetPtr<StackTile> first = s->getCachedBuffer(src->step(), 1, 0);
    ASSERT_FALSE(first.isNull());
    TMRequestor askerOfFirst, askerOfSecond;
    askerOfFirst.addTask(first.get(), 20000);
    ASSERT_GE(first->priority(), 20000);
    renderer->queueTile(1, 0);
    EXPECT_GE(renderer->priority(), first->priority() + 5000);

    s.reset();
    MemoryManager::instance()->derefAll();
    AssetPtr<StackTile> second = renderer->stack()->getCachedBuffer(src->step(), 1, 0);
    ASSERT_FALSE(second.isNull());
    ASSERT_NE(second.get(), first.get());
    askerOfSecond.addTask(second.get(), 100);
    renderer->queueTile(1, 0);
    EXPECT_EQ(renderer->priority(), second->priority() + 5000);
    EXPECT_LT(renderer->priority(), first->priority());

    // Rises of each buffer after the swap: the old one's stay with it, the new one's reach the renderer.
    askerOfFirst.setPriority(first.get(), 40000);
    EXPECT_LT(renderer->priority(), 40000);
    askerOfSecond.setPriority(second.get(), 30000);
    EXPECT_EQ(renderer->priority(), second->priority() + 5000);
    EXPECT_LT(renderer->priority(), first->priority());

    askerOfFirst.removeTask(first.get(), true);
    askerOfSecond.removeTask(second.get(), true);
    renderer->removeTile(1, 0);
    EXPECT_EQ(renderer->priority(), 0);
}

// The same for a cell taken out of the queue, whether removed (its caller fills it) or aborted:
// the buffer lends the renderer nothing from then on, whatever it is raised to.
TEST_P(RendererSourceTest, ABufferTakenFromTheQueueLendsTheRendererNothing)
{
    static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TestVersions"));
    const SourceCase c = GetParam();
    auto [src, s, renderer] = idleSource(c, s_versions);
    ASSERT_TRUE(s->runsStep(src->step()));

    const struct {
        const char* how;
        void (Renderer::*take)(int, int);
    } ways[] = {{"removed", &Renderer::removeTile}, {"aborted", &Renderer::abortTile}};
    int column = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        AssetPtr<StackTile> buffer = s->getCachedBuffer(src->step(), column, 0);
        ASSERT_FALSE(buffer.isNull());
        TMRequestor asker;
        asker.addTask(buffer.get(), 20000);
        renderer->queueTile(column, 0);
        EXPECT_GE(renderer->priority(), buffer->priority() + 5000);
        (renderer.get()->*w.take)(column, 0);
        EXPECT_FALSE(renderer->isQueued(column, 0));
        EXPECT_EQ(renderer->priority(), 0);
        asker.setPriority(buffer.get(), 40000);
        EXPECT_EQ(renderer->priority(), 0);
        asker.removeTask(buffer.get(), true);
        ++column;
    }
}

// ---------------------------------------------------------------- late prerequisites and errors

class LateFilter : public TestFilter
{
public:
    Allocator* valueAllocator = nullptr;
    QString name() const override { return QStringLiteral("Late"); }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        ++runs;
        const QList<BaseAssetPtr> pre = tile.prerequisites();
        if (pre.isEmpty()) {
            tile.addLatePrerequisite(AssetPtr<ValueAsset>(new ValueAsset(valueAllocator, BaseAssetPtr(), 21)));
            throw TMReturnStatus(TMReturnStatus::Yield, nullptr);
        }
        auto* v = dynamic_cast<ValueAsset*>(pre.first().asset());
        if (!v || !v->valid())
            throw BError(QStringLiteral("late prerequisite not ready"), IBError::NullImage);
        px(tile.image(), 0, 0, 0) = uint16_t(v->result());
    }
};

class FailingSource : public SourceFilter
{
public:
    using SourceFilter::SourceFilter;
    void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override
    {
        ++runs;
        throw BError(QStringLiteral("image is NULL"), IBError::NullImage);
    }
};

struct TileRunTest : ::testing::Test
{
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        TileSize::s_width = TileSize::s_height = 256;
    }
};

TEST_F(TileRunTest, LatePrerequisiteIsWaitedForOnTheNextRun)
{
    static AnonAllocator* s_values = new AnonAllocator(nullptr, 1000, false, QStringLiteral("LateValues"));
    auto* pipe = pipetest::newKeptPipe();
    pipe->addFilter(new SourceFilter(QSize(300, 300)), ImagePipeline::Last);
    auto* late = new LateFilter;
    late->valueAllocator = s_values;
    pipe->addFilter(late, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser u;
    ASSERT_EQ(s->tileAt(1, 1)->waitBlock(u), 0);
    EXPECT_EQ(px(s->tileAt(1, 1)->image(), 0, 0, 0), 42);
    EXPECT_EQ(px(s->tileAt(1, 1)->image(), 1, 0, 0), sourceValue(257, 256, 0));
    EXPECT_EQ(late->runs.load(), 2);
    EXPECT_EQ(s->tileAt(1, 1)->prerequisites().size(), 0); // given back once rendered
}

TEST_F(TileRunTest, AFailedStepFailsTheStepsAfterIt)
{
    auto* pipe = pipetest::newKeptPipe();
    auto* source = new FailingSource(QSize(300, 300));
    pipe->addFilter(source, ImagePipeline::Last);
    pipe->addFilter(new GainFilter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser u;
    EXPECT_EQ(s->tileAt(0, 0, 0)->waitBlock(u), int(IBError::NullImage));
    EXPECT_EQ(s->tileAt(0, 1)->waitBlock(u), int(IBError::NullImage));
    EXPECT_FALSE(s->tileAt(0, 1)->valid());
    EXPECT_GE(source->runs.load(), 2);
}

// A source whose size a test changes, as a crop does, and an in-place step that notes a run
// without an image instead of failing on it.
class ResizedSource : public SourceFilter
{
public:
    std::atomic<int> width{600}, height{420};
    ResizedSource() : SourceFilter(QSize()) {}
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override
    {
        return QSize(width.load(), height.load());
    }
};

class InPlaceProbe : public TestFilter
{
public:
    std::atomic<int> withoutImage{0};
    QString name() const override { return QStringLiteral("InPlaceProbe"); }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile& tile) override
    {
        ++runs;
        if (!tile.image())
            ++withoutImage;
    }
};

TEST_F(TileRunTest, ATileHeldFromBeforeTheImageShrankFailsInsteadOfRunningWithoutInput)
{
    // The viewer holds tiles it asked for; a crop can shrink the image before they run.
    for (bool renderedFirst : {false, true}) {
        auto* pipe = pipetest::newKeptPipe();
        auto* source = new ResizedSource;
        auto* probe = new InPlaceProbe;
        pipe->addFilter(source, ImagePipeline::Last);
        pipe->addFilter(probe, ImagePipeline::Last);
        pipe->numberSteps();
        AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AssetPtr<StackTile> corner = s->tileAt(2, 1); // 3 x 2 tiles
        ASSERT_FALSE(corner.isNull());
        AutoUser u;
        if (renderedFirst) {
            ASSERT_EQ(corner->waitBlock(u), 0);
        }
        source->width = 300; // 2 x 1 tiles
        source->height = 200;
        s->versionSettingsChanged(0);
        ASSERT_TRUE(s->tileAt(2, 1).isNull());
        const int runsBefore = probe->runs.load();
        EXPECT_EQ(corner->waitBlock(u), int(IBError::InvalidTile)) << renderedFirst;
        EXPECT_FALSE(corner->valid()) << renderedFirst;
        EXPECT_EQ(probe->runs.load(), runsBefore) << renderedFirst;
        EXPECT_EQ(probe->withoutImage.load(), 0) << renderedFirst;
        // The tiles of the smaller image render as before.
        AssetPtr<StackTile> inside = s->tileAt(1, 0);
        ASSERT_EQ(inside->waitBlock(u), 0) << renderedFirst;
        EXPECT_EQ(px(inside->image(), 3, 4, 1), sourceValue(256 + 3, 4, 1)) << renderedFirst;
    }
}

// A cell taken out of the queue whose buffer the stack has let go since is filled by nobody:
// removed, that buffer is released with the stale-revision code (its waiters look again); aborted,
// with a failure. A buffer the stack still hands out is left to whoever fills the cell.
TEST_P(RendererSourceTest, ACellTakenFromTheQueueReleasesOnlyABufferTheStackLetGo)
{
    static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("TestVersions"));
    const SourceCase c = GetParam();
    const struct {
        const char* how;
        void (Renderer::*take)(int, int);
        int error;
    } ways[] = {{"removed", &Renderer::removeTile, StackTile::kStaleRevision}, {"aborted", &Renderer::abortTile, 1}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        auto [src, s, renderer] = idleSource(c, s_versions);
        ASSERT_TRUE(s->runsStep(src->step()));

        // Still the stack's buffer for its cell: taken out, it is not released.
        AssetPtr<StackTile> kept = s->getCachedBuffer(src->step(), 0, 0);
        ASSERT_FALSE(kept.isNull());
        renderer->queueTile(0, 0);
        const quint64 keptBefore = releaseCount(kept.get());
        (renderer.get()->*w.take)(0, 0);
        EXPECT_FALSE(renderer->isQueued(0, 0));
        EXPECT_EQ(releaseCount(kept.get()), keptBefore);

        // Let go by the stack while queued: taken out, it is released.
        AssetPtr<StackTile> first = s->getCachedBuffer(src->step(), 1, 0);
        ASSERT_FALSE(first.isNull());
        renderer->queueTile(1, 0);
        const quint64 before = releaseCount(first.get());
        s.reset();
        kept.reset();
        MemoryManager::instance()->derefAll();
        AssetPtr<StackTile> second = renderer->stack()->getCachedBuffer(src->step(), 1, 0);
        ASSERT_FALSE(second.isNull());
        ASSERT_NE(second.get(), first.get());
        (renderer.get()->*w.take)(1, 0);
        EXPECT_FALSE(renderer->isQueued(1, 0));
        EXPECT_EQ(releaseCount(first.get()), before + 1);
        EXPECT_EQ(first->waitList()->error(), w.error);
    }
}

} // namespace
