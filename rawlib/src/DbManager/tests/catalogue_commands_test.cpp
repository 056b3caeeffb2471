// Opening a catalogue from its folder, and the New and Open catalogue commands with their folder
// dialogs and messages answered by the test.
#include "DbManager/DbManager.h"

#include "Catalogue/AssetDB.h"
#include "Catalogue/InfoTable.h"
#include "DbManager/Database.h"
#include "Globals/Globals.h"

#include "../../../testsupport/CatalogueSupport.h"
#include "../../../testsupport/BusyWaitsSeen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include "LibraryFixture.h"

#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>
#include "../../../testsupport/FileDialogAnswer.h"

namespace {

using dbtest::Library;

Library& library() { return dbtest::library("catalogue_commands_test"); }

// What the user saw, one entry per dialog or message box, answered in order from a script; any
// window beyond the script is cancelled or acknowledged.
struct Seen
{
    QString kind; // "dialog" or "box"
    QString title;
    QString text; // the box's text, or the dialog's starting folder
};

class Answers
{
public:
    // An empty text cancels a folder dialog; a box is always acknowledged.
    explicit Answers(QStringList folders = QStringList()) : m_folders(folders)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(5);
    }
    QList<Seen> seen;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            m_last = modal;
            seen.append({QStringLiteral("box"), box->windowTitle(), box->text()});
            box->buttons().value(0)->click();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            m_last = modal;
            seen.append({QStringLiteral("dialog"), dialog->windowTitle(), dialog->directory().absolutePath()});
            const QString folder = m_folders.isEmpty() ? QString() : m_folders.takeFirst();
            if (folder.isEmpty()) {
                dialog->reject();
                return;
            }
            // Typed into the name field, as a user would: selectFile() leaves that field as it is
            // once it has the focus, and the dialog would then answer with the folder it shows.
            testsupport::typeIntoFileDialog(dialog, folder, "the folder dialog");
        }
    }
    QStringList m_folders;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A copy of a catalogue's files under another identity and name: a catalogue this process has
// never opened.
bool cloneCatalogue(const QString& from, const QString& to, const QUuid& guid, const QString& name,
                    const QString& baseName = QStringLiteral("base"))
{
    QDir().mkpath(to);
    for (const char* file : {"base", "meta", "thumbs", "settings"})
        if (!QFile::copy(from + "/" + file, to + "/" + (QLatin1String(file) == QLatin1String("base") ? baseName
                                                                                                    : QString(file))))
            return false;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "clone");
        db.setDatabaseName(to + "/" + baseName);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QString("update info set value = '%1' where key = 'guid'").arg(guid.toString())) &&
                 q.exec(QString("update info set value = '%1' where key = 'dbname'").arg(name));
        }
    }
    QSqlDatabase::removeDatabase("clone");
    return ok;
}

QList<QPair<unsigned long long, QString>> registryRows(const QUuid& guid)
{
    BSqlQuery q(DbManager::instance()->rootConnection(), false);
    QList<QPair<unsigned long long, QString>> rows;
    if (AssetDB::run(q, "select id, url from DB where guid = ?", {guid.toString()}))
        while (q.next())
            rows.append({q.value(0).toULongLong(), q.value(1).toString()});
    return rows;
}

DbIndex indexOfFolder(const QString& folder)
{
    DbManager* m = DbManager::instance();
    for (DbIndex i = 1; i < m->slotCount(); ++i)
        if (QString(m->spec(i).url) == folder)
            return i;
    return 0;
}

class CatalogueCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = library().manager;
        ASSERT_NE(m, nullptr);
        ASSERT_TRUE(dir.isValid());
        source = dir.path() + "/source";
        QDir().mkpath(source);
        sourceIndex = m->open(BString("source"), BString("source"), QUuid::createUuid(), BString(source), true, false,
                              true);
        ASSERT_NE(sourceIndex, 0u);
        globals->settings.remove("/LastPrompt/dbLocation");
    }
    QString lastLocation() { return globals->settings.value("/LastPrompt/dbLocation").toString(); }

    QTemporaryDir dir;
    DbManager* m = nullptr;
    QString source;
    DbIndex sourceIndex = 0;
};

TEST_F(CatalogueCommands, FolderFormRegistersOnceAndWarnsWhileMounted)
{
    const QString folder = dir.path() + "/found";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Holidays"));
    Answers answers;

    EXPECT_EQ(m->open(BString(folder), false), 0u) << "unregistered and not to be registered";
    EXPECT_TRUE(registryRows(guid).isEmpty());
    const DbIndex k = m->open(BString(folder), true);
    ASSERT_NE(k, 0u);
    EXPECT_EQ(QString(m->spec(k).localName), "Holidays");
    EXPECT_EQ(QString(m->spec(k).name), "Holidays");
    EXPECT_EQ(m->spec(k).guid, guid);
    ASSERT_EQ(registryRows(guid).size(), 1);
    EXPECT_EQ(registryRows(guid).first().second, folder);

    EXPECT_EQ(m->open(BString(folder), true), k) << "open already: the same index";
    EXPECT_TRUE(answers.seen.isEmpty()) << "no warning while unmounted";
    m->mount(k);
    EXPECT_EQ(m->open(BString(folder), true), k);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, "Catalog in Use");
    EXPECT_EQ(answers.seen[0].text,
              QString("The catalog (\"Holidays\" @ %1) is already in use as \"Holidays\" (\"Holidays\" @ %1).").arg(folder));
    EXPECT_EQ(registryRows(guid).size(), 1);
    m->unmount(k);
}

TEST_F(CatalogueCommands, FolderFormReopensItsRowOrForgetsRowsOfAnotherFolder)
{
    const QUuid same = QUuid::createUuid(), moved = QUuid::createUuid();
    const QString here = dir.path() + "/here", there = dir.path() + "/there";
    ASSERT_TRUE(cloneCatalogue(source, here, same, "Same"));
    ASSERT_TRUE(cloneCatalogue(source, there, moved, "Moved"));
    unsigned long long sameRow = 0;
    {
        BSqlQuery q(m->rootConnection(), true);
        const QString insert = "insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, ?, 'false')";
        ASSERT_TRUE(AssetDB::run(q, insert, {"Local", "Same", same.toString(), here}));
        sameRow = q.lastInsertId().toULongLong();
        for (const char* old : {"/old/place", "/older/place"})
            ASSERT_TRUE(AssetDB::run(q, insert, {"Moved", "Moved", moved.toString(), QString(old)}));
    }
    Answers answers;
    const DbIndex a = m->open(BString(here), true);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(m->spec(a).id, sameRow) << "reopened by its row";
    EXPECT_EQ(QString(m->spec(a).localName), "Local") << "as the row describes it";

    const DbIndex b = m->open(BString(there), true);
    ASSERT_NE(b, 0u);
    const auto rows = registryRows(moved);
    ASSERT_EQ(rows.size(), 1) << "both rows of the old folder went";
    EXPECT_EQ(rows.first().second, there);
    EXPECT_EQ(m->spec(b).id, rows.first().first);
    EXPECT_EQ(m->spec(b).guid, moved);
    EXPECT_TRUE(answers.seen.isEmpty());
}

// The folder form opens a catalogue it finds as it stands, checked like any other: one last used by
// a newer version is refused with its warning, left as it was and not registered.
TEST_F(CatalogueCommands, FolderFormRefusesACatalogueOfANewerVersion)
{
    const QString folder = dir.path() + "/newer";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Newer"));
    auto version = [&](const char* sql) {
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
            db.setDatabaseName(folder + "/base");
            if (db.open()) {
                QSqlQuery q(db);
                if (sql)
                    q.exec(QLatin1String(sql));
                if (q.exec("select value from info where key = 'SchemaVersion'") && q.next())
                    value = q.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase("newer");
        return value;
    };
    const QString newer = version("update info set value = value + 1 where key = 'SchemaVersion'");
    ASSERT_FALSE(newer.isEmpty());
    Answers answers;
    EXPECT_EQ(m->open(BString(folder), true), 0u);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, "Updated Catalog");
    EXPECT_TRUE(registryRows(guid).isEmpty());
    EXPECT_EQ(indexOfFolder(folder), 0u);
    EXPECT_EQ(version(nullptr), newer);
}

TEST_F(CatalogueCommands, FolderWithoutCatalogueAnswersZeroAndStaysEmpty)
{
    const QString empty = dir.path() + "/empty";
    QDir().mkpath(empty);
    EXPECT_EQ(m->open(BString(empty), true), 0u);
    EXPECT_TRUE(entries(empty).isEmpty()) << "no database made by the identity read";
    EXPECT_EQ(m->open(BString(dir.path() + "/missing"), true), 0u);

    // A database without the identity keys is no catalogue either.
    const QString bare = dir.path() + "/bare";
    QDir().mkpath(bare);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bare");
        db.setDatabaseName(bare + "/base");
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table info (key TEXT, value TEXT)");
        QSqlQuery(db).exec("insert into info values ('guid', '{00000000-0000-0000-0000-000000000001}')");
    }
    QSqlDatabase::removeDatabase("bare");
    EXPECT_EQ(m->open(BString(bare), true), 0u) << "no dbname";
}

TEST_F(CatalogueCommands, OlderLayoutFileNamedLikeTheFolderIsRead)
{
    const QString older = dir.path() + "/Older";
    ASSERT_TRUE(cloneCatalogue(source, older, m->spec(sourceIndex).guid, "source", "Older"));
    EXPECT_FALSE(QFile::exists(older + "/base"));
    EXPECT_EQ(m->open(BString(older), false), sourceIndex) << "its identity is that of an open catalogue";
}

// The identity of a catalogue that another connection is writing is read once that one committed:
// the writer holds its lock until the read is seen waiting for it (or has given up).
TEST_F(CatalogueCommands, IdentityReadWaitsForAWriter)
{
    const QString written = dir.path() + "/written";
    ASSERT_TRUE(cloneCatalogue(source, written, m->spec(sourceIndex).guid, "source"));
    lmvtest::BusyWaitsSeen seen;
    ASSERT_TRUE(seen.ok());
    std::atomic<int> stage{0};
    std::atomic<bool> readReturned{false};
    std::atomic<int> waitsWhileHeld{0};
    std::thread writer([&] {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
            db.setDatabaseName(written + "/base");
            db.open();
            QSqlQuery q(db);
            q.exec("BEGIN EXCLUSIVE TRANSACTION");
            q.exec("update info set value = value where key = 'dbname'");
            stage = 1;
            while (lmvtest::BusyWaitsSeen::waits() == 0 && !readReturned.load())
                std::this_thread::yield();
            waitsWhileHeld = lmvtest::BusyWaitsSeen::waits();
            q.exec("COMMIT");
        }
        QSqlDatabase::removeDatabase("writer");
        stage = 2;
    });
    while (stage == 0)
        std::this_thread::yield();
    const DbIndex read = m->open(BString(written), false);
    readReturned = true;
    writer.join();
    EXPECT_GT(waitsWhileHeld.load(), 0) << "the read did not wait for the writer's lock";
    EXPECT_EQ(read, sourceIndex) << "read once the writer committed";
}

TEST_F(CatalogueCommands, NewCatalogInAFolderOfHiddenFilesOnly)
{
    const QString parent = dir.path() + "/new";
    const QString folder = parent + "/Family";
    QDir().mkpath(folder);
    QFile hidden(folder + "/.hidden");
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    globals->settings.setValue("/LastPrompt/dbLocation", parent);

    Answers answers({folder});
    m->newCatalog(false);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, "Create and Choose new Catalog Folder");
    EXPECT_EQ(answers.seen[0].text, parent) << "starts in the remembered folder";
    const DbIndex made = indexOfFolder(folder);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(QString(m->spec(made).name), "Family");
    EXPECT_EQ(QString(m->spec(made).localName), "Family");
    EXPECT_TRUE(m->mounted().contains(made));
    EXPECT_TRUE(QFile::exists(folder + "/base"));
    EXPECT_EQ(registryRows(m->spec(made).guid).size(), 1);
    EXPECT_EQ(lastLocation(), parent);
    m->unmount(made);
}

TEST_F(CatalogueCommands, NewCatalogRefusesAFolderThatIsNotEmpty)
{
    const QString folder = dir.path() + "/full";
    QDir().mkpath(folder);
    QFile visible(folder + "/photo.jpg");
    ASSERT_TRUE(visible.open(QIODevice::WriteOnly));
    visible.close();
    const DbIndex slotsBefore = m->slotCount();

    Answers answers({folder});
    m->newCatalog(false);
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(answers.seen[1].kind, "box");
    EXPECT_EQ(answers.seen[1].title, "Cannot create a new catalog.");
    EXPECT_EQ(answers.seen[1].text,
              "The folder specified for the new catalog is not empty.\n New Catalog cancelled.\n\n" + folder);
    EXPECT_EQ(m->slotCount(), slotsBefore);
    EXPECT_EQ(entries(folder), QStringList{"photo.jpg"});
    EXPECT_TRUE(lastLocation().isEmpty()) << "refused before anything is remembered";
}

// An empty folder whose path is too long for the catalogue's database file: the user hears that
// the file could not be made, and no catalogue is opened or mounted.
TEST_F(CatalogueCommands, NewCatalogThatCannotBeWrittenSaysSo)
{
    QString folder = dir.path();
    for (char c : {'a', 'b', 'c'})
        folder += "/" + QString(200, QLatin1Char(c));
    ASSERT_TRUE(QDir().mkpath(folder));
    const DbIndex slotsBefore = m->slotCount();
    const QList<DbIndex> mountedBefore = m->mounted();

    Answers answers({folder});
    m->newCatalog(false);
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(answers.seen[1].kind, "box");
    EXPECT_EQ(answers.seen[1].title, "Cannot create a new catalog.");
    EXPECT_EQ(answers.seen[1].text, "Unable to create new catalog file.\n New Catalog cancelled.\n\n" + folder);
    EXPECT_EQ(indexOfFolder(folder), 0u);
    EXPECT_EQ(m->slotCount(), slotsBefore);
    EXPECT_EQ(m->mounted(), mountedBefore);
    EXPECT_TRUE(entries(folder).isEmpty()) << "no lock or file is left behind";
}

TEST_F(CatalogueCommands, NewCatalogStartsInTheDefaultFolderAndEndsOnCancel)
{
    const QString defaults = QString(globals->catalogFolder);
    QDir(defaults).removeRecursively();
    globals->settings.setValue("/LastPrompt/dbLocation", dir.path() + "/gone");
    const DbIndex slotsBefore = m->slotCount();
    Answers answers;
    m->newCatalog(false);
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].text, defaults);
    EXPECT_TRUE(QFileInfo(defaults).isDir()) << "the default folder is made";
    EXPECT_EQ(m->slotCount(), slotsBefore);
    EXPECT_EQ(lastLocation(), dir.path() + "/gone") << "a cancelled dialog changes nothing";
}

TEST_F(CatalogueCommands, OpenCatalogAsksAgainAfterAFailure)
{
    const QString nothing = dir.path() + "/nothing";
    QDir().mkpath(nothing);
    const QString folder = dir.path() + "/shelf/Archive";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Archive"));
    globals->settings.setValue("/LastPrompt/dbLocation", dir.path());

    auto answers = std::make_unique<Answers>(QStringList{nothing, folder});
    m->openCatalog(false);
    const QList<Seen> seen = answers->seen;
    answers.reset();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].title, "Open existing Catalog Folder");
    EXPECT_EQ(seen[0].text, dir.path());
    EXPECT_EQ(seen[1].title, "Cannot open catalog.");
    EXPECT_EQ(seen[1].text, "Unable to open a catalog at:\n" + nothing);
    EXPECT_EQ(seen[2].kind, "dialog");
    EXPECT_EQ(seen[2].text, dir.path()) << "asked again at the same starting folder";
    const DbIndex opened = m->index(guid);
    ASSERT_NE(opened, 0u);
    EXPECT_TRUE(m->mounted().contains(opened));
    EXPECT_TRUE(QFile::exists(folder + "/" + DbManager::kLockFileName));
    EXPECT_EQ(lastLocation(), dir.path() + "/shelf");

    // Unmounted and opened again: the same index, mounted and locked again.
    m->unmount(opened);
    EXPECT_FALSE(QFile::exists(folder + "/" + DbManager::kLockFileName));
    {
        Answers again({folder});
        m->openCatalog(false);
        EXPECT_EQ(again.seen.size(), 1);
    }
    EXPECT_TRUE(m->mounted().contains(opened));
    EXPECT_TRUE(QFile::exists(folder + "/" + DbManager::kLockFileName));
    m->unmount(opened);

    Answers cancelled;
    m->openCatalog(false);
    EXPECT_EQ(cancelled.seen.size(), 1);
}

} // namespace

// Another station's lock naming a process of this host that still runs: taken over only when
// the process's start time is known on both sides and differs (its id now belongs to a later
// process); an unknown start time, or the same one, keeps the lock and warns.
TEST_F(CatalogueCommands, ALockOfALiveProcessIsTakenOverOnlyForAnotherStartTime)
{
    const QString lockFile = source + "/" + DbManager::kLockFileName;
    QFile own(lockFile);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray ours = own.readAll();
    own.close();
    auto proc = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    };
    const QByteArray stat = proc(QStringLiteral("/proc/self/stat"));
    const QByteArray started = stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19);
    ASSERT_FALSE(started.isEmpty());
    QByteArray host = QSysInfo::machineHostName().toUtf8().replace(' ', '_');
    if (host.isEmpty())
        host = "-";
    const QByteArray boot = proc(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const struct {
        const char* what;
        QByteArray process;
        bool takenOver;
    } cases[] = {
        {"start time unknown", self + ' ' + host + ' ' + boot + " -", false},
        {"start time and boot unknown", self + ' ' + host + " - -", false},
        {"the same start time", self + ' ' + host + ' ' + boot + ' ' + started, false},
        {"another start time", self + ' ' + host + ' ' + boot + " 1", true},
        {"another start time, boot unknown", self + ' ' + host + " - 1", true},
    };
    const QByteArray other = QUuid::createUuid().toString().toUtf8();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray foreign = other + '\n' + c.process;
        {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(foreign);
        }
        Answers answers;
        EXPECT_EQ(m->lockCatalog(m->spec(sourceIndex)), c.takenOver);
        QFile back(lockFile);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        const QByteArray now = back.readAll();
        if (c.takenOver) {
            EXPECT_TRUE(answers.seen.isEmpty());
            EXPECT_EQ(now, ours) << "this station's lock";
        } else {
            ASSERT_EQ(answers.seen.size(), 1);
            EXPECT_EQ(answers.seen[0].title, "Catalog in Use");
            EXPECT_EQ(now, foreign) << "the holder keeps its lock";
        }
    }
    QFile restore(lockFile);
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
    restore.write(ours);
}

// Another station's lock is taken over only when the process it names is certainly gone: this
// host restarted since, or no process has its id. A lock without a whole process line, one from
// another host, or one naming no process id keeps its catalogue, whatever else it says.
TEST_F(CatalogueCommands, AForeignLockIsTakenOverOnlyWhenItsProcessIsCertainlyGone)
{
    const QString lockFile = source + "/" + DbManager::kLockFileName;
    QFile own(lockFile);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray ours = own.readAll();
    own.close();
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForFinished(-1));
    const QByteArray gone = QByteArray::number(ended.processId() != 0 ? qint64(ended.processId()) : qint64(999999));
    QByteArray host = QSysInfo::machineHostName().toUtf8().replace(' ', '_');
    if (host.isEmpty())
        host = "-";
    QFile bootFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(bootFile.open(QIODevice::ReadOnly));
    const QByteArray boot = bootFile.readAll().trimmed();
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray otherBoot = "00000000-0000-4000-8000-000000000000";
    const struct {
        const char* what;
        QByteArray process; // the lock's second line; null for none
        bool takenOver;
        bool noHolder = false; // the station line left empty (a damaged or hand-made lock)
        bool damaged = false;  // a process id no process can have: said damaged, not in use
    } cases[] = {
        {"no process line", QByteArray(), false},
        {"an empty process line", "", false},
        {"three fields", gone + ' ' + host + ' ' + boot, false},
        {"a process id no process has", gone + ' ' + host + ' ' + boot + " 1", true},
        {"a process id no process has, boot unknown", gone + ' ' + host + " - -", true},
        {"a live process of an earlier boot of this host", self + ' ' + host + ' ' + otherBoot + " -", true},
        {"a process gone, of another host", gone + " elsewhere-host " + boot + " 1", false},
        {"an earlier boot of another host", self + " elsewhere-host " + otherBoot + " 1", false},
        {"process id 0", "0 " + host + ' ' + boot + " 1", false, false, true},
        {"process id 0 of an earlier boot of this host", "0 " + host + ' ' + otherBoot + " -", false, false, true},
        {"a negative process id of an earlier boot", "-" + self + ' ' + host + ' ' + otherBoot + " -", false, false, true},
        {"a process id that is no number", "x" + gone + ' ' + host + ' ' + boot + " 1", false, false, true},
        {"no station, a process id no process has", gone + ' ' + host + ' ' + boot + " 1", true, true},
        {"no station, a live process of an earlier boot", self + ' ' + host + ' ' + otherBoot + " -", true, true},
        {"no station, this live process", self + ' ' + host + ' ' + boot + " -", false, true},
    };
    const QByteArray other = QUuid::createUuid().toString().toUtf8();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray holder = c.noHolder ? QByteArray() : other;
        const QByteArray foreign = c.process.isNull() ? holder : holder + '\n' + c.process;
        {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(foreign);
        }
        Answers answers;
        EXPECT_EQ(m->lockCatalog(m->spec(sourceIndex)), c.takenOver);
        QFile back(lockFile);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        const QByteArray now = back.readAll();
        if (c.takenOver) {
            EXPECT_TRUE(answers.seen.isEmpty());
            EXPECT_EQ(now, ours) << "this station's lock";
        } else {
            ASSERT_EQ(answers.seen.size(), 1);
            EXPECT_EQ(answers.seen[0].title, c.damaged ? "Catalog Lock Damaged" : "Catalog in Use");
            EXPECT_EQ(now, foreign) << "the holder keeps its lock";
        }
    }
    QFile restore(lockFile);
    ASSERT_TRUE(restore.open(QIODevice::WriteOnly | QIODevice::Truncate));
    restore.write(ours);
}

// Locking a catalogue clears the temporary locks that processes now gone left while placing
// theirs; a running process's temporary lock, and files of other names, stay.
TEST_F(CatalogueCommands, TemporaryLocksOfEndedProcessesAreRemoved)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForFinished(-1));
    const qint64 gone = ended.processId() != 0 ? qint64(ended.processId()) : qint64(999999);
    const QString prefix = source + "/" + DbManager::kLockFileName + ".";
    const QString stale = prefix + QString::number(gone) + ".part";
    const QString live = prefix + QString::number(QCoreApplication::applicationPid()) + ".part";
    const QString other = prefix + QString::number(gone) + ".kept";
    for (const QString& path : {stale, live, other}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    Answers answers;
    EXPECT_TRUE(m->lockCatalog(m->spec(sourceIndex))) << "this station's own lock";
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(QFile::exists(other));
    QFile::remove(live);
    QFile::remove(other);
}

TEST_F(CatalogueCommands, AlreadyActiveCheckWarnsOnlyForACatalogueInUse)
{
    const QString folder = dir.path() + "/active";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Active"));
    const DbIndex k = m->open(BString(folder), true);
    ASSERT_NE(k, 0u);
    m->mount(k);
    Answers answers;
    EXPECT_TRUE(m->checkAlreadyActive(m->spec(k)));
    QApplication::processEvents();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, "Catalog in Use");
    EXPECT_TRUE(answers.seen[0].text.contains(folder)) << answers.seen[0].text.toStdString();

    const DbSpec unknown(0, 0, BString("Other"), BString("Other"), QUuid::createUuid(), BString(dir.path() + "/other"));
    EXPECT_FALSE(m->checkAlreadyActive(unknown));
    QApplication::processEvents();
    EXPECT_EQ(answers.seen.size(), 1) << "no warning for a catalogue not in use";
    m->unmount(k);
}

// An open refused because another station holds the catalogue leaves that station's lock as it
// was, whether the catalogue is opened by its description or by its registered row.
TEST_F(CatalogueCommands, AnOpenRefusedForAnotherStationsLockLeavesThatLock)
{
    const QString folder = dir.path() + "/held-elsewhere";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Held"));
    const QString lockFile = folder + "/" + DbManager::kLockFileName;
    const QByteArray foreign = QUuid::createUuid().toString().toUtf8(); // no process line: never judged gone
    {
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    unsigned long long row = 0;
    {
        BSqlQuery q(m->rootConnection(), true);
        ASSERT_TRUE(AssetDB::run(q, "insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, ?, 'false')",
                                 {"Held", "Held", guid.toString(), folder}));
        row = q.lastInsertId().toULongLong();
    }
    const struct {
        const char* what;
        std::function<DbIndex()> open;
    } cases[] = {
        {"by its description",
         [&] { return m->open(BString("Held"), BString("Held"), guid, BString(folder), true, false, false); }},
        {"by its registered row", [&] { return m->open(row); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DbIndex next = m->slotCount();
        Answers answers;
        EXPECT_EQ(c.open(), 0u);
        QApplication::processEvents();
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen[0].title, "Catalog in Use");
        EXPECT_EQ(m->slotCount(), next);
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), foreign);
    }
}

// Closing a catalogue releases its lock only while this station holds it: a lock another
// station placed meanwhile stays as that station wrote it.
TEST_F(CatalogueCommands, ClosingACatalogueReleasesOnlyThisStationsLock)
{
    const struct {
        const char* what;
        bool ours;
    } cases[] = {{"this station's lock", true}, {"another station's lock", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + "/closing" + QString::number(++n);
        ASSERT_TRUE(cloneCatalogue(source, folder, QUuid::createUuid(), "Closing"));
        const DbIndex k = m->open(BString(folder), true);
        ASSERT_NE(k, 0u);
        m->mount(k);
        const QString lockFile = folder + "/" + DbManager::kLockFileName;
        ASSERT_TRUE(QFile::exists(lockFile));
        const QByteArray foreign = QUuid::createUuid().toString().toUtf8() + "\n1 elsewhere - -";
        if (!c.ours) {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(foreign);
        }
        m->unmount(k);
        EXPECT_FALSE(m->mounted().contains(k));
        EXPECT_EQ(QFile::exists(lockFile), !c.ours);
        if (!c.ours) {
            QFile f(lockFile);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), foreign);
        }
    }
}

// A station without an identifier cannot tell its locks from another's: neither closing a
// catalogue nor ending the library removes any lock then.
TEST_F(CatalogueCommands, WithoutAStationIdentifierNoLockIsReleased)
{
    const QString folder = dir.path() + "/unnamed-station";
    ASSERT_TRUE(cloneCatalogue(source, folder, QUuid::createUuid(), "Unnamed"));
    const DbIndex k = m->open(BString(folder), true);
    ASSERT_NE(k, 0u);
    m->mount(k);
    const QUuid station = m->stationId();
    ASSERT_FALSE(station.isNull());
    const QStringList locks{folder + "/" + DbManager::kLockFileName, source + "/" + DbManager::kLockFileName};
    for (const QString& lock : locks)
        ASSERT_TRUE(QFile::exists(lock)) << lock.toStdString();
    InfoTable().removeProperty(m->rootConnection(), QStringLiteral("StationID"));
    ASSERT_TRUE(m->stationId().isNull());
    m->unmount(k);
    m->unlockAllCatalogs();
    InfoTable().setProperty(m->rootConnection(), QStringLiteral("StationID"), station.toString());
    ASSERT_EQ(m->stationId(), station);
    for (const QString& lock : locks) {
        SCOPED_TRACE(lock.toStdString());
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(station.toString().toUtf8() + '\n'));
    }
}

// Once a statement of a catalogue has met a damaged page, a statement run on it by itself (not
// through its connection) fails too, and the catalogue's files stay as they were.
TEST_F(CatalogueCommands, OnADamagedCatalogueAStatementRunByItselfFails)
{
    const QString folder = dir.path() + "/damaged";
    ASSERT_TRUE(cloneCatalogue(source, folder, QUuid::createUuid(), "Damaged"));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "damage-maker");
        raw.setDatabaseName(folder + "/thumbs");
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec("create table big (v BLOB)"));
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(q.exec("insert into big values (randomblob(3000))"));
        q.finish();
        raw.close();
    }
    QSqlDatabase::removeDatabase("damage-maker");
    {
        QFile f(folder + "/thumbs");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray all = f.readAll();
        const int pageSize = (uchar(all.at(16)) << 8) | uchar(all.at(17));
        ASSERT_GE(all.size() / pageSize, 3);
        QRandomGenerator random(7);
        for (int i = all.size() - pageSize; i < all.size(); ++i)
            all[i] = char(random.bounded(256));
        ASSERT_TRUE(f.seek(0));
        ASSERT_EQ(f.write(all), all.size());
    }
    const DbIndex k = m->open(BString(folder), true);
    ASSERT_NE(k, 0u);
    QByteArray before;
    {
        QFile base(folder + "/base");
        ASSERT_TRUE(base.open(QIODevice::ReadOnly));
        before = base.readAll();
    }
    {
        BSqlQuery read(k, false);
        EXPECT_FALSE(AssetDB::run(read, "select sum(length(v)) from thumbDb.big"));
    }
    ASSERT_TRUE(m->connection(k)->database()->isDamaged());
    BSqlQuery write(k, true);
    EXPECT_FALSE(write.exec("update Info set value = 'changed'"));
    EXPECT_FALSE(write.exec("select count(*) from Info"));
    QFile base(folder + "/base");
    ASSERT_TRUE(base.open(QIODevice::ReadOnly));
    EXPECT_EQ(base.readAll(), before);
}

// Callers tell a found catalogue from DbSpec::Invalid by comparing descriptions.
TEST_F(CatalogueCommands, DescriptionsCompareEqualOnlyWhenEveryFieldIs)
{
    const DbSpec own = m->spec(sourceIndex);
    EXPECT_TRUE(own == m->spec(own.guid));
    EXPECT_FALSE(own != m->spec(sourceIndex));
    EXPECT_TRUE(m->spec(QUuid::createUuid()) == DbSpec::Invalid);
    EXPECT_FALSE(own == DbSpec::Invalid);
    DbSpec moved = own;
    moved.index = own.index + 1;
    EXPECT_FALSE(moved == own) << "another slot";
    DbSpec renamed = own;
    renamed.localName = BString("renamed");
    EXPECT_FALSE(renamed == own);
}

// A failed open leaves nothing of itself behind: no description in its slot, the slot is
// handed out again.
TEST_F(CatalogueCommands, AFailedOpenLeavesItsSlotEmpty)
{
    const QString empty = dir.path() + "/nothing-here";
    QDir().mkpath(empty);
    const DbIndex next = m->slotCount();
    const QUuid guid = QUuid::createUuid();
    EXPECT_EQ(m->open(BString("gone"), BString("gone"), guid, BString(empty), true, false, false), 0u);
    EXPECT_EQ(m->slotCount(), next);
    EXPECT_TRUE(m->spec(next) == DbSpec::Invalid);
    EXPECT_EQ(m->index(guid), 0u);
    EXPECT_FALSE(QFile::exists(empty + "/" + DbManager::kLockFileName));
}

// The oldest layout named the databases after a stem ("stem", "stem_meta", ...), the catalogue
// being the stem's file. The cache catalogue's files ("cache/cachedb") are renamed without a
// question; any other catalogue of that layout is renamed only once the user agrees.
TEST_F(CatalogueCommands, OldestLayoutOfFilesIsRenamedAskingOnlyForACatalogue)
{
    auto oldLayout = [&](const QString& folder, const QString& stem, const QUuid& guid) {
        if (!cloneCatalogue(source, folder, guid, stem, stem))
            return false;
        QDir d(folder);
        return d.rename("meta", stem + "_meta") && d.rename("settings", stem + "_settings") &&
               d.rename("thumbs", stem + "_thumbs");
    };
    const QStringList current{"base", "meta", "settings", "thumbs"};

    const QString cache = dir.path() + "/cache";
    const QUuid cacheGuid = QUuid::createUuid();
    ASSERT_TRUE(oldLayout(cache, "cachedb", cacheGuid));
    {
        Answers answers;
        const DbIndex k = m->open(BString("Cache"), BString("Cache"), cacheGuid, BString(cache + "/cachedb"), true,
                                  false, false);
        ASSERT_NE(k, 0u);
        QApplication::processEvents();
        EXPECT_TRUE(answers.seen.isEmpty()) << "no question for the cache";
        EXPECT_EQ(QString(m->spec(k).url), cache);
        for (const QString& name : current)
            EXPECT_TRUE(QFile::exists(cache + "/" + name)) << name.toStdString();
        EXPECT_FALSE(QFile::exists(cache + "/cachedb"));
        m->unmount(k);
    }

    const QString named = dir.path() + "/Trip";
    const QUuid namedGuid = QUuid::createUuid();
    ASSERT_TRUE(oldLayout(named, "Trip", namedGuid));
    Answers answers;
    const DbIndex k =
        m->open(BString("Trip"), BString("Trip"), namedGuid, BString(named + "/Trip"), true, false, false);
    QApplication::processEvents();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, "Catalog Update");
    // The box's first button answers it; the files follow that answer.
    const bool renamed = QFile::exists(named + "/base");
    EXPECT_EQ(k != 0, renamed);
    EXPECT_NE(QFile::exists(named + "/Trip"), renamed);
    if (k != 0)
        m->unmount(k);
}

// Each file of the oldest layout is renamed on its own: one that cannot take its new name (a
// folder of that name is in the way) keeps its old name and contents, the others take theirs, and
// the update goes on to the new location. A file of the layout that is not there is passed over.
// (The cache catalogue's form, which asks nothing.)
TEST_F(CatalogueCommands, AnOldLayoutsFileThatCannotTakeItsNameIsSkipped)
{
    const QStringList old{"cachedb", "cachedb_meta", "cachedb_settings", "cachedb_thumbs"};
    const QStringList current{"base", "meta", "settings", "thumbs"};
    const struct {
        const char* what;
        int missing; // the old file not there, or -1
        int blocked; // the new name taken by a folder, or -1
    } cases[] = {
        {"all renamed", -1, -1},
        {"a missing file is passed over", 1, -1},
        {"the first name taken", -1, 0},
        {"the second name taken", -1, 1},
        {"the third name taken", -1, 2},
        {"the last name taken", -1, 3},
        {"the last name taken after a missing file", 2, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + "/layout" + QString::number(++n) + "/cache";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 0; i < old.size(); ++i) {
            if (i == c.missing)
                continue;
            QFile f(folder + "/" + old[i]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("contents of " + old[i].toUtf8());
        }
        if (c.blocked >= 0) {
            ASSERT_TRUE(QDir().mkpath(folder + "/" + current[c.blocked] + "/inside"));
        }
        const QString url = folder + "/cachedb";
        DbSpec spec(0, 0, BString("cachedb"), BString("cachedb"), QUuid::createUuid(), BString(url));
        Answers answers;
        const bool updated = m->updateDbFileFormat(spec);
        EXPECT_TRUE(answers.seen.isEmpty()) << "the cache catalogue is renamed without a question";
        EXPECT_TRUE(updated);
        EXPECT_EQ(QString(spec.url), folder);
        for (int i = 0; i < old.size(); ++i) {
            SCOPED_TRACE(old[i].toStdString());
            const QString oldPath = folder + "/" + old[i];
            const QString newPath = folder + "/" + current[i];
            if (i == c.missing) {
                EXPECT_FALSE(QFileInfo::exists(oldPath));
                EXPECT_FALSE(QFileInfo::exists(newPath));
                continue;
            }
            if (i == c.blocked) {
                EXPECT_TRUE(QFileInfo::exists(newPath + "/inside")) << "the folder in the way stays as it was";
                EXPECT_TRUE(QFileInfo(oldPath).isFile());
                continue;
            }
            EXPECT_FALSE(QFileInfo::exists(oldPath));
            QFile f(newPath);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << newPath.toStdString();
            EXPECT_EQ(f.readAll(), "contents of " + old[i].toUtf8());
        }
    }
}

// The folder layouts a catalogue can be found in, each opened by its folder as the user opens one,
// with the update question answered Yes and No. A folder in the current layout opens as it is
// whatever it also holds: a stray file named like the folder is neither renamed nor asked about.
TEST_F(CatalogueCommands, EveryFolderLayoutOpens)
{
    struct Box
    {
        explicit Box(QMessageBox::StandardButton answer) : answer(answer)
        {
            QObject::connect(&timer, &QTimer::timeout, [this] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    titles << box->windowTitle();
                    (box->button(this->answer) ? box->button(this->answer) : box->buttons().value(0))->click();
                }
            });
            timer.start(5);
        }
        QMessageBox::StandardButton answer;
        QTimer timer;
        QStringList titles;
    };
    const struct {
        const char* what;
        const char* folderName;
        const char* baseName; // the main database's file name
        QStringList besides;  // files written beside it, each holding its own name
        const char* urlTail;  // appended to the folder to give the location opened
        QMessageBox::StandardButton answer;
        bool asks;
        QStringList after;    // the folder's files afterwards (the lock file left out)
    } cases[] = {
        {"current layout beside a stray file, Yes", "Cat", "base", {"Cat"}, "", QMessageBox::Yes, false,
         {"Cat", "base", "meta", "settings", "thumbs"}},
        {"current layout beside a stray file, No", "Cat", "base", {"Cat"}, "", QMessageBox::No, false,
         {"Cat", "base", "meta", "settings", "thumbs"}},
        {"an older update's leftovers", "Cat", "base", {"Cat", "Cat_meta", "Cat_thumbs"}, "", QMessageBox::Yes,
         false, {"Cat", "Cat_meta", "Cat_thumbs", "base", "meta", "settings", "thumbs"}},
        {"current layout given with a trailing slash", "Cat", "base", {"Cat"}, "/", QMessageBox::No, false,
         {"Cat", "base", "meta", "settings", "thumbs"}},
        {"the older layout, Yes", "Cat", "Cat", {}, "", QMessageBox::Yes, true, {"base", "meta", "settings", "thumbs"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + "/layouts" + QString::number(++n) + "/" + c.folderName;
        const QUuid guid = QUuid::createUuid();
        ASSERT_TRUE(cloneCatalogue(source, folder, guid, c.folderName, c.baseName));
        for (const QString& f : c.besides) {
            QFile stray(folder + "/" + f);
            ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
            stray.write(f.toUtf8());
        }
        Box box(c.answer);
        const DbIndex k = m->open(BString(folder + c.urlTail), true);
        EXPECT_NE(k, 0u) << "the catalogue opens";
        EXPECT_EQ(box.titles, c.asks ? QStringList("Catalog Update") : QStringList());
        if (k != 0) {
            EXPECT_EQ(QString(m->spec(k).url), folder);
            m->unmount(k);
        }
        QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        files.removeAll(DbManager::kLockFileName);
        EXPECT_EQ(files, c.after);
        for (const QString& f : c.besides) {
            QFile stray(folder + "/" + f);
            ASSERT_TRUE(stray.open(QIODevice::ReadOnly));
            EXPECT_EQ(stray.readAll(), f.toUtf8()) << "a stray file is left as it was";
        }
    }
}

// The older layout is told by a plain suffix of the location: a file whose folder's path ends with
// the file's name, whatever comes before it. A file whose folder's path does not end so is no
// older layout, and its folder is left as it is.
TEST_F(CatalogueCommands, TheOlderLayoutIsToldByAPlainSuffix)
{
    const struct {
        const char* folderName;
        const char* fileName;
        bool older;
    } cases[] = {{"MyCat", "Cat", true}, {"Cat", "Cat", true}, {"Cats", "Cat", false}, {"cat", "Cat", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folderName) + "/" + c.fileName);
        const QString folder = dir.path() + "/suffix" + QString::number(++n) + "/" + c.folderName;
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& f : {QString(c.fileName), QString(c.fileName) + "_meta"}) {
            QFile file(folder + "/" + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const QString url = folder + "/" + c.fileName;
        DbSpec spec(0, 0, BString("s"), BString("s"), QUuid::createUuid(), BString(url));
        Answers answers;
        EXPECT_TRUE(m->updateDbFileFormat(spec));
        EXPECT_EQ(answers.seen.size(), c.older ? 1 : 0);
        EXPECT_EQ(QString(spec.url), c.older ? folder : url);
        EXPECT_EQ(QFileInfo(folder + "/base").isFile(), c.older);
        EXPECT_EQ(QFileInfo(folder + "/meta").isFile(), c.older);
    }
}

// A registered catalogue of the oldest layout, opened by its row, has its row's location brought
// to the renamed folder; the next start finds it there.
TEST_F(CatalogueCommands, ARenamedOldLayoutMovesItsRegisteredLocation)
{
    const QString folder = dir.path() + "/registered/cache";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "cachedb", "cachedb"));
    QDir d(folder);
    ASSERT_TRUE(d.rename("meta", "cachedb_meta") && d.rename("settings", "cachedb_settings") &&
                d.rename("thumbs", "cachedb_thumbs"));
    unsigned long long row = 0;
    {
        BSqlQuery q(m->rootConnection(), true);
        ASSERT_TRUE(AssetDB::run(q, "insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, ?, 'false')",
                                 {"cachedb", "cachedb", guid.toString(), folder + "/cachedb"}));
        row = q.lastInsertId().toULongLong();
    }
    ASSERT_NE(row, 0u);
    Answers answers;
    const DbIndex k = m->open(row);
    ASSERT_NE(k, 0u);
    EXPECT_EQ(QString(m->spec(k).url), folder);
    EXPECT_EQ(registryRows(guid), (QList<QPair<unsigned long long, QString>>{{row, folder}}));
    EXPECT_TRUE(QFileInfo(folder + "/base").isFile());
    m->unmount(k);
}

// Before the oldest file layout the photographs' folder was named after the catalogue's folder:
// it becomes "assets", with all it holds, and the update goes on without a question.
TEST_F(CatalogueCommands, AnOldPhotographsFolderBecomesAssets)
{
    const QString folder = dir.path() + "/Holiday";
    ASSERT_TRUE(QDir().mkpath(folder + "/Holiday/2019"));
    {
        QFile photo(folder + "/Holiday/2019/a.jpg");
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("photo");
    }
    DbSpec spec(0, 0, BString("Holiday"), BString("Holiday"), QUuid::createUuid(), BString(folder));
    Answers answers;
    EXPECT_TRUE(m->updateDbFileFormat(spec));
    EXPECT_TRUE(answers.seen.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder + "/Holiday"));
    QFile photo(folder + "/assets/2019/a.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), "photo");
    EXPECT_EQ(QString(spec.url), folder);
}

// A registered catalogue whose folder cannot be brought to the current layout (the old
// subfolder cannot become "assets": one is there already) is not opened, though its databases
// would open.
TEST_F(CatalogueCommands, ARegisteredCatalogueThatCannotBeUpdatedIsNotOpened)
{
    const QString folder = dir.path() + "/Stuck";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Stuck"));
    ASSERT_TRUE(QDir().mkpath(folder + "/Stuck"));
    ASSERT_TRUE(QDir().mkpath(folder + "/assets"));
    {
        BSqlQuery q(m->rootConnection(), true);
        ASSERT_TRUE(AssetDB::run(q, "insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, ?, 'false')",
                                 {"Stuck", "Stuck", guid.toString(), folder}));
    }
    Answers answers;
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
    const DbIndex opened = m->open(BString(folder), true);
    qInstallMessageHandler(previous);
    EXPECT_EQ(opened, 0u);
    EXPECT_EQ(logged.count("database upgraded failed.  'Assets' exists"), 1) << "the log says why";
    EXPECT_EQ(m->index(guid), 0u);
    EXPECT_TRUE(QFileInfo(folder + "/Stuck").isDir()) << "the old subfolder stays";
    EXPECT_FALSE(QFile::exists(folder + "/" + DbManager::kLockFileName));
}

// A registered catalogue whose folder no longer holds its files is not opened from its row, and
// the open makes none of them: an empty catalogue in their place would pass for the lost one.
TEST_F(CatalogueCommands, ARegisteredCatalogueWithoutItsFilesIsNotMadeAnewFromItsRow)
{
    const QString folder = dir.path() + "/Emptied";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QUuid guid = QUuid::createUuid();
    unsigned long long row = 0;
    {
        BSqlQuery q(m->rootConnection(), true);
        ASSERT_TRUE(AssetDB::run(q, "insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, ?, 'false')",
                                 {"Emptied", "Emptied", guid.toString(), folder}));
        row = q.lastInsertId().toULongLong();
    }
    ASSERT_NE(row, 0u);
    Answers answers;
    const DbIndex next = m->slotCount();
    EXPECT_EQ(m->open(row), 0u);
    EXPECT_EQ(m->slotCount(), next);
    EXPECT_EQ(m->index(guid), 0u);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// A catalogue whose open is under way (here: waiting on the box that says another station holds
// it) has no paths yet: neither direction of the path forms answers for its slot, so nothing is
// stored against a catalogue that may never open. Once refused, the slot still answers nothing.
TEST_F(CatalogueCommands, ASlotStillOpeningHasNoPathForms)
{
    const QString held = dir.path() + "/held";
    QDir().mkpath(held);
    {
        QFile lock(held + "/" + DbManager::kLockFileName);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QUuid::createUuid().toString().toUtf8());
    }
    const DbIndex next = m->slotCount();
    const BString photo(held + "/photo.jpg");
    const BString stored(QStringLiteral("<root>/photo.jpg"));
    QStringList whileOpening;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        whileOpening << QString(m->compressFilesystemPath(next, photo)) << QString(m->expandFilesystemPath(next, stored));
        box->buttons().value(0)->click();
    });
    poll.start(5);
    EXPECT_EQ(m->open(BString("held"), BString("held"), QUuid::createUuid(), BString(held), true, false, true), 0u);
    poll.stop();
    ASSERT_EQ(whileOpening.size(), 2) << "one box, answered once";
    EXPECT_EQ(whileOpening, QStringList({QString(), QString()}));
    EXPECT_TRUE(m->compressFilesystemPath(next, photo).isEmpty());
    EXPECT_TRUE(m->expandFilesystemPath(next, stored).isEmpty());
    // The open catalogue's own paths have their forms (what the answers above are compared with).
    const BString mine(source + "/photo.jpg");
    EXPECT_FALSE(m->compressFilesystemPath(sourceIndex, mine).isEmpty());
    EXPECT_EQ(QDir::cleanPath(m->expandFilesystemPath(sourceIndex, m->compressFilesystemPath(sourceIndex, mine))),
              QString(mine));
}

// Every catalogue open here loses its lock when the library ends, the first slot (the cache
// catalogue the start-up opened) and the last alike; locked again after, for the tests that follow.
TEST_F(CatalogueCommands, ReleasingAllLocksReleasesEveryCatalogueOpenHere)
{
    const QString second = dir.path() + "/second";
    QDir().mkpath(second);
    const DbIndex secondIndex =
        m->open(BString("second"), BString("second"), QUuid::createUuid(), BString(second), true, false, true);
    ASSERT_NE(secondIndex, 0u);
    QStringList locks;
    for (DbIndex i = 1; i < m->slotCount(); ++i) {
        const QString url = QString(m->spec(i).url);
        if (!url.isEmpty() && QFile::exists(url + "/" + DbManager::kLockFileName))
            locks << url + "/" + DbManager::kLockFileName;
    }
    ASSERT_TRUE(locks.contains(QString(m->spec(1).url) + "/" + DbManager::kLockFileName))
        << "the first catalogue opened holds a lock";
    ASSERT_TRUE(locks.contains(second + "/" + DbManager::kLockFileName));
    ASSERT_GE(locks.size(), 3);
    m->unlockAllCatalogs();
    for (const QString& lock : locks)
        EXPECT_FALSE(QFile::exists(lock)) << lock.toStdString();
    for (DbIndex i = 1; i < m->slotCount(); ++i)
        if (QDir(QString(m->spec(i).url)).exists()) {
            EXPECT_TRUE(m->lockCatalog(m->spec(i)));
        }
}

// Ending the library releases the locks of the catalogues this process opened and no other: a
// lock of this station in the process's current folder (another program of this user holds that
// catalogue) stays.
TEST_F(CatalogueCommands, ReleasingAllLocksLeavesTheLocksOfCataloguesNotOpenHere)
{
    const QString elsewhere = dir.path() + "/held-by-another-program";
    QDir().mkpath(elsewhere);
    const DbSpec other(0, 0, BString("Other"), BString("Other"), QUuid::createUuid(), BString(elsewhere));
    ASSERT_TRUE(m->lockCatalog(other));
    const QString otherLock = elsewhere + "/" + DbManager::kLockFileName;
    const QString ownLock = source + "/" + DbManager::kLockFileName;
    ASSERT_TRUE(QFile::exists(otherLock));
    ASSERT_TRUE(QFile::exists(ownLock));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    m->unlockAllCatalogs();
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFile::exists(ownLock)) << "the lock of a catalogue open here goes";
    EXPECT_TRUE(QFile::exists(otherLock)) << "a lock of this station in the current folder stays";
    // The catalogue of this test is locked again for the ones after it.
    EXPECT_TRUE(m->lockCatalog(m->spec(sourceIndex)));
}

// A catalogue opened by its registered row has the path remappings it stores, and the catalogue
// opened before it keeps its own.
TEST_F(CatalogueCommands, ACatalogueOpenedByItsRowHasItsRemappingsAndTheOthersKeepTheirs)
{
    InfoTable info;
    info.setProperty(sourceIndex, QStringLiteral("remap||M"), QStringLiteral("/Volumes/D"));
    const QString folder = dir.path() + "/registered/remapped";
    const QUuid guid = QUuid::createUuid();
    ASSERT_TRUE(cloneCatalogue(source, folder, guid, "Remapped"));
    info.setProperty(sourceIndex, QStringLiteral("remap||M"), QStringLiteral("/Volumes/S"));
    m->loadPathRemappings(sourceIndex);
    const DbManager::Remappings sourceOwn = m->pathRemappings(sourceIndex);
    ASSERT_EQ(sourceOwn.size(), 1);
    unsigned long long row = 0;
    {
        BSqlQuery q(m->rootConnection(), true);
        ASSERT_TRUE(AssetDB::run(q, "insert into DB (localName, name, guid, url, mounted) values (?, ?, ?, ?, 'false')",
                                 {"Remapped", "Remapped", guid.toString(), folder}));
        row = q.lastInsertId().toULongLong();
    }
    ASSERT_NE(row, 0u);
    Answers answers;
    const DbIndex k = m->open(row);
    ASSERT_NE(k, 0u);
    ASSERT_NE(k, sourceIndex);
    EXPECT_EQ(m->pathRemappings(k), (DbManager::Remappings{qMakePair(QStringLiteral("M"), QStringLiteral("/Volumes/D"))}));
    EXPECT_EQ(QString(m->expandFilesystemPath(k, BString("M/p"))), QStringLiteral("/Volumes/D/p"));
    EXPECT_EQ(m->pathRemappings(sourceIndex), sourceOwn);
    EXPECT_EQ(QString(m->expandFilesystemPath(sourceIndex, BString("M/p"))), QStringLiteral("/Volumes/S/p"));
    m->unmount(k);
}

// Open Catalog starts where the default catalogue folder would be even when that folder cannot
// be made (the dialog shows the folder it would be made in), not in the process's current folder.
TEST_F(CatalogueCommands, OpenCatalogStartsBesideADefaultFolderThatCannotBeMade)
{
    const QString before = QString(globals->catalogFolder);
    const QString parent = dir.path() + "/catalogues";
    ASSERT_TRUE(QDir().mkpath(parent));
    const QString unmakeable = parent + "/" + QString(300, QLatin1Char('c')); // longer than a name may be
    globals->catalogFolder = BString(unmakeable);
    globals->settings.setValue("/LastPrompt/dbLocation", dir.path() + "/gone");
    const QString elsewhere = dir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    auto answers = std::make_unique<Answers>();
    m->openCatalog(false);
    const QList<Seen> seen = answers->seen;
    answers.reset();
    QDir::setCurrent(cwd);
    globals->catalogFolder = BString(before);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].title, "Open existing Catalog Folder");
    EXPECT_EQ(seen[0].text, parent);
    EXPECT_FALSE(QFileInfo::exists(unmakeable));
}
