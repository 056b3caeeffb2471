// View tiles of a 24-megapixel stack (6,000 x 4,000, 256-pixel stack tiles): the scaler's
// 256 x 256 view tiles per second at fit (1,600 x 1,067, blended) and at 1:1 (unblended), turned
// and not. Stack tiles are rendered untimed; the figures are the scaler's and the conversion's.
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
#include "Pipe/MonitorConversion.h"
#include "UI/Viewer/ViewTile.h"
#include "UI/Viewer/ViewTileList.h"

#include <QRect>
#include <QString>

#include <memory>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

class GradientSource : public PipeFilter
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
        BImage* img = tile.image();
        // Only the active pixels are filled here, not the tile's padding.
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y) {
                // row16(y) gives the row in the first plane; whole planes are added to reach the
                // others.
                uint16_t* row = img->row16(y) + size_t(c) * img->planeWords();
                // The cast wraps modulo 65,536: the last pixel of plane 2 gives 103,980, stored as
                // 38,444.
                for (int x = 0; x < a.width(); ++x)
                    row[x] = uint16_t((tile.x() + x) * 7 + (tile.y() + y) * 13 + c * 5000);
            }
    }
};

AssetPtr<TileStack> renderedStack()
{
    // The initialiser runs once, on the first call, so all four configurations share one stack and
    // its tile cache. The pipeline is left alive because the stack goes on using it.
    static AssetPtr<TileStack> s_stack = [] {
        static ResourceManager* s_resources = new ResourceManager(0, 0);
        (void)s_resources;
        // The tile size has to be in place before the stack is made.
        TileSize::s_width = TileSize::s_height = 256;
        MemoryManager::instance();
        BImagePool::instance();
        auto* pipe = new ImagePipeline;
        pipe->addFilter(new GradientSource, ImagePipeline::Last);
        pipe->numberSteps();
        // The version is null: the only filter computes its pixels from coordinates and reads no
        // settings.
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
        AutoUser user;
        stack->waitBlock(user);
        return stack;
    }();
    return s_stack;
}

// range(0): the output width (1,600 for fit, 6,000 for 1:1); range(1): the rotation.
void BM_ViewTiles(benchmark::State& state)
{
    AssetPtr<TileStack> stack = renderedStack();
    const int width = int(state.range(0));
    // The height is rounded down: 1,600 gives 1,066, and 6,000 gives 4,000.
    const QSize output(width, width * kHeight / kWidth);
    // Declared before the list, so it is destroyed after it.
    TMRequestor owner;
    ViewTileList list(owner);
    // Source and output size come first, as the columns, rows and transform read below depend on
    // them.
    list.setSrcImage(stack);
    list.setOutputSize(output, 1.0, int(state.range(1)));
    // At 1:1 a 2,560 x 1,536 window's worth of tiles in the middle; at fit the whole list.
    QList<QPoint> positions;
    const int columns = width == kWidth ? 10 : list.columns, rows = width == kWidth ? 6 : list.rows;
    // Centres the window: with 24 x 16 view tiles at 1:1, c0 is 7 and r0 is 5, so the first
    // position is (1792, 1280). At fit both are 0.
    const int c0 = (list.columns - columns) / 2, r0 = (list.rows - rows) / 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            positions << QPoint((c0 + c) * 256, (r0 + r) * 256);
    // One destination and one image serve all view tiles, so allocating them is not timed.
    std::unique_ptr<BImage> destination(new BImage(1, 256, 256, 3, 2, true, 0));
    QImage image(256, 256, QImage::Format_RGB32);
    int64_t tiles = 0;
    for (auto _ : state) {
        for (const QPoint& p : positions) {
            // The cache holds fewer stack tiles than the stack has: render the ones under this
            // view tile again, untimed, when they were purged.
            const QRect area = list.transform.mapRect(QRectF(QRect(p, QSize(256, 256)).adjusted(-2, -2, 2, 2)))
                                   .toAlignedRect() &
                               QRect(0, 0, kWidth, kHeight);
            // area is the view tile mapped back to stack pixels, with a margin of 2 view pixels,
            // clipped to the image. At fit, 256 view pixels cover 960 stack pixels, so several
            // stack tiles feed one view tile.
            QList<AssetPtr<StackTile>> sources = stack->tilesIn(area, -1);
            // right() and bottom() are inclusive, hence the + 1. The widened request returns the
            // first tiles again; by then they are valid, so the repeats cost only a check.
            if (area.right() + 1 < kWidth || area.bottom() + 1 < kHeight)
                sources += stack->tilesIn(area.adjusted(0, 0, 256, 256), -1); // the apron's neighbours
            // Lives until the end of this view tile, so the sources stay in use through scale()
            // and are not purged while later ones render.
            AutoUser users;
            bool paused = false;
            for (const AssetPtr<StackTile>& t : sources) {
                // Recorded before the validity check, so a tile found valid stays held.
                users.record(t.get());
                if (!t->valid()) {
                    // The timer must not be paused twice, so the flag allows one pause per view
                    // tile and a resume only after a pause.
                    if (!paused)
                        state.PauseTiming();
                    paused = true;
                    t->validate();
                    t->waitBlock(users);
                }
            }
            if (paused)
                state.ResumeTiming();
            if (!ViewTile::scale(stack, list.transform, p, 256, destination))
                state.SkipWithError("a stack tile had no pixels");
            // The conversion to the screen image is timed together with the scaling.
            ViewTile::toImage(*destination, image, MonitorConversion::stackProfile(*stack));
            ++tiles;
        }
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(tiles);
    // A rate counter divides by the elapsed time, which is wall time here and leaves out the
    // paused rendering.
    state.counters["tiles_per_s"] = benchmark::Counter(double(tiles), benchmark::Counter::kIsRate);
}
// The 1:1 entries use kWidth itself because the code picks the central window by comparing the
// width with it.
BENCHMARK(BM_ViewTiles)
    ->ArgNames({"width", "rotation"})
    ->Args({1600, 0})
    ->Args({1600, 1})
    ->Args({kWidth, 0})
    ->Args({kWidth, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
