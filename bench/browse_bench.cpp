// The thumbnail list model's full table rebuild (name and an EXIF key as sort keys) and a full
// count of the metadata browser over a catalogue of 20 000 versions made through its tables.
#include <benchmark/benchmark.h>

#include "../rawlib/testsupport/CatalogueSupport.h"

#include "Asset/AssetHub.h"
#include "Asset/MemoryManager.h"
#include "MetaBrowser/MetaDataModel.h"
#include "Asset/NContainerAsset.h"
#include "Tasks/ResourceManager.h"
#include "Browse/ThumbFilter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {
const int kVersions = 20000;
// The ids made here lie in separate ranges: the folder at 500000, fresh metadata nodes at 900001
// to 900004 and versions at 1000000 to 1019999. Container and Browse rows refer to things by bare
// id, so a larger kVersions or another start must keep the ranges apart.
const quint64 kFolder = 500000;
const quint64 kFirst = 1000000;

// Looks the node up by its path and inserts it under the id in fresh when no row is found. A path
// already present keeps its own id and parent, so callers must go on with the returned id and not
// with the one they passed in.
quint64 nodeId(DbIndex db, const QString& path, quint64 parent, quint64 fresh)
{
    BSqlQuery q(db, true);
    q.prepare(QStringLiteral("select id from MetaData where path = ?"));
    q.addBindValue(path);
    if (q.exec() && q.next())
        return q.value(0).toULongLong();
    q.prepare(QStringLiteral("insert into MetaData (id, parent, path, value, type, private, remove) values (?, ?, ?, ?, "
                             "'EXIF', 0, 0)"));
    q.addBindValue(fresh);
    q.addBindValue(parent);
    q.addBindValue(path);
    // The node's value is the last part of its path: "Root of All Meta;EXIF;Focal Length" gives
    // "Focal Length".
    q.addBindValue(path.section(QLatin1Char(';'), -1));
    CATALOGUE_SET_UP(q.exec());
    return fresh;
}

struct Fixture
{
    Fixture()
    {
        // CORES is set before the ResourceManager is constructed, so that the value is in the
        // environment by then.
        qputenv("CORES", "4");
        new ResourceManager(0, 4);
        MemoryManager::instance();
        AssetHub::instance();
        TMMangler::instance()->setMonitor(AssetHub::instance());
        db = registerTestCatalogue(dir.path() + QStringLiteral("/cat"));
        DbManager::instance()->mount(db);
        // Parents come before children, because each returned id is the parent argument of the
        // nodes below it.
        const quint64 root = nodeId(db, QStringLiteral("Root of All Meta"), 0, 900001);
        const quint64 rating = nodeId(db, QStringLiteral("Root of All Meta;Rating"), root, 900002);
        const quint64 exif = nodeId(db, QStringLiteral("Root of All Meta;EXIF"), root, 900003);
        const quint64 focal = nodeId(db, QStringLiteral("Root of All Meta;EXIF;Focal Length"), exif, 900004);
        BSqlQuery q(db, true);
        // One transaction spans all 80,002 inserts, two for the folder and four per version, so
        // the rows are not committed one by one.
        CATALOGUE_SET_UP(q.exec(QStringLiteral("begin")));
        CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into ContainerInfo (id, pathID, open, topItemID, parentID, remove) values (%1, 1, "
                                               "0, 0, 0, 0)")
                                    .arg(kFolder)));
        CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, remove) values "
                                               "(1, %1, 0, 'folder', 4, 0, 0, 0)")
                                    .arg(kFolder)));
        for (int i = 0; i < kVersions; ++i) {
            const quint64 v = kFirst + quint64(i);
            // 7919 shares no factor with 20,000, so the names are a permutation of 00000 to 19999
            // with no duplicates. They come out of order: versions 1, 2 and 3 get 07919, 15838 and
            // 03757, which leaves a sort by name real work to do.
            CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into Version (id, masterID, name, sortdate, rating, label, tag, remove) values "
                                                   "(%1, 0, 'IMG_%2.jpg', '2021-01-01 %3', %4, %5, %6, 0)")
                                        .arg(QString::number(v),
                                             QString::number((i * 7919) % kVersions).rightJustified(5, QLatin1Char('0')),
                                             QString::number(i % 86400),
                                             QString::number(i % 6),
                                             QString::number(i % 5),
                                             QString::number(i % 3))));
            CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, isStack, remove) "
                                                   "values (%1, %2, %3, 'v', 2, 0, 0, 0)")
                                        .arg(QString::number(kFolder), QString::number(v), QString::number(i))));
            // The value repeats the rating column of the Version row, i % 6, and fullCount derives
            // its expected count from this pattern.
            CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into Browse (id, childID, value, master, private, implied, remove) values (%1, "
                                                   "%2, '%3', 0, 0, 0, 0)")
                                        .arg(QString::number(rating), QString::number(v), QString::number(i % 6))));
            // Focal lengths run from 18 to 217. As 13 and 200 share no factor, there are 200
            // distinct values with 100 versions each, so this sort key has many ties.
            CATALOGUE_SET_UP(q.exec(QStringLiteral("insert into Browse (id, childID, value, master, private, implied, remove) values (%1, "
                                                   "%2, '%3', 0, 0, 0, 0)")
                                        .arg(QString::number(focal), QString::number(v), QString::number(18 + (i * 13) % 200))));
        }
        CATALOGUE_SET_UP(q.exec(QStringLiteral("commit")));
    }
    QTemporaryDir dir;
    DbIndex db = 0;
};

// Builds the application and the catalogue on the first call and hands the same ones to both
// benchmarks. QCoreApplication keeps references to argc and argv, so these are static too, and the
// app is declared before the fixture so that it is destroyed after it.
Fixture& fixture()
{
    static int argc = 1;
    static char name[] = "browse-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Fixture f;
    return f;
}

// Runs the event loop until done() holds, testing it about once a millisecond. Work that is
// delivered through events can therefore progress while the caller waits. There is no timeout: a
// condition that never comes true blocks here for good.
void spin(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    // Testing first returns at once when the condition already holds, without waiting for a timer
    // tick.
    if (!done())
        loop.exec();
}

void tableRebuild(benchmark::State& state)
{
    Fixture& f = fixture();
    AssetPtr<NContainerAsset> nc(new NContainerAsset);
    nc->initialize(RefinementStrings(), QList<DbID>{DbID(f.db, kFolder)}, false);
    ThumbFilter model;
    SelectionList selection;
    model.selection = &selection;
    model.setContainer(nc);
    // Loading is waited for outside the timed loop. Both the container and the model's entries
    // must be complete, or the first rebuild would run over fewer rows.
    spin([&] { return nc->valid() && model.entries && model.entries->size() == kVersions; });
    model.setSort2(6);
    for (auto _ : state) {
        model.reloadUserOrder();
        if (model.listed.size() != kVersions)
            state.SkipWithError("not every version was listed");
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(kVersions) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Times a restart of the counter up to the moment it is idle again. The wait is part of the
// measured time, so the result carries the poll's granularity of about a millisecond.
void fullCount(benchmark::State& state)
{
    fixture();
    MetaDataModel model;
    MetaCountingAsset* counter = model.counter();
    // All three conditions are needed: a counter can hold a valid result while a restart is still
    // pending or running.
    auto idle = [counter] {
        return counter->valid() && !counter->restartPending() && !counter->isActive();
    };
    counter->addPath(QStringLiteral(";Rating"));
    counter->addPath(QStringLiteral(";EXIF;Focal Length"));
    spin([&] { return idle() && counter->pathIsActive(QStringLiteral(";EXIF;Focal Length")); });
    for (auto _ : state) {
        // Both calls come before the wait, since spin tests idle first and would end the run at
        // once on a counter that had not yet left its idle state.
        counter->restartAsset(true);
        counter->doRestartAsset();
        spin(idle);
        // 20,000 / 6 is 3,333 with remainder 2, so the ratings 0 and 1 occur once more than the
        // others. Rating 1 is expected 3,333 + 1 = 3,334 times.
        if (counter->count(QStringLiteral(";Rating;1")) != kVersions / 6 + (kVersions % 6 > 1))
            state.SkipWithError("wrong count");
    }
}

BENCHMARK(tableRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fullCount)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
