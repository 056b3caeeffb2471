// The metadata counting asset and its tree over a catalogue made by importing generated files
// with values set through the bulk command: counts over the whole catalogue and over one folder
// equal those of the generated list; collapsing and expanding; a bulk change counted before it
// returns; a second catalogue mounted adds its counts; a member change filed while a run counts
// is in what that run publishes.
#include "MetaBrowser/MetaDataModel.h"

#include "../../Browse/tests/BrowseLibrary.h"

#include <QThread>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace browselib;

// Whether the counter still has expansions that no run has taken up.
struct MetaCountingTestAccess {
    static bool pathsWaiting(MetaCountingAsset* counter)
    {
        QMutexLocker lock(&counter->m_dataLock);
        return !counter->m_pathsToAdd.isEmpty();
    }
};

namespace {

class Counting : public Library
{
protected:
    void SetUp() override
    {
        Library::SetUp();
        // The lens names, set as the lens panel sets them.
        QMap<QString, QList<DbID>> byLens;
        for (const Photo& p : qAsConst(photos))
            if (!p.lens.isEmpty())
                byLens[p.lens] << p.version;
        for (auto it = byLens.begin(); it != byLens.end(); ++it) {
            Settings change(true);
            change.layerByID(0)->options->setString(QStringLiteral("lens"), 0, it.key());
            ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(it.value(), &change, "Lens", QString())));
        }
        model.reset(new MetaDataModel);
        counter = model->counter();
        ASSERT_TRUE(idle());
    }
    void TearDown() override
    {
        model.reset();
        Library::TearDown();
    }

    // Until the asset has counted everything asked and the tree has followed.
    bool idle()
    {
        const bool done = spinUntil([this] {
            return counter->valid() && !counter->restartPending() && !counter->isActive() &&
                   !counter->quietTimer()->isActive();
        });
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return done;
    }
    void expand(const QStringList& paths)
    {
        for (const QString& p : paths)
            counter->addPath(p);
        ASSERT_TRUE(idle());
    }

    // Counts per value of the generated list, over the photos `keep` accepts.
    QMap<QString, int> expected(std::function<bool(const Photo&)> keep) const
    {
        QMap<QString, int> out;
        for (const Photo& p : photos) {
            if (!keep(p))
                continue;
            ++out[QStringLiteral(";Rating;%1").arg(p.rating)];
            ++out[QStringLiteral(";Color Label;%1").arg(p.label)];
            for (const QString& k : p.keywords)
                ++out[QStringLiteral(";Keywords;") + k];
            if (!p.lens.isEmpty())
                ++out[QStringLiteral(";EXIF;Lens;") + p.lens];
        }
        return out;
    }
    void compare(const QMap<QString, int>& want)
    {
        for (auto it = want.constBegin(); it != want.constEnd(); ++it)
            EXPECT_EQ(counter->count(it.key()), it.value()) << it.key().toStdString();
    }

    std::unique_ptr<MetaDataModel> model;
    MetaCountingAsset* counter = nullptr;
};

const QStringList kGroups{";Rating", ";Color Label", ";Keywords", ";EXIF", ";EXIF;Lens"};

TEST_F(Counting, WholeCatalogueAndOneFolderCountWhatWasGenerated)
{
    expand(kGroups);
    EXPECT_TRUE(counter->countsEverything());
    compare(expected([](const Photo&) { return true; }));
    EXPECT_TRUE(counter->hasChildren(";EXIF;Lens"));
    EXPECT_FALSE(counter->hasChildren(";Rating;4"));
    EXPECT_EQ(counter->count(";Never;Counted"), 0);
    EXPECT_TRUE(counter->type(";Never").isEmpty());
    // The tree shows the same numbers.
    const QModelIndex four = model->index(QStringLiteral(";Rating;4"));
    ASSERT_TRUE(four.isValid());
    EXPECT_EQ(four.data().toString(), QStringLiteral("4 (%1)").arg(expected([](const Photo&) { return true; })[";Rating;4"]));

    model->container()->initialize(RefinementStrings(), QList<DbID>{folders[0]}, false);
    model->container()->reinitialized();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(counter->countsEverything());
    const QString first = photos.first().folder;
    const QMap<QString, int> inFolder = expected([&](const Photo& p) { return p.folder == first; });
    compare(inFolder);
    for (const QString& missing : expected([](const Photo&) { return true; }).keys())
        if (!inFolder.contains(missing)) {
            EXPECT_EQ(counter->count(missing), 0) << missing.toStdString();
        }
    EXPECT_LT(counter->count(";Rating"), 0) << "no number for a first-level node while a container is counted";
    EXPECT_EQ(model->index(QStringLiteral(";Rating")).data().toString(), QStringLiteral("Rating"));
}

TEST_F(Counting, ALastReleaseOnAWorkerDeletesTheCounterOnItsOwnThread)
{
    // Its timers can be stopped only on its own thread: deleted on a worker, a running one is left
    // armed in the GUI thread's dispatcher and fires at freed memory.
    AssetPtr<MetaCountingAsset> held(counter);
    counter = nullptr;
    model.reset();
    // A recount filed after its model went sets its timers going again.
    held->restartAsset();
    ASSERT_TRUE(held->quietTimer()->isActive());
    QThread* deletedOn = nullptr;
    const QMetaObject::Connection heardDeletion =
        QObject::connect(held.get(), &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });
    std::thread([&] { held.reset(); }).join();
    EXPECT_EQ(deletedOn, nullptr) << "deleted on the worker";
    EXPECT_TRUE(spinUntil([&] { return deletedOn != nullptr; }));
    EXPECT_EQ(deletedOn, qApp->thread());
    QObject::disconnect(heardDeletion);
}

// A counter given another container counts afresh for whoever waits on it next.
TEST_F(Counting, ANewContainerIsCountedForTheNextWaiter)
{
    expand(kGroups);
    ASSERT_TRUE(counter->countsEverything());
    AssetPtr<NContainerAsset> folder(new NContainerAsset);
    folder->initialize(RefinementStrings(), QList<DbID>{folders[0]}, false);
    AutoUser user;
    ASSERT_EQ(folder->waitBlock(user), 0);
    // No check of valid() here: a worker may finish the new count before this thread looks.
    counter->setContainer(folder);
    EXPECT_EQ(counter->waitBlock(user), 0) << "the old counts are not taken for the new container's";
    const QString first = photos.first().folder;
    compare(expected([&](const Photo& p) { return p.folder == first; }));
    counter->setContainer(model->container());
    ASSERT_TRUE(idle());
}

TEST_F(Counting, CollapsingAValueAlsoHoldsOutItsSiblingsThatBeginWithItsText)
{
    // Nested keywords B and BC, each with a value below.
    auto keyword = [&](QList<DbID> versions, const QString& words) {
        Settings change(true);
        change.layerByID(0)->options->setString(QStringLiteral("keywordlist"), 0, words);
        ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(versions, &change, "Kw", QString())));
    };
    keyword({photos[0].version, photos[1].version}, QStringLiteral("B;Bx"));
    keyword({photos[2].version}, QStringLiteral("BC;Cy"));
    expand({";Keywords", ";Keywords;B", ";Keywords;BC"});
    EXPECT_EQ(counter->count(";Keywords;B;Bx"), 2);
    EXPECT_EQ(counter->count(";Keywords;BC;Cy"), 1);

    counter->removePath(";Keywords;B");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(counter->pathIsActive(";Keywords;B"));
    EXPECT_FALSE(counter->pathIsActive(";Keywords;BC")) << "BC begins with B";
    EXPECT_TRUE(counter->pathIsActive(";Keywords"));
    // A collapsed path is no longer followed: a new value below BC is not counted yet.
    keyword({photos[3].version}, QStringLiteral("BC;Cy"));
    EXPECT_EQ(counter->count(";Keywords;BC;Cy"), 1);

    counter->removePath(";Keywords");
    ASSERT_TRUE(idle());
    counter->addPath(";Keywords");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(counter->pathIsActive(";Keywords"));
    EXPECT_FALSE(counter->pathIsActive(";Keywords;BC")) << "still held out by B";
    counter->addPath(";Keywords;B");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(counter->pathIsActive(";Keywords;BC")) << "both holders expanded again";
    EXPECT_EQ(counter->count(";Keywords;BC;Cy"), 2) << "counted afresh when restored";

    // Withdrawing an expansion that was not counted yet: it never becomes active.
    counter->addPath(";Rating");
    counter->removePath(";Rating");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(counter->pathIsActive(";Rating"));
    EXPECT_EQ(counter->count(";Rating;4"), 0);
}

TEST_F(Counting, ABulkChangeReturnsWithItsCountsApplied)
{
    expand({";Rating"});
    Photo& p = photos[1];
    ASSERT_NE(p.rating, 5);
    const QString before = QStringLiteral(";Rating;%1").arg(p.rating);
    const int had = counter->count(before), fives = counter->count(";Rating;5");
    Settings change(true);
    change.layerByID(0)->options->setInt(QStringLiteral("rating"), 0, 5);
    QList<DbID> one{p.version};
    ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(one, &change, "Rate", QString())));
    // No event processed since the push: the command waited for the counts.
    EXPECT_EQ(counter->count(";Rating;5"), fives + 1);
    EXPECT_EQ(counter->count(before), had - 1);
    Commander::instance()->undo();
    EXPECT_EQ(counter->count(";Rating;5"), fives);
}

TEST_F(Counting, ASecondMountedCatalogueAddsItsCounts)
{
    expand({";Rating"});
    const int fours = counter->count(";Rating;4");
    const DbIndex second = registerTestCatalogue(dir.path() + QStringLiteral("/cat2"));
    ASSERT_NE(second, 0u);
    const QString from = dir.path() + QStringLiteral("/second");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writePhoto(from + QStringLiteral("/far_%1.jpg").arg(i), exif("Acme", dateOf(i), 100, 50, QString()), i));
    const QString lib = dir.path() + QStringLiteral("/lib2");
    QDir().mkpath(lib);
    ImportSettings s = settings(1, containerFor(lib, second), second);
    s.importPath = from;
    ASSERT_EQ(runJob(newJob(s, second)), 0);
    QList<DbID> far;
    {
        BSqlQuery q(second, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select id from Version")));
        while (q.next())
            far << DbID(second, q.value(0).toULongLong());
    }
    ASSERT_EQ(far.size(), 3);
    Settings change(true);
    change.layerByID(0)->options->setInt(QStringLiteral("rating"), 0, 4);
    ASSERT_TRUE(Commander::instance()->push(new BulkSettingsChangedCmd(far, &change, "Rate", QString())));
    ASSERT_TRUE(idle());
    EXPECT_EQ(counter->count(";Rating;4"), fours) << "not mounted: not counted";

    DbManager::instance()->mount(second);
    ASSERT_TRUE(idle());
    EXPECT_EQ(counter->count(";Rating;4"), fours + 3);
    DbManager::instance()->unmount(second);
    ASSERT_TRUE(idle());
    EXPECT_EQ(counter->count(";Rating;4"), fours);
}

// A version joins (true) or leaves (false) the counted folder while a run is counting.
class CountingDuringARun : public Counting, public ::testing::WithParamInterface<bool>
{
};

TEST_P(CountingDuringARun, AMemberChangeFiledMeanwhileIsInTheCountsThatRunPublishes)
{
    const bool joins = GetParam();
    model->container()->initialize(RefinementStrings(), QList<DbID>{folders[0]}, false);
    model->container()->reinitialized();
    ASSERT_TRUE(idle());
    expand({";Rating"});
    ASSERT_FALSE(counter->countsEverything());
    const QString first = photos.first().folder;
    const Photo& changed =
        *std::find_if(photos.begin(), photos.end(), [&](const Photo& p) { return (p.folder == first) != joins; });
    {
        // Held here, the catalogue's connection stops the run at its first statement, after it
        // has taken up what it was asked.
        BSqlQuery hold(db, false);
        counter->addPath(QStringLiteral(";Color Label"));
        counter->doRestartAsset();
        while (MetaCountingTestAccess::pathsWaiting(counter))
            QThread::msleep(1);
        ASSERT_FALSE(MetaCountingTestAccess::pathsWaiting(counter)) << "no run took up the expansion";
        ASSERT_TRUE(counter->isActive());
        const NCPairList members{qMakePair(changed.hid, changed.version)};
        if (joins)
            counter->containerChildrenAdded(model->container(), members);
        else
            counter->containerChildrenRemoved(model->container(), members);
    }
    // No event is processed from here on: the debounce timers cannot start another run.
    AutoUser user;
    ASSERT_EQ(counter->waitBlock(user), 0);

    auto counted = [](const QString& key) {
        return key.startsWith(QLatin1String(";Rating;")) || key.startsWith(QLatin1String(";Color Label;"));
    };
    std::map<std::string, int> want, got;
    const QMap<QString, int> all =
        expected([&](const Photo& p) { return (p.folder == first) != (p.version == changed.version); });
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        if (counted(it.key()))
            want[it.key().toStdString()] = it.value();
    counter->lock();
    for (auto it = counter->counts().constBegin(); it != counter->counts().constEnd(); ++it)
        if (counted(it.key()))
            got[it.key().toStdString()] = it.value();
    counter->unlock();
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(JoinsOrLeaves, CountingDuringARun, ::testing::Bool());

} // namespace
