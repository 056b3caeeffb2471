// Curves, colour, selective colour, local contrast and sharpening over a 24-megapixel image
// (6,000 x 4,000, 256-pixel tiles) on 4 workers (CORES=4), each step after the source alone;
// reported as milliseconds per megapixel, the source alone as its own line to subtract.
#include <benchmark/benchmark.h>

#include "Asset/AnonAllocator.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Asset/CSelectiveColorData.h"
#include "Pipe/ColorFilter.h"
#include "Pipe/CurvesFilter.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionArrays.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/SelectiveColorFilter.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/SharpenFilter.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Pipe/USMFilter.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QRect>

#include <chrono>
#include <functional>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A cheap pixel source that computes its samples from the position, so no file is read and little
// time is added to the step under test.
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
        // The tile's image must be made valid before image() is used and written to.
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        // Samples are 16-bit and planar: channel c starts planeWords() further on for each
        // channel, and rows are rowWords() apart. The padding is filled as well, since filters may
        // read beyond the tile's edge.
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img->paddedHeight(); ++y) {
                uint16_t* row = img->data16 + size_t(c) * img->planeWords() + size_t(y) * img->rowWords();
                // The mask wraps the gradient within 16 bits: for channel 0, position 6,000 across
                // and 0 down gives 66,000, stored as 464.
                for (int x = 0; x < img->paddedWidth(); ++x)
                    row[x] = uint16_t(((tile.x() + x) * 11 + (tile.y() + y) * 13 + c * 5000) & 0xFFFF);
            }
    }
};

// Never deleted, so it outlives the versions that were made with it.
Allocator* benchAllocator()
{
    static AnonAllocator* s = new AnonAllocator(nullptr, 1000, false, QStringLiteral("DetailBench"));
    return s;
}

// A version with no image behind it: it hands out the given settings and empty pointers for the
// image master and tile stack. The settings are borrowed, which is why releasing them does
// nothing.
class Version : public VersionAsset
{
public:
    explicit Version(ProcessingSettings* ps) : VersionAsset(BaseAssetPtr(), benchAllocator(), DbID()), m_ps(ps) {}
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    AssetPtr<TileStack> tileStack(int, bool) override { return {}; }
    ProcessingSettings* processingSettingsAcquire() override { return m_ps; }
    void processingSettingsRelease(ProcessingSettings*) override {}

private:
    ProcessingSettings* m_ps;
};

// getVariant returns a value, so the array is changed as a copy and must be stored back to take
// effect. Values have to fit 0 to 65535, because the cast drops higher bits.
void setCell(OptionList* o, const char* name, int column, int row, int value)
{
    int2Array a = o->getVariant(QString::fromLatin1(name)).value<int2Array>();
    a.set(column, row, uint16_t(value));
    o->setVariant(QString::fromLatin1(name), 0, QVariant::fromValue(a));
}

struct World
{
    ProcessingSettings ps;
    World()
    {
        static int argc = 1;
        static char name[] = "detail-filters-bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        // The environment variable has to be set before the ResourceManager is created on the next
        // line.
        qputenv("CORES", "4");
        new ResourceManager(0, 0);
        MemoryManager::instance();
        BImagePool::instance();
        // The factory defaults come before the layer's OptionList is made, and setCell below edits
        // arrays it reads from that list.
        OptionList::buildFactoryDefaults();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_LIB_DIR "/supportfiles"));
        // Set before any tile stack exists. With tiles counted from the image's corner, 6,000 x
        // 4,000 takes 24 columns and 16 rows, 384 tiles.
        TileSize::s_width = TileSize::s_height = 256;
        auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        main->layerId = 0;
        main->layerPos = 0;
        OptionList* o = main->options;
        o->setBool(QStringLiteral("curveson"), 0, true); // an S curve
        // The point count must agree with the four points written below. They lower 16,000 to
        // 12,000 and raise 48,000 to 53,000 with the ends fixed, so the curve is no identity.
        setCell(o, "curves_m_cn", 0, 0, 4);
        const int xs[4] = {0, 16000, 48000, 65535}, ys[4] = {0, 12000, 53000, 65535};
        for (int k = 0; k < 4; ++k) {
            setCell(o, "curves_m_cx", k, 0, xs[k]);
            setCell(o, "curves_m_cy", k, 0, ys[k]);
        }
        o->setInt(QStringLiteral("sat"), 0, 30);
        o->setInt(QStringLiteral("hue"), 0, 5);
        CSelectiveColorData sc;
        sc.range(4).hue = -20;
        sc.range(4).saturation = 15;
        o->setString(QStringLiteral("selective_color"), 0, sc.data());
        o->setBool(QStringLiteral("lc_enabled"), 0, true);
        o->setBool(OptionId::kSharpenon, 0, true, false);
        o->setInt(OptionId::kNewsharpen, 0, 150, false);
        // Settings for all five steps are switched on in this one layer; which of them costs time
        // depends on the filter in the pipeline.
        ps.addLayer(main);
    }
};

// Made on first use and never destroyed, so the settings stay valid for the versions and pipelines
// that refer to them.
World& world()
{
    static World* s = new World;
    return *s;
}

// Factories instead of instances, so each pipeline gets a filter of its own. The position in this
// list is the benchmark's argument: 0 is the curves step and 4 the sharpening.
const std::function<PipeFilter*()> kSteps[] = {
    [] { return new CurvesFilter; },
    [] { return new ColorFilter; },
    [] { return new SelectiveColorFilter; },
    [] { return new USMFilter; },
    [] { return new SharpenFilter; },
};
// Derived from the list, so a step added there is picked up by the benchmark's range without
// further change.
const int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);

// Step index -1: the source alone.
ImagePipeline* pipeFor(int which)
{
    auto* p = new ImagePipeline;
    // The source must go in first: the steps after it need its pixels, and the label below takes
    // the step from index 1.
    p->addFilter(new GradientSource, ImagePipeline::Last);
    if (which >= 0)
        p->addFilter(kSteps[which](), ImagePipeline::Last);
    // Numbering comes after the last filter has been added, so that it covers them all.
    p->numberSteps();
    return p;
}

void BM_DetailSteps24MP(benchmark::State& state)
{
    World& w = world();
    const int which = int(state.range(0));
    ImagePipeline* pipe = pipeFor(which); // kept: the stack's tiles may outlive a run
    double seconds = 0;
    for (auto _ : state) {
        AssetPtr<VersionAsset> version(new Version(&w.ps)); // fresh curve tables each run
        const auto start = std::chrono::steady_clock::now();
        // Building the stack and listing its tiles are inside the measured span; creating the
        // version before it and destroying both after it are not.
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, false));
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, kWidth, kHeight), -1);
        // All tiles are requested before the first is waited for, so the workers can take them in
        // parallel. Waiting inside this loop would handle them one at a time.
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
    // Uses the seconds summed above, not the library's own time column: 2 iterations taking 0.96 s
    // together give 960 / (24 x 2) = 20 ms per megapixel.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    state.SetLabel(which < 0 ? "source alone" : pipe->filterAt(1)->name().toStdString());
}
// The range -1 to 4 gives six lines, the first being the source alone.
BENCHMARK(BM_DetailSteps24MP)->DenseRange(-1, kStepCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
