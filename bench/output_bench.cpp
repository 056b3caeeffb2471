// A 24-megapixel tile stack (6,000 x 4,000, 256-pixel tiles, a smooth made-up image) streamed
// into JPEG (quality 90, in memory) and into 8- and 16-bit TIFF files, upright and turned by a
// quarter; reported as milliseconds per megapixel of output.
#include <benchmark/benchmark.h>

#include "Asset/Asset.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/JpegOutputAsset.h"
#include "Asset/MemoryManager.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeSettings.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/StackTile.h"
#include "Asset/TiffOutputAsset.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Computes its pixels from their coordinates, so the source step needs no input file and gives the
// same picture in every run.
class GradientSource : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return QSize(kWidth, kHeight); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const QSize a = tile.activeSize();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < a.height(); ++y) {
                // The colours lie in separate planes: planeWords is the distance, in 16-bit words,
                // from a row of one plane to the same row of the next.
                uint16_t* row = img->row16(y) + size_t(c) * img->planeWords();
                // The tile's position is added so that the pattern continues across tile borders.
                // At x = 256, y = 0 in plane 1 the value is 256 * 9 + 7000 = 9304; sums above
                // 65535 wrap round.
                for (int x = 0; x < a.width(); ++x)
                    row[x] = uint16_t(((tile.x() + x) * 9 + (tile.y() + y) * 13 + c * 7000) & 0xFFFF);
            }
    }
};

// The pipeline and the resource manager are created once and kept, while each call returns a new
// stack that has already been waited for. The tile size is set before the stack is constructed.
AssetPtr<TileStack> benchStack()
{
    static ImagePipeline* s_pipe = [] {
        auto* p = new ImagePipeline;
        p->addFilter(new GradientSource, ImagePipeline::Last);
        // The steps are numbered after the last filter has been added.
        p->numberSteps();
        return p;
    }();
    static ResourceManager* s_resources = new ResourceManager(0, 0);
    (void)s_resources;
    TileSize::s_width = TileSize::s_height = 256;
    MemoryManager::instance();
    BImagePool::instance();
    AssetPtr<TileStack> stack(new TileStack(*s_pipe, nullptr, AssetPtr<VersionAsset>(), 0, true));
    AutoUser user;
    stack->waitBlock(user);
    return stack;
}

// kind: 0 JPEG, 1 TIFF 8-bit, 2 TIFF 16-bit; the second argument is the rotation.
void BM_Output24MP(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int rotation = int(state.range(1));
    AssetPtr<TileStack> stack = benchStack();
    QTemporaryDir dir;
    double seconds = 0;
    for (auto _ : state) {
        // The clock starts before the output asset is created, so its construction and settings
        // count towards the time.
        const auto start = std::chrono::steady_clock::now();
        AssetPtr<OutputAsset> out;
        if (kind == 0) {
            auto* jpeg = new JpegOutputAsset(BaseAssetPtr());
            jpeg->setQuality(90);
            out = AssetPtr<OutputAsset>(jpeg);
        } else {
            auto* tiff = new TiffOutputAsset(BaseAssetPtr());
            // Only kind 2 asks for 16 bits; kind 1 takes the same branch and writes 8.
            tiff->set16Bit(kind == 2);
            tiff->setFileName(BString(dir.path() + "/bench.tif"));
            // Every iteration writes to the same file name, so from the second one on the file
            // already exists.
            tiff->setAllowOverwrite(true);
            out = AssetPtr<OutputAsset>(tiff);
        }
        out->setImage(stack);
        out->setRotation(rotation);
        AutoUser user;
        if (out->waitBlock(user) != 0)
            state.SkipWithError("the output failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // Two iterations taking 2.4 s together give 2400 / (24 x 2) = 50 ms per megapixel.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
}
// Three kinds times two rotations make six cases, each run for two iterations.
BENCHMARK(BM_Output24MP)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"kind", "rotation"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
