// The queue managers in a host program of their own over a catalogue on disk: the import manager
// imports a folder of photographs, the preview manager builds the previews of their versions and
// the standard sidecar manager writes their masters' sidecars. The host plays the batch
// controller for the preview queue, slowly, and is killed half-way; started again, it builds
// what was left in flight and leaves what was finished alone.
#include "ICCManager/ICCManager.h"
#include "../../../testsupport/TestWaitLimit.h"
#include "Asset/ImageMasterAsset.h"
#include "Catalogue/ImportManager.h"
#include "Catalogue/ImportPreviewTable.h"
#include "Asset/VersionAsset.h"
#include "Asset/VersionWriterAsset.h"
#include "Catalogue/XmpExportTable.h"
#include "Catalogue/XmpManager.h"
#include "Asset/XmpWriterAsset.h"
#include "Catalogue/PreviewManager.h"

#include "Asset/AssetHub.h"
#include "Batch/BatchItem.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QDateTime>
#include <QEventLoop>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <unistd.h>

using namespace importfixture;

namespace {
// When this variable is set the program runs as the host instead of running tests. "first" imports
// and queues; any other value resumes the existing catalogue.
const char* const kMode = "LMV_QUEUE_RUN";
const int kPhotos = 20;

// ---------------------------------------------------------------- the host

void say(const QString& line)
{
    // Each line is flushed at once, because the test reads it through a pipe while the host runs,
    // and neither a kill nor _exit would write out what is still buffered.
    static QTextStream out(stdout);
    out << line << "\n";
    out.flush();
}

// The local user registers its interest in the asset for the length of the wait. Callers take 0 as
// success.
int runBlocking(Asset* asset)
{
    AutoUser user;
    user.record(asset);
    return asset->waitBlock(user);
}

void startLibrary()
{
    globals = new Globals;
    globals->settings.setValue(globals->userFolderKey, QString(globals->userHome));
    globals->setupPaths(false);
    globals->lateInit();
    globals->importFileTypes = 0;
    static const BString s_home(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
    ICCManager::setSystemHomeFolder(s_home);
    ExifList::buildFactoryDefaults();
    if (!OptionList::s_table)
        OptionList::buildFactoryDefaults();
    ensureResources();
    MemoryManager::instance();
    CameraReaderFactory::initialize();
    AssetHub::instance();
    TMMangler::instance()->setMonitor(AssetHub::instance());
    // Tells the test where the root database lies, so that it can read the queue tables itself
    // once the host is dead.
    say("root=" + QString(globals->userHome) + "/rootdb");
}

// A query that fails answers an empty list, just like a table without rows.
QList<quint64> column(DbIndex db, const QString& sql)
{
    QList<quint64> out;
    BSqlQuery q(db, false);
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toULongLong();
    return out;
}

// Imports the photographs through the import manager; the versions, in id order.
QList<DbID> importPhotos(DbIndex db, const QString& work)
{
    const QString source = work + "/in";
    // Writes p00.jpg to p19.jpg, each with a different last argument.
    for (int i = 0; i < kPhotos; ++i)
        writeJpeg(QString("%1/p%2.jpg").arg(source).arg(i, 2, 10, QChar('0')), "Acme", "X-1", 1,
                  "2021:06:05 10:20:30", i);
    ImportSettings s;
    s.importPath = source;
    s.moveCopy = 1;
    s.recurse = true;
    s.libraryID = importfixture::libraryContainer(work + "/library", db);
    s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
    s.queueType = 3;
    ImportJobTable::ImportJob job;
    job.db = DbManager::instance()->spec(db).guid;
    job.data = BString(s.toString());
    ImportManager::instance()->init();
    const QUuid uid = AssetManager::instance()->importJobTable.createJob(job, QUuid::createUuid()).uid;
    QList<DbID> versions;
    // The job's row goes when its work is handed on; under load the last versions may follow.
    spinUntil([&] {
        if (!AssetManager::instance()->importJobTable.job(uid).uid.isNull())
            return false;
        // Cleared on each poll, or ids from an earlier look would be counted twice. If the wait
        // runs out the list is short, and the host ends with code 3.
        versions.clear();
        for (quint64 id : column(db, "select id from Version where remove = 0 order by id"))
            versions << DbID(db, id);
        return versions.size() >= kPhotos;
    });
    return versions;
}

// The batch controller's part for the preview queue: one item every `gapMs`, rendered into the
// version's catalogue preview by its writer, then handed back.
void playController(int gapMs, const std::function<void(const DbID&)>& finished)
{
    // The timer outlives this call, so the lambda holds copies of the timer pointer and the
    // callback and no references to the parameters.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, finished] {
        PreviewManager* pm = PreviewManager::instance();
        BatchItem* item = pm->getNextRunable();
        if (!item)
            return;
        // Keeps a timeout that arrives during the blocking work from starting a second item inside
        // the first. No path leaves the lambda before the signals are let through again.
        timer->blockSignals(true);
        pm->makeActiveItem(item);
        // Copied out first, because the item is not touched again once removeItem() has taken it
        // back.
        const DbID id = item->versionId;
        AssetPtr<VersionAsset> version(AssetManager::instance()->getAsset(id, "", false));
        // A version that cannot be loaded is not rendered, but its item is still handed back and
        // counted as finished, so one bad version does not hold up the queue.
        if (!version.isNull() && runBlocking(version.get()) == 0) {
            version->setDirty(true);
            runBlocking(version->versionWriterAsset().get());
        }
        pm->removeItem(item);
        finished(id);
        timer->blockSignals(false);
    });
    timer->start(gapMs);
}

// The answer becomes the process's exit code and names the step that failed: 2 opening, 3
// importing, 4 loading a version, 5 loading its master, 6 queueing, 8 queues not emptied in time.
// 7 would mean that the endless loop returned.
int host(const QString& run)
{
    startLibrary();
    const QString work = qEnvironmentVariable("LMV_RUN_DIR");
    const QString folder = work + "/cat";
    DbManager* manager = DbManager::instance();
    AssetManager* assets = AssetManager::instance();
    DbIndex db = 0;
    if (run == "first") {
        QDir().mkpath(folder);
        db = manager->open(BString("run"), BString("run"), QUuid::createUuid(), BString(folder), true, false, true);
    } else {
        db = manager->open(BString(folder), true);
    }
    if (db == 0)
        return 2;
    manager->mount(db);

    QList<DbID> versions;
    QList<DbID> masters;
    if (run == "first") {
        versions = importPhotos(db, work);
        if (versions.size() != kPhotos)
            return 3;
    } else {
        // Nothing is imported in the second run; the versions are read back from the catalogue the
        // first run left on disk.
        for (quint64 id : column(db, "select id from Version where remove = 0 order by id"))
            versions << DbID(db, id);
    }
    for (const DbID& v : versions) {
        AssetPtr<VersionAsset> version(assets->getAsset(v, "", false));
        if (version.isNull() || runBlocking(version.get()) != 0)
            return 4;
        AssetPtr<ImageMasterAsset> master = version->imageMaster();
        if (master.isNull() || runBlocking(master.get()) != 0)
            return 5;
        masters << master->dbId();
        // The file names are announced before anything is queued, so the test knows them all
        // before the first "done" line can lead to the kill.
        say(QString("preview %1 %2").arg(v.id).arg(QString(version->getPreviewFileName(master->pathAsset()))));
        say(QString("sidecar %1 %2").arg(master->dbId().id).arg(XmpWriterAsset::sidecarName(QString(master->filePathName()))));
    }

    PreviewManager* pm = PreviewManager::instance();
    XmpManager* sidecars = XmpManager::instanceStandard();
    if (run == "first") {
        QList<DbID> queued = versions;
        if (!assets->importPreviewTable.addVersions(queued, false))
            return 6;
        if (!assets->xmpExportTable.addMasters(masters, false))
            return 6;
        pm->init();
        sidecars->init();
        // Twenty items at 400 ms apart take at least 8 s. Finished rows are deleted in blocks some
        // seconds later, so there is a time when some rows are gone and some previews are not yet
        // built.
        playController(400, [&](const DbID& id) {
            say(QString("done %1 rows=%2").arg(id.id).arg(assets->importPreviewTable.count()));
        });
        QEventLoop untilKilled;
        untilKilled.exec(); // killed by the test
        return 7;
    }
    // No rows are added in this run, so whatever gets built comes from the rows the killed host
    // left behind, including those marked in flight.
    pm->init();
    sidecars->init();
    int built = 0;
    playController(5, [&](const DbID&) { ++built; });
    // Empty tables alone are not enough: the sidecar manager must also have no file in hand, or
    // the process could end in the middle of a write.
    const bool emptied = spinUntil(
        [&] { return assets->importPreviewTable.count() == 0 && assets->xmpExportTable.count() == 0 &&
                     sidecars->writing() == DbID(); });
    say(QString("rebuilt=%1").arg(built));
    return emptied ? 0 : 8;
}

// ---------------------------------------------------------------- the test

QProcessEnvironment environment(const QString& dir, const QString& run)
{
    // Home and all XDG folders point into the temporary directory, which keeps the user's own
    // settings out. Both runs get the same paths, so the second finds the root database of the
    // first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kMode, run);
    env.insert("LMV_RUN_DIR", dir + "/work");
    env.insert("HOME", dir + "/home");
    env.insert("XDG_CONFIG_HOME", dir + "/config");
    env.insert("XDG_DATA_HOME", dir + "/data");
    env.insert("XDG_CACHE_HOME", dir + "/cache");
    return env;
}

// What the host reported, gathered over several reads. rows stays -1 until the first "done" line,
// which tells "nothing finished yet" from an empty table.
struct Said
{
    QMap<quint64, QString> previews; // version id -> preview file
    QMap<quint64, QString> sidecars; // master id -> sidecar file
    QString root;
    int done = 0;
    int rows = -1;
    QString all;

    void read(const QString& text)
    {
        all += text;
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split(' ');
            if (f.size() == 3 && f[0] == "preview")
                previews.insert(f[1].toULongLong(), f[2]);
            else if (f.size() == 3 && f[0] == "sidecar")
                sidecars.insert(f[1].toULongLong(), f[2]);
            else if (f.size() == 3 && f[0] == "done") {
                ++done;
                // Skips the five characters of "rows=", so "rows=17" gives 17.
                rows = f[2].mid(5).toInt();
            } else if (line.startsWith("root="))
                root = line.mid(5);
        }
    }
};

// What the queues of the root database hold: the ids of a table's rows.
QSet<quint64> queued(const QString& root, const QString& table)
{
    QSet<quint64> ids;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(root);
        db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000");
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QString("select id from %1").arg(table)))
                while (q.next())
                    ids.insert(q.value(0).toULongLong());
        }
    }
    QSqlDatabase::removeDatabase("peek");
    return ids;
}

// Files that do not exist are left out, so contains() on the result later means "was there at the
// kill".
QMap<QString, QDateTime> stamps(const QStringList& files)
{
    QMap<QString, QDateTime> out;
    for (const QString& f : files)
        if (QFileInfo::exists(f))
            out.insert(f, QFileInfo(f).lastModified());
    return out;
}

TEST(QueueManagersRealRun, KilledHalfWayAndStartedAgain)
{
    QTemporaryDir dir;
    QProcess first;
    first.setProcessEnvironment(environment(dir.path(), "first"));
    first.start(QCoreApplication::applicationFilePath(), QStringList());
    ASSERT_TRUE(first.waitForStarted());
    Said said;
    // Killed once finished rows were deleted and before every preview is done.
    bool killed = false;
    // Waits without a limit for more output and ends by itself when the host exits. In that case
    // killed stays false and the assertion below prints what the host said.
    while (first.waitForReadyRead(-1)) {
        said.read(QString::fromUtf8(first.readAllStandardOutput()));
        // A count below 20 shows that a block of finished rows has already been deleted.
        if (said.rows >= 0 && said.rows < kPhotos) {
            first.kill();
            killed = true;
            break;
        }
    }
    // The host must be gone before its tables and file times are read, or they could still change.
    EXPECT_TRUE(first.waitForFinished(int(lmvtest::kWaitLimitMs))) << "the program it started to end";
    ASSERT_TRUE(killed) << said.all.toStdString() << QString::fromUtf8(first.readAllStandardError()).right(3000).toStdString();
    ASSERT_EQ(said.previews.size(), kPhotos);
    ASSERT_EQ(said.sidecars.size(), kPhotos);
    EXPECT_LT(said.done, kPhotos) << "half-way";

    const QSet<quint64> previewRows = queued(said.root, "ImportPreview");
    const QSet<quint64> sidecarRows = queued(said.root, "XmpExport");
    const QMap<QString, QDateTime> before = stamps(said.previews.values() + said.sidecars.values());
    EXPECT_LT(previewRows.size(), kPhotos) << "finished rows went";
    int builtButQueued = 0;
    // Counts previews whose file exists although their row is still queued. They show the gap
    // between finishing an item and deleting its row, and they must be built again.
    for (auto it = said.previews.begin(); it != said.previews.end(); ++it)
        if (previewRows.contains(it.key()) && before.contains(it.value()))
            ++builtButQueued;
    EXPECT_GT(builtButQueued, 0) << "some finished within the last 5 s: their rows were still there";

    QProcess second;
    second.setProcessEnvironment(environment(dir.path(), "second"));
    second.start(QCoreApplication::applicationFilePath(), QStringList());
    ASSERT_TRUE(second.waitForFinished(int(lmvtest::kWaitLimitMs)));
    const QString out = QString::fromUtf8(second.readAllStandardOutput());
    ASSERT_EQ(second.exitCode(), 0) << out.right(3000).toStdString()
                                    << QString::fromUtf8(second.readAllStandardError()).right(3000).toStdString();
    // Every row left is built exactly once: if 8 of the 20 rows had been deleted, the second run
    // must report 12.
    EXPECT_TRUE(out.contains(QString("rebuilt=%1").arg(previewRows.size()))) << out.right(500).toStdString();

    for (auto it = said.previews.begin(); it != said.previews.end(); ++it) {
        const QFileInfo file(it.value());
        ASSERT_TRUE(file.exists()) << it.value().toStdString();
        EXPECT_GT(QImage(it.value(), "JPG").width(), 0);
        // A preview not yet written at the kill has no earlier time to compare with; that it
        // exists now and can be read is enough.
        if (!before.contains(it.value()))
            continue;
        if (previewRows.contains(it.key()))
            EXPECT_NE(file.lastModified(), before.value(it.value())) << "in flight at the kill: built again";
        else
            EXPECT_EQ(file.lastModified(), before.value(it.value())) << "finished: left alone";
    }
    for (auto it = said.sidecars.begin(); it != said.sidecars.end(); ++it) {
        const QFileInfo file(it.value());
        EXPECT_TRUE(file.exists()) << it.value().toStdString();
        // A sidecar whose row was still queued may be rewritten, so only those without a row must
        // keep their time.
        if (before.contains(it.value()) && !sidecarRows.contains(it.key())) {
            EXPECT_EQ(file.lastModified(), before.value(it.value())) << "written before the kill: left alone";
        }
    }
    EXPECT_TRUE(queued(said.root, "ImportPreview").isEmpty());
    EXPECT_TRUE(queued(said.root, "XmpExport").isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = qEnvironmentVariable(kMode);
    QCoreApplication app(argc, argv);
    if (!mode.isEmpty()) {
        int code = 1;
        // The host is started from inside the event loop, so timers and queued signals work while
        // it runs. GoogleTest is not set up in this mode.
        QTimer::singleShot(0, [&] {
            code = host(mode);
            say(QString("exit=%1").arg(code));
            _exit(code); // no teardown of the library's singletons
        });
        return app.exec();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
