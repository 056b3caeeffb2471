// The file opener against a temporary catalogue on disk: generated JPEG and TIFF files in two
// folders, sidecars, folders, repeated paths and work-queue files. The import manager does not run
// jobs yet, so the test does its part: it runs each queued job and then drops the job's row.
#include "../../../testsupport/FirstBlocksTimeOut.h"
#include "Catalogue/CFileOpener.h"

#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "Utilities/Widgets/DragDropUtils.h"
#include "Catalogue/ProgramArguments.h"
#include "Tasks/TMMangler.h"

#include "../../Asset/tests/ImportJobFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <thread>

namespace {
using namespace importfixture;

QApplication* guiApp()
{
    static int argc = 1;
    static char name[] = "file_opener_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class FileOpener : public ImportJob
{
protected:
    void SetUp() override
    {
        guiApp();
        // The hub that carries container notices to this thread lives here.
        AssetHub::instance();
        ImportJob::SetUp();
        savedTmp = DbManager::s_tmpDb;
        DbManager::s_tmpDb = db;
        one = dir.path() + "/one";
        two = dir.path() + "/two";
        ASSERT_TRUE(writeJpeg(one + "/a.jpg", "Acme", "Cam One", 1, "2021:06:01 10:00:00", 1));
        ASSERT_TRUE(writeTiff(one + "/b.tif", 2));
        ASSERT_TRUE(writeJpeg(two + "/c.jpg", "Acme", "Cam One", 1, "2021:06:01 10:00:00", 3));
        ASSERT_TRUE(writeSidecar(two + "/c.xmp", 3, {"kw"}));
        boxes.clear();
        QObject::connect(&closeBoxes, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        closeBoxes.start(5);
    }
    void TearDown() override
    {
        closeBoxes.stop();
        DbManager::s_tmpDb = savedTmp;
        ImportJob::TearDown();
    }


    // Opens, does the import manager's part and waits until the opener is gone.
    QList<ImportSettings> open(const QStringList& paths, bool replace)
    {
        auto* opener = new CFileOpener(paths, replace);
        QPointer<CFileOpener> alive(opener);
        EXPECT_EQ(opener->error(), 0);
        if (opener->snoop() && !opener->snoop()->openedFiles().isNull())
            opened = opener->snoop()->openedFiles()->dbId();
        QList<ImportSettings> settings;
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(-1)) {
            ImportSettings s;
            s.fromString(QString(job.data));
            settings << s;
            EXPECT_TRUE(job.tmp);
            EXPECT_EQ(job.db, DbManager::instance()->spec(db).guid);
        }
        runQueuedJobs();
        EXPECT_TRUE(spinUntil([&] { return alive.isNull(); })) << "the opener is released";
        return settings;
    }

    // The names of the masters of the versions that "Opened Files" shows.
    QStringList openedNames()
    {
        return namesIn(opened);
    }
    QStringList namesIn(const DbID& container)
    {
        QStringList names;
        BSqlQuery q(db, false);
        EXPECT_TRUE(q.exec(QStringLiteral("select mf.filename from Container c join Version v on v.id = c.childID "
                                          "join Master m on m.id = v.masterID join MasterFile mf on mf.id = m.id "
                                          "where c.id = %1 and c.remove = 0 order by mf.filename")
                               .arg(container.id)));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }
    int versions() { return scalar("select count(*) from Version").toInt(); }

    QString one, two;
    DbIndex savedTmp = 0;
    DbID opened;
    QStringList boxes;
    // Closes every message box as soon as it shows, keeping its text.
    QTimer closeBoxes;
};

TEST_F(FileOpener, ImagesOfTwoFoldersOneBoxTwoJobsAndTheOpenedFiles)
{
    QFile work(dir.path() + "/list.work");
    ASSERT_TRUE(work.open(QIODevice::WriteOnly));
    work.write(QStringLiteral("Queue\nCtrl+Q\n%1\n%2\n").arg(two + "/c.jpg", one + "/a.jpg").toUtf8());
    work.close();
    const QStringList paths = {one + "/a.jpg", two + "/c.xmp", one, one + "/b.tif", one + "/a.jpg",
                               dir.path() + "/list.work"};

    LogCapture log;
    const QList<ImportSettings> jobs = open(paths, false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("The file format or color mode of one or more images is not supported."));
    ASSERT_EQ(jobs.size(), 2);
    QMap<QString, QStringList> byFolder;
    for (const ImportSettings& s : jobs) {
        byFolder[s.importPath] = s.folderFilter;
        EXPECT_EQ(s.moveCopy, 2);
        EXPECT_FALSE(s.recurse);
        EXPECT_FALSE(s.renameOn);
        EXPECT_EQ(s.libraryUuid, DbManager::instance()->spec(db).guid.toString());
        EXPECT_NE(s.libraryID, 0u);
    }
    EXPECT_EQ(byFolder.value(one), (QStringList{"a.jpg", "b.tif"}));
    EXPECT_EQ(byFolder.value(two), (QStringList{"c.jpg"}));
    EXPECT_TRUE(opened.isValid());
    EXPECT_EQ(openedNames(), (QStringList{"a.jpg", "b.tif", "c.jpg"}));
    EXPECT_EQ(versions(), 3);

    // Again: the catalogue holds them unchanged, so nothing is imported or added twice.
    boxes.clear();
    EXPECT_TRUE(open({one + "/a.jpg", one + "/b.tif", two + "/c.jpg"}, false).isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(openedNames(), (QStringList{"a.jpg", "b.tif", "c.jpg"}));
    EXPECT_EQ(versions(), 3);

    // A sidecar deleted after cataloguing makes its file stale: imported again, nothing doubled.
    ASSERT_TRUE(QFile::remove(two + "/c.xmp"));
    LogCapture again;
    const QList<ImportSettings> stale = open({one + "/a.jpg", two + "/c.jpg"}, false);
    ASSERT_EQ(stale.size(), 1);
    EXPECT_EQ(stale[0].importPath, two);
    EXPECT_EQ(stale[0].folderFilter, QStringList{"c.jpg"});
    EXPECT_TRUE(again.lines().contains(QStringLiteral("File Opener found stale file  \"%1\"").arg(two + "/c.jpg")))
        << again.lines().join('\n').toStdString();
    EXPECT_EQ(openedNames(), (QStringList{"a.jpg", "b.tif", "c.jpg"}));

    // Replace empties "Opened Files" first.
    EXPECT_TRUE(open({one + "/b.tif"}, true).isEmpty());
    EXPECT_EQ(openedNames(), QStringList{"b.tif"});
}

// Waits that give up at once while the opener makes and loads its folders (the first two; the
// later ones last as usual): a wait that timed out is waited again, so the photograph is opened all the same.
TEST_F(FileOpener, AWaitThatTimesOutIsWaitedAgain)
{
    lmvtest::FirstBlocksTimeOut firstWaits(2);
    auto* opener = new CFileOpener({one + "/a.jpg"}, false);
    QPointer<CFileOpener> alive(opener);
    EXPECT_EQ(opener->error(), 0);
    if (opener->snoop() && !opener->snoop()->openedFiles().isNull())
        opened = opener->snoop()->openedFiles()->dbId();
    const QList<ImportJobTable::ImportJob> jobs = assets->importJobTable.jobs(-1);
    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); })) << "the opener is released";
    EXPECT_EQ(jobs.size(), 1);
    EXPECT_EQ(openedNames(), QStringList{"a.jpg"});
}

TEST_F(FileOpener, NamesWithWildcardsAreLiteralFilterItems)
{
    ASSERT_TRUE(writeJpeg(one + "/[x]*.jpg", "Acme", "Cam One", 1, "2021:06:01 10:00:00", 4));
    const QList<ImportSettings> jobs = open({one + "/[x]*.jpg"}, false);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(jobs[0].folderFilter, QStringList{"[[]x][*].jpg"});
    EXPECT_EQ(openedNames(), QStringList{"[x]*.jpg"}) << "only that file, not a.jpg";
}

TEST_F(FileOpener, NothingToOpen)
{
    // Only unsupported paths: one box, no container touched, released at once.
    const int containers = scalar("select count(*) from ContainerInfo").toInt();
    auto* opener = new CFileOpener({one, two + "/c.xmp", dir.path() + "/missing.dor"}, false);
    QPointer<CFileOpener> alive(opener);
    EXPECT_EQ(opener->snoop(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(scalar("select count(*) from ContainerInfo").toInt(), containers);

    // Only archives: no box, no container.
    boxes.clear();
    opener = new CFileOpener({dir.path() + "/x.kvzplug", dir.path() + "/y.kvzcam"}, false);
    alive = opener;
    EXPECT_EQ(opener->snoop(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(scalar("select count(*) from ContainerInfo").toInt(), containers);
}

// A photograph that arrives in a waited folder without being asked for (another import of the
// same folder runs first) is not put among the opened files: only the waited names are.
TEST_F(FileOpener, AFileImportedIntoAWaitedFolderButNotAskedForIsNotOpened)
{
    auto* opener = new CFileOpener({one + "/a.jpg"}, false);
    QPointer<CFileOpener> alive(opener);
    ASSERT_NE(opener->snoop(), nullptr);
    opened = opener->snoop()->openedFiles()->dbId();
    const QList<ImportJobTable::ImportJob> queued = assets->importJobTable.jobs(-1);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(opener->snoop()->waitingCount(), 1);

    ImportSettings other;
    other.fromString(QString(queued[0].data));
    other.folderFilter = QStringList{"b.tif"};
    const QUuid otherJob = newOwnJob(other);
    EXPECT_EQ(runJob(otherJob), 0);
    for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(-1))
        if (job.uid == otherJob)
            assets->importJobTable.removeJob(job);
    EXPECT_EQ(versions(), 1) << "b.tif is in the catalogue";
    EXPECT_FALSE(alive.isNull()) << "still waiting for a.jpg";

    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(openedNames(), QStringList{"a.jpg"});
}

TEST_F(FileOpener, AnOpenerIsReleasedWhenItsJobsEndedEvenIfAFileNeverArrived)
{
    // The job fails to import the file (it is gone when the job runs): it never arrives.
    auto* opener = new CFileOpener({one + "/a.jpg"}, false);
    QPointer<CFileOpener> alive(opener);
    ASSERT_EQ(opener->jobs().size(), 1);
    EXPECT_EQ(opener->snoop()->waitingCount(), 1);
    ASSERT_TRUE(QFile::remove(one + "/a.jpg"));
    spinFor(3 * CFileOpener::kJobPollMs);
    EXPECT_FALSE(alive.isNull()) << "kept while its job is queued";
    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); }));
}

// An opener done listening takes no file any more, from the moment it says so: a notice that comes
// before its deletion opens nothing. The file it waited for is imported all the same, not opened.
TEST_F(FileOpener, AnOpenerDoneListeningOpensNothingMore)
{
    auto* opener = new CFileOpener({one + "/a.jpg"}, false);
    QPointer<CFileOpener> alive(opener);
    ASSERT_NE(opener->snoop(), nullptr);
    EXPECT_TRUE(opener->snoop()->listening) << "its job is queued";
    opener->doneListening();
    ASSERT_FALSE(alive.isNull()) << "deleted later, not at once";
    EXPECT_FALSE(opener->snoop()->listening);
    EXPECT_EQ(opener->snoop()->waitingCount(), 1);
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); }));
    runQueuedJobs();
    EXPECT_EQ(versions(), 1);
    EXPECT_TRUE(openedNames().isEmpty());
}

TEST_F(FileOpener, DroppedFilesAndTheCommandLineAreOpened)
{
    QWidget target;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(one + "/a.jpg"), QUrl::fromLocalFile(one)});
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    DragDropUtils::ExternalFile::dropEvent(&drop);
    ASSERT_EQ(assets->importJobTable.jobs(-1).size(), 1);
    runQueuedJobs();
    ASSERT_TRUE(spinUntil([&] { return scalar("select count(*) from Version").toInt() == 1; }));
    EXPECT_TRUE(boxes.isEmpty()) << "a dropped folder is passed over";

    // The command line's files replace what "Opened Files" shows.
    ProgramArguments* saved = globals->programArguments;
    ProgramArguments arguments({QStringLiteral("prog"), two + "/c.jpg", QStringLiteral("-nuke")});
    globals->programArguments = &arguments;
    CFileOpener* opener = CFileOpener::openProgramArguments();
    globals->programArguments = saved;
    ASSERT_NE(opener, nullptr);
    QPointer<CFileOpener> alive(opener);
    opened = opener->snoop()->openedFiles()->dbId();
    EXPECT_EQ(openedNames(), QStringList()) << "emptied first";
    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(openedNames(), QStringList{"c.jpg"});
}

} // namespace

// A catalogued file whose version is no longer placed in its folder (its container row removed)
// has nothing to show: it is neither imported again nor given an empty row in "Opened Files".
TEST_F(FileOpener, AFileWhoseVersionLostItsPlaceIsNotAddedToTheOpenedFiles)
{
    open({one + "/a.jpg", one + "/b.tif"}, false);
    ASSERT_TRUE(opened.isValid());
    ASSERT_EQ(openedNames(), (QStringList{"a.jpg", "b.tif"}));
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("update Container set remove = 1 where hid = (select m.masterVersionHID "
                                          "from Master m join MasterFile mf on mf.id = m.id where mf.filename = "
                                          "'a.jpg')")));
        ASSERT_EQ(q.numRowsAffected(), 1);
    }
    EXPECT_TRUE(open({one + "/a.jpg", one + "/b.tif"}, true).isEmpty()) << "nothing imported again";
    EXPECT_EQ(openedNames(), QStringList{"b.tif"});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Container where id = %1 and remove = 0")
                         .arg(QString::number(opened.id)))
                  .toInt(),
              1);
    EXPECT_EQ(versions(), 2);
}

// "Opened Files" whose folder record names a parent the catalogue no longer holds cannot be loaded
// as it stands: the opener hangs it under the catalogue's top again and opens the photograph into
// it, rather than going on with a folder that never loaded.
TEST_F(FileOpener, OpenedFilesWhoseParentHasGoneAreHungUnderTheTopAgain)
{
    PathTableItem folder;
    ASSERT_TRUE(assets->pathTable.addItems(folder, db, CFileOpener::openedFilesPath()));
    ContainerItem record;
    record.pathID = folder.id;
    record.parentID = DbID(db, 4242); // no row of any kind
    ASSERT_TRUE(assets->containerInfoTable.addItem(record, IDTable::Container, db));
    ASSERT_EQ(assets->idTable.getIDType(record.parentID), IDTable::None);

    auto* opener = new CFileOpener({one + "/a.jpg"}, false);
    QPointer<CFileOpener> alive(opener);
    EXPECT_EQ(opener->error(), 0);
    ASSERT_NE(opener->snoop(), nullptr);
    AssetPtr<ContainerAsset> shown = opener->snoop()->openedFiles();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown->valid()) << "a folder that never loaded";
    {
        QMutexLocker lock(shown->dataLock());
        ASSERT_FALSE(shown->parent.isNull());
        EXPECT_EQ(shown->parent->dbId(), DbID(db, 1)) << "under the catalogue's top";
    }
    opened = shown->dbId();
    EXPECT_EQ(opened, record.id) << "its own record, not a second one";
    runQueuedJobs();
    EXPECT_TRUE(spinUntil([&] { return alive.isNull(); })) << "the opener is released";
    EXPECT_EQ(openedNames(), QStringList{"a.jpg"});
}
