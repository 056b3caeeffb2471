// Browsing folders of real photographs through the temporary catalogue: the mirrored folders and
// their links, the in-place job put first that fills the grid, the same folder again, a running
// job cancelled by the next folder, refresh, the view switch, relative names, and the window's
// hooks for the shutdown wait and for showing a container.
#include "FolderBrowseFixture.h"

#include "Catalogue/ContainerInfoTable.h"
#include "UI/Organize/FolderMirror.h"
#include "UI/Trees/DirectoryView.h"

#include <QMutexLocker>

namespace {

TEST_F(FolderBrowse, AFolderIsMirroredLinkedAndImportedInPlaceIntoTheGrid)
{
    ImportManager* manager = startedImportManager();
    ASSERT_TRUE(FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), QStringLiteral("__CATALOG_ROOT__/assets"), true,
                                                    db, false));
    const DbID assetsReference = containerRow(QStringLiteral("__CATALOG_ROOT__/assets")).reference;
    ASSERT_NE(assetsReference.id, 1u);
    window->setBrowseDir(trip, true);

    EXPECT_EQ(window->m_browseDir, trip);
    const ImportJobTable::ImportJob job = window->m_importJob;
    ASSERT_FALSE(job.uid.isNull());
    EXPECT_EQ(job.state, 0);
    EXPECT_TRUE(job.tmp);
    EXPECT_EQ(job.db, DbManager::instance()->spec(db).guid);
    EXPECT_EQ(manager->topJob(), job.uid);

    const ContainerItem folder = containerRow(placeOf(trip));
    ASSERT_TRUE(folder.id.isValid());
    const ImportSettings s = settingsOf(job);
    EXPECT_EQ(s.moveCopy, 2);
    EXPECT_EQ(s.libraryID, folder.id.id);
    EXPECT_EQ(s.libraryUuid, DbManager::instance()->spec(db).guid.toString());
    EXPECT_EQ(s.organize, 0);
    EXPECT_FALSE(s.recurse);
    EXPECT_FALSE(s.renameOn);
    EXPECT_EQ(s.importPath, trip);

    // The grid shows the folder's container at once, with stacking off.
    ASSERT_FALSE(window->m_thumbView->m_container.isNull());
    EXPECT_EQ(window->m_thumbView->m_container->initialContainer, folder.id);
    EXPECT_EQ(browsefixture::stackingSwitches(), QList<bool>{false});

    // The folder and each ancestor below "/" refer to the real folder they mirror.
    QString real = trip;
    QString mirrored = placeOf(trip);
    while (real != QLatin1String("/")) {
        SCOPED_TRACE(real.toStdString());
        AssetPtr<PathAsset> realPath = pathAsset(real);
        ASSERT_FALSE(realPath.isNull());
        EXPECT_EQ(containerRow(mirrored).reference, realPath->dbId());
        real = QFileInfo(real).path();
        mirrored = QFileInfo(mirrored).path();
    }
    // The catalogue's own "assets" folder was linked to nothing (0, not the unlinked 1): the walk
    // stops there and leaves it so.
    EXPECT_EQ(mirrored, QStringLiteral("__CATALOG_ROOT__/assets"));
    EXPECT_EQ(containerRow(mirrored).reference.id, assetsReference.id);
    EXPECT_FALSE(scalar(QStringLiteral("select viewed from ContainerInfo where id = %1").arg(folder.id.id))
                     .toString()
                     .isEmpty());

    // The in-place import fills the grid with the three photographs; the subfolder stays out.
    EXPECT_TRUE(spinUntil([&] { return window->m_thumbView->count() == 3; }))
        << window->m_thumbView->count();
    EXPECT_TRUE(spinUntil([&] { return manager->runningJobs().isEmpty() && jobCount() == 0; }));
    EXPECT_EQ(window->m_thumbView->count(), 3);
    EXPECT_TRUE(QFile::exists(trip + "/rocket.jpg")) << "in place: the photographs stay";
}

TEST_F(FolderBrowse, TheSameFolderAgainOnlySwitchesTheView)
{
    browse(trip);
    const QUuid first = window->m_importJob.uid;
    const int jobs = jobCount();
    AssetPtr<NContainerAsset> shown = window->m_thumbView->m_container;
    window->m_viewMode = 0;

    browse(trip, true);
    EXPECT_EQ(window->m_viewMode, 1);
    EXPECT_EQ(window->m_importJob.uid, first);
    EXPECT_EQ(jobCount(), jobs);
    EXPECT_EQ(window->m_thumbView->m_container.asset(), shown.asset());
}

// Browsed again, the folder's row has its viewed time stamped; its ancestors' rows do not.
TEST_F(FolderBrowse, BrowsingStampsTheViewedTimeOfTheFolderOnly)
{
    browse(trip);
    browse(other);
    const QString old = QStringLiteral("2000-01-01 00:00:00.000");
    const DbID folder = containerRow(placeOf(trip)).id;
    const DbID parent = containerRow(QFileInfo(placeOf(trip)).path()).id;
    ASSERT_TRUE(folder.isValid() && parent.isValid());
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(QStringLiteral("update ContainerInfo set viewed = '%1'").arg(old)));
    }
    const QString before = ContainerInfoTable::now();
    browse(trip);
    auto viewed = [&](const DbID& id) {
        return scalar(QStringLiteral("select viewed from ContainerInfo where id = %1").arg(id.id)).toString();
    };
    EXPECT_GE(viewed(folder), before);
    EXPECT_LE(viewed(folder), ContainerInfoTable::now());
    EXPECT_EQ(viewed(parent), old);
}

TEST_F(FolderBrowse, RefreshMakesANewJobForTheSameFolder)
{
    browse(trip);
    const QUuid first = window->m_importJob.uid;
    refresh();
    EXPECT_EQ(window->m_browseDir, trip);
    EXPECT_FALSE(window->m_importJob.uid.isNull());
    EXPECT_NE(window->m_importJob.uid, first);
    EXPECT_EQ(settingsOf(window->m_importJob).importPath, trip);
    EXPECT_EQ(ImportManager::instance()->topJob(), window->m_importJob.uid);

    // Nothing browsed: nothing to refresh.
    UberWindow bare(UberWindow::Bare);
    bare.refresh();
    EXPECT_TRUE(bare.m_importJob.uid.isNull());
}

TEST_F(FolderBrowse, AnotherFolderCancelsTheRunningJobAndGoesFirst)
{
    ImportManager* manager = startedImportManager();
    window->setBrowseDir(trip, false);
    const QUuid first = window->m_importJob.uid;
    AssetPtr<ContainerAsset> tripFolder(
        assets->getAsset(DbID(db, settingsOf(window->m_importJob).libraryID), "", false));
    ASSERT_FALSE(tripFolder.isNull());
    {
        // Held, the folder keeps its importer short of placing a file until the cancel came.
        QMutexLocker hold(tripFolder->dataLock());
        manager->doJobAdded();
        ASSERT_TRUE(manager->runningJobs().contains(first));
        window->setBrowseDir(other, false);
    }
    const QUuid second = window->m_importJob.uid;
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second, first);
    EXPECT_EQ(manager->topJob(), second);
    EXPECT_EQ(window->m_browseDir, other);

    EXPECT_TRUE(spinUntil([&] { return window->m_thumbView->count() == 2; })) << window->m_thumbView->count();
    EXPECT_TRUE(spinUntil([&] { return manager->runningJobs().isEmpty() && jobCount() == 0; }));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Container where id = %1 and type = 2 and remove = 0")
                         .arg(tripFolder->dbId().id))
                  .toInt(),
              0)
        << "the cancelled job placed nothing";
}

// The window's wait for a new folder's container gave up while a run of it still goes (made here a
// fresh container whose run cannot read the row until the window waits again): the window waits
// until it is valid and files the folder's own container; a run that ends without making it valid
// files no job at all. Either way nothing is filed into container 0.
TEST_F(FolderBrowse, AContainerStillBeingMadeIsWaitedForUntilValidOrNotUsed)
{
    struct Case {
        const char* name;
        bool rowExists; // the fresh run finds the folder's row
    };
    const Case cases[] = {{"the run goes on and makes it valid", true},
                          {"the run ends without making it valid", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.rowExists ? other : trip + "/day2";
        browse(trip);
        AssetPtr<ContainerAsset> fresh;
        bool locked = false;
        int waitsAgain = 0;
        FolderMirror::s_settleHook = [&](AssetPtr<ContainerAsset>& made, bool again) {
            if (again) {
                ++waitsAgain;
                if (locked) {
                    fresh->dataLock()->unlock();
                    locked = false;
                }
                return;
            }
            DbID pathId;
            {
                QMutexLocker lock(made->dataLock());
                pathId = made->item.pathID;
            }
            ASSERT_TRUE(pathId.isValid());
            // A row that is not there (a path id past the last one) ends the run with "not found".
            const DbID from = c.rowExists ? pathId : DbID(pathId.db, pathId.id + 100000);
            fresh = AssetPtr<ContainerAsset>(new ContainerAsset(BString(), AssetPtr<ContainerAsset>(), from));
            fresh->dataLock()->lock();
            locked = true;
            TMMangler::instance()->run(fresh.get(), true);
            made = fresh;
        };
        window->setBrowseDir(folder, false);
        FolderMirror::s_settleHook = nullptr;
        if (locked)
            fresh->dataLock()->unlock();
        EXPECT_GE(waitsAgain, 1) << "the wait that gave up was not waited again";
        for (const ImportJobTable::ImportJob& job : assets->importJobTable.jobs(-1)) {
            const ImportSettings s = settingsOf(job);
            SCOPED_TRACE(s.importPath.toStdString());
            EXPECT_NE(s.libraryID, 0u);
        }
        if (c.rowExists) {
            ASSERT_FALSE(window->m_importJob.uid.isNull());
            const ContainerItem row = containerRow(placeOf(folder));
            ASSERT_TRUE(row.id.isValid());
            EXPECT_EQ(settingsOf(window->m_importJob).libraryID, row.id.id);
            EXPECT_EQ(settingsOf(window->m_importJob).importPath, folder);
        } else {
            EXPECT_TRUE(window->m_importJob.uid.isNull()) << "a job was filed for a container that never became valid";
        }
        waitForBackgroundWork();
        fresh.reset();
    }
}

// Refresh straight after browsing, before the import manager saw the first job: both in-place
// jobs of the one folder end and the grid holds each photograph once.
TEST_F(FolderBrowse, ARefreshBeforeTheFirstJobRanEndsBothJobs)
{
    ImportManager* manager = startedImportManager();
    window->setBrowseDir(trip, false);
    const QUuid first = window->m_importJob.uid;
    window->refresh();
    ASSERT_NE(window->m_importJob.uid, first);
    EXPECT_TRUE(spinUntil([&] { return manager->runningJobs().isEmpty() && jobCount() == 0; }))
        << manager->runningJobs().size() << " running, " << jobCount() << " filed";
    EXPECT_TRUE(spinUntil([&] { return window->m_thumbView->count() == 3; })) << window->m_thumbView->count();
}

TEST_F(FolderBrowse, TheViewEndsAStripOfItsOrientation)
{
    struct Case {
        int before;
        bool switchView;
        int after;
    };
    const Case cases[] = {{-1, true, 1}, {0, true, 1}, {1, true, 1}, {2, true, 1}, {3, true, 1}, {4, true, 1},
                          {5, true, 5},  {6, true, 5}, {7, true, 5}, {6, false, 6}, {0, false, 0}};
    browse(trip);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        window->m_viewMode = c.before;
        browse(trip, c.switchView);
        EXPECT_EQ(window->m_viewMode, c.after);
    }
    // Also when a new folder is browsed.
    window->m_viewMode = 7;
    browse(other, true);
    EXPECT_EQ(window->m_viewMode, 5);
}

TEST_F(FolderBrowse, ARelativeNameIsKeptAndResolvedAgainstTheWorkingFolder)
{
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    browse(QStringLiteral("trip"));
    QDir::setCurrent(saved);

    EXPECT_EQ(window->m_browseDir, QStringLiteral("trip"));
    const ImportSettings s = settingsOf(window->m_importJob);
    EXPECT_EQ(s.importPath, trip);
    const ContainerItem folder = containerRow(placeOf(trip));
    ASSERT_TRUE(folder.id.isValid());
    EXPECT_EQ(s.libraryID, folder.id.id);
    EXPECT_EQ(folder.reference, pathAsset(trip)->dbId());
}

TEST_F(FolderBrowse, TheShutdownWaitCancelsTheWindowsJob)
{
    browse(trip);
    ASSERT_FALSE(window->m_importJob.uid.isNull());
    QWidget other;
    GlobalsServices::cancelTopWindowImport(&other);
    EXPECT_FALSE(window->m_importJob.uid.isNull());
    GlobalsServices::cancelTopWindowImport(window.get());
    EXPECT_TRUE(window->m_importJob.uid.isNull());
    EXPECT_EQ(window->m_importJob.state, 0);
    EXPECT_FALSE(window->m_importJob.tmp);
    EXPECT_TRUE(window->m_importJob.db.isNull());
    EXPECT_TRUE(window->m_importJob.data.isEmpty());
    // The folder stays browsed.
    EXPECT_EQ(window->m_browseDir, trip);
}

class RecordingFolderTree : public DirectoryView
{
public:
    void clearSelection() override { ++cleared; }
    int cleared = 0;
};

TEST_F(FolderBrowse, AShownContainerReplacesTheGridsUnlessItIsShownAlready)
{
    browse(trip);
    const DbID tripFolder = window->m_thumbView->m_container->initialContainer;
    browse(other);
    auto* tree = new RecordingFolderTree;
    window->m_folderView = tree;
    browsefixture::stackingSwitches().clear();

    GlobalsServices::showContainer(tripFolder);
    EXPECT_EQ(tree->cleared, 1);
    ASSERT_FALSE(window->m_thumbView->m_container.isNull());
    EXPECT_EQ(window->m_thumbView->m_container->initialContainer, tripFolder);
    EXPECT_EQ(browsefixture::stackingSwitches(), QList<bool>{false});

    const Asset* shown = window->m_thumbView->m_container.asset();
    GlobalsServices::showContainer(tripFolder);
    EXPECT_EQ(tree->cleared, 2);
    EXPECT_EQ(window->m_thumbView->m_container.asset(), shown);
    EXPECT_EQ(browsefixture::stackingSwitches().size(), 1);

    // Without a grid only the folder tree lets go.
    ThumbView* grid = window->m_thumbView;
    window->m_thumbView = nullptr;
    GlobalsServices::showContainer(tripFolder);
    EXPECT_EQ(tree->cleared, 3);
    window->m_thumbView = grid;
    window->m_folderView = nullptr;
    delete tree;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
