// A printed page: a 3 x 3 grid at 300 dpi from nine 24-megapixel JPEGs imported into a catalogue
// on disk, rendered by the page task onto a printer writing PDF, as the print controller drives
// it. The figure is seconds per page, the JPEGs decoded for it (one cold page).
#include "BenchMain.h"
#include "BenchPhoto.h"

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetRequestor.h"
#include "DbManager/Database.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ContainerAsset.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "ICCManager/ICCManager.h"
#include "Catalogue/ImportJobTable.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"
#include "Print/PrintFormat.h"
#include "Print/PrintPageAsset.h"
#include "Print/PrintQueue.h"
#include "Tasks/ResourceManager.h"
#include "Tasks/TMMangler.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtPrintSupport/QPrinter>

#include <string>

namespace {

const int kPhotos = 9;

// Runs a local event loop until done() holds or ms milliseconds have passed, so that queued events
// and timers of this thread are served while it waits. The result is a last call of done(), not
// the reason the loop ended, so a condition met just at the limit still counts as success.
bool spin(const std::function<bool()>& done, int ms)
{
    QEventLoop loop;
    QTimer poll, limit;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(1);
    limit.start(ms);
    // A condition that already holds skips the loop; otherwise the poll timer tests it about every
    // millisecond.
    if (!done())
        loop.exec();
    return done();
}

class Requestor : public AssetRequestor
{
public:
    // The code is ignored, so a page that fails ends the wait as well; the size of the PDF decides
    // afterwards whether it was printed.
    void assetComplete(const BaseAssetPtr&, int) override { done = true; }
    bool done = false;
};

struct Fixture {
    QTemporaryDir dir;
    DbIndex db = 0;
    QList<DbID> versions;
    // Numbers the output files, so a further page gets a PDF of its own and the size check can't
    // pass on an earlier one.
    int runs = 0;

    // Builds the process-wide state, the nine photographs and the catalogue, then imports them.
    // Returns false when the JPEG can't be made, the query fails or the version count is wrong.
    bool prepare()
    {
        qputenv("CORES", QByteArray::number(QThread::idealThreadCount()));
        new ResourceManager(0, 4);
        // Static because s_gui keeps pointing at its resource after prepare() has returned.
        static GuiMangler* gui = new GuiMangler;
        ResourceManager::s_gui = gui->resource();
        TMMangler::s_blockTimeoutMs.store(600000);
        if (!globals)
            globals = new Globals;
        globals->importFileTypes = 0;
        globals->userHome = BString(dir.path() + QStringLiteral("/user"));
        const QString support = QStringLiteral(LMV_STAGE_LIB_DIR "/supportfiles");
        globals->systemHome = BString(support);
        ICCManager::setSystemHomeFolder(BString(support));
        OptionList::buildFactoryDefaults();
        ExifList::buildFactoryDefaults();
        CameraReaderFactory::initialize();
        MemoryManager::instance();

        const QString source = dir.path() + QStringLiteral("/in");
        QDir().mkpath(source);
        std::string error;
        const QString first = source + QStringLiteral("/p0.jpg");
        if (!benchphoto::makeJpeg(LMV_TESTDATA_DIR "/photos/rocket.jpg", first.toStdString(), 6000, 4000, 90, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        // The photograph is scaled and encoded once; p1 to p8 are byte-for-byte copies of p0, so
        // the import must keep duplicates to reach nine versions.
        for (int i = 1; i < kPhotos; ++i)
            QFile::copy(first, source + QStringLiteral("/p%1.jpg").arg(i));

        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        const QString library = dir.path() + QStringLiteral("/library");
        FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), library, false, db, false);
        auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        AssetPtr<PathAsset> path(AssetRef(paths->findAsset(BString(library), db)));
        AutoUser user;
        path->waitBlock(user);
        AssetPtr<ContainerAsset> container(
            AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", path->dbId()));
        container->waitBlock(user);
        ImportSettings s;
        s.importPath = source;
        s.moveCopy = 2; // where they lie
        s.recurse = true;
        {
            // The lock covers only the read of the container's id and is released before the job
            // is created.
            QMutexLocker lock(container->dataLock());
            s.libraryID = container->item.id.id;
        }
        s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
        s.queueType = 3;
        ImportJobTable::ImportJob row;
        row.db = DbManager::instance()->spec(db).guid;
        row.data = BString(s.toString());
        // The job's settings go into the table first, since the import asset is given nothing but
        // the row's uid.
        const QUuid uid = AssetManager::instance()->importJobTable.createJob(row, QUuid::createUuid()).uid;
        AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
        AssetRequestor requestor;
        requestor.setBasePriority(10000);
        requestor.addAsset(job, 0);
        requestor.startAsset(job);
        // The result isn't tested here: an import cut off after ten minutes shows up as a wrong
        // version count below.
        spin([&] { return job->valid(); }, 600000);
        requestor.removeAsset(job);

        BSqlQuery q(db, false);
        // coalesce makes a null remove flag count as 0, so such versions are kept.
        if (!q.exec(QStringLiteral("select v.id from Version v where coalesce(v.remove, 0) = 0 order by v.id")))
            return false;
        while (q.next())
            versions << DbID(db, q.value(0).toULongLong());
        // With fewer versions the grid would have empty cells and the time would stand for less
        // work.
        if (versions.size() != kPhotos) {
            std::fprintf(stderr, "imported %d versions, not %d\n", int(versions.size()), kPhotos);
            return false;
        }
        return true;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void printGridPage(benchmark::State& state)
{
    Fixture& f = fixture();
    // Timing is paused while the queue is set up and runs from the painter's creation to
    // painter.end().
    for (auto _ : state) {
        state.PauseTiming();
        PrintQueue queue(BString("Bench"));
        queue.setName(BString("Bench"));
        queue.paperWidth = 8.5;
        queue.paperHeight = 11;
        // On 8.5 x 11 paper this leaves 8 x 10.5 inches, 2400 x 3150 dots at 300 dpi, so at most
        // 800 x 1050 for a cell.
        queue.setMargins(0.25, 0.25, 0.25, 0.25);
        queue.dpi = 300;
        queue.printToFile = true;
        queue.printFileName = f.dir.path() + QStringLiteral("/page%1.pdf").arg(f.runs++);
        auto* grid = static_cast<NxMPrintFormat*>(queue.formats[PrintQueue::NxM]);
        grid->rows = grid->cols = 3;
        grid->scaleMode = PrintCell::Crop;
        queue.rebuildPrinter(true);
        queue.changeFormat(PrintQueue::NxM);
        for (const DbID& id : f.versions) {
            auto* item = new PrintItem;
            item->versionId = id;
            item->clearedToPrint = true;
            queue.queueItem(item);
        }
        // Walks a copy of the list, so the loop stays valid if makeActiveItem takes items out of
        // waiting.
        for (PrintItem* item : QList<PrintItem*>(queue.waiting))
            queue.makeActiveItem(item);
        queue.enablePrintingToFile(true);
        state.ResumeTiming();

        // Declared before the page, which holds its address, so the painter is destroyed after the
        // local page pointer.
        QPainter painter;
        if (!painter.begin(queue.printer)) {
            state.SkipWithError("the printer did not begin");
            break;
        }
        AssetPtr<PrintPageAsset> page(new PrintPageAsset(&queue, &painter, nullptr));
        Requestor requestor;
        requestor.setBasePriority(110000);
        requestor.addAsset(page, 0);
        requestor.startAsset(page);
        // Either signal ends the wait: the requestor's callback, or the page at stage 5 and no
        // longer active. The limit is twenty minutes.
        const bool ended = spin([&] { return requestor.done || (page->stage == 5 && !page->isActive()); }, 1200000);
        requestor.removeAsset(page);
        // Finishes the PDF, so it must come before the file's size is read; its cost is part of
        // the timed figure.
        painter.end();

        state.PauseTiming();
        // A PDF under 100,000 bytes is taken as a page without its photographs.
        if (!ended || QFileInfo(queue.printFileName).size() < 100000)
            state.SkipWithError("the page was not printed");
        state.ResumeTiming();
    }
    // The rate is pages per second and the inversion turns it round: one page in 12 s gives 1/12,
    // shown as 12.
    state.counters["seconds_per_page"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Real time, because the main thread mostly waits in spin() and its CPU time would miss work done
// on other threads. A second iteration could find the JPEGs already decoded.
BENCHMARK(printGridPage)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. A value already
    // in the environment is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, "Seconds per printed 3 x 3 page at 300 dpi from 24-megapixel JPEGs.",
                         [] { return fixture().prepare(); });
}
