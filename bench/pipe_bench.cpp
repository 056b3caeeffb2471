// A 24-megapixel tile stack (6,000 x 4,000, 256-pixel tiles) rendered through a source step and
// 30 pass-through steps (each tile a copy of the step before), on the CPU workers; reported as
// milliseconds per megapixel.
#include <benchmark/benchmark.h>

#include "Asset/Asset.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QRect>
#include <QString>

#include <chrono>

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kSteps = 30;

// Fills each tile with one constant colour, which keeps the cost of the source small beside that
// of the steps after it.
class FlatSource : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override
    {
        return QSize(kWidth, kHeight);
    }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        tile.image()->clear(1000, 2000, 3000);
    }
};

// Its run does nothing to the pixels, so the time measured for these steps is what the pipeline
// itself spends on passing tiles along.
class PassStep : public PipeFilter
{
public:
    explicit PassStep(int i) : m_name(QStringLiteral("Pass%1").arg(i)) {}
    QString name() const override { return m_name; }
    void run(const ProcessingSettings&, const PipeSettings&, StackTile&) override {}

private:
    QString m_name;
};

// The pipeline is built on the first call and reused. The source must be added first, because the
// pass-through steps, Pass0 to Pass29, have only its output to work on.
ImagePipeline* benchPipe()
{
    static ImagePipeline* s_pipe = [] {
        auto* p = new ImagePipeline;
        p->addFilter(new FlatSource, ImagePipeline::Last);
        for (int i = 0; i < kSteps; ++i)
            p->addFilter(new PassStep(i), ImagePipeline::Last);
        p->numberSteps();
        return p;
    }();
    return s_pipe;
}

void BM_PipeStack24MP(benchmark::State& state)
{
    // Static, because the benchmark library may call this function more than once and the manager
    // is to be created only the first time.
    static ResourceManager* s_resources = new ResourceManager(0, 0);
    (void)s_resources;
    TileSize::s_width = TileSize::s_height = 256;
    MemoryManager::instance();
    BImagePool::instance();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new stack in each iteration means that tiles rendered in the previous one are not
        // reused.
        AssetPtr<TileStack> stack(new TileStack(*benchPipe(), nullptr, AssetPtr<VersionAsset>(), 0, true));
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, kWidth, kHeight), -1);
        // All tiles are requested before the first wait. Waiting for each one straight after its
        // request would keep the workers from rendering tiles side by side.
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            AutoUser user;
            if (t->waitBlock(user) != 0)
                state.SkipWithError("a tile failed");
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // Three iterations taking 3.6 s together give 3600 / (24 x 3) = 50 ms per megapixel, for all
    // steps together.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    // The source counts as a step too, which makes 31.
    state.counters["steps"] = kSteps + 1;
}
BENCHMARK(BM_PipeStack24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
