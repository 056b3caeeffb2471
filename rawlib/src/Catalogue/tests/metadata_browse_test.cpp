// The metadata tree and the browse links of versions to its nodes.
#include "../../../testsupport/FirstBlocksTimeOut.h"
#include "Commands/BUndoData.h"
#include "Catalogue/BrowseTable.h"

#include <algorithm>
#include "MetaBrowser/MetaDataAsset.h"
#include "Catalogue/MetaDataTable.h"
#include "Catalogue/MetaVersionList.h"

#include "CatalogueFixture.h"

#include "../../Asset/tests/TestAssets.h"

#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"

#include <QSqlDriver>

#include "Tasks/TMMangler.h"

#include <chrono>
#include <dlfcn.h>
#include <thread>
#include <sqlite3.h>

namespace {
const QString kRoot = QStringLiteral("Root of All Meta");
// Has no separator at the end, so the tests put ";" before each name they add.
const QString kKeywords = QStringLiteral("Root of All Meta;Keywords");

// Gives tests short ways to make nodes and links through the real tables. A failed add or link
// comes back as a null id, so a test can check its setup with isValid().
class MetaTree : public Catalogue
{
protected:
    // Set in the constructor because the test framework calls SetUp only afterwards, so the flag
    // already holds when Catalogue::SetUp runs.
    MetaTree() { keepFixedRows = true; }
    void SetUp() override
    {
        Catalogue::SetUp();
        ensureResources();
    }
    MetaDataTable& meta() { return assets->metaDataTable; }
    BrowseTable& browse() { return assets->browseTable; }

    DbID add(const QString& path, const QString& type = QStringLiteral("STRING"), DbID parent = DbID())
    {
        MetaTableItem item;
        item.path = BString(path);
        item.type = BString(type);
        item.parent = parent;
        // The result of addItem decides, not item.id: a refused insert can still leave a valid new
        // id in the item, as the test of a taken path below shows.
        return meta().addItem(item, db) ? item.id : DbID();
    }
    HID link(DbID node, DbID version, const QString& value)
    {
        MetaTableItem n;
        // Only the id of the node is filled in; a link needs no more of it. The value is given by
        // the test and need not be the node's name.
        n.id = node;
        BrowseTableItem item;
        item.childID = version;
        item.value = BString(value);
        return browse().addChildItem(n, item, db, false) ? item.hid : HID();
    }
    int live(const QString& table) { return scalar("select count(*) from " + table + " where remove = 0").toInt(); }
};
} // namespace

TEST_F(MetaTree, SetUpMadeTheRootAndItsSixBranches)
{
    // The stored name is "Root of All Meta"; the lookup is made with a small "all" on purpose.
    const DbID root = meta().getIDForPath(BString("Root of all Meta"), db);
    ASSERT_TRUE(root.isValid()) << "the lookup ignores the case of letters";
    MetaTableItem item;
    item.id = root;
    ASSERT_TRUE(meta().getItem(item, db));
    EXPECT_EQ(QString(item.path), kRoot);
    EXPECT_EQ(QString(item.value), kRoot);
    EXPECT_EQ(QString(item.type), "INTERNAL");
    ASSERT_TRUE(meta().getChildren(item));
    EXPECT_EQ(item.children.size(), 6);
    // The two lists belong together by position: branch i must have type i.
    const QStringList branches{"Keywords", "Rating", "Color Label", "Tag", "EXIF", "IPTC"};
    const QStringList types{"KW", "RATING", "LABEL", "TAG", "EXIF", "IPTC"};
    for (int i = 0; i < branches.size(); ++i) {
        MetaTableItem branch;
        branch.path = BString(kRoot + ";" + branches[i]);
        ASSERT_TRUE(meta().getItem(branch, db)) << branches[i].toStdString();
        EXPECT_EQ(QString(branch.type), types[i]);
        EXPECT_EQ(branch.parent, root);
    }
    // One root and six branches make seven.
    EXPECT_EQ(scalar("select count(*) from ID where type = 8").toInt(), 7);
}

// A node's children as getChildren lists them: one entry per child row, removed ones too, each
// with its id alone: no name, no type and a version count of 0, however many versions it has.
TEST_F(MetaTree, ChildrenAreListedByIdWithNothingElseKnown)
{
    const DbID parent = add(kKeywords + ";P");
    const DbID x = add(kKeywords + ";P;X", "STRING", parent), y = add(kKeywords + ";P;Y", "STRING", parent);
    ASSERT_TRUE(x.isValid() && y.isValid());
    // Node x gets two links and y one, so a version count of 0 below shows that getChildren does
    // not count links, and not that there were none.
    link(x, DbID(db, 500), "X");
    link(x, DbID(db, 501), "X");
    link(y, DbID(db, 502), "Y");
    ASSERT_TRUE(meta().setRemoved(y, true));
    MetaTableItem node;
    node.id = parent;
    // An entry that is not a child of the node. If getChildren added to the list instead of
    // replacing it, there would be three entries.
    node.children.insert(DbID(db, 999), MetaChildItem(DbID(db, 999), BString("old"), BString("KW"), 5));
    ASSERT_TRUE(meta().getChildren(node));
    ASSERT_EQ(node.children.size(), 2) << "the list is replaced";
    for (const DbID& id : {x, y}) {
        ASSERT_TRUE(node.children.contains(id));
        const MetaChildItem& child = node.children.value(id);
        EXPECT_EQ(child.id, id);
        EXPECT_TRUE(QString(child.name).isEmpty());
        EXPECT_TRUE(QString(child.type).isEmpty());
        EXPECT_EQ(child.versionCount, 0);
        EXPECT_FALSE(child.implied);
    }
}

// An id with a zero part names no node: the child and count reads refuse it and leave the
// record as it was (a null id must not read as a node without children).
TEST_F(MetaTree, ChildReadsRefuseAnIdWithAZeroPart)
{
    const DbID parent = add(kKeywords + ";Z");
    ASSERT_TRUE(add(kKeywords + ";Z;c", "STRING", parent).isValid());
    // Both parts zero, then only the catalogue, then only the node. The last two show that each
    // part is checked by itself.
    for (const DbID& id : {DbID(), DbID(0, parent.id), DbID(db, 0)}) {
        SCOPED_TRACE(testing::Message() << id.db << "," << id.id);
        MetaTableItem node;
        node.id = id;
        // The count of 7 and the child 999 are markers: a refused read must leave both as they
        // are, so neither clearing the list first nor resetting the count would pass.
        node.versionCount = 7;
        node.children.insert(DbID(db, 999), MetaChildItem(DbID(db, 999), BString("old"), BString("KW"), 5));
        EXPECT_FALSE(meta().getChildren(node));
        EXPECT_FALSE(meta().getPopulatedChildren(node));
        EXPECT_EQ(node.children.size(), 1);
        EXPECT_TRUE(node.children.contains(DbID(db, 999)));
        EXPECT_EQ(node.versionCount, 7);
    }
}

// Wildcards in a path are its own characters: each path finds only itself (letters in any case).
TEST_F(MetaTree, PathLookupsMatchOnlyThemselves)
{
    // In an SQL LIKE, _ stands for one character and % for any run of them. With those meanings
    // "a_b" would also find "axb", and "a%b" would also find "aXYb". The backslash names cover a
    // lookup that escapes wildcards, and O'Brien covers quoting.
    const QStringList stored{"a_b", "axb", "a%b", "aXYb", "a\\b", "a\\xb", "O'Brien", "100%5"};
    QMap<QString, DbID> ids;
    for (const QString& name : stored) {
        ids[name] = add(kKeywords + ";" + name);
        ASSERT_TRUE(ids[name].isValid()) << name.toStdString();
    }
    for (const QString& name : stored)
        EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";" + name), db), ids[name]) << name.toStdString();
    // Letters are compared without case while the underscore stays itself, so A_B finds a_b and
    // not axb.
    EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";A_B"), db), ids["a_b"]);
    EXPECT_FALSE(meta().getIDForPath(BString(kKeywords + ";a_"), db).isValid());
    // As a wildcard this path would match every keyword stored above.
    EXPECT_FALSE(meta().getIDForPath(BString(kKeywords + ";%"), db).isValid());
    MetaTableItem byPath;
    byPath.path = BString(kKeywords + ";A%B");
    ASSERT_TRUE(meta().getItem(byPath, db));
    EXPECT_EQ(byPath.id, ids["a%b"]);
    EXPECT_EQ(QString(byPath.path), kKeywords + ";a%b") << "the stored path replaces the one asked for";
    EXPECT_EQ(scalar("select value from MetaData where path = '" + kKeywords + ";100%5'").toString(), "100%5");
}

TEST_F(MetaTree, AddItemStoresTheLastNameAndRefusesATakenPath)
{
    MetaTableItem item;
    item.path = BString(kKeywords + ";x");
    // The stored value comes from the last name of the path, so "x" is expected in the table and
    // this text is dropped.
    item.value = BString("ignored");
    ASSERT_TRUE(meta().addItem(item, db));
    EXPECT_EQ(scalar("select value from MetaData where path = '" + kKeywords + ";x'").toString(), "x");
    meta().removeID(item.id);
    MetaTableItem again;
    again.path = BString(kKeywords + ";x");
    // removeID only marks the row, and the path is still taken. The failed insert has already used
    // up a new id, which is why again.id is valid and differs from the first one.
    EXPECT_FALSE(meta().addItem(again, db)) << "a removed row keeps its path reserved";
    EXPECT_TRUE(again.id.isValid());
    EXPECT_NE(again.id, item.id);
    MetaTableItem lookup;
    lookup.id = item.id;
    // getItem sees live nodes only, while isIDValid also accepts a removed one. Code that needs a
    // live node cannot rely on isIDValid alone.
    EXPECT_FALSE(meta().getItem(lookup, db));
    EXPECT_TRUE(meta().isIDValid(item.id));
    item.type = BString("KW");
    EXPECT_TRUE(meta().updateItem(item));
    EXPECT_TRUE(meta().getItem(lookup, db)) << "an update makes the node live again";
    // With neither an id nor a path there is nothing to look up, and the read fails.
    MetaTableItem none;
    EXPECT_FALSE(meta().getItem(none, db));
}

TEST_F(MetaTree, AddChildrenIsOneBatch)
{
    MetaTableItem parent;
    parent.path = BString(kKeywords + ";private");
    parent.isPrivate = true;
    ASSERT_TRUE(meta().addItem(parent, db));
    QList<MetaChildItem> none;
    // An empty batch counts as a success.
    EXPECT_TRUE(meta().addChildren(parent, none, false));
    QList<MetaChildItem> children{MetaChildItem(DbID(), BString("one"), BString("KW"), 0)};
    ASSERT_TRUE(meta().addChildren(parent, children, false));
    // The child was not marked private itself; it takes the flag from its parent.
    EXPECT_EQ(scalar("select private from MetaData where path = '" + kKeywords + ";private;one'").toInt(), 1);
    const int before = scalar("select count(*) from MetaData").toInt();
    // "two" is new and comes first, so it could be written before "one" hits the path that already
    // exists. An unchanged row count shows that "two" was taken back as well.
    QList<MetaChildItem> clash{MetaChildItem(DbID(), BString("two"), BString("KW"), 0),
                               MetaChildItem(DbID(), BString("one"), BString("KW"), 0)};
    EXPECT_FALSE(meta().addChildren(parent, clash, false));
    EXPECT_EQ(scalar("select count(*) from MetaData").toInt(), before) << "none of the batch stays";
}

TEST_F(MetaTree, SetRemovedTakesTheNodeItsChildrenAndItsOwnLinks)
{
    const DbID a = add(kKeywords + ";A");
    const DbID b = add(kKeywords + ";A;B", "STRING", a);
    const DbID c = add(kKeywords + ";A;B;C", "STRING", b);
    ASSERT_TRUE(c.isValid());
    link(a, DbID(db, 500), "A");
    link(b, DbID(db, 500), "B");
    // Reaches exactly one level down: A and its child B are marked, C below B is not. Of the
    // links, only A's own are marked, so B's link stays live although B itself does not.
    ASSERT_TRUE(meta().setRemoved(a, true));
    EXPECT_FALSE(meta().getIDForPath(BString(kKeywords + ";A"), db).isValid());
    EXPECT_FALSE(meta().getIDForPath(BString(kKeywords + ";A;B"), db).isValid());
    EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";A;B;C"), db), c) << "grandchildren stay live";
    EXPECT_EQ(scalar(QString("select remove from Browse where id = %1").arg(a.id)).toInt(), 1);
    EXPECT_EQ(scalar(QString("select remove from Browse where id = %1").arg(b.id)).toInt(), 0);
    MetaTableItem node;
    node.id = a;
    ASSERT_TRUE(meta().getChildren(node));
    EXPECT_EQ(node.children.size(), 1) << "removed children are listed";
    ASSERT_TRUE(meta().setRemoved(a, false));
    EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";A;B"), db), b);

    // A failing step leaves none of the three behind.
    {
        BSqlQuery q(db, true);
        // The trigger fires once per updated row, so this part needs the link on A made above;
        // with no matching row the update would go through. The two node flags must be undone when
        // the links are refused.
        ASSERT_TRUE(q.exec("CREATE TRIGGER metaDb.refuse BEFORE UPDATE ON Browse BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    EXPECT_FALSE(meta().setRemoved(a, true));
    EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";A"), db), a);
    EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";A;B"), db), b);
}

TEST_F(MetaTree, PopulatedChildrenCountsTheNodesOwnLiveLinks)
{
    const DbID a = add(kKeywords + ";A");
    const DbID b = add(kKeywords + ";A;B", "STRING", a);
    link(a, DbID(db, 1000), "A");
    // Three links are made but only one counts: this one is removed below, and the link on B
    // belongs to the child and not to the node asked about.
    const HID gone = link(a, DbID(db, 1001), "A");
    link(b, DbID(db, 1000), "B");
    browse().setRemoved(gone, true);
    MetaTableItem node;
    node.id = a;
    ASSERT_TRUE(meta().getPopulatedChildren(node));
    EXPECT_EQ(node.versionCount, 1);
}

TEST_F(MetaTree, RecordOperations)
{
    MetaTableItem item;
    item.path = BString(kRoot);
    // With no separator the whole path is the last name; with one at the very end the last name is
    // empty.
    EXPECT_EQ(QString(item.getLastNameInPath()), kRoot);
    item.path = BString(kRoot + ";");
    EXPECT_EQ(QString(item.getLastNameInPath()), "");
    item.addChild(MetaChildItem(DbID(db, 5), BString("first"), BString("KW"), 1));
    // A second child with the same id does not replace the first, so the name stays "first".
    item.addChild(MetaChildItem(DbID(db, 5), BString("second"), BString("KW"), 2));
    EXPECT_EQ(QString(item.children.value(DbID(db, 5)).name), "first");
    item.value = BString("kept");
    // clear() empties the children and sets the type back to UNKNOWN but leaves the value, so a
    // record that is used again carries its old value along.
    item.clear();
    EXPECT_EQ(QString(item.value), "kept");
    EXPECT_TRUE(item.children.isEmpty());
    EXPECT_EQ(QString(item.type), "UNKNOWN");
}

TEST_F(MetaTree, AddPathMakesMissingLevelsThroughTheNodeAssets)
{
    BUndoData undo;
    MetaTableItem item;
    item.path = BString(kKeywords + ";Places;Paris");
    item.type = BString("KW");
    ASSERT_TRUE(meta().addPath(item, db, &undo));
    const DbID places = meta().getIDForPath(BString(kKeywords + ";Places"), db);
    const DbID paris = meta().getIDForPath(BString(kKeywords + ";Places;Paris"), db);
    ASSERT_TRUE(places.isValid());
    ASSERT_TRUE(paris.isValid());
    // Parents come before children in the list. Only levels that were really made are recorded;
    // Keywords existed already and is not among them.
    EXPECT_EQ(undo.m_pathsAdded, QList<DbID>({places, paris}));
    MetaTableItem node;
    node.id = paris;
    ASSERT_TRUE(meta().getItem(node, db));
    EXPECT_EQ(QString(node.type), "KW");
    EXPECT_EQ(node.parent, places);

    BUndoData second;
    EXPECT_TRUE(meta().addPath(item, db, &second));
    EXPECT_TRUE(second.m_pathsAdded.isEmpty()) << "an existing path changes nothing";

    undo.m_db = db;
    // The change has been made by the time the command is pushed, so this first redo has nothing
    // left to do. Later calls really switch the nodes off and on.
    EXPECT_TRUE(undo.redo()) << "the first run after the push";
    EXPECT_TRUE(undo.undo());
    EXPECT_FALSE(meta().getIDForPath(BString(kKeywords + ";Places"), db).isValid());
    EXPECT_TRUE(undo.redo());
    // The same id as before the undo: the nodes are marked and unmarked, not deleted and made
    // again, so whatever refers to the id still fits.
    EXPECT_EQ(meta().getIDForPath(BString(kKeywords + ";Places;Paris"), db), paris);
    MetaTableItem empty;
    EXPECT_FALSE(meta().addPath(empty, db, nullptr));
}

// Waits that give up at once while the levels are made (the first two; the later ones last as
// usual): a wait that
// timed out says nothing of its node, and is waited again rather than taken for a missing node.
TEST_F(MetaTree, AddPathWaitsAgainAfterAWaitThatTimedOut)
{
    // Two, because two levels are missing: Slow and Rome. Keywords is already in the catalogue.
    lmvtest::FirstBlocksTimeOut firstWaits(2);
    BUndoData undo;
    MetaTableItem item;
    item.path = BString(kKeywords + ";Slow;Rome");
    item.type = BString("KW");
    const bool added = meta().addPath(item, db, &undo);
    ASSERT_TRUE(added);
    const DbID slow = meta().getIDForPath(BString(kKeywords + ";Slow"), db);
    const DbID rome = meta().getIDForPath(BString(kKeywords + ";Slow;Rome"), db);
    ASSERT_TRUE(slow.isValid());
    ASSERT_TRUE(rome.isValid());
    // A level that was made a second time after its wait ran out would appear here as an extra
    // entry.
    EXPECT_EQ(undo.m_pathsAdded, QList<DbID>({slow, rome})) << "each level made once";
    MetaTableItem node;
    node.id = rome;
    ASSERT_TRUE(meta().getItem(node, db));
    EXPECT_EQ(QString(node.type), "KW");
    EXPECT_EQ(node.parent, slow);
}

TEST_F(MetaTree, BrowseRowsKeepTheirValuesAndReadBackInOrder)
{
    const DbID node = add(kKeywords + ";k");
    const HID h = link(node, DbID(db, 77), "it's");
    ASSERT_TRUE(h.isValid());
    BrowseTableItem item;
    item.hid = h;
    // Set before the read to see whether getChildItem overwrites it. A caller that needs this flag
    // has to keep track of it itself.
    item.master = true;
    ASSERT_TRUE(browse().getChildItem(item));
    EXPECT_EQ(QString(item.value), "it's");
    EXPECT_EQ(item.id, node);
    EXPECT_TRUE(item.master) << "master is left as it was";
    // The row number is right but the catalogue part is zero, and that alone makes the id invalid.
    EXPECT_FALSE(browse().isIDValid(HID(0, h.hid)));
    EXPECT_TRUE(browse().isIDValid(h));

    BrowseTableItem other;
    // The same version number in another catalogue. With no hid given, the link is looked up by
    // version and node, and both must belong to one catalogue.
    other.childID = DbID(db + 1, 77);
    other.id = node;
    EXPECT_FALSE(browse().getChildItem(other)) << "version and node of two catalogues";

    const DbID moved = add(kKeywords + ";m");
    // A text with a quote and a whole SQL statement must be stored as it is, which holds only if
    // the value is bound and not pasted into the statement.
    ASSERT_TRUE(browse().moveItem(item, moved, QStringLiteral("x'); DROP TABLE Browse;--"), false));
    EXPECT_EQ(scalar(QString("select value from Browse where hid = %1").arg(h.hid)).toString(),
              "x'); DROP TABLE Browse;--");
    BrowseTableItem missing;
    missing.hid = HID(db, 99999);
    EXPECT_FALSE(browse().moveItem(missing, moved, "v", false));

    QList<HID> hids{HID(db, 1)};
    ASSERT_TRUE(browse().getVersionData(DbID(db, 77), hids));
    EXPECT_EQ(hids, QList<HID>({HID(db, 1), h})) << "appended to what the list held";
    QList<HID> none;
    // An empty list of links is a failure for setDataRemoved and setVersionsRemoved, unlike
    // addChildren, which accepts an empty batch.
    EXPECT_FALSE(browse().setDataRemoved(none, true, false));
    MetaVersionList emptyList;
    emptyList.metaItem.id = node;
    EXPECT_FALSE(browse().setVersionsRemoved(emptyList, true, false));
}

TEST_F(MetaTree, KeywordsOfVersionsSortWithoutCaseAndCountOverCatalogues)
{
    QTemporaryDir otherDir;
    // A second catalogue in its own folder. The version and setting numbers below are the same in
    // both, so only the catalogue part of the id tells the two versions apart.
    const DbIndex other = registerTestCatalogue(otherDir.path() + "/other");
    ASSERT_NE(other, 0u);
    // A keyword hangs on its version by way of the settings: Version.settingID points to rows of
    // NewSettingsMulti with that settingsID, one row per word.
    auto version = [](DbIndex catalogue, int id, int setting, const QStringList& words) {
        BSqlQuery q(catalogue, true);
        q.exec(QString("insert into Version (id, settingID, remove) values (%1, %2, 0)").arg(id).arg(setting));
        for (const QString& w : words)
            q.exec(QString("insert into settingsDb.NewSettingsMulti (settingsID, layer, name, value, remove) values "
                           "(%1, 0, 'keywordlist', '%2', 0)")
                       .arg(setting)
                       .arg(w));
    };
    version(db, 10, 20, {"b", "A", "c"});
    version(other, 10, 20, {"c", " spaced   out "});
    version(db, 11, 21, {});
    BString text;
    ASSERT_TRUE(browse().getKeywordsForVersion(text, DbID(db, 10), BString("keywordlist")));
    EXPECT_EQ(QString(text), "A,b,c");
    // The text still holds "A,b,c" from the read before. A version without keywords must succeed
    // and empty it.
    ASSERT_TRUE(browse().getKeywordsForVersion(text, DbID(db, 11), BString("keywordlist")));
    EXPECT_EQ(QString(text), "");
    QMap<QString, int> counts;
    ASSERT_TRUE(browse().getKeywordsForVersions(counts, {DbID(db, 10), DbID(other, 10)}, BString("keywordlist")));
    // "c" is found once in each catalogue, so the counts of the two are added: 1 + 1 = 2.
    EXPECT_EQ(counts.value("c"), 2);
    EXPECT_EQ(counts.value("A"), 1);
}

// The keyword order ignores case and is strict: words that differ only in case are neither before
// the other, so a stable sort keeps them in the order they came.
TEST(KeywordOrder, IgnoresCaseAndIsStrict)
{
    // Equal words must give false in both directions, as for "a" and "A". Sorting functions of the
    // standard library require this; an order that said true both ways would make their result
    // undefined.
    struct Row { const char* a; const char* b; bool before; };
    for (Row r : {Row{"a", "b", true}, Row{"b", "a", false}, Row{"a", "B", true}, Row{"B", "a", false},
                  Row{"a", "A", false}, Row{"A", "a", false}, Row{"sky", "sky", false}, Row{"", "a", true},
                  Row{"a", "", false}, Row{"ab", "AB", false}, Row{"ab", "abc", true}})
        EXPECT_EQ(keywordsCompar(QString::fromUtf8(r.a), QString::fromUtf8(r.b)), r.before) << r.a << " / " << r.b;
    // Sea and sea compare as equal, and so do sky, SKY and Sky, so each group keeps the order it
    // has here and only the groups themselves are sorted.
    QStringList words{"sky", "Sea", "SKY", "sea", "Sky", "alp"};
    std::stable_sort(words.begin(), words.end(), keywordsCompar);
    EXPECT_EQ(words, QStringList({"alp", "Sea", "sea", "sky", "SKY", "Sky"}));
}

// A keyword read that cannot run is a failure, not an empty list: the keyword panel must not
// show a version's keywords as none (and save that) when the catalogue could not be read.
TEST_F(MetaTree, KeywordReadsThatCannotRunFail)
{
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec("insert into Version (id, settingID, remove) values (10, 20, 0)"));
        ASSERT_TRUE(q.exec("insert into settingsDb.NewSettingsMulti (settingsID, layer, name, value, remove) values "
                           "(20, 0, 'keywordlist', 'a', 0)"));
        // Renaming the table makes every statement that names it fail, while the version and its
        // keyword stay in place for the second half of the test.
        ASSERT_TRUE(q.exec("alter table settingsDb.NewSettingsMulti rename to Elsewhere"));
    }
    BString text("kept");
    EXPECT_FALSE(browse().getKeywordsForVersion(text, DbID(db, 10), BString("keywordlist")));
    QMap<QString, int> counts;
    EXPECT_FALSE(browse().getKeywordsForVersions(counts, {DbID(db, 10)}, BString("keywordlist")));
    // The failed read leaves no partial counts for a caller to take as a result.
    EXPECT_TRUE(counts.isEmpty());

    BSqlQuery q(db, true);
    ASSERT_TRUE(q.exec("alter table settingsDb.Elsewhere rename to NewSettingsMulti"));
    // The same call works again once the table has its name back, so the failure came from the
    // missing table and not from the rows.
    ASSERT_TRUE(browse().getKeywordsForVersion(text, DbID(db, 10), BString("keywordlist")));
    EXPECT_EQ(QString(text), "a");
}

// Sets how many variables one statement of the catalogue's connection may bind; the old limit.
static int variableLimit(DbIndex db, int limit)
{
    // The limit belongs to one connection, so it has to be set on the handle that the tables under
    // test use.
    Database* database = DbManager::instance()->connection(db)->database();
    // Qt hands out the driver's handle in a QVariant that holds a sqlite3 pointer. constData()
    // below points at that pointer, hence the cast to a pointer to a pointer; the type name is
    // checked first because the cast itself checks nothing.
    const QVariant handle = database->handle().driver()->handle();
    EXPECT_STREQ(handle.typeName(), "sqlite3*");
    // The driver's own copy of the library, already loaded.
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr);
    auto setLimit = reinterpret_cast<decltype(&sqlite3_limit)>(dlsym(library, "sqlite3_limit"));
    // sqlite3_limit returns the value that held before, which the caller needs to put the limit
    // back.
    const int old = setLimit(*static_cast<sqlite3* const*>(handle.constData()), SQLITE_LIMIT_VARIABLE_NUMBER, limit);
    // Gives back only the reference taken here; the library stays loaded for the driver.
    dlclose(library);
    return old;
}

// Lists longer than a statement may bind are counted and removed whole: with the limit lowered
// to 501 variables (500 ids and one more value), 1001 ids take three parts, and the ids on either
// side of each part's border all count. A failing part leaves every row as it was.
TEST_F(MetaTree, LongIdListsAreCountedAndRemovedWhole)
{
    {
        BSqlQuery q(db, true);
        // Produces the numbers 1 to 1001, from which the inserts below make their rows in one
        // statement each.
        const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1001) ");
        ASSERT_TRUE(q.exec(numbers + "insert into Version (id, settingID, remove) select i, i + 5000, 0 from n"));
        // With parts of 500 ids, the borders lie between 500 and 501 and between 1000 and 1001.
        // Those four versions carry a word of their own, so an id lost at a border shows up as a
        // count below 4.
        ASSERT_TRUE(q.exec(numbers + "insert into settingsDb.NewSettingsMulti (settingsID, layer, name, value, remove) "
                                     "select i + 5000, 0, 'keywordlist', case when i in (500, 501, 1000, 1001) then "
                                     "'border' else 'k' end, 0 from n"));
        ASSERT_TRUE(q.exec(numbers + "insert into metaDb.Browse (hid, id, childID, value, master, private, implied, "
                                     "remove) select i + 100000, 1, i, 'v', 0, 0, 0, 0 from n"));
    }
    QList<DbID> versions;
    QList<HID> hids;
    for (int i = 1; i <= 1001; ++i) {
        versions << DbID(db, quint64(i));
        hids << HID(db, quint64(i + 100000));
    }
    // Its two mentions are so far apart that they would fall into different parts. Counting each
    // part by itself would give "k" 998 instead of 1001 - 4 = 997.
    versions << DbID(db, 1); // named twice, counted once
    const int old = variableLimit(db, 501);

    // The results are kept in variables and checked only after the limit is back to its old value,
    // so no check runs under the lowered limit.
    QMap<QString, int> counts;
    const bool counted = browse().getKeywordsForVersions(counts, versions, BString("keywordlist"));
    const bool removed = browse().setDataRemoved(hids, true, false);
    {
        BSqlQuery q(db, true);
        // Link 101001 is the last of the list and alone in the third part. By the time it is
        // refused, the first two parts have been changed and must be rolled back.
        EXPECT_TRUE(q.exec("create trigger metaDb.refuse before update on Browse when old.hid = 101001 begin "
                           "select raise(abort, 'refused'); end"));
    }
    const bool restored = browse().setDataRemoved(hids, false, false);
    variableLimit(db, old);

    EXPECT_TRUE(counted);
    EXPECT_EQ(counts.value("k"), 997);
    EXPECT_EQ(counts.value("border"), 4);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(restored) << "the last part failed";
    EXPECT_EQ(scalar("select count(*) from metaDb.Browse where hid > 100000 and remove = 1").toInt(), 1001)
        << "every row removed, and none put back by the failed change";

    // Without the refusal every part is put back.
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec("drop trigger metaDb.refuse"));
    }
    // The same change under the same limit, now without the trigger, shows that the earlier
    // failure came from the refusal and not from the number of ids.
    const int before = variableLimit(db, 501);
    EXPECT_TRUE(browse().setDataRemoved(hids, false, false));
    variableLimit(db, before);
    EXPECT_EQ(scalar("select count(*) from metaDb.Browse where hid > 100000 and remove = 0").toInt(), 1001);
}

TEST_F(MetaTree, AddVersionsIsAllOrNothing)
{
    const DbID node = add(kKeywords + ";v");
    {
        BSqlQuery q(db, true);
        // Refuses a single value, so a test can choose at which place in a batch the insert fails.
        ASSERT_TRUE(q.exec("CREATE TRIGGER metaDb.refuse BEFORE INSERT ON Browse WHEN NEW.value = 'bad' BEGIN "
                           "SELECT RAISE(ABORT, 'no'); END"));
    }
    auto items = [](const QStringList& values) {
        QList<BrowseTableItem> list;
        for (const QString& v : values) {
            BrowseTableItem i;
            i.childID = DbID(1, 5);
            i.value = BString(v);
            list.append(i);
        }
        return list;
    };
    QList<BrowseTableItem> good = items({"a", "b"});
    ASSERT_TRUE(browse().addVersions(node, good, false));
    // The list is filled in by the call: each item gets the id of its new link.
    EXPECT_TRUE(good[0].hid.isValid());
    EXPECT_EQ(live("Browse"), 2);
    // The refused item stands in the middle. "d" after it could be inserted, so a result taken
    // from the last insert alone would report success.
    QList<BrowseTableItem> mixed = items({"c", "bad", "d"});
    EXPECT_FALSE(browse().addVersions(node, mixed, false)) << "a failure before the last insert is a failure";
    EXPECT_EQ(live("Browse"), 2) << "rolled back";
    EXPECT_EQ(mixed[1].hid.hid, 0u);

    MetaVersionList list;
    list.metaItem.id = node;
    list.browseItems = good;
    BrowseTableItem ghost;
    // Names no row, so updating it changes nothing. It is followed by the link with value "a",
    // which the trigger refuses, and by "b", which could be changed.
    ghost.hid = HID(db, 0);
    list.browseItems.insert(0, ghost);
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec("CREATE TRIGGER metaDb.refuseZero BEFORE UPDATE ON Browse WHEN NEW.value = 'a' BEGIN "
                           "SELECT RAISE(ABORT, 'no'); END"));
    }
    EXPECT_FALSE(browse().setVersionsRemoved(list, true, false)) << "the first failure counts";
    // Both links are still live: "b" must not stay removed when the change of "a" has failed.
    EXPECT_EQ(live("Browse"), 2);
}

TEST_F(MetaTree, CopyToNewVersionCopiesTheLinks)
{
    const DbID k = add(kKeywords + ";copy");
    const DbID r = add(kRoot + ";Rating;3", "RATING");
    // Version 300 has two live links to k and one to r, plus a removed one. Only the live ones are
    // copied, so version 301 gets 2 + 1 = 3.
    link(k, DbID(db, 300), "copy");
    link(k, DbID(db, 300), "again");
    link(r, DbID(db, 300), "3");
    const HID gone = link(r, DbID(db, 300), "4");
    browse().setRemoved(gone, true);
    BUndoData undo;
    ASSERT_TRUE(browse().copyToNewVersion(DbID(db, 300), DbID(db, 301), &undo));
    EXPECT_EQ(scalar("select count(*) from Browse where childid = 301 and remove = 0").toInt(), 3);
    EXPECT_EQ(scalar(QString("select count(*) from Browse where childid = 301 and id = %1").arg(k.id)).toInt(), 2);
    // The undo record groups the new links by node, so both copies on k are found under one key.
    EXPECT_EQ(undo.m_associationsAdded.value(k).browseItems.size(), 2);
    EXPECT_TRUE(browse().copyToNewVersion(DbID(db, 999), DbID(db, 998), nullptr)) << "nothing to copy";
}

TEST_F(MetaTree, BrowseStepFifteenKeepsOneOfEachLiveRow)
{
    const DbID node = add(kKeywords + ";s");
    link(node, DbID(db, 1), "  same");
    link(node, DbID(db, 1), "  same");
    const HID gone = link(node, DbID(db, 2), "gone");
    browse().setRemoved(gone, true);
    {
        BSqlQuery q(db, true);
        // Set on all rows so that the reset to 0 by the step can be seen.
        q.exec("update Browse set private = 1");
    }
    BSqlQuery query(db, true);
    EXPECT_TRUE(browse().upgrade(15, db, query));
    // Three rows become one: the two equal live links are folded together and the removed one is
    // deleted. The blanks in front of the value go as well.
    EXPECT_EQ(scalar("select count(*) from Browse").toInt(), 1);
    EXPECT_EQ(scalar("select value from Browse").toString(), "same");
    EXPECT_EQ(scalar("select private from Browse").toInt(), 0);
    // The table's indexes must be there after the step; losing one would change no result but slow
    // the lookups.
    EXPECT_EQ(scalar("select count(*) from metaDb.sqlite_master where type = 'index' and tbl_name = 'Browse'").toInt(),
              4);
    // A version for which this table has no work counts as a success.
    EXPECT_TRUE(browse().upgrade(2, db, query));
}

// Keyword nodes whose name starts with a blank are cleaned: one with a clean twin is folded into
// it (its children and links go to the twin), a lone one is renamed in place; a move that
// fails makes the step fail.
TEST_F(MetaTree, MetadataStepFifteenFoldsBlankLedKeywordsIntoTheirTwins)
{
    const DbID lone = add(kKeywords + "; lone", "KW");
    const DbID twin = add(kKeywords + ";both", "KW");
    const DbID dup = add(kKeywords + "; both", "KW");
    const DbID child = add(kKeywords + "; both;child", "KW", dup);
    ASSERT_TRUE(lone.isValid() && twin.isValid() && dup.isValid() && child.isValid());
    // Checks the starting point: addItem has kept the blank in the value. If it were trimmed on
    // the way in, the step would have nothing to clean.
    ASSERT_EQ(scalar(QString("select value from MetaData where id = %1").arg(dup.id)).toString(), " both");
    link(dup, DbID(db, 7), "x");
    BSqlQuery query(db, true);
    EXPECT_TRUE(meta().upgrade(15, db, query));
    EXPECT_EQ(scalar(QString("select path from MetaData where id = %1").arg(lone.id)).toString(), kKeywords + ";lone");
    EXPECT_EQ(scalar(QString("select value from MetaData where id = %1").arg(lone.id)).toString(), "lone");
    EXPECT_EQ(scalar(QString("select count(*) from MetaData where id = %1").arg(dup.id)).toInt(), 0);
    // The child's own name has no blank in front, so the child is not folded itself; it is only
    // given the twin as its new parent.
    EXPECT_EQ(scalar(QString("select parent from MetaData where id = %1").arg(child.id)).toULongLong(), twin.id);
    EXPECT_EQ(scalar(QString("select count(*) from Browse where id = %1 and childid = 7").arg(twin.id)).toInt(), 1);
    EXPECT_EQ(scalar(QString("select count(*) from Browse where id = %1").arg(dup.id)).toInt(), 0);

    // A second blank-led twin whose links cannot be moved.
    const DbID again = add(kKeywords + ";  both", "KW");
    // Its clean name is "both" again, so the step must fold it into the twin and move its link.
    ASSERT_TRUE(again.isValid());
    link(again, DbID(db, 8), "y");
    {
        BSqlQuery q(db, true);
        // Fires only for updates that set the id column, which is what moving a link to another
        // node does. Other changes to Browse still go through.
        ASSERT_TRUE(q.exec("CREATE TRIGGER metaDb.noMoves BEFORE UPDATE OF id ON Browse BEGIN SELECT RAISE(ABORT, "
                           "'refused'); END"));
    }
    BSqlQuery failing(db, true);
    EXPECT_FALSE(meta().upgrade(15, db, failing));
}

TEST(MetaVersionLists, RecursiveInsertCases)
{
    struct Case {
        QString path;
        QString type;
        QMap<QString, QPair<QString, bool>> expected; // key -> (value, implied)
    };
    // The last name of a path is the value of the node above it, and each level further up holds
    // the name of the level below as an implied value. "R;A;B;v" gives R;A;B the value v and R;A
    // the implied value B. The root gets no entry, so "R;v" yields nothing. Under IPTC, a STRING
    // keeps everything after the fourth name as one value, "x;y", while an INTEGER is split at
    // each separator.
    const QList<Case> cases{
        {"R;A;B;v", "INTEGER", {{"R;A;B", {"v", false}}, {"R;A", {"B", true}}}},
        {"R;;v", "STRING", {{"R;", {"v", false}}}},
        {"R;v", "STRING", {}},
        {"Root of All Meta;IPTC;S;F;x;y",
         "STRING",
         {{"Root of All Meta;IPTC;S;F", {"x;y", false}},
          {"Root of All Meta;IPTC;S", {"F", true}},
          {"Root of All Meta;IPTC", {"S", true}}}},
        {"Root of All Meta;IPTC;S;F;x",
         "STRING",
         {{"Root of All Meta;IPTC;S;F", {"x", false}},
          {"Root of All Meta;IPTC;S", {"F", true}},
          {"Root of All Meta;IPTC", {"S", true}}}},
        {"Root of All Meta;IPTC;S;F;x;y",
         "INTEGER",
         {{"Root of All Meta;IPTC;S;F;x", {"y", false}},
          {"Root of All Meta;IPTC;S;F", {"x", true}},
          {"Root of All Meta;IPTC;S", {"F", true}},
          {"Root of All Meta;IPTC", {"S", true}}}},
    };
    for (const Case& c : cases) {
        QHash<QString, MetaVersionList> lists;
        QList<BrowseTableItem> items{BrowseTableItem()};
        EXPECT_TRUE(MetaVersionList::recursiveMetaInsert(c.path, c.type, lists, items));
        // The sizes are compared as well as the keys, so an extra level, such as one for the root,
        // is noticed too.
        EXPECT_EQ(lists.size(), c.expected.size()) << c.path.toStdString();
        for (auto it = c.expected.constBegin(); it != c.expected.constEnd(); ++it) {
            ASSERT_TRUE(lists.contains(it.key())) << c.path.toStdString() << " " << it.key().toStdString();
            const MetaVersionList& l = lists.value(it.key());
            ASSERT_EQ(l.browseItems.size(), 1);
            EXPECT_EQ(QString(l.browseItems[0].value), it.value().first);
            EXPECT_EQ(l.browseItems[0].implied, it.value().second) << it.key().toStdString();
            EXPECT_EQ(QString(l.metaItem.type), c.type);
        }
        // The implied flag is set on copies in the lists; the caller's own item must stay as it
        // was.
        EXPECT_FALSE(items[0].implied);
    }

    // No items: every level still gets its node, with nothing in it.
    QHash<QString, MetaVersionList> lists;
    QList<BrowseTableItem> none;
    EXPECT_TRUE(MetaVersionList::recursiveMetaInsert(QStringLiteral("R;A;B;v"), QStringLiteral("INTEGER"), lists, none));
    // R;A;B and R;A, the same two levels as in the first case above.
    EXPECT_EQ(lists.keys().size(), 2);
    for (const char* node : {"R;A;B", "R;A"}) {
        ASSERT_TRUE(lists.contains(QLatin1String(node))) << node;
        EXPECT_TRUE(lists.value(QLatin1String(node)).browseItems.isEmpty()) << node;
    }
    EXPECT_TRUE(none.isEmpty());
}

// A level that cannot be written fails the whole path: neither it nor anything below it is made,
// and the caller is told, whichever level of the path is refused.
TEST_F(MetaTree, AddPathFailsWhenALevelCannotBeWritten)
{
    {
        BSqlQuery q(db, true);
        // Refuses a node by its name, so each case decides through its path which level fails.
        ASSERT_TRUE(q.exec("create trigger metaDb.refuseLevel before insert on MetaData when new.value = 'Broken' "
                           "begin select raise(abort, 'refused'); end"));
    }
    const struct {
        const char* path;  // below the keywords
        const char* made;  // the deepest level that may exist afterwards ("" for none)
    } cases[] = {{"Broken;Leaf", ""}, {"Broken;Mid;Leaf", ""}, {"Fine;Broken;Leaf", "Fine"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        BUndoData undo;
        MetaTableItem item;
        item.path = BString(kKeywords + ";" + QLatin1String(c.path));
        item.type = BString("KW");
        EXPECT_FALSE(meta().addPath(item, db, &undo));
        EXPECT_FALSE(meta().getIDForPath(item.path, db).isValid());
        EXPECT_FALSE(meta().getIDForPath(BString(kKeywords + ";Broken"), db).isValid());
        const QString made = QLatin1String(c.made);
        // What was made before the failure is still recorded, so the caller can take it back. With
        // nothing made, the record must be empty.
        if (!made.isEmpty())
            EXPECT_EQ(undo.m_pathsAdded, QList<DbID>({meta().getIDForPath(BString(kKeywords + ";" + made), db)}));
        else
            EXPECT_TRUE(undo.m_pathsAdded.isEmpty());
    }
    MetaTableItem fine;
    fine.path = BString(kKeywords + ";Whole;Leaf");
    // The trigger is still in place, but neither name is the refused one. No undo record is given,
    // which addPath accepts.
    EXPECT_TRUE(meta().addPath(fine, db, nullptr)) << "other paths are still made";
    EXPECT_TRUE(meta().getIDForPath(fine.path, db).isValid());
}

// A change of many rows that succeeds is silent; one whose statement fails names it and the
// database's answer in the log.
TEST_F(MetaTree, RemovedFlagChangesLogOnlyTheirFailures)
{
    {
        BSqlQuery q(db, true);
        ASSERT_TRUE(q.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3) "
                           "insert into metaDb.Browse (hid, id, childID, value, master, private, implied, remove) "
                           "select i + 200000, 1, i, 'v', 0, 0, 0, 0 from n"));
    }
    QList<HID> hids;
    for (int i = 1; i <= 3; ++i)
        hids << HID(db, quint64(i + 200000));
    // The flag tells setDataRemoved whether the caller already has a transaction open. What is
    // logged must not depend on it.
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside the caller's transaction" : "in its own transaction");
        QStringList quiet;
        bool removed;
        {
            // The capture lives only as long as the one call, so the statements that set up the
            // trigger cannot add lines to it.
            LogCapture log;
            removed = browse().setDataRemoved(hids, true, inTransaction);
            quiet = log.lines().filter(QLatin1String("Browse"));
        }
        EXPECT_TRUE(removed);
        EXPECT_TRUE(quiet.isEmpty()) << quiet.join(QLatin1Char('\n')).toStdString();
        {
            BSqlQuery q(db, true);
            // Refuses the middle one of the three links. All three go into one statement, so that
            // statement fails as a whole.
            ASSERT_TRUE(q.exec("create trigger metaDb.refuse before update on Browse when old.hid = 200002 begin "
                               "select raise(abort, 'refused here'); end"));
        }
        QString text;
        bool restored;
        {
            LogCapture log;
            restored = browse().setDataRemoved(hids, false, inTransaction);
            text = log.lines().join(QLatin1Char('\n'));
        }
        {
            BSqlQuery q(db, true);
            // Dropped inside the loop, because the second pass makes a trigger of the same name
            // and SQLite would refuse a duplicate.
            ASSERT_TRUE(q.exec("drop trigger metaDb.refuse"));
        }
        EXPECT_FALSE(restored);
        // The logged statement has one placeholder per id, three here, and the values are not
        // written into it.
        EXPECT_TRUE(text.contains(QLatin1String("UPDATE Browse SET remove = ? WHERE hid IN (?,?,?)"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("refused here"))) << text.toStdString();
    }
}

// A list of versions is read in as few statements as its parts need: a list that fills its last
// part exactly runs no further, empty statement, and every version on either side of a border counts.
TEST_F(MetaTree, KeywordCountsRunOneStatementPerPartOfIds)
{
    // Read from the code under test, so the cases below follow if the size of a part is changed.
    const int part = AssetDB::idsPerStatement;
    {
        BSqlQuery q(db, true);
        // Twice the size of a part is the longest list used below, so every version asked for
        // exists and has exactly one keyword.
        const QString numbers =
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ").arg(2 * part);
        ASSERT_TRUE(q.exec(numbers + "insert into Version (id, settingID, remove) select i, i + 5000, 0 from n"));
        ASSERT_TRUE(q.exec(numbers + "insert into settingsDb.NewSettingsMulti (settingsID, layer, name, value, remove) "
                                     "select i + 5000, 0, 'keywordlist', 'k', 0 from n"));
    }
    Database* database = DbManager::instance()->connection(db)->database();
    struct Case { int versions; int statements; };
    // One id, or any number up to a full part, takes one statement; one id more takes two, and so
    // do two full parts. Rounding down and adding one would give 2 for a single full part and 3
    // for two.
    for (Case c : {Case{1, 1}, Case{part - 1, 1}, Case{part, 1}, Case{part + 1, 2}, Case{2 * part, 2}}) {
        QList<DbID> versions;
        for (int i = 1; i <= c.versions; ++i)
            versions << DbID(db, quint64(i));
        QStringList trace;
        database->setTrace(&trace);
        QMap<QString, int> counts;
        const bool ok = browse().getKeywordsForVersions(counts, versions, BString("keywordlist"));
        // The trace list is local to one pass of the loop, so the connection must let go of it
        // before the pass ends.
        database->setTrace(nullptr);
        EXPECT_TRUE(ok) << c.versions;
        EXPECT_EQ(counts.value("k"), c.versions);
        // Counts only statements that name the keyword table, so anything else the connection runs
        // does not change the number.
        const int statements = int(std::count_if(trace.begin(), trace.end(), [](const QString& s) {
            return s.contains(QLatin1String("NewSettingsMulti"));
        }));
        EXPECT_EQ(statements, c.statements) << c.versions << " versions";
    }
}
