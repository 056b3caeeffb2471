// The file watcher on real files: outside changes of images and sidecars become in-place import
// jobs, one per catalogue and folder; the library's own sidecar writes do not; and on the rows of
// a real import.
#include "UI/Trees/FileWatcher.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/VersionTable.h"
#include "Catalogue/ImportJobTable.h"
#include "Catalogue/ImportSettings.h"

#include "../../../Asset/tests/ImportJobFixture.h"
#include "../../../Catalogue/tests/CatalogueFixture.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <functional>

namespace {

// Runs the events until `done` holds: the file system's reports and the calls posted to the
// watcher come as events. No time limit: what never comes ends the test at its own.
void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class Watcher : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        assets->importJobTable.cleanUp(false);
        FileWatcher::destroy();
        savedTmp = DbManager::s_tmpDb;
    }
    void TearDown() override
    {
        FileWatcher::destroy();
        DbManager::s_tmpDb = savedTmp;
    }

    // A file on disk and its row in a folder container; the hid it was placed under.
    HID place(const QString& path, quint64 container = 7, DbIndex catalogue = 0)
    {
        const DbIndex in = catalogue ? catalogue : db;
        QDir().mkpath(QFileInfo(path).absolutePath());
        write(path, "image");
        BSqlQuery q(in, true);
        EXPECT_TRUE(AssetDB::run(q, QStringLiteral("insert into Container (id, childID, userOrder, name, type, master, "
                                                   "isStack, remove) values (?, ?, 0, ?, 2, ?, 0, 0)"),
                                 {qlonglong(container), qlonglong(++nextVersion), QFileInfo(path).fileName(),
                                  qlonglong(nextVersion)}));
        return HID(in, q.lastInsertId().toULongLong());
    }
    static void write(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
    }
    static void watch(const QString& path, HID hid, const QString& xmp = QString())
    {
        QMap<QString, FileWatcher::PathData> items;
        items.insert(path, FileWatcher::PathData{hid, DbID(hid.db, hid.hid), xmp});
        FileWatcher::instance().addItems(items);
    }
    QList<ImportSettings> jobs()
    {
        QList<ImportSettings> result;
        for (const auto& job : assets->importJobTable.jobs(-1)) {
            ImportSettings s;
            s.fromString(QString(job.data));
            EXPECT_EQ(job.db, QUuid(s.libraryUuid));
            EXPECT_EQ(job.state, 0);
            EXPECT_FALSE(job.tmp);
            result << s;
        }
        return result;
    }
    // Once the file system has reported a change of each of `images`, the update the timer would
    // run: the jobs it filed. The timer itself is armed by the first change, for a second.
    QList<ImportSettings> jobsAfterUpdate(const QStringList& images)
    {
        runUntil([&] {
            const QStringList pending = FileWatcher::instance().pendingChanges();
            return std::all_of(images.begin(), images.end(), [&](const QString& i) { return pending.contains(i); });
        });
        EXPECT_TRUE(FileWatcher::instance().updateArmed());
        FileWatcher::instance().updateFiles();
        EXPECT_TRUE(FileWatcher::instance().pendingChanges().isEmpty());
        return jobs();
    }
    QString folder(const char* name) { return dir.path() + QLatin1Char('/') + QLatin1String(name); }

    quint64 nextVersion = 100;
    DbIndex savedTmp = 0;
};

TEST_F(Watcher, TwoChangesOfOneImageWithinASecondGiveOnePairInOneJob)
{
    const QString image = folder("a/IMG_1.JPG");
    watch(image, place(image));
    write(image, "changed once");
    runUntil([&] { return FileWatcher::instance().pendingChanges().contains(image); });
    write(image, "changed twice");
    const auto found = jobsAfterUpdate({image});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].moveCopy, 2);
    EXPECT_EQ(found[0].importPath, folder("a"));
    EXPECT_EQ(found[0].libraryUuid, DbManager::instance()->guid(db).toString());
    EXPECT_EQ(found[0].organize, 0);
    EXPECT_FALSE(found[0].recurse);
    EXPECT_FALSE(found[0].renameOn);
    EXPECT_EQ(found[0].libraryID, 1u);
    EXPECT_EQ(found[0].folderFilter, QStringList{ImportSettings::literalFilterItem(QStringLiteral("IMG_1.JPG"))});
    // Handed on: no longer watched, so a further change gives no job until registered again.
    EXPECT_FALSE(FileWatcher::instance().watchedPaths().contains(image));
    EXPECT_FALSE(FileWatcher::instance().followsFile(image));
    assets->importJobTable.cleanUp(false);
    write(image, "changed again");
    FileWatcher::instance().fileChanged(image);  // as a late report would
    FileWatcher::instance().updateFiles();
    EXPECT_TRUE(jobs().isEmpty());
}

TEST_F(Watcher, ChangesInTwoFoldersAndTwoCataloguesGiveAJobForEach)
{
    QTemporaryDir otherDir;
    const DbIndex other = registerTestCatalogue(otherDir.path() + QStringLiteral("/cat2"));
    ASSERT_NE(other, 0u);
    const QString a = folder("a/one.jpg"), b = folder("b/two.jpg"), c = folder("c/three.jpg");
    watch(a, place(a));
    watch(b, place(b));
    watch(c, place(c, 7, other));
    write(a, "x");
    write(b, "x");
    write(c, "x");
    const auto found = jobsAfterUpdate({a, b, c});
    ASSERT_EQ(found.size(), 3);
    QStringList seen;
    for (const auto& s : found)
        seen << s.importPath + QLatin1Char('|') + s.libraryUuid;
    seen.sort();
    QStringList expected{folder("a") + QLatin1Char('|') + DbManager::instance()->guid(db).toString(),
                         folder("b") + QLatin1Char('|') + DbManager::instance()->guid(db).toString(),
                         folder("c") + QLatin1Char('|') + DbManager::instance()->guid(other).toString()};
    expected.sort();
    EXPECT_EQ(seen, expected);
}

TEST_F(Watcher, RemovedItemsAndRepeatRegistrationsChangeNothing)
{
    const QString image = folder("a/gone.jpg");
    const HID hid = place(image);
    watch(image, hid);
    // The same hid again, with another path: ignored.
    watch(folder("a/other.jpg"), hid);
    EXPECT_EQ(FileWatcher::instance().watchedPaths(), QStringList{image});
    FileWatcher::instance().removeItem(HID(db, 999999)); // not registered
    FileWatcher::instance().ignoreXmp(folder("a/gone.txt"));
    FileWatcher::instance().noticeXmp(folder("a/gone.txt"));
    EXPECT_FALSE(FileWatcher::instance().isIgnored(folder("a/gone.txt")));
    EXPECT_TRUE(FileWatcher::instance().isRegistered(hid));
    write(image, "changed");
    runUntil([&] { return FileWatcher::instance().pendingChanges().contains(image); });
    FileWatcher::instance().removeItem(hid); // the thumbnail went before the update
    FileWatcher::instance().updateFiles();
    EXPECT_TRUE(jobs().isEmpty());
}

TEST_F(Watcher, UpperCaseSidecarChangeIsAChangeOfItsImage)
{
    const QString image = folder("a/IMG.CR2");
    const QString xmp = image + QStringLiteral(".XMP");
    write(folder("a/IMG.CR2.XMP"), "<x/>");
    watch(image, place(image), xmp);
    write(xmp, "<x:xmpmeta/>");
    const auto found = jobsAfterUpdate({image});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].folderFilter, QStringList{ImportSettings::literalFilterItem(QStringLiteral("IMG.CR2"))});
}

TEST_F(Watcher, DeletedFileInTheTemporaryCatalogueDropsTheFilter)
{
    const QString kept = folder("t/kept.jpg"), deleted = folder("t/deleted.jpg");
    const HID keptHid = place(kept, 41);
    const HID deletedHid = place(deleted, 41);
    watch(kept, keptHid);
    watch(deleted, deletedHid);
    write(kept, "x");
    QFile::remove(deleted);
    // In another catalogue the missing file is left out of the filter.
    auto found = jobsAfterUpdate({kept, deleted});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].folderFilter, QStringList{ImportSettings::literalFilterItem(QStringLiteral("kept.jpg"))});
    EXPECT_EQ(found[0].libraryID, 1u);

    assets->importJobTable.cleanUp(false);
    DbManager::s_tmpDb = db;
    write(deleted, "back");
    watch(kept, keptHid);
    watch(deleted, deletedHid);
    write(kept, "y");
    QFile::remove(deleted);
    found = jobsAfterUpdate({kept, deleted});
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].folderFilter.isEmpty());
    EXPECT_EQ(found[0].libraryID, 41u);
}

TEST_F(Watcher, OwnSidecarWritesAreIgnoredAndLaterOutsideWritesAreNot)
{
    const QString image = folder("s/IMG_2.CR2");
    const QString xmp = image + QStringLiteral(".xmp");
    write(xmp, "<x/>");
    watch(image, place(image), xmp);
    qint64 now = 1700000000000;
    FileWatcher::instance().setClock([&now] { return now; });
    // The library's write, reported late by the file system: still within the ignore window.
    FileWatcher::instance().ignoreXmp(xmp);
    EXPECT_FALSE(FileWatcher::instance().followsFile(xmp)) << "the sidecar is not followed while it is written";
    write(xmp, "<own write/>");
    FileWatcher::instance().noticeXmp(xmp);
    EXPECT_TRUE(FileWatcher::instance().followsFile(xmp));
    EXPECT_TRUE(FileWatcher::instance().ignoreTimerArmed());
    FileWatcher::instance().fileChanged(xmp); // a report that arrives after the bracket
    EXPECT_TRUE(FileWatcher::instance().isIgnored(xmp));
    EXPECT_TRUE(FileWatcher::instance().pendingChanges().isEmpty());
    // The window is a second from the ignore: exactly a second later it still holds.
    now += 1000;
    FileWatcher::instance().updateIgnoredFiles();
    EXPECT_TRUE(FileWatcher::instance().isIgnored(xmp));
    FileWatcher::instance().fileChanged(xmp);
    EXPECT_TRUE(FileWatcher::instance().pendingChanges().isEmpty());
    now += 1;
    FileWatcher::instance().updateIgnoredFiles();
    EXPECT_FALSE(FileWatcher::instance().isIgnored(xmp));
    FileWatcher::instance().updateFiles();
    EXPECT_TRUE(jobs().isEmpty());
    // Another program rewrites it after the window: that is a change.
    write(xmp, "<outside rating=\"4\"/>");
    const auto found = jobsAfterUpdate({image});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].importPath, folder("s"));
}

TEST_F(Watcher, NoticeFromATaskThreadArmsTheTimerOnTheMainThread)
{
    const QString xmp = folder("s/T.CR2.xmp");
    FileWatcher::instance();
    QThread* worker = QThread::create([&] {
        FileWatcher::instance().ignoreXmp(xmp);
        FileWatcher::instance().noticeXmp(xmp);
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(FileWatcher::instance().isIgnored(xmp));
    // The notice's call reaches the main thread and arms the ignore timer there; once the window
    // has passed, the timer's run erases the entry.
    runUntil([] { return FileWatcher::instance().ignoreTimerArmed(); });
    FileWatcher::instance().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 1001; });
    FileWatcher::instance().updateIgnoredFiles();
    EXPECT_FALSE(FileWatcher::instance().isIgnored(xmp));
}

TEST_F(Watcher, CreatedOnATaskThreadItLivesOnTheMainThread)
{
    FileWatcher::destroy();
    QThread* worker = QThread::create([] { FileWatcher::instance(); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(FileWatcher::instance().thread(), QCoreApplication::instance()->thread());
}

// The watcher on the rows a real in-place import wrote: another program rewriting the sidecar of
// an imported image files one in-place import of the image's folder.
class WatchedImport : public ImportJob
{
protected:
    void SetUp() override
    {
        ImportJob::SetUp();
        FileWatcher::destroy();
    }
    void TearDown() override
    {
        FileWatcher::destroy();
        ImportJob::TearDown();
    }
    // The "rating" of the live version of the master file `name`; -1 when there is none.
    int rating(const QString& name)
    {
        BSqlQuery q(db, false);
        q.prepare(QStringLiteral("select s.value from Version v join MasterFile m on v.masterID = m.id join "
                                 "settingsDb.NewSettings s on s.settingsID = v.settingID where m.filename = ? and "
                                 "s.name = 'rating' and coalesce(v.remove, 0) = 0"));
        q.addBindValue(name);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }
    int liveVersions()
    {
        BSqlQuery q(db, false);
        return q.exec(QStringLiteral("select count(*) from Version where coalesce(remove, 0) = 0")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }
};

TEST_F(WatchedImport, AnOutsideSidecarChangeOfAnImportedImageFilesAnInPlaceImportOfItsFolder)
{
    using namespace importfixture;
    const QString image = source + QStringLiteral("/IMG_1.jpg");
    const QString xmp = image + QStringLiteral(".xmp");
    ASSERT_TRUE(writeJpeg(image, "Acme Co.", "X-100", 1, "2021:06:05 10:20:30", 3));
    ASSERT_TRUE(writeSidecar(xmp, 2, {}));
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    // The import's own job done, only the watcher's can be in the table.
    assets->importJobTable.cleanUp(false);
    ASSERT_EQ(liveVersions(), 1);
    // The imported version's row, as the thumbnail view hands it to the watcher.
    BSqlQuery q(db, false);
    ASSERT_TRUE(q.exec(QStringLiteral("select c.hid, v.id from Container c join Version v on v.id = c.childID join "
                                      "MasterFile m on m.id = v.masterID where c.type = 2 and m.filename = 'IMG_1.jpg'")));
    ASSERT_TRUE(q.next());
    const HID hid(db, q.value(0).toULongLong());
    const DbID version(db, q.value(1).toULongLong());
    q.finish();
    QMap<QString, FileWatcher::PathData> items;
    items.insert(image, FileWatcher::PathData{hid, version, xmp});
    FileWatcher::instance().addItems(items);

    ASSERT_TRUE(writeSidecar(xmp, 5, {QStringLiteral("harbour")})); // another program's edit
    runUntil([&] { return FileWatcher::instance().pendingChanges().contains(image); });
    FileWatcher::instance().updateFiles();
    const auto jobs = assets->importJobTable.jobs(-1);
    ASSERT_EQ(jobs.size(), 1);
    ImportSettings filed;
    filed.fromString(QString(jobs.first().data));
    EXPECT_EQ(filed.moveCopy, 2) << "the image stays where it is";
    EXPECT_EQ(filed.importPath, source);
    EXPECT_EQ(filed.libraryUuid, DbManager::instance()->guid(db).toString());
    EXPECT_EQ(liveVersions(), 1);
}

// The library's own write of a watched sidecar is no outside change: no import is filed for it,
// and the sidecar is watched again afterwards, so another program's edit after it is one.
TEST_F(WatchedImport, TheLibrarysOwnSidecarWriteFilesNoImport)
{
    using namespace importfixture;
    const QString image = source + QStringLiteral("/IMG_1.jpg");
    const QString xmp = image + QStringLiteral(".xmp");
    ASSERT_TRUE(writeJpeg(image, "Acme Co.", "X-100", 1, "2021:06:05 10:20:30", 3));
    ASSERT_TRUE(writeSidecar(xmp, 2, {}));
    const unsigned long long container = containerFor(library, db);
    ASSERT_EQ(runJob(newJob(settings(2, container))), 0);
    assets->importJobTable.cleanUp(false);
    HID hid;
    DbID version;
    {
        // The query holds the catalogue's connection while it lives: the write below waits for a
        // worker that reads the version's settings through it.
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select c.hid, v.id from Container c join Version v on v.id = c.childID "
                                          "join MasterFile m on m.id = v.masterID where c.type = 2 and "
                                          "m.filename = 'IMG_1.jpg'")));
        ASSERT_TRUE(q.next());
        hid = HID(db, q.value(0).toULongLong());
        version = DbID(db, q.value(1).toULongLong());
    }
    QMap<QString, FileWatcher::PathData> items;
    items.insert(image, FileWatcher::PathData{hid, version, xmp});
    FileWatcher::instance().addItems(items);
    ASSERT_EQ(assets->importJobTable.jobs(-1).size(), 0);

    VersionTableItem row;
    row.id = version;
    ASSERT_TRUE(assets->versionTable.getItem(row));
    AssetPtr<ImageMasterAsset> master(assets->getAsset(row.masterID, "", false));
    ASSERT_FALSE(master.isNull());
    {
        AutoUser user;
        user.record(master.get());
        ASSERT_EQ(master->waitBlock(user), 0);
    }
    ASSERT_TRUE(master->justWrite());
    {
        QFile written(xmp);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("versionCount")) << "the library wrote the sidecar";
    }
    // The own write was bracketed: the sidecar is followed again, nothing waits for the update,
    // and what it ignores is forgotten once its window has passed.
    runUntil([&] { return FileWatcher::instance().followsFile(xmp) && FileWatcher::instance().ignoreTimerArmed(); });
    EXPECT_TRUE(FileWatcher::instance().pendingChanges().isEmpty());
    FileWatcher::instance().setClock([] { return QDateTime::currentMSecsSinceEpoch() + 1001; });
    FileWatcher::instance().updateIgnoredFiles();
    EXPECT_FALSE(FileWatcher::instance().isIgnored(xmp));
    FileWatcher::instance().updateFiles();
    EXPECT_EQ(assets->importJobTable.jobs(-1).size(), 0) << "the library's own write was taken for an outside one";

    ASSERT_TRUE(writeSidecar(xmp, 5, {QStringLiteral("harbour")})); // another program's edit
    runUntil([&] { return FileWatcher::instance().pendingChanges().contains(image); });
    FileWatcher::instance().updateFiles();
    EXPECT_EQ(assets->importJobTable.jobs(-1).size(), 1);
}

// In the temporary catalogue, where the watcher follows sidecars: another program edits the
// sidecar the library writes (the whole file name with ".xmp"), and the in-place import that the
// watcher files reads the edited rating back.
TEST_F(WatchedImport, AnEditedSidecarOfTheLibrarysNameIsReadBackByTheWatchersImport)
{
    using namespace importfixture;
    struct TemporaryCatalogue {
        explicit TemporaryCatalogue(DbIndex db) : saved(DbManager::s_tmpDb) { DbManager::s_tmpDb = db; }
        ~TemporaryCatalogue() { DbManager::s_tmpDb = saved; }
        DbIndex saved;
    } temporary(db);
    const QString image = source + QStringLiteral("/IMG_1.jpg");
    const QString xmp = image + QStringLiteral(".xmp");
    ASSERT_TRUE(writeJpeg(image, "Acme Co.", "X-100", 1, "2021:06:05 10:20:30", 4));
    ASSERT_TRUE(writeSidecar(xmp, 2, {}));
    ImportSettings s = settings(2, 1);
    s.recurse = false;
    const QUuid first = newJob(s);
    ASSERT_EQ(runJob(first), 0);
    assets->importJobTable.removeJob(assets->importJobTable.job(first)); // as the import manager does
    ASSERT_EQ(liveVersions(), 1);
    EXPECT_EQ(rating("IMG_1.jpg"), 2) << "the import reads the sidecar of the library's name";

    HID hid;
    DbID version;
    {
        // The query holds the catalogue's connection while it lives: the watcher's import needs it.
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select c.hid, v.id from Container c join Version v on v.id = c.childID "
                                          "join MasterFile m on m.id = v.masterID where c.type = 2 and m.filename = "
                                          "'IMG_1.jpg' and coalesce(v.remove, 0) = 0")));
        ASSERT_TRUE(q.next());
        hid = HID(db, q.value(0).toULongLong());
        version = DbID(db, q.value(1).toULongLong());
    }
    QMap<QString, FileWatcher::PathData> items;
    items.insert(image, FileWatcher::PathData{hid, version, xmp});
    FileWatcher::instance().addItems(items);

    ASSERT_TRUE(writeSidecar(xmp, 5, {QStringLiteral("harbour")})); // another program's edit
    {
        QFile edited(xmp);
        ASSERT_TRUE(edited.open(QIODevice::ReadWrite));
        ASSERT_TRUE(edited.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
    }
    runUntil([&] { return FileWatcher::instance().pendingChanges().contains(image); });
    FileWatcher::instance().updateFiles();
    ASSERT_EQ(assets->importJobTable.jobs(-1).size(), 1);
    runQueuedJobs();
    EXPECT_EQ(liveVersions(), 1);
    EXPECT_EQ(rating("IMG_1.jpg"), 5) << "the edited rating is read back";
}

} // namespace
