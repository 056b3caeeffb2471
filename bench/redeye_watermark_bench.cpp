// The post pipe's red-eye and watermark steps over a 24-megapixel image (6,000 x 4,000,
// 256-pixel tiles) on 4 workers: ten eye areas of radius 40 and a text watermark with the
// defaults, against the same pipe with both switched off; milliseconds per megapixel.
#include <benchmark/benchmark.h>

#include "Asset/AnonAllocator.h"
#include "Asset/Asset.h"
#include "Options/OptionIds.h"
#include "Utilities/Image/BImage.h"
#include "Utilities/Image/BImagePool.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/PipeFilterFactories.h"
#include "Settings/ProcessingSettings.h"
#include "Pipe/RedeyeBufFilter.h"
#include "Pipe/RedeyeRect.h"
#include "Tasks/ResourceManager.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAsset.h"

#include <QGuiApplication>
#include <QRect>

#include <chrono>
#include <cmath>

namespace {

// Runs one pipe over a generated picture twice, with two settings objects that differ in their
// switches alone, so the gap between the results is the cost of the two steps. World holds the
// process-wide set-up, both settings and the pipe; Version hands one of the settings to a tile
// stack. A fresh stack in each iteration makes the tiles render anew. EyesSource paints the pupils
// at the positions eye returns, and the red-eye track is built from the same positions.
constexpr int kWidth = 6000, kHeight = 4000;
// The area radius exceeds the pupil radius, so each area encloses its whole pupil and a ring of
// skin.
constexpr int kEyes = 10, kPupil = 16, kAreaRadius = 40;

// Spreads the eyes over three rows; i = 4 gives (2640, 1900). Centres are at least 560 apart in x,
// so areas of radius 40 do not overlap, and the last one, at x = 5440, still lies inside the
// image.
QPoint eye(int i) { return QPoint(400 + i * 560, 600 + (i % 3) * 1300); }

// Skin with ten red pupils.
class EyesSource : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return QSize(kWidth, kHeight); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        // Comes before tile.image() is used, because the loops below write three planes of 16-bit
        // samples into that image.
        tile.ensureImageValid(1, pipe, 3, 2, true);
        BImage* img = tile.image();
        const int pad = img->padWidth;
        for (int y = 0; y < img->paddedHeight(); ++y)
            for (int x = 0; x < img->paddedWidth(); ++x) {
                // Turns a position in the padded buffer into an image position. With a tile at 256
                // and a padding of 8, x = 0 is column 248 and x = 8 is column 256. Colours depend
                // on X and Y alone, so overlapping tiles agree in their padding.
                const int X = tile.x() + x - pad, Y = tile.y() + y - pad;
                // At the left and top edge X and Y are negative and so is the remainder: X = -1
                // gives 49950, which still fits the unsigned sample.
                uint16_t rgb[3] = {uint16_t(50000 + X % 9 * 50), uint16_t(37000 + Y % 7 * 70), 29000};
                for (int i = 0; i < kEyes; ++i) {
                    const QPoint c = eye(i);
                    // Compares squared distances, so no root is needed: an offset of (16, 0) gives
                    // 256 and is inside, (12, 11) gives 265 and is outside.
                    if ((X - c.x()) * (X - c.x()) + (Y - c.y()) * (Y - c.y()) <= kPupil * kPupil)
                        rgb[0] = 54000, rgb[1] = 6000, rgb[2] = 7000;
                }
                // The image is planar: channel c starts c * planeWords() words in, and rows are
                // rowWords() apart.
                for (int c = 0; c < 3; ++c)
                    img->data16[size_t(c) * img->planeWords() + size_t(y) * img->rowWords() + size_t(x)] = rgb[c];
            }
    }
};

Allocator* benchAllocator()
{
    static AnonAllocator* s = new AnonAllocator(nullptr, 1000, false, QStringLiteral("RedeyeBench"));
    return s;
}

// A version with no master and no camera reader behind it. It returns the settings it was given
// and does not own them, so releasing does nothing and the settings have to outlive it; those in
// World do, as World is never deleted.
class Version : public VersionAsset
{
public:
    explicit Version(ProcessingSettings* ps) : VersionAsset(BaseAssetPtr(), benchAllocator(), DbID()), m_ps(ps) {}
    bool valid() override { return true; }
    BString readerName() override { return BString("GenericTiff"); }
    BaseAssetPtr cameraReaderAsset() override { return BaseAssetPtr(); }
    AssetPtr<ImageMasterAsset> imageMaster() override { return AssetPtr<ImageMasterAsset>(); }
    ProcessingSettings* processingSettingsAcquire() override { return m_ps; }
    void processingSettingsRelease(ProcessingSettings*) override {}

private:
    ProcessingSettings* m_ps;
};

struct World
{
    ProcessingSettings on, off;
    ImagePipeline* pipe = new ImagePipeline; // kept: the stacks' tiles may outlive a run
    World()
    {
        // Static because the application object goes on using argc and argv after this constructor
        // has returned.
        static int argc = 1;
        static char name[] = "redeye-watermark-bench";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv); // the watermark's text needs fonts
        qputenv("CORES", "4");
        new ResourceManager(0, 0);
        MemoryManager::instance();
        BImagePool::instance();
        OptionList::buildFactoryDefaults();
        // Set before the first stack is made. At 256 pixels the image is 24 columns by 16 rows,
        // 384 tiles.
        TileSize::s_width = TileSize::s_height = 256;
        QString track;
        // Appends one track entry per eye to a single string, each made for the full image size.
        for (int i = 0; i < kEyes; ++i)
            track += RedeyeRect(eye(i).x(), eye(i).y(), kAreaRadius).toTrackString(QSize(kWidth, kHeight));
        // Both objects get the same track, mode and text, and the enable flags alone differ.
        for (ProcessingSettings* ps : {&on, &off}) {
            auto* main = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
            main->layerId = 0;
            main->layerPos = 0;
            OptionList* o = main->options;
            const bool enabled = ps == &on;
            o->setBool(OptionId::kRedeyeEnable, 0, enabled, false); // redeyeEnable
            o->setString(OptionId::kRedeyeTrack, 0, track, false);
            o->setBool(OptionId::kWatermarkEnabled, 0, enabled, false); // watermark_enabled
            o->setInt(OptionId::kWatermarkMode, 0, 1, false);        // text
            o->setString(OptionId::kWatermarkText, 0, QStringLiteral("Lumivant benchmark"), false);
            ps->addLayer(main);
        }
        // Filters run in the order they are added: source, red-eye buffer, red-eye, watermark.
        // Steps are numbered once the list is complete.
        pipe->addFilter(new EyesSource, ImagePipeline::Last);
        pipe->addFilter(new RedeyeBufFilter, ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createRedeyeFilter(), ImagePipeline::Last);
        pipe->addFilter(PipeFilterFactories::createWatermarkFilter(), ImagePipeline::Last);
        pipe->numberSteps();
    }
};

// Built by the first benchmark that runs and never deleted; later runs share it.
World& world()
{
    static World* s = new World;
    return *s;
}

// Range 0: both steps off; 1: ten eye areas and the text watermark.
void BM_RedeyeWatermark24MP(benchmark::State& state)
{
    World& w = world();
    const bool enabled = state.range(0) != 0;
    AssetPtr<VersionAsset> version(new Version(enabled ? &w.on : &w.off));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        AssetPtr<TileStack> stack(new TileStack(*w.pipe, nullptr, version, 0, true));
        const QList<AssetPtr<StackTile>> tiles = stack->tilesIn(QRect(QPoint(0, 0), stack->size()), -1);
        // All tiles are started before the first wait. Waiting right after each validate would
        // leave the workers one tile at a time.
        for (const AssetPtr<StackTile>& t : tiles)
            t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            AutoUser user;
            if (t->waitBlock(user) != 0)
                state.SkipWithError("a tile failed");
        }
        // The stack is destroyed after this line, so its teardown is missing from ms_per_MP but is
        // part of the time the benchmark library reports.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    // Two iterations in 1.2 s come to 1200 / (24 * 2) = 25 ms per megapixel.
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    state.SetLabel(enabled ? "10 eye areas and a text watermark" : "both off");
}
BENCHMARK(BM_RedeyeWatermark24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
