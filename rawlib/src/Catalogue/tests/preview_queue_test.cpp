// The preview queue table and the preview manager. The test plays the batch controller: it takes
// the manager's runnable items, makes them active and hands them back when done.
#include "QueueFixture.h"

#include "Batch/BatchItem.h"
#include "Commands/CommandServices.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Batch/OutputList.h"
#include "Catalogue/PreviewManager.h"

#include <QSet>

#include <thread>

namespace {

// queue() answers the table as row strings whose third number is the in-flight mark, so one
// comparison checks which rows exist and whether each waits (0) or has been handed out (1).
class PreviewQueue : public Queues
{
protected:
    ImportPreviewTable& table() { return assets->importPreviewTable; }
    QStringList queue() { return rows(QStringLiteral("ImportPreview")); }
    // Drops the catalogue part of each id, so it only suits lists whose versions all come from one
    // catalogue.
    QList<quint64> ids(const QList<DbID>& list)
    {
        QList<quint64> out;
        for (const DbID& d : list)
            out << d.id;
        return out;
    }
};

TEST_F(PreviewQueue, AVersionIsQueuedOnce)
{
    EXPECT_TRUE(table().addVersion(DbID(db, 7), QUuid(), false));
    LogCapture log;
    // The third argument differs from the first call, yet the version is still refused: a row is
    // identified by catalogue and version id alone.
    EXPECT_FALSE(table().addVersion(DbID(db, 7), QUuid(), true));
    EXPECT_TRUE(log.lines().isEmpty()) << "a duplicate is not logged";
    EXPECT_EQ(queue(), QStringList{row(db, 7, 0)});
    EXPECT_TRUE(table().containVersion(DbID(db, 7)));
    EXPECT_FALSE(table().containVersion(DbID(db, 8)));
    EXPECT_EQ(table().count(), 1);

    QList<DbID> none;
    EXPECT_TRUE(table().addVersions(none, false));
    QList<DbID> some{DbID(db, 1), DbID(db, 7), DbID(db, 2)};
    // Versions 1 and 2 are free but 7 is not, so the count stays 1. A caller that wants the free
    // ones queued must leave out the duplicates first.
    EXPECT_FALSE(table().addVersions(some, false)) << "one is queued already: none of the list goes in";
    EXPECT_EQ(table().count(), 1);
    QList<DbID> fresh{DbID(db, 1), DbID(db, 2)};
    EXPECT_TRUE(table().addVersions(fresh, false));
    EXPECT_EQ(table().count(), 3);
}

TEST_F(PreviewQueue, GrabOrderTemporaryFirstThenById)
{
    // The last two values are the temporary mark and the in-flight mark. The ids go in as 5, 9, 2
    // so that insertion order cannot pass for the expected order 9, 2, 5.
    rootSql("insert into ImportPreview values (?, 5, ?, 0, 0)", {DbManager::instance()->guid(db).toString(), QUuid().toString()});
    rootSql("insert into ImportPreview values (?, 9, ?, 1, 0)", {DbManager::instance()->guid(db).toString(), QUuid().toString()});
    rootSql("insert into ImportPreview values (?, 2, ?, 0, 0)", {DbManager::instance()->guid(db).toString(), QUuid().toString()});
    EXPECT_EQ(table().grabNextVersion(), DbID(db, 9));
    EXPECT_EQ(table().grabNextVersion(), DbID(db, 2));
    EXPECT_EQ(table().grabNextVersion(), DbID(db, 5));
    // Grabbing marks a row instead of deleting it. Once all three are marked, the single call
    // answers a null id and the block call an empty list.
    EXPECT_EQ(table().grabNextVersion(), DbID()) << "all in flight";
    EXPECT_TRUE(table().grabNextVersions(20).isEmpty());
    EXPECT_EQ(queue(), QStringList({row(db, 2, 1), row(db, 5, 1), row(db, 9, 1)}));

    table().cleanUp(true);
    EXPECT_EQ(queue(), QStringList({row(db, 2, 0), row(db, 5, 0), row(db, 9, 0)})) << "in flight waits again";
    // The limit cuts after the ordering: of three waiting rows the temporary 9 comes first, then 2
    // as the lowest id, and 5 keeps waiting.
    EXPECT_EQ(ids(table().grabNextVersions(2)), QList<quint64>({9, 2}));
    // With false the marks do not matter: the two rows in flight and the waiting one are all
    // deleted.
    table().cleanUp(false);
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(PreviewQueue, RowsOfAClosedCatalogueGoThoseOfTheCacheAreBuilt)
{
    QList<DbID> closedRows{DbID(closed, 1), DbID(closed, 2)};
    ASSERT_TRUE(table().addVersions(closedRows, true));
    QList<DbID> cacheRows{DbID(cache, 3)};
    ASSERT_TRUE(table().addVersions(cacheRows, false));
    QList<DbID> mountedRows{DbID(db, 4)};
    ASSERT_TRUE(table().addVersions(mountedRows, false));
    // Version 2 belongs to the closed catalogue. Marked in flight it would not be grabbed anyway,
    // so its absence below shows that dropping rows ignores the mark.
    rootSql("update ImportPreview set inflight = 1 where id = 2");
    // A row whose catalogue text names no catalogue must vanish as well, although its temporary
    // mark would put it at the front.
    rootSql("insert into ImportPreview values ('{not-a-catalogue}', 6, ?, 1, 0)", {QUuid().toString()});

    const QList<DbID> grabbed = table().grabNextVersions(20);
    // Compared as sets, because the order between rows of different catalogues is not part of what
    // is checked here.
    EXPECT_EQ(QSet<DbID>(grabbed.begin(), grabbed.end()), QSet<DbID>({DbID(cache, 3), DbID(db, 4)}));
    const QStringList left = queue();
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()), QSet<QString>({row(db, 4, 1), row(cache, 3, 1)}))
        << "every row of the closed catalogue went, the one in flight too";
}

TEST_F(PreviewQueue, RemovalsAndTheRebuild)
{
    QList<DbID> versions{DbID(db, 1), DbID(db, 2), DbID(db, 3)};
    ASSERT_TRUE(table().addVersions(versions, false));
    const QUuid job = QUuid::createUuid();
    ASSERT_TRUE(table().addVersion(DbID(db, 4), job, false));
    ASSERT_TRUE(table().addVersion(DbID(db, 5), job, false));
    // Version 5 belongs to the job but is already handed out, so removeAll(job) must leave it:
    // five rows less version 4 makes four.
    rootSql("update ImportPreview set inflight = 1 where id = 5");
    EXPECT_TRUE(table().removeAll(job));
    EXPECT_EQ(table().count(), 4) << "only the job's waiting row";
    EXPECT_TRUE(table().removeVersions({DbID(db, 1), DbID(db, 2)}));
    // An empty list succeeds and removes nothing; it must not be taken as "remove everything".
    EXPECT_TRUE(table().removeVersions({}));
    EXPECT_EQ(queue(), QStringList({row(db, 3, 0), row(db, 5, 1)}));

    BSqlQuery q(DbManager::instance()->rootConnection(), true);
    // Both upgrade steps run inside one transaction on the query's own connection and take effect
    // together at the commit.
    q.connection().transaction(true);
    LogCapture log;
    EXPECT_TRUE(table().upgrade(1, 0, q));
    EXPECT_TRUE(table().upgrade(2, 0, q));
    q.connection().commit();
    EXPECT_EQ(queue(), QStringList({row(db, 3, 0), row(db, 5, 1)})) << "rows kept";
    EXPECT_TRUE(log.lines().join('\n').contains("\"ImportPreview\"  on DB  0  to version  1  was  true"));
    EXPECT_FALSE(table().addVersion(DbID(db, 3), QUuid(), false)) << "still one row per version";
}

// ---------------------------------------------------------------- the manager

class Previews : public PreviewQueue
{
protected:
    // The manager is one instance shared by all tests, so items and finished ids of an earlier
    // test must go first. It is unpaused before drain(), because a paused manager hands out
    // nothing and the loop there would never end.
    void SetUp() override
    {
        PreviewQueue::SetUp();
        pm = PreviewManager::instance();
        pm->setPaused(false);
        drain();
        pm->doRemoveCompleted();
    }
    void TearDown() override
    {
        // A test may fail while paused, hence the same order here. The manager is emptied while
        // the base fixture is still set up.
        pm->setPaused(false);
        drain();
        pm->doRemoveCompleted();
        PreviewQueue::TearDown();
    }
    // Starts up to n runnable items, as the controller does; answers them in start order.
    QList<BatchItem*> start(int n)
    {
        // Each item moves from waiting to active before the next is asked for. The list is shorter
        // than n when the manager has nothing more to hand out or is paused.
        QList<BatchItem*> started;
        while (started.size() < n) {
            BatchItem* item = pm->getNextRunable();
            if (!item)
                break;
            pm->makeActiveItem(item);
            started << item;
        }
        return started;
    }
    // Handing an item back does the manager's bookkeeping and may pull a new block out of the
    // table, so the waiting list can grow during this call.
    void finish(const QList<BatchItem*>& items)
    {
        for (BatchItem* item : items)
            pm->removeItem(item);
    }
    // Items left active are finished first. The loop is needed because finishing items can refill
    // the waiting list from the table; one pass over the list would leave those behind.
    void drain()
    {
        finish(pm->activeItems());
        while (!pm->waitingItems().isEmpty())
            finish(start(100));
    }
    // Both bounds are included, so (10, 10) queues one version. The rows go straight into the
    // table and the manager takes none of them until doPreviewAdded() is called.
    void queueVersions(int from, int to)
    {
        QList<DbID> list;
        for (int i = from; i <= to; ++i)
            list << DbID(db, quint64(i));
        ASSERT_TRUE(table().addVersions(list, false));
    }
    PreviewManager* pm = nullptr;
};

TEST_F(Previews, TheQueueAndItsOutput)
{
    // The qualified call reaches the base class's own name, which differs from the one the manager
    // answers through its override.
    EXPECT_EQ(QString(pm->BatchQueue::name()), "Preview");
    EXPECT_EQ(pm->name(), "Previews");
    EXPECT_EQ(pm->description(), "Creating previews");
    EXPECT_TRUE(pm->isPausable());
    EXPECT_FALSE(pm->isCancelable());
    EXPECT_FALSE(pm->isOnHeap());
    EXPECT_TRUE(BatchQueue::isExcluded(pm));
    ASSERT_EQ(pm->outputs.size(), 1);
    auto* format = dynamic_cast<FileOutputFormat*>(pm->outputs.first());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->fileformat, 5);
    EXPECT_EQ(QString(format->rename), "preview");
    EXPECT_TRUE(QString(format->subdir).isEmpty());
    EXPECT_TRUE(format->enabled);
    EXPECT_FALSE(format->m_outputSharpOn);
    EXPECT_EQ(format->outputSharpenAmt, 100);
    EXPECT_EQ(format->outputSharpThresh, 0);
    EXPECT_FLOAT_EQ(format->outputSharpRad, 0.5f);
}

TEST_F(Previews, BlocksOfTwentyWhenFiveOrFewerWait)
{
    queueVersions(1, 50);
    // One refill takes 20 of the 50 rows, while remaining() also counts the 30 still only in the
    // table.
    pm->doPreviewAdded();
    EXPECT_EQ(pm->totalCount(), 20);
    EXPECT_EQ(pm->remaining(), 50);
    const QList<BatchItem*> waiting = pm->waitingItems();
    EXPECT_EQ(waiting.first()->versionId, DbID(db, 1));
    EXPECT_EQ(waiting.first()->queue, pm);
    EXPECT_EQ(waiting.first()->outputs.size(), 1) << "the item carries the queue's output";
    pm->doPreviewAdded();
    EXPECT_EQ(pm->totalCount(), 20) << "more than five wait: no refill";

    // 20 less 14 leaves 6 waiting, one above the limit, so nothing is fetched. The next finished
    // item leaves 5, and 5 + 20 gives 25.
    finish(start(14));
    EXPECT_EQ(pm->totalCount(), 6);
    finish(start(1));
    EXPECT_EQ(pm->totalCount(), 25) << "five left, twenty more: never above 25";
    EXPECT_EQ(pm->completed(), 15);
    // 50 rows less the 15 finished gives 35, and adding the 15 completed gives the 50 total jobs
    // checked below.
    EXPECT_EQ(pm->remaining(), 35) << "finished rows still in the table do not count";
    EXPECT_EQ(table().count(), 50) << "their rows go with the timer";
    EXPECT_EQ(pm->doneList().size(), 15);
    EXPECT_TRUE(pm->removeTimerActive());
    EXPECT_EQ(pm->totalJobs(), 50);

    // Called directly so that the test need not wait for the timer: the 15 finished rows are
    // deleted in one go and the done list is emptied.
    pm->doRemoveCompleted();
    EXPECT_EQ(table().count(), 35);
    EXPECT_TRUE(pm->doneList().isEmpty());
    EXPECT_FALSE(table().containVersion(DbID(db, 1)));
}

// A refill that finds the manager's lock taken (here by a finished item's bookkeeping) is not lost:
// it runs again a moment later and fills the queue then.
TEST_F(Previews, ARefillThatFindsTheLockTakenRunsAgainLater)
{
    // The removal timer is announced only when it is not running (an earlier test's removals start it).
    ASSERT_TRUE(spinUntil([&] { return !pm->removeTimerActive(); }));
    // Thirty rows: 20 go to the manager at once and 10 stay in the table, which is why the later
    // refill can only bring 10.
    queueVersions(1, 30);
    pm->doPreviewAdded();
    ASSERT_EQ(pm->totalCount(), 20);
    const QList<BatchItem*> first = start(1);
    ASSERT_EQ(first.size(), 1);
    // While the manager holds its lock (it announces the removal timer under it), a refill is asked.
    bool asked = false;
    // The direct connection runs the lambda inside the emit, while the lock is still held. A
    // queued one would run after the release and miss the case.
    const QMetaObject::Connection during = QObject::connect(pm, &PreviewManager::startRemoveTimer, pm, [&] {
        asked = true;
        pm->doPreviewAdded();
    }, Qt::DirectConnection);
    finish(first);
    // The lambda refers to a local variable, so the connection must not outlive this test.
    QObject::disconnect(during);
    ASSERT_TRUE(asked);
    ASSERT_EQ(pm->totalCount(), 19) << "nineteen wait: no refill yet";
    // Now few enough wait for a refill; nothing else asks for one.
    ASSERT_EQ(start(16).size(), 16);
    // Active items are not in totalCount(): 19 waiting less 16 started is 3. Starting items asks
    // for no refill, so any growth after this comes from the postponed one.
    ASSERT_EQ(pm->totalCount(), 3);
    EXPECT_TRUE(spinUntil([&] { return pm->totalCount() > 3; })) << "the refill asked under the lock was lost";
    EXPECT_EQ(pm->totalCount(), 13) << "the ten rows left join the three waiting";
    finish(pm->activeItems());
}

TEST_F(Previews, IdleAtTheLastVersionAndANewRunCountsAfresh)
{
    queueVersions(1, 3);
    pm->doPreviewAdded();
    finish(start(3));
    // Idleness follows the remaining work and not the table, which still holds the three finished
    // rows until the removal.
    EXPECT_EQ(pm->remaining(), 0);
    EXPECT_TRUE(pm->isIdle()) << "at once, before the rows go";
    EXPECT_EQ(table().count(), 3);
    EXPECT_EQ(pm->completed(), 3);

    queueVersions(10, 10);
    pm->doPreviewAdded();
    EXPECT_EQ(pm->completed(), 0) << "a new run";
    EXPECT_EQ(pm->remaining(), 1);
    EXPECT_FALSE(pm->isIdle());
    // Four rows are in the table, three finished and one new. Only the finished ids are deleted,
    // so the new run's version 10 stays.
    pm->doRemoveCompleted();
    EXPECT_EQ(table().count(), 1);
}

TEST_F(Previews, AnItemFinishedOnAnotherThreadStartsTheTimerOnTheManagersThread)
{
    queueVersions(1, 2);
    pm->doPreviewAdded();
    pm->doRemoveCompleted();
    const QList<BatchItem*> items = start(1);
    ASSERT_EQ(items.size(), 1);
    // The bookkeeping is done on the calling thread, so the done list is complete after the join.
    // A QTimer can only be started on its own thread, so that part waits for the event loop.
    std::thread controller([&] { pm->removeItem(items.first()); });
    controller.join();
    EXPECT_EQ(pm->doneList(), QList<DbID>{DbID(db, 1)});
    EXPECT_TRUE(spinUntil([&] { return pm->removeTimerActive(); })) << "delivered through the event loop";
    EXPECT_EQ(pm->completed(), 1);
}

TEST_F(Previews, PausedNoPreviewStarts)
{
    queueVersions(1, 4);
    pm->setPaused(true);
    EXPECT_TRUE(pm->isPaused());
    // Pausing stops the handing out and not the refill: the four rows still become waiting items
    // and can start as soon as the pause ends.
    pm->doPreviewAdded();
    EXPECT_EQ(pm->totalCount(), 4) << "queued all the same";
    EXPECT_TRUE(start(10).isEmpty());
    pm->setPaused(false);
    EXPECT_EQ(start(10).size(), 4);
}

TEST_F(Previews, RowsOfTheCacheCatalogueAreBuiltThoseOfAClosedOneDropped)
{
    QList<DbID> list{DbID(closed, 1), DbID(cache, 2)};
    ASSERT_TRUE(table().addVersions(list, true));
    pm->doPreviewAdded();
    const QList<BatchItem*> items = pm->waitingItems();
    // Both rows were accepted into the table. The closed catalogue's row is dropped only when the
    // manager fetches its block, so one item arrives.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->versionId, DbID(cache, 2));
    EXPECT_EQ(queue(), QStringList{row(cache, 2, 1)});
}

TEST_F(Previews, TheCommandsQueueThroughTheServices)
{
    // Version 1 is queued beforehand so that the list below holds a duplicate. Unlike
    // addVersions(), the service still queues the other two.
    queueVersions(1, 1);
    CommandServices::queuePreviews({DbID(db, 1), DbID(db, 2), DbID(cache, 3)}, false);
    EXPECT_TRUE(CommandServices::previewQueued(DbID(db, 2)));
    EXPECT_FALSE(CommandServices::previewQueued(DbID(db, 4)));
    EXPECT_EQ(table().count(), 3) << "the one queued already keeps no other out";
    EXPECT_EQ(pm->totalCount(), 3) << "the manager was woken";
    BSqlQuery q(DbManager::instance()->rootConnection(), false);
    ASSERT_TRUE(AssetDB::run(q, "select tmp from ImportPreview where id = 3"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1) << "versions of the temporary catalogue go first";
}

} // namespace
