// Folder tree, master files and masters.
#include "CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
// Makes a one-byte file whose modification time lies the given number of seconds in the past, so
// date checks don't depend on how fast the test runs. Missing parent folders are created first.
void touch(const QString& path, int secondsAgo)
{
    QFileInfo(path).dir().mkpath(QStringLiteral("."));
    QFile f(path);
    // A failed open ends this helper only. The calling test is marked failed but carries on
    // without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    // The file has to be open for its time to be set, so this comes before the destructor closes
    // it.
    f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}
} // namespace

TEST(PathSplitting, Nodes)
{
    const struct {
        const char* path;
        QStringList nodes;
    } cases[] = {
        {"/Users/x", {"/", "Users", "x"}},
        {"__CATALOG_ROOT__//assets", {"__CATALOG_ROOT__", "assets"}},
        {"a", {"a"}},
        {"a/", {"a"}},
        {"//a", {"/", "a"}},
        {"/", {}},
        {"", {}},
    };
    // A leading slash becomes a node of its own, while repeated and trailing slashes add none:
    // "//a" gives "/" and "a", and "a/" gives just "a". The lone "/" is the exception and gives no
    // nodes at all.
    for (const auto& c : cases)
        EXPECT_EQ(PathTable::splitPath(QString::fromUtf8(c.path)), c.nodes) << c.path;
}

TEST_F(Catalogue, FolderTree)
{
    PathTable& paths = assets->pathTable;
    PathTableItem a;
    // A failed lookup must neither add the folder nor fill in the item's id.
    EXPECT_FALSE(paths.doesPathExist(a, db, BString("/a")));
    EXPECT_TRUE(a.id.isNull());
    ASSERT_TRUE(paths.getItemOrAdd(a, db, BString("/a")));
    PathTableItem ab;
    ASSERT_TRUE(paths.getItemOrAdd(ab, db, BString("/a/b")));
    EXPECT_EQ(ab.parentID, a.id);
    const int nodes = scalar(QStringLiteral("select count(*) from Paths")).toInt();
    // "/a" stores the nodes "/" and "a", and "/a/b" then adds only "b" below the existing "a",
    // which makes three rows.
    EXPECT_EQ(nodes, 3);
    PathTableItem again;
    // This spelling splits into the same three nodes as "/a/b", so adding it has to end at the
    // existing row and leave the count alone.
    ASSERT_TRUE(paths.addItems(again, db, BString("//a/b/")));
    EXPECT_EQ(again.id, ab.id);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Paths")).toInt(), nodes);
    EXPECT_EQ(QString(paths.getNameRecursive(ab.id)), QStringLiteral("/a/b"));
    EXPECT_EQ(assets->idTable.getIDType(ab.id), IDTable::Path);

    PathTableItem marker;
    ASSERT_TRUE(paths.getItemOrAdd(marker, db, BString("__CATALOG_ROOT__//assets")));
    // The first node here is not "/", so the rebuilt name gets no leading slash, and the doubled
    // slash comes back as one.
    EXPECT_EQ(QString(paths.getNameRecursive(marker.id)), QStringLiteral("__CATALOG_ROOT__/assets"));

    // Names keep their case and their quotes, and a hostile name is a name.
    for (const char* name : {"Photos", "photos", "cat's toys", "%_", "x'); DROP TABLE Paths;--"}) {
        PathTableItem item;
        ASSERT_TRUE(paths.getItemOrAdd(item, db, BString(QStringLiteral("/a/") + QString::fromUtf8(name))));
        EXPECT_EQ(QString(paths.getNameRecursive(item.id)), QStringLiteral("/a/") + QString::fromUtf8(name));
    }
    // The children of "/a" are "b" and the five names above. Six rows show that "Photos" and
    // "photos" were kept apart and that "%_" was not matched as a pattern against an earlier name.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Paths where parentID = %1").arg(a.id.id)).toInt(), 6);

    PathTableItem named;
    named.id = a.id;
    named.setNodeName(QStringLiteral("a"));
    // An empty path finds nothing, even though the item already carries a valid id and a matching
    // node name.
    EXPECT_FALSE(paths.getItemByPath(named, BString(), db));

    EXPECT_TRUE(paths.removeID(a.id));
    EXPECT_TRUE(paths.getNameRecursive(a.id).isEmpty());
    // Removing "a" leaves its child in place. The walk up from "b" stops at the parent it can no
    // longer find, so the name shrinks from "/a/b" to "b".
    EXPECT_EQ(QString(paths.getNameRecursive(ab.id)), QStringLiteral("b"));
}

// A path that names no folder is no folder: not found, not added, and the item given is left as it
// was, whichever of the lookups is asked (a caller would otherwise file photographs under a node
// that is not in the catalogue).
TEST_F(Catalogue, APathWithoutAFolderNameIsNeitherFoundNorAdded)
{
    PathTable& paths = assets->pathTable;
    PathTableItem existing;
    ASSERT_TRUE(paths.getItemOrAdd(existing, db, BString("/kept")));
    const int nodes = scalar(QStringLiteral("select count(*) from Paths")).toInt();
    for (const char* path : {"", "/", "//", "///"}) {
        SCOPED_TRACE(path);
        // Starting from a filled item shows whether a lookup overwrites the id before it fails. A
        // null id at the start could not tell "left alone" from "cleared".
        PathTableItem item = existing;
        EXPECT_FALSE(paths.doesPathExist(item, db, BString(path)));
        EXPECT_FALSE(paths.addItems(item, db, BString(path)));
        EXPECT_FALSE(paths.getItemOrAdd(item, db, BString(path)));
        EXPECT_EQ(item.id, existing.id);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Paths")).toInt(), nodes);
    }
}

TEST_F(Catalogue, NameOfANodeInACycleIsEmpty)
{
    PathTable& paths = assets->pathTable;
    PathTableItem b;
    ASSERT_TRUE(paths.getItemOrAdd(b, db, BString("/a/b")));
    PathTableItem a;
    a.id = b.parentID;
    // The row is loaded first so that the update writes it back with only its parent changed.
    ASSERT_TRUE(paths.getItem(a));
    a.parentID = b.id; // a faulty move: a under its own child
    ASSERT_TRUE(paths.updateItem(a));
    // With a under b and b under a, following parents never reaches a root. The walk has to notice
    // this and return an empty name instead of looping or giving a partial path.
    EXPECT_TRUE(paths.getNameRecursive(b.id).isEmpty());
}

TEST_F(Catalogue, SidecarDates)
{
    const QString p = dir.path() + QStringLiteral("/p");
    struct {
        const char* note;
        QStringList files;
        const char* winner; // empty: invalid date
    } cases[] = {
        {"whole name", {"a.jpg.xmp"}, "a.jpg.xmp"},
        {"suffix replaced", {"a.xmp"}, "a.xmp"},
        {"whole name wins", {"a.jpg.xmp", "a.xmp"}, "a.jpg.xmp"},
        {"upper case", {"a.XMP"}, "a.XMP"},
        {"none", {}, ""},
    };
    // Every file made in the loop is 100 seconds older than the one before, so no two share a
    // date. In the "whole name wins" case a.jpg.xmp is 400 seconds old and a.xmp 500, so the date
    // tells which one was read.
    int age = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // Clears the previous case's sidecars, which would otherwise still be found. For "none"
        // the folder itself is then missing too, and that must also give an invalid date.
        QDir(p).removeRecursively();
        for (const QString& f : c.files)
            touch(p + "/" + f, age += 100);
        // The picture a.jpg is never created, so the date can come only from a sidecar.
        const QDateTime date = MasterFileTable::readXmpDate(BString(p + QStringLiteral("/a.jpg")));
        if (*c.winner) {
            // The expected date is read back from the disk instead of being computed from the age,
            // so rounding by the file system cannot cause a mismatch.
            EXPECT_EQ(date, QFileInfo(p + "/" + c.winner).lastModified().toUTC());
        } else {
            EXPECT_FALSE(date.isValid());
            EXPECT_TRUE(catalogueDate(date).isEmpty());
        }
    }
    // Only the file name's own suffix counts: /p.old/readme never reads /p.xmp.
    touch(dir.path() + QStringLiteral("/p.xmp"), 50);
    // Cutting at the last dot of the whole path would turn "/p.old/readme" into "/p" and pick up
    // the file just made.
    EXPECT_FALSE(MasterFileTable::readXmpDate(BString(dir.path() + QStringLiteral("/p.old/readme"))).isValid());
    // A name's leading dot starts no suffix: neither /h/.hidden nor the sidecar /h/.xmp itself
    // reads /h/.xmp, while /h/.hidden.raw reads /h/.hidden.xmp.
    const QString h = dir.path() + QStringLiteral("/h");
    touch(h + QStringLiteral("/.xmp"), 60);
    EXPECT_FALSE(MasterFileTable::readXmpDate(BString(h + QStringLiteral("/.hidden"))).isValid());
    EXPECT_FALSE(MasterFileTable::readXmpDate(BString(h + QStringLiteral("/.xmp"))).isValid());
    // Must come after the check on /h/.hidden, because this file is that name's whole-name sidecar
    // and would give it a valid date.
    touch(h + QStringLiteral("/.hidden.xmp"), 70);
    EXPECT_EQ(MasterFileTable::readXmpDate(BString(h + QStringLiteral("/.hidden.raw"))),
              QFileInfo(h + QStringLiteral("/.hidden.xmp")).lastModified().toUTC());
    EXPECT_FALSE(MasterFileTable::readFileDate(BString(dir.path() + QStringLiteral("/missing"))).isValid());
}

TEST_F(Catalogue, MasterFiles)
{
    MasterFileTable& files = assets->masterFileTable;
    PathTableItem folder;
    ASSERT_TRUE(assets->pathTable.getItemOrAdd(folder, db, BString("/photos")));
    // Only the last part of a relative name is kept as the file name.
    EXPECT_EQ(QString(MasterFileTableItem(BString("2019/a.jpg"), folder.id, BString("/photos")).filename),
              QStringLiteral("a.jpg"));

    MasterFileTableItem bad(BString(""), folder.id, BString("/photos"));
    const QVariant idsBefore = scalar(QStringLiteral("select count(*) from ID"));
    EXPECT_FALSE(files.addItem(bad, db));
    MasterFileTableItem noFolder(BString("a.jpg"), DbID(db, 0), BString("/photos"));
    EXPECT_FALSE(files.addItem(noFolder, db));
    // Neither refused item, one without a name and one with folder id 0, may leave a row behind in
    // ID.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ID")), idsBefore);

    MasterFileTableItem live(BString("cat's toy.jpg"), folder.id, BString("/photos"));
    live.uuid = BString("{u1}");
    ASSERT_TRUE(files.addItem(live, db));
    MasterFileTableItem gone(BString("cat's toy.jpg"), folder.id, BString("/photos"));
    ASSERT_TRUE(files.addItem(gone, db));
    // The table now holds two rows with the same folder and name, one live and one marked removed.
    // The lookups below depend on this pair.
    ASSERT_TRUE(files.setRemoveItem(gone, 1));

    MasterFileTableItem probe(BString("cat's toy.jpg"), folder.id, BString("/photos"));
    // The result is 1 for a live row, 2 when only a removed one matches and 0 for none. On a match
    // the probe receives the row's id, and the live row wins over the removed one.
    EXPECT_EQ(files.getFileExist(probe), 1);
    EXPECT_EQ(probe.id, live.id);
    // File names are compared with their case.
    MasterFileTableItem upper(BString("CAT'S TOY.JPG"), folder.id, BString("/photos"));
    EXPECT_EQ(files.getFileExist(upper), 0);

    ASSERT_TRUE(files.deleteID(live.id));
    EXPECT_EQ(files.getFileExist(probe), 2);
    EXPECT_EQ(probe.id, gone.id);
    // Lookup by id hides a removed row and returns a null id, whereas the lookup by folder and
    // name below still finds it.
    EXPECT_EQ(files.getItem(gone.id).id, DbID());
    EXPECT_FALSE(files.isIDValid(gone.id));
    MasterFileTableItem byName(BString("cat's toy.jpg"), folder.id, BString("/photos"));
    EXPECT_TRUE(files.getItem(byName));
    EXPECT_EQ(byName.id, gone.id);
    // Writing the found item back makes the removed row valid again under its old id.
    EXPECT_TRUE(files.updateItem(byName));
    EXPECT_TRUE(files.isIDValid(gone.id));
    EXPECT_EQ(QString(files.getItem(gone.id).path.nodeName), QStringLiteral("photos"));
    EXPECT_TRUE(assets->pathTable.removeID(folder.id));
    // A file row is only returned while its folder is there, so removing the folder hides the file
    // as well.
    EXPECT_EQ(files.getItem(gone.id).id, DbID());
}

TEST_F(Catalogue, MastersFoundOrCreated)
{
    MasterTable& masters = assets->masterTable;
    PathTableItem folder;
    ASSERT_TRUE(assets->pathTable.getItemOrAdd(folder, db, BString("/photos")));
    // An empty file name or a folder id of 0 is refused with a null id.
    EXPECT_EQ(masters.getItemOrAdd(BString(""), BString("/photos"), BString(""), folder.id, HID()).id, DbID());
    EXPECT_EQ(masters.getItemOrAdd(BString("a.jpg"), BString("/photos"), BString(""), DbID(db, 0), HID()).id, DbID());

    // Taken as a LIKE pattern, "%_.jpg" would match the "a.jpg" added first and return its id. The
    // set of ids collected below must therefore end with three entries.
    const char* names[] = {"a.jpg", "x'); DROP TABLE Master;--.jpg", "%_.jpg"};
    QSet<quint64> ids;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const MasterTableItem made =
            masters.getItemOrAdd(BString(name), BString("/photos"), BString(""), folder.id, HID(db, 17));
        ASSERT_TRUE(made.id.isValid());
        EXPECT_TRUE(made.isNew);
        ids.insert(made.id.id);
        // The second call passes an empty HID, yet the item found still has the 17 stored by the
        // first. Finding a master does not overwrite it.
        const MasterTableItem found =
            masters.getItemOrAdd(BString(name), BString("/photos"), BString(""), folder.id, HID());
        EXPECT_EQ(found.id, made.id);
        EXPECT_FALSE(found.isNew);
        EXPECT_EQ(found.masterVersionHID, HID(db, 17));
        EXPECT_EQ(found.exifID, DbID(db, 0));
        EXPECT_TRUE(found.camera.isEmpty());
        // A master and its file row share one id, which is why the master's id works here and is
        // registered with the type MasterFile.
        const MasterFileTableItem file = assets->masterFileTable.getItem(made.id);
        EXPECT_EQ(QString(file.filename), QString::fromUtf8(name));
        // An empty uuid argument gets a generated value in braces, while one that is passed in,
        // such as "{given}" below, is stored unchanged.
        EXPECT_TRUE(QString(file.uuid).startsWith('{'));
        EXPECT_EQ(assets->idTable.getIDType(made.id), IDTable::MasterFile);
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Master")).toInt(), 3);
    const MasterTableItem given =
        masters.getItemOrAdd(BString("b.jpg"), BString("/photos"), BString("{given}"), folder.id, HID());
    EXPECT_EQ(QString(assets->masterFileTable.getItem(given.id).uuid), QStringLiteral("{given}"));

    EXPECT_TRUE(masters.isMasterHID(DbID(db, 1), HID(db, 17)));
    EXPECT_FALSE(masters.isMasterHID(DbID(db, 1), HID(0, 17)));
    EXPECT_FALSE(masters.isMasterHID(DbID(db, 1), HID(db, 0)));

    // A live file row whose master is hidden gives nothing and adds nothing.
    ASSERT_TRUE(masters.removeID(given.id));
    const int rowsBefore = scalar(QStringLiteral("select count(*) from MasterFile")).toInt();
    EXPECT_EQ(masters.getItemOrAdd(BString("b.jpg"), BString("/photos"), BString(""), folder.id, HID()).id, DbID());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MasterFile")).toInt(), rowsBefore);
}

TEST_F(Catalogue, RemovedFileRowComesBackWithItsMaster)
{
    MasterTable& masters = assets->masterTable;
    PathTableItem folder;
    ASSERT_TRUE(assets->pathTable.getItemOrAdd(folder, db, BString("/photos")));
    const MasterTableItem first = masters.getItemOrAdd(BString("a.jpg"), BString("/photos"), BString(""), folder.id, HID());
    MasterFileTableItem record(BString("a.jpg"), folder.id, BString("/photos"));
    // Besides checking that the row is live, this fills in the record's id, which marking it as
    // removed relies on.
    ASSERT_EQ(assets->masterFileTable.getFileExist(record), 1);
    ASSERT_TRUE(assets->masterFileTable.setRemoveItem(record, 1));

    const MasterTableItem revived =
        masters.getItemOrAdd(BString("a.jpg"), BString("/photos"), BString(""), folder.id, HID());
    EXPECT_EQ(revived.id, first.id);
    // The old id comes back, but the master is still reported as new although its row was there
    // all along.
    EXPECT_TRUE(revived.isNew);
    EXPECT_TRUE(assets->masterFileTable.isIDValid(first.id));

    // With its master gone too, the file is recorded afresh.
    ASSERT_TRUE(assets->masterFileTable.setRemoveItem(record, 1));
    ASSERT_TRUE(masters.removeID(first.id));
    const MasterTableItem fresh = masters.getItemOrAdd(BString("a.jpg"), BString("/photos"), BString(""), folder.id, HID());
    EXPECT_TRUE(fresh.id.isValid());
    EXPECT_NE(fresh.id, first.id);
    EXPECT_TRUE(fresh.isNew);
}

TEST_F(Catalogue, FailedMasterAddLeavesNoFileRow)
{
    PathTableItem folder;
    ASSERT_TRUE(assets->pathTable.getItemOrAdd(folder, db, BString("/photos")));
    {
        // The inner block ends this query before the masters are used on the same database.
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("DROP TABLE Master"));
    }
    const MasterTableItem item =
        assets->masterTable.getItemOrAdd(BString("a.jpg"), BString("/photos"), BString(""), folder.id, HID());
    EXPECT_EQ(item.id, DbID());
    // Without the Master table the add fails partway. The file row and its entry in ID have to go
    // with it, or the name would later be found as a file without a master.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from MasterFile")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ID where type = 1")).toInt(), 0);
    // The failed call must also bring the connection's depth back to 0, since the connection is
    // used again afterwards.
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
}
