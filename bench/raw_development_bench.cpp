// The development steps of the main pipe (raw data, demosaic, binning) on a 24-megapixel DNG
// (6,000 x 4,000 samples) written at start, opened as an image master and version of a
// catalogue in a temporary folder: every tile of the development's last step at mip 0 and
// mip 2, rendered again each iteration from the decoded samples. Times per megapixel of the
// full-size image in the "s/MP" counter.
#include "BenchMain.h"

#include "../rawlib/testsupport/DngFixture.h"
#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetManager.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "DbManager/DbManager.h"
#include "Metadata/ExifList.h"
#include "Asset/ImageMasterAsset.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Pipe/Pipe.h"
#include "Pipe/PipeFilter.h"
#include "Tasks/ResourceManager.h"
#include "Settings/Settings.h"
#include "Pipe/StackTile.h"
#include "Pipe/TileStack.h"
#include "Asset/VersionAllocator.h"
#include "Asset/VersionAsset.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Measures how long the development steps take once a picture is in a catalogue. prepare does the
// untimed work: it starts the application objects, writes the DNG, opens a catalogue, creates a
// master and a version and leaves the version in version(). BM_Develop depends on that and takes
// its tile stack from there. Each iteration discards the rendered tiles, asks for the whole grid
// at one pipe step and waits for it.
constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

// Built on the first call and removed with its contents when statics are destroyed. prepare calls
// it before version(), so the version reference is destroyed first and the folder after it.
QTemporaryDir* folder()
{
    static QTemporaryDir dir;
    return &dir;
}

AssetPtr<VersionAsset>& version()
{
    static AssetPtr<VersionAsset> v;
    return v;
}

bool prepare()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // have to be static and not locals of prepare.
    static int argc = 1;
    static char name[] = "raw-development-bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    // Has to be in the environment before the ResourceManager is constructed on the next line.
    qputenv("CORES", "3");
    new ResourceManager(0, 2);
    OptionList::buildFactoryDefaults();
    ExifList::buildFactoryDefaults();
    CameraReaderFactory::initialize();
    MemoryManager::instance();

    DngFixture::Options o;
    o.width = kWidth;
    o.height = kHeight;
    o.cropX = o.cropY = 0;
    o.cropWidth = kWidth;
    o.cropHeight = kHeight;
    o.photo = QImage(kWidth, kHeight, QImage::Format_RGB888);
    // A pattern that varies in all three channels. At x = 700, y = 300 the pixel is (200, 116,
    // 27): 100 + 100, then 2164 & 255, then 300 / 11.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            o.photo.setPixel(x, y, qRgb((x / 7 + y / 3) & 255, (x * y / 97) & 255, (y / 11) & 255));
    o.model = QStringLiteral("M (Typ 240)"); // a model the built-in DNG table knows
    o.preview = false;
    DngFixture::Result r;
    if (!DngFixture::write(folder()->filePath(QStringLiteral("big.dng")), o, r))
        return false;

    QDir().mkpath(folder()->filePath(QStringLiteral("cat")));
    // The steps from here depend on each other: open and mount the catalogue, find the path, load
    // the master, create the version, store its settings. An index of 0 counts as failure.
    const DbIndex db = DbManager::instance()->open(BString("bench"), BString("bench"), QUuid::createUuid(),
                                                   BString(folder()->filePath(QStringLiteral("cat"))), true, false,
                                                   true);
    if (db == 0)
        return false;
    DbManager::instance()->mount(db);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(folder()->path()), db)));
    if (path.isNull())
        return false;
    AutoUser users;
    // Waits for the path before its dbId is used to look up the master by file name.
    path->waitBlock(users);
    AssetPtr<ImageMasterAsset> master(AssetManager::instance()->getAsset(BString("big.dng"), "Master", path->dbId()));
    if (master.isNull() || master->runInline() != 0)
        return false;
    const DbID id = master->createVersion(DbID(db, 1), DbID(db, 2));
    // Default settings become rows under the new version's id and are stored before the version
    // asset is looked up.
    QMultiMap<int, NewSettingsItem> rows;
    Settings settings(true);
    settings.toSettingsItems(rows, id, true, nullptr);
    CATALOGUE_SET_UP(AssetManager::instance()->newSettingsTable.addOrUpdate(rows, db, false, false));
    version() = AssetPtr<VersionAsset>(AssetRef(VersionAllocator::instance()->findAsset(id)));
    return !version().isNull();
}

void BM_Develop(benchmark::State& state)
{
    const int mip = int(state.range(0));
    AssetPtr<TileStack> stack = version()->tileStack(mip, true);
    // Tiles are requested at this filter's step, so the result ends there and not at the end of
    // the pipe.
    const int step = Pipe::instance()->filter(QStringLiteral("PreScalingFilter"))->step();
    for (auto _ : state) {
        stack->versionSettingsChanged(0); // every tile renders again
        // The loops round up, so partial tiles at the right and bottom edge are included. A size
        // of 1500 x 1000 with 256-pixel tiles would give 6 columns and 4 rows, 24 tiles.
        const QSize size = stack->sizeAt(step), ts = stack->tileSize();
        QList<AssetPtr<StackTile>> tiles;
        for (int row = 0; row * ts.height() < size.height(); ++row)
            for (int c = 0; c * ts.width() < size.width(); ++c)
                tiles.append(stack->tileAt(c, row, step));
        AutoUser users;
        // Waiting starts after the whole grid has been requested. A null tile or a nonzero wait
        // result ends the run before the counter is set.
        for (const AssetPtr<StackTile>& t : tiles)
            if (t.isNull() || t->waitBlock(users) != 0) {
                state.SkipWithError("a tile could not be rendered");
                return;
            }
    }
    // The rate flag gives megapixels times iterations over elapsed time, and kInvert turns that
    // round: 10 iterations in 12 s are 20 MP/s, reported as 0.05.
    state.counters["s/MP"] = benchmark::Counter(kMegapixels, benchmark::Counter::kIsIterationInvariantRate |
                                                                  benchmark::Counter::kInvert);
}

} // namespace

// Real time is needed because the timing thread spends the loop blocked on tiles, which its CPU
// time would not show.
BENCHMARK(BM_Develop)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return runBenchmarks(argc, argv, "Develops a generated 24-megapixel DNG through the main pipe at mip 0 and 2.",
                         prepare);
}
