// The catalogue on disk: many threads on one catalogue, another process reading what one wrote,
// a writer killed inside a transaction over all four files, and a database that cannot grow.
#include "CatalogueFixture.h"
#include "../../../testsupport/TestWaitLimit.h"
#include "../../../testsupport/ThreadState.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

#include <thread>
#include <vector>

namespace {
// The parent hands the child its mode and folder through these two environment variables, and the
// child test reads them back.
const char* const kChildMode = "LMV_CATALOGUE_CHILD";
const char* const kChildFolder = "LMV_CATALOGUE_FOLDER";
// The length is given because the bytes hold a zero at index 19, where a length found by scanning
// would end. The 26 counts the 25 bytes written out and the zero that closes the literal.
const QByteArray kThumb("\xff\xd8 thumbnail bytes \x00\x01\x02 \xff\xd9", 26);
// The accented letter lies outside ASCII, so a wrong text encoding on the way to the file or back
// changes the string.
const QString kExif = QStringLiteral("<x:xmpmeta xmlns:x='adobe:ns:meta/'>caf\u00e9</x:xmpmeta>");

// Gives one answer per schema, in the order of the loop. Just the first row of each check is read:
// "ok" for a sound file, otherwise its first finding. A query that yields no row still adds an
// entry, so the list stays four long and cannot pass for four times "ok".
QStringList integrity(DbIndex db)
{
    QStringList results;
    BSqlQuery q(db, false);
    for (const char* schema : {"main", "metaDb", "thumbDb", "settingsDb"}) {
        q.exec(QStringLiteral("PRAGMA %1.integrity_check").arg(QLatin1String(schema)));
        results << (q.next() ? q.value(0).toString() : QStringLiteral("no answer"));
    }
    return results;
}

// The text goes unquoted straight after "from", so callers can pass a schema-qualified name
// (metaDb.Probe) or add a condition (Paths where nodeName = 'photos'). A query without an answer
// gives -1, which keeps it apart from an empty table's 0.
int count(DbIndex db, const QString& table)
{
    BSqlQuery q(db, false);
    q.exec(QStringLiteral("select count(*) from %1").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

// What the writer child stores: a folder, a master with its thumbnail and EXIF text, a version
// and its settings with a history step.
void writeCatalogue(DbIndex db)
{
    AssetManager* a = AssetManager::instance();
    PathTableItem folder;
    // The quote and the SQL behind it are part of the folder's name. The path is found again under
    // this exact text only if it is stored as data and not run as part of a statement.
    a->pathTable.getItemOrAdd(folder, db, BString("/photos/x'); DROP TABLE Master;--"));
    MasterTableItem master =
        a->masterTable.getItemOrAdd(BString("it's.jpg"), BString("/photos"), BString(""), folder.id, HID());
    // The thumbnail data takes a pointer to non-const bytes and kThumb is const, hence a local
    // copy, which outlives the call that stores it.
    QByteArray bytes = kThumb;
    ThumbTable::ThumbTableData data;
    data.data = reinterpret_cast<unsigned char*>(bytes.data());
    data.size = quint32(bytes.size());
    // The master row exists by now but does not yet know its thumbnail and EXIF text: the ids of
    // both go into the local item first, and updateItem then stores them together with the camera.
    master.thumbID = a->thumbTable.addThumb(data, db);
    master.exifID = a->exifTable.addExif(XQString(kExif), db);
    master.camera = BString("CanonCR2");
    a->masterTable.updateItem(master);
    SettingsTableItem s;
    VersionTableItem v;
    v.masterID = master.id;
    v.settingID = a->settingsTable.addSettings(s, db);
    v.name = BString("first");
    a->versionTable.addItem(v, db);
    QMultiMap<int, NewSettingsItem> items;
    NewSettingsItem e;
    e.settingsID = v.settingID.id;
    e.name = QStringLiteral("exposure");
    e.value = QStringLiteral("1.25");
    // The number returned here ties the step to its name: the history is read back keyed by
    // revision, and that key finds "Exposure" in the revision table.
    e.revision = a->revisionTable.newRevision(db, QStringLiteral("Exposure"));
    items.insert(0, e);
    a->newSettingsTable.addOrUpdate(items, db, false, false);
    a->historyTable.addHistory(items, v.settingID, false);
}

// Starts this same test program again, narrowed to the child test. The call returns without
// waiting for the start, and the caller owns the returned process.
QProcess* startChild(const QString& mode, const QString& folder)
{
    auto* child = new QProcess;
    // The child gets exactly the environment set here, so it is built on the parent's own. With
    // just the two variables the child would lose PATH and the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildMode), mode);
    env.insert(QLatin1String(kChildFolder), folder);
    child->setProcessEnvironment(env);
    // Standard output stays apart from standard error, so the parent can look for the child's
    // "ready" in output that no error text breaks up.
    child->setProcessChannelMode(QProcess::SeparateChannels);
    // Without the filter the child would run the whole suite, including the tests that start
    // children themselves.
    child->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=CatalogueChild.Run")});
    return child;
}
} // namespace

// Runs only as the child of the tests below.
TEST(CatalogueChild, Run)
{
    // In an ordinary run of the suite the variable is not set, and the test skips itself.
    const QString mode = qEnvironmentVariable(kChildMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    testApp();
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (mode == QLatin1String("write")) {
        const DbIndex db = registerTestCatalogue(folder);
        ASSERT_NE(db, 0u);
        writeCatalogue(db);
        DbManager::instance()->unlockAllCatalogs(); // a writer that ends well releases its lock
        return;
    }
    // "kill": write into all four files inside one transaction, then wait to be killed.
    const DbIndex db = registerTestCatalogue(folder, false);
    ASSERT_NE(db, 0u);
    // The transaction has to be open before writeCatalogue runs, so that none of its rows is
    // committed on its own. It is still open when the kill comes, as nothing here commits it.
    BSqlTransaction open(db, true);
    open.transaction();
    writeCatalogue(db);
    BSqlQuery q(db, true);
    // This row brings the metaDb file into the open transaction. The parent has made the table
    // before starting the child.
    q.connection().exec(q, QStringLiteral("insert into metaDb.Probe values ('child')"));
    fprintf(stdout, "ready\n");
    // Output to a pipe is held in a buffer, so without the flush the parent would wait for a
    // "ready" that is not sent. It is printed after the last write, so the kill cannot come before
    // the rows are written.
    fflush(stdout);
    // Keeps the transaction open for the kill, and bounds the child's life should no kill come.
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST_F(Catalogue, WrittenInOneProcessReadsBackInAnother)
{
    const QString folder = dir.path() + QStringLiteral("/other");
    QScopedPointer<QProcess> child(startChild(QStringLiteral("write"), folder));
    // The child has to be gone before this process opens the folder: by then its rows are
    // committed and its lock is released.
    ASSERT_TRUE(child->waitForFinished(int(lmvtest::kWaitLimitMs)));
    ASSERT_EQ(child->exitCode(), 0) << child->readAllStandardOutput().toStdString();

    const DbIndex other = registerTestCatalogue(folder, false);
    ASSERT_NE(other, 0u);
    PathTableItem folderRow;
    ASSERT_TRUE(assets->pathTable.doesPathExist(folderRow, other, BString("/photos/x'); DROP TABLE Master;--")));
    MasterTableItem master =
        assets->masterTable.getItemOrAdd(BString("it's.jpg"), BString("/photos"), BString(""), folderRow.id, HID());
    ASSERT_TRUE(master.id.isValid());
    // getItemOrAdd would add a missing row and still give a valid id, so it is isNew that shows
    // the row came from the other process.
    EXPECT_FALSE(master.isNew);
    EXPECT_EQ(QString(master.camera), QStringLiteral("CanonCR2"));
    ThumbTable::ThumbTableData thumb = assets->thumbTable.getThumb(master.thumbID);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(thumb.data), int(thumb.size)), kThumb);
    // The buffer from getThumb belongs to the caller. The comparison above works on a copy of the
    // bytes, so it can be freed here.
    delete[] thumb.data;
    EXPECT_EQ(assets->exifTable.getExif(master.exifID).value(), kExif);
    const QList<DbID> versions = assets->versionTable.versionsForMaster(master.id);
    ASSERT_EQ(versions.size(), 1);
    const DbID settings = assets->versionTable.getSettingID(versions.first());
    QMultiMap<long long, NewSettingsItem> history;
    ASSERT_TRUE(assets->historyTable.getHistory(history, settings));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first().value, QStringLiteral("1.25"));
    QMap<long long, QString> names;
    assets->revisionTable.revisionNames(names, {history.firstKey()}, other);
    EXPECT_EQ(names.value(history.firstKey()), QStringLiteral("Exposure"));
    // The revision counter of the reopened catalogue continues after the stored revision.
    EXPECT_EQ(assets->revisionTable.newRevision(other, QStringLiteral("next")), history.firstKey() + 1);
}

TEST_F(Catalogue, WriterKilledInsideATransactionLeavesEarlierRowsOnly)
{
    // These rows are committed before the child starts and have to survive the kill.
    writeCatalogue(db);
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("create table metaDb.Probe (v TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into metaDb.Probe values ('parent')")));
    }
    const QStringList tables{"Paths", "MasterFile", "Master", "Version", "Thumb", "Exif", "Settings", "NewSettings",
                             "History", "Revision", "metaDb.Probe"};
    // Counted while this process still has the catalogue open. The child repeats the same writes,
    // so a leftover shows as a higher count: metaDb.Probe holds 1 row now and would hold 2 if the
    // child's row stayed.
    QMap<QString, int> before;
    for (const QString& t : tables)
        before[t] = count(db, t);

    // The child is another station (a root database of its own): this one lets the catalogue go.
    DbManager::instance()->unlockAllCatalogs();
    QScopedPointer<QProcess> child(startChild(QStringLiteral("kill"), dir.path() + QStringLiteral("/cat")));
    ASSERT_TRUE(child->waitForStarted(int(lmvtest::kWaitLimitMs)));
    QByteArray out;
    // The output is gathered because "ready" may arrive after the test runner's own lines or in
    // pieces. The wait has no time limit, but it returns false once the child has ended, so a
    // child that fails early ends the loop and its output is shown by the next check.
    while (!out.contains("ready") && child->waitForReadyRead(-1))
        out += child->readAllStandardOutput();
    ASSERT_TRUE(out.contains("ready")) << out.toStdString();
    child->kill(); // SIGKILL
    // Waiting also reaps the child, so the process its lock names no longer exists when the
    // catalogue is opened again.
    ASSERT_TRUE(child->waitForFinished(int(lmvtest::kWaitLimitMs)));
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);

    // The killed station's lock is left behind, naming a process that is gone: it is taken over.
    ASSERT_TRUE(QFile::exists(dir.path() + QStringLiteral("/cat/kestravon.lock")));
    const DbIndex reopened = registerTestCatalogue(dir.path() + QStringLiteral("/cat"), false);
    ASSERT_NE(reopened, 0u);
    EXPECT_EQ(integrity(reopened), QStringList({"ok", "ok", "ok", "ok"}));
    for (const QString& t : tables)
        EXPECT_EQ(count(reopened, t), before[t]) << t.toStdString();
}

TEST_F(Catalogue, DatabaseThatCannotGrowFailsTheWriteAndKeepsItsContent)
{
    QByteArray small = kThumb;
    ThumbTable::ThumbTableData data;
    data.data = reinterpret_cast<unsigned char*>(small.data());
    data.size = quint32(small.size());
    // Stored before the limit is set, so there is earlier content to read back after the failed
    // write.
    const DbID kept = assets->thumbTable.addThumb(data, db);
    ASSERT_TRUE(kept.isValid());
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("PRAGMA thumbDb.page_count"));
        ASSERT_TRUE(q.next());
        const int pages = q.value(0).toInt();
        // With the limit at the present size the file cannot gain a single page. The 2 MiB
        // thumbnail below would take about 512 pages of 4096 bytes.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA thumbDb.max_page_count = %1").arg(pages)));
    }
    QByteArray big(2 * 1024 * 1024, 'j');
    data.data = reinterpret_cast<unsigned char*>(big.data());
    data.size = quint32(big.size());
    {
        LogCapture log;
        EXPECT_EQ(assets->thumbTable.addThumb(data, db), DbID());
        // SQLite's message for this error is "database or disk is full", hence the word looked for
        // in the log.
        EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("full")));
    }
    ThumbTable::ThumbTableData back = assets->thumbTable.getThumb(kept);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(back.data), int(back.size)), kThumb);
    delete[] back.data;
    EXPECT_EQ(integrity(db), QStringList({"ok", "ok", "ok", "ok"}));
    // A depth of 0 shows that the failed write left no transaction open on the connection.
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
    // The other files still take writes.
    EXPECT_TRUE(assets->exifTable.addExif(XQString(kExif), db).isValid());
}

TEST_F(Catalogue, AWriteThatDoesNotFitRollsBackItsWholeTransaction)
{
    const int exifBefore = count(db, QStringLiteral("Exif"));
    {
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("PRAGMA thumbDb.page_count"));
        ASSERT_TRUE(q.next());
        const int pages = q.value(0).toInt();
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA thumbDb.max_page_count = %1").arg(pages)));
    }
    QByteArray big(2 * 1024 * 1024, 'j');
    ThumbTable::ThumbTableData data;
    data.data = reinterpret_cast<unsigned char*>(big.data());
    data.size = quint32(big.size());
    {
        // One unit of work: an EXIF row that fits, then a thumbnail that does not, then another
        // EXIF row. None of it may stay.
        BSqlQuery hold(db, true);
        // Opened before the first row is added, so the three calls below join this one
        // transaction. Otherwise the first EXIF row would be committed by itself and outlive the
        // failure.
        TransactionLevel level(hold);
        EXPECT_TRUE(assets->exifTable.addExif(XQString(kExif), db).isValid());
        EXPECT_EQ(assets->thumbTable.addThumb(data, db), DbID());
        EXPECT_TRUE(DbManager::instance()->connection(db)->database()->writeFailed());
        // The page limit is on thumbDb alone and an equal EXIF row went in a moment ago, so it is
        // the recorded failure that refuses this one, not a lack of room.
        EXPECT_FALSE(assets->exifTable.addExif(XQString(kExif), db).isValid()) << "refused after the failure";
        EXPECT_FALSE(level.commit()) << "the commit says it rolled back";
    }
    EXPECT_EQ(count(db, QStringLiteral("Exif")), exifBefore) << "no half of the unit stays";
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
    // The failure mark lasts as long as the unit it belongs to. Left standing, it would refuse the
    // write at the end of this test too.
    EXPECT_FALSE(DbManager::instance()->connection(db)->database()->writeFailed());
    EXPECT_EQ(integrity(db), QStringList({"ok", "ok", "ok", "ok"}));
    EXPECT_TRUE(assets->exifTable.addExif(XQString(kExif), db).isValid()) << "the connection takes work again";
}

TEST_F(Catalogue, EightThreadsShareOneCatalogue)
{
    const int threads = 8, files = 4;
    std::vector<std::thread> workers;
    // One list per thread, all made before the first thread starts. Each thread appends to its
    // own, so no lock is needed and the vector does not move while they run.
    std::vector<QList<DbID>> shared(threads);
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value, as the loop goes on changing t while the threads
        // run.
        workers.emplace_back([&, t] {
            AssetManager* a = AssetManager::instance();
            for (int i = 0; i < files; ++i) {
                PathTableItem folder;
                // Threads 0 and 4 both ask for /photos/t0, 1 and 5 for /photos/t1 and so on, so
                // pairs of threads compete to create the same folder.
                a->pathTable.getItemOrAdd(folder, db, BString(QStringLiteral("/photos/t%1").arg(t % 4)));
                a->masterTable.getItemOrAdd(BString(QStringLiteral("f%1_%2.jpg").arg(t).arg(i)),
                                            BString("/photos"), BString(""), folder.id, HID());
                PathTableItem common;
                a->pathTable.getItemOrAdd(common, db, BString("/photos/common"));
                const MasterTableItem m = a->masterTable.getItemOrAdd(BString("shared.jpg"), BString("/photos"),
                                                                      BString(""), common.id, HID());
                // All 32 calls for shared.jpg have to come back with the same id, whichever thread
                // added the row.
                shared[size_t(t)].append(m.id);
                SettingsTableItem s;
                const DbID settings = a->settingsTable.addSettings(s, db);
                QMultiMap<int, NewSettingsItem> items;
                NewSettingsItem e;
                e.settingsID = settings.id;
                e.name = QStringLiteral("exposure");
                e.value = QString::number(i);
                items.insert(0, e);
                a->newSettingsTable.addOrUpdate(items, db, false, false);
            }
        });
    }
    // The lists are read without a lock below, which is sound once every thread has ended.
    for (auto& w : workers)
        w.join();
    QSet<quint64> sharedIds;
    for (const auto& list : shared)
        for (const DbID& id : list)
            sharedIds.insert(id.id);
    EXPECT_EQ(sharedIds.size(), 1);
    // Had every call failed with id 0, the set would also hold one member, so 0 is ruled out
    // separately.
    EXPECT_FALSE(sharedIds.contains(0));
    // 8 threads with 4 files each give 32 masters, and shared.jpg adds one: 33.
    EXPECT_EQ(count(db, QStringLiteral("Master")), threads * files + 1);
    EXPECT_EQ(count(db, QStringLiteral("MasterFile")), threads * files + 1);
    EXPECT_EQ(count(db, QStringLiteral("Paths where nodeName = 'photos'")), 1);
    EXPECT_EQ(count(db, QStringLiteral("Paths where nodeName = 'common'")), 1);
    EXPECT_EQ(count(db, QStringLiteral("NewSettings")), threads * files);
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
}

// A station letting its catalogue go removes the lock only between another process's tests of it:
// that test reads a lock that exists, so it never takes a lock that vanished under it for one of
// another station in use (the second of two imports started together refused the catalogue).
TEST_F(Catalogue, ALockIsRemovedOnlyBetweenAnotherProcesssTestsOfIt)
{
    const QString folder = dir.path() + QStringLiteral("/cat");
    const QString lockFile = folder + QStringLiteral("/kestravon.lock");
    ASSERT_TRUE(QFile::exists(lockFile));
    // What another process's test of the lock holds while it reads the lock.
    const int guard = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(guard, 0);
    // A flock belongs to the opened file, not to the process, so a lock held through this
    // descriptor blocks another open of the folder even within the same process. That lets this
    // thread play the other process.
    ASSERT_EQ(::flock(guard, LOCK_EX), 0);
    std::atomic<pid_t> releaser{0};
    std::atomic<bool> released{false};
    std::thread release([&] {
        // Published before the release begins, so the main thread knows which thread to watch for
        // the flock call.
        releaser = lmvtest::currentThreadId();
        DbManager::instance()->unlockAllCatalogs();
        released = true;
    });
    // Until the release waits for the test's hold (or has ended without waiting).
    lmvtest::waitUntilInSyscall(releaser, SYS_flock, [&] { return released.load(); });
    // These two checks have to run while the guard is still held. They do not end the test on
    // failure, because returning with the thread unjoined would terminate the program.
    EXPECT_FALSE(released.load()) << "the release did not wait for another process's test";
    EXPECT_TRUE(QFile::exists(lockFile)) << "removed while another process tested it";
    ::close(guard);
    // Joined after the guard is closed, since closing it drops the lock the thread waits for. In
    // the other order both would wait forever.
    release.join();
    EXPECT_FALSE(QFile::exists(lockFile)) << "the station's own lock goes once the test is done";
}
