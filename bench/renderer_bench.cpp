// The TIFF and JPEG source renderers decoding a 24-megapixel image (6,000 x 4,000, made at start:
// an 8-bit RGB TIFF in 16-row strips and a quality-90 JPEG) into the source step of a fresh tile
// stack, every tile asked for through the pipe; reported as milliseconds per megapixel.
// BM_MasterJpegMainPipe24MP renders the JPEG master's own full-size stack through the main pipe,
// its tiles asked all at once (as an export does) or one by one, each waited alone (as a printed
// page or a scrolling view does), with the number of JPEG decodes it took.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetManager.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Pipe/ImagePipeline.h"
#include "Asset/IoAsset.h"
#include "Pipe/JpegRenderer.h"
#include "Pipe/JpegSrcFilter.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/PipeFilter.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeSettings.h"
#include "Tasks/ResourceManager.h"
#include "Settings/Settings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TiffRenderer.h"
#include "Pipe/TiffSrcFilter.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <tiffio.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

uint8_t valueAt(int x, int y, int c) { return uint8_t((x * 3 + y * 5 + c * 70 + (x ^ y) % 13) & 255); }

// Gives the step before the renderer's the file's size, as the master's reader would.
class SizedSource : public PipeFilter
{
public:
    QString name() const override { return QStringLiteral("Source"); }
    bool isPixelSource(const ProcessingSettings&, const PipeSettings&) override { return true; }
    QSize size(const ProcessingSettings&, const PipeSettings&, const QSize&) override { return QSize(kWidth, kHeight); }
    void run(const ProcessingSettings&, const PipeSettings& pipe, StackTile& tile) override
    {
        tile.ensureImageValid(1, pipe, 3, 1, true);
    }
};

struct Fixture
{
    QTemporaryDir dir;
    DbIndex db = 0;
    AssetPtr<PathAsset> folder;
    QByteArray jpeg;
    std::vector<std::unique_ptr<ImagePipeline>> pipes;
    bool ok = false;
};

bool writeTiff(const QString& path)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(16));
    std::vector<uint8_t> row(size_t(kWidth) * 3);
    bool ok = true;
    for (int y = 0; y < kHeight && ok; ++y) {
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                row[size_t(x) * 3 + size_t(c)] = valueAt(x, y, c);
        ok = TIFFWriteScanline(t, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "renderer-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    static bool ready = false;
    if (ready)
        return f;
    ready = true;
    qputenv("CORES", "2");
    new ResourceManager(0, 2);
    // The main pipe's colour steps read the staged profiles.
    static Globals* globals = new Globals;
    const QString support = QStringLiteral(LMV_STAGE_LIB_DIR "/supportfiles");
    globals->systemHome = BString(support);
    ICCManager::setSystemHomeFolder(BString(support));
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    MemoryManager::instance();
    TileSize::s_width = TileSize::s_height = 256;
    f.db = registerTestCatalogue(f.dir.path() + QStringLiteral("/cat"));
    const QString photos = f.dir.path() + QStringLiteral("/photos");
    QDir().mkpath(photos);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    f.folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(photos), f.db)));
    AutoUser user;
    user.record(f.folder.get());
    f.folder->waitBlock(user);
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHeight; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                line[x * 3 + c] = valueAt(x, y, c);
    }
    QBuffer buffer(&f.jpeg);
    buffer.open(QIODevice::WriteOnly);
    f.ok = image.save(&buffer, "JPEG", 90) && writeTiff(photos + QStringLiteral("/big.tif"));
    QFile jpegFile(photos + QStringLiteral("/big.jpg"));
    f.ok = f.ok && jpegFile.open(QIODevice::WriteOnly) && jpegFile.write(f.jpeg) == f.jpeg.size();
    return f;
}

// A version of the file's master (camera and size set as an import would), made once per file.
AssetPtr<VersionAsset> versionFor(Fixture& f, const QString& name, bool tiff)
{
    AssetManager* assets = AssetManager::instance();
    AssetPtr<ImageMasterAsset> m(assets->getAsset(BString(name), "Master", f.folder->dbId()));
    if (m.isNull())
        return AssetPtr<VersionAsset>();
    m->runInline();
    MasterTableItem row = m->row();
    if (row.camera.toQString().isEmpty()) {
        row.camera = BString(tiff ? "GenericTiff" : "GenericJpeg");
        row.fileWidth = kWidth;
        row.fileHeight = kHeight;
        CATALOGUE_SET_UP(assets->masterTable.updateItem(row));
        m->dissociate();
        m = AssetPtr<ImageMasterAsset>(assets->getAsset(BString(name), "Master", f.folder->dbId()));
        m->runInline();
    }
    static DbID ids[2];
    DbID& id = ids[tiff ? 0 : 1];
    if (!id.isValid()) {
        id = m->createVersion(DbID(f.db, 77), DbID(f.db, 78));
        QMultiMap<int, NewSettingsItem> rows;
        Settings settings(true);
        settings.toSettingsItems(rows, id, true, nullptr);
        CATALOGUE_SET_UP(assets->newSettingsTable.addOrUpdate(rows, f.db, false, false));
    }
    return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
}

// A version of the file's master with a fresh stack whose source step is the renderer's.
AssetPtr<TileStack> stackFor(Fixture& f, const QString& name, bool tiff, int& step)
{
    AssetPtr<VersionAsset> version = versionFor(f, name, tiff);
    if (version.isNull())
        return AssetPtr<TileStack>();
    auto* pipe = new ImagePipeline;
    pipe->addFilter(new SizedSource, ImagePipeline::Last);
    RendererSrcFilter* src = tiff ? static_cast<RendererSrcFilter*>(new TiffSrcFilter)
                                  : static_cast<RendererSrcFilter*>(new JpegSrcFilter);
    pipe->addFilter(src, ImagePipeline::Last);
    pipe->numberSteps();
    f.pipes.emplace_back(pipe);
    AssetPtr<TileStack> s(new TileStack(*pipe, nullptr, version, 0, true));
    AutoUser u;
    if (s->waitBlock(u) != 0)
        return AssetPtr<TileStack>();
    step = src->step();
    if (tiff) {
        s->addChildAsset(src->rendererName(), AssetPtr<TiffRenderer>(new TiffRenderer(s)));
    } else {
        // The bytes in a data asset of their own, as thumbnail and preview stacks have them.
        AssetPtr<IoDataAsset> data(new IoDataAsset(BaseAssetPtr(), Asset::s_allocator));
        data->data().allocate(static_cast<unsigned long>(f.jpeg.size()), -1);
        data->data().copy(reinterpret_cast<const unsigned char*>(f.jpeg.constData()),
                          static_cast<unsigned long>(f.jpeg.size()));
        data->setValid(true);
        s->addChildAsset(src->rendererName(), AssetPtr<JpegRenderer>(new JpegRenderer(s, step, data)));
    }
    return s;
}

// Argument: 0 TIFF, 1 JPEG.
void BM_Render24MP(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the test images could not be written");
        return;
    }
    const bool tiff = state.range(0) == 0;
    double seconds = 0;
    for (auto _ : state) {
        int step = -1;
        AssetPtr<TileStack> s = stackFor(f, tiff ? QStringLiteral("big.tif") : QStringLiteral("big.jpg"), tiff, step);
        if (s.isNull()) {
            state.SkipWithError("no tile stack");
            return;
        }
        const QSize ts = s->tileSize();
        const auto start = std::chrono::steady_clock::now();
        // Tile by tile in row order, each let go once rendered, as a viewer scrolling down would.
        for (int row = 0; row * ts.height() < kHeight; ++row)
            for (int c = 0; c * ts.width() < kWidth; ++c) {
                AssetPtr<StackTile> tile = s->tileAt(c, row, step);
                AutoUser user;
                if (tile.isNull() || tile->waitBlock(user) != 0) {
                    state.SkipWithError("a tile failed");
                    return;
                }
            }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
}
BENCHMARK(BM_Render24MP)->Arg(0)->Arg(1)->ArgName("jpeg")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Argument: 0 every tile of the last step asked at once, 1 one by one in row order, each waited.
void BM_MasterJpegMainPipe24MP(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("the test images could not be written");
        return;
    }
    AssetPtr<VersionAsset> version = versionFor(f, QStringLiteral("big.jpg"), false);
    if (version.isNull()) {
        state.SkipWithError("no version");
        return;
    }
    const bool oneByOne = state.range(0) == 1;
    double seconds = 0;
    int decodes = 0;
    for (auto _ : state) {
        // A stack of its own each time, so every render starts cold.
        AssetPtr<TileStack> s(new TileStack(*Pipe::instance(), nullptr, version, 0, true));
        s->addChildAsset(QStringLiteral("JpegRenderer"), AssetPtr<JpegRenderer>(new JpegRenderer(s)));
        AutoUser u;
        if (s->waitBlock(u) != 0) {
            state.SkipWithError("no tile stack");
            return;
        }
        const int before = JpegRenderer::decodesStarted();
        const auto start = std::chrono::steady_clock::now();
        const QList<AssetPtr<StackTile>> tiles = s->tilesIn(QRect(QPoint(0, 0), s->size()), s->lastStep());
        if (!oneByOne)
            for (const AssetPtr<StackTile>& t : tiles)
                t->validate();
        for (const AssetPtr<StackTile>& t : tiles) {
            // An aborted source tile only means "ask again", as the page and the output assets do.
            int code = 1015;
            for (int i = 0; i < 20 && code == 1015; ++i) {
                AutoUser user;
                code = t->waitBlock(user);
            }
            if (code != 0) {
                state.SkipWithError("a tile failed");
                return;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        decodes += JpegRenderer::decodesStarted() - before;
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    state.counters["ms_per_MP"] = seconds * 1000.0 / (megapixels * double(state.iterations()));
    state.counters["decodes"] = double(decodes) / double(state.iterations());
}
BENCHMARK(BM_MasterJpegMainPipe24MP)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("one_by_one")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

} // namespace

BENCHMARK_MAIN();
