// The schema steps of the Master and MetaData tables on tables in their older shapes, and a
// whole catalogue brought from a version-7 shape to version 20 in one transaction.
#include "CatalogueFixture.h"
#include "Catalogue/DBUpdate.h"
#include "Options/XmpNamespaces.h"

#include <QRegularExpression>
#include <QSqlError>

namespace {

// A camera-properties packet with the given clip rectangle and make-and-model text (either may
// be left out).
QString cameraProperties(const QString& clipRect, const QString& model)
{
    // Each part is tested with isNull, so only a null QString() leaves its attribute out. An empty
    // but non-null string would still write the attribute, with an empty value.
    QString attributes;
    if (!clipRect.isNull())
        attributes += QString(" cprops:rawClipRect='%1'").arg(clipRect);
    if (!model.isNull())
        attributes += QString(" cprops:MakeAndModelString='%1'").arg(model);
    // Both values go in through one arg() call, which fills the markers in a single pass, so a
    // percent sign inside the attributes cannot be taken for another marker.
    return QString("<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                   "<rdf:Description rdf:about='' xmlns:cprops='%1'%2/></rdf:RDF></x:xmpmeta>")
        .arg(QLatin1String(kXmpNsPrivateCameraProperties), attributes);
}

// Sets up tables by hand, runs single upgrade steps on them and reads the result back. The tests
// choose the row ids themselves, so an expected value can name the row it belongs to.
class TableUpgrade : public Catalogue
{
protected:
    // ASSERT_TRUE in a void helper returns from the helper only. A failed statement marks the test
    // as failed, but the calling test still runs on.
    void sql(const QString& text, const QVariantList& values = QVariantList())
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(AssetDB::run(q, text, values)) << text.toStdString();
    }
    // Runs one step of one table in a transaction of its own. The commit comes whatever the step
    // returned, so the tests can read what a failing step left behind; the rollback of a whole
    // upgrade is covered by CatalogueUpgrade further down.
    bool step(AssetDB& table, unsigned version)
    {
        BSqlQuery q(db, true);
        q.connection().transaction(true);
        const bool ok = table.upgrade(version, db, q);
        q.connection().commit();
        return ok;
    }
    QStringList columns(const QString& table)
    {
        // SQLite answers table_info for an unknown table with no rows rather than an error. An
        // empty list therefore means that the table does not exist, which is how the tests check
        // that an _old table is gone.
        BSqlQuery q(db, false);
        q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        QStringList names;
        while (q.next())
            names << q.value(1).toString();
        return names;
    }
    QPair<int, int> size(int id)
    {
        BSqlQuery q(db, false);
        // A missing row or a failed read gives -1 by -1, which cannot be mistaken for the 0 by 0
        // that step 2 stores when it finds no size.
        if (!AssetDB::run(q, "select fileWidth, fileHeight from Master where id = ?", {id}) || !q.next())
            return {-1, -1};
        return {q.value(0).toInt(), q.value(1).toInt()};
    }
    // The Master table as it was before step 2: with its camera-properties packet.
    void oldMaster()
    {
        sql("DROP TABLE Master");
        // Fourteen columns, the last of them cameraProperties. Step 2 takes that one away, so the
        // rebuilt table is expected to have thirteen.
        sql("CREATE TABLE Master (id INTEGER PRIMARY KEY, exifID INTEGER, thumbID INTEGER, iptcID INTEGER, previewID "
            "INTEGER, fileWidth INTEGER, fileHeight INTEGER, camera TEXT, masterVersionHID INTEGER, reference INT, "
            "dirty INTEGER, date TEXT, remove INTEGER, cameraProperties TEXT)");
    }
    void oldRow(int id, const QString& camera, const QString& properties)
    {
        // Both sizes start at 77, a number that no expected result holds. A row that step 2 passed
        // over would show up as 77 by 77 instead of looking like a row with no size.
        sql("INSERT INTO Master (id, fileWidth, fileHeight, camera, remove, date, cameraProperties) VALUES (?, 77, 77, "
            "?, 0, 'd', ?)",
            {id, camera, properties});
    }
    void node(int id, int parent, const QString& path, const QString& value, int remove = 0)
    {
        // The path and the value are given separately and bound as they are, so a test can store a
        // pair that does not agree, such as a clean path with a blank-led value.
        sql("INSERT INTO MetaData (id, parent, path, value, type, private, remove) VALUES (?, ?, ?, ?, 'KW', 0, ?)",
            {id, parent, path, value, remove});
    }
};

// Ends with the separator, so a keyword name can be put straight behind it.
const QString kKeywords = QStringLiteral("Root of All Meta;Keywords;");

TEST_F(TableUpgrade, StepsWithNothingToDo)
{
    for (unsigned v = 1; v <= 20; ++v) {
        // At these versions at least one of the two tables has work to do. Where the other one has
        // none, as Master at 12 and 15 and MetaData at 2, it is run after the loop and must stay
        // just as silent.
        if (v == 2 || v == 10 || v == 13 || v == 12 || v == 15)
            continue;
        // A new capture for each version ties an unexpected log line to the version that wrote it.
        LogCapture log;
        EXPECT_TRUE(step(assets->masterTable, v)) << v;
        EXPECT_TRUE(step(assets->metaDataTable, v)) << v;
        EXPECT_TRUE(log.lines().isEmpty()) << v;
    }
    LogCapture log;
    EXPECT_TRUE(step(assets->masterTable, 12));
    EXPECT_TRUE(step(assets->masterTable, 15));
    EXPECT_TRUE(step(assets->metaDataTable, 2));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(TableUpgrade, MasterStep2WorksTheSizesOutAgain)
{
    oldMaster();
    // The clip rectangle says 100 by 100 but 4368 by 2912 is expected: for the Canon readers the
    // size comes from the make-and-model text, matched without regard to case. Row 2 has an
    // unknown model and gets 0 by 0, although its rectangle would give 640 by 480.
    oldRow(1, "CanonCR2", cameraProperties("0 0 100 100", "Canon_CANON_eos_5D"));
    oldRow(2, "CanonCRW", cameraProperties("0 0 640 480", "canon_canon_eos_unknown"));
    // For the other readers the third and fourth fields of the rectangle are the width and height,
    // so "10 20 3000 2000" gives 3000 by 2000. A field that is missing or not a number counts as
    // 0: row 7 gives 0 by 0 and row 11's shorter neighbour, row 10, gives 30 by 0.
    oldRow(3, "NefReader", cameraProperties("10 20 3000 2000", "nikon_d70"));
    oldRow(4, "NefReader", QString(""));
    oldRow(5, "PefReader", cameraProperties(QString(), "pentax"));
    oldRow(6, "CanonCR2", cameraProperties(QString(), "CANON_CANON_EOS_1DS_MARK_III"));
    oldRow(7, "NefReader", cameraProperties("10 20 x", QString()));
    oldRow(8, "CanonCRW", cameraProperties(QString(), "canon_eos_kiss_digital_x"));
    oldRow(9, "NefReader", cameraProperties("10 20", QString())); // no width field: neither size
    oldRow(10, "NefReader", cameraProperties("10 20 30", QString()));
    LogCapture log;
    EXPECT_TRUE(step(assets->masterTable, 2));
    const struct {
        int id, width, height;
    } expected[] = {{1, 4368, 2912}, {2, 0, 0},       {3, 3000, 2000}, {4, 0, 0},
                    {5, 0, 0},       {6, 5616, 3744}, {7, 0, 0},       {8, 3888, 2592},
                    {9, 0, 0},       {10, 30, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(size(e.id), qMakePair(e.width, e.height)) << e.id;
    EXPECT_EQ(columns("Master").size(), 13);
    EXPECT_FALSE(columns("Master").contains("cameraProperties"));
    // Step 2 works by renaming the table to Master_old and filling a new one from it, so no
    // Master_old may remain at the end.
    EXPECT_TRUE(columns("Master_old").isEmpty());
    EXPECT_EQ(scalar("select camera from Master where id = 3").toString(), "NefReader") << "the rows are copied";
    const QString text = log.lines().join('\n');
    EXPECT_TRUE(text.contains("failed to find Canon file:  canon_canon_eos_unknown")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString("upgrade  \"Master\"  on DB  %1  to version  2  was  true").arg(db)));
}

TEST_F(TableUpgrade, MasterStep2OnAPacketTheToolkitRejects)
{
    oldMaster();
    // Rows 1 and 3 hold packets that are not well-formed XML. Both must end as 0 by 0 and not keep
    // their 77 by 77, while row 2 between them is still worked out. The step as a whole reports
    // false.
    oldRow(1, "NefReader", "<x:xmpmeta this is not xml");
    oldRow(2, "NefReader", cameraProperties("0 0 640 480", QString()));
    oldRow(3, "CanonCR2", "<broken");
    LogCapture log;
    EXPECT_FALSE(step(assets->masterTable, 2));
    EXPECT_EQ(size(1), qMakePair(0, 0));
    EXPECT_EQ(size(2), qMakePair(640, 480)) << "the next row does not depend on it";
    EXPECT_EQ(size(3), qMakePair(0, 0));
    const QString text = log.lines().join('\n');
    EXPECT_TRUE(text.contains("MasterTable::upgrade:  XMP Error: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("failed to find Canon file: ")) << "a Canon row with no make-and-model text";
    EXPECT_TRUE(text.contains("was  false"));
}

TEST_F(TableUpgrade, MasterStep2OnTheLaterShape)
{
    // This is the fixture's own Master table, not the one from oldMaster, so there is no packet
    // column to read. The step fails, yet the row must still be found in Master with the size it
    // had.
    sql("INSERT INTO Master (id, fileWidth, fileHeight, camera, remove) VALUES (1, 50, 60, 'NefReader', 0)");
    EXPECT_FALSE(step(assets->masterTable, 2));
    EXPECT_EQ(size(1), qMakePair(50, 60)) << "no row is updated";
    EXPECT_TRUE(columns("Master_old").isEmpty()) << "dropped all the same";
}

// A statement of step 2 that fails is named in the log with SQLite's reason, and the step fails.
TEST_F(TableUpgrade, MasterStep2NamesTheStatementThatFailed)
{
    oldMaster();
    oldRow(1, "NefReader", cameraProperties("0 0 640 480", QString()));
    sql("CREATE TABLE Master_old (id INTEGER)"); // left by an upgrade that was cut short
    LogCapture log;
    EXPECT_FALSE(step(assets->masterTable, 2));
    const QStringList& lines = log.lines();
    // indexOf compares whole lines, so the statement has to stand on a line by itself, with
    // SQLite's reason on the line after it. Both positions are asserted before at() is used, since
    // at() with an index out of range ends the program.
    const int at = lines.indexOf(QStringLiteral("ALTER TABLE Master rename to Master_old"));
    ASSERT_GE(at, 0) << lines.join('\n').toStdString();
    ASSERT_LT(at + 1, lines.size());
    EXPECT_TRUE(lines.at(at + 1).contains(QLatin1String("there is already another table or index with this name")))
        << lines.at(at + 1).toStdString();
    EXPECT_TRUE(lines.join('\n').contains(QString("upgrade  \"Master\"  on DB  %1  to version  2  was  false").arg(db)));
}

TEST_F(TableUpgrade, MasterStep10MakesTheIndexOnce)
{
    // The index is dropped first so that the step has something to make. The second run then meets
    // an index of that name, where a plain CREATE INDEX would fail, and must still succeed.
    sql("DROP INDEX MASTERTABLE_Remove_Idx");
    EXPECT_TRUE(step(assets->masterTable, 10));
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name = 'MASTERTABLE_Remove_Idx'").toInt(), 1);
    LogCapture log;
    EXPECT_TRUE(step(assets->masterTable, 10));
    EXPECT_TRUE(log.lines().join('\n').contains("to version  10  was  true"));
}

TEST_F(TableUpgrade, MasterStep13CorrectsLiveRowsOfTwoReaders)
{
    // Width and height are corrected separately and by reader. Row 1 changes 4680 to 4672 and
    // keeps its height of 100; row 2 changes 3034 to 3104 and keeps its width of 100. A height of
    // 2600 becomes 2592 for ARWReader in row 5 but stays for PefReader in row 11. Removed rows (3
    // and 12) and other readers (row 4) keep numbers that would otherwise be corrected.
    const struct {
        int id;
        const char* camera;
        int remove, width, height, newWidth, newHeight;
    } rows[] = {
        {1, "PefReader", 0, 4680, 100, 4672, 100}, {2, "PefReader", 0, 100, 3034, 100, 3104},
        {3, "PefReader", 1, 4680, 3034, 4680, 3034}, {4, "NefReader", 0, 4680, 3034, 4680, 3034},
        {5, "ARWReader", 0, 4280, 2600, 4272, 2592}, {6, "ARWReader", 0, 6072, 4040, 6048, 4032},
        {7, "ARWReader", 0, 100, 3064, 100, 3056},   {8, "PefReader", 0, 3024, 2016, 3008, 2008},
        {9, "PefReader", 0, 3888, 3120, 3872, 3104}, {10, "PefReader", 0, 4552, 3128, 4672, 3104},
        {11, "PefReader", 0, 4692, 2600, 4672, 2600}, {12, "ARWReader", 1, 4280, 2600, 4280, 2600},
    };
    for (const auto& r : rows)
        sql("INSERT INTO Master (id, fileWidth, fileHeight, camera, remove) VALUES (?, ?, ?, ?, ?)",
            {r.id, r.width, r.height, QString(r.camera), r.remove});
    EXPECT_TRUE(step(assets->masterTable, 13));
    for (const auto& r : rows)
        EXPECT_EQ(size(r.id), qMakePair(r.newWidth, r.newHeight)) << r.id;
}

TEST_F(TableUpgrade, MetaDataStep12Rebuilds)
{
    // The older table: no unique paths.
    sql("DROP TABLE MetaData");
    // The schema name is needed when the table is made: without it SQLite would create the table
    // in the main database. Later statements can leave it out, as SQLite also looks in attached
    // databases for a table the main one lacks.
    sql("CREATE TABLE metaDb.MetaData (id INTEGER PRIMARY KEY, parent INTEGER, path TEXT, value TEXT, type TEXT, "
        "private INTEGER, remove INTEGER)");
    node(1, 0, kKeywords + "A", "A");
    // One live and one removed row, so that the rebuild is seen to carry the remove flag across
    // and not to drop removed rows.
    node(2, 1, kKeywords + "A;B", "B", 1);
    LogCapture log;
    EXPECT_TRUE(step(assets->metaDataTable, 12));
    EXPECT_EQ(scalar("select count(*) from MetaData").toInt(), 2);
    EXPECT_EQ(scalar("select remove from MetaData where id = 2").toInt(), 1);
    EXPECT_TRUE(scalar("select sql from metaDb.sqlite_master where name = 'MetaData'").toString().contains("UNIQUE"));
    EXPECT_TRUE(log.lines().join('\n').contains(QString("upgrade  \"MetaData\"  on DB  %1  to version  12  was  true").arg(db)));
}

TEST_F(TableUpgrade, MetaDataStep12Failures)
{
    {
        SCOPED_TRACE("a table left over under the _old name");
        // The table meant to hold the old rows already exists, so the step fails. The leftover
        // must be gone afterwards, and the row in MetaData must not have been lost with it.
        sql("CREATE TABLE metaDb.MetaData_old (id INTEGER PRIMARY KEY, parent INTEGER, path TEXT, value TEXT, type "
            "TEXT, private INTEGER, remove INTEGER)");
        node(1, 0, kKeywords + "A", "A");
        EXPECT_FALSE(step(assets->metaDataTable, 12));
        EXPECT_TRUE(columns("MetaData_old").isEmpty()) << "the drop still ran";
        EXPECT_EQ(scalar("select count(*) from MetaData").toInt(), 1);
    }
    {
        SCOPED_TRACE("two rows of one path");
        sql("DROP TABLE MetaData");
        sql("CREATE TABLE metaDb.MetaData (id INTEGER PRIMARY KEY, parent INTEGER, path TEXT, value TEXT, type TEXT, "
            "private INTEGER, remove INTEGER)");
        // The hand-made table has no unique rule, so it accepts both rows. The step fails because
        // the rebuilt table allows each path only once.
        node(1, 0, kKeywords + "A", "A");
        node(2, 0, kKeywords + "A", "A");
        EXPECT_FALSE(step(assets->metaDataTable, 12));
    }
}

TEST_F(TableUpgrade, MetaDataStep15MergesLeadingSpaceKeywords)
{
    // Cleaning " Sky" gives the path of node 10, so node 11 is folded into it: its child 12 gets
    // parent 10, its browse link gets id 10, and row 11 is deleted. That node 10 is marked as
    // removed does not stop it from being the twin. " Moon" has no twin and is renamed in place.
    node(10, 5, kKeywords + "Sky", "Sky", 1); // the twin, removed
    node(11, 5, kKeywords + " Sky", " Sky");
    node(12, 11, kKeywords + " Sky;Blue", "Blue");
    node(20, 5, kKeywords + " Moon", " Moon"); // no twin
    node(30, 5, kKeywords + "Sun", "Sun");     // untouched
    // In Browse, id is the metadata node and childID the version linked to it. Link 1 has to
    // follow node 11 to its twin, while link 2 belongs to a node that is not touched.
    sql("INSERT INTO Browse (hid, id, childID, value, remove) VALUES (1, 11, 500, ' Sky', 0)");
    sql("INSERT INTO Browse (hid, id, childID, value, remove) VALUES (2, 30, 501, 'Sun', 0)");
    LogCapture log;
    EXPECT_TRUE(step(assets->metaDataTable, 15));
    EXPECT_FALSE(scalar("select id from MetaData where id = 11").isValid()) << "merged into its twin";
    EXPECT_EQ(scalar("select parent from MetaData where id = 12").toInt(), 10);
    EXPECT_EQ(scalar("select path from MetaData where id = 12").toString(), kKeywords + " Sky;Blue")
        << "a child keeps its stored path";
    EXPECT_EQ(scalar("select id from Browse where hid = 1").toInt(), 10);
    EXPECT_EQ(scalar("select id from Browse where hid = 2").toInt(), 30);
    EXPECT_EQ(scalar("select remove from MetaData where id = 10").toInt(), 1) << "the twin keeps its flags";
    EXPECT_EQ(scalar("select path from MetaData where id = 20").toString(), kKeywords + "Moon");
    EXPECT_EQ(scalar("select value from MetaData where id = 20").toString(), "Moon");
    EXPECT_EQ(scalar("select path from MetaData where id = 30").toString(), kKeywords + "Sun");
    // One line per finding and per row changed, as the upgrade's record of what it did.
    const QStringList lines = log.lines();
    const QString text = lines.join('\n');
    for (const QString& line :
         {QString("  FOUND MATCH \"%1Sky\" 10").arg(kKeywords), QString("    removed 1"), QString("    Metadata Fixed 1"),
          QString("    Browse Fixed 1"), QString(" replacing \"%1Sky\" returned true").arg(kKeywords),
          QString("  fixing \"%1Moon\" returned true").arg(kKeywords),
          QString("upgrade  \"MetaData\"  on DB  %1  to version  15  was  true").arg(db)})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("MULTIPLE")) << "one twin only";
    // Qt logs a warning that starts with "QString::arg" when a text has no marker left for a
    // value, so its absence shows that markers and values match.
    EXPECT_FALSE(text.contains("QString::arg")) << "each statement given the values it names";
}

TEST_F(TableUpgrade, MetaDataStep15Failures)
{
    EXPECT_TRUE(step(assets->metaDataTable, 15)) << "nothing with a leading space";
    // Both names clean to "Star", and the path is unique. The first row takes it and the second
    // keeps its two blanks, which makes the step fail.
    node(1, 5, kKeywords + " Star", " Star");
    node(2, 5, kKeywords + "  Star", "  Star");
    // Here only the value starts with a blank, the path is already clean. The row must be
    // corrected even though another row makes the step fail.
    node(3, 5, kKeywords + "it's", " it's");
    EXPECT_FALSE(step(assets->metaDataTable, 15)) << "two rows clean to one path";
    EXPECT_EQ(scalar("select path from MetaData where id = 1").toString(), kKeywords + "Star");
    EXPECT_EQ(scalar("select path from MetaData where id = 2").toString(), kKeywords + "  Star");
    EXPECT_EQ(scalar("select value from MetaData where id = 3").toString(), "it's") << "a quote in a bound value";
}

// ---------------------------------------------------------------- a whole catalogue

class CatalogueUpgrade : public TableUpgrade
{
protected:
    // The tables whose shape changed after version 7, as they were then, with rows for the steps.
    void versionSevenShape(bool duplicatePaths)
    {
        QStringList kept = columns("ContainerInfo");
        kept.removeAll("viewed");
        // CREATE TABLE AS SELECT copies column names and rows but no keys, defaults or indexes.
        // That is enough here, as the older shape only has to lack the viewed column.
        sql(QString("CREATE TABLE ContainerInfo_v7 AS SELECT %1 FROM ContainerInfo").arg(kept.join(',')));
        sql("DROP TABLE ContainerInfo");
        sql("ALTER TABLE ContainerInfo_v7 RENAME TO ContainerInfo");
        // Dropping the table also drops the root and the fixed branches, so the nodes added below
        // are its only rows.
        sql("DROP TABLE MetaData");
        sql("CREATE TABLE metaDb.MetaData (id INTEGER PRIMARY KEY, parent INTEGER, path TEXT, value TEXT, type TEXT, "
            "private INTEGER, remove INTEGER)");
        node(1, 0, kKeywords + " Lake", " Lake");
        // Two rows of one path break the unique rule that step 12 brings in, and so make the whole
        // upgrade fail.
        if (duplicatePaths) {
            node(2, 0, kKeywords + "Dup", "Dup");
            node(3, 0, kKeywords + "Dup", "Dup");
        }
        // The rows give the data steps something to change: " Lake" is for step 15, and 4680 by
        // 3034 from a PefReader is for step 13, which turns it into 4672 by 3104.
        sql("INSERT INTO Master (id, fileWidth, fileHeight, camera, remove) VALUES (1, 4680, 3034, 'PefReader', 0)");
        sql("UPDATE info SET value = '7' WHERE key = 'SchemaVersion'");
    }
    QString schema()
    {
        BSqlQuery q(db, false);
        QStringList all;
        // Lists every table, index and trigger of both databases with its SQL, ordered by name, so
        // two calls can be compared as plain text.
        q.exec("select name, sql from sqlite_master union all select name, sql from metaDb.sqlite_master order by 1");
        while (q.next())
            all << q.value(0).toString() + ":" + q.value(1).toString();
        return all.join('\n');
    }
};

TEST_F(CatalogueUpgrade, FromVersionSevenToTwentyInOneTransaction)
{
    versionSevenShape(false);
    QStringList trace;
    // The connection keeps a pointer to this local list. It is set back to null before the first
    // ASSERT, since an early return would otherwise leave the connection writing to a list that is
    // gone.
    DbManager::instance()->connection(db)->database()->setTrace(&trace);
    LogCapture log;
    const bool ok = DBUpdate::instance()->Update(db, false, nullptr);
    DbManager::instance()->connection(db)->database()->setTrace(nullptr);
    ASSERT_TRUE(ok) << log.lines().join('\n').toStdString();
    EXPECT_EQ(scalar("SELECT value FROM info WHERE key = 'SchemaVersion'").toString(), "20");
    // One result for each kind of step: the corrected size from step 13, the cleaned keyword from
    // step 15, the added viewed column and the unique path from step 12.
    EXPECT_EQ(size(1), qMakePair(4672, 3104));
    EXPECT_EQ(scalar("select path from MetaData where id = 1").toString(), kKeywords + "Lake");
    EXPECT_TRUE(columns("ContainerInfo").contains("viewed"));
    EXPECT_TRUE(scalar("select sql from metaDb.sqlite_master where name = 'MetaData'").toString().contains("UNIQUE"));
    // The pattern is tied to the start of the statement. A step that opened or committed a
    // transaction of its own would raise one of the two counts above 1.
    EXPECT_EQ(trace.filter(QRegularExpression("^BEGIN")).size(), 1) << trace.join('\n').toStdString();
    EXPECT_EQ(trace.filter(QRegularExpression("^COMMIT")).size(), 1);
}

TEST_F(CatalogueUpgrade, AFailingStepLeavesTheCatalogueAsItWas)
{
    versionSevenShape(true);
    // Taken after the old shape is made, so the comparison covers the upgrade alone. Unlike
    // step(), which commits in any case, Update must undo the work of the steps that did succeed.
    const QString before = schema();
    EXPECT_FALSE(DBUpdate::instance()->Update(db, false, nullptr));
    EXPECT_EQ(scalar("SELECT value FROM info WHERE key = 'SchemaVersion'").toString(), "7");
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(size(1), qMakePair(4680, 3034)) << "step 13 undone";
    EXPECT_EQ(scalar("select path from MetaData where id = 1").toString(), kKeywords + " Lake");
}

} // namespace
