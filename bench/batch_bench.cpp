// Batch output: 24-megapixel JPEGs, imported where they lie, rendered by the batch controller into
// full-size JPEG files at flight 1 and 3. Figures are seconds per image.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Batch/BatchControllerAsset.h"
#include "Batch/BatchItem.h"
#include "Batch/BatchQueue.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ContainerAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Catalogue/ImportJobTable.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/OutputFormat.h"
#include "Asset/PathAsset.h"
#include "Tasks/ResourceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {
// Both the imported versions and the files in each output folder are checked against this count.
const int kImages = 6;
const int kWidth = 6000;
const int kHeight = 4000;

// Runs a local event loop until done() holds or ms have passed, so timers and queued calls on this
// thread go on during the wait. done() is called again and again, so it should be cheap and change
// nothing. The result comes from one last call: a time-out gives false unless the condition has
// just come true.
bool spin(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    // The lambda holds references to locals, which is sound because poll is destroyed on return
    // and the connection goes with it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || timer.elapsed() > ms)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    return done();
}

// Finds the id of a folder's container in two steps: the path allocator gives the path asset for
// the folder, and that asset's dbId is the key for the container. Each asset is waited for before
// it is read.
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
    // Held while the id is read; the value is copied out before the lock is released.
    QMutexLocker lock(container->dataLock());
    return container->item.id.id;
}

// Prepares everything the timed loop needs, once per process: globals, services, generated
// photographs, a catalogue that has imported them and a queue with one JPEG output. dir is
// declared first, so it exists before the constructor body asks for its path and is removed last.
struct Fixture {
    Fixture()
    {
        qputenv("CORES", "8");
        new ResourceManager(0, 4);
        if (!globals)
            globals = new Globals;
        globals->importFileTypes = 0;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
        MemoryManager::instance();
        AssetHub::instance();
        // LMV_STAGE_DIR must be a string literal, as it is joined to the path at compile time.
        ICCManager::setSystemHomeFolder(BString(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        const QString source = dir.path() + QStringLiteral("/in");
        QDir().mkpath(source);
        QImage image(kWidth, kHeight, QImage::Format_RGB888);
        for (int i = 0; i < kImages; ++i) {
            for (int y = 0; y < kHeight; ++y) {
                uchar* row = image.scanLine(y);
                for (int x = 0; x < kWidth; ++x) {
                    // The image number shifts red and blue, so the six files differ. The top left
                    // pixel has red 0 and blue 0 in image 0, but 200 and 85 in image 5. The mask
                    // wraps sums above 255.
                    row[3 * x] = uchar((x * 7 + y * 3 + i * 40) & 0xff);
                    row[3 * x + 1] = uchar((x ^ y) & 0xff);
                    row[3 * x + 2] = uchar((y * 5 + i * 17) & 0xff);
                }
            }
            image.save(QStringLiteral("%1/p%2.jpg").arg(source, QString::number(i)), "JPG", 90);
        }
        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        ImportSettings s;
        s.importPath = source;
        s.moveCopy = 2;
        s.recurse = true;
        s.libraryID = containerFor(dir.path() + QStringLiteral("/library"), db);
        s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
        s.queueType = 3;
        ImportJobTable::ImportJob row;
        row.db = DbManager::instance()->spec(db).guid;
        row.data = BString(s.toString());
        // The settings travel as text in the job row, and the import asset receives only the row's
        // uid, so the row has to be created first.
        const QUuid uid = AssetManager::instance()->importJobTable.createJob(row, QUuid::createUuid()).uid;
        AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
        AssetRequestor requestor;
        requestor.setBasePriority(10000);
        requestor.addAsset(job, 0);
        requestor.startAsset(job);
        // Waits up to ten minutes. The result is not used here: an import that falls short shows
        // as a wrong number of versions, which batchJpeg checks.
        spin([&] { return job->valid(); }, 600000);
        requestor.removeAsset(job);
        BSqlQuery q(db, false);
        // coalesce counts a null remove as 0, so those versions are kept too.
        CATALOGUE_SET_UP(q.exec(QStringLiteral("select id from Version where coalesce(remove, 0) = 0")));
        while (q.next())
            versions << DbID{quint64(db), q.value(0).toULongLong()};

        queue = new BatchQueue(BString("Bench"));
        auto* jpeg = new FileOutputFormat;
        jpeg->rename = BString("[oname]");
        jpeg->fileformat = 0;
        jpeg->quality = 90;
        queue->outputs.append(jpeg);
        globals->addBatchQueue(queue);
    }
    QTemporaryDir dir;
    DbIndex db = 0;
    QList<DbID> versions;
    BatchQueue* queue = nullptr;
    // Numbers the output folders, so no two passes write to the same one.
    int runs = 0;
};

// Built on the first call, so nothing is imported until the benchmark runs. The application object
// comes before the fixture, whose event loops need it, and is destroyed after it. argc and argv
// are static because QCoreApplication goes on referring to them.
Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "batch-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    return f;
}

void batchJpeg(benchmark::State& state)
{
    Fixture& f = fixture();
    if (f.versions.size() != kImages) {
        state.SkipWithError("the photographs were not imported");
        return;
    }
    const int flight = int(state.range(0));
    AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    controller->setActiveCount(flight);
    // Two more than the active count: 3 at flight 1 and 5 at flight 3.
    controller->setInflight(flight + 2);
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = f.dir.path() + QStringLiteral("/out%1").arg(f.runs++);
        state.ResumeTiming();
        // Queueing is part of the measured time, along with rendering and writing.
        for (const DbID& id : f.versions) {
            auto* item = new BatchItem;
            item->versionId = id;
            item->destination = BString(out);
            item->queueName = BString(f.queue->name());
            item->queue = f.queue;
            f.queue->queueItem(item);
        }
        // Finished means nothing waiting, nothing active and nothing staged in the controller. The
        // 2 ms poll in spin adds little to a run measured in seconds.
        const bool done = spin(
            [&] { return f.queue->totalCount() + f.queue->activeCount() == 0 && controller->snapshot().staged == 0; },
            600000);
        // Paused before the folder is listed, so counting the files is not timed. The count is
        // needed because an empty queue alone does not show that each file was written.
        state.PauseTiming();
        if (!done || QDir(out).entryList(QDir::Files).size() != kImages) {
            // The timer must stay paused after an error, or the harness aborts.
            state.SkipWithError("not every image was written");
            break;
        }
        state.ResumeTiming();
    }
    // kIsRate divides the image count by the elapsed time and kInvert turns the result over: 6
    // images in 30 s are 0.2 a second, shown as 5 seconds per image.
    state.counters["seconds_per_image"] = benchmark::Counter(
        double(kImages) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Each flight makes one pass over the six images. Real time is used because CPU time of this
// thread would miss work done on others.
BENCHMARK(batchJpeg)->Arg(1)->Arg(3)->ArgName("flight")->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
