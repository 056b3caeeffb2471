// Folder import: 1000 small JPEGs imported by one import job into a catalogue on disk, by
// verified copy and where they lie. Figures are files per second.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetRequestor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ContainerAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Catalogue/ImportJobTable.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Tasks/ResourceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {
// Also the count that the job must report and the numerator of the rate.
const int kFiles = 1000;

struct Fixture {
    Fixture()
    {
        qputenv("CORES", "4");
        new ResourceManager(0, 4);
        // An existing object is kept; one is made if there is none yet.
        if (!globals)
            globals = new Globals;
        globals->importFileTypes = 0;
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
        MemoryManager::instance();
        // The runs get folders beside this one, so the recursive import does not meet its own
        // catalogue or library.
        source = dir.path() + QStringLiteral("/in");
        for (int i = 0; i < kFiles; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            // The red and blue pair would repeat only after 6400 files, so each file has its own
            // colour: file 0 gets (0, 80, 200), file 256 gets (0, 80, 144).
            image.fill(qRgb(i % 256, 80, 200 - i % 100));
            // A hundred files to a folder: number 257 becomes d2/f257.jpg.
            const QString folder = QStringLiteral("%1/d%2").arg(source, QString::number(i / 100));
            QDir().mkpath(folder);
            image.save(QStringLiteral("%1/f%2.jpg").arg(folder, QString::number(i)), "JPG", 90);
        }
    }
    // Deletes the pictures and all runs' folders when the fixture is destroyed at exit.
    QTemporaryDir dir;
    QString source;
    // Counts on across both benchmark arguments, so no run reuses the catalogue or library of
    // another.
    int runs = 0;
};

Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "import-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // Constructed after the application and therefore destroyed before it.
    static Fixture f;
    return f;
}

// Creates the folder's record in the catalogue, finds its path asset, and uses that asset's
// database id to get the container whose id is returned. Each asset is waited for before its data
// is used.
unsigned long long containerFor(const QString& folder, DbIndex db)
{
    FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), folder, false, db, false);
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(folder), db)));
    AutoUser user;
    path->waitBlock(user);
    AssetPtr<ContainerAsset> container(
        AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", path->dbId()));
    container->waitBlock(user);
    // Held while the id is read. It is declared after the container, so it unlocks before the
    // container is released.
    QMutexLocker lock(container->dataLock());
    return container->item.id.id;
}

void importFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    const int moveCopy = int(state.range(0));
    for (auto _ : state) {
        // The catalogue, the library folder and the job's row are prepared with the clock stopped.
        state.PauseTiming();
        const QString root = f.dir.path() + QStringLiteral("/run%1").arg(f.runs++);
        const DbIndex db = registerTestCatalogue(root + QStringLiteral("/cat"));
        ImportSettings s;
        s.importPath = f.source;
        s.moveCopy = moveCopy;
        // Needed because the pictures lie in subfolders, none directly in the source folder.
        s.recurse = true;
        s.libraryID = containerFor(root + QStringLiteral("/library"), db);
        s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
        s.queueType = 3;
        ImportJobTable::ImportJob row;
        row.db = DbManager::instance()->spec(db).guid;
        // The job is constructed from the row's uid alone, so all settings must be filled in
        // before they are turned into text here.
        row.data = BString(s.toString());
        const QUuid uid = AssetManager::instance()->importJobTable.createJob(row, QUuid::createUuid()).uid;
        AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
        AssetRequestor requestor;
        requestor.setBasePriority(10000);
        state.ResumeTiming();

        requestor.addAsset(job, 0);
        requestor.startAsset(job);
        // The main thread runs an event loop while it waits, so events for it are still delivered.
        // The timer checks the job every millisecond, which can add about that much to the time.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (job->valid())
                loop.quit();
        });
        poll.start(1);
        loop.exec();

        state.PauseTiming();
        requestor.removeAsset(job);
        // Both counts are checked: the total shows whether all files were found, the other whether
        // they were all finished.
        if (job->totalJobs() != kFiles || job->completed() != kFiles)
            state.SkipWithError("not every file was imported");
        state.ResumeTiming();
    }
    // kIsRate divides by the elapsed time: 1000 files in 4 s are shown as 250.
    state.counters["files_per_second"] =
        benchmark::Counter(double(kFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(importFolder)->Arg(1)->Arg(2)->ArgName("moveCopy")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
