// The outside-editor queue: groups of at most ten, each group's existing files handed once to a
// recording stand-in editor, items without output; its image options; the edited file's import
// job, run by a folder import into the version's catalogue. And the slot batch controller.
#include "../../../testsupport/StandInProgram.h"
#include "Batch/BatchController.h"
#include "Batch/BatchControllerAsset.h"
#include "BatchFixture.h"
#include "ExternalEditor/ExternalEditorSettings.h"
#include "Globals/GlobalsServices.h"
#include "Batch/RoundtripQueue.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <random>

using namespace importfixture;

namespace {

// A program that appends its arguments, one run per line, to "<program>.log". The line goes in
// one write: runs started together would otherwise mix their pieces and lose a line.
QString recordingEditor(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // One write per run, so two runs at once cannot interleave their lines.
    f.write("#!/bin/sh\nline=$(printf '%s|' \"$@\")\nprintf '%s\\n' \"$line\" >> \"$0.log\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The runs the editor recorded once `runs` of them are there, or once no editor runs any longer
// (the jobs start it before they return, so no more can come then).
QStringList editorRuns(const QString& program, int runs)
{
    QStringList lines;
    for (;;) {
        const bool running = lmvtest::standInRuns(program);
        QFile f(program + QStringLiteral(".log"));
        lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                            : QStringList();
        if (lines.size() >= runs || !running)
            break;
        QThread::msleep(1);
    }
    return lines;
}

class Roundtrip : public BatchTest
{
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        editor = recordingEditor(home.path() + QStringLiteral("/editor"));
        ExternalEditor::Settings& s = ExternalEditor::Settings::instance();
        s.set({ExternalEditor::App(editor)}, 0, s.imageOptions());
    }

    // An item as the batch leaves it: one output whose file is `file` (none when empty).
    BatchItem* processed(const QString& file, bool withOutput = true)
    {
        auto* i = new BatchItem;
        if (withOutput) {
            i->outputs.append(new FileOutputFormat);
            i->outputs.first()->lastOutputFile = BString(file);
        }
        return i;
    }

    QString photo(const QString& name)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(write(path, "pixels"));
        return path;
    }

    QString editor;
};

} // namespace

TEST_F(Roundtrip, ThreeItemsOpenTheEditorOnceWithTheirFiles)
{
    RoundtripQueue::JobController jobs;
    QList<BatchItem*> items;
    QStringList files;
    for (int n = 0; n < 3; ++n) {
        files << photo(QStringLiteral("v%1.tif").arg(n));
        items << processed(files.last());
        jobs.addItem(items.last());
    }
    EXPECT_EQ(jobs.groupSizes(), QList<int>({3}));
    jobs.removeItem(items[1]);
    jobs.removeItem(items[0]);
    EXPECT_TRUE(editorRuns(editor, 1).isEmpty()) << "not before the group is done";
    jobs.removeItem(items[2]);
    // The group's files in the group's order (by item).
    std::vector<std::pair<BatchItem*, QString>> order;
    for (int n = 0; n < 3; ++n)
        order.emplace_back(items[n], files[n]);
    std::sort(order.begin(), order.end());
    QString expected;
    for (const auto& p : order)
        expected += p.second + QLatin1Char('|');
    EXPECT_EQ(editorRuns(editor, 1), QStringList({expected}));
    EXPECT_EQ(jobs.groupCount(), 0);
    qDeleteAll(items);
}

TEST_F(Roundtrip, TwelveItemsMakeGroupsOfTenAndTwoInAnyFinishingOrder)
{
    RoundtripQueue::JobController jobs;
    QList<BatchItem*> items;
    for (int n = 0; n < 12; ++n) {
        // Item 3 has no output record, item 5's file is missing: neither reaches the editor.
        const QString file = n == 5 ? home.path() + QStringLiteral("/missing.tif") : photo(QStringLiteral("p%1.tif").arg(n));
        items << processed(file, n != 3);
        jobs.addItem(items.last());
    }
    EXPECT_EQ(jobs.groupSizes(), QList<int>({10, 2}));
    // The second group finishes first, then the first one in a scrambled order.
    jobs.removeItem(items[11]);
    jobs.removeItem(items[10]);
    QList<BatchItem*> first = items.mid(0, 10);
    std::shuffle(first.begin(), first.end(), std::mt19937(7));
    for (BatchItem* i : first)
        jobs.removeItem(i);
    QStringList runs = editorRuns(editor, 2);
    ASSERT_EQ(runs.size(), 2);
    // The two editors run as separate processes: either may write its line first.
    std::sort(runs.begin(), runs.end(), [](const QString& a, const QString& b) {
        return a.count(QLatin1Char('|')) < b.count(QLatin1Char('|'));
    });
    EXPECT_EQ(runs[0].count(QLatin1Char('|')), 2);
    EXPECT_TRUE(runs[0].contains(QStringLiteral("p10.tif")) && runs[0].contains(QStringLiteral("p11.tif")));
    EXPECT_EQ(runs[1].count(QLatin1Char('|')), 8) << "10 items less the one without output and the missing file";
    EXPECT_FALSE(runs[1].contains(QStringLiteral("missing")));
    EXPECT_FALSE(runs[1].contains(QStringLiteral("p3.tif")));
    EXPECT_EQ(editorRuns(editor, 3).size(), 2) << "once per group";
    EXPECT_EQ(jobs.groupCount(), 0);

    // A group whose items wrote nothing opens no editor; an unknown item changes nothing.
    BatchItem* lone = processed(QString(), false);
    jobs.addItem(lone);
    BatchItem stranger;
    jobs.removeItem(&stranger);
    EXPECT_EQ(jobs.groupCount(), 1);
    jobs.removeItem(lone);
    EXPECT_EQ(jobs.groupCount(), 0);
    LogCapture log;
    jobs.removeItem(lone);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("RoundtripQueue::JobController: Trying to remove an item from empty lists!")));
    EXPECT_EQ(editorRuns(editor, 3).size(), 2);
    delete lone;
    qDeleteAll(items);
}

TEST_F(Roundtrip, QueueConfigurationAndImageOptions)
{
    RoundtripQueue* q = RoundtripQueue::instance();
    EXPECT_EQ(q, RoundtripQueue::instance());
    EXPECT_FALSE(q->isOnHeap());
    EXPECT_EQ(q->name(), QStringLiteral("External Editor"));
    EXPECT_EQ(q->dstdirmode, 0);
    ASSERT_EQ(q->outputs.size(), 1);
    auto* f = static_cast<FileOutputFormat*>(q->outputs.first());
    ASSERT_EQ(f->getType(), OutputFormat::file);
    const FileOutputFormat saved = *f;
    EXPECT_EQ(f->rename.toQString(), QStringLiteral("[vname]_edit[ext]"));
    EXPECT_EQ(f->fileformat, 2);
    EXPECT_EQ(f->dpi, 150);
    EXPECT_EQ(f->outputProfileName.toQString(), QStringLiteral("Adobe RGB (1998)"));
    EXPECT_EQ(f->outputProfilePath.toQString(), QStringLiteral("Adobe.icm"));

    q->setSettings(ExternalEditor::ImageOptions{0, 1, 300});
    EXPECT_EQ(f->fileformat, 0);
    EXPECT_EQ(f->dpi, 300);
    EXPECT_EQ(f->outputProfileName.toQString(), QStringLiteral("sRGB"));
    EXPECT_EQ(f->outputProfilePath.toQString(), QStringLiteral("srgb.icm"));
    for (int space : {-1, 14, 99}) {
        q->setSettings(ExternalEditor::ImageOptions{1, space, 72});
        EXPECT_EQ(f->fileformat, 0) << space;
        EXPECT_EQ(f->dpi, 300) << space;
        EXPECT_EQ(f->outputProfilePath.toQString(), QStringLiteral("srgb.icm")) << space;
    }
    *f = saved;
}

// ---- the edited file comes back into the catalogue ----

class RoundtripImport : public ImportJob
{
};

TEST_F(RoundtripImport, AnEditedFileBecomesAnImportJobThatAFolderImportRuns)
{
    const QString edits = dir.path() + QStringLiteral("/edits");
    const QString edited = edits + QStringLiteral("/IMG [1]_edit.jpg");
    ASSERT_TRUE(writeJpeg(edited, "Acme Co.", "X-100 II", 1, QStringLiteral("2021:06:05 10:20:30"), 3));
    // A file the name's brackets would match as a pattern: it must stay out.
    ASSERT_TRUE(writeJpeg(edits + QStringLiteral("/IMG 1_edit.jpg"), "Acme Co.", "X-100 II", 1,
                          QStringLiteral("2021:06:05 10:20:30"), 4));

    RoundtripQueue* q = RoundtripQueue::instance();
    auto* item = new BatchItem;
    item->versionId = DbID(db, 77);
    item->hid = HID(db, 5);
    ASSERT_TRUE(q->queueItem(item));
    ASSERT_EQ(item->outputs.size(), 1);
    q->makeActiveItem(item);
    item->outputs.first()->lastOutputFile = BString(edited);
    LogCapture log;
    q->removeItem(item);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("removing item: \"") + edited + QLatin1Char('"')));

    const QList<ImportJobTable::ImportJob> jobs = assets->importJobTable.jobs(0);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].db, DbManager::instance()->spec(db).guid);
    EXPECT_FALSE(jobs[0].tmp);
    ImportSettings s;
    s.fromString(jobs[0].data);
    EXPECT_EQ(s.moveCopy, 2);
    EXPECT_EQ(s.organize, 0);
    EXPECT_FALSE(s.recurse);
    EXPECT_FALSE(s.renameOn);
    EXPECT_EQ(s.importPath, edits);
    EXPECT_EQ(s.libraryID, 1u);
    EXPECT_EQ(s.libraryUuid, DbManager::instance()->spec(db).guid.toString());
    ASSERT_EQ(s.folderFilter.size(), 1);

    ASSERT_EQ(runJob(jobs[0].uid), 0);
    BSqlQuery query(db, false);
    ASSERT_TRUE(query.exec(QStringLiteral("select m.filename from Version v join MasterFile m on v.masterID = m.id "
                                          "where coalesce(v.remove, 0) = 0")));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    EXPECT_EQ(names, QStringList({"IMG [1]_edit.jpg"}));
}

// Registering a queue drops the temporary queues whose import is over and that hold nothing; a job
// still filed or importing keeps its queue.
TEST_F(RoundtripImport, FinishedTemporaryQueuesAreCollectedWhenAQueueIsAdded)
{
    if (!globals->batchQueues)
        globals->batchQueues = new QList<BatchQueue*>;
    globals->batchQueues->clear();
    // The batch controller stages nothing meanwhile: the busy queue's item stays queued.
    const AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    controller->setActiveCount(0);
    controller->setInflight(0);
    ImportJobTable::ImportJob running;
    running.db = DbManager::instance()->spec(db).guid;
    // The import manager does not run here: the jobs stay as filed.
    const QUuid filed = assets->importJobTable.createJob(running, QUuid::createUuid()).uid;
    ASSERT_EQ(assets->importJobTable.job(filed).state, 0);
    const QUuid scanned = assets->importJobTable.createJob(running, QUuid::createUuid()).uid;
    ASSERT_TRUE(assets->importJobTable.updateJobState(assets->importJobTable.job(scanned), 1));

    auto temp = [&](const char* name, const QUuid& job, bool canDelete) {
        auto* q = new BatchQueue(BString(name));
        q->importJobId = job;
        q->isTempQueue = true;
        q->canDeleteIfTempQueue = canDelete;
        globals->addBatchQueue(q);
        return q;
    };
    temp("over", QUuid::createUuid(), true);     // its job is gone: collected
    temp("kept", QUuid::createUuid(), false);    // may not be deleted
    temp("filed", filed, true);                  // its import has not begun: nothing has come yet
    temp("scanning", scanned, true);             // its job is still going
    BatchQueue* busy = temp("busy", QUuid::createUuid(), true);
    busy->queueItem(new BatchItem);              // not idle
    BatchQueue* paused = temp("paused", QUuid::createUuid(), true);
    paused->setPaused(true);
    paused->queueItem(new BatchItem);            // idle while paused, yet holding an item
    globals->addBatchQueue(new BatchQueue(BString("user")));  // no import job

    QStringList names;
    for (BatchQueue* q : *globals->batchQueues)
        names << q->name();
    EXPECT_EQ(names, QStringList({"kept", "filed", "scanning", "busy", "paused", "user"}));
    busy->doCancel();
    paused->doCancel();
    // Their imports end: the import manager drops the rows.
    assets->importJobTable.removeJob(assets->importJobTable.job(filed));
    globals->addBatchQueue(new BatchQueue(BString("last")));
    names.clear();
    for (BatchQueue* q : *globals->batchQueues)
        names << q->name();
    EXPECT_EQ(names, QStringList({"kept", "scanning", "user", "last"}));
    assets->importJobTable.removeJob(assets->importJobTable.job(scanned));
    qDeleteAll(*globals->batchQueues);
    globals->batchQueues->clear();
    controller->setActiveCount(1);
    controller->setInflight(3);
}

// In the temporary catalogue the target folder comes from the container rows above the version.
TEST_F(RoundtripImport, TemporaryCatalogueTakesTheLibraryFromTheFirstContainerRow)
{
    const DbIndex savedTmp = DbManager::s_tmpDb;
    DbManager::s_tmpDb = db;
    const struct {
        const char* rows; // Container rows (hid, id, childID, isStack) above the version's row
        quint64 hid;
        int jobs;
        quint64 libraryId;
        const char* note;
    } cases[] = {
        {"(501, 10, 40, 0), (502, 11, 40, 1)", 500, 1, 40, "Version in more that one container"},
        {"(501, 12, 40, 1)", 500, 1, 12, nullptr},
        {"(501, 10, 40, 0)", 999, 0, 0, "Couldn't get container child by hid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        assets->importJobTable.cleanUp(false);
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("delete from Container")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into Container (hid, id, childID, isStack, remove) values "
                                          "(500, 40, 77, 0, 0), ")
                           + QString::fromLatin1(c.rows).replace(QStringLiteral(")"), QStringLiteral(", 0)"))));
        BatchItem item;
        item.versionId = DbID(db, 77);
        item.hid = HID(db, c.hid);
        LogCapture log;
        EXPECT_EQ(RoundtripQueue::importFile(&item, dir.path() + QStringLiteral("/x_edit.tif")), c.jobs == 1);
        const QList<ImportJobTable::ImportJob> jobs = assets->importJobTable.jobs(0);
        ASSERT_EQ(jobs.size(), c.jobs);
        if (c.jobs) {
            ImportSettings s;
            s.fromString(jobs[0].data);
            EXPECT_EQ(s.libraryID, c.libraryId);
        }
        EXPECT_EQ(log.lines().contains(QLatin1String(c.note ? c.note : "Version in more that one container")),
                  c.note != nullptr);
    }
    DbManager::s_tmpDb = savedTmp;
}

// The catalogue refuses the job's row: the edited file is not imported, and the answer says so.
TEST_F(RoundtripImport, AJobTheCatalogueRefusesIsAnsweredAsNotImported)
{
    BSqlQuery refuse(DbManager::instance()->rootConnection(), true);
    ASSERT_TRUE(refuse.exec(QStringLiteral("CREATE TEMP TRIGGER refuseJobs BEFORE INSERT ON ImportJob "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    BatchItem item;
    item.versionId = DbID(db, 77);
    item.hid = HID(db, 5);
    const bool filed = RoundtripQueue::importFile(&item, dir.path() + QStringLiteral("/x_edit.tif"));
    ASSERT_TRUE(refuse.exec(QStringLiteral("DROP TRIGGER temp.refuseJobs")));
    EXPECT_FALSE(filed);
    EXPECT_TRUE(assets->importJobTable.jobs(0).isEmpty());
}

// ---- the slot controller ----

// The main window's closing state, as the slot controller asks it.
static bool g_mainWindowClosing = false;
bool GlobalsServices::mainWindowClosing() { return g_mainWindowClosing; }

namespace {
struct PlainAsset : Asset
{
    PlainAsset() : Asset(BaseAssetPtr(), Asset::s_allocator) {}
    bool valid() override { return true; }
    TMReturnStatus run() override { return finishRun(0); }
};
} // namespace

TEST_F(BatchTest, SlotControllerFlightCancelAndForeignAssets)
{
    MemoryManager::instance(); // the default allocator of assets
    const int savedFlight = globals->batchFlight;
    globals->batchFlight = 3;
    BatchController c;
    ASSERT_EQ(c.slotCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.slot(i).rank, -1);
        EXPECT_EQ(c.slot(i).busy, 0);
        EXPECT_EQ(c.slot(i).item, nullptr);
        EXPECT_TRUE(c.slot(i).asset.isNull());
    }
    BatchItem item;
    c.cancel(&item);
    AssetPtr<PlainAsset> plain(new PlainAsset);
    c.assetComplete(plain, 0);
    EXPECT_EQ(c.completedCount(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.slot(i).busy, 0);
    EXPECT_TRUE(c.canExit());
    EXPECT_EQ(c.timePerItem(), 5000);

    // Registered queues with runnable items count, one each.
    BatchQueue* a = new BatchQueue(BString("a"));
    BatchQueue* b = new BatchQueue(BString("b"));
    globals->addBatchQueue(a);
    globals->addBatchQueue(b);
    a->queueItem(new BatchItem);
    b->queueItem(new BatchItem);
    EXPECT_EQ(c.timePerItem(), 10000);
    globals->batchFlight = savedFlight;
    a->doCancel();
    b->doCancel();
}

TEST_F(BatchTest, SlotControllerFillsSlotsRoundRobinAndFreesThemWhenAssetsComplete)
{
    MemoryManager::instance();
    ensureResources(); // task threads that run the assets
    const int savedFlight = globals->batchFlight;
    globals->batchFlight = 2;
    // Only the slot controller takes items here.
    const AssetPtr<BatchControllerAsset> controller = BatchControllerAsset::instance();
    controller->setActiveCount(0);
    controller->setInflight(0);
    BatchController c;
    BatchQueue* a = new BatchQueue(BString("a"));
    BatchQueue* b = new BatchQueue(BString("b"));
    globals->addBatchQueue(a);
    globals->addBatchQueue(b);
    auto* first = new BatchItem;
    auto* second = new BatchItem;
    a->queueItem(first);
    b->queueItem(second);

    // Nothing starts while the main window closes.
    g_mainWindowClosing = true;
    c.startOne();
    g_mainWindowClosing = false;
    EXPECT_EQ(c.slot(0).busy, 0);
    EXPECT_TRUE(c.slot(0).asset.isNull());
    EXPECT_EQ(a->runableCount(), 1);

    c.startOne();
    EXPECT_EQ(c.slot(0).item, first);
    EXPECT_EQ(c.slot(0).queue, a);
    EXPECT_EQ(c.slot(0).rank, 0);
    EXPECT_EQ(c.slot(0).busy, 1);
    EXPECT_EQ(first->startMarker, 0);
    EXPECT_EQ(a->activeItems(), QList<BatchItem*>({first}));
    c.startOne();
    EXPECT_EQ(c.slot(1).item, second) << "the next queue's turn";
    EXPECT_EQ(c.slot(1).rank, 1);

    ASSERT_TRUE(spinUntil([&] { return a->isComplete() && b->isComplete(); }));
    EXPECT_EQ(a->completedCount() + b->completedCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.slot(i).busy, 0);
        EXPECT_EQ(c.slot(i).rank, -1);
    }
    EXPECT_EQ(c.completedCount(), 0) << "reported and reset once every slot is free";
    globals->batchFlight = savedFlight;
    controller->setActiveCount(1);
    controller->setInflight(3);
}

LMV_XDG_SANDBOX_MAIN
