// Ten mixed regions (three circles, three polygons, two curves, two brush regions) on one
// adjustment layer over a 24-megapixel stack (6,000 x 4,000, 256-pixel tiles) on 4 workers: the
// layer's alpha built from the regions and blended; against the same layer without regions.
// Reported as milliseconds per megapixel.
#include <benchmark/benchmark.h>

#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Regions/BezierRegion.h"
#include "Regions/BrushRegion.h"
#include "Regions/CircularRegion.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Pipe/LayerFilter.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Regions/PolygonRegion.h"
#include "Settings/ProcessingSettings.h"
#include "Tasks/ResourceManager.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QRect>

#include <chrono>

namespace {

// Measures what region masks add to an adjustment layer, using a flat picture and a trivial
// adjustment so that little else takes time. settings builds two layers and, on request, gives the
// upper one the shapes from addRegions; Version passes the result to a tile stack. FlatSource
// fills the tiles and DoubleFilter processes the layer whose id is not 0. setUp has to run before
// the first of these objects is made, and the benchmark calls it at its start.
constexpr int kWidth = 6000, kHeight = 4000;

class FlatSource : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override
    {
        return QSize(kWidth, kHeight);
    }
    // One constant colour fills the whole buffer, so padding and tile position need no handling.
    // The image has to be made valid before it is cleared.
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 2, true);
        tile.image()->clear(10000, 20000, 30000);
    }
};

// The adjustment: the tile doubled into the temp image, blended through the layer's alpha.
class DoubleFilter : public LayerFilter
{
public:
    QString name() const override { return QStringLiteral("Double"); }
    // Skips a null layer and layer 0, so the doubling happens on the adjustment layer alone.
    bool needsToRunLayer(const ProcessingSettings&, const PipeSettings&, SettingsLayer* l) const override
    {
        return l && l->layerId != 0;
    }
    void runLayer(const ProcessingSettings&, const PipeSettings&, StackTile& tile, SettingsLayer* l) const override
    {
        if (l->layerId == 0)
            return;
        BImage* src = tile.image();
        BImage* dst = tile.tempImage();
        // planeBytes counts bytes and the samples have two each, so half of it is one plane in
        // words; three planes follow one another. A plane of 131,072 bytes gives 196,608 samples.
        const size_t n = size_t(src->planeBytes / 2) * 3;
        // Works in int and clamps, so doubling cannot wrap around. The source's 10000, 20000 and
        // 30000 become 20000, 40000 and 60000 and stay below the limit.
        for (size_t i = 0; i < n; ++i)
            dst->data16[i] = uint16_t(qMin(65535, 2 * int(src->data16[i])));
        // Marks the temp image as the one with the result; without it the doubled samples would
        // stay unused in the second buffer.
        tile.usesTempImage = true;
    }
};

// One allocator for the whole process, created on first use and never deleted, so a version or
// tile that lives on after a run still has it.
Allocator* benchAllocator()
{
    static AnonAllocator* s = new AnonAllocator(nullptr, 100000, false, QStringLiteral("RegionBench"));
    return s;
}

// Holds a borrowed pointer to the settings and hands out that same pointer on each acquire.
// Release has nothing to free, so the settings have to live as long as the version and its stacks.
class Version : public VersionAsset
{
public:
    explicit Version(ProcessingSettings* ps) : VersionAsset(BaseAssetPtr(), benchAllocator(), DbID()), m_ps(ps) {}
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    ProcessingSettings* processingSettingsAcquire() override { return m_ps; }
    void processingSettingsRelease(ProcessingSettings*) override {}

private:
    ProcessingSettings* m_ps;
};

// Gives a polygon or a curve the same five-point outline, enlarged by scale and then placed with
// setPos: at scale 200 the point (4, 2) becomes (800, 400). Returns its argument, typed, so the
// call fits into a list expression.
template <class T>
T* shape(T* r, QPoint pos, int scale)
{
    const QList<QPoint> pts = {QPoint(0, 0), QPoint(3, -1), QPoint(4, 2), QPoint(2, 4), QPoint(-1, 3)};
    for (const QPoint& p : pts)
        r->addPoint(p * scale, -1);
    r->setPos(pos);
    r->setFeatherRadius(20);
    r->setInputMode(CShapeRegion::EditingShape);
    return r;
}

void addRegions(SettingsLayer* layer)
{
    QList<SettingsRegion*> regions;
    // Centres move diagonally and radii grow; the outer radius stays 250 above the inner. The last
    // circle is at (4400, 2700) with radii 500 and 750.
    for (int i = 0; i < 3; ++i) {
        auto* c = new CircularSettingsRegion;
        c->centre = QPoint(800 + i * 1800, 900 + i * 900);
        c->rad1 = 300 + 100 * i;
        c->rad2 = c->rad1 + 250;
        regions << c;
    }
    // The scale grows from 200 to 300, and the last polygon is placed at (3900, 1000).
    for (int i = 0; i < 3; ++i)
        regions << shape(new CPolygonRegion, QPoint(500 + i * 1700, 2600 - i * 800), 200 + 50 * i);
    for (int i = 0; i < 2; ++i)
        regions << shape(new CBezierRegion, QPoint(2500 + i * 1500, 300 + i * 2000), 250);
    for (int i = 0; i < 2; ++i) {
        auto* b = new CBrushRegion(QSize(kWidth, kHeight));
        // Strokes of size 120, 160 and 200. The third is an eraser and is appended last, after the
        // two painted strokes it can take away from.
        for (int s = 0; s < 3; ++s) {
            auto* stroke = new CBrushStroke(120 + 40 * s, 0.8, Qt::white,
                                            s == 2 ? CBrushRegion::PaintEraser : CBrushRegion::PaintNormal);
            // For i = 1 and s = 2 the path is (1100, 3300), (3300, 3700), (5200, 3300). All points
            // lie inside the image.
            stroke->setPoints(QList<QPoint>{QPoint(300 + 400 * s, 3000 + 300 * i), QPoint(2500 + 400 * s, 3400 + 300 * i),
                                            QPoint(5200, 3700 - 200 * s)});
            b->appendStroke(stroke);
        }
        regions << b;
    }
    // Numbers the regions 0 to 9 across all kinds, so that no two on the layer share an id. Id and
    // position are filled in before the region is handed to the layer.
    int id = 0;
    for (SettingsRegion* r : regions) {
        r->regionid = id;
        r->regionpos = id;
        ++id;
        layer->addRegion(r);
    }
}

// Creates both layers in either case, so the two runs differ in the regions alone. Layer 0 is the
// one DoubleFilter leaves out; layer 1 carries the adjustment.
ProcessingSettings* settings(bool withRegions)
{
    auto* ps = new ProcessingSettings;
    for (int id : {0, 1}) {
        auto* l = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        l->layerId = id;
        l->layerPos = id;
        ps->addLayer(l);
        if (id == 1 && withRegions)
            addRegions(l);
    }
    return ps;
}

void setUp()
{
    // The initialiser of a static runs once, so the second benchmark argument does not create
    // another application object or ResourceManager.
    static bool s_done = [] {
        // Static because the application object goes on referring to them after the lambda has
        // returned.
        static int argc = 1;
        static char name[] = "region-alpha-bench";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        qputenv("CORES", "4");
        new ResourceManager(0, 0);
        MemoryManager::instance();
        BImagePool::instance();
        OptionList::buildFactoryDefaults();
        TileSize::s_width = TileSize::s_height = 256;
        return true;
    }();
    (void)s_done;
}

void BM_RegionAlpha24MP(benchmark::State& state)
{
    setUp();
    const bool withRegions = state.range(0) != 0;
    ProcessingSettings* ps = settings(withRegions); // kept: the version's snapshot
    auto* pipe = new ImagePipeline;                  // kept: the stack's tiles may outlive a run
    // The source has to come first, as DoubleFilter reads the image it fills. numberSteps follows
    // once both are added.
    pipe->addFilter(new FlatSource, ImagePipeline::Last);
    pipe->addFilter(new DoubleFilter, ImagePipeline::Last);
    pipe->numberSteps();
    AssetPtr<VersionAsset> version(new Version(ps));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new stack in each iteration, so tiles rendered for the one before are not reused.
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, kWidth, kHeight), -1);
        // Starts all 384 tiles before waiting for the first, which lets the workers render side by
        // side.
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            AutoUser user;
            if (t->waitBlock(user) != 0)
                state.SkipWithError("a tile failed");
        }
        // Taken while the stack still exists, so destroying it is not counted here.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // Divides by megapixels and iterations: 2 iterations in 0.96 s give 960 / 48 = 20 ms per
    // megapixel.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    state.SetLabel(withRegions ? "ten mixed regions" : "no regions");
}
// Argument 0 is the layer without regions and 1 the layer with ten; the difference between them is
// the cost of the masks.
BENCHMARK(BM_RegionAlpha24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
