// Settings rows, per-setting values with list options, history and revisions.
#include "CatalogueFixture.h"

namespace {
// Fields not named here, such as the revision, keep their defaults, and callers that need them set
// them afterwards. With multi set the value is a list option, stored in NewSettingsMulti instead
// of NewSettings, where one name may have several rows.
NewSettingsItem value(quint64 id, int layer, const char* name, const char* text, bool multi = false)
{
    NewSettingsItem item;
    item.settingsID = id;
    item.layer = layer;
    item.name = QString::fromUtf8(name);
    item.value = QString::fromUtf8(text);
    item.isMultiValued = multi;
    return item;
}

// Layer -1 asks for every layer. Only keyword rows are kept, so other list options such as
// "Category" do not disturb the comparison, and sorting makes the result independent of the order
// in which rows are read.
QStringList listValues(NewSettingsTable& table, DbID id)
{
    QMultiMap<int, NewSettingsItem> out;
    table.getItems(out, id, -1);
    QStringList values;
    for (const NewSettingsItem& i : out)
        if (i.name == QLatin1String("keywordlist"))
            values << i.value;
    values.sort();
    return values;
}
} // namespace

TEST_F(Catalogue, SettingsRows)
{
    SettingsTable& settings = assets->settingsTable;
    SettingsTableItem item;
    item.id = DbID(db, 12345);
    item.currentHistory = 3;
    const DbID id = settings.addSettings(item, db);
    ASSERT_TRUE(id.isValid());
    // This overload allocates its own id, so the 12345 set by the caller is not used.
    EXPECT_NE(id, item.id);
    EXPECT_EQ(assets->idTable.getIDType(id), IDTable::Settings);
    SettingsTableItem read;
    read.id = id;
    ASSERT_TRUE(settings.getItem(read));
    EXPECT_EQ(read.currentHistory, 3);
    EXPECT_TRUE(read.modifiedDate.isEmpty());

    // The overload taking an id keeps the row number, 777, but writes to the catalogue given as
    // second argument, whatever catalogue the id itself carries.
    ASSERT_TRUE(settings.addSettings(DbID(2, 777), db));
    SettingsTableItem plain;
    plain.id = DbID(db, 777);
    ASSERT_TRUE(settings.getItem(plain));
    // A row created from an id alone has no current history entry, which reads as -1.
    EXPECT_EQ(plain.currentHistory, -1);

    read.currentHistory = 42;
    read.modifiedDate = catalogueDate(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 8), Qt::UTC));
    ASSERT_TRUE(settings.updateSettings(read));
    SettingsTableItem again;
    again.id = id;
    settings.getItem(again);
    EXPECT_EQ(again.currentHistory, 42);
    // Milliseconds are padded to three digits: 7 seconds and 8 milliseconds become "07.008".
    EXPECT_EQ(QString(again.modifiedDate), QStringLiteral("2021-03-04 05:06:07.008"));
}

TEST_F(Catalogue, ValuesAndListOptions)
{
    NewSettingsTable& table = assets->newSettingsTable;
    const DbID id(db, 2000);
    QMultiMap<int, NewSettingsItem> items;
    items.insert(0, value(id.id, 0, "exposure", "1.5"));
    // The quote in the name and the SQL in the value have to be stored as plain data. Pasted into
    // the text of a statement, either would end the string early.
    items.insert(2, value(id.id, 2, "it's", "x'); DROP TABLE NewSettings;--"));
    items.insert(0, value(id.id, 0, "keywordlist", "K1", true));
    items.insert(0, value(id.id, 0, "keywordlist", "K3", true));
    items.insert(0, value(id.id, 0, "Category", "C", true));
    ASSERT_TRUE(table.addOrUpdate(items, db, false, false));
    EXPECT_EQ(listValues(table, id), (QStringList{"K1", "K3"}));

    // K1 and K2 over K1 and K3: exactly K1 and K2, and layer 2 is gone.
    QMultiMap<int, NewSettingsItem> next;
    next.insert(0, value(id.id, 0, "exposure", "2"));
    next.insert(0, value(id.id, 0, "keywordlist", "K1", true));
    next.insert(0, value(id.id, 0, "keywordlist", "K2", true));
    ASSERT_TRUE(table.addOrUpdate(next, db, false, false));
    EXPECT_EQ(listValues(table, id), (QStringList{"K1", "K2"}));
    // The second map had no entry for layer 2. With both flags false, an update replaces the plain
    // values of all layers, not just those it mentions.
    QMultiMap<int, NewSettingsItem> layer2;
    table.getItems(layer2, id, 2);
    EXPECT_TRUE(layer2.isEmpty());
    QMultiMap<int, NewSettingsItem> all;
    table.getItems(all, id, -1);
    int categories = 0;
    for (const NewSettingsItem& i : all)
        categories += i.name == QLatin1String("Category");
    EXPECT_EQ(categories, 1); // list options the map does not carry keep their rows

    QMultiMap<int, NewSettingsItem> keep;
    keep.insert(0, value(id.id, 0, "keywordlist", "K3", true));
    // With the last argument true the new list values join the stored ones: K3 is added to K1 and
    // K2.
    ASSERT_TRUE(table.addOrUpdate(keep, db, false, true));
    EXPECT_EQ(listValues(table, id), (QStringList{"K1", "K2", "K3"}));
    // An empty map succeeds without touching anything. It must not be taken as a request to clear
    // the settings, so all three keywords stay.
    EXPECT_TRUE(table.addOrUpdate(QMultiMap<int, NewSettingsItem>(), db, false, false));
    EXPECT_EQ(listValues(table, id).size(), 3);

    // With an empty target id the copy gets a new id of its own, and the list options are copied
    // along with the plain values.
    const DbID copy = table.duplicateSettings(id, DbID(), false);
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(listValues(table, copy), (QStringList{"K1", "K2", "K3"}));
    // Depth 0 means that no transaction was left open by the calls above.
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
}

// A statement that fails amid an update rolls the whole update back, the rows it had deleted
// first included, and leaves no transaction open for the next write to commit.
TEST_F(Catalogue, AFailedUpdateLeavesTheRowsAsTheyWere)
{
    NewSettingsTable& table = assets->newSettingsTable;
    const DbID id(db, 3000);
    QMultiMap<int, NewSettingsItem> items;
    items.insert(0, value(id.id, 0, "exposure", "1"));
    items.insert(0, value(id.id, 0, "keywordlist", "K1", true));
    ASSERT_TRUE(table.addOrUpdate(items, db, false, false));
    {
        BSqlQuery q(db, true);
        // Refuses one particular value in the list table only. The plain value of the same update
        // is still accepted, so the failure comes partway through the work.
        ASSERT_TRUE(q.exec("CREATE TRIGGER settingsDb.refuse BEFORE INSERT ON NewSettingsMulti "
                           "WHEN NEW.value = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    }
    QMultiMap<int, NewSettingsItem> next;
    next.insert(0, value(id.id, 0, "exposure", "2"));
    next.insert(0, value(id.id, 0, "keywordlist", "bad", true));
    EXPECT_FALSE(table.addOrUpdate(next, db, false, false));
    EXPECT_EQ(DbManager::instance()->connection(db)->database()->depth(), 0);
    QMultiMap<int, NewSettingsItem> read;
    ASSERT_TRUE(table.getItems(read, id, -1));
    QStringList rows;
    for (const NewSettingsItem& i : read)
        rows << i.name + "=" + i.value;
    rows.sort();
    // A partial write would show as "exposure=2" or as a lost keyword row.
    EXPECT_EQ(rows, (QStringList{"exposure=1", "keywordlist=K1"}));
    // The next update writes and commits only its own rows.
    QMultiMap<int, NewSettingsItem> other;
    // Uses another settings id, 3001, so anything that changes under 3000 now can only come from
    // the failed update.
    other.insert(0, value(id.id + 1, 0, "exposure", "3"));
    ASSERT_TRUE(table.addOrUpdate(other, db, false, false));
    EXPECT_EQ(scalar(QString("select value from NewSettings where settingsID = %1").arg(id.id)).toString(), "1");
    EXPECT_EQ(scalar("select count(*) from NewSettingsMulti").toInt(), 1);
}

// Sets up one row in each of the three tables, so a count of 1 below means that the table's single
// row was hidden.
TEST_F(Catalogue, RemovingSettingsHidesEveryRowOrNone)
{
    NewSettingsTable& table = assets->newSettingsTable;
    SettingsTableItem s;
    const DbID id = assets->settingsTable.addSettings(s, db);
    QMultiMap<int, NewSettingsItem> items;
    items.insert(0, value(id.id, 0, "exposure", "1"));
    items.insert(0, value(id.id, 0, "keywordlist", "K1", true));
    ASSERT_TRUE(table.addOrUpdate(items, db, false, false));
    QMap<int, NewSettingsItem> history;
    history.insert(0, value(id.id, 0, "exposure", "1"));
    ASSERT_TRUE(assets->historyTable.addHistory(history, id, false));

    EXPECT_FALSE(table.removeID(DbID(db, 0)));
    ASSERT_TRUE(table.removeID(id));
    for (const char* t : {"NewSettings", "NewSettingsMulti", "History"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where remove = 1").arg(t)).toInt(), 1) << t;
    // Makes the rows visible again, so that the failing removal below starts from a count of 0.
    ASSERT_TRUE(table.unRemoveID(id));
    {
        BSqlQuery q(db, true);
        // Without this table one part of the removal must fail, and the rows in NewSettings must
        // then not stay hidden.
        q.exec(QStringLiteral("DROP TABLE Settings"));
    }
    EXPECT_FALSE(table.removeID(id));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from NewSettings where remove = 1")).toInt(), 0);
}

// Revisions are numbered on from the last one, call after call, with the name each was given; the
// next start of the table numbers on from the newest one stored.
TEST_F(Catalogue, EachNewRevisionTakesTheNumberAfterTheLastOne)
{
    RevisionTable& revisions = assets->revisionTable;
    const long long first = revisions.newRevision(db, QStringLiteral("Exposure"));
    ASSERT_GE(first, 0);
    EXPECT_EQ(revisions.newRevision(db, QStringLiteral("Crop")), first + 1);
    EXPECT_EQ(revisions.newRevision(db, QStringLiteral("Tint")), first + 2);
    QMap<long long, QString> names;
    // first + 3 has not been handed out yet. An unknown number is simply left out of the map and
    // does not make the call fail.
    ASSERT_TRUE(revisions.revisionNames(names, {first, first + 1, first + 2, first + 3}, db));
    EXPECT_EQ(names, (QMap<long long, QString>{{first, QStringLiteral("Exposure")},
                                               {first + 1, QStringLiteral("Crop")},
                                               {first + 2, QStringLiteral("Tint")}}));
    ASSERT_TRUE(revisions.initRevisions(db));
    // Neither restarts nor skips: the three numbers already stored are followed directly by the
    // next one.
    EXPECT_EQ(revisions.newRevision(db, QStringLiteral("Sharpen")), first + 3);
}

TEST_F(Catalogue, HistoryAndRevisions)
{
    RevisionTable& revisions = assets->revisionTable;
    HistoryTable& history = assets->historyTable;
    // Numbering of an empty table starts at 0.
    EXPECT_EQ(revisions.newRevision(db, QStringLiteral("first")), 0);
    {
        BSqlQuery q(db, true);
        // Written past the table object, whose counter does not notice it. Only initRevisions()
        // below reads the stored maximum, 41, and makes 42 the next number.
        q.exec(QStringLiteral("insert into Revision values (41, 'old', 0)"));
    }
    revisions.initRevisions(db);
    EXPECT_EQ(revisions.newRevision(db, QStringLiteral("Bob's step")), 42);
    QMap<long long, QString> names;
    ASSERT_TRUE(revisions.revisionNames(names, {42, 7}, db));
    EXPECT_EQ(names, (QMap<long long, QString>{{42, QStringLiteral("Bob's step")}}));
    // Writing a number that already exists returns that number and leaves the stored name alone,
    // as the read below confirms.
    EXPECT_EQ(revisions.writeRevision(db, QStringLiteral("other"), 42), 42);
    names.clear();
    revisions.revisionNames(names, {42}, db);
    EXPECT_EQ(names.value(42), QStringLiteral("Bob's step"));

    const DbID id(db, 3000);
    QMultiMap<int, NewSettingsItem> items;
    for (int layer : {0, 1, 2}) {
        // The items carry settings id 999 on purpose: addHistory() must file them under the id
        // passed to it, 3000.
        NewSettingsItem i = value(999, layer, "exposure", "v");
        i.revision = 42;
        items.insert(layer, i);
    }
    ASSERT_TRUE(history.addHistory(items, id, false));
    QMultiMap<long long, NewSettingsItem> out;
    ASSERT_TRUE(history.getHistory(out, id));
    // The three entries share revision and name and differ only in layer, and none may replace
    // another.
    EXPECT_EQ(out.count(42), 3);
    for (const NewSettingsItem& i : out)
        EXPECT_EQ(i.settingsID, id.id);

    // deleteSettings takes the revisions of the id's history with it.
    ASSERT_TRUE(assets->newSettingsTable.deleteSettings(id));
    names.clear();
    revisions.revisionNames(names, {42}, db);
    EXPECT_TRUE(names.isEmpty());
    out.clear();
    history.getHistory(out, id);
    EXPECT_TRUE(out.isEmpty());
}
