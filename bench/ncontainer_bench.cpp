// The virtual container over 100 000 Container rows of one catalogue folder: a full listing,
// and a re-check of 100 queued entries after a settings change.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetHub.h"
#include "Asset/AssetRequestor.h"
#include "Asset/MemoryManager.h"
#include "Asset/NContainerAsset.h"
#include "Tasks/ResourceManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

namespace {
const int kEntries = 100000;
const quint64 kFolder = 500000;

// The directory and db are initialised before the constructor body runs, so the catalogue path is
// available there although both are declared below it.
struct Fixture
{
    Fixture()
    {
        qputenv("CORES", "4");
        new ResourceManager(0, 4);
        MemoryManager::instance();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        BSqlQuery q(db, true);
        // One transaction spans all the inserts. Without it each of the 100,000 rows would be
        // committed on its own and the set-up would take far longer.
        CATALOGUE_SET_UP(q.exec(QStringLiteral("begin")));
        CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into ContainerInfo (id, pathID, open, topItemID, parentID, remove) "
                                               "values (%1, 1, 0, 0, 0, 0)")
                                    .arg(kFolder)));
        // The statement is prepared once and only its two placeholders change per row: the folder
        // id, and a child id running from 1000001 to 1100000.
        q.prepare(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, remove) "
                                 "values (?, ?, 0, 'v', 2, 0, 0, 0)"));
        for (int i = 1; i <= kEntries; ++i) {
            q.bindValue(0, kFolder);
            q.bindValue(1, 1000000 + i);
            CATALOGUE_SET_UP(q.exec());
        }
        CATALOGUE_SET_UP(q.exec(QStringLiteral("commit")));
    }
    QTemporaryDir dir;
    DbIndex db = 0;
};

// The application object is constructed before the Fixture and so outlives it. Both benchmarks
// share the one catalogue.
Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "ncontainer-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    return f;
}

// Runs an event loop on the calling thread until the container has settled. The state is polled
// every millisecond, so a measured time can include about that much waiting.
void waitCurrent(NContainerAsset* nc)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Being valid is not enough to stop: a job that is still running or queued also keeps the
        // loop going.
        if (nc->valid() && !nc->isActive() && !nc->resource()->isQueued(nc))
            loop.quit();
    });
    poll.start(1);
    loop.exec();
}

void fullListing(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Each iteration starts from a new container, so no entries are carried over from the
        // previous listing.
        AssetPtr<NContainerAsset> nc(new NContainerAsset);
        nc->initialize(RefinementStrings(), QList<DbID>{DbID(f.db, kFolder)}, false);
        AssetRequestor requestor;
        requestor.setBasePriority(10000);
        requestor.addAsset(nc, 0);
        requestor.startAsset(nc);
        waitCurrent(nc.get());
        // The count check, the removal from the requestor and the pending events are kept out of
        // the measured time.
        state.PauseTiming();
        if (nc->content.size() != kEntries)
            state.SkipWithError("not every entry was listed");
        requestor.removeAsset(nc);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["entries_per_second"] =
        benchmark::Counter(double(kEntries) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The full listing happens once, before the timed loop, which then measures only the notification
// and the revalidation that follows it.
void recheck(benchmark::State& state)
{
    Fixture& f = fixture();
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), QList<DbID>{DbID(f.db, kFolder)}, false);
    AssetRequestor requestor;
    requestor.setBasePriority(10000);
    requestor.addAsset(nc, 0);
    requestor.startAsset(nc);
    waitCurrent(nc.get());
    // The 100 ids are spread in steps of 997, from 1000997 to 1099700, which keeps them all within
    // the inserted range.
    QList<DbID> versions;
    for (int i = 1; i <= 100; ++i)
        versions << DbID(f.db, 1000000 + i * 997);
    for (auto _ : state) {
        nc->snoopedSettingsChanged(versions, nullptr);
        nc->revalidate();
        waitCurrent(nc.get());
    }
    requestor.removeAsset(nc);
}

BENCHMARK(fullListing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(recheck)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
