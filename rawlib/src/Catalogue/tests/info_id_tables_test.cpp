// Table framework, Info and ID tables.
#include "CatalogueFixture.h"

TEST_F(Catalogue, InfoProperties)
{
    InfoTable& info = assets->infoTable;
    EXPECT_FALSE(info.property(db, QStringLiteral("never")).isValid());
    info.setProperty(db, QStringLiteral("k"), 1);
    // The second call replaces the first value instead of adding a row, so the count is 1. The
    // number 20 is read back as text.
    info.setProperty(db, QStringLiteral("k"), 20);
    EXPECT_EQ(info.property(db, QStringLiteral("k")).toString(), QStringLiteral("20"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Info where key = 'k'")).toInt(), 1);
    info.removeProperty(db, QStringLiteral("k"));
    EXPECT_FALSE(info.property(db, QStringLiteral("k")).isValid());

    const QString quoted = QStringLiteral("it's'); DROP TABLE Info;--");
    info.setProperty(db, quoted, quoted);
    EXPECT_EQ(info.property(db, quoted).toString(), quoted);

    info.setProperty(db, QStringLiteral("remap||A"), QStringLiteral("/a"));
    info.setProperty(db, QStringLiteral("REMAP||b"), QStringLiteral("/b"));
    info.setProperty(db, QStringLiteral("remapX"), QStringLiteral("/x"));
    // The bar is an ordinary character and % the wildcard. SQLite's LIKE ignores the case of ASCII
    // letters, so "REMAP||b" matches too, while "remapX" lacks the bar.
    const auto rows = info.properties(db, QStringLiteral("remap|%"));
    QStringList keys;
    for (const auto& r : rows)
        keys << r.first;
    // The rows may come in any order. Sorting puts capitals before small letters.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("REMAP||b"), QStringLiteral("remap||A")}));
}

TEST_F(Catalogue, IdAllocation)
{
    IDTable& ids = assets->idTable;
    // An id of 0 lets the table choose. The reserved row sits at 1023, so the first chosen id is
    // 1024; a nonzero id, as in the next line, is taken as given.
    EXPECT_EQ(ids.addID(IDTable::Version, db, 0), DbID(db, 1024));
    EXPECT_EQ(ids.addID(IDTable::Container, db, 1), DbID(db, 1));
    {
        LogCapture log;
        // An id already in use is not handed out again: the answer is the default DbID, and the
        // failure is logged.
        EXPECT_EQ(ids.addID(IDTable::Container, db, 1), DbID());
        EXPECT_GE(log.lines().size(), 2);
    }
    EXPECT_EQ(ids.getIDType(DbID(db, 1024)), IDTable::Version);
    EXPECT_EQ(ids.getRefCount(DbID(db, IDTable::kReservedId)), 1u);
    // Removing only hides the row. It then counts as invalid and has type None, yet it can still
    // be retyped and brought back, as the next lines do.
    EXPECT_TRUE(ids.removeID(DbID(db, 1024)));
    EXPECT_FALSE(ids.isIDValid(DbID(db, 1024)));
    EXPECT_EQ(ids.getIDType(DbID(db, 1024)), IDTable::None);
    EXPECT_TRUE(ids.setIDType(DbID(db, 1024), IDTable::Path)); // hidden rows too
    EXPECT_FALSE(ids.setIDType(DbID(db, 1024), IDTable::None));
    EXPECT_FALSE(ids.deleteID(DbID(db, 1024)));                // hidden: no DELETE
    EXPECT_TRUE(ids.unRemoveID(DbID(db, 1024)));
    EXPECT_EQ(ids.getIDType(DbID(db, 1024)), IDTable::Path);
    // Deleting works only on a visible row, hence after unRemoveID. An unknown id answers false.
    EXPECT_TRUE(ids.deleteID(DbID(db, 1024)));
    EXPECT_FALSE(ids.deleteID(DbID(db, 99999)));
    // Initialising again keeps one reserved row and one index.
    EXPECT_TRUE(ids.initialize(db));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ID where id = 1023 and refcount = 1")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where name = 'ID_Remove_Idx'")).toInt(), 1);
}

TEST_F(Catalogue, SoftDeletionOfTheBase)
{
    MasterTable& masters = assets->masterTable;
    // With catalogue index 0 there is nothing to act on, and the two calls answer differently:
    // removing says true, bringing back says false.
    EXPECT_TRUE(masters.removeID(DbID(0, 5)));
    EXPECT_FALSE(masters.unRemoveID(DbID(0, 5)));
    EXPECT_TRUE(masters.removeID(DbID(db, 777))); // no row: the UPDATE matches nothing
    MasterTableItem item;
    item.id = DbID(db, 5);
    item.camera = BString("Cat's eye");
    item.fileWidth = 4000;
    ASSERT_TRUE(masters.addItem(item));
    EXPECT_TRUE(masters.removeID(item.id));
    // A hidden row reads as an empty item, with the default id. Bringing it back restores its
    // columns unchanged.
    EXPECT_EQ(masters.getItem(item.id).id, DbID());
    EXPECT_TRUE(masters.unRemoveID(item.id));
    const MasterTableItem back = masters.getItem(item.id);
    EXPECT_EQ(QString(back.camera), QStringLiteral("Cat's eye"));
    EXPECT_EQ(back.fileWidth, 4000u);
}

TEST_F(Catalogue, FailedStatementIsLoggedAndTheCatalogueGoesOn)
{
    {
        // The block ends the query before the table is used again.
        BSqlQuery q(db, true);
        q.exec(QStringLiteral("DROP TABLE Root"));
    }
    RootItem item{db, 9};
    LogCapture log;
    EXPECT_FALSE(assets->rootTable.setRootItem(item));
    ASSERT_GE(log.lines().size(), 2);
    // The statement is logged with its placeholder, so the value 9 does not appear in it.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("INSERT INTO Root VALUES(?,0)")));
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("no such table")));
    // Initialising creates the dropped table again. The same item can then be stored, and a second
    // one replaces it: id 11 and still one row.
    EXPECT_TRUE(assets->rootTable.initialize(db));
    EXPECT_TRUE(assets->rootTable.setRootItem(item));
    item.id = 11;
    EXPECT_TRUE(assets->rootTable.setRootItem(item));
    EXPECT_EQ(assets->rootTable.getRootItem(db).id, 11u);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Root")).toInt(), 1);
    RootItem none{0, 3};
    EXPECT_FALSE(assets->rootTable.setRootItem(none));
}

TEST_F(Catalogue, TableListInUpdateOrder)
{
    QStringList names;
    for (AssetDB* t : assets->tables())
        names << QString(t->tableName());
    // The position in this list is part of the contract. A new table has to be entered here at its
    // place, and in the list below too if it belongs to the root database.
    EXPECT_EQ(names, QStringList({"ID", "Settings", "MasterFile", "Master", "Thumb", "Exif", "Version", "Paths", "Root",
                                  "Container", "ContainerInfo", "MetaData", "Browse", "Info", "ImportJob",
                                  "ImportMaster", "ImportPreview", "XmpExport", "BXmpExport", "NEWSETTINGS", "HISTORY",
                                  "REVISION"}));
    QStringList root;
    for (AssetDB* t : assets->tables())
        if (t->isRootDbTable())
            root << QString(t->tableName());
    EXPECT_EQ(root, QStringList({"ImportJob", "ImportPreview", "XmpExport", "BXmpExport"}));
}
