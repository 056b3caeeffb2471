// Schema set-up and checks, locks, folder layouts and the opens of catalogues, with the boxes
// they show answered offscreen.
#include "UI/Dialogs/CWarningDialog.h"
#include "Catalogue/DBUpdate.h"

#include "CatalogueFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSqlError>
#include <QSysInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {
// Answers every box shown while it lives with `answer` and records the titles.
class BoxAnswerer
{
public:
    // Polls from a timer because a modal box blocks its caller in a nested event loop: the timer
    // still fires there, on the same thread, and can press a button while the tested call waits.
    // An answerer must therefore be alive before the call that may show a box.
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Null while nothing modal is shown; both casts below then give null and the tick does
            // nothing.
            QWidget* w = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                titles << box->windowTitle();
                texts << box->text();
                QAbstractButton* b = box->button(m_answer);
                // The box may lack the wanted button, as when Ok is wanted and only Yes and No are
                // offered. Its first button is pressed instead, so the test does not wait forever.
                if (!b)
                    b = box->buttons().value(0);
                // The title and text are recorded before the click, since the click ends the box's
                // event loop and lets its owner destroy it.
                b->click();
            } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                // A dialog that is not a message box is recorded under a fixed word, so tests can
                // tell that one was shown but not which. Ok accepts it and any other answer
                // rejects it.
                titles << QStringLiteral("dialog");
                m_answer == QMessageBox::Ok ? dialog->accept() : dialog->reject();
            }
        });
        m_timer.start(5);
    }
    QStringList titles;
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    // Declared last so that it is destroyed first: the handler captures this, and no tick can
    // reach the lists or the answer once they are gone.
    QTimer m_timer;
};

QString lockOf(const QString& folder) { return folder + QStringLiteral("/kestravon.lock"); }

// A file that cannot be opened reads as empty, so a caller that must tell a missing file from an
// empty one has to check for existence as well.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, as WriteOnly truncates. True means that the full byte count was
// taken; the file is closed on return, so the code under test reads the new content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A lock holds the station's id on its first line and the holding process on the second. Comparing
// only the first line tells whose lock it is without fixing the process details.
QByteArray firstLine(const QByteArray& text) { return text.left(text.indexOf('\n')); }

// The trimming drops the newline these files end with, so that the value can be joined with others
// into one lock line.
QByteArray procText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Field 22 of a process's stat line: its start time.
QByteArray startTimeOf(qint64 pid)
{
    const QByteArray line = procText(QStringLiteral("/proc/%1/stat").arg(pid));
    // The process name in parentheses may itself hold spaces or a ')', so the split starts after
    // the last ')'. The first piece is then field 3, and index 19 is field 3 + 19 = 22. For a
    // process that is gone the line is empty and so is the result.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    p.waitForFinished();
    return p.processId() != 0 ? qint64(p.processId()) : qint64(999999);
}

// Fixture of the tests below, working on the catalogue the base class opened. The flag is set in
// the constructor because googletest constructs the fixture before it calls SetUp.
class Opening : public Catalogue
{
protected:
    Opening() { keepFixedRows = true; }
    DbManager* manager() { return DbManager::instance(); }
    QString folder() { return dir.path() + QStringLiteral("/cat"); }
    // A valid value updates the stored row and an invalid QVariant deletes it. The update adds no
    // row, so once the row is deleted a later call with a valid value changes nothing.
    void setVersion(const QVariant& version)
    {
        BSqlQuery q(db, true);
        if (version.isValid())
            q.exec(QString("update Info set value = '%1' where key = 'SchemaVersion'").arg(version.toString()));
        else
            q.exec("delete from Info where key = 'SchemaVersion'");
    }
};
} // namespace

TEST_F(Opening, ValidateDbByStoredVersion)
{
    struct Case {
        QVariant version;
        bool ok;
        QString box;
    };
    // The order matters: the entry without a version deletes the row, and the update used by the
    // other entries could not bring it back, so it stands last.
    const QList<Case> cases{{"20", true, ""},
                            {"21", false, "Updated Catalog"},
                            {"19", false, "Incompatible Catalog"},
                            {QVariant(), false, "Incompatible Catalog"}};
    for (const Case& c : cases) {
        setVersion(c.version);
        // A new answerer for each case starts with empty lists, so the comparison below also
        // catches a second box or one left over from the case before.
        BoxAnswerer boxes;
        EXPECT_EQ(AssetDB::validateDb(db), c.ok) << c.version.toString().toStdString();
        EXPECT_EQ(boxes.titles, c.box.isEmpty() ? QStringList() : QStringList(c.box))
            << c.version.toString().toStdString();
    }
    {
        // Without the table the version query itself fails, unlike the deleted row above, which is
        // a readable catalogue with no version. The query object ends with the block, before the
        // check runs.
        BSqlQuery q(db, true);
        q.exec("drop table Info");
    }
    BoxAnswerer boxes;
    EXPECT_FALSE(AssetDB::validateDb(db));
    EXPECT_TRUE(boxes.titles.isEmpty());
    // No box, but the refusal names the file and what SQLite said, for the caller to show.
    EXPECT_EQ(AssetDB::lastOpenRefusal(), QStringLiteral("its file 'base' cannot be read: no such table: Info"));
}

// Why the main file cannot serve: damage its own header shows comes first, then the two errors by
// which SQLite says a file is damaged (corrupt, not a database); any other error is a file that
// cannot be read, in SQLite's words.
TEST_F(Opening, TheMainFilesRefusalTellsDamageFromAFailedRead)
{
    // Codes 10, 25 and 27 lie right beside 11 and 26, so a test for a range of codes instead of
    // the two exact ones would fail here.
    const struct {
        const char* code;
        const char* said;
        QString refusal;
    } cases[] = {
        {"11", "database disk image is malformed", "its file 'base' is damaged: database disk image is malformed"},
        {"26", "file is not a database", "its file 'base' is damaged: file is not a database"},
        {"1", "no such table: Info", "its file 'base' cannot be read: no such table: Info"},
        {"10", "disk I/O error", "its file 'base' cannot be read: disk I/O error"},
        {"25", "column index out of range", "its file 'base' cannot be read: column index out of range"},
        {"27", "notice", "its file 'base' cannot be read: notice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The refusal is kept between calls, so it is emptied first; otherwise a call that noted
        // nothing could pass on the text of the case before.
        AssetDB::noteOpenRefusal(QString());
        AssetDB::noteMainFileRefusal(
            db, QSqlError(QString(), QLatin1String(c.said), QSqlError::StatementError, QLatin1String(c.code)));
        EXPECT_EQ(AssetDB::lastOpenRefusal(), c.refusal);
    }

    // The same errors on a file its header shows cut short: the header's finding is the reason.
    const QString base = folder() + QStringLiteral("/base");
    const QByteArray whole = readAll(base);
    // Bytes 16 and 17 of an SQLite file hold its page size, high byte first: 0x10 and 0x00 give 16
    // * 256 + 0 = 4096. The casts keep a byte of 0x80 or more from turning negative where char is
    // signed.
    const int pageSize = (uchar(whole.at(16)) << 8) | uchar(whole.at(17));
    // A file of one page would not be shortened by the cut below, and the case would prove
    // nothing.
    ASSERT_GT(whole.size(), pageSize);
    // Keeping just the first page leaves the header whole, so the length the file should have is
    // still known. With pages of 4096 bytes, a file of ten pages would be reported as 4096 of its
    // 40960 bytes.
    ASSERT_TRUE(writeFile(base, whole.left(pageSize)));
    // Code 1 gave "cannot be read" on the whole file above; on the cut file both codes must give
    // the same finding, and the text "said" must not appear in it.
    for (const char* code : {"11", "1"}) {
        SCOPED_TRACE(code);
        AssetDB::noteMainFileRefusal(
            db, QSqlError(QString(), QStringLiteral("said"), QSqlError::StatementError, QLatin1String(code)));
        EXPECT_EQ(AssetDB::lastOpenRefusal(),
                  QStringLiteral("its file 'base' is damaged: it is cut short (%1 of its %2 bytes are left)")
                      .arg(QString::number(pageSize), QString::number(whole.size())));
    }
    // The catalogue is still open on this file, so its full content is put back before the fixture
    // ends.
    ASSERT_TRUE(writeFile(base, whole));
}

TEST_F(Opening, CheckSetupTwiceAddsNothing)
{
    const QStringList counts{"select count(*) from ID", "select count(*) from Paths", "select count(*) from ContainerInfo",
                             "select count(*) from MetaData", "select count(*) from Info"};
    // The counts are taken on a catalogue that its open has already set up, so both calls below
    // are repeats and any new row is a duplicate.
    QList<int> before;
    for (const QString& c : counts)
        before << scalar(c).toInt();
    EXPECT_EQ(scalar("select type from ID where id = 1").toInt(), 4);
    EXPECT_EQ(scalar("select pathID from ContainerInfo where id = 1").toULongLong(),
              scalar("select id from Paths where nodeName = 'assets'").toULongLong());
    EXPECT_TRUE(QFileInfo(folder() + "/assets").isDir());
    // The two ways into the set-up run one after the other; the counts are compared after both, so
    // neither may add a row.
    AssetDB::checkSetup(db);
    AssetDB::initializeDb(db, manager()->spec(db));
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_EQ(scalar(counts[i]).toInt(), before[i]) << counts[i].toStdString();
    EXPECT_EQ(scalar("select value from Info where key = 'SchemaVersion'").toString(), "20");
    // The identifier must still be the one in the catalogue's description: a repeated set-up may
    // not give the catalogue a new one.
    EXPECT_EQ(scalar("select value from Info where key = 'guid'").toString(), manager()->spec(db).guid.toString());
}

// The catalogue's root folder is one path row, the one the root container names; a root container
// lost and made again takes that row, and no second one is added.
TEST_F(Opening, TheRootContainerNamesTheOneAssetsPath)
{
    const QString assets = QStringLiteral("select id from Paths where nodeName = 'assets'");
    const qulonglong path = scalar(assets).toULongLong();
    // A missing row would convert to 0, and two zeros would compare equal below; this check rules
    // that out.
    EXPECT_NE(path, 0u);
    EXPECT_EQ(scalar("select count(*) from Paths where nodeName = 'assets'").toInt(), 1);
    EXPECT_EQ(scalar("select pathID from ContainerInfo where id = 1").toULongLong(), path);
    {
        // Only the container's row is deleted. The path row stays, so the set-up has to find it
        // again by what it holds rather than add another.
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec("delete from ContainerInfo where id = 1"));
    }
    AssetDB::checkSetup(db);
    EXPECT_EQ(scalar("select count(*) from Paths where nodeName = 'assets'").toInt(), 1);
    EXPECT_EQ(scalar("select pathID from ContainerInfo where id = 1").toULongLong(), path);
}

TEST_F(Opening, LockFileOfThisStationAndOfOthers)
{
    const QString station = manager()->stationId().toString();
    ASSERT_FALSE(manager()->stationId().isNull());
    EXPECT_EQ(firstLine(readAll(lockOf(folder()))), station.toUtf8()) << "the open placed this station's lock";
    DbSpec spec = manager()->spec(db);
    // A lock with this station's id does not stop this station, so taking it twice succeeds and
    // shows no box; no answerer is alive here to close one.
    EXPECT_TRUE(manager()->lockCatalog(spec)) << "own lock";

    struct Case {
        QByteArray content;
        bool ok;
    };
    // Another station's id, an empty file and text that is no id: a holder that cannot be made out
    // counts as a holder. None of the three has a process line, so nothing shows that the holder
    // has ended.
    for (const Case& c : {Case{QUuid::createUuid().toString().toUtf8(), false}, Case{"", false},
                          Case{"not an id", false}}) {
        ASSERT_TRUE(writeFile(lockOf(folder()), c.content));
        BoxAnswerer boxes;
        EXPECT_EQ(manager()->lockCatalog(spec), c.ok) << c.content.toStdString();
        // Asserted rather than expected, because the next line indexes the first text.
        ASSERT_EQ(boxes.titles, QStringList("Catalog in Use"));
        EXPECT_TRUE(boxes.texts[0].contains(lockOf(folder())));
        EXPECT_EQ(readAll(lockOf(folder())), c.content) << "a foreign lock stays";
    }

    // A location naming a file: the lock goes into its folder.
    QFile::remove(lockOf(folder()));
    spec.url = BString(folder() + "/base");
    EXPECT_TRUE(manager()->lockCatalog(spec));
    EXPECT_EQ(firstLine(readAll(lockOf(folder()))), station.toUtf8());
    // The lock cannot be made in a folder that does not exist. That is reported by the result
    // alone, with no box.
    spec.url = BString(dir.path() + "/missing");
    EXPECT_FALSE(manager()->lockCatalog(spec));
}

TEST_F(Opening, TheLockOfAProcessThatIsGoneIsTakenOver)
{
    const QString station = manager()->stationId().toString();
    const QByteArray lock = readAll(lockOf(folder()));
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray boot = procText(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray started = startTimeOf(QCoreApplication::applicationPid());
    // The second line is process id, host name, boot id and start time, separated by single
    // spaces. The four together name one run of one process: an id alone can be given out again,
    // and start times begin anew with each boot.
    EXPECT_EQ(lock.mid(lock.indexOf('\n') + 1), self + ' ' + host + ' ' + boot + ' ' + started)
        << "the lock names this process";

    // The first line names a station other than this one, so a takeover below can only come from
    // the process line and not from the lock being this station's own.
    const QByteArray other = QUuid::createUuid().toString().toUtf8();
    const QByteArray gone = QByteArray::number(endedProcess());
    struct Case {
        const char* what;
        QByteArray process;
        bool takenOver;
    };
    // Each entry changes one part of that identity. With this process's own id and a start time of
    // 1, the id is in use but by a different run, so the holder is gone. With another host's name
    // the id says nothing, since processes there cannot be looked up from here, and the lock is
    // respected.
    const Case cases[] = {
        {"a process of this host that has ended", gone + ' ' + host + ' ' + boot + " 1", true},
        {"its id now taken by a later process", self + ' ' + host + ' ' + boot + " 1", true},
        {"a process from before this host started", self + ' ' + host + " another-boot " + started, true},
        {"a process that still runs", self + ' ' + host + ' ' + boot + ' ' + started, false},
        {"a process of another host", gone + " another-host " + boot + " 1", false},
        {"a process line that is not one", "gone", false},
    };
    const DbSpec spec = manager()->spec(db);
    for (const Case& c : cases) {
        const QByteArray foreign = other + '\n' + c.process;
        ASSERT_TRUE(writeFile(lockOf(folder()), foreign));
        BoxAnswerer boxes;
        EXPECT_EQ(manager()->lockCatalog(spec), c.takenOver) << c.what;
        if (c.takenOver) {
            // A takeover is silent: the user is asked nothing, and the first line now carries this
            // station's id.
            EXPECT_TRUE(boxes.titles.isEmpty()) << c.what;
            EXPECT_EQ(firstLine(readAll(lockOf(folder()))), station.toUtf8()) << c.what;
        } else {
            EXPECT_EQ(boxes.titles, QStringList("Catalog in Use")) << c.what;
            EXPECT_EQ(readAll(lockOf(folder())), foreign) << c.what << ": a live or unknown holder keeps its lock";
        }
    }
    // Any file whose name starts with the lock's name and a further dot counts as a leftover,
    // hidden files included, after the refused attempts as well as the successful ones.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("kestravon.lock.*")}, QDir::Files | QDir::Hidden),
              QStringList()) << "no temporary lock is left";
    // Puts back the lock the open had placed, so the fixture ends with the catalogue held as it
    // was at the start.
    ASSERT_TRUE(writeFile(lockOf(folder()), lock));
}

TEST_F(Opening, MountAndUnmountTellListenersOnceAndReleaseTheLock)
{
    QList<DbIndex> mounted, unmounted;
    QObject::connect(manager(), &DbManager::databaseMounted, [&](DbIndex i) { mounted << i; });
    QObject::connect(manager(), &DbManager::databaseUnmounted, [&](DbIndex i) { unmounted << i; });
    manager()->mount(db);
    // The second mount of a mounted catalogue must send no signal, so the list holds the index
    // once.
    manager()->mount(db);
    EXPECT_EQ(mounted, QList<DbIndex>({db}));
    BSqlQuery q(manager()->rootConnection(), false);
    q.exec(QString("select mounted from DB where id = %1").arg(manager()->spec(db).id));
    ASSERT_TRUE(q.next());
    // The state is stored as the text 'true' or 'false' in the root database's row, so it is
    // compared as a string.
    EXPECT_EQ(q.value(0).toString(), "true");
    manager()->unmount(db);
    manager()->unmount(db);
    EXPECT_EQ(unmounted, QList<DbIndex>({db}));
    EXPECT_FALSE(QFile::exists(lockOf(folder())));
    // Mounted again, with the lock now another station's: unmounting tells the listeners and
    // leaves that station's lock in place.
    manager()->mount(db);
    const QByteArray foreign = QUuid::createUuid().toString().toUtf8();
    {
        // The block closes the file, so that the foreign id is on disk before the unmount reads
        // the lock.
        QFile lock(lockOf(folder()));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        ASSERT_EQ(lock.write(foreign), foreign.size());
    }
    manager()->unmount(db);
    // The first entry comes from the earlier round; this unmount adds just one.
    EXPECT_EQ(unmounted, QList<DbIndex>({db, db}));
    QFile kept(lockOf(folder()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "another station's lock stays";
    EXPECT_EQ(kept.readAll(), foreign);
    kept.close();
    QFile::remove(lockOf(folder()));
    // The lambdas refer to lists of this test while the manager outlives it, so a later signal
    // would write to lists that are gone. This call removes all connections from the manager's
    // signals, not only the two made above.
    QObject::disconnect(manager(), nullptr, nullptr, nullptr);
}

TEST_F(Opening, FailedOpensLeaveNoIndexGapAndNoLock)
{
    // Indexes are given out in order, so the slot count is the index the next successful open
    // gets. The test compares it again after three failed opens.
    const DbIndex next = manager()->slotCount();
    // A folder another station holds.
    const QString held = dir.path() + "/held";
    QDir().mkpath(held);
    const QByteArray other = QUuid::createUuid().toString().toUtf8();
    writeFile(lockOf(held), other);
    {
        BoxAnswerer boxes;
        EXPECT_EQ(registerTestCatalogue(held, true), 0u);
        EXPECT_EQ(boxes.titles, QStringList("Catalog in Use"));
    }
    EXPECT_EQ(readAll(lockOf(held)), other);
    // A folder without a catalogue in it: the lock this open made goes again.
    const QString empty = dir.path() + "/empty";
    QDir().mkpath(empty);
    // The last argument is false, so nothing is created in the empty folder: the open takes the
    // lock first, finds no catalogue and has to remove its own lock again.
    EXPECT_EQ(registerTestCatalogue(empty, false), 0u);
    EXPECT_FALSE(QFile::exists(lockOf(empty)));
    EXPECT_EQ(manager()->open(987654u), 0u) << "no such row";
    EXPECT_EQ(manager()->slotCount(), next);
    const DbIndex made = registerTestCatalogue(dir.path() + "/made");
    // The successful open gets the very index that was free before the failures, so none of them
    // used one up.
    EXPECT_EQ(made, next);
    EXPECT_EQ(manager()->slotCount(), next + 1);
}

// The "Catalog in Use" boxes run an event loop, and work queued before them reads the catalogue
// descriptions (an import job counting the slots): each box is answered from work it runs that
// takes the descriptions' lock, so a box asked with that lock held freezes the open.
TEST_F(Opening, CatalogInUseBoxesAreAskedWithoutTheDescriptionsLockHeld)
{
    const QString held = dir.path() + "/held";
    QDir().mkpath(held);
    const QByteArray other = QUuid::createUuid().toString().toUtf8();
    ASSERT_TRUE(writeFile(lockOf(held), other));
    // Writes the row straight into the root database, bypassing the manager, and returns its id.
    // This makes states that the manager's own open would refuse to create.
    const auto insertRow = [&](const QUuid& guid, const QString& url) {
        BSqlQuery ins(manager()->rootConnection(), false);
        ins.exec(QString("insert into DB (localName, name, guid, url, mounted) values ('r', 'r', '%1', '%2', 'false')")
                     .arg(guid.toString(), url));
        return ins.lastInsertId().toULongLong();
    };
    const quint64 heldRow = insertRow(QUuid::createUuid(), held);
    // Same identifier and folder as the fixture's catalogue but a new row id, so opening it by row
    // meets a catalogue that is already open.
    const quint64 sameGuidRow = insertRow(manager()->spec(db).guid, folder());
    struct Case {
        const char* what;
        std::function<DbIndex()> open;
    };
    const Case cases[] = {
        {"a new catalogue in a folder another station holds", [&] { return registerTestCatalogue(held, true); }},
        {"a registered row of a folder another station holds", [&] { return manager()->open(heldRow); }},
        {"a registered row of a catalogue open under another index", [&] { return manager()->open(sameGuidRow); }},
    };
    for (const Case& c : cases) {
        QStringList titles;
        DbIndex countedInTheBox = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer goes on firing while the queued answer waits. The mark on the box keeps a
            // second tick from recording the title twice and from queuing a click on a box that
            // may be gone by then.
            if (!box || box->property("answering").toBool())
                return;
            box->setProperty("answering", true);
            titles << box->windowTitle();
            // Queued rather than called directly, so that it runs as ordinary work of the box's
            // event loop, the way an import job's work would.
            QMetaObject::invokeMethod(
                qApp,
                [&, box] {
                    // The count comes before the click: if it cannot get the lock, the box is
                    // never closed and the open never returns.
                    countedInTheBox = manager()->slotCount();
                    box->button(QMessageBox::Ok)->click();
                },
                Qt::QueuedConnection);
        });
        poll.start(5);
        const DbIndex before = manager()->slotCount();
        // An open that freezes hangs the case until the test runner's limit ends it.
        EXPECT_EQ(c.open(), 0u) << c.what;
        EXPECT_EQ(titles, QStringList("Catalog in Use")) << c.what;
        // The count starts at 0 and at least the fixture's catalogue is open, so equality shows
        // that the queued work really ran, and that the refused catalogue was not counted as a
        // slot while its box was up.
        EXPECT_EQ(countedInTheBox, before) << c.what;
        EXPECT_EQ(manager()->slotCount(), before) << c.what;
    }
    EXPECT_EQ(readAll(lockOf(held)), other) << "the other station's lock stays";
}

TEST_F(Opening, OpenByRowIdAndTheDbRow)
{
    const DbSpec spec = manager()->spec(db);
    EXPECT_EQ(manager()->open(spec.id), db) << "already open";
    // A name with a quote is stored as it is.
    const QString quoted = dir.path() + "/cat's toys";
    QDir().mkpath(quoted);
    const DbIndex q = manager()->open(BString("cat's toys"), BString("cat's toys"), QUuid::createUuid(),
                                      BString(quoted), true, false, true);
    ASSERT_NE(q, 0u);
    // Read back from the root database instead of from the description in memory, as only the
    // stored row shows whether the quote came through the SQL intact.
    BSqlQuery root(manager()->rootConnection(), false);
    root.exec(QString("select localName, url from DB where id = %1").arg(manager()->spec(q).id));
    ASSERT_TRUE(root.next());
    EXPECT_EQ(root.value(0).toString(), "cat's toys");
    EXPECT_EQ(root.value(1).toString(), quoted);
    // The same identifier again: its row is reused.
    const int rows = [&] {
        BSqlQuery c(manager()->rootConnection(), false);
        c.exec("select count(*) from DB");
        c.next();
        return c.value(0).toInt();
    }();
    {
        BoxAnswerer boxes;
        // The names differ from the registered ones and only the identifier agrees, so getting the
        // same row id back shows that the row is looked up by the identifier.
        const DbIndex again = manager()->open(BString("x"), BString("x"), spec.guid, BString(folder()), true, false,
                                              false);
        EXPECT_EQ(manager()->spec(again).id, spec.id);
    }
    // Counted before the insert below, which adds a row on purpose.
    BSqlQuery c(manager()->rootConnection(), false);
    c.exec("select count(*) from DB");
    c.next();
    EXPECT_EQ(c.value(0).toInt(), rows);
    // Opening the registered row of an identifier that is open under another index is refused.
    {
        BoxAnswerer boxes;
        BSqlQuery ins(manager()->rootConnection(), false);
        ins.exec(QString("insert into DB (localName, name, guid, url, mounted) values ('d', 'd', '%1', '%2', 'false')")
                     .arg(spec.guid.toString(), QString(folder())));
        const quint64 row = ins.lastInsertId().toULongLong();
        EXPECT_EQ(manager()->open(row), 0u);
        EXPECT_TRUE(boxes.titles.contains("Catalog in Use"));
    }
}

TEST_F(Opening, LayoutUpdates)
{
    // The files hold a single byte and are no databases: the layout update goes by names alone, so
    // their content does not matter.
    auto make = [](const QString& folder, const QStringList& files) {
        QDir().mkpath(folder);
        for (const QString& f : files)
            writeFile(folder + "/" + f, "x");
    };
    // Named files, answered Yes.
    const QString cat = dir.path() + "/Cat";
    // The catalogue's own name is the prefix that goes: "Cat" becomes "base" and "Cat_meta"
    // becomes "meta".
    make(cat, {"Cat", "Cat_meta", "Cat_settings"});
    DbSpec spec(0, 0, BString("Cat"), BString("Cat"), QUuid::createUuid(), BString(cat));
    {
        BoxAnswerer yes(QMessageBox::Yes);
        ASSERT_TRUE(manager()->updateDbFileFormat(spec));
        EXPECT_EQ(yes.titles, QStringList("Catalog Update"));
    }
    EXPECT_EQ(QDir(cat).entryList(QDir::Files, QDir::Name), QStringList({"base", "meta", "settings"}));
    EXPECT_EQ(QString(spec.url), cat);
    // Answered No: nothing changes.
    const QString cat2 = dir.path() + "/Cat2";
    make(cat2, {"Cat2", "Cat2_thumbs"});
    // The location names the main file here, not the folder as in the first case; a question
    // answered No must leave the files alone in this form too.
    DbSpec spec2(0, 0, BString("Cat2"), BString("Cat2"), QUuid::createUuid(), BString(cat2 + "/Cat2"));
    {
        BoxAnswerer no(QMessageBox::No);
        EXPECT_FALSE(manager()->updateDbFileFormat(spec2));
    }
    EXPECT_EQ(QDir(cat2).entryList(QDir::Files, QDir::Name), QStringList({"Cat2", "Cat2_thumbs"}));
    // A failing rename is skipped and the others go on: "meta" is taken by a folder.
    const QString cat3 = dir.path() + "/Cat3";
    make(cat3, {"Cat3", "Cat3_meta"});
    // The subfolder keeps "meta" from being empty, and a rename onto a folder with content fails.
    QDir().mkpath(cat3 + "/meta/inside");
    DbSpec spec3(0, 0, BString("Cat3"), BString("Cat3"), QUuid::createUuid(), BString(cat3));
    {
        BoxAnswerer yes(QMessageBox::Yes);
        // The update still reports success; the file that could not be renamed keeps its old name,
        // as checked below.
        EXPECT_TRUE(manager()->updateDbFileFormat(spec3));
    }
    EXPECT_TRUE(QFileInfo(cat3 + "/base").isFile());
    EXPECT_TRUE(QFileInfo(cat3 + "/Cat3_meta").isFile());
    EXPECT_TRUE(QFileInfo::exists(cat3 + "/meta/inside"));
    // Old cache: no question.
    const QString cache = dir.path() + "/cache";
    make(cache, {"cachedb", "cachedb_meta"});
    DbSpec old(0, 0, BString("cachedb"), BString("cachedb"), QUuid::createUuid(), BString(cache + "/cachedb"));
    {
        BoxAnswerer boxes;
        ASSERT_TRUE(manager()->updateDbFileFormat(old));
        EXPECT_TRUE(boxes.titles.isEmpty());
    }
    // The spec is changed in place: the location that named the main file now names its folder, as
    // that file name no longer exists.
    EXPECT_EQ(QString(old.url), cache);
    EXPECT_TRUE(QFileInfo(cache + "/base").isFile());
    // Named data folder, then one with "assets" present.
    const QString data = dir.path() + "/Data";
    QDir().mkpath(data + "/Data");
    DbSpec dataSpec(0, 0, BString("Data"), BString("Data"), QUuid::createUuid(), BString(data));
    EXPECT_TRUE(manager()->updateDbFileFormat(dataSpec));
    EXPECT_TRUE(QFileInfo(data + "/assets").isDir());
    // Now both the named data folder and "assets" exist. Renaming would have to merge or replace
    // one of them, so the update refuses.
    QDir().mkpath(data + "/Data");
    EXPECT_FALSE(manager()->updateDbFileFormat(dataSpec));
    // The current layout: nothing to do.
    DbSpec current = manager()->spec(db);
    EXPECT_TRUE(manager()->updateDbFileFormat(current));
}

TEST_F(Opening, WarningDialogAlwaysShowsWhenItMayNotBeHidden)
{
    CWarningDialog dialog("head", "test.id", nullptr, "text", "Resume", "Cancel");
    // The same dialog is run twice. Accepting it the first time must not be remembered as leave to
    // skip it, or the second run would not return false for the cancel.
    dialog.setIgnoreWarning(false);
    {
        BoxAnswerer accept(QMessageBox::Ok);
        EXPECT_TRUE(dialog.runWarning());
    }
    {
        BoxAnswerer reject(QMessageBox::Cancel);
        EXPECT_FALSE(dialog.runWarning());
    }
}

int main(int argc, char** argv)
{
    // Has to be set before the application object exists, because its constructor chooses the
    // platform plugin. Offscreen lets the boxes open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The application object must outlive the tests, since they create widgets and timers. Tests
    // defined below this function run too: they register themselves during static initialisation,
    // before main starts.
    return RUN_ALL_TESTS();
}

// Each reason a side file cannot serve an opened catalogue, named with the file in one line and
// shown in one box: a file gone, a table of its own missing, and an emptied file while the main
// file still holds rows kept in it. An emptied file whose rows the catalogue never needed takes
// its tables again and passes; a whole catalogue passes with no box and no refusal left.
TEST_F(Opening, EachReasonASideFileCannotServeIsNamedInOneLineAndOneBox)
{
    // Returns whether the statement worked, so that an assert stops the test when damage meant to
    // be done was not done.
    auto exec = [this](const char* sql) {
        BSqlQuery q(db, true);
        return q.exec(QLatin1String(sql));
    };
    const DbSpec spec = manager()->spec(db);
    // One argument describes the whole outcome: an empty line expects success, no box and no
    // refusal, and any other line expects that refusal and one box quoting it.
    auto check = [&](const QString& line) {
        SCOPED_TRACE(line.toStdString());
        // A planted text shows that success clears an old refusal and that a failure replaces it.
        AssetDB::noteOpenRefusal(QStringLiteral("left from before"));
        BoxAnswerer boxes;
        EXPECT_EQ(AssetDB::checkSideFiles(db), line.isEmpty());
        EXPECT_EQ(AssetDB::lastOpenRefusal(), line);
        if (line.isEmpty()) {
            EXPECT_TRUE(boxes.titles.isEmpty());
        } else {
            EXPECT_EQ(boxes.titles, QStringList(QStringLiteral("Damaged Catalog")));
            EXPECT_EQ(boxes.texts, QStringList(QStringLiteral("The catalog '%1' (%2) cannot be opened: %3.")
                                                   .arg(QString(spec.localName), QString(spec.url), line)));
        }
    };
    check(QString());

    ASSERT_TRUE(exec("drop table metaDb.Browse"));
    check(QStringLiteral("its file 'meta' is damaged: its table Browse is missing"));
    // Makes the dropped table again, and the check after it proves the catalogue whole, so each
    // kind of damage is tested alone.
    ASSERT_TRUE(assets->browseTable.initialize(db));
    check(QString());

    ASSERT_TRUE(exec("drop table settingsDb.Revision"));
    check(QStringLiteral("its file 'settings' is damaged: its table Revision is missing"));
    ASSERT_TRUE(assets->revisionTable.initialize(db));
    check(QString());

    // No master keeps a thumbnail: the emptied file is made again.
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from Master where coalesce(thumbID, 0) != 0")).toInt(), 0);
    // Dropping this table leaves the thumbnail file with no table of its own, which counts as an
    // emptied file. The files above lost one table and kept others.
    ASSERT_TRUE(exec("drop table thumbDb.Thumb"));
    check(QString());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from thumbDb.sqlite_master where name = 'Thumb'")).toInt(), 1);

    // A master that keeps one: the emptied file is a lost one.
    ASSERT_TRUE(exec("insert into Master (id, thumbID) values (77, 5)"));
    ASSERT_TRUE(exec("drop table thumbDb.Thumb"));
    check(QStringLiteral("its file 'thumbs' is damaged: it is empty, though the catalogue holds rows kept in it"));
    ASSERT_TRUE(assets->thumbTable.initialize(db));
    ASSERT_TRUE(exec("delete from Master where id = 77"));
    check(QString());

    const QString settings = folder() + QStringLiteral("/settings");
    // The open connection goes on using the moved file, so queries would still succeed; only a
    // look at the path shows that the file is missing. Renaming it back restores the same file to
    // the same connection.
    ASSERT_TRUE(QFile::rename(settings, settings + QStringLiteral(".away")));
    check(QStringLiteral("its file 'settings' is damaged: it is missing"));
    ASSERT_TRUE(QFile::rename(settings + QStringLiteral(".away"), settings));
    check(QString());
}

// Import jobs listed while a catalogue is being opened (here while its layout update is asked)
// keep that catalogue's jobs: its description is held from the start of the open. Jobs of a
// catalogue nobody holds still go.
TEST_F(Opening, JobsListedDuringAnOpenKeepTheCatalogueBeingOpened)
{
    ImportJobTable& jobs = assets->importJobTable;
    // Starts without jobs from earlier, as the listing below is compared with an exact list.
    jobs.cleanUp(false);
    const QString old = dir.path() + "/Old";
    ASSERT_TRUE(QDir().mkpath(old));
    const QStringList from{"base", "meta", "settings", "thumbs"};
    // Copied under the older names, so that opening them has to ask about the layout update. That
    // box is the moment at which the open is half done.
    const QStringList to{"Old", "Old_meta", "Old_settings", "Old_thumbs"};
    for (int i = 0; i < from.size(); ++i)
        ASSERT_TRUE(QFile::copy(folder() + "/" + from[i], old + "/" + to[i])) << from[i].toStdString();
    const QUuid guid = QUuid::createUuid();
    ImportJobTable::ImportJob pending;
    pending.db = guid;
    const QUuid pendingUid = QUuid::createUuid();
    jobs.createJob(pending, pendingUid);
    ImportJobTable::ImportJob stray;
    // An identifier that belongs to no catalogue, so nothing protects this job when the list is
    // made.
    stray.db = QUuid::createUuid();
    const QUuid strayUid = QUuid::createUuid();
    jobs.createJob(stray, strayUid);

    QList<QUuid> listed;
    QStringList titles;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        titles << box->windowTitle();
        // Listing also removes jobs whose catalogue nobody holds. It runs inside the box, before
        // the open has finished, so the pending job survives only if the description is already
        // held.
        for (const ImportJobTable::ImportJob& j : jobs.jobs(-1))
            listed << j.uid;
        box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->buttons().value(0)->click();
    });
    answer.start(5);
    const DbIndex opened = manager()->open(BString("Old"), BString("Old"), guid, BString(old + "/Old"), true, false,
                                           false);
    answer.stop();
    ASSERT_EQ(titles, QStringList("Catalog Update"));
    ASSERT_NE(opened, 0u);
    EXPECT_EQ(listed, QList<QUuid>({pendingUid})) << "the catalogue being opened keeps its job, the stray one goes";
    EXPECT_EQ(jobs.job(pendingUid).db, guid);
    // A null identifier means that no such job was found: the stray job was removed from the
    // table, not merely left out of the listing.
    EXPECT_TRUE(jobs.job(strayUid).uid.isNull());
    // Releases the lock of the catalogue opened here; the fixture knows only its own.
    manager()->unmount(opened);
}
