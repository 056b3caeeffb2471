// The layer commands change the live settings of imported versions and report each change by a
// signal; the history revert moves a version to a point of its settings history and back.
#include "BulkSettingsFixture.h"
#include "Commands/CHistoryCommand.h"
#include "Options/OptionIds.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Commands/SettingsLayerCommands.h"
#include "Asset/VersionAsset.h"

namespace {
using namespace bulkfixture;

// Works on the settings objects held in memory, not on rows: the layer commands change those
// objects directly, and tests set the current layer on them by hand to prepare a case. Signals are
// collected as text in one shared list, which makes their order and their arguments comparable in
// one step.
class LiveSettings : public BulkSettings
{
protected:
    // Settings hang off the version, so both are loaded in turn and waited for before use. Each
    // call asks for the asset again, so a test that depends on one particular object holds on to
    // the pointer.
    AssetPtr<SettingsAsset> settingsOf(const DbID& id)
    {
        AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<SettingsAsset> s = v->settingsAsset();
        s->waitBlock(user);
        return s;
    }

    // "signal version layer" lines in emission order.
    void record(SettingsLayerCommandBase& command)
    {
        QObject::connect(&command, &SettingsLayerCommandBase::layerAdded,
                         [this](DbID v, int l) { emitted << QStringLiteral("added %1 %2").arg(v.id).arg(l); });
        QObject::connect(&command, &SettingsLayerCommandBase::layerRemoved,
                         [this](DbID v, int l) { emitted << QStringLiteral("removed %1 %2").arg(v.id).arg(l); });
        QObject::connect(&command, &SettingsLayerCommandBase::layerSelected,
                         [this](DbID v, int l) { emitted << QStringLiteral("selected %1 %2").arg(v.id).arg(l); });
    }

    // Shared by all commands passed to record(); tests clear it before the step they want to look
    // at.
    QStringList emitted;
};

TEST_F(LiveSettings, AddSelectAndRemoveLayersWithTheirSignals)
{
    const QList<DbID> v = importVersions(2, db);
    AddSettingsLayer add;
    add.versions = v;
    record(add);
    ASSERT_TRUE(add.redo());
    EXPECT_EQ(emitted, QStringList({QStringLiteral("added %1 1").arg(v[0].id), QStringLiteral("added %1 1").arg(v[1].id)}));
    // The new layer is last by position. Its id must not be 0, which is the main layer's.
    const int added = settingsOf(v[0])->settings.layersByPosition.last()->layerId;
    ASSERT_NE(added, 0);

    SelectSettingsLayer select;
    select.versions = v;
    select.targetLayer = added;
    // Both versions are put on the main layer first, so the previous layers recorded by redo are
    // known to be {0, 0}.
    settingsOf(v[1])->settings.curLayer = 0;
    settingsOf(v[0])->settings.curLayer = 0;
    record(select);
    emitted.clear();
    ASSERT_TRUE(select.redo());
    EXPECT_EQ(select.previousLayers, QList<int>({0, 0}));
    EXPECT_EQ(emitted.size(), 2);
    EXPECT_EQ(settingsOf(v[1])->settings.curLayer, added);

    // No layer is named: the command takes the version's current one, which the selection has just
    // set to `added`.
    RemoveSettingsLayer remove;
    remove.versions = {v[0]};
    record(remove);
    emitted.clear();
    ASSERT_TRUE(remove.redo());
    // The number in this signal is one below the removed layer's id.
    EXPECT_EQ(emitted, QStringList({QStringLiteral("removed %1 %2").arg(v[0].id).arg(added - 1)}));
    EXPECT_EQ(settingsOf(v[0])->settings.layers.size(), 1);
    // The layer has to be back before the add command is undone further down, as that undo removes
    // it once more.
    ASSERT_TRUE(remove.undo());
    EXPECT_EQ(settingsOf(v[0])->settings.layers.size(), 2);

    // Undo of the selection restores each version's own previous layer.
    settingsOf(v[0])->settings.curLayer = added;
    // Entries match the versions by index. Two different values are set by hand, so entries given
    // to the wrong version would be noticed.
    select.previousLayers = {0, added};
    ASSERT_TRUE(select.undo());
    EXPECT_EQ(settingsOf(v[0])->settings.curLayer, 0);
    EXPECT_EQ(settingsOf(v[1])->settings.curLayer, added);

    emitted.clear();
    ASSERT_TRUE(add.undo());
    EXPECT_EQ(settingsOf(v[0])->settings.layers.size(), 1);
    EXPECT_EQ(emitted, QStringList({QStringLiteral("removed %1 1").arg(v[0].id), QStringLiteral("removed %1 1").arg(v[1].id)}));
}

// The main layer cannot be removed, yet redo still succeeds and stores a null entry, which keeps
// the list as long as the list of versions. The signal carries -1, one below the main layer's id
// 0.
TEST_F(LiveSettings, RemovingTheMainLayerTakesNothingAndAMissingVersionStops)
{
    const QList<DbID> v = importVersions(2, db);
    settingsOf(v[0])->settings.curLayer = 0;
    RemoveSettingsLayer remove;
    remove.versions = {v[0]};
    record(remove);
    ASSERT_TRUE(remove.redo());
    EXPECT_EQ(remove.removedLayers, QList<SettingsLayer*>({nullptr}));
    EXPECT_EQ(emitted, QStringList({QStringLiteral("removed %1 -1").arg(v[0].id)}));

    SelectSettingsLayer select;
    // The missing version stands in the middle: the first is changed and stays changed, redo stops
    // and returns false, and the third is never reached.
    select.versions = {v[0], DbID(db, 999999), v[1]};
    select.targetLayer = 5;
    record(select);
    emitted.clear();
    EXPECT_FALSE(select.redo());
    EXPECT_EQ(emitted, QStringList({QStringLiteral("selected %1 5").arg(v[0].id)}));
    EXPECT_EQ(settingsOf(v[0])->settings.curLayer, 5);
    EXPECT_NE(settingsOf(v[1])->settings.curLayer, 5);
}

// Undo gives every version the entry its redo recorded, even when one version's settings
// cannot be had at undo time.
TEST_F(LiveSettings, UndoEntriesStayWithTheirVersionsWhenSettingsCannotBeHad)
{
    // Both settings objects are held for the whole test, so the changes made to them here are the
    // ones the command sees.
    const QList<DbID> v = importVersions(2, db);
    const AssetPtr<SettingsAsset> first = settingsOf(v[0]);
    const AssetPtr<SettingsAsset> second = settingsOf(v[1]);
    for (const auto& s : {first, second}) {
        auto* layer = new SettingsLayer(new OptionList(false), QMap<int, SettingsRegion*>());
        // The id is taken from the settings before the layer is added to them.
        layer->layerId = s->settings.nextLayerID();
        s->settings.addLayer(layer);
    }
    first->settings.curLayer = 0;
    // The versions start on different layers, 0 and the new one. If undo skipped the failing
    // version without skipping its entry, the second version would get 0.
    second->settings.curLayer = second->settings.layersByPosition.last()->layerId;
    const int secondLayer = second->settings.curLayer;

    SelectSettingsLayer select;
    select.versions = v;
    select.targetLayer = 0;
    ASSERT_TRUE(select.redo());
    ASSERT_EQ(select.previousLayers, QList<int>({0, secondLayer}));

    // The first version's settings fail to load: its history cannot be read.
    first->setValidFlag(false);
    // Marked invalid and back at the first load stage, the settings must be loaded again, and the
    // renamed History table makes that load fail.
    first->loadStage = 0;
    ASSERT_TRUE(BSqlQuery(db, true).exec("alter table settingsDb.History rename to HistoryAway"));
    record(select);
    // The result is kept and checked only after the table has its name back, so a failed check
    // cannot leave it renamed.
    const bool undone = select.undo();
    ASSERT_TRUE(BSqlQuery(db, true).exec("alter table settingsDb.HistoryAway rename to History"));
    EXPECT_TRUE(undone);
    EXPECT_EQ(second->settings.curLayer, secondLayer) << "the second version's own previous layer";
    // The signal is sent for the first version too, with its own entry, although its settings were
    // not available.
    EXPECT_EQ(emitted, QStringList({QStringLiteral("selected %1 0").arg(v[0].id),
                                    QStringLiteral("selected %1 %2").arg(v[1].id).arg(secondLayer)}));
    // Undo uses the entries up; the next redo records new ones.
    EXPECT_TRUE(select.previousLayers.isEmpty());
}

// Three views of one position are compared: the row given to the command, the index in the live
// settings and the history id stored in the catalogue. Row n stands for index n - 1, and row 0 is
// the state before the first record, with index -1 and stored id -1.
class HistoryRevert : public LiveSettings
{
protected:
    // Five closed history records, exposure 0.1 .. 0.5, current position 4.
    DbID versionWithFiveRecords()
    {
        const DbID v = importVersions(1, db).first();
        // The write after each push closes a record, so five values give five records and not one
        // merged step.
        for (double value : {0.1, 0.2, 0.3, 0.4, 0.5}) {
            std::unique_ptr<Settings> s(mainOptions([&](OptionList& o) { o.setDouble(OptionId::kExposureval, 0,
                                        value, false); }));
            // The command gets a copy of its own, as the settings built here are gone at the end
            // of the pass.
            EXPECT_TRUE(stack()->push(new SettingsChangedCmd({v}, new Settings(static_cast<const Settings*>(s.get())),
                                                             QStringLiteral("Exposure"), QStringList())));
            EXPECT_TRUE(settingsOf(v)->write());
        }
        // The building steps leave the stack, so the tests count and undo only their own reverts.
        stack()->clear();
        return v;
    }
    QString exposure(const DbID& v)
    {
        return value(db, QStringLiteral("select value from NewSettings where settingsID = %1 and name = 'exposureval'")
                             .arg(v.id))
            .toString();
    }
    qint64 currentRow(const DbID& v)
    {
        return value(db, QStringLiteral("select currentHistory from Settings where id = %1").arg(v.id)).toLongLong();
    }
    // Ids are assigned by the database, so tests take them from here and compare by position: r[2]
    // belongs to row 3.
    QList<qint64> revisions(const DbID& v)
    {
        QList<qint64> r;
        for (SettingsHistoryRecord* record : settingsOf(v)->history)
            r << record->historyId;
        return r;
    }
};

TEST_F(HistoryRevert, RevertsToAChosenRowAndBack)
{
    const DbID v = versionWithFiveRecords();
    const QList<qint64> r = revisions(v);
    ASSERT_EQ(r.size(), 5);
    ASSERT_EQ(settingsOf(v)->currentHistory, 4);
    const QString initial = QString();

    struct Case {
        int row;
        const char* exposure;
        qint64 revision;
    };
    // Row 3 should give exposure 0.3, the stored id r[2] and the live index 2. Row 5 is already
    // current, so its change is empty but must still undo and redo.
    const Case cases[] = {{0, "0", -1}, {3, "0.3", r[2]}, {5, "0.5", r[4]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto* command = new CHistoryCommand(v, c.row, QStringLiteral("Revert History"));
        ASSERT_TRUE(stack()->push(command));
        EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("Revert History"));
        // Before the first record the exposure may be stored as 0 or have no row; both count as
        // unset.
        if (c.row != 0)
            EXPECT_EQ(exposure(v), QLatin1String(c.exposure));
        else
            EXPECT_TRUE(exposure(v) == QLatin1String("0") || exposure(v).isEmpty()) << exposure(v).toStdString();
        EXPECT_EQ(currentRow(v), c.revision);
        EXPECT_EQ(settingsOf(v)->currentHistory, c.row - 1) << "the live settings stand on the row";
        stack()->undo();
        EXPECT_EQ(exposure(v), QStringLiteral("0.5"));
        EXPECT_EQ(currentRow(v), r[4]);
        EXPECT_EQ(settingsOf(v)->currentHistory, 4);
        stack()->redo();
        EXPECT_EQ(currentRow(v), c.revision) << "the same forward change again";
        // Undone again before the stack is cleared, so the next case also starts from row 5.
        stack()->undo();
        stack()->clear();
    }
    EXPECT_EQ(revisions(v), r) << "no history step added";
}

// Going back to row 2 does not discard records 3 to 5, so a second revert can go forward to row 5
// and reach 0.5. Undoing that one returns to 0.2, where it started, and not to the newest record.
TEST_F(HistoryRevert, AfterAnEarlierRevertTheLaterRecordsAreRedone)
{
    const DbID v = versionWithFiveRecords();
    const QList<qint64> r = revisions(v);
    ASSERT_TRUE(stack()->push(new CHistoryCommand(v, 2, QStringLiteral("Revert History"))));
    EXPECT_EQ(exposure(v), QStringLiteral("0.2"));
    EXPECT_EQ(currentRow(v), r[1]);
    ASSERT_TRUE(stack()->push(new CHistoryCommand(v, 5, QStringLiteral("Revert History"))));
    EXPECT_EQ(exposure(v), QStringLiteral("0.5"));
    EXPECT_EQ(currentRow(v), r[4]);
    stack()->undo();
    EXPECT_EQ(exposure(v), QStringLiteral("0.2"));
    EXPECT_EQ(currentRow(v), r[1]);
    stack()->undo();
    EXPECT_EQ(exposure(v), QStringLiteral("0.5"));
    EXPECT_EQ(currentRow(v), r[4]);
    stack()->clear();
}

TEST_F(HistoryRevert, TheCurrentRowGivesAnEmptyChangeAndEachDirectionKeepsItsFirstChange)
{
    const DbID v = versionWithFiveRecords();
    const QList<qint64> r = revisions(v);
    // Keeps the settings object alive, so the history position changed by hand below is still
    // there when redo runs.
    const AssetPtr<SettingsAsset> held = settingsOf(v);

    // Reverting to the row that is current changes no row and keeps the step.
    const QStringList before = dump(db);
    // Row 5 is index 4, the position the version already has.
    ASSERT_TRUE(stack()->push(new CHistoryCommand(v, 5, QStringLiteral("Revert History"))));
    EXPECT_EQ(differ(dump(db), before), "");
    EXPECT_EQ(currentRow(v), r[4]);
    EXPECT_EQ(exposure(v), QStringLiteral("0.5"));
    stack()->clear();

    auto* command = new CHistoryCommand(v, 3, QStringLiteral("Revert History"));
    ASSERT_TRUE(stack()->push(command));
    EXPECT_EQ(exposure(v), QStringLiteral("0.3"));
    stack()->undo();
    EXPECT_EQ(exposure(v), QStringLiteral("0.5"));
    // The history moves meanwhile: computed again from here the change would be empty.
    settingsOf(v)->currentHistory = 2;
    // Row 3 is index 2, exactly where the history was just put. A change worked out now would find
    // nothing to do and leave 0.5, so 0.3 shows that redo applies the change kept from the first
    // run.
    stack()->redo();
    EXPECT_EQ(exposure(v), QStringLiteral("0.3")) << "the first forward change again";
    EXPECT_EQ(currentRow(v), r[2]);
    stack()->clear();
}

// Row 0 is the lowest valid row. For -1 the push returns false and the command does not stay on
// the stack.
TEST_F(HistoryRevert, ARowBelowZeroIsRefused)
{
    const DbID v = versionWithFiveRecords();
    EXPECT_FALSE(stack()->push(new CHistoryCommand(v, -1, QStringLiteral("Revert History"))));
    EXPECT_EQ(stack()->count(), 0);
}
} // namespace
