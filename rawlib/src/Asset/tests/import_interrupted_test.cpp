// An import killed part way: a second run of this program copies 2000 files into a catalogue on
// disk and is killed with SIGKILL; the catalogue it leaves is sound, holds no version without its
// container row or file and no partial file under a real name, and resuming the job and importing
// the folder again each end with every file imported exactly once.
#include "Asset/AssetRequestor.h"
#include "CameraReader.Utils/CameraReaderFactory.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Metadata/ExifList.h"
#include "Asset/FolderImportAsset.h"
#include "Globals/Globals.h"
#include "Asset/ImportFilePlacement.h"
#include "Catalogue/ImportJobTable.h"
#include "Asset/MemoryManager.h"
#include "Options/OptionList.h"
#include "Asset/PathAsset.h"

#include "QtApp.h"
#include "TestAssets.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ImportJobFixture.h"

using namespace importfixture;

namespace {

const int kFiles = 2000;
const char* const kChildDir = "LMV_IMPORT_CHILD_DIR";
const char* const kChildGuid = "LMV_IMPORT_CHILD_GUID";

// The process-wide set-up; the root database (which holds the job rows) lies under `shared`, so
// both processes see the same jobs.
DbIndex openShared(const QString& shared, const QUuid& guid, bool create)
{
    testApp();
    if (!globals)
        globals = new Globals;
    globals->userHome = BString(shared + QStringLiteral("/home"));
    globals->importFileTypes = 0;
    ExifList::buildFactoryDefaults();
    if (!OptionList::s_table)
        OptionList::buildFactoryDefaults();
    ensureResources();
    MemoryManager::instance();
    CameraReaderFactory::initialize();
    const QString folder = shared + QStringLiteral("/cat");
    if (create)
        QDir().mkpath(folder);
    return DbManager::instance()->open(BString("interrupted"), BString("interrupted"), guid, BString(folder), true,
                                       false, create);
}

QUuid copyJob(const QString& shared, DbIndex db, unsigned long long container)
{
    ImportSettings s;
    s.importPath = shared + QStringLiteral("/in");
    s.moveCopy = 1;
    s.recurse = true;
    s.libraryID = container;
    s.libraryUuid = DbManager::instance()->spec(db).guid.toString();
    s.queueType = 3;
    ImportJobTable::ImportJob job;
    job.db = DbManager::instance()->spec(db).guid;
    job.data = BString(s.toString());
    return AssetManager::instance()->importJobTable.createJob(job, QUuid::createUuid()).uid;
}

bool runToEnd(const QUuid& uid)
{
    AssetPtr<FolderImportAsset> job(new FolderImportAsset(uid));
    AssetRequestor requestor;
    requestor.setBasePriority(1000);
    requestor.addAsset(job, 0);
    requestor.startAsset(job);
    const bool ended = spinUntil([&] { return job->valid(); });
    requestor.removeAsset(job);
    return ended && job->waitList()->error() == 0;
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

int scalarInt(DbIndex db, const QString& sql)
{
    BSqlQuery q(db, false);
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// The import the parent kills: it runs only when the parent starts this program for it.
TEST(ImportInterruptedChild, Import)
{
    const QString shared = qEnvironmentVariable(kChildDir);
    if (shared.isEmpty())
        GTEST_SKIP() << "started by KilledCopyLeavesACatalogueThatResumes";
    const DbIndex db = openShared(shared, QUuid(qEnvironmentVariable(kChildGuid)), true);
    ASSERT_NE(db, 0u);
    const unsigned long long container = libraryContainer(shared + QStringLiteral("/library"), db);
    ASSERT_NE(container, 0u);
    const QUuid job = copyJob(shared, db, container);
    QFile uid(shared + QStringLiteral("/job.uid"));
    ASSERT_TRUE(uid.open(QIODevice::WriteOnly));
    uid.write(job.toString().toLatin1());
    uid.close();
    runToEnd(job);
}

TEST(ImportInterrupted, KilledCopyLeavesACatalogueThatResumes)
{
    if (!qEnvironmentVariable(kChildDir).isEmpty())
        GTEST_SKIP();
    testApp();
    // In memory where it can be: the test is about a killed process, not about the disk, and
    // every placed file and commit is synced.
    QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/lmv-interrupted-XXXXXX")
                                                                : QDir::tempPath() + QStringLiteral("/lmv-interrupted-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const QString shared = dir.path();
    const QString in = shared + QStringLiteral("/in");
    const QString library = shared + QStringLiteral("/library");
    QMap<QString, QString> sources; // file name -> source path; names are unique over the tree
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("f%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        const QString path = QStringLiteral("%1/d%2/%3").arg(in).arg(i / 100).arg(name);
        ASSERT_TRUE(writeJpeg(path, QStringLiteral("Acme Co."), QStringLiteral("X-100 II"), 1 + (i % 8),
                              QStringLiteral("2022:03:04 05:06:07"), i));
        sources.insert(name, path);
    }
    const QUuid guid = QUuid::createUuid();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildDir), shared);
    env.insert(QString::fromLatin1(kChildGuid), guid.toString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ImportInterruptedChild.Import")});
    ASSERT_TRUE(child.waitForStarted());
    // Killed once a good part, but not all, of the files are placed.
    int placed = 0;
    while (child.state() == QProcess::Running) {
        placed = 0;
        for (const QString& f : filesUnder(library))
            placed += f.endsWith(QLatin1String(".jpg")) ? 1 : 0;
        if (placed >= kFiles / 4)
            break;
        child.waitForFinished(20); // a look at the files every 20 ms, and the child's end seen
    }
    ASSERT_EQ(child.state(), QProcess::Running) << "the import ended before it could be interrupted";
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished(-1));
    ASSERT_LT(placed, kFiles);

    const DbIndex db = openShared(shared, guid, false);
    ASSERT_NE(db, 0u);
    {
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
    }
    auto checkCatalogue = [&](bool complete) {
        EXPECT_EQ(scalarInt(db, QStringLiteral("select count(*) from Version v where coalesce(v.remove, 0) = 0 and "
                                               "not exists (select 1 from Container c where c.childID = v.id and "
                                               "coalesce(c.remove, 0) = 0)")),
                  0);
        QSet<QString> onDisk;
        for (const QString& f : filesUnder(library)) {
            const QString name = QFileInfo(f).fileName();
            if (ImportFilePlacement::isTemporaryName(name)) {
                EXPECT_FALSE(complete) << "temporary left: " << f.toStdString();
                continue;
            }
            // Every file under a real name is whole.
            ASSERT_TRUE(sources.contains(name)) << f.toStdString();
            EXPECT_EQ(digest(f), digest(sources.value(name))) << f.toStdString();
            onDisk.insert(name);
        }
        BSqlQuery q(db, false);
        ASSERT_TRUE(q.exec(QStringLiteral("select m.filename, count(*) from Version v join MasterFile m on "
                                          "v.masterID = m.id where coalesce(v.remove, 0) = 0 group by m.filename")));
        int masters = 0;
        while (q.next()) {
            ++masters;
            EXPECT_EQ(q.value(1).toInt(), 1) << q.value(0).toString().toStdString();
            EXPECT_TRUE(onDisk.contains(q.value(0).toString())) << q.value(0).toString().toStdString();
        }
        if (complete) {
            EXPECT_EQ(masters, kFiles);
            EXPECT_EQ(onDisk.size(), kFiles);
        }
    };
    checkCatalogue(false);

    QFile uidFile(shared + QStringLiteral("/job.uid"));
    ASSERT_TRUE(uidFile.open(QIODevice::ReadOnly));
    const QUuid job(QString::fromLatin1(uidFile.readAll()));
    ASSERT_FALSE(job.isNull());
    ASSERT_TRUE(runToEnd(job));
    checkCatalogue(true);

    const unsigned long long container = libraryContainer(library, db);
    ASSERT_NE(container, 0u);
    ASSERT_TRUE(runToEnd(copyJob(shared, db, container)));
    checkCatalogue(true);
}

} // namespace
