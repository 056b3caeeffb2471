// Folders made through the file utilities become folder containers of the catalogue.
#include "CatalogueFixture.h"
#include "../../../testsupport/TestWaitLimit.h"

#include "DbManager/Database.h"

#include "Tasks/TMMangler.h"
#include "Utilities/FileUtilities.h"
#include "../../../testsupport/FirstBlocksTimeOut.h"
#include "../../../testsupport/Unprivileged.h"

#include <QDir>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST_F(Catalogue, FoldersCreatedInsideTheCatalogueAreRegistered)
{
    const QString home = DbManager::instance()->spec(db).url;
    EXPECT_EQ(FileUtilitiesServices::catalogueFolder(db), home);
    EXPECT_TRUE(FileUtilitiesServices::catalogueFolder(0).isEmpty());

    EXPECT_TRUE(DBmkdirRecursive(home, false, db));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo")).toInt(), 0);

    ASSERT_TRUE(DBmkdirRecursive(home + QStringLiteral("/one/it's two"), false, db));
    EXPECT_TRUE(QDir(home + QStringLiteral("/one/it's two")).exists());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo")).toInt(), 2);

    PathTableItem oneNode, twoNode;
    ASSERT_TRUE(assets->pathTable.doesPathExist(oneNode, db, BString("__CATALOG_ROOT__//one")));
    ASSERT_TRUE(assets->pathTable.doesPathExist(twoNode, db, BString("__CATALOG_ROOT__//one/it's two")));
    ContainerItem one, two;
    one.pathID = oneNode.id;
    two.pathID = twoNode.id;
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(one, db));
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(two, db));
    EXPECT_EQ(two.parentID, one.id);
    ASSERT_TRUE(assets->containerTable.getItem(one));
    ASSERT_EQ(one.childMap.size(), 1);
    EXPECT_EQ(one.childMap.first().childID, two.id);
    EXPECT_EQ(two.hid, one.childMap.firstKey());

    // Asking again registers nothing new.
    ASSERT_TRUE(DBcheckAndCreate(home + QStringLiteral("/one/it's two"), db));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo")).toInt(), 2);
}

// A folder whose rows the catalogue refuses is not made and not said made: neither a refused
// commit nor any one refused write (the container's id among them) leaves a row, a container
// without an id, or a folder on disk. Once nothing is refused the same folder is made.
TEST_F(Catalogue, AFolderWhoseRowsAreRefusedIsNeitherMadeNorSaidMade)
{
    const QString home = DbManager::instance()->spec(db).url;
    const QString leaf = home + QStringLiteral("/refused");
    Database* handle = DbManager::instance()->connection(db)->database();
    ASSERT_NE(handle, nullptr);
    auto rows = [&] {
        return scalar(QStringLiteral("select (select count(*) from Paths) || ' paths, ' || "
                                     "(select count(*) from ContainerInfo) || ' containers, ' || "
                                     "(select count(*) from ID) || ' ids, ' || "
                                     "(select count(*) from ContainerInfo where id is null or id = 0) || ' without an id'"))
            .toString()
            .toStdString();
    };
    const std::string before = rows();

    Database::failCommitsAfter(0);
    const bool committed = DBmkdirRecursive(leaf, false, db);
    Database::failCommitsAfter(-1);
    EXPECT_FALSE(committed) << "the commit was refused";
    EXPECT_FALSE(QFileInfo::exists(leaf)) << "made on disk after a refused commit";
    EXPECT_EQ(rows(), before) << "after the refused commit";

    int writes = 0;
    for (;; ++writes) {
        handle->refuseWriteAfter(writes);
        const bool made = DBmkdirRecursive(leaf, false, db);
        const bool refused = handle->writeRefused();
        handle->refuseWriteAfter(-1);
        if (!refused) {
            EXPECT_TRUE(made) << "nothing refused";
            break;
        }
        EXPECT_FALSE(made) << "write " << writes << " refused";
        EXPECT_FALSE(QFileInfo::exists(leaf)) << "made on disk after write " << writes << " was refused";
        EXPECT_EQ(rows(), before) << "after write " << writes << " was refused";
        if (made)
            break;
    }
    EXPECT_GE(writes, 3) << "the folder's path, its id and its container are written";
    EXPECT_TRUE(QFileInfo(leaf).isDir());
    PathTableItem node;
    ASSERT_TRUE(assets->pathTable.doesPathExist(node, db, BString("__CATALOG_ROOT__//refused")));
    ContainerItem made;
    made.pathID = node.id;
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(made, db));
    EXPECT_TRUE(made.id.isValid());
    EXPECT_EQ(assets->idTable.getIDType(made.id), IDTable::Container);
}

// A folder named with a dot keeps its whole name in the catalogue: a month is no extension.
TEST_F(Catalogue, AFolderNamedWithADotKeepsItsWholeName)
{
    const QString home = DbManager::instance()->spec(db).url;
    ASSERT_TRUE(DBmkdirRecursive(home + QStringLiteral("/trip/2026.12"), false, db));
    PathTableItem tripNode;
    ASSERT_TRUE(assets->pathTable.doesPathExist(tripNode, db, BString("__CATALOG_ROOT__//trip")));
    ContainerItem trip;
    trip.pathID = tripNode.id;
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(trip, db));
    ASSERT_TRUE(assets->containerTable.getItem(trip));
    ASSERT_EQ(trip.childMap.size(), 1);
    EXPECT_EQ(QString(trip.childMap.first().name), QStringLiteral("2026.12"));
}

// ---------------------------------------------------------------- import's folder creation

#include "Asset/AssetHub.h"
#include "Asset/ContainerAsset.h"
#include "Asset/FolderImportAsset.h"

#include "../../Asset/tests/TestAssets.h"

#include <unistd.h>

namespace {

class ImportFolders : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        AssetHub::instance();
        root = dir.path() + QStringLiteral("/disk");
    }
    bool make(const QString& path, bool reference = true)
    {
        return FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), path, false, db, reference);
    }
    int count(const char* table) { return scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(); }
    // The live container of a stored path, read from the catalogue.
    ContainerItem containerOf(const QString& stored)
    {
        PathTableItem node;
        ContainerItem c;
        if (!assets->pathTable.doesPathExist(node, db, BString(stored)))
            return c;
        c.pathID = node.id;
        assets->containerInfoTable.getForLibPath(c, db);
        assets->containerTable.getItem(c);
        return c;
    }

    QString root;
};

TEST_F(ImportFolders, AbsolutePathGetsRowsContainersAndFolders)
{
    const QString leaf = root + QStringLiteral("/a, b/[c]");
    ASSERT_TRUE(make(leaf));
    EXPECT_TRUE(QFileInfo(leaf).isDir());

    // Every level is a container listed in the container of the level above; the empty first
    // level is the catalogue's root record.
    ContainerItem top;
    top.pathID = DbID(db, 1);
    ASSERT_TRUE(assets->containerInfoTable.getForLibPath(top, db));
    QString stored;
    ContainerItem above = top;
    for (const QString& part : leaf.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        stored += QLatin1Char('/') + part;
        const ContainerItem c = containerOf(stored);
        ASSERT_TRUE(c.id.isValid()) << stored.toStdString();
        EXPECT_EQ(c.parentID, above.id) << stored.toStdString();
        EXPECT_EQ(c.reference, DbID(db, 1)) << stored.toStdString();
        ContainerItem listing = above;
        ASSERT_TRUE(assets->containerTable.getItem(listing));
        bool listed = false;
        for (const ContainerChildItem& child : listing.childMap)
            listed = listed || (child.childID == c.id && child.type == 4 && child.hid == c.hid);
        EXPECT_TRUE(listed) << stored.toStdString();
        above = c;
    }
    EXPECT_EQ(QString(assets->pathTable.getNameRecursive(above.pathID)), leaf);
}

TEST_F(ImportFolders, PresentOnDiskOnlyInCatalogueOnlyAndBoth)
{
    const QString onDisk = root + QStringLiteral("/disk only/x");
    ASSERT_TRUE(QDir().mkpath(onDisk));
    ASSERT_TRUE(make(onDisk));
    EXPECT_TRUE(containerOf(onDisk).id.isValid()) << "rows made for a folder that was on disk";

    // All present: nothing changes.
    const int paths = count("Paths"), infos = count("ContainerInfo"), rows = count("Container");
    ASSERT_TRUE(make(onDisk));
    EXPECT_EQ(count("Paths"), paths);
    EXPECT_EQ(count("ContainerInfo"), infos);
    EXPECT_EQ(count("Container"), rows);

    // In the catalogue only: the folder comes back on disk.
    ASSERT_TRUE(QDir(onDisk).removeRecursively());
    ASSERT_TRUE(make(onDisk));
    EXPECT_TRUE(QFileInfo(onDisk).isDir());
    EXPECT_EQ(count("ContainerInfo"), infos);
}

TEST_F(ImportFolders, FoldersBelowTheCatalogueUseTheRootMarker)
{
    ASSERT_TRUE(make(QStringLiteral("__CATALOG_ROOT__/assets/trip"), false));
    EXPECT_TRUE(QFileInfo(DbManager::instance()->spec(db).url + QStringLiteral("/assets/trip")).isDir());
    const ContainerItem trip = containerOf(QStringLiteral("__CATALOG_ROOT__/assets/trip"));
    ASSERT_TRUE(trip.id.isValid());
    EXPECT_EQ(trip.reference, DbID(db, 0)) << "the reference flag off";
    EXPECT_EQ(trip.parentID, containerOf(QStringLiteral("__CATALOG_ROOT__/assets")).id);
}

TEST_F(ImportFolders, FolderThatCannotBeMadeFailsAndKeepsTheRowsOfThatLevel)
{
    // Run as a user whom a folder's mode binds: as root, the whole test runs again as nobody.
    switch (testsupport::rerunUnprivileged()) {
    case testsupport::Rerun::NotNeeded:
        break;
    case testsupport::Rerun::Unavailable:
        GTEST_SKIP() << "no unprivileged user to run as";
    default:
        return;
    }
    // A file where the parent folder should be stops even a privileged process.
    ASSERT_TRUE(QDir().mkpath(root));
    QFile blocker(root + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString wanted = blocker.fileName() + QStringLiteral("/inside");
    EXPECT_FALSE(make(wanted));
    EXPECT_TRUE(containerOf(blocker.fileName()).id.isValid()) << "the level's records stay";
    EXPECT_FALSE(containerOf(wanted).id.isValid()) << "no level after the failure";

    const QString locked = root + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(make(locked + QStringLiteral("/inside")));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(QFileInfo(locked + QStringLiteral("/inside")).exists());
    EXPECT_TRUE(containerOf(locked + QStringLiteral("/inside")).id.isValid());
}

// A wait that gives up before a container has loaded says nothing of the container: its run goes
// on, and the walk waits for it again rather than restarting its load or giving up. The first two
// waits give up at once, the later ones last as usual.
TEST_F(ImportFolders, AWaitThatTimesOutIsWaitedAgain)
{
    lmvtest::FirstBlocksTimeOut firstWaits(2);
    const QString leaf = root + QStringLiteral("/slow/a/b");
    const bool made = make(leaf);
    ASSERT_TRUE(made);
    EXPECT_TRUE(QFileInfo(leaf).isDir());
    QString stored = root;
    ContainerItem above = containerOf(root);
    ASSERT_TRUE(above.id.isValid());
    for (const char* part : {"slow", "a", "b"}) {
        stored += QLatin1Char('/') + QLatin1String(part);
        const ContainerItem c = containerOf(stored);
        ASSERT_TRUE(c.id.isValid()) << stored.toStdString();
        EXPECT_EQ(c.parentID, above.id) << stored.toStdString();
        above = c;
    }
}

// Walks that make the same new folders on disk at once (files of one new folder imported
// together) while a browser looks at them: each walk waits on containers that another walk or a
// look has queued to run again, and a container that such a run has not loaded yet must not pass
// for one found. Every walk gets its folders, on disk and in the catalogue, the leaf's container
// loaded as the walk returns, with one container per level listed once under the level above.
// Each round's folders are new.
TEST_F(ImportFolders, WalksMakingTheSameNewFoldersAtOnceAllGetThem)
{
    const int walks = 6, lookers = 3, rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QStringList levels{root + QStringLiteral("/together %1").arg(round)};
        levels << levels.first() + QStringLiteral("/a") << levels.first() + QStringLiteral("/a/b");
        const QString leaf = levels.last();
        std::atomic<int> ready{0}, made{0}, loaded{0}, done{0};
        std::vector<std::thread> pool;
        auto start = [&] {
            ++ready;
            while (ready.load() < walks + lookers)
                std::this_thread::yield();
        };
        for (int i = 0; i < walks; ++i)
            pool.emplace_back([&, i] {
                start();
                // Spread over about one container's run: some first waits come while others
                // are woken from the run before.
                std::this_thread::sleep_for(std::chrono::microseconds(250 * i));
                const bool ok = make(leaf);
                PathTableItem node;
                if (ok && assets->pathTable.doesPathExist(node, db, BString(leaf))) {
                    AssetPtr<ContainerAsset> c(assets->ioAssetManager()->getAsset(BString(), "container", node.id));
                    loaded += !c.isNull() && c->valid() ? 1 : 0;
                }
                made += ok ? 1 : 0;
                ++done;
            });
        for (int i = 0; i < lookers; ++i)
            pool.emplace_back([&, i] {
                start();
                for (int k = i; done.load() < walks; ++k) {
                    PathTableItem node;
                    if (!assets->pathTable.doesPathExist(node, db, BString(levels[k % levels.size()])))
                        continue;
                    AssetPtr<ContainerAsset> c(assets->ioAssetManager()->getAsset(BString(), "container", node.id));
                    AutoUser held;
                    if (!c.isNull())
                        c->waitBlock(held);
                }
            });
        for (std::thread& t : pool)
            t.join();
        EXPECT_EQ(made.load(), walks);
        EXPECT_EQ(loaded.load(), walks) << "a walk said made before its folder's container was loaded";
        EXPECT_TRUE(QFileInfo(leaf).isDir());

        ContainerItem above = containerOf(root);
        ASSERT_TRUE(above.id.isValid());
        for (const QString& stored : qAsConst(levels)) {
            PathTableItem node;
            ASSERT_TRUE(assets->pathTable.doesPathExist(node, db, BString(stored))) << stored.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from ContainerInfo where pathID = %1")
                                 .arg(QString::number(node.id.id)))
                          .toInt(),
                      1)
                << stored.toStdString();
            const ContainerItem c = containerOf(stored);
            ASSERT_TRUE(c.id.isValid()) << stored.toStdString();
            EXPECT_EQ(c.parentID, above.id) << stored.toStdString();
            int listed = 0;
            for (const ContainerChildItem& child : above.childMap)
                listed += child.childID == c.id ? 1 : 0;
            EXPECT_EQ(listed, 1) << stored.toStdString();
            above = c;
        }
    }
}

} // namespace

// ---------------------------------------------------------------- rows kept for another process

#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"

#include <QProcess>

namespace {
const char* const kChildFolder = "LMV_FOLDERS_CHILD_FOLDER";

// What the child writes: a folder made by the import's folder creation, a path made through
// the path allocator, and two children of the folder's container.
void writeFolders(DbIndex db, const QString& disk)
{
    ASSERT_TRUE(FolderImportAsset::DBmkdirRecursive(BaseAssetPtr(), disk + QStringLiteral("/it's/Größe"), false,
                                                    db, true));
    auto* paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
    ASSERT_NE(paths, nullptr);
    AssetPtr<PathAsset> extra(AssetRef(paths->findAsset(BString("/extra/a,b"), db)));
    ASSERT_FALSE(extra.isNull());

    PathTableItem node;
    ASSERT_TRUE(AssetManager::instance()->pathTable.doesPathExist(node, db, BString(disk + "/it's/Größe")));
    AssetPtr<ContainerAsset> folder(
        AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", node.id));
    ASSERT_FALSE(folder.isNull());
    AutoUser user;
    ASSERT_EQ(folder->waitBlock(user), 0);
    QList<ContainerChildItem> kids;
    for (quint64 row : {5001u, 5002u}) {
        ContainerChildItem child;
        child.childID = DbID(db, row);
        child.type = 2;
        kids << child;
    }
    ASSERT_TRUE(folder->addChildren(kids, false, false));
}
} // namespace

TEST(FoldersChild, Run)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    testApp();
    ensureResources();
    AssetHub::instance();
    const DbIndex db = registerTestCatalogue(folder + QStringLiteral("/cat"));
    ASSERT_NE(db, 0u);
    writeFolders(db, folder + QStringLiteral("/disk"));
    DbManager::instance()->unlockAllCatalogs(); // a process that ends well releases its lock
}

TEST_F(ImportFolders, RowsWrittenInOneProcessLoadInAnother)
{
    const QString folder = dir.path() + QStringLiteral("/other");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildFolder), folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FoldersChild.Run")});
    ASSERT_TRUE(child.waitForFinished(int(lmvtest::kWaitLimitMs)));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    const DbIndex other = registerTestCatalogue(folder + QStringLiteral("/cat"), false);
    ASSERT_NE(other, 0u);
    const QString leaf = folder + QStringLiteral("/disk/it's/Größe");
    EXPECT_TRUE(QFileInfo(leaf).isDir());
    PathTableItem node;
    ASSERT_TRUE(assets->pathTable.doesPathExist(node, other, BString(leaf)));
    PathTableItem extra;
    EXPECT_TRUE(assets->pathTable.doesPathExist(extra, other, BString("/extra/a,b")));

    // The folder's container loads again by its folder, with its two children and its parent.
    AssetPtr<ContainerAsset> loaded(new ContainerAsset(BString(), AssetPtr<ContainerAsset>(), node.id));
    AutoUser user;
    ASSERT_EQ(loaded->waitBlock(user), 0);
    EXPECT_EQ(loaded->item.children().size(), 2);
    EXPECT_EQ(QString(loaded->pathName()), leaf);
    ASSERT_FALSE(loaded->parent.isNull());
    ASSERT_EQ(loaded->parent->waitBlock(user), 0);
    EXPECT_EQ(QString(loaded->parent->pathName()), folder + QStringLiteral("/disk/it's"));
}

// A folder whose record names a parent the catalogue no longer holds cannot load as it stands: the
// walk hangs it under the level above again, loads it, and makes the levels below inside it.
TEST_F(ImportFolders, AFolderWhoseParentRecordHasGoneIsHungUnderTheLevelAbove)
{
    const QString damaged = root + QStringLiteral("/kept");
    PathTableItem node;
    ASSERT_TRUE(assets->pathTable.addItems(node, db, BString(damaged)));
    ContainerItem record;
    record.pathID = node.id;
    record.parentID = DbID(db, 4242); // no row of any kind
    ASSERT_TRUE(assets->containerInfoTable.addItem(record, IDTable::Container, db));
    ASSERT_EQ(assets->idTable.getIDType(record.parentID), IDTable::None);

    ASSERT_TRUE(make(damaged + QStringLiteral("/below")));
    EXPECT_TRUE(QFileInfo(damaged + QStringLiteral("/below")).isDir());
    const ContainerItem below = containerOf(damaged + QStringLiteral("/below"));
    ASSERT_TRUE(below.id.isValid());
    EXPECT_EQ(below.parentID, record.id) << "inside the folder's own record, not a second one";

    AssetPtr<ContainerAsset> kept(AssetManager::instance()->ioAssetManager()->getAsset(BString(), "container", node.id));
    ASSERT_FALSE(kept.isNull());
    AutoUser user;
    EXPECT_EQ(kept->waitBlock(user), 0);
    EXPECT_TRUE(kept->valid());
    ASSERT_FALSE(kept->parent.isNull());
    EXPECT_EQ(QString(kept->parent->pathName()), root);
}
