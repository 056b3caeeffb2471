// Noise removal through the post pipe on 12 megapixels (4,000 x 3,000, a noisy 8-bit RGB TIFF made
// at start) on 4 workers (CORES=4): every tile of a catalogue version's post-pipe stack asked for
// at full size, without the noise step, with it on a master whose profile is still to be measured
// (the measurement at mip 1 and the removal), and with it again once the profile is held (the
// removal alone), each on a new version so that its main pipe runs too. Milliseconds per megapixel.
#include "BenchMain.h"

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetManager.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Metadata/ExifList.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Asset/NoiseLibrary.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/PostPipe.h"
#include "Tasks/ResourceManager.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Pipe/StackTile.h"
#include "Utilities/Image/TileSize.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kIterations = 2;

struct Fixture
{
    QTemporaryDir dir;
    DbIndex db = 0;
    AssetPtr<PathAsset> folder;
    QList<AssetPtr<ImageMasterAsset>> masters;
    quint64 nextId = 1000;
    bool ok = false;
};

bool writeTiff(const QString& path, const std::vector<uint8_t>& pixels)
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
    bool ok = true;
    for (int y = 0; y < kHeight && ok; ++y)
        ok = TIFFWriteScanline(t, const_cast<uint8_t*>(pixels.data() + size_t(y) * kWidth * 3), uint32_t(y), 0) == 1;
    TIFFClose(t);
    return ok;
}

Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "post-pipe-noise-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    static bool ready = false;
    if (ready)
        return f;
    ready = true;
    qputenv("CORES", "4");
    new ResourceManager(0, 2);
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    MemoryManager::instance();
    if (!globals)
        globals = new Globals;
    if (!NoiseLibraryEntries::handle())
        return f;
    ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    TileSize::s_width = TileSize::s_height = 256;
    f.db = registerTestCatalogue(f.dir.path() + QStringLiteral("/cat"));
    const QString photos = f.dir.path() + QStringLiteral("/photos");
    QDir().mkpath(photos);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    f.folder = AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(photos), f.db)));
    AutoUser user;
    user.record(f.folder.get());
    f.folder->waitBlock(user);

    // Smooth gradients with Gaussian noise of sigma 8.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 3);
    std::mt19937 gen(5);
    std::normal_distribution<float> n(0.0f, 8.0f);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const float base = 120 + 70 * std::sin(x * 0.002f + c) * std::cos(y * 0.0015f);
                pixels[(size_t(y) * kWidth + x) * 3 + c] = uint8_t(std::max(0.0f, std::min(255.0f, base + n(gen))));
            }
    f.ok = true;
    for (int i = 0; i < 2 * kIterations && f.ok; ++i)
        f.ok = writeTiff(photos + QStringLiteral("/noisy%1.tif").arg(i), pixels);
    return f;
}

// A new version of master i whose main layer holds noise removal on or off.
AssetPtr<VersionAsset> versionOf(Fixture& f, int i, bool noiseRemoval)
{
    AssetManager* assets = AssetManager::instance();
    const BString name(QStringLiteral("noisy%1.tif").arg(i));
    AssetPtr<ImageMasterAsset> m(assets->getAsset(name, "Master", f.folder->dbId()));
    if (m.isNull())
        return {};
    m->runInline();
    MasterTableItem row = m->row();
    row.camera = BString("GenericTiff");
    row.fileWidth = kWidth;
    row.fileHeight = kHeight;
    CATALOGUE_SET_UP(assets->masterTable.updateItem(row));
    m->dissociate();
    m = AssetPtr<ImageMasterAsset>(assets->getAsset(name, "Master", f.folder->dbId()));
    m->runInline();
    f.masters.append(m);
    const DbID id = m->createVersion(DbID(f.db, f.nextId), DbID(f.db, f.nextId + 1));
    f.nextId += 2;
    QMultiMap<int, NewSettingsItem> rows;
    Settings settings(true);
    if (noiseRemoval) {
        OptionList* o = settings.layerByID(0)->options;
        o->setBool(OptionId::kLVNOn, 0, true, false);
        o->setInt(OptionId::kLVNPreset, 0, 4, false);
        o->setInt(OptionId::kLVNStrength, 0, 40, false);
        o->setInt(OptionId::kLVNDetail, 0, 20, false);
    }
    settings.toSettingsItems(rows, id, true, nullptr);
    CATALOGUE_SET_UP(assets->newSettingsTable.addOrUpdate(rows, f.db, false, false));
    return AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
}

// Seconds for every tile of a fresh post-pipe stack of the version at full size; < 0 on a failure.
double renderSeconds(const AssetPtr<VersionAsset>& v)
{
    if (v.isNull())
        return -1;
    AssetPtr<TileStack> s(new TileStack(*PostPipe::instance(), nullptr, v, 0, true));
    AutoUser users;
    if (s->waitBlock(users) != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    QList<AssetPtr<StackTile>> tiles = s->tilesIn(QRect(QPoint(0, 0), s->size()), -1);
    for (const AssetPtr<StackTile>& t : tiles)
        t->validate();
    for (const AssetPtr<StackTile>& t : tiles) {
        int code = 1018; // a tile the source's ring passed by is asked for again
        for (int i = 0; i < 20 && code == 1018; ++i) {
            AutoUser user;
            code = t->waitBlock(user);
        }
        if (code != 0)
            return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument: 0 without the noise step; 1 with it, on masters whose profile is still to be measured;
// 2 with it, on new versions of those masters, whose profile they now hold. Every run renders a
// new version, so its main pipe runs too.
void BM_PostPipeNoise12MP(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ok) {
        state.SkipWithError("no noise library, or the test images could not be written");
        return;
    }
    const int mode = int(state.range(0));
    int run = 0;
    double seconds = 0;
    for (auto _ : state) {
        const int master = mode == 0 ? run : kIterations + run;
        ++run;
        const double s = renderSeconds(versionOf(f, master, mode != 0));
        if (s < 0) {
            state.SkipWithError("a tile failed");
            return;
        }
        seconds += s;
    }
    state.counters["ms_per_MP"] = seconds * 1000.0 / (double(kWidth) * kHeight / 1e6 * double(state.iterations()));
    state.SetLabel(mode == 0 ? "noise step off" : mode == 1 ? "profile measured and noise removed" : "noise removed");
}
BENCHMARK(BM_PostPipeNoise12MP)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kIterations);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv,
                         "Noise removal through the post pipe on 12 megapixels, per megapixel, on 4 workers.");
}
