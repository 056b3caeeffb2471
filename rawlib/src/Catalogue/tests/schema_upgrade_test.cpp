// Each table's schema steps, run on the table in its older shape inside one transaction as the
// schema update runs them.
#include "CatalogueFixture.h"

#include <QSqlError>

// Puts a table into an older shape or content, runs a single schema step on it and reads back what
// the step left. A test prepares the state through sql(), calls step(), which hands one version
// number to the table's upgrade(), and then looks at rows, columns and indexes through scalar(),
// columns() and hasIndex(). Everything works on the fixture's one open catalogue, so the
// statements inside a test build on each other and their order matters: what a step is to create
// again has to be dropped before the step runs.
class Upgrade : public Catalogue
{
protected:
    // A failed statement stops only this helper, because ASSERT_TRUE returns from the function it
    // stands in. The calling test goes on with the failure recorded, so the first message, which
    // carries the statement and the database error, is the one to read.
    void sql(const QString& text)
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec(text)) << text.toStdString() << " " << q.lastError().text().toStdString();
    }
    // The upgrade gets the same query object whose connection has just opened the transaction. The
    // commit follows whatever the upgrade answered, and that lets the tests below look at what a
    // failing step left behind.
    bool step(AssetDB& table, unsigned version)
    {
        BSqlQuery q(db, true);
        q.connection().transaction(true);
        const bool ok = table.upgrade(version, db, q);
        q.connection().commit();
        return ok;
    }
    // Searches the main, settings and thumbnail schemas together. "union all" keeps duplicates, so
    // a name present in two schemas counts 2 and gives false, just as an absent one does with 0.
    // Entries are matched by name alone, not by kind.
    bool hasIndex(const char* name)
    {
        return scalar(QStringLiteral("select count(*) from (select name from sqlite_master union all select name from "
                                     "settingsDb.sqlite_master union all select name from thumbDb.sqlite_master) where "
                                     "name = '%1'")
                          .arg(QLatin1String(name)))
                   .toInt() == 1;
    }
    QStringList columns(const char* table)
    {
        BSqlQuery q(db, false);
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
        QStringList names;
        while (q.next())
            names << q.value(1).toString();
        return names;
    }
};

// Runs 14 tables through 9 version numbers, 126 calls on one catalogue, so a change made by an
// early call would still be there at the end.
TEST_F(Upgrade, QuietStepsChangeNothing)
{
    AssetDB* tables[] = {&assets->idTable, &assets->masterFileTable, &assets->thumbTable, &assets->exifTable,
                         &assets->versionTable, &assets->pathTable, &assets->containerTable,
                         &assets->containerInfoTable, &assets->settingsTable, &assets->newSettingsTable,
                         &assets->rootTable, &assets->infoTable, &assets->historyTable, &assets->revisionTable};
    for (AssetDB* t : tables)
        for (unsigned v : {2u, 3u, 7u, 12u, 13u, 17u, 18u, 19u, 20u})
            EXPECT_TRUE(step(*t, v)) << QString(t->tableName()).toStdString() << " " << v;
    // The versions table is the one whose shape is checked, and the column count stands for it.
    // Steps 14 and 16, which do alter this table, are not in the list above.
    EXPECT_EQ(columns("Version").size(), 13);
}

// Each index is dropped before its step runs. Without the drop hasIndex() would be true whether or
// not the step did anything.
TEST_F(Upgrade, IndexSteps)
{
    sql(QStringLiteral("DROP INDEX ID_Remove_Idx"));
    {
        // Captures only this one step, since the object ends with the block. The expected text
        // includes the doubled spaces and the quotes around the table name, so a change to the log
        // statement's spacing fails here.
        LogCapture log;
        EXPECT_TRUE(step(assets->idTable, 10));
        EXPECT_TRUE(log.lines().join(' ').contains(QStringLiteral("upgrade  \"ID\"  on DB  %1  to version  10  was  true").arg(db)));
    }
    EXPECT_TRUE(hasIndex("ID_Remove_Idx"));
    sql(QStringLiteral("DROP INDEX MASTER_Remove_Idx"));
    EXPECT_TRUE(step(assets->masterFileTable, 10));
    EXPECT_TRUE(hasIndex("MASTER_Remove_Idx"));
    sql(QStringLiteral("DROP INDEX EXIF_Remove_Idx"));
    EXPECT_TRUE(step(assets->exifTable, 10));
    EXPECT_TRUE(hasIndex("EXIF_Remove_Idx"));
    sql(QStringLiteral("DROP INDEX thumbDb.Thumbs_remove_Idx"));
    EXPECT_TRUE(step(assets->thumbTable, 9));
    EXPECT_TRUE(hasIndex("Thumbs_remove_Idx"));
    sql(QStringLiteral("DROP INDEX Version_settingID_Idx"));
    EXPECT_TRUE(step(assets->versionTable, 1));
    EXPECT_TRUE(hasIndex("Version_settingID_Idx"));
    sql(QStringLiteral("DROP INDEX Path_ParentID_NodeName_Idx"));
    EXPECT_TRUE(step(assets->pathTable, 6)); // true although the DROP fails
    EXPECT_TRUE(hasIndex("Path_ParentID_NodeName_Idx"));
    sql(QStringLiteral("DROP INDEX settingsDb.NewSettings_remove_Idx"));
    EXPECT_TRUE(step(assets->newSettingsTable, 8));
    EXPECT_TRUE(hasIndex("NewSettings_remove_Idx"));

    // Without their tables: some steps still answer true, the thumbnail step does not.
    sql(QStringLiteral("DROP TABLE ID"));
    sql(QStringLiteral("DROP TABLE MasterFile"));
    sql(QStringLiteral("DROP TABLE Exif"));
    sql(QStringLiteral("DROP TABLE thumbDb.Thumb"));
    // No index can be created on a table that is gone, so a true answer from these three steps
    // does not prove that the index exists.
    EXPECT_TRUE(step(assets->idTable, 10));
    EXPECT_TRUE(step(assets->masterFileTable, 10));
    EXPECT_TRUE(step(assets->exifTable, 10));
    EXPECT_FALSE(step(assets->thumbTable, 9));
}

// Step 6 carries the row over but not the two dates it held.
TEST_F(Upgrade, MasterFileRebuildEmptiesTheDates)
{
    sql(QStringLiteral("DROP TABLE MasterFile"));
    sql(QStringLiteral("CREATE TABLE MasterFile (id INTEGER PRIMARY KEY, filename TEXT, pathID INTEGER, fileDate TEXT, "
                       "xmpDate TEXT, remove INTEGER, uuid TEXT)"));
    sql(QStringLiteral("INSERT INTO MasterFile VALUES (5, 'a.jpg', 9, '2001-01-01', '2002-02-02', 1, '{u}')"));
    EXPECT_TRUE(step(assets->masterFileTable, 6));
    // Row 5 gives 'a.jpg', 9, 1 and '{u}', then the bar, then nothing for the two dates. In SQL a
    // NULL operand makes the whole "||" chain NULL, so the match also shows that the dates are
    // empty texts and not NULL.
    EXPECT_EQ(scalar(QStringLiteral("select filename || pathId || remove || uuid || '|' || fileDate || xmpDate from "
                                    "MasterFile where id = 5"))
                  .toString(),
              QStringLiteral("a.jpg91{u}|"));
}

// Each of the rebuild's four statements runs whatever the ones before it gave, and any one that
// fails makes the step fail (the schema update then rolls the whole catalogue back).
TEST_F(Upgrade, MasterFileRebuildFailsWhenAnyStatementFails)
{
    const QString older = QStringLiteral("(id INTEGER PRIMARY KEY, filename TEXT, pathID INTEGER, fileDate TEXT, "
                                         "xmpDate TEXT, remove INTEGER, uuid TEXT)");
    {
        SCOPED_TRACE("a table left under the _old name: the rename fails");
        // The name the rebuild wants to rename to is already taken, so the current MasterFile
        // stays where it is and the leftover table becomes the source of the copy.
        sql(QStringLiteral("CREATE TABLE MasterFile_old ") + older);
        sql(QStringLiteral("INSERT INTO MasterFile_old VALUES (7, 'b.jpg', 3, 'd', 'x', 0, '{v}')"));
        EXPECT_FALSE(step(assets->masterFileTable, 6));
        // Row 7 existed only in the leftover table, so finding it in MasterFile proves the copy
        // ran. Its date 'd' has become empty, hence nothing after the bar.
        EXPECT_EQ(scalar(QStringLiteral("select filename || '|' || fileDate from MasterFile where id = 7")).toString(),
                  QStringLiteral("b.jpg|")) << "the copy still ran";
        // The next block relies on this too: its rename can only work once the _old name is free.
        EXPECT_TRUE(columns("MasterFile_old").isEmpty()) << "the drop still ran";
    }
    {
        SCOPED_TRACE("a row without a file name: the copy fails");
        sql(QStringLiteral("DROP TABLE MasterFile"));
        sql(QStringLiteral("CREATE TABLE MasterFile ") + older);
        // The older shape accepts a NULL file name and the rebuilt one does not, so here the
        // rename and the create succeed and the copy is the statement that fails.
        sql(QStringLiteral("INSERT INTO MasterFile VALUES (8, NULL, 3, 'd', 'x', 0, '{w}')"));
        EXPECT_FALSE(step(assets->masterFileTable, 6));
        EXPECT_TRUE(columns("MasterFile_old").isEmpty()) << "the drop still ran";
    }
    {
        SCOPED_TRACE("no table at all: only the create and nothing to copy or drop");
        sql(QStringLiteral("DROP TABLE MasterFile"));
        // The block before has already dropped MasterFile_old, so neither name exists when the
        // step starts.
        EXPECT_FALSE(step(assets->masterFileTable, 6));
        EXPECT_EQ(columns("MasterFile").size(), 7) << "the create still ran";
    }
}

TEST_F(Upgrade, PathsRebuildAndReroot)
{
    sql(QStringLiteral("DROP TABLE Paths"));
    sql(QStringLiteral("CREATE TABLE Paths (id INTEGER PRIMARY KEY, nodeName TEXT, parentID INTEGER, remove INTEGER)"));
    // The catalogue's own folder, recorded node by node from "/".
    const QStringList parts = PathTable::splitPath(DbManager::instance()->spec(db).url);
    // Ids count up from 1 and each node's parent is the id before it, with 0 above the first.
    // Three parts give ids 1, 2, 3 with parents 0, 1, 2 and leave id at 4, which 'assets' then
    // takes with parent 3.
    int id = 1;
    for (const QString& part : parts) {
        sql(QStringLiteral("INSERT INTO Paths VALUES (%1, '%2', %3, 0)").arg(id).arg(part).arg(id - 1));
        ++id;
    }
    sql(QStringLiteral("INSERT INTO Paths VALUES (%1, 'assets', %2, 0)").arg(id).arg(id - 1));
    EXPECT_TRUE(step(assets->pathTable, 4));
    // The ids have no gaps, so the last one equals the number of rows: with three parts plus
    // 'assets' both are 4.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Paths")).toInt(), id);
    // Step 5 turns the node of the catalogue's own folder into the root marker, and names below it
    // then resolve relative to the catalogue.
    EXPECT_TRUE(step(assets->pathTable, 5));
    const DbID assetsNode(db, quint64(id));
    EXPECT_EQ(QString(assets->pathTable.getNameRecursive(assetsNode)), QStringLiteral("__CATALOG_ROOT__/assets"));
}

// The recorded folders do not spell out where the catalogue lies now. Two nodes are called
// 'assets', one below 'elsewhere' and one directly below '/'; node 3, the deeper one, must end up
// right under the root marker.
TEST_F(Upgrade, RerootOfAMovedCatalogue)
{
    sql(QStringLiteral("DELETE FROM Paths"));
    sql(QStringLiteral("INSERT INTO Paths VALUES (1, '/', 0, 0)"));
    sql(QStringLiteral("INSERT INTO Paths VALUES (2, 'elsewhere', 1, 0)"));
    sql(QStringLiteral("INSERT INTO Paths VALUES (3, 'assets', 2, 0)"));
    sql(QStringLiteral("INSERT INTO Paths VALUES (4, 'assets', 1, 0)"));
    EXPECT_TRUE(step(assets->pathTable, 5));
    EXPECT_EQ(QString(assets->pathTable.getNameRecursive(DbID(db, 3))), QStringLiteral("__CATALOG_ROOT__/assets"));
    // With no path rows there is no node that could become the root, and the step has to report
    // that.
    sql(QStringLiteral("DELETE FROM Paths"));
    EXPECT_FALSE(step(assets->pathTable, 5));
}

// Step 14 copies rating and label from the settings rows that share the version's settingID, 70.
// Step 16 rebuilds the table without previewID and takes sortdate from the history of the same
// settings: of the two 'Date' entries, '2003' replaces 'old'.
TEST_F(Upgrade, VersionSteps)
{
    sql(QStringLiteral("INSERT INTO Version (id, settingID, sortdate, remove) VALUES (5, 70, 'old', 0)"));
    sql(QStringLiteral("INSERT INTO NewSettings VALUES (70, 0, 'rating', '4', 0)"));
    sql(QStringLiteral("INSERT INTO NewSettings VALUES (70, 0, 'label', '2', 0)"));
    sql(QStringLiteral("INSERT INTO History VALUES (70, 1, 'Date', '2001', '', 0, 0)"));
    sql(QStringLiteral("INSERT INTO History VALUES (70, 3, 'Date', '2003', '', 0, 0)"));
    EXPECT_TRUE(step(assets->versionTable, 14));
    EXPECT_EQ(scalar(QStringLiteral("select rating || '/' || label from Version where id = 5")).toString(),
              QStringLiteral("4/2"));
    // Makes sure the column is there beforehand, so that its absence afterwards is the work of
    // step 16.
    ASSERT_TRUE(columns("Version").contains(QStringLiteral("previewID")));
    EXPECT_TRUE(step(assets->versionTable, 16));
    EXPECT_FALSE(columns("Version").contains(QStringLiteral("previewID")));
    EXPECT_EQ(scalar(QStringLiteral("select sortdate from Version where id = 5")).toString(), QStringLiteral("2003"));
    EXPECT_TRUE(hasIndex("Version_Master_Idx"));
}

// A rebuild of the versions that cannot run whole puts the table it started from back, rows and
// shape, under its own name, and says it failed.
TEST_F(Upgrade, AVersionRebuildThatFailsPutsTheTableBack)
{
    sql(QStringLiteral("INSERT INTO Version (id, masterID, settingID, name, sortdate, remove) VALUES (5, 3, 70, 'v', "
                       "'old', 0)"));
    // Taken before the step, so the later comparison covers names and order of all columns,
    // previewID included.
    const QStringList before = columns("Version");
    // The rebuild's first statement has nothing to drop.
    sql(QStringLiteral("DROP INDEX Version_Master_Idx"));
    EXPECT_FALSE(step(assets->versionTable, 16));
    EXPECT_EQ(columns("Version"), before);
    EXPECT_TRUE(columns("Version_old").isEmpty());
    // Reads 3, 70, 'v' and 'old' run together. The old sortdate shows that the row is the original
    // one.
    EXPECT_EQ(scalar(QStringLiteral("select masterID || settingID || name || sortdate from Version where id = 5"))
                  .toString(),
              QStringLiteral("370vold"));
    EXPECT_TRUE(hasIndex("Version_Master_Idx")) << "the indexes are made again on the table put back";
}

// The revert tries the rename back also when the drop of the new table fails: a table cannot be
// dropped while another statement of the connection reads.
TEST_F(Upgrade, AVersionRevertRenamesBackEvenWhenTheDropFails)
{
    // Two rows are needed: after one next() the reader still has a row to fetch, so its statement
    // stays active and blocks the drop during the step.
    sql(QStringLiteral("INSERT INTO Version (id, masterID) VALUES (5, 3), (6, 3)"));
    LogCapture log;
    BSqlQuery reader(db, false);
    ASSERT_TRUE(reader.exec(QStringLiteral("select id from Version")));
    ASSERT_TRUE(reader.next());
    EXPECT_FALSE(step(assets->versionTable, 16));
    reader.finish();
    const QStringList lines = log.lines();
    const int drop = lines.indexOf(QStringLiteral("DROP TABLE Version"));
    const int back = lines.indexOf(QStringLiteral("ALTER TABLE Version_old rename to Version"));
    // indexOf() gives -1 for a line that was not logged. The first check proves the drop was
    // tried, and the second proves both that the rename back was tried and that it came later.
    EXPECT_GE(drop, 0) << lines.join('\n').toStdString();
    EXPECT_GT(back, drop) << lines.join('\n').toStdString();
}

// The hids handed out by addItem(), which writes them into the children list, must survive the
// rebuild of the table unchanged.
TEST_F(Upgrade, ContainerRebuildKeepsHids)
{
    QList<ContainerChildItem> children{ContainerChildItem(), ContainerChildItem()};
    children[0].childID = DbID(db, 1);
    children[1].childID = DbID(db, 2);
    ContainerItem folder;
    folder.id = DbID(db, 9);
    ASSERT_TRUE(assets->containerTable.addItem(folder, children, false));
    EXPECT_TRUE(step(assets->containerTable, 6));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(hid) from Container")).toString(),
              QStringLiteral("%1,%2").arg(children[0].hid.hid).arg(children[1].hid.hid));
    // Gives the rebuild an index drop that cannot succeed. Unlike the versions step, this one
    // keeps its new table, so the rows and the index are there although the answer is false.
    sql(QStringLiteral("DROP INDEX Container_Id_Idx"));
    EXPECT_FALSE(step(assets->containerTable, 6)); // still rebuilt
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Container")).toInt(), 2);
    EXPECT_TRUE(hasIndex("Container_Id_Idx"));
}

TEST_F(Upgrade, ContainerInfoGainsViewed)
{
    // A column cannot be added twice, so on a table of the current shape the step answers false.
    EXPECT_FALSE(step(assets->containerInfoTable, 11)); // already there
    sql(QStringLiteral("DROP TABLE ContainerInfo"));
    sql(QStringLiteral("CREATE TABLE ContainerInfo (id INTEGER PRIMARY KEY, pathID INTEGER, open INTEGER, topItemID "
                       "INTEGER, parentID INTEGER, remove INTEGER, description TEXT, reference INTEGER)"));
    sql(QStringLiteral("INSERT INTO ContainerInfo VALUES (4, 0, 0, 0, 0, 0, 'd', 0)"));
    EXPECT_TRUE(step(assets->containerInfoTable, 11));
    EXPECT_EQ(columns("ContainerInfo").last(), QStringLiteral("viewed"));
    ContainerItem item;
    item.id = DbID(db, 4);
    // Row 4 was written before the column existed, and the reader must still accept it.
    EXPECT_TRUE(assets->containerInfoTable.getItem(item));
}

TEST_F(Upgrade, SettingsSteps)
{
    sql(QStringLiteral("DROP TABLE Settings"));
    // Created in the settings schema, where the unqualified statements below find it, because the
    // main schema has no table of that name.
    sql(QStringLiteral("CREATE TABLE settingsDb.Settings (id INTEGER PRIMARY KEY, currentHistory INTEGER, remove "
                       "INTEGER)"));
    sql(QStringLiteral("INSERT INTO Settings VALUES (8, 5, 1)"));
    EXPECT_TRUE(step(assets->settingsTable, 6));
    // currentHistory 5 and remove 1 come through as "51". The new modifiedDate must be an empty
    // text, since a NULL would make the whole result NULL.
    EXPECT_EQ(scalar(QStringLiteral("select currentHistory || remove || '|' || modifiedDate from Settings")).toString(),
              QStringLiteral("51|"));

    // The two names differ only in case. Step 9 deletes the mixed-case row and keeps the
    // lower-case one.
    sql(QStringLiteral("INSERT INTO NewSettings VALUES (1, 0, 'ZoomZoom', 'x', 0)"));
    sql(QStringLiteral("INSERT INTO NewSettings VALUES (1, 3, 'zoomzoom', 'x', 0)"));
    sql(QStringLiteral("DROP INDEX settingsDb.NewSettingsMulti_remove_Idx"));
    EXPECT_TRUE(step(assets->newSettingsTable, 9));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(name) from NewSettings")).toString(), QStringLiteral("zoomzoom"));

    // Step 15 takes the space after the separator out of 'a; b' and deletes the row marked as
    // removed, which leaves 'a;b' with remove 0.
    sql(QStringLiteral("INSERT INTO NewSettingsMulti VALUES (1, 0, 'keywordlist', 'a; b', 0)"));
    sql(QStringLiteral("INSERT INTO NewSettingsMulti VALUES (1, 0, 'keywordlist', 'gone', 1)"));
    EXPECT_TRUE(step(assets->newSettingsTable, 15));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(value || remove) from NewSettingsMulti")).toString(),
              QStringLiteral("a;b0"));
    EXPECT_TRUE(hasIndex("NewSettingsMulti_remove_Idx"));
}
