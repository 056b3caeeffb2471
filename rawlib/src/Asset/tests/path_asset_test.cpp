/*
 * Tests a folder tree in which each path component is one asset and one row of Paths, linked to
 * its parent by id. The tests request paths from the allocator by text or by id and compare raw
 * pointers, because equal paths must give the same asset. The allocator finds assets through a
 * name index, keyed by parent id and name, and through an id index; the later tests change one and
 * check its effect on lookups. Row counts read from the catalogue show what was really written.
 */
#include "Asset/MemoryManager.h"
#include "Asset/PathAsset.h"
#include "TestAssets.h"

#include "../../Catalogue/tests/CatalogueFixture.h"

#include <QFuture>
#include <QSet>
#include <QtConcurrent>

#include <thread>
#include <vector>

namespace {

class PathAssets : public Catalogue
{
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
        // The cast gives null both for a missing allocator and for one of another type, and the
        // assertion then stops the test before its body uses the pointer.
        paths = dynamic_cast<PathAllocator*>(MemoryManager::instance()->getAllocatorByName(QStringLiteral("Path")));
        ASSERT_NE(paths, nullptr);
    }
    AssetPtr<PathAsset> path(const QString& text)
    {
        return AssetPtr<PathAsset>(AssetRef(paths->findAsset(BString(text), db)));
    }
    // Rows marked as removed are left out of the count.
    int liveRows() { return scalar(QStringLiteral("SELECT count(*) FROM Paths WHERE remove = 0")).toInt(); }

    PathAllocator* paths = nullptr;
};

TEST_F(PathAssets, RootIsOneComponentNamedSlash)
{
    AssetPtr<PathAsset> root = path("/");
    ASSERT_FALSE(root.isNull());
    EXPECT_EQ(QString(root->getPath()), "/");
    EXPECT_EQ(QString(root->nodeName()), "/");
    // Row number 0 in the same database stands for "no parent".
    EXPECT_EQ(root->item().parentID, DbID(db, 0));
    EXPECT_EQ(root.get(), path("/").get());
    EXPECT_EQ(liveRows(), 1);
}

TEST_F(PathAssets, SeparatorsAreNormalisedAndNamesCompareExactly)
{
    AssetPtr<PathAsset> ab = path("/a/b");
    ASSERT_FALSE(ab.isNull());
    EXPECT_EQ(QString(ab->getPath()), "/a/b");
    // Empty components are dropped, so doubled and trailing separators lead to the same asset and
    // add no rows.
    EXPECT_EQ(path("/a//b/").get(), ab.get());
    EXPECT_EQ(path("//a/b").get(), ab.get());
    EXPECT_EQ(liveRows(), 3); // "/", "a", "b"

    AssetPtr<PathAsset> upper = path("A");
    AssetPtr<PathAsset> lower = path("a");
    ASSERT_FALSE(upper.isNull());
    ASSERT_FALSE(lower.isNull());
    EXPECT_NE(upper.get(), lower.get());
    EXPECT_EQ(QString(lower->getPath()), "a"); // relative: no root in front
    // The same name under the root and with no root in front has different parents, hence
    // different assets.
    EXPECT_NE(lower.get(), path("/a").get());
}

TEST_F(PathAssets, EmptyPathIsNullWithoutRows)
{
    EXPECT_TRUE(path("").isNull());
    // Several separators with no name between them give null, whereas a single "/" is the root.
    EXPECT_TRUE(path("///").isNull());
    EXPECT_EQ(liveRows(), 0);
}

TEST_F(PathAssets, ConcurrentRequestsShareOneAssetAndOneRowPerLevel)
{
    const QString deep = QStringLiteral("/t1/t2/t3/t4/t5");
    std::vector<std::thread> threads;
    // Sized before the threads start and written by each at its own index, so it needs no lock.
    // The addresses are only compared, never dereferenced.
    std::vector<PathAsset*> got(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            AssetPtr<PathAsset> p = path(deep);
            got[size_t(i)] = p.get();
        });
    for (auto& t : threads)
        t.join();
    // Without this check, eight failed requests would all match as null.
    ASSERT_NE(got[0], nullptr);
    for (PathAsset* p : got)
        EXPECT_EQ(p, got[0]);
    // The root and five names make six rows. With the grouped query finding no repeated pair of
    // parent and name, that leaves exactly one row per level.
    EXPECT_EQ(liveRows(), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM (SELECT parentID, nodeName FROM Paths WHERE remove = 0 "
                                    "GROUP BY parentID, nodeName HAVING count(*) > 1)"))
                  .toInt(),
              0);
}

TEST_F(PathAssets, FailedCatalogueWriteGivesNull)
{
    // Requested while the table still exists, so that the root and "kept" are already known when
    // the writes begin to fail.
    ASSERT_FALSE(path("/kept").isNull());
    BSqlQuery drop(db, true);
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE Paths")));
    LogCapture log;
    EXPECT_TRUE(path("/kept/new").isNull());
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Could not create the path.")));
    EXPECT_FALSE(path("/kept").isNull()); // known components need no catalogue
}

TEST_F(PathAssets, IdLookupBringsAncestorsAndRunsValid)
{
    DbID leafId;
    {
        AssetPtr<PathAsset> leaf = path("/x/y/z");
        ASSERT_FALSE(leaf.isNull());
        leafId = leaf->dbId();
    }
    AssetPtr<PathAsset> again(AssetRef(paths->findAsset(leafId)));
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(QString(again->getPath()), "/x/y/z");

    again->waitRedispatch()->lock()->unlock();
    // The asset may become valid some time after it is dispatched, so the state is polled.
    EXPECT_TRUE(waitFor([&] { return again->valid(); }));

    LogCapture log;
    EXPECT_TRUE(AssetRef(paths->findAsset(DbID(db, 999999))).isNull());
    EXPECT_TRUE(log.lines().join("\n").contains("id is not a path id"));
}

TEST_F(PathAssets, AssetFromIdAloneFindsItsParentWhenRun)
{
    AssetPtr<PathAsset> known = path("/p/q");
    ASSERT_FALSE(known.isNull());
    // Constructed directly with just an id and a null parent, so this is a second object beside
    // the allocator's own and must work out its name and ancestors when run.
    AssetPtr<PathAsset> bare(new PathAsset(known->dbId(), BaseAssetPtr()));
    bare->waitRedispatch()->lock()->unlock();
    ASSERT_TRUE(waitFor([&] { return bare->valid(); }));
    EXPECT_EQ(QString(bare->getPath()), "/p/q");
}

TEST_F(PathAssets, UpdateWritesNameAndKeepsParentOnFailure)
{
    AssetPtr<PathAsset> b = path("/m/b");
    AssetPtr<PathAsset> other = path("/n");
    const DbID oldParent = b->item().parentID;
    b->setNodeName(BString("c"));
    // An unset id means the parent stays as it is, so only the new name is written.
    EXPECT_TRUE(b->updatePTI(DbID()));
    EXPECT_EQ(b->item().parentID, oldParent);
    PathTableItem row;
    row.id = b->dbId();
    // Reads the row back by id, which shows that the change reached the table and not just the
    // asset.
    ASSERT_TRUE(assets->pathTable.getItem(row));
    EXPECT_EQ(QString(row.nodeName), "c");
    EXPECT_EQ(row.parentID, oldParent);

    BSqlQuery drop(db, true);
    ASSERT_TRUE(drop.exec(QStringLiteral("DROP TABLE Paths")));
    // The write fails as the table is gone, and the asset must keep its old parent or it would
    // disagree with the catalogue.
    EXPECT_FALSE(b->updatePTI(other->dbId()));
    EXPECT_EQ(b->item().parentID, oldParent);
}

TEST_F(PathAssets, NameIndexOperations)
{
    AssetPtr<PathAsset> d = path("/d");
    const DbID rootId = path("/")->dbId();
    EXPECT_TRUE(paths->assetExists(BString("d"), rootId));
    // The parent's database number is part of the key, so a parent in another database does not
    // match.
    EXPECT_FALSE(paths->assetExists(BString("d"), DbID(db + 77, 1)));

    paths->remove(BString("nothing"), rootId);
    EXPECT_TRUE(paths->assetExists(BString("d"), rootId));

    // The old name must stop matching as the new one starts to, and the asset's own name changes
    // with it.
    paths->rekey(d.get(), BString("e"), rootId);
    EXPECT_FALSE(paths->assetExists(BString("d"), rootId));
    EXPECT_TRUE(paths->assetExists(BString("e"), rootId));
    EXPECT_EQ(QString(d->fileName()), "e");

    d->remove(BString("e"), rootId);
    EXPECT_FALSE(paths->assetExists(BString("e"), rootId));
    // The two calls below are made with the name lock held. The entry for d is already gone, so
    // unregistering finds nothing to take out, and registering null must be harmless.
    QMutexLocker lock(paths->nameLock());
    LogCapture log;
    paths->unregisterAssetNamed(d.get());
    paths->registerAssetNamed(nullptr);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("**DANGER: Pathname allocated remove by path killed 0")));
}

TEST_F(PathAssets, ReidMovesTheIdIndexOnly)
{
    AssetPtr<PathAsset> r = path("/reid");
    const DbID oldId = r->dbId();
    const DbID rootId = path("/")->dbId();
    // Far above the ids in use, so no row has it and the lookup below can succeed only through the
    // id index.
    const DbID newId(db, oldId.id + 5000);
    paths->reid(r.get(), newId);
    EXPECT_EQ(r->dbId(), newId);
    EXPECT_EQ(AssetRef(paths->findAsset(newId)).asset(), r.get());
    EXPECT_TRUE(paths->assetExists(BString("reid"), rootId)) << "the name index is untouched";

    LogCapture log;
    paths->reid(r.get(), DbID(db, 0)); // an unset id is not indexed
    EXPECT_TRUE(AssetRef(paths->findAsset(newId)).isNull()) << "no row of that id, and no index entry";
    // Puts the original id back, so the asset matches its row again before it is released.
    paths->reid(r.get(), oldId);
}

struct PlainIo : IoAsset
{
    PlainIo() : IoAsset(BaseAssetPtr(), Asset::s_allocator) {}
};

TEST_F(PathAssets, IoAssetLoadsItsFolderOnDemand)
{
    AssetPtr<PathAsset> folder = path("/photos/2024");
    AssetPtr<PlainIo> io(new PlainIo);
    EXPECT_TRUE(io->pathAsset().isNull());
    io->setPath(folder->dbId());
    EXPECT_EQ(io->pathAsset().get(), folder.get());
    // The folder is already loaded by now, so a new id must replace it instead of returning the
    // earlier asset.
    io->setPath(path("/photos")->dbId());
    EXPECT_EQ(QString(io->pathAsset()->getPath()), "/photos");
}

} // namespace
