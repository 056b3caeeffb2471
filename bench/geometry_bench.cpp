// The geometry steps over a 24-megapixel image (6,000 x 4,000, 256-pixel tiles) on 4 workers:
// a 3-degree rotation with lens distortion, mirror, a 3:2 crop, and a half-size post-image
// resampling; reported as milliseconds per megapixel of the source, the group together and
// each step after the source alone.
#include <benchmark/benchmark.h>

#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Pipe/CropFilter.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Pipe/MirrorFilter.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PostImageExtraPipeSettings.h"
#include "Pipe/PostImageFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Tasks/ResourceManager.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/SpatialDistortionFilter.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QRect>

#include <chrono>
#include <functional>

namespace {

// Every step is reported per megapixel of this source size, even where the crop or the half-size
// scaling leaves fewer output pixels.
constexpr int kWidth = 6000, kHeight = 4000;

class GradientSource : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return QSize(kWidth, kHeight); }
    // Each sample depends on the tile's position plus the offset in the tile, so no state passes
    // between tiles and they can be filled in any order. Plane 1 at position (100, 50) gets 1100 +
    // 650 + 5000 = 6750. The mask wraps larger sums: the far corner of plane 2 gives 127976,
    // stored as 62440.
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img->paddedHeight(); ++y) {
                // The planes lie one after another, planeWords() apart, and their rows rowWords()
                // apart. The casts make the products size_t before they are added.
                uint16_t* row = img->data16 + size_t(c) * img->planeWords() + size_t(y) * img->rowWords();
                for (int x = 0; x < img->paddedWidth(); ++x)
                    row[x] = uint16_t(((tile.x() + x) * 11 + (tile.y() + y) * 13 + c * 5000) & 0xFFFF);
            }
    }
};

Allocator* benchAllocator()
{
    // Held by a pointer and not deleted, so assets released late in the program still find their
    // allocator.
    static AnonAllocator* s = new AnonAllocator(nullptr, 1000, false, QStringLiteral("GeometryBench"));
    return s;
}

// A stand-alone version that answers with fixed values: no camera reader, no image master, and the
// settings it was given.
class Version : public VersionAsset
{
public:
    explicit Version(ProcessingSettings* ps) : VersionAsset(BaseAssetPtr(), benchAllocator(), DbID()), m_ps(ps) {}
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    BaseAssetPtr cameraReaderAsset() override { return BaseAssetPtr(); }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    // Hands out the same object to every caller without a lock or a count, which is why the
    // release does nothing. The settings must outlive this asset and stay unchanged while tiles
    // are computed.
    ProcessingSettings* processingSettingsAcquire() override { return m_ps; }
    void processingSettingsRelease(ProcessingSettings*) override {}

private:
    ProcessingSettings* m_ps;
};

struct World
{
    // As a member this is constructed before the constructor's body runs, so before the
    // application object and the managers exist.
    ProcessingSettings ps;
    World()
    {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does; hence static and not local.
        static int argc = 1;
        static char name[] = "geometry-bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        // Put in the environment before the ResourceManager is created, so that the value is there
        // from its construction on.
        qputenv("CORES", "4");
        new ResourceManager(0, 0);
        MemoryManager::instance();
        BImagePool::instance();
        OptionList::buildFactoryDefaults();
        // Set before any TileStack is built, as world() is the first call of the benchmark.
        TileSize::s_width = TileSize::s_height = 256;
        auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        main->layerId = 0;
        main->layerPos = 0;
        OptionList* o = main->options;
        // These options are the same in all runs; what a run times depends on the filters pipeFor
        // puts in the pipe.
        o->setDouble(OptionId::kRotateangle, 0, 3.0, false); // rotation
        o->setBool(OptionId::kWarpon, 0, true, false); // lens distortion
        o->setDouble(OptionId::kWarpa, 0, -0.02, false);
        o->setBool(OptionId::kBMirrorOn, 0, true, false); // mirror
        o->setBool(OptionId::kCropon, 0, true, false);  // the default 3:2 crop
        ps.addLayer(main);
    }
};

World& world()
{
    static World* s = new World;
    return *s;
}

// Factories and not filters, so that each pipe gets its own objects. The position is both the
// processing order and the benchmark's argument, and pipeFor takes the first three as the group: a
// step inserted among them shifts both.
const std::function<PipeFilter*()> kSteps[] = {
    [] { return new SpatialDistortionFilter; },
    [] { return new MirrorFilter; },
    [] { return new CropFilter; },
    [] { return new PostImageFilter; },
};
const int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);

// Step index -1: the geometry group (rotation and distortion, mirror, crop).
ImagePipeline* pipeFor(int which)
{
    auto* p = new ImagePipeline;
    // The source goes in first because the other filters need pixels to work on. With -1 the pipe
    // becomes source, distortion, mirror, crop; with 2 it is source, crop.
    p->addFilter(new GradientSource, ImagePipeline::Last);
    for (int i = 0; i < kStepCount; ++i)
        if ((which < 0 && i < 3) || which == i)
            p->addFilter(kSteps[i](), ImagePipeline::Last);
    // Called once the last filter is in, so the numbering covers the whole pipe.
    p->numberSteps();
    return p;
}

void BM_Geometry24MP(benchmark::State& state)
{
    World& w = world();
    const int which = int(state.range(0));
    ImagePipeline* pipe = pipeFor(which); // kept: the stack's tiles may outlive a run
    AssetPtr<VersionAsset> version(new Version(&w.ps));
    double seconds = 0;
    for (auto _ : state) {
        // Made anew for every stack and before the clock starts. The scale is set in all runs,
        // also those without the PostImageFilter.
        auto* extra = new PostImageExtraPipeSettings;
        extra->scale = 0.5;
        // Building the stack and listing its tiles count towards the time.
        const auto start = std::chrono::steady_clock::now();
        AssetPtr<TileStack> stack(new TileStack(*pipe, extra, version, 0, true));
        const QSize size = stack->size();
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), size), -1);
        // All tiles are requested before the first wait, so the workers can compute them side by
        // side. Waiting within this loop would allow one tile at a time.
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            AutoUser user;
            // SkipWithError marks the run as failed but does not leave the loop, so the remaining
            // tiles are still waited for.
            if (t->waitBlock(user) != 0)
                state.SkipWithError("a tile failed");
        }
        // Read while the stack and tiles are still alive: their release is left out of ms_per_MP,
        // though the benchmark's own time includes it.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // For example, 0.96 s over 2 iterations is 960 / (24 x 2) = 20 ms per megapixel.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    // The source is the pipe's first filter, so index 1 is the step being timed.
    state.SetLabel(which < 0 ? "geometry group" : pipe->filterAt(1)->name().toStdString());
}
BENCHMARK(BM_Geometry24MP)->DenseRange(-1, kStepCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
