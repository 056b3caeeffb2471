// A renderer lends its queued tiles' priority to itself (a link from each tile to the renderer):
// the link must go with the tile leaving the queue and with the renderer itself. A tile that kept
// the link of a renderer gone would raise whatever lies at that address next.
#include "FilterTestSupport.h"
#include "PipeTestFilters.h"

#include "Asset/AnonAllocator.h"
#include "Pipe/JpegSrcFilter.h"
#include "Pipe/Renderer.h"
#include "Asset/VersionAsset.h"
#include "Tasks/TMMangler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

using namespace pipetest;

namespace {

using filtertest::ReaderVersion;

// A renderer whose runs leave the queue as it is, made in one fixed slot of memory: the next one
// made after it lies where it lay, as a freed block is handed out again.
class SlotRenderer : public Renderer
{
public:
    SlotRenderer(const AssetPtr<TileStack>& stack, int step) : Renderer(stack, step) {}
    TMReturnStatus run() override { return finishRun(0); }

    static void* operator new(std::size_t size)
    {
        if (size > sizeof(SlotRenderer) || s_inUse.exchange(true))
            throw std::bad_alloc();
        return slot();
    }
    static void operator delete(void*) { s_inUse.store(false); }
    static bool inUse() { return s_inUse.load(); }

private:
    static void* slot()
    {
        alignas(alignof(std::max_align_t) > 64 ? alignof(std::max_align_t) : 64) static unsigned char
            s_storage[sizeof(SlotRenderer)];
        return s_storage;
    }
    static inline std::atomic<bool> s_inUse{false};
};

struct RendererLinks : ::testing::Test
{
    void SetUp() override
    {
        ensurePipeEnvironment(8);
        filtertest::ensureEnvironment();
        TileSize::s_width = TileSize::s_height = 256;
    }

    // A stack whose second step is a source step with cached buffers.
    AssetPtr<TileStack> makeStack(int* step)
    {
        static AnonAllocator* s_versions = new AnonAllocator(nullptr, 1000, false, QStringLiteral("LinkVersions"));
        auto* pipe = newKeptPipe();
        pipe->addFilter(new SourceFilter(QSize(600, 300)), ImagePipeline::Last);
        auto* src = new JpegSrcFilter;
        pipe->addFilter(src, ImagePipeline::Last);
        pipe->numberSteps();
        *step = src->step();
        AssetPtr<VersionAsset> version(new ReaderVersion(s_versions, "GenericJpeg"));
        return AssetPtr<TileStack>(new TileStack(*pipe, nullptr, version, 0, true));
    }
};

// Queued tiles raise their renderer while it lives; once it has gone (before it ran them, as at a
// stop), raising them reaches no renderer: not the next one made in its place, which has nothing
// queued.
TEST_F(RendererLinks, ARendererGoneTakesItsQueuedTilesLinksWithIt)
{
    int step = 0;
    AssetPtr<TileStack> stack = makeStack(&step);
    ASSERT_FALSE(SlotRenderer::inUse());
    AssetPtr<SlotRenderer> first(new SlotRenderer(stack, step));
    first->queueTile(0, 0);
    first->queueTile(1, 0);
    ASSERT_TRUE(waitFor([&] { return !first->isActive(); }));
    ASSERT_EQ(first->queuedCount(), 2);
    AssetPtr<StackTile> a = stack->getCachedBuffer(step, 0, 0), b = stack->getCachedBuffer(step, 1, 0);
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());

    TMRequestor asker;
    asker.addTask(a.get(), 3000);
    EXPECT_GE(first->priority(), a->priority() + 5000) << "a queued tile lends the renderer its priority";

    first.reset();
    ASSERT_FALSE(SlotRenderer::inUse()) << "the renderer did not go";
    AssetPtr<SlotRenderer> next(new SlotRenderer(stack, step));
    const int idle = next->priority();
    asker.setPriority(a.get(), 6000);
    asker.addTask(b.get(), 7000);
    EXPECT_EQ(next->priority(), idle) << "a tile of the renderer gone still lends it its priority";
    EXPECT_EQ(next->queuedCount(), 0);

    // Its own queue lends as before.
    next->queueTile(0, 0);
    ASSERT_TRUE(waitFor([&] { return !next->isActive(); }));
    EXPECT_GE(next->priority(), a->priority() + 5000);
    asker.removeTask(a.get(), true);
    asker.removeTask(b.get(), true);
    next->removeTile(0, 0);
    next.reset();
}

// A tile leaves the queue (taken away, or queued again in place of another buffer): it lends the
// renderer nothing from then on.
TEST_F(RendererLinks, ATileTakenOffTheQueueLendsTheRendererNothing)
{
    int step = 0;
    AssetPtr<TileStack> stack = makeStack(&step);
    AssetPtr<SlotRenderer> renderer(new SlotRenderer(stack, step));
    renderer->queueTile(0, 0);
    renderer->queueTile(1, 0);
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    AssetPtr<StackTile> a = stack->getCachedBuffer(step, 0, 0), b = stack->getCachedBuffer(step, 1, 0);
    TMRequestor asker;
    asker.addTask(a.get(), 3000);
    asker.addTask(b.get(), 1000);
    EXPECT_GE(renderer->priority(), a->priority() + 5000);

    renderer->removeTile(0, 0);
    EXPECT_LT(renderer->priority(), a->priority() + 5000) << "the tile taken away still lends";
    EXPECT_GE(renderer->priority(), b->priority() + 5000) << "the tile left lends no more";
    asker.setPriority(a.get(), 9000);
    EXPECT_LT(renderer->priority(), a->priority() + 5000);

    // Queued again, the same buffer lends once more, and keeps lending when queued a second time.
    renderer->queueTile(0, 0);
    renderer->queueTile(0, 0);
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    EXPECT_GE(renderer->priority(), a->priority() + 5000) << "a tile queued twice lends nothing";
    asker.removeTask(a.get(), true);
    asker.removeTask(b.get(), true);
    renderer->removeTile(0, 0);
    renderer->removeTile(1, 0);
    renderer.reset();
}

// A renderer whose runs leave the queue as it is, and whose queue is taken from outside.
class TakenRenderer : public Renderer
{
public:
    TakenRenderer(const AssetPtr<TileStack>& stack, int step) : Renderer(stack, step) {}
    TMReturnStatus run() override { return finishRun(0); }
    bool take(Cell& cell, AssetPtr<StackTile>& tile) { return takeTile(cell, tile); }
};

// The queue gives its tiles back row by row from the top, each row from the left, whatever order
// they were asked in; the first queued row at or after a given one is found the same way.
TEST_F(RendererLinks, QueuedTilesAreTakenRowByRowFromTheLeft)
{
    int step = 0;
    AssetPtr<TileStack> stack = makeStack(&step);
    AssetPtr<TakenRenderer> renderer(new TakenRenderer(stack, step));
    const std::vector<std::pair<int, int>> asked = {{2, 1}, {0, 1}, {1, 0}, {2, 0}, {1, 1}, {0, 0}};
    for (const auto& cell : asked)
        renderer->queueTile(cell.first, cell.second);
    ASSERT_TRUE(waitFor([&] { return !renderer->isActive(); }));
    ASSERT_EQ(renderer->queuedCount(), int(asked.size()));
    EXPECT_EQ(renderer->firstQueuedRow(0), 0);
    EXPECT_EQ(renderer->firstQueuedRow(1), 1);
    EXPECT_EQ(renderer->firstQueuedRow(2), -1);

    std::vector<std::pair<int, int>> taken;
    QPair<int, int> cell;
    AssetPtr<StackTile> tile;
    while (renderer->take(cell, tile)) {
        ASSERT_FALSE(tile.isNull());
        EXPECT_EQ(tile.get(), stack->getCachedBuffer(step, cell.first, cell.second).get());
        taken.push_back({cell.first, cell.second});
        if (taken.size() == 3) {
            EXPECT_EQ(renderer->firstQueuedRow(0), 1) << "the first row is all taken";
        }
    }
    const std::vector<std::pair<int, int>> order = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(taken, order);
    EXPECT_EQ(renderer->queuedCount(), 0);
    EXPECT_EQ(renderer->firstQueuedRow(0), -1);
    renderer.reset();
}

} // namespace
