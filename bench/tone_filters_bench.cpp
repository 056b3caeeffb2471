// The colour and tone steps of the main pipe over a 24-megapixel TIFF-type image (6,000 x 4,000,
// 256-pixel tiles) on 4 workers: into the working space from sRGB, highlight recovery, a click
// white, exposure +0.5, fill light 1 and out to sRGB; reported as milliseconds per megapixel,
// all steps together and each one after the source alone.
#include <benchmark/benchmark.h>

#include "Asset/Asset.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Pipe/CMCameraRgbToWorkingspace.h"
#include "CameraReader.Utils/CameraDescriptor.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "CameraReader/CameraReaderPlugin.h"
#include "Pipe/ExposureFilter.h"
#include "Pipe/FillLightFilter.h"
#include "Pipe/HighlightFilter.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/AnonAllocator.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Settings/ProcessingSettings.h"
#include "Tasks/ResourceManager.h"
#include "Pipe/SDKCMFilter.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"
#include "Pipe/WhiteBalanceFilter.h"

#include <QCoreApplication>
#include <QRect>

#include <chrono>
#include <functional>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A computed pixel source, so that no file has to be read or decoded and the source costs little
// beside the steps under test.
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
        // Sets up the three 16-bit planes that the loops below write through data16, so it has to
        // come before image() is used.
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        for (int c = 0; c < 3; ++c)
            for (int y = 0; y < img->paddedHeight(); ++y) {
                // The planes follow one another in the buffer; both offsets count 16-bit words,
                // not bytes. The padded area is filled too, not just the tile's own pixels.
                uint16_t* row = img->data16 + size_t(c) * img->planeWords() + size_t(y) * img->rowWords();
                // Values depend on the position in the whole image, so neighbouring tiles agree
                // where their padding overlaps. The mask wraps the ramp: the last pixel of plane 2
                // gives 65,989 + 51,987 + 10,000 = 127,976, stored as 62,440.
                for (int x = 0; x < img->paddedWidth(); ++x)
                    row[x] = uint16_t(((tile.x() + x) * 11 + (tile.y() + y) * 13 + c * 5000) & 0xFFFF);
            }
    }
};

// Lists no cameras and answers only the profile question, with the same name that World sets on
// the reader.
class Plugin : public CameraReaderPlugin
{
public:
    const CameraTableRow* cameras() const override { return nullptr; }
    int getCameraProfile(QString& n) override
    {
        n = QStringLiteral("srgb.icm");
        return 1;
    }
};

Allocator* benchAllocator()
{
    // Made on first use and never deleted, so assets released late, even at exit, still have their
    // allocator.
    static AnonAllocator* s = new AnonAllocator(nullptr, 1000, false, QStringLiteral("ToneBench"));
    return s;
}

// Wraps a ready-made reader as an asset that always reports itself valid, so there is nothing to
// load. It does not own the reader.
class ReaderAsset : public CameraReaderAsset
{
public:
    explicit ReaderAsset(CameraReader* r) : CameraReaderAsset(BaseAssetPtr(), benchAllocator()), m_reader(r) {}
    bool valid() override { return true; }
    CameraReader* cameraReader() override { return m_reader; }

private:
    CameraReader* m_reader;
};

// A version without a catalogue row: it hands out the World's settings and reader in place of
// loaded ones, and has no image master. The settings pointer is borrowed, which is why the release
// does nothing; the settings must outlive every stack built on the version.
class Version : public VersionAsset
{
public:
    Version(ProcessingSettings* ps, CameraReader* reader)
        : VersionAsset(BaseAssetPtr(), benchAllocator(), DbID()), m_ps(ps), m_reader(new ReaderAsset(reader))
    {
    }
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    BaseAssetPtr cameraReaderAsset() override { return m_reader; }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    ProcessingSettings* processingSettingsAcquire() override { return m_ps; }
    void processingSettingsRelease(ProcessingSettings*) override {}

private:
    ProcessingSettings* m_ps;
    BaseAssetPtr m_reader;
};

// The process-wide setup and the settings shared by all runs. The constructor's order matters:
// application and managers first, then option defaults, profile folder and tile size, and last the
// reader and the settings layer that rely on them.
struct World
{
    ProcessingSettings ps;
    CameraReader* reader;
    World()
    {
        static int argc = 1;
        static char name[] = "tone-filters-bench";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        // Set ahead of the ResourceManager, so that the value is in the environment when the
        // workers are set up.
        qputenv("CORES", "4");
        new ResourceManager(0, 0);
        MemoryManager::instance();
        BImagePool::instance();
        OptionList::buildFactoryDefaults();
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_LIB_DIR "/supportfiles"));
        // Static and shared by all stacks, so it has to be set before the first one is made.
        TileSize::s_width = TileSize::s_height = 256;
        // Nothing is written at this path; the pixels come from GradientSource and the reader only
        // describes the image.
        reader = new CameraReader(nullptr, new CameraDescriptor, BString("/bench.tif"));
        reader->setPlugin(new Plugin, false);
        // The top of the 16-bit range, matching the values GradientSource produces.
        reader->setWhiteLevel(65535);
        reader->setProfileName(BString("srgb.icm")); // the file's profile, from the installation
        auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        main->layerId = 0;
        main->layerPos = 0;
        // Non-neutral values, so that the tone steps have real work to do. They are filled in
        // before the layer joins the settings.
        OptionList* o = main->options;
        o->setInt(OptionId::kHighlightrecval, 0, 50, false);   // highlight recovery
        o->setInt(OptionId::kHighlightrange, 0, 25, false);   // its range
        o->setBool(OptionId::kWhiteauto, 0, true, false); // a click white of 4000 K
        o->setInt(OptionId::kWhitetype, 0, 6, false);
        o->setInt(OptionId::kKelvin, 0, 4000, false);
        o->setDouble(OptionId::kExposureval, 0, 0.5, false); // exposure
        o->setDouble(OptionId::kFillamount, 0, 1.0, false); // fill light
        o->setInt(OptionId::kWorkingspace, 0, 1, false);      // out to sRGB
        ps.addLayer(main);
    }
};

World& world()
{
    // Never deleted, so the settings and the reader stay valid for tiles that are still alive at
    // exit.
    static World* s = new World;
    return *s;
}

// Factories rather than filters, since every pipeline needs filter objects of its own. The order
// is the order of the steps in the pipe, and the index is the benchmark's argument, so moving an
// entry changes what each argument measures.
const std::function<PipeFilter*()> kSteps[] = {
    [] { return new CameraRgbToWsFilter(CameraRgbToWsFilter::Rendered); },
    [] { return new HighlightFilter; },
    [] { return new WhiteBalanceFilter; },
    [] { return new ExposureFilter; },
    [] { return new FillLightFilter; },
    [] { return new SDKCMFilter; },
};
// Taken from the array, so a new step is registered by itself: six entries give the arguments -1
// to 5.
const int kStepCount = int(sizeof kSteps / sizeof kSteps[0]);

// Step index -1: every step.
ImagePipeline* pipeFor(int which)
{
    // The source always goes in first, so with a single step chosen that step is filter 1, which
    // the benchmark's label relies on.
    auto* p = new ImagePipeline;
    p->addFilter(new GradientSource, ImagePipeline::Last);
    for (int i = 0; i < kStepCount; ++i)
        if (which < 0 || which == i)
            p->addFilter(kSteps[i](), ImagePipeline::Last);
    // Numbers the finished chain, so it follows the last addFilter.
    p->numberSteps();
    return p;
}

void BM_ToneSteps24MP(benchmark::State& state)
{
    World& w = world();
    const int which = int(state.range(0));
    ImagePipeline* pipe = pipeFor(which); // kept: the stack's tiles may outlive a run
    AssetPtr<VersionAsset> version(new Version(&w.ps, w.reader));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A new stack for each iteration starts without rendered tiles; reusing one could time
        // tiles that are already valid. Its construction is part of the time.
        AssetPtr<TileStack> stack(new TileStack(*pipe, nullptr, version, 0, true));
        // Step -1 stands for the end of the chain. The image gives 24 x 16 = 384 tiles, the last
        // column and row only partly filled.
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(0, 0, kWidth, kHeight), -1);
        // All tiles are requested before any is waited for, so the workers can run them side by
        // side; waiting straight after each request would render them one after another.
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            AutoUser user;
            if (t->waitBlock(user) != 0)
                state.SkipWithError("a tile failed");
        }
        // Taken before the tiles and the stack go out of scope, so releasing them is not counted
        // here.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // For example, 1.2 seconds over 2 iterations is 1,200 / (24 x 2) = 25 ms per megapixel.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    state.SetLabel(which < 0 ? "all steps" : pipe->filterAt(1)->name().toStdString());
}
// Wall time, because the rendering happens on worker threads while this one waits. Each
// single-step figure still includes the source.
BENCHMARK(BM_ToneSteps24MP)->DenseRange(-1, kStepCount - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
