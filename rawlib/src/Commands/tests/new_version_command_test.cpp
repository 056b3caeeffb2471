// New versions of imported files: naming, stacking with the source, the four sources of
// settings, and undo and redo that give back the same ids, hids and settings.
#include "Commands/NewVersionCommand.h"

#include "Commands/CommandServices.h"
#include "Catalogue/ThumbTable.h"
#include "Catalogue/VersionTable.h"

#include "VersionCommandFixture.h"

// What the commands tell the metadata browser's numbers, call by call.
static QStringList g_counts;
// Turns one call into one string, such as "new 12,13". Comparing the list thus checks the order of
// the calls and how the ids were grouped, not just which ids came.
static QString countCall(const char* what, const QList<DbID>& versions)
{
    QStringList ids;
    for (const DbID& v : versions)
        ids << QString::number(v.id);
    return QLatin1String(what) + QLatin1Char(' ') + ids.join(QLatin1Char(','));
}
// These definitions only note the call, so the tests can read what the commands asked for. The
// list is shared by all tests, and one that reads it has to clear it first.
void CommandServices::countNewVersions(const QList<DbID>& versions) { g_counts << countCall("new", versions); }
void CommandServices::recountVersions(const QList<DbID>& versions) { g_counts << countCall("recount", versions); }
void CommandServices::uncountVersions(const QList<DbID>& versions) { g_counts << countCall("uncount", versions); }
// The versions handed to the preview queue.
static QList<DbID> g_previews;
// Appends to one flat list, so how the versions were grouped into calls is not kept.
void CommandServices::queuePreviews(const QList<DbID>& versions, bool) { g_previews += versions; }

namespace {

// Fixture for the new version tests. They read the finished records from the command and compare
// them with the catalogue's rows.
class NewVersions : public VersionCommands
{
protected:
    // The versions exist and records() is filled by the time this returns, before any push. The
    // caller has to hand the command to the Commander or own it itself.
    NewVersionCommand* make(const QList<SelectionRecord>& records, int action)
    {
        auto* cmd = new NewVersionCommand(select(records), action);
        cmd->finalize();
        return cmd;
    }
    QString nameOf(const DbID& version)
    {
        return one(QStringLiteral("select name from Version where id = ?"), {qlonglong(version.id)}).toString();
    }
    // A column name cannot be bound as a parameter, so it is put into the text of the query. Only
    // the id is bound.
    QVariant column(const DbID& version, const char* name)
    {
        return one(QStringLiteral("select %1 from Version where id = ?").arg(QLatin1String(name)),
                   {qlonglong(version.id)});
    }
};

TEST_F(NewVersions, FromCurrentStacksAFolderVersionAndUndoRedoKeepIdsAndHids)
{
    const SelectionRecord a = item("IMG_0001.jpg");
    const QStringList before = state();
    const auto filesBefore = libraryFiles();
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(make({a}, NewVersionCommand::FromCurrent)));
    // Commands are counted from the oldest, so 0 is the first one pushed since the last clear.
    auto* cmd = static_cast<const NewVersionCommand*>(stack->command(0));
    ASSERT_EQ(cmd->records().size(), 1);
    // A copy, so the ids stay at hand through the undo and redo calls below.
    const NvRecord rec = cmd->records().first();
    const DbID v = rec.newVersionRow.childID;
    // The image had one version and no numbered name, so the number is 1 + 1 = 2.
    EXPECT_EQ(nameOf(v), QStringLiteral("IMG_0001_v2"));
    // The source was not in a stack yet, so one had to be made.
    ASSERT_TRUE(rec.newStack.isValid());
    // The folder holds the stack's row where the version's was; the stack holds both.
    EXPECT_EQ(rows(QStringLiteral("select childID, type, isStack from Container where hid = ? and remove = 0"),
                   {qlonglong(rec.stackRow.hid)}),
              QStringList{QStringLiteral("%1|4|1").arg(rec.newStack.id)});
    // Ordered by hid, the source comes first: the new row got a higher hid and the source's was
    // not given anew.
    EXPECT_EQ(rows(QStringLiteral("select hid from Container where id = ? and remove = 0 order by hid"),
                   {qlonglong(rec.newStack.id)}),
              (QStringList{QString::number(a.hid.hid), QString::number(rec.newVersionRow.hid.hid)}))
        << "the source keeps its hid";
    // The contents are compared and not the ids, because the copy lies under an id of its own.
    EXPECT_EQ(settingsOf(column(v, "settingID")), settingsOf(one("select settingID from Version where id = ?",
                                                                  {qlonglong(a.id.id)})));
    EXPECT_EQ(column(v, "sortdate"), one("select sortdate from Version where id = ?", {qlonglong(a.id.id)}));
    EXPECT_EQ(column(v, "rating").toInt(), 3) << "from the new settings' main layer";
    // The selection shows the source in the stack, visible and active.
    ASSERT_EQ(live->selectedRecords().size(), 1);
    // The selected record itself was changed: its parent is now the stack, and the undo below must
    // set it back to the folder.
    EXPECT_EQ(live->selectedRecords().first().parentId, rec.newStack);

    stack->undo();
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(settingsOf(column(v, "settingID")).isEmpty());
    EXPECT_EQ(live->selectedRecords().first().parentId, a.parentId);
    stack->redo();
    // This state, and not the one after the first run, is the measure for the second redo, because
    // the stack's row in the folder differs between the two.
    const QStringList redone = state();
    EXPECT_EQ(column(v, "remove").toInt(), 0);
    EXPECT_EQ(rows(QStringLiteral("select hid from Container where childID = ? and remove = 0"), {qlonglong(v.id)}),
              QStringList{QString::number(rec.newVersionRow.hid.hid)});
    // The stack's row in the folder now carries the source's name and order.
    EXPECT_EQ(rows(QStringLiteral("select childID, name from Container where hid = ? and remove = 0"),
                   {qlonglong(rec.stackRow.hid)}),
              QStringList{QStringLiteral("%1|%2").arg(rec.newStack.id).arg(QString(rec.sourceRowBefore.name))});
    stack->undo();
    EXPECT_EQ(state(), before);
    // Cleared here so that only the following redo and undo are counted. The first run's "new" is
    // not part of the expected list.
    g_counts.clear();
    stack->redo();
    EXPECT_EQ(state(), redone);
    EXPECT_EQ(libraryFiles(), filesBefore) << "no file is touched";
    stack->undo();
    const QString id = QString::number(v.id);
    // A redo brings back a version that was counted before, so it reports "recount" and not "new".
    EXPECT_EQ(g_counts, (QStringList{"recount " + id, "uncount " + id}))
        << "the metadata numbers follow the new version out and in again";
}

TEST_F(NewVersions, AMadeVersionEntersEveryMetadataCounter)
{
    g_counts.clear();
    ASSERT_TRUE(Commander::instance()->push(make({item("IMG_0002.jpg"), item("IMG_0003.tif")}, NewVersionCommand::FromCurrent)));
    auto* cmd = static_cast<const NewVersionCommand*>(Commander::instance()->command(0));
    ASSERT_EQ(cmd->records().size(), 2);
    // Two versions must give two calls with one id in each; a single "new 12,13" would fail.
    // records() lists the last selected first, so prepending restores the order of the calls.
    QStringList expected;
    for (const NvRecord& rec : cmd->records())
        expected.prepend(countCall("new", {rec.newVersionRow.childID})); // made in selection order
    EXPECT_EQ(g_counts, expected);
}

TEST_F(NewVersions, AStackedSourceGainsTheNewVersionAndTheNamesCountOn)
{
    const SelectionRecord a = item("IMG_0002.jpg");
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(make({a}, NewVersionCommand::FromCurrent)));
    const DbID firstStack = static_cast<const NewVersionCommand*>(stack->command(0))->records().first().newStack;
    // Taken after the first stack was made. If the list is unchanged later, the second command
    // added no stack.
    const QStringList infoBefore = rows("select id from ContainerInfo where remove = 0 order by id");

    // The source now lies in a stack: no new stack, the stack gains a row.
    const SelectionRecord again = item("IMG_0002.jpg");
    ASSERT_EQ(again.parentId, firstStack);
    ASSERT_TRUE(stack->push(make({again}, NewVersionCommand::FromImport)));
    const NvRecord rec = static_cast<const NewVersionCommand*>(stack->command(1))->records().first();
    // A null newStack is the record's sign that the source's own stack was used.
    EXPECT_TRUE(rec.newStack.isNull());
    // The largest number so far is that of "IMG_0002_v2", so the next is 3.
    EXPECT_EQ(nameOf(rec.newVersionRow.childID), QStringLiteral("IMG_0002_v3"));
    EXPECT_EQ(rows("select id from ContainerInfo where remove = 0 order by id"), infoBefore);
    // The source, "_v2" and "_v3".
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0", {qlonglong(firstStack.id)}).toInt(), 3);
    const QStringList withThree = state();
    stack->undo();
    // Undo takes out its own row only. The stack was made by the earlier command and stays.
    EXPECT_EQ(one("select count(*) from Container where id = ? and remove = 0", {qlonglong(firstStack.id)}).toInt(), 2);
    EXPECT_EQ(rows("select id from ContainerInfo where remove = 0 order by id"), infoBefore);
    stack->redo();
    EXPECT_EQ(state(), withThree);

    // Naming: the largest "_vN" plus one, else the number of versions plus one.
    ASSERT_TRUE(exec(QStringLiteral("update Version set name = 'IMG_0002_v5' where id = %1").arg(rec.newVersionRow.childID.id)));
    ASSERT_TRUE(stack->push(make({item("IMG_0002.jpg")}, NewVersionCommand::FromCurrent)));
    const DbID v6 = static_cast<const NewVersionCommand*>(stack->command(2))->records().first().newVersionRow.childID;
    // The largest number wins over the count: three versions would give 4, but "_v5" leads to 6.
    EXPECT_EQ(nameOf(v6), QStringLiteral("IMG_0002_v6"));
    ASSERT_TRUE(exec(QStringLiteral("update Version set name = 'first' where name like 'IMG_0002_v%'")));
    // The names are now "IMG_0002", "first" twice and "other", so no number is left to go on from.
    ASSERT_TRUE(exec(QStringLiteral("update Version set name = 'other' where id = %1").arg(v6.id)));
    // Empties the history but keeps the versions, so the next command is number 0 again.
    stack->clear();
    // Four versions now, none ending in "_v" and digits.
    ASSERT_TRUE(stack->push(make({item("IMG_0002.jpg")}, NewVersionCommand::FromCurrent)));
    // Four versions plus one gives 5. The name is free again, since the former "_v5" was renamed
    // above.
    EXPECT_EQ(nameOf(static_cast<const NewVersionCommand*>(stack->command(0))->records().first().newVersionRow.childID),
              QStringLiteral("IMG_0002_v5"));
}

TEST_F(NewVersions, FromMasterCopiesTheMasterVersionAndFromCurrentCopiesTheThumbnail)
{
    const SelectionRecord a = item("IMG_0003.tif");
    AssetManager* tables = AssetManager::instance();
    // Give the source a thumbnail.
    QByteArray bytes("thumbnail bytes");
    ThumbTable::ThumbTableData blob;
    // Points into the byte array without copying it, so the array must stay alive and unchanged
    // until addThumb has returned.
    blob.data = reinterpret_cast<unsigned char*>(bytes.data());
    blob.size = quint32(bytes.size());
    const DbID thumb = tables->thumbTable.addThumb(blob, db);
    ASSERT_TRUE(thumb.isValid());
    ASSERT_TRUE(tables->versionTable.setThumbID(a.id, thumb));
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(make({a}, NewVersionCommand::FromCurrent)));
    const NvRecord first = static_cast<const NewVersionCommand*>(stack->command(0))->records().first();
    ASSERT_TRUE(first.newThumb.isValid());
    // The new version gets a thumbnail row of its own with the same bytes, so hiding it on undo
    // does not touch the source's.
    EXPECT_NE(first.newThumb, thumb);
    EXPECT_EQ(one("select thumb from thumbDb.Thumb where id = ?", {qlonglong(first.newThumb.id)}).toByteArray(), bytes);
    stack->undo();
    // Undo marks the row as removed and does not delete it, which lets redo bring back the same
    // id.
    EXPECT_EQ(one("select remove from thumbDb.Thumb where id = ?", {qlonglong(first.newThumb.id)}).toInt(), 1);
    stack->redo();
    EXPECT_EQ(one("select remove from thumbDb.Thumb where id = ?", {qlonglong(first.newThumb.id)}).toInt(), 0);

    // Edit the master version's settings; a version from the master of the derived one copies them.
    const QVariant masterSettings = one("select settingID from Version where id = ?", {qlonglong(a.id.id)});
    // Only the master version's settings are changed. The derived version keeps what it copied
    // earlier, so the rating shows which of the two was read.
    ASSERT_TRUE(exec(QStringLiteral("update settingsDb.NewSettings set value = '4' where settingsID = %1 and name = "
                                      "'rating' and layer = 0")
                           .arg(masterSettings.toLongLong())));
    // The derived version is found by its name, which carries no file extension.
    const SelectionRecord derived = item("IMG_0003_v2");
    ASSERT_TRUE(stack->push(make({derived}, NewVersionCommand::FromMaster)));
    const NvRecord fromMaster = static_cast<const NewVersionCommand*>(stack->command(1))->records().first();
    EXPECT_TRUE(fromMaster.newStack.isNull()) << "the derived version lies in the stack";
    // The settings are read again here and so include the edit made above.
    EXPECT_EQ(settingsOf(column(fromMaster.newVersionRow.childID, "settingID")), settingsOf(masterSettings));
    EXPECT_EQ(column(fromMaster.newVersionRow.childID, "rating").toInt(), 4);
    EXPECT_TRUE(column(fromMaster.newVersionRow.childID, "thumbID").toULongLong() != 0);
}

TEST_F(NewVersions, UndoneVersionsComeBackWithTheirOwnSettings)
{
    const SelectionRecord a = item("IMG_0001.jpg");
    Commander* stack = Commander::instance();
    ASSERT_TRUE(stack->push(make({a}, NewVersionCommand::FromCurrent)));
    const NvRecord copy = static_cast<const NewVersionCommand*>(stack->command(0))->records().first();
    const QStringList copied = settingsOf(qlonglong(copy.newSettings.id));
    // Without this, the comparison after redo could succeed with two empty lists.
    ASSERT_FALSE(copied.isEmpty());
    stack->undo();
    // The source is edited while the new version is undone.
    ASSERT_TRUE(exec(QStringLiteral("update settingsDb.NewSettings set value = '5' where settingsID = %1 and name = "
                                      "'rating'")
                           .arg(copy.sourceSettings.id)));
    stack->redo();
    EXPECT_EQ(settingsOf(qlonglong(copy.newSettings.id)), copied) << "redo does not take up the source's edit";
    stack->clear();

    ASSERT_TRUE(stack->push(make({item("IMG_0004.tif")}, NewVersionCommand::FromDefaults)));
    const NvRecord defaults = static_cast<const NewVersionCommand*>(stack->command(0))->records().first();
    // The settings are stored under the new version's own id, while the import settings lie under
    // another one.
    EXPECT_EQ(defaults.newSettings, defaults.newVersionRow.childID) << "its own id";
    EXPECT_EQ(defaults.newImportSettings, defaults.sourceSettings) << "the built defaults";
    const QStringList built = settingsOf(qlonglong(defaults.newSettings.id));
    ASSERT_FALSE(built.isEmpty());
    EXPECT_FALSE(one("select modifiedDate from settingsDb.Settings where id = ?", {qlonglong(defaults.newSettings.id)})
                     .toString()
                     .isEmpty());
    stack->undo();
    // Undo must hide built settings just as it hides copied ones.
    EXPECT_TRUE(settingsOf(qlonglong(defaults.newSettings.id)).isEmpty());
    stack->redo();
    EXPECT_EQ(settingsOf(qlonglong(defaults.newSettings.id)), built);
    // The import settings must be readable after the redo too, not only the version's own.
    EXPECT_FALSE(settingsOf(qlonglong(defaults.newImportSettings.id)).isEmpty());
}

// The grid reads a version through its row's settingID, its settings asset by the version's
// own id, and the bulk commands write under that id: for a new version from any source, a rating
// change must reach both readers, and undo and redo of the version hide and bring back its rows.
TEST_F(NewVersions, ARatingChangeOfANewVersionIsSeenThroughSettingIDAndItsSettingsAsset)
{
    Commander* stack = Commander::instance();
    // Clearing the history does not undo anything, so the image gains one version per round. The
    // first round makes the stack and the later ones add to it.
    for (int action : {NewVersionCommand::FromCurrent, NewVersionCommand::FromMaster, NewVersionCommand::FromImport,
                       NewVersionCommand::FromDefaults}) {
        SCOPED_TRACE(action);
        ASSERT_TRUE(stack->push(make({item("IMG_0002.jpg")}, action)));
        const NvRecord rec = static_cast<const NewVersionCommand*>(stack->command(0))->records().first();
        const DbID v = rec.newVersionRow.childID;
        EXPECT_EQ(column(v, "settingID").toULongLong(), v.id);
        EXPECT_EQ(rec.newSettings, v);
        // Exactly one live row under the version's id, whichever source the settings came from.
        EXPECT_EQ(one("select count(*) from settingsDb.Settings where id = ? and remove = 0", {qlonglong(v.id)}).toInt(), 1);

        const QString made = ratingThroughSettingID(v); // empty where the defaults store no rating
        // Were the rating 4 already, the change to 4 below would prove nothing.
        ASSERT_NE(made, QStringLiteral("4"));
        // Goes onto the same history as a second command, so the first undo takes back the rating
        // and the next one the version.
        ASSERT_TRUE(rate({v}, 4));
        EXPECT_EQ(ratingThroughSettingID(v), QStringLiteral("4"));
        EXPECT_EQ(ratingThroughSettingsAsset(v), 4);
        EXPECT_EQ(column(v, "rating").toInt(), 4);

        stack->undo();
        EXPECT_EQ(ratingThroughSettingID(v), made);
        stack->undo();
        // Undoing the version hides its settings row along with it.
        EXPECT_EQ(one("select count(*) from settingsDb.Settings where id = ? and remove = 0", {qlonglong(v.id)}).toInt(), 0);
        stack->redo();
        EXPECT_EQ(one("select count(*) from settingsDb.Settings where id = ? and remove = 0", {qlonglong(v.id)}).toInt(), 1)
            << "the Settings row comes back with the version";
        // The version returns with the rating it was made with, as the rating command is still
        // undone at this point.
        EXPECT_EQ(ratingThroughSettingID(v), made);
        // The rating's own redo needs the history the version had when it was undone.
        stack->redo();
        EXPECT_EQ(ratingThroughSettingID(v), QStringLiteral("4"));
        EXPECT_EQ(ratingThroughSettingsAsset(v), 4);
        // Makes the next round's command number 0 again.
        stack->clear();
    }
}

TEST_F(NewVersions, DefaultsFitTheImageAndAnEmptySelectionThrows)
{
    const SelectionRecord a = item("IMG_0001.jpg");
    // A different rotation in the source's settings shows the defaults do not copy it.
    ASSERT_TRUE(Commander::instance()->push(make({a}, NewVersionCommand::FromDefaults)));
    const NvRecord rec = static_cast<const NewVersionCommand*>(Commander::instance()->command(0))->records().first();
    const QVariant id = qlonglong(rec.newSettings.id);
    // Reads one option from layer 0 of the new settings.
    auto value = [&](const char* option) {
        return one("select value from settingsDb.NewSettings where settingsID = ? and layer = 0 and name = ?",
                   {id, QString::fromLatin1(option)})
            .toString();
    };
    EXPECT_EQ(value("autorotate"), QStringLiteral("3")) << "orientation 6";
    EXPECT_EQ(value("kelvin"), value("okelvin"));
    EXPECT_EQ(value("kelvin"), value("lkelvin"));
    EXPECT_EQ(value("tint"), value("ctint"));
    // Built defaults have no thumbnail to copy, so the version starts without one. A null column
    // also reads as 0.
    EXPECT_EQ(column(rec.newVersionRow.childID, "thumbID").toULongLong(), 0u);
    EXPECT_FALSE(column(rec.newVersionRow.childID, "sortdate").toString().isEmpty());

    SelectionList empty;
    // Caught by hand and not with EXPECT_THROW, because the thrown number is checked as well as
    // its type.
    try {
        NewVersionCommand cmd(empty, NewVersionCommand::FromCurrent);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, 400);
    }
}

TEST_F(NewVersions, ARunEndsAtAFailingRecordAndKeepsWhatItMade)
{
    const SelectionRecord a = item("IMG_0001.jpg"), c = item("IMG_0003.tif");
    // The folder is real, but neither the row nor the version with this id is in the catalogue.
    SelectionRecord broken(HID(db, 999999), folderId, DbID(db, 999999));
    const QStringList before = state();
    // The list is shared by all tests, so it may still hold previews queued by earlier ones.
    g_previews.clear();
    // Versions are made in selection order: the first succeeds, the second fails, and the third is
    // not tried. The push still succeeds and leaves an undo step for what was made.
    ASSERT_TRUE(Commander::instance()->push(make({a, broken, c}, NewVersionCommand::FromCurrent)));
    const auto* cmd = static_cast<const NewVersionCommand*>(Commander::instance()->command(0));
    ASSERT_EQ(cmd->records().size(), 1);
    EXPECT_EQ(cmd->records().first().sourceRowBefore.childID, a.id);
    EXPECT_EQ(g_previews, QList<DbID>({cmd->records().first().newVersionRow.childID}))
        << "the version made before the failure gets its preview";
    EXPECT_EQ(one("select count(*) from Version where name like 'IMG_0003_v%'").toInt(), 0);
    // A run that ended early can be undone like a full one, and only the one record is taken back.
    Commander::instance()->undo();
    EXPECT_EQ(state(), before);
}

// A failure inside the record's transaction takes the built default settings back with it.
TEST_F(NewVersions, AFailedDefaultsRecordLeavesNoSettingsBehind)
{
    const SelectionRecord a = item("IMG_0001.jpg");
    const QStringList before = state();
    // Counts all rows, those marked as removed included, so a leftover that was merely hidden
    // would be noticed too.
    auto count = [&](const char* table) {
        return one(QStringLiteral("select count(*) from settingsDb.%1").arg(QLatin1String(table))).toInt();
    };
    const int settingsRows = count("Settings"), values = count("NewSettings");
    // The source is not stacked, so the command has to insert a ContainerInfo row for a new stack.
    // The trigger makes that insert fail.
    ASSERT_TRUE(exec(QStringLiteral("create trigger injected before insert on ContainerInfo begin select "
                                    "raise(abort, 'injected'); end")));
    ASSERT_TRUE(Commander::instance()->push(make({a}, NewVersionCommand::FromDefaults)));
    // Dropped at once, so the failure hits this one push and nothing after it.
    ASSERT_TRUE(exec(QStringLiteral("drop trigger injected")));
    EXPECT_TRUE(static_cast<const NewVersionCommand*>(Commander::instance()->command(0))->records().isEmpty());
    EXPECT_EQ(count("Settings"), settingsRows);
    EXPECT_EQ(count("NewSettings"), values);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(one("select count(*) from Version where name like 'IMG_0001_v%'").toInt(), 0);
}

// Records run from the last selected to the first; a master is queued for its sidecar once, and
// only where sidecars may be written for the catalogue.
TEST_F(NewVersions, RecordsRunBackwardsAndAMasterIsQueuedOnce)
{
    // The setting is global, so it is kept here and put back at the end.
    const bool allowed = globals->DoAllowCatalogXMPCreation;
    const SelectionRecord own = item("IMG_0002.jpg");
    // Gives the image a second version, so that two records with the same master can be selected
    // below.
    ASSERT_TRUE(Commander::instance()->push(make({own}, NewVersionCommand::FromCurrent)));
    Commander::instance()->clear();
    // Read after the push, because the source's row now lies in the stack.
    const SelectionRecord first = item("IMG_0002.jpg"), second = item("IMG_0002_v2");
    for (bool allow : {true, false}) {
        globals->DoAllowCatalogXMPCreation = allow;
        // Not pushed, so the test owns the command and frees it at the end of each round.
        std::unique_ptr<NewVersionCommand> cmd(make({first, second}, NewVersionCommand::FromImport));
        ASSERT_EQ(cmd->records().size(), 2);
        // records() holds the last selected first, the opposite of the selection's order.
        EXPECT_EQ(cmd->records().at(0).sourceRowBefore.childID, second.id);
        EXPECT_EQ(cmd->records().at(1).sourceRowBefore.childID, first.id);
        const QVariant master = one("select masterID from Version where id = ?", {qlonglong(first.id.id)});
        // Both records share this master, so the list must hold it once and not twice, or be empty
        // when sidecars are not allowed.
        EXPECT_EQ(cmd->undoData().m_xmpMasters,
                  allow ? QList<DbID>{DbID(db, master.toULongLong())} : QList<DbID>()) << allow;
    }
    globals->DoAllowCatalogXMPCreation = allowed;
}

} // namespace
