// Defaults, reset-all, lens paste and rotate over imported versions: one bulk sub-command per
// group of versions that receive the same settings, undone backwards and redone forwards, and a
// result that is true only when every sub-command succeeded.
#include "Commands/BulkSettingsChangedCmd.h"
#include "BulkSettingsFixture.h"
#include "Catalogue/CameraDefaults.h"
#include "Globals/Globals.h"
#include "Commands/GroupedSettingsCommands.h"
#include "Options/OptionIds.h"
#include "lens/LensDB.h"

namespace {
using namespace bulkfixture;

// Points the global defaults folder at a temporary directory for the length of a test, so the
// defaults and reset commands find just the files the test writes there. Helpers write rows
// straight into the catalogue to choose each version's group, since the grouped commands read the
// stored rows while they are being constructed. Tests then inspect the sub-commands, run them
// through the undo stack and read the rows back by SQL.
class Grouped : public BulkSettings
{
protected:
    void SetUp() override
    {
        BulkSettings::SetUp();
        savedFolder = globals->defaultsFolder;
        defaults = dir.path() + QStringLiteral("/defaults/");
        QDir().mkpath(defaults);
        // The trailing slash is part of the value: file names are appended to this path as they
        // stand.
        globals->defaultsFolder = BString(defaults);
    }
    void TearDown() override
    {
        // The saved folder goes back before the base fixture is torn down, the reverse of the
        // order in SetUp().
        globals->defaultsFolder = savedFolder;
        BulkSettings::TearDown();
    }

    // Makes the version's master a raw file of the given camera, as the defaults names see it.
    void makeRaw(const DbID& v, const QString& make, const QString& model)
    {
        BSqlQuery q(db, true);
        // The camera is stored on the master, so the version id is first turned into its master's
        // id.
        ASSERT_TRUE(q.exec(QStringLiteral("update Master set camera = 'RawCam' where id = (select masterID from Version "
                                          "where id = %1)")
                               .arg(v.id)));
        // The make and the model are two separate nodes of the metadata tree; the model's path
        // extends the make's. Each needs its own path row and its own link to the version.
        for (const auto& node : {qMakePair(QStringLiteral("Root of All Meta;EXIF;Camera Make"), make),
                                 qMakePair(QStringLiteral("Root of All Meta;EXIF;Camera Make;Model"), model)}) {
            // A second version of the same camera finds the path already there. The insert is then
            // ignored, and the link below still works because it looks the id up by path and does
            // not rely on the last inserted row.
            q.prepare(QStringLiteral("insert or ignore into MetaData (path, value, type, private, remove) values (?, '', "
                                     "'STRING', 0, 0)"));
            q.addBindValue(node.first);
            ASSERT_TRUE(q.exec());
            q.prepare(QStringLiteral("insert into Browse (id, childID, value, master, private, implied, remove) values "
                                     "((select id from MetaData where path = ?), ?, ?, 0, 0, 0, 0)"));
            q.addBindValue(node.first);
            q.addBindValue(qlonglong(v.id));
            q.addBindValue(node.second);
            ASSERT_TRUE(q.exec());
        }
    }

    // Writes one stored setting behind the commands' backs, outside the undo stack. Layer 0 is the
    // main layer; replacing lets a loop set the same name again on each pass.
    void setRow(const DbID& v, const QString& name, const QString& val, int layer = 0)
    {
        BSqlQuery q(db, true);
        q.prepare(QStringLiteral("insert or replace into NewSettings (settingsID, layer, name, value, remove) values "
                                 "(?, ?, ?, ?, 0)"));
        q.addBindValue(qlonglong(v.id));
        q.addBindValue(layer);
        q.addBindValue(name);
        q.addBindValue(val);
        ASSERT_TRUE(q.exec());
    }

    // A version without the row gives an empty string. Qt treats null and empty strings as equal,
    // so comparing with QString() or "" tests for a missing row, but would also accept a row that
    // stores an empty text.
    QString rowOf(const DbID& v, const QString& name, int layer = 0)
    {
        return value(db, QStringLiteral("select value from NewSettings where settingsID = %1 and name = '%2' and layer "
                                        "= %3")
                             .arg(v.id)
                             .arg(name)
                             .arg(layer))
            .toString();
    }

    // Saves a settings file whose main layer carries a recognisable exposure. Comparing a
    // version's stored exposure with that number later shows whether the file was applied to it.
    void writeDefaults(const QString& name, double exposure)
    {
        Settings s(true);
        s.layerByID(0)->options->setDouble(OptionId::kExposureval, 0, exposure, false);
        ASSERT_EQ(saveDefaults(&s, BString(name)), 0);
    }

    QString defaults;
    BString savedFolder;
};

// Two camera models, the raw one without a defaults file: its versions get the factory
// settings. Both commands count as resets and empty the adjustment layers; undo brings them back.
TEST_F(Grouped, DefaultsAndResetAllOnTwoCamerasOneWithoutFileAndUndo)
{
    // Versions 3 and 4 become the raw camera's group and versions 0, 1 and 2 stay in the rendered
    // one, so five versions must give two sub-commands.
    QList<DbID> versions = importVersions(5, db);
    makeRaw(versions[3], "Acme", "R1");
    makeRaw(versions[4], "Acme", "R1");
    struct Case {
        const char* what;
        const char* file;
        double exposure;
        std::function<GroupedSettingsCommand*(QList<DbID>&)> make;
        QStringList texts;
    };
    // The texts are listed in sub-command order, raw group first. Defaults names the source of
    // each group, while reset-all uses one text for both, so there only the group size tells them
    // apart.
    const Case cases[] = {
        {"defaults", "DefaultRendered.xmp", 0.75, [](QList<DbID>& l) { return new SetToDefaultsCommand(l); },
         {"Apply default: Factory Defaults", "Apply default: DefaultRendered.xmp"}},
        {"reset all", "ResetAllSettingsRendered.xmp", 0.6, [](QList<DbID>& l) { return new ReSetAllSettingsCommand(l); },
         {"Reset all adjustments", "Reset all adjustments"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Just the rendered file is written. The raw group finds none of its own and must fall
        // back to the factory settings.
        writeDefaults(QLatin1String(c.file), c.exposure);
        // An adjustment layer on the first version and on a raw one.
        for (const DbID& v : {versions[0], versions[3]})
            for (const auto& row : {qMakePair(QStringLiteral("-layerID"), QStringLiteral("1")),
                                    qMakePair(QStringLiteral("-layerPos"), QStringLiteral("1")),
                                    qMakePair(QStringLiteral("exposureval"), QStringLiteral("1.5"))})
                setRow(v, row.first, row.second, 1);
        // Taken after the layer rows are in, so the comparison after undo also proves that the
        // emptied layers return.
        const QStringList before = dump(db);
        stack()->clear();

        // The grouping is complete once the constructor returns; the sub-commands can be checked
        // before anything has been applied.
        GroupedSettingsCommand* command = c.make(versions);
        ASSERT_EQ(command->subCommands.size(), 2);
        QStringList texts;
        for (BulkSettingsChangedCmd* sub : command->subCommands) {
            texts << sub->text;
            SettingsLayer* main = sub->settings->layerByID(0);
            // `found` separates a stored false from an option that is absent. A reset has to carry
            // hasSettings explicitly as false, or the version's old value would not be
            // overwritten.
            bool found = false;
            EXPECT_FALSE(main->options->getBool(OptionId::kHasSettings, 0, found)) << "hasSettings cleared";
            EXPECT_TRUE(found);
            EXPECT_TRUE(sub->settings->allChanged);
        }
        EXPECT_EQ(texts, c.texts);
        // Two versions here means the raw group, as the rendered group has three. The row checks
        // below rely on versions[0] and versions[3] being in different groups.
        EXPECT_EQ(command->subCommands[0]->versions.size(), 2) << "the raw camera's group comes first";
        ASSERT_TRUE(stack()->push(command));
        EXPECT_EQ(rowOf(versions[0], "exposureval").toDouble(), c.exposure);
        EXPECT_NE(rowOf(versions[3], "exposureval").toDouble(), c.exposure) << "factory settings";
        EXPECT_EQ(rowOf(versions[3], "hasSettings"), QStringLiteral("0"));
        for (const DbID& v : {versions[0], versions[3]})
            EXPECT_EQ(value(db, QStringLiteral("select count(*) from NewSettings where settingsID = %1 and layer = 1")
                                    .arg(v.id))
                          .toInt(),
                      0)
                << "adjustment layers emptied";
        // State after the first run; redo must reproduce it exactly, layers included.
        const QStringList applied = dump(db);
        stack()->undo();
        EXPECT_EQ(differ(dump(db), before), "");
        EXPECT_EQ(rowOf(versions[3], "exposureval", 1), QStringLiteral("1.5")) << "the layer is back";
        stack()->redo();
        EXPECT_EQ(differ(dump(db), applied), "");
        // The case ends redone, so the next one starts from settings already reset. Its setRow()
        // calls put the adjustment layers back, and its own snapshot is taken after that.
        stack()->clear();
    }
}

// A file that exists but does not parse differs from a missing one: a missing file means factory
// settings, an unreadable one drops the whole group. Of the two groups here, {0, 1} and {2}, only
// the raw one is left.
TEST_F(Grouped, ResetAllSkipsAFileThatCannotBeLoaded)
{
    QList<DbID> versions = importVersions(3, db);
    makeRaw(versions[2], "Acme", "R1");
    QFile bad(defaults + QStringLiteral("ResetAllSettingsRendered.xmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not settings");
    // Closing flushes the text to disk before the command's constructor tries to load it.
    bad.close();
    // The capture has to exist before the command, because the file is loaded, and the failure
    // logged, during construction.
    LogCapture log;
    ReSetAllSettingsCommand command(versions);
    ASSERT_EQ(command.subCommands.size(), 1);
    EXPECT_EQ(command.subCommands[0]->text, QStringLiteral("Reset all adjustments"));
    EXPECT_EQ(command.subCommands[0]->versions, QList<DbID>({versions[2]}));
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Couldn't load Reset-all-settings \"ResetAllSettingsRendered.xmp\"")));
}

TEST_F(Grouped, ResultIsFalseWhenAnySubCommandFails)
{
    // Two versions with different cameras give two groups of one, which lets a single group fail
    // while the other can be watched.
    QList<DbID> versions = importVersions(2, db);
    makeRaw(versions[1], "Acme", "R1");
    const std::function<GroupedSettingsCommand*(QList<DbID>&)> makers[] = {
        [](QList<DbID>& l) { return new SetToDefaultsCommand(l); },
        [](QList<DbID>& l) { return new ReSetAllSettingsCommand(l); },
    };
    for (const auto& make : makers) {
        stack()->clear();
        // A known starting value for the group that keeps working. It is set again on each pass
        // because the previous command was left applied.
        setRow(versions[1], "exposureval", "1.25");
        GroupedSettingsCommand* command = make(versions);
        ASSERT_EQ(command->subCommands.size(), 2);
        // The second sub-command (the rendered file's group) fails: the last to be redone and
        // the first to be undone. The other still runs.
        ASSERT_EQ(command->subCommands[1]->versions, QList<DbID>({versions[0]}));
        // The first run happens without the trigger and must succeed, so that there is something
        // to undo.
        ASSERT_TRUE(stack()->push(command));
        {
            BSqlQuery q(db, true);
            // Updates of the first version's Settings row now abort, while other versions' rows
            // are not affected. The trigger is temporary and lives outside the catalogue's own
            // schema.
            ASSERT_TRUE(q.exec(QStringLiteral("create temp trigger refuse before update on settingsDb.Settings when "
                                              "old.id = %1 begin select raise(abort, 'refused'); end")
                                   .arg(versions[0].id)));
        }
        // Called on the command itself, since its return value is what is being tested. Undo runs
        // backwards and meets the failing group first; 1.25 in the other version shows that the
        // loop went on after the failure.
        EXPECT_FALSE(command->undo());
        EXPECT_EQ(rowOf(versions[1], "exposureval"), QStringLiteral("1.25")) << "the other group is undone";
        // Forwards, the failing group comes last, so the result must be false although the first
        // sub-command succeeded.
        EXPECT_FALSE(command->redo());
        EXPECT_NE(rowOf(versions[1], "exposureval"), QStringLiteral("1.25")) << "the other group is redone";
        {
            BSqlQuery q(db, true);
            ASSERT_TRUE(q.exec("drop trigger temp.refuse"));
        }
        // With the trigger gone both directions succeed again: an earlier failure is not
        // remembered. Each undo is paired with a redo, so the command ends applied, as the stack
        // believes it to be.
        EXPECT_TRUE(command->undo());
        EXPECT_TRUE(command->redo());
    }
    stack()->clear();
}

// Rotation has four steps, 0 to 3. With -1, a stored 0 wraps to 3, 1 becomes 0 and 3 becomes 2.
// Versions are grouped by their stored value, so three different values give three sub-commands.
TEST_F(Grouped, RotateStepsWrapAndSkipVersionsWithoutRow)
{
    QList<DbID> versions = importVersions(4, db);
    setRow(versions[0], "autorotate", "0");
    setRow(versions[1], "autorotate", "1");
    setRow(versions[2], "autorotate", "3");
    // The row is deleted rather than set to 0: a version without a stored value joins no group.
    BSqlQuery(db, true).exec(QStringLiteral("delete from NewSettings where settingsID = %1 and name = 'autorotate'")
                                 .arg(versions[3].id));
    stack()->clear();
    auto* command = new IncrementalChangeCommand(versions, QStringLiteral("autorotate"), -1, QStringLiteral("Rotate"));
    EXPECT_EQ(command->subCommands.size(), 3);
    ASSERT_TRUE(stack()->push(command));
    EXPECT_EQ(rowOf(versions[0], "autorotate"), QStringLiteral("3"));
    EXPECT_EQ(rowOf(versions[1], "autorotate"), QStringLiteral("0"));
    EXPECT_EQ(rowOf(versions[2], "autorotate"), QStringLiteral("2"));
    EXPECT_EQ(rowOf(versions[3], "autorotate"), QString()) << "no stored row, not rotated";
    QList<DbID> one = {versions[2]};
    setRow(versions[2], "autorotate", "3");
    IncrementalChangeCommand plus(one, QStringLiteral("autorotate"), 1, QStringLiteral("Rotate"));
    EXPECT_EQ(rowOf(versions[2], "autorotate"), QStringLiteral("0"));
    stack()->undo();
    stack()->clear();
}

TEST_F(Grouped, LensPasteGivesEachLensItsOwnCoefficients)
{
    QList<DbID> versions = importVersions(4, db);
    LensDB* saved = globals->lensDb;
    LensDB lensDb;
    // The coefficients are looked up through this global, so the test's own database, holding one
    // camera and one lens, decides what can be found.
    globals->lensDb = &lensDb;
    CameraNode camera;
    camera.mounts = {"m1"};
    camera.exifMaker = "Acme";
    camera.model = "Cam One";
    ASSERT_TRUE(lensDb.insertOrUpdateCamera(camera));
    LensNode lens;
    // The camera and the lens share the mount "m1", which ties the two entries together.
    lens.mounts = {"m1"};
    lens.name = "Zoom 24-70";
    // Each entry is a focal length followed by its three coefficients. At 70 the expected warpa is
    // therefore 0.04 and warpc 0.06.
    lens.distortion = {{24, 0.01, 0.02, 0.03}, {70, 0.04, 0.05, 0.06}};
    lens.focalMin = 24;
    lens.focalMax = 70;
    ASSERT_TRUE(lensDb.insertOrUpdateLens(lens));
    // Both focal lengths are ones the lens lists, so the expected coefficients are table entries
    // and need no interpolation.
    setRow(versions[0], "warpfocal", "24");
    setRow(versions[1], "warpfocal", "70");
    setRow(versions[2], "warpfocal", "70");
    setRow(versions[3], "warpfocal", "0");

    struct Case {
        const char* what;
        const char* storedModel;
        bool pasteModel; // the pasted settings carry "profilemodel" "Cam One"
        bool pasteWarpA;
        QStringList expectedA; // warpa of the four versions
        const char* expectedC; // warpc of the second version
    };
    // The maker is never pasted; the lens name always is. Versions 1 and 2 share a focal
    // length, version 3 has none.
    const Case cases[] = {
        {"lens name only", "Cam One", false, false, {"0.01", "0.04", "0.04", ""}, "0.06"},
        {"pasted warpa stays", "Cam One", false, true, {"0.5", "0.5", "0.5", "0.5"}, "0.06"},
        {"pasted model wins", "Other", true, false, {"0.01", "0.04", "0.04", ""}, "0.06"},
        {"stored model unknown", "Other", false, false, {"0", "0", "0", ""}, "0"},
    };
    // In the second case the pasted warpa 0.5 reaches all four versions, even the one without a
    // focal length, while warpc still comes from the lens. In the last case no camera "Other" is
    // known, so versions with a focal length get zeros and the one without gets no row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stack()->clear();
        for (const DbID& v : versions) {
            setRow(v, "profilemake", "Acme");
            setRow(v, "profilemodel", QLatin1String(c.storedModel));
            // Coefficients stored earlier are removed, so an empty result below means that the
            // command wrote nothing.
            for (const char* warp : {"warpa", "warpb", "warpc"})
                BSqlQuery(db, true).exec(QStringLiteral("delete from NewSettings where settingsID = %1 and name = '%2'")
                                             .arg(v.id)
                                             .arg(QLatin1String(warp)));
        }
        // The test owns the pasted settings and hands the command a plain pointer; the push and
        // the undo both happen while they are alive.
        std::unique_ptr<Settings> pasted(mainOptions([&](OptionList& o) {
            o.setString(QStringLiteral("profilelens"), 0, QStringLiteral("Zoom 24-70"));
            if (c.pasteModel)
                o.setString(QStringLiteral("profilemodel"), 0, QStringLiteral("Cam One"));
            if (c.pasteWarpA)
                o.setDouble(OptionId::kWarpa, 0, 0.5, false);
        }));
        auto* command = new PasteLensCommand(versions, pasted.get());
        // Focal lengths 24 and 70 are two keys, the version without one a third.
        ASSERT_EQ(command->subCommands.size(), 3);
        EXPECT_EQ(command->subCommands[0]->text, QStringLiteral("Paste Image Settings"));
        ASSERT_TRUE(stack()->push(command));
        QStringList a;
        for (const DbID& v : versions)
            a << rowOf(v, "warpa");
        EXPECT_EQ(a, c.expectedA);
        EXPECT_EQ(rowOf(versions[1], "warpc"), QLatin1String(c.expectedC));
        EXPECT_EQ(rowOf(versions[3], "warpc"), QString()) << "focal length 0: no coefficients";
        EXPECT_EQ(rowOf(versions[0], "profilelens"), QStringLiteral("Zoom 24-70"));
        stack()->undo();
        // No warpa row existed before the push, so undo has to remove the row and not merely zero
        // it.
        EXPECT_EQ(rowOf(versions[0], "warpa"), QString());
    }
    stack()->clear();
    globals->lensDb = saved;
}

// The lookup of the third of five versions fails: no sub-command at all, not even for the
// versions already looked at, and no version changes.
TEST_F(Grouped, ALookupFailingAtTheThirdOfFiveVersionsMakesNoSubCommand)
{
    // Both names that the two commands look up get a row in all five versions, so a missing
    // sub-command can only come from the failing lookup.
    QList<DbID> versions = importVersions(5, db);
    for (const DbID& v : versions) {
        setRow(v, "autorotate", "1");
        setRow(v, "warpfocal", "35");
    }
    const QStringList before = dump(db);
    // Reading a row of the third version's settings fails the statement.
    ASSERT_TRUE(BSqlQuery(db, true).exec(
        QStringLiteral("create temp view NewSettings as select settingsID, layer, name, case when settingsID = %1 then "
                       "json('not json') else value end as value, remove from settingsDb.NewSettings")
            .arg(versions[2].id)));
    LogCapture log;
    std::unique_ptr<Settings> pasted(mainOptions([](OptionList& o) {
        o.setString(QStringLiteral("profilelens"), 0, QStringLiteral("Zoom"));
    }));
    // SQLite resolves a bare table name in the temp schema first, so these constructors read
    // through the view. Its CASE evaluates the broken JSON just for the third version's rows; the
    // first two read normally before the statement fails. The view has to stay in place for both
    // constructors.
    PasteLensCommand lens(versions, pasted.get());
    IncrementalChangeCommand rotate(versions, QStringLiteral("autorotate"), 1, QStringLiteral("Rotate"));
    // Dropped before the dump, so that the bare name means the real table again.
    ASSERT_TRUE(BSqlQuery(db, true).exec(QStringLiteral("drop view temp.NewSettings")));
    EXPECT_TRUE(lens.subCommands.isEmpty());
    EXPECT_TRUE(rotate.subCommands.isEmpty());
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("malformed JSON"))) << "the statement's error is logged";
    EXPECT_EQ(differ(dump(db), before), "");

    // An empty version list, null settings or an empty option name leave a command without
    // sub-commands. Undo and redo then have nothing that could fail and return true.
    QList<DbID> none;
    EXPECT_TRUE(PasteLensCommand(none, pasted.get()).subCommands.isEmpty());
    EXPECT_TRUE(PasteLensCommand(versions, nullptr).subCommands.isEmpty());
    EXPECT_TRUE(IncrementalChangeCommand(versions, QString(), 1, QString()).redo()) << "empty command succeeds";
    EXPECT_TRUE(IncrementalChangeCommand(versions, QString(), 1, QString()).undo());
    // These look for the message as a complete log line, unlike the search in the joined text
    // above.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("PasteLensCommand invoked with bad parameters")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("IncrementalChangeCommand invoked with bad parameters")));
}
} // namespace
