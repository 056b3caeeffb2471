// The bulk settings change over versions imported from generated JPEGs into catalogues on disk:
// after every push, undo and redo the catalogue tables are read by SQL and compared with dumps
// taken before; the metadata browse index and keyword rows; history branches hidden and shown;
// a failed statement in one catalogue rolls that catalogue back and fails the step.
#include "Commands/BulkMetaIndex.h"
#include "Commands/BulkSettingsChangedCmd.h"
#include "Commands/BulkSettingsSql.h"
#include "BulkSettingsFixture.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "Asset/ImageMasterAsset.h"
#include "Options/OptionIds.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "Globals/Globals.h"
#include "Settings/SettingsAsset.h"
#include "Asset/VersionAsset.h"
#include "DbManager/Database.h"
#include "DbManager/DbConnection.h"
#include "DbManager/DbManager.h"

namespace {
// Collects what the code under test hands to queuePreviews, in the order of the calls. It is a
// global that outlives each test, so a test that reads it clears it first.
QList<DbID> g_previews;
// The versions that previewQueued reports as still waiting. A test that fills this must empty it
// again, or later tests would find their replays failing.
QList<DbID> g_waiting;
// Counts calls, not versions: one recount for a list of six versions adds 1. Tests set it to 0
// just before the step they measure.
int g_recounts = 0;
} // namespace

// The preview queue and the metadata counts, as the tests see them.
void CommandServices::queuePreviews(const QList<DbID>& versions, bool)
{
    // Appends rather than replaces, so two calls without a clear between them leave both lists
    // here. The flag in the second parameter is ignored.
    g_previews += versions;
}

bool CommandServices::previewQueued(const DbID& version)
{
    return g_waiting.contains(version);
}

void CommandServices::recountVersions(const QList<DbID>&)
{
    ++g_recounts;
}

namespace {
using namespace bulkfixture;

// Browse values of one version under the node of `path`, sorted.
QString browseUnder(BulkSettings& t, DbIndex db, const DbID& v, const QString& path);

TEST_F(BulkSettings, RatingOnTwoHundredVersionsUndoesAndRedoesToTheSameRows)
{
    const QList<DbID> versions = importVersions(200, db);
    ASSERT_EQ(versions.size(), 200);
    // The dump has to be taken before the command is constructed, because the constructor already
    // writes the change to the catalogue. A dump taken between construction and push would hold
    // the applied rows, and the undo check would compare against the wrong state.
    const QStringList before = dump(db);
    stack()->clear();

    QList<DbID> list = versions;
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 3); }));
    auto* command = new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Rate"), QString());
    ASSERT_EQ(command->newRevisions.size(), 1);
    const qint64 revision = qint64(command->newRevisions.first().id);
    // One change makes one revision per catalogue, but remembers a previous step for each version:
    // here 1 new revision and 200 entries under the single catalogue db.
    EXPECT_EQ(command->previousSteps.value(db).size(), 200);
    EXPECT_TRUE(command->metaOnly);
    // From here the command is left to the stack. Commands that a test builds and does not push
    // are deleted by the test itself.
    ASSERT_TRUE(stack()->push(command));
    const QStringList applied = dump(db);
    // Counts the History rows of the step whatever their remove flag says, so hiding a row does
    // not lower the count. It therefore shows whether undo keeps the rows or deletes them.
    const QString stepRows = QStringLiteral("select count(*) from History where revision = %1").arg(revision);
    const int rowsOfStep = value(db, stepRows).toInt();

    // The same rating has to arrive in several places: as a number in Version, as the text '3' in
    // NewSettings and in History, and by way of the revision number in Settings.currentHistory.
    // Checking one table alone would miss a step that left the others behind.
    EXPECT_EQ(value(db, "select count(*) from Version where rating = 3").toInt(), 200);
    EXPECT_EQ(value(db, "select count(*) from NewSettings where name = 'rating' and value = '3'").toInt(), 200);
    EXPECT_EQ(value(db, QStringLiteral("select count(*) from Settings where currentHistory = %1").arg(revision)).toInt(),
              200);
    EXPECT_EQ(value(db, QStringLiteral("select count(*) from History where revision = %1 and name = 'rating' and "
                                       "newValue = '3' and remove = 0")
                            .arg(revision))
                  .toInt(),
              200);
    EXPECT_EQ(value(db, QStringLiteral("select newValue from Revision where revision = %1").arg(revision)).toString(),
              QStringLiteral("Rate"));

    // The second cycle starts from rows written by a redo instead of by the constructor. It
    // catches a redo that looks right but leaves something the next undo cannot reverse.
    for (int cycle = 0; cycle < 2; ++cycle) {
        ASSERT_TRUE(stack()->canUndo());
        stack()->undo();
        EXPECT_EQ(differ(dump(db), before), "") << "cycle " << cycle;
        // The step stays as the branch after the restored step.
        EXPECT_EQ(value(db, stepRows).toInt(), rowsOfStep);
        stack()->redo();
        EXPECT_EQ(differ(dump(db), applied), "") << "cycle " << cycle;
    }
    stack()->clear();
}

TEST_F(BulkSettings, FirstRedoTouchesNothingAndMergeRefusesOtherCommands)
{
    QList<DbID> versions = importVersions(2, db);
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("label"), 0, 2); }));
    BulkSettingsChangedCmd command(versions, change.get(), QStringLiteral("Label"), QString());
    const QStringList after = dump(db);
    // Calls redo directly, as the push does for a new command. The change was already written by
    // the constructor, so this first call has to succeed without writing it again; otherwise a
    // push would apply everything twice.
    EXPECT_TRUE(command.redo());
    EXPECT_EQ(differ(dump(db), after), "");
    // A null command has to be refused without being looked into. The default-constructed command
    // below covers the case of a real command of the same class.
    EXPECT_FALSE(command.mergeWith(nullptr));
    BulkSettingsChangedCmd other;
    EXPECT_FALSE(command.mergeWith(&other)) << "no command sets the mergeable flag";
    EXPECT_EQ(command.id(), 1);
}

TEST_F(BulkSettings, OnlyChangesOfTheImageQueuePreviews)
{
    QList<DbID> versions = importVersions(2, db);
    // The capture has to exist before the command is constructed, since the "Applying" message is
    // logged during construction.
    LogCapture log;
    g_previews.clear();
    std::unique_ptr<Settings> rating(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 2); }));
    BulkSettingsChangedCmd rate(versions, rating.get(), QStringLiteral("Rate"), QString());
    EXPECT_TRUE(rate.metaOnly);
    EXPECT_TRUE(g_previews.isEmpty());
    // The message is put together from the change: the option as it is titled, the number of
    // layers that carry settings (1), the number of versions (2) and the name given to the
    // command.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Applying Rating, with settings on 1 layers to 2 items, named: Rate")))
        << log.lines().join('\n').toStdString();

    // Exposure alters the picture, so both versions must be queued. The rating command before it
    // queued nothing, which is why the list can be compared for equality with the versions, order
    // included.
    std::unique_ptr<Settings> exposure(mainOptions([](OptionList& o) { o.setDouble(OptionId::kExposureval, 0,
                                       0.3, false); }));
    BulkSettingsChangedCmd brighter(versions, exposure.get(), QStringLiteral("Exposure"), QString());
    EXPECT_FALSE(brighter.metaOnly);
    EXPECT_EQ(g_previews, versions);
}

// metaOnly is decided by the layers at positions 0 to n - 1; a missing position is logged.
TEST_F(BulkSettings, InitLogsAMissingLayerPositionAndJudgesTheOthers)
{
    // Makes a layer whose id and position are set independently of each other. The cases below
    // need that: ids run 0, 1, 2 without a gap while the positions are 0, 2, 3.
    auto layer = [](int id, int position, std::function<void(OptionList&)> fill) {
        auto* l = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        fill(*l->options);
        l->layerId = id;
        l->layerPos = position;
        return l;
    };
    auto rating = [](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 1); };
    auto exposure = [](OptionList& o) { o.setDouble(OptionId::kExposureval, 0, 0.2, false); };
    struct Case {
        const char* what;
        std::function<void(OptionList&)> atTwo, atThree;
        bool metaOnly;
    };
    // With three layers at positions 0, 2 and 3, init looks at 0, 1 and 2. Position 1 is missing
    // and logged; position 3 is not looked at. In the first case exposure stands at 3, so the
    // change still counts as metadata only. In the second it stands at 2 and makes metaOnly false.
    const Case cases[] = {
        {"image option beyond the count", rating, exposure, true},
        {"image option at a counted position", exposure, rating, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings s(false);
        s.addLayer(layer(0, 0, rating));
        s.addLayer(layer(1, 2, c.atTwo));
        s.addLayer(layer(2, 3, c.atThree));
        // Both assertions guard the setup: if addLayer renumbered the positions there would be no
        // gap, and the checks below would prove nothing.
        ASSERT_EQ(s.layers.size(), 3);
        ASSERT_EQ(s.layersByPosition.keys(), QList<int>({0, 2, 3}));
        LogCapture log;
        BulkSettingsChangedCmd command;
        // No versions are passed, so the outcome of init depends on the layers alone.
        QList<DbID> none;
        command.init(none, &s, QStringLiteral("Layers"));
        // Exactly one line is expected. A second one would mean that init went on past the layer
        // count or logged the same gap twice.
        EXPECT_EQ(log.lines().filter(QStringLiteral("Nonexistent layer ")),
                  QStringList({QStringLiteral("Nonexistent layer  1 in BulkSettingsChangedCmd")}));
        EXPECT_EQ(command.metaOnly, c.metaOnly);
        EXPECT_NE(command.settings, &s) << "a copy is kept";
    }
}

TEST_F(BulkSettings, OptionFilterKeepsOnlyKnownNames)
{
    // The filter text is a comma-separated list whose names may stand in single or double quotes.
    // The quotes are dropped, the order is kept, and a part that is not the name of an option is
    // left out, as 'no such' and the SQL fragment at the end are here.
    EXPECT_EQ(BulkSettingsChangedCmd::filterNames(QStringLiteral("'rating', \"label\",'no such',x') OR 1=1 --")),
              QStringList({QStringLiteral("rating"), QStringLiteral("label")}));
    EXPECT_TRUE(BulkSettingsChangedCmd::filterNames(QString()).isEmpty());
}

// A plug-in's option is named "group.name": the name after the dot is looked up among the
// options of that group.
TEST_F(BulkSettings, OptionFilterKnowsAPluginOptionByItsGroupAndName)
{
    PluginManager manager;
    auto* library = new PluginLibrary(QStringLiteral("/bundles/Filter.kvplugin"));
    library->pluginData = new Plugin(QStringLiteral("Filter"));
    manager.enter(library, QStringLiteral("Filter"), QStringLiteral("id.Filter"), QStringLiteral("FilterGroup"));
    manager.admit(library);
    ASSERT_NE(globals, nullptr);
    // The global manager is swapped for the local one so that filterNames can find the group. It
    // has to be put back before the test ends, because the local manager is destroyed on return
    // while globals lives on.
    PluginManager* saved = globals->pluginManager;
    globals->pluginManager = &manager;
    const int owner = manager.groupId(QStringLiteral("FilterGroup"));
    // The group's id becomes the owner of the plug-in's option below. It has to be above 0,
    // because 0 is the owner given to the ordinary option "rating"; with equal owners the two
    // kinds could not be told apart.
    ASSERT_GT(owner, 0);
    // The library's table is frozen at start-up: a table of its own holds the plug-in's option.
    OptionTable table;
    ASSERT_TRUE(table.addInt(1, 0, QStringLiteral("rating"), QStringLiteral("Rating"), QStringLiteral("Meta"), QString(),
                             QString(), 0, 0));
    ASSERT_TRUE(table.addInt(7, owner, QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("Filter"),
                             QString(), QString(), 0, 0));
    ASSERT_TRUE(table.finalize());
    OptionTable* libraryTable = OptionList::s_table;
    OptionList::s_table = &table;
    // Four names, two survivors. 'FilterGroup.amount' has a known group and an option of that
    // group; 'FilterGroup.other' has the group but no such option; 'NoGroup.amount' has an option
    // name that exists, but under no such group; 'rating' has no dot and is looked up as it
    // stands.
    const QStringList names = BulkSettingsChangedCmd::filterNames(
        QStringLiteral("'FilterGroup.amount', 'FilterGroup.other', 'NoGroup.amount', 'rating'"));
    // Empty names are no options, and without an option table no name is known.
    const QStringList emptyParts = BulkSettingsChangedCmd::filterNames(QStringLiteral("'', \"\", rating"));
    // With the table pointer null, even 'rating', which was found a moment ago, has to be dropped
    // without a crash. The results are kept in local lists and compared only after the table and
    // the manager are back in place.
    OptionList::s_table = nullptr;
    const QStringList withoutTable = BulkSettingsChangedCmd::filterNames(QStringLiteral("'rating', amount"));
    OptionList::s_table = libraryTable;
    globals->pluginManager = saved;
    EXPECT_EQ(names, QStringList({QStringLiteral("FilterGroup.amount"), QStringLiteral("rating")}));
    EXPECT_EQ(emptyParts, QStringList({QStringLiteral("rating")}));
    EXPECT_TRUE(withoutTable.isEmpty());
}

// A colour temperature other than 5000 K, applied with a white balance type, stores the
// type as "7" (a custom balance), wherever the type stands among the changed options; 5000 K
// itself keeps the type given.
TEST_F(BulkSettings, AWarmerTemperatureStoresACustomWhiteBalanceType)
{
    const QList<DbID> versions = importVersions(2, db);
    ASSERT_EQ(versions.size(), 2);
    const struct {
        int kelvin;
        const char* type;
    } cases[] = {{6500, "7"}, {5000, "1"}, {4999, "7"}};
    // The three temperatures mark out the rule: 6500 lies above 5000 and 4999 just one below it,
    // and both turn type 1 into "7". Only 5000 exactly leaves the 1 that was given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kelvin);
        // The test undoes nothing between the cases, so each one starts from the rows of the one
        // before. The 5000 case therefore also has to replace the stored "7" of the 6500 case with
        // "1".
        stack()->clear();
        QList<DbID> list = versions;
        std::unique_ptr<Settings> change(mainOptions([&](OptionList& o) {
            o.setInt(QStringLiteral("whitetype"), 0, 1);
            o.setInt(QStringLiteral("kelvin"), 0, c.kelvin);
        }));
        ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Warmer"), QString())));
        // The subquery limits the count to the settings the versions use now. Rows kept for other
        // purposes, such as the settings a version was imported with, hold white balance types too
        // and must not be counted. Two versions give 2.
        EXPECT_EQ(value(db, QStringLiteral("select count(*) from NewSettings where name = 'whitetype' and value = '%1' "
                                            "and settingsID in (select settingID from Version)")
                                .arg(QLatin1String(c.type)))
                      .toInt(),
                  2);
        EXPECT_EQ(value(db, QStringLiteral("select count(*) from NewSettings where name = 'kelvin' and value = '%1' "
                                            "and settingsID in (select settingID from Version)")
                                .arg(c.kelvin))
                      .toInt(),
                  2);
    }
}

TEST_F(BulkSettings, OptionFilterClearsTheNamedRowsBeforeTheNewOnes)
{
    QList<DbID> versions = importVersions(2, db);
    BSqlQuery q(db, true);
    // Plants a keyword row by SQL, so that there is something to clear that no command has
    // written.
    ASSERT_TRUE(q.exec(QStringLiteral("insert into NewSettingsMulti (settingsID, layer, name, value, remove) values "
                                      "(%1, 0, 'keywordlist', 'old', 0)")
                           .arg(versions[0].id)));
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("tag"), 0, 1); }));
    // The settings of this change hold only the tag; the keyword list is named solely in the
    // filter argument. If the planted row disappears, the filter removed it and not a new value
    // written over it.
    BulkSettingsChangedCmd command(versions, change.get(), QStringLiteral("Paste"), QStringLiteral("'keywordlist'"));
    EXPECT_EQ(value(db, "select count(*) from NewSettingsMulti where name = 'keywordlist'").toInt(), 0);
    EXPECT_EQ(value(db, "select count(*) from Version where tag = 1").toInt(), 2);
}

TEST_F(BulkSettings, KeywordsAndMetadataReachTheBrowseIndexAndComeBack)
{
    QList<DbID> versions = importVersions(3, db);
    // Only the first two versions are changed. The third is the control: its browse rows are
    // compared before and after each push, which would show an update that reaches beyond the
    // listed versions.
    QList<DbID> two = versions.mid(0, 2);
    const QStringList before = dump(db);
    stack()->clear();

    struct Case {
        const char* what;
        std::function<void(OptionList&)> fill;
        const char* node;      // node path whose Browse rows are read
        const char* expected;  // Browse values of the first version under it
    };
    // A semicolon separates the levels of a keyword: "Places;Europe;Paris" puts Paris under
    // Europe, Europe under Places and Places under Keywords. A comma separates keywords, and a
    // leading minus removes one, so "Sunset,-Sunset" leaves nothing. A date becomes nested nodes
    // for year, month and day with the hour as its leaf; minutes and seconds do not appear. In
    // IPTC values the semicolon is plain text, so "Paris; France" stays one value.
    const Case cases[] = {
        {"hierarchical keyword", [](OptionList& o) { o.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("Places;Europe;Paris")); },
         "Root of All Meta;Keywords;Places;Europe", "Paris"},
        {"its ancestors", [](OptionList& o) { o.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("Places;Europe;Paris")); },
         "Root of All Meta;Keywords", "Places"},
        {"add and remove cancel", [](OptionList& o) { o.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("Sunset,-Sunset")); },
         "Root of All Meta;Keywords", ""},
        {"date hour", [](OptionList& o) { o.setString(QStringLiteral("Date"), 0, QStringLiteral("2013-04-05T10:11:12")); },
         "Root of All Meta;EXIF;Date/Time;2013;04;05", "10"},
        {"date day", [](OptionList& o) { o.setString(QStringLiteral("Date"), 0, QStringLiteral("2013-04-05T10:11:12")); },
         "Root of All Meta;EXIF;Date/Time;2013;04", "05"},
        {"date month", [](OptionList& o) { o.setString(QStringLiteral("Date"), 0, QStringLiteral("2013-04-05T10:11:12")); },
         "Root of All Meta;EXIF;Date/Time;2013", "04"},
        {"date year", [](OptionList& o) { o.setString(QStringLiteral("Date"), 0, QStringLiteral("2013-04-05T10:11:12")); },
         "Root of All Meta;EXIF;Date/Time", "2013"},
        // Of the language alternatives the catalogue indexes the copyright.
        {"language tag", [](OptionList& o) { o.setString(QStringLiteral("rights"), 0, QStringLiteral("x-default|Sunset")); },
         "Root of All Meta;IPTC;Status;rights", "Sunset"},
        {"value without tag", [](OptionList& o) { o.setString(QStringLiteral("rights"), 0, QStringLiteral("Sunset")); },
         "Root of All Meta;IPTC;Status;rights", "Sunset"},
        {"no tag in front", [](OptionList& o) { o.setString(QStringLiteral("rights"), 0, QStringLiteral("english|Sunset")); },
         "Root of All Meta;IPTC;Status;rights", "english|Sunset"},
        {"IPTC value with ;", [](OptionList& o) { o.setString(QStringLiteral("City"), 0, QStringLiteral("Paris; France")); },
         "Root of All Meta;IPTC;Image;City", "Paris; France"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Settings> change(mainOptions(c.fill));
        const QString untouched = browseUnder(*this, db, versions[2], QLatin1String(c.node));
        ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(two, change.get(), QString::fromLatin1(c.what), QString())));
        EXPECT_EQ(browseUnder(*this, db, versions[0], QLatin1String(c.node)).toStdString(), c.expected);
        EXPECT_EQ(browseUnder(*this, db, versions[1], QLatin1String(c.node)).toStdString(), c.expected);
        EXPECT_EQ(browseUnder(*this, db, versions[2], QLatin1String(c.node)), untouched) << "not in the change";
        // The order undo, redo, undo checks the way back twice and ends with the catalogue as it
        // was before the push. The next case relies on that, since all cases are compared with the
        // one dump taken at the start.
        stack()->undo();
        EXPECT_EQ(differ(dump(db), before), "");
        stack()->redo();
        EXPECT_EQ(browseUnder(*this, db, versions[0], QLatin1String(c.node)).toStdString(), c.expected);
        stack()->undo();
    }
    stack()->clear();
}

TEST_F(BulkSettings, KeywordAddedThenRemovedLeavesTheOtherVersionsRows)
{
    QList<DbID> versions = importVersions(3, db);
    QList<DbID> all = versions;
    QList<DbID> two = versions.mid(0, 2);
    stack()->clear();
    std::unique_ptr<Settings> add(mainOptions([](OptionList& o) { o.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("Paris")); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(all, add.get(), QStringLiteral("Add"), QString())));
    EXPECT_EQ(value(db, "select count(*) from NewSettingsMulti where name = 'keywordlist' and value = 'Paris'").toInt(), 3);
    // Taken while all three versions carry the keyword. It is the state that undoing the removal
    // has to bring back, including the keyword and browse rows of the first two versions.
    const QStringList added = dump(db);

    // The leading minus turns the value into a removal. The keyword is shared by three versions
    // and taken from two, so exactly the row of the third has to be left.
    std::unique_ptr<Settings> remove(mainOptions([](OptionList& o) { o.setString(QStringLiteral("keywordlist"), 0, QStringLiteral("-Paris")); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(two, remove.get(), QStringLiteral("Remove"), QString())));
    EXPECT_EQ(rows(db, "select settingsID from NewSettingsMulti where name = 'keywordlist' and value = 'Paris'"),
              QStringList({QString::number(versions[2].id)}));
    EXPECT_EQ(browseUnder(*this, db, versions[0], QStringLiteral("Root of All Meta;Keywords")), QString());
    EXPECT_EQ(browseUnder(*this, db, versions[2], QStringLiteral("Root of All Meta;Keywords")), QStringLiteral("Paris"));
    stack()->undo();
    EXPECT_EQ(differ(dump(db), added), "");
    stack()->clear();
}

TEST_F(BulkSettings, CityUpdateKeepsTheAncestorRows)
{
    QList<DbID> versions = importVersions(1, db);
    stack()->clear();
    std::unique_ptr<Settings> london(mainOptions([](OptionList& o) { o.setString(QStringLiteral("City"), 0, QStringLiteral("London")); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(versions, london.get(), QStringLiteral("City"), QString())));
    // Rows with implied = 1 belong to the nodes above the value and hold node names, not the value
    // itself: City under Image, and Image under IPTC. They are the same for London and for Paris,
    // so replacing the city must neither drop nor double them.
    const QStringList ancestors = rows(db, QStringLiteral("select hid, value from Browse where childID = %1 and implied = 1 "
                                                          "order by hid").arg(versions[0].id));
    // Without this check two empty lists would compare as equal further down, and the test would
    // pass although no ancestor rows were ever written.
    ASSERT_FALSE(ancestors.isEmpty());
    const QStringList withLondon = dump(db);
    std::unique_ptr<Settings> paris(mainOptions([](OptionList& o) { o.setString(QStringLiteral("City"), 0, QStringLiteral("Paris")); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(versions, paris.get(), QStringLiteral("City"), QString())));
    EXPECT_EQ(browseUnder(*this, db, versions[0], QStringLiteral("Root of All Meta;IPTC;Image;City")), QStringLiteral("Paris"));
    EXPECT_EQ(rows(db, QStringLiteral("select hid, value from Browse where childID = %1 and implied = 1 order by hid")
                           .arg(versions[0].id)),
              ancestors);
    stack()->undo();
    EXPECT_EQ(differ(dump(db), withLondon), "");
    stack()->clear();
}

// Clearing the city takes its own row and one row of each of its ancestors: the country, which
// shares those ancestors, keeps every row of its own.
TEST_F(BulkSettings, ClearingTheCityLeavesTheCountrysRows)
{
    QList<DbID> versions = importVersions(2, db);
    stack()->clear();
    // Prints each row as path=value/implied. A null remove flag counts as not removed. The sort is
    // by text, where ';' comes before '=', so the rows of a child node precede those of its
    // parent. The '%' after IPTC belongs to the like pattern; only %1 is filled in.
    const QString listing = QStringLiteral(
        "select m.path || '=' || b.value || '/' || b.implied from Browse b join MetaData m on m.id = b.id "
        "where b.childID = %1 and coalesce(b.remove, 0) = 0 and m.path like 'Root of All Meta;IPTC%' order by 1");
    std::unique_ptr<Settings> place(mainOptions([](OptionList& o) {
        o.setString(QStringLiteral("City"), 0, QStringLiteral("London"));
        o.setString(QStringLiteral("Country"), 0, QStringLiteral("England"));
    }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(versions, place.get(), QStringLiteral("Place"), QString())));
    const QStringList both = rows(db, listing.arg(versions[0].id));
    const QStringList other = rows(db, listing.arg(versions[1].id));
    // "IPTC=Image/1" appears twice because City and Country each wrote their own row for the
    // shared ancestor. A version can thus hold equal rows, and how many there are matters.
    ASSERT_EQ(both, (QStringList{"Root of All Meta;IPTC;Image;City=London/0", "Root of All Meta;IPTC;Image;Country=England/0",
                                 "Root of All Meta;IPTC;Image=City/1", "Root of All Meta;IPTC;Image=Country/1",
                                 "Root of All Meta;IPTC=Image/1", "Root of All Meta;IPTC=Image/1"}));
    const QStringList placed = dump(db);

    QList<DbID> first{versions[0]};
    // An empty string for City means that the value is cleared. Of the two equal "IPTC=Image/1"
    // rows one has to go and one has to stay: a delete that matched by node and value alone would
    // take both and leave the country without its ancestor.
    std::unique_ptr<Settings> clear(mainOptions([](OptionList& o) { o.setString(QStringLiteral("City"), 0, QString()); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(first, clear.get(), QStringLiteral("No city"), QString())));
    EXPECT_EQ(rows(db, listing.arg(versions[0].id)),
              (QStringList{"Root of All Meta;IPTC;Image;Country=England/0", "Root of All Meta;IPTC;Image=Country/1",
                           "Root of All Meta;IPTC=Image/1"}));
    EXPECT_EQ(rows(db, listing.arg(versions[1].id)), other) << "not in the change";
    stack()->undo();
    EXPECT_EQ(differ(dump(db), placed), "");
    stack()->clear();
}

TEST_F(BulkSettings, UndoRestoresThePrunedBranchAndRedoHidesItAgain)
{
    QList<DbID> versions = importVersions(1, db);
    const DbID v = versions[0];
    stack()->clear();
    std::unique_ptr<Settings> one(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 1); }));
    std::unique_ptr<Settings> two(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 2); }));
    std::unique_ptr<Settings> three(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 5); }));
    auto* first = new BulkSettingsChangedCmd(versions, one.get(), QStringLiteral("One"), QString());
    const qint64 r1 = qint64(first->newRevisions.first().id);
    ASSERT_TRUE(stack()->push(first));
    auto* second = new BulkSettingsChangedCmd(versions, two.get(), QStringLiteral("Two"), QString());
    const qint64 r2 = qint64(second->newRevisions.first().id);
    EXPECT_TRUE(second->prunedRevisions.isEmpty()) << "on its newest revision nothing is pruned";
    ASSERT_TRUE(stack()->push(second));
    // Going back to r1 leaves r2 in the history as a step that can still be redone. That is the
    // situation the third command needs, for it starts from r1 while r2 is the newer revision.
    stack()->undo();
    EXPECT_EQ(value(db, QStringLiteral("select currentHistory from Settings where id = %1").arg(v.id)).toLongLong(), r1);

    // A new step from r1 hides r2 (the abandoned branch).
    auto* third = new BulkSettingsChangedCmd(versions, three.get(), QStringLiteral("Five"), QString());
    const qint64 r3 = qint64(third->newRevisions.first().id);
    // The pruned revisions are remembered for each version. This list is what undo needs to show
    // r2 again; without it the rows hidden by this command could not be told from rows hidden
    // earlier.
    EXPECT_EQ(third->prunedRevisions.value(v), QList<qint64>({r2}));
    ASSERT_TRUE(stack()->push(third));
    // The minimum is 1 only when all rows of the revision are hidden; a single row still visible
    // makes it 0. A revision hidden in part thus counts as visible.
    auto hidden = [&](qint64 r) {
        return value(db, QStringLiteral("select min(remove) from History where revision = %1").arg(r)).toInt();
    };
    EXPECT_EQ(hidden(r2), 1);
    EXPECT_EQ(hidden(r3), 0);
    EXPECT_EQ(value(db, QStringLiteral("select rating from Version where id = %1").arg(v.id)).toInt(), 5);

    stack()->undo();
    EXPECT_EQ(hidden(r2), 0) << "the pruned branch is visible again";
    EXPECT_EQ(hidden(r3), 1);
    // Undo returns to the step the third command started from, so the rating is the 1 of r1, not
    // the 2 of the branch that has become visible again.
    EXPECT_EQ(value(db, QStringLiteral("select rating from Version where id = %1").arg(v.id)).toInt(), 1);
    stack()->redo();
    EXPECT_EQ(hidden(r2), 1);
    EXPECT_EQ(hidden(r3), 0);
    EXPECT_EQ(value(db, QStringLiteral("select currentHistory from Settings where id = %1").arg(v.id)).toLongLong(), r3);
    stack()->clear();
}

// Three catalogues; a statement of the second fails: the first stays done, the second is
// rolled back, the third untouched, and the step reports failure.
TEST_F(BulkSettings, AFailedStatementRollsBackItsCatalogueAndFailsTheStep)
{
    const DbIndex db2 = registerTestCatalogue(dir.path() + QStringLiteral("/cat2"));
    const DbIndex db3 = registerTestCatalogue(dir.path() + QStringLiteral("/cat3"));
    // The test depends on this order. The catalogues are worked through one after another, and the
    // one that refuses has to be in the middle, so that there is one done before it and one not
    // yet reached after it.
    ASSERT_TRUE(db < db2 && db2 < db3);
    QList<DbID> all = importVersions(2, db, QStringLiteral("a"));
    all += importVersions(2, db2, QStringLiteral("b"));
    all += importVersions(2, db3, QStringLiteral("c"));
    const QStringList before[] = {dump(db), dump(db2), dump(db3)};
    stack()->clear();
    LogCapture log;

    // First application: the second catalogue refuses its Version update.
    {
        BSqlQuery q(db2, true);
        // raise(abort) fails the statement but leaves the surrounding transaction open, so undoing
        // the earlier statements is left to the command. The block ends the query object before
        // the command starts work on this catalogue.
        ASSERT_TRUE(q.exec("create trigger refuse before update on Version begin select raise(abort, 'refused'); end"));
    }
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 4); }));
    g_recounts = 0;
    auto* failed = new BulkSettingsChangedCmd(all, change.get(), QStringLiteral("Rate"), QString());
    EXPECT_EQ(g_recounts, 1) << "the versions go back into the counts after a rollback";
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral("Rate Failed"))) << "the failure is shown";
    // Only the first catalogue has completed, so only its revision is listed. An undo works from
    // these entries, and an entry for the second would send it after a revision that does not
    // exist.
    EXPECT_EQ(failed->newRevisions.size(), 1) << "no entry for the rolled-back catalogue";
    EXPECT_FALSE(failed->previousSteps.contains(db2));
    EXPECT_EQ(value(db, "select count(*) from Version where rating = 4").toInt(), 2);
    EXPECT_EQ(differ(dump(db2), before[1]), "");
    EXPECT_EQ(value(db2, "select count(*) from History").toInt(), 0);
    EXPECT_EQ(differ(dump(db3), before[2]), "") << "not reached";
    delete failed;
    {
        BSqlQuery q(db2, true);
        ASSERT_TRUE(q.exec("drop trigger refuse"));
    }

    // Replay: all three applied, then the second refuses during undo.
    std::unique_ptr<Settings> five(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 5); }));
    // This command starts where the failed one stopped: the first catalogue still has rating 4, as
    // nothing has undone it, and the other two have their imported ratings. That is why undoing
    // the 5 is expected to give 4 in the first catalogue further down.
    auto* command = new BulkSettingsChangedCmd(all, five.get(), QStringLiteral("Rate"), QString());
    ASSERT_EQ(command->newRevisions.size(), 3);
    ASSERT_TRUE(stack()->push(command));
    const QStringList applied[] = {dump(db), dump(db2), dump(db3)};
    {
        BSqlQuery q(db2, true);
        ASSERT_TRUE(q.exec("create trigger refuse before update on Version begin select raise(abort, 'refused'); end"));
    }
    g_recounts = 0;
    stack()->undo();
    EXPECT_EQ(g_recounts, 1) << "also after a replay that rolled back";
    // The undo was carried out in one catalogue of three. The index stays at 1, so the step still
    // counts as applied and can be undone once more.
    EXPECT_EQ(stack()->index(), 1) << "the stack keeps its place";
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral(" Failed")));
    EXPECT_EQ(value(db, "select count(*) from Version where rating = 4").toInt(), 2) << "first restored";
    EXPECT_EQ(differ(dump(db2), applied[1]), "") << "second rolled back";
    EXPECT_EQ(differ(dump(db3), applied[2]), "") << "third untouched";
    stack()->clear();
}

// A refused commit ends its catalogue's transaction: the change and its replay fail, and what
// the catalogue does next is still one transaction (a step refused half-way leaves none of it).
TEST_F(BulkSettings, ARefusedCommitLeavesLaterChangesAtomic)
{
    QList<DbID> all = importVersions(2, db, QStringLiteral("a"));
    // The connection's own database object, asked below for the depth of its open transactions.
    Database* handle = DbManager::instance()->connection(db)->database();
    stack()->clear();
    LogCapture log;
    auto refuseVersionUpdates = [&](bool on) {
        BSqlQuery q(db, true);
        return q.exec(on ? QStringLiteral("create trigger refuse before update on Version begin "
                                          "select raise(abort, 'refused'); end")
                         : QStringLiteral("drop trigger refuse"));
    };
    // Run after each refused commit. It first checks that no transaction level is left open, then
    // makes a new change that is refused at the Version update. If the database still believed it
    // was inside a transaction, or began none, the statements before the refusal would survive and
    // the dumps would differ.
    auto atomicAfter = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(handle->depth(), 0);
        EXPECT_FALSE(handle->inExclusive());
        EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("no transaction level open")))
            << "no rollback follows a refused commit";
        const QStringList before = dump(db);
        ASSERT_TRUE(refuseVersionUpdates(true));
        std::unique_ptr<Settings> three(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 3); }));
        // The constructor does the whole work and the object is not needed afterwards, so it is
        // deleted at once. Nothing is pushed, and the stack stays as the caller left it.
        delete new BulkSettingsChangedCmd(all, three.get(), QStringLiteral("Rate"), QString());
        ASSERT_TRUE(refuseVersionUpdates(false));
        EXPECT_EQ(differ(dump(db), before), "") << "the refused step left nothing";
    };

    std::unique_ptr<Settings> four(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 4); }));
    // Called with 0 it makes the commit of the next change fail, and with -1 it ends that again.
    // It is a static switch of Database, so it is set back right after the one action it is meant
    // for; left on, it would also reach the checks that follow.
    Database::failCommitsAfter(0);
    auto* refused = new BulkSettingsChangedCmd(all, four.get(), QStringLiteral("Rate"), QString());
    Database::failCommitsAfter(-1);
    EXPECT_TRUE(refused->newRevisions.isEmpty()) << "the change failed";
    delete refused;
    atomicAfter("after the change's refused commit");

    // The same settings are applied again, this time with commits working. One new revision shows
    // that the refused attempt left nothing behind that blocks a repeat.
    auto* command = new BulkSettingsChangedCmd(all, four.get(), QStringLiteral("Rate"), QString());
    ASSERT_EQ(command->newRevisions.size(), 1);
    ASSERT_TRUE(stack()->push(command));
    Database::failCommitsAfter(0);
    stack()->undo();
    Database::failCommitsAfter(-1);
    EXPECT_EQ(stack()->index(), 1) << "the undo failed";
    atomicAfter("after the undo's refused commit");
    stack()->clear();
}

TEST_F(BulkSettings, TwoCataloguesGetOneStepEachAndComeBackExactly)
{
    const DbIndex db2 = registerTestCatalogue(dir.path() + QStringLiteral("/cat2"));
    QList<DbID> all = importVersions(3, db, QStringLiteral("a"));
    all += importVersions(3, db2, QStringLiteral("b"));
    const QStringList before[] = {dump(db), dump(db2)};
    stack()->clear();

    // One option of the metadata and one of the picture in the same change, so that undo and redo
    // have to bring back both kinds of rows in each catalogue.
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) {
        o.setInt(QStringLiteral("tag"), 0, 1);
        o.setDouble(OptionId::kExposureval, 0, 0.25, false);
    }));
    auto* command = new BulkSettingsChangedCmd(all, change.get(), QStringLiteral("Tag and exposure"), QString());
    ASSERT_EQ(command->newRevisions.size(), 2);
    EXPECT_EQ(command->newRevisions[0].db, db);
    EXPECT_EQ(command->newRevisions[1].db, db2);
    EXPECT_EQ(command->previousSteps.value(db).size(), 3);
    EXPECT_EQ(command->previousSteps.value(db2).size(), 3);
    // A revision is stored as a DbID too: db names the catalogue and id is the revision number
    // within it. The number means nothing without its catalogue, so each is looked up in its own.
    for (const DbID& step : command->newRevisions)
        EXPECT_EQ(value(DbIndex(step.db), QStringLiteral("select newValue from Revision where revision = %1").arg(step.id))
                      .toString(),
                  QStringLiteral("Tag and exposure"));
    ASSERT_TRUE(stack()->push(command));
    const QStringList applied[] = {dump(db), dump(db2)};
    EXPECT_EQ(value(db2, "select count(*) from Version where tag = 1").toInt(), 3);

    for (int cycle = 0; cycle < 2; ++cycle) {
        stack()->undo();
        EXPECT_EQ(differ(dump(db), before[0]), "") << "cycle " << cycle;
        EXPECT_EQ(differ(dump(db2), before[1]), "") << "cycle " << cycle;
        stack()->redo();
        EXPECT_EQ(differ(dump(db), applied[0]), "") << "cycle " << cycle;
        EXPECT_EQ(differ(dump(db2), applied[1]), "") << "cycle " << cycle;
    }
    stack()->clear();
}

TEST_F(BulkSettings, AVersionWaitingForItsPreviewFailsTheUndoButItsRowsAreRestored)
{
    QList<DbID> versions = importVersions(2, db);
    const QStringList before = dump(db);
    stack()->clear();
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setDouble(OptionId::kExposureval, 0, 0.3,
                                     false); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(versions, change.get(), QStringLiteral("Exposure"), QString())));
    // Set only after the push, so that the change itself goes through and only the undo meets a
    // waiting preview. One of two versions is enough to fail the step.
    g_waiting = {versions[1]};
    g_recounts = 0;
    LogCapture log;
    stack()->undo();
    g_waiting.clear();
    EXPECT_EQ(stack()->index(), 1) << "the step is reported as failed";
    EXPECT_TRUE(log.lines().join('\n').contains(QStringLiteral(" Failed")));
    // Here a failed step does not mean unchanged rows, unlike a refused statement: the catalogue
    // is already back at the earlier state while the stack index still says applied.
    EXPECT_EQ(differ(dump(db), before), "") << "the rows are restored all the same";
    EXPECT_EQ(g_recounts, 1) << "the counts are taken again";
    stack()->clear();
}

TEST_F(BulkSettings, AVersionWithoutSettingsRowGetsOneAndItsLiveSettingsFollowTheStep)
{
    const DbID v = importVersions(1, db).first();
    ASSERT_TRUE(BSqlQuery(db, true).exec(QStringLiteral("delete from Settings where id = %1").arg(v.id)));
    // Loads the version and then its settings, waiting for each before going on, because the
    // settings asset is obtained from the version and its fields are read right after the return.
    auto settingsOf = [&] {
        AssetPtr<VersionAsset> version(assets->getAsset(v, "", false));
        AutoUser user;
        version->waitBlock(user);
        AssetPtr<SettingsAsset> s = version->settingsAsset();
        s->waitBlock(user);
        return s;
    };
    // Held throughout, so that the version's settings stay loaded (live).
    const AssetPtr<SettingsAsset> held = settingsOf();
    ASSERT_EQ(held->currentHistory, -1);
    stack()->clear();
    QList<DbID> list = {v};
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 2); }));
    auto* command = new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Rate"), QString());
    // value(0) gives a default entry when the list is empty, where first() must not be called. A
    // change that failed then shows up in the checks below instead of ending the program.
    const qint64 revision = qint64(command->newRevisions.value(0).id);
    ASSERT_TRUE(stack()->push(command));
    const QString current = QStringLiteral("select currentHistory from Settings where id = %1").arg(v.id);
    EXPECT_EQ(value(db, current).toLongLong(), revision);
    // The two currentHistory values count differently. The catalogue stores the revision number,
    // while the live settings hold a position in their history list: the first step is position 0.
    // Both use -1 for no step.
    EXPECT_EQ(settingsOf()->currentHistory, 0);

    stack()->undo();
    EXPECT_EQ(value(db, current).toLongLong(), -1) << "back on no step";
    AssetPtr<SettingsAsset> live = settingsOf();
    EXPECT_EQ(live->currentHistory, -1) << "the live settings read the restored step";
    EXPECT_EQ(live->history.size(), 1) << "the step stays as the branch after it";
    stack()->redo();
    EXPECT_EQ(value(db, current).toLongLong(), revision);
    EXPECT_EQ(settingsOf()->currentHistory, 0);
    stack()->clear();
}

// A replay whose rows cannot be read back afterwards (the multi-valued table gone while it runs)
// fails the step, and the version's live settings do not stay on what they showed before it:
// once the rows can be read they come from the catalogue, in undo and in redo. With the rows
// readable the same replay succeeds and the live settings follow at once.
TEST_F(BulkSettings, AReplayWhoseRowsCannotBeReadBackFailsAndLeavesNoStaleLiveSettings)
{
    const DbID v = importVersions(1, db).first();
    auto settingsOf = [&] {
        AssetPtr<VersionAsset> version(assets->getAsset(v, "", false));
        AutoUser user;
        version->waitBlock(user);
        AssetPtr<SettingsAsset> s = version->settingsAsset();
        s->waitBlock(user);
        return s;
    };
    // Held throughout, so that the version's settings stay loaded (live).
    const AssetPtr<SettingsAsset> held = settingsOf();
    const int before = held->currentHistory;
    // The rating the live settings hold (-1: none).
    auto liveRating = [&] {
        // Fetches the asset anew on each call, so that it reads what a user of the settings would
        // get at that moment. The -1 stands both for a missing layer and for a rating that is not
        // set.
        const AssetPtr<SettingsAsset> s = settingsOf();
        SettingsLayer* main = s->settings.layerByID(0);
        bool found = false;
        const int r = main && main->options ? main->options->getInt(QStringLiteral("rating"), 0, found) : -1;
        return found ? r : -1;
    };
    const int ratingBefore = liveRating();
    // The change below sets 4. If the version already had that rating, the checks after the undo
    // could not tell the old state from the new.
    ASSERT_NE(ratingBefore, 4);
    stack()->clear();
    QList<DbID> list = {v};
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 4); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Rate"), QString())));
    const int applied = settingsOf()->currentHistory;
    ASSERT_NE(applied, before);
    // Renames the table within the attached settingsDb, so that reading the multi-valued rows
    // fails with an SQL error, and renames it back. The rows themselves are kept, so everything is
    // readable again afterwards.
    auto away = [&](bool gone) {
        return BSqlQuery(db, true).exec(gone ? QStringLiteral("alter table settingsDb.NewSettingsMulti rename to MultiAway")
                                             : QStringLiteral("alter table settingsDb.MultiAway rename to NewSettingsMulti"));
    };
    const QString rating = QStringLiteral("select rating from Version where id = %1").arg(v.id);
    ASSERT_EQ(liveRating(), 4) << "the live settings follow the change";

    ASSERT_TRUE(away(true));
    stack()->undo();
    // The table has to be back before anything is checked: the live settings are read from the
    // catalogue on the next request, and that request would fail as well while the table is away.
    ASSERT_TRUE(away(false));
    EXPECT_EQ(stack()->index(), 1) << "an undo whose rows could not be read back is reported as failed";
    EXPECT_NE(value(db, rating).toInt(), 4) << "the catalogue holds the undone step";
    EXPECT_EQ(settingsOf()->currentHistory, before) << "the live settings are those of the catalogue, not the step's";
    EXPECT_EQ(liveRating(), ratingBefore) << "the live settings are those of the catalogue, not the step's";

    // The stack still counts the step as applied, but the catalogue already holds the undone rows.
    // This undo therefore runs over rows that are already in their target state and has to accept
    // that.
    stack()->undo(); // the rows readable: the same undo is kept
    EXPECT_EQ(stack()->index(), 0);
    EXPECT_EQ(settingsOf()->currentHistory, before);
    EXPECT_EQ(liveRating(), ratingBefore);

    ASSERT_TRUE(away(true));
    // The mirror image of the failed undo: the catalogue moves to rating 4 while the index stays
    // at 0, and the redo after it again finds its rows already in place.
    stack()->redo();
    ASSERT_TRUE(away(false));
    EXPECT_EQ(stack()->index(), 0) << "a redo whose rows could not be read back is reported as failed";
    EXPECT_EQ(value(db, rating).toInt(), 4) << "the catalogue holds the redone step";
    EXPECT_EQ(settingsOf()->currentHistory, applied) << "the live settings are those of the catalogue, not the undo's";
    EXPECT_EQ(liveRating(), 4) << "the live settings are those of the catalogue, not the undo's";

    stack()->redo();
    EXPECT_EQ(stack()->index(), 1);
    EXPECT_EQ(settingsOf()->currentHistory, applied);
    EXPECT_EQ(liveRating(), 4);
    stack()->clear();
}

// A live edit whose write the catalogue refuses is kept: the bulk change that needed it stored
// first is not made, the user is told which photograph and why, the edit stays live and dirty,
// and the next write stores it.
TEST_F(BulkSettings, ALiveEditTheCatalogueRefusesStaysLiveAndTheChangeWaits)
{
    const DbID v = importVersions(1, db).first();
    const AssetPtr<VersionAsset> version(assets->getAsset(v, "", false));
    AutoUser user;
    version->waitBlock(user);
    const AssetPtr<SettingsAsset> held = version->settingsAsset();
    held->waitBlock(user);
    // Reads from the asset held since the start, under its data lock, and not from the catalogue.
    // The comparison with storedExposure below is then one between memory and disk. Without a main
    // layer the result is -1.
    auto liveExposure = [&] {
        QMutexLocker lock(held->dataLock());
        SettingsLayer* main = held->settings.layerByID(0);
        bool found = false;
        return main && main->options ? main->options->getDouble(OptionId::kExposureval, 0, found) : -1.0;
    };
    const QString storedExposure =
        QStringLiteral("select value from NewSettings where settingsID = %1 and name = 'exposureval' and layer = 0")
            .arg(v.id);
    // This trigger sits on Settings in the attached settingsDb, not on Version as in the tests
    // above. It refuses the write of the live edit, which comes before the bulk change touches any
    // Version row.
    auto refuse = [&](bool on) {
        BSqlQuery q(db, true);
        return q.exec(on ? QStringLiteral("create trigger settingsDb.refuse before update on Settings begin "
                                          "select raise(abort, 'refused'); end")
                         : QStringLiteral("drop trigger settingsDb.refuse"));
    };
    stack()->clear();
    QStringList told;
    // The connection is kept so that it can be cut before the test ends: the lambda writes to the
    // local list told, and the signal's sender outlives this function.
    const QMetaObject::Connection telling =
        QObject::connect(Commander::instance(), &Commander::failureTold, [&](const QString& t) { told << t; });

    // The refusal has to be in force before the edit is made. Otherwise the edit could be written
    // straight away, and the bulk change would find nothing waiting.
    ASSERT_TRUE(refuse(true));
    std::unique_ptr<Settings> edit(mainOptions([](OptionList& o) { o.setDouble(OptionId::kExposureval, 0, 0.75, false); }));
    held->changeSettings(edit.get());
    const QString rating = QStringLiteral("select rating from Version where id = %1").arg(v.id);
    const int ratingBefore = value(db, rating).toInt();
    QList<DbID> list = {v};
    std::unique_ptr<Settings> four(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 4); }));
    auto* command = new BulkSettingsChangedCmd(list, four.get(), QStringLiteral("Rate"), QString());
    EXPECT_TRUE(command->newRevisions.isEmpty()) << "the change waits for the edit";
    delete command;
    ASSERT_TRUE(refuse(false));
    QObject::disconnect(telling);

    // One message for one failed change. It names the command, the photograph by its file name and
    // the reason, and these are checked as separate pieces so that the wording between them may
    // vary.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Rate was not done"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("p0000.jpg"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("the catalog refused them"))) << told[0].toStdString();
    EXPECT_EQ(value(db, rating).toInt(), ratingBefore);
    EXPECT_DOUBLE_EQ(liveExposure(), 0.75) << "the edit is live";
    EXPECT_TRUE(held->isDirty()) << "and waits for its write";
    // Together with the two checks before it this shows the edit in one place only: in memory with
    // 0.75 and marked dirty, while the catalogue holds another value.
    EXPECT_NE(value(db, storedExposure).toDouble(), 0.75);

    // The trigger is gone, so the same edit is now written without being made again. The live
    // value is read once more afterwards, since the write must not alter it.
    EXPECT_TRUE(held->write());
    EXPECT_DOUBLE_EQ(value(db, storedExposure).toDouble(), 0.75) << "the next write stored it";
    EXPECT_DOUBLE_EQ(liveExposure(), 0.75);
    stack()->clear();
}

// The grid reads a version's values through its Version row's settingID, its settings asset by
// the version's own id: after an import and a bulk change both must see the change, and the
// import settings must keep what the file came with.
TEST_F(BulkSettings, AnImportedVersionsRatingChangeIsSeenThroughSettingIDAndItsSettingsAsset)
{
    const DbID v = importVersions(1, db).first();
    const QString ownRow = QStringLiteral("select currentHistory from Settings where id = %1 and remove = 0").arg(v.id);
    EXPECT_EQ(value(db, ownRow).toLongLong(), -1) << "the import makes the settings row of the version";
    // Reads the rating by way of either settings column of the Version row. The column is put into
    // the text because SQL cannot bind a name as a parameter; the first arg fills %1 with it and
    // the second fills %2 with the id.
    auto ratingThrough = [&](const char* column) {
        return value(db, QStringLiteral("select S.value from Version V join NewSettings S on S.settingsID = V.%1 "
                                        "where V.id = %2 and S.name = 'rating' and S.layer = 0")
                             .arg(QLatin1String(column))
                             .arg(v.id));
    };
    EXPECT_EQ(ratingThrough("settingID").toString().toStdString(), "0");

    stack()->clear();
    QList<DbID> list = {v};
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 4); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Rate"), QString())));

    // Before the change settingID led to "0". Now it leads to "4" while importSettingID still
    // leads to "0", so the two must point at different settings. If they shared one set of rows,
    // the change would overwrite what the file came with.
    EXPECT_EQ(ratingThrough("settingID").toString().toStdString(), "4") << "what the grid's data loader reads";
    EXPECT_EQ(ratingThrough("importSettingID").toString().toStdString(), "0") << "the import settings stay";
    EXPECT_EQ(value(db, QStringLiteral("select rating from Version where id = %1").arg(v.id)).toInt(), 4);

    AssetPtr<VersionAsset> version(assets->getAsset(v, "", false));
    ASSERT_FALSE(version.isNull());
    AutoUser user;
    version->waitBlock(user);
    AssetPtr<SettingsAsset> s = version->settingsAsset();
    s->waitBlock(user);
    ASSERT_TRUE(s->valid());
    SettingsLayer* main = s->settings.layerByID(0);
    ASSERT_TRUE(main && main->options);
    // getInt reports through found whether the option was there at all. It is checked along with
    // the value, so that a number returned for a missing option cannot pass.
    bool found = false;
    EXPECT_EQ(main->options->getInt(QStringLiteral("rating"), 0, found), 4);
    EXPECT_TRUE(found);
    EXPECT_EQ(s->history.size(), 1) << "the step is the settings' history";

    stack()->undo();
    EXPECT_EQ(ratingThrough("settingID").toString().toStdString(), "0");
    stack()->clear();
}

// A bare row a master makes for a settings asset keeps a copy of the stored settings under its
// own id: a bulk change of it reaches the reader through settingID and its settings asset.
TEST_F(BulkSettings, ARatingChangeOfAMastersNewRowIsSeenThroughSettingIDAndItsSettingsAsset)
{
    const DbID source = importVersions(1, db).first();
    AutoUser user;
    AssetPtr<VersionAsset> from(assets->getAsset(source, "", false));
    ASSERT_FALSE(from.isNull());
    from->waitBlock(user);
    AssetPtr<ImageMasterAsset> master = from->imageMaster();
    ASSERT_FALSE(master.isNull());
    master->waitBlock(user);
    AssetPtr<VersionAsset> made = master->newVersion(from->settingsAsset());
    ASSERT_FALSE(made.isNull());
    const DbID v = made->dbId();
    // The new version's settingID has to be its own id. If it pointed at the source's settings, a
    // change of the new version would also change the source, which the last check of this test
    // rules out.
    EXPECT_EQ(value(db, QStringLiteral("select settingID from Version where id = %1").arg(v.id)).toULongLong(), v.id);
    EXPECT_EQ(value(db, QStringLiteral("select count(*) from Settings where id = %1 and remove = 0").arg(v.id)).toInt(), 1);

    stack()->clear();
    QList<DbID> list = {v};
    std::unique_ptr<Settings> change(mainOptions([](OptionList& o) { o.setInt(QStringLiteral("rating"), 0, 2); }));
    ASSERT_TRUE(stack()->push(new BulkSettingsChangedCmd(list, change.get(), QStringLiteral("Rate"), QString())));
    EXPECT_EQ(value(db, QStringLiteral("select S.value from Version V join NewSettings S on S.settingsID = V.settingID "
                                       "where V.id = %1 and S.name = 'rating' and S.layer = 0")
                            .arg(v.id))
                  .toString()
                  .toStdString(),
              "2");
    made->waitBlock(user);
    AssetPtr<SettingsAsset> s = made->settingsAsset();
    ASSERT_FALSE(s.isNull());
    s->waitBlock(user);
    // An asset that is not valid gives a null layer here, so the assertion below reports it and
    // the options are not touched.
    SettingsLayer* main = s->valid() ? s->settings.layerByID(0) : nullptr;
    ASSERT_TRUE(main && main->options);
    bool found = false;
    EXPECT_EQ(main->options->getInt(QStringLiteral("rating"), 0, found), 2);
    EXPECT_TRUE(found);
    // The source was rated 0 and shares nothing with the copy, so it stays at "0" while the new
    // version holds "2".
    EXPECT_EQ(value(db, QStringLiteral("select S.value from NewSettings S where S.settingsID = %1 and S.name = 'rating' "
                                       "and S.layer = 0")
                            .arg(source.id))
                  .toString()
                  .toStdString(),
              "0")
        << "the source keeps its own";
    stack()->clear();
}

TEST(BulkMetaItems, NodeItemsOfKeywordsDatesAndLanguageValues)
{
    // These tests run without the fixture that sets up the catalogue, so the option table may not
    // exist yet. It is built only when absent, because another test may already have made it.
    if (!OptionList::s_table)
        OptionList::buildFactoryDefaults();
    auto item = [](const char* name, const char* value, const char* meta) {
        NewSettingsItem i;
        i.name = QLatin1String(name);
        i.value = QString::fromUtf8(value);
        i.isMeta = true;
        i.metaName = QLatin1String(meta);
        return i;
    };
    struct Case {
        // A single settings item goes in, and the order of the expected entries counts too, as the
        // lists are compared whole.
        NewSettingsItem in;
        // value/path/implied/nuke of each node item, joined
        QStringList expected;
    };
    // A keyword gives its leaf first and then each ancestor upwards with implied 1. "-Paris" gives
    // one entry with nuke 1 and no minus in its value. For the date the hour is the leaf, so it
    // has implied 0, while day, month and year are implied. The title "x-default|" is a tag with
    // no text after it: it counts as cleared, so the value and its ancestors all carry nuke 1.
    const Case cases[] = {
        {item("keywordlist", "Places;Europe;Paris", "Root of All Meta;Keywords"),
         {"Paris|Root of All Meta;Keywords;Places;Europe|0|0", "Europe|Root of All Meta;Keywords;Places|1|0",
          "Places|Root of All Meta;Keywords|1|0"}},
        {item("keywordlist", "-Paris", "Root of All Meta;Keywords"), {"Paris|Root of All Meta;Keywords|0|1"}},
        {item("Date", "2013-04-05T10:11:12", "Root of All Meta;EXIF;Date/Time"),
         {"Date/Time|Root of All Meta;EXIF|1|0", "10|Root of All Meta;EXIF;Date/Time;2013;04;05|0|0",
          "05|Root of All Meta;EXIF;Date/Time;2013;04|1|0", "04|Root of All Meta;EXIF;Date/Time;2013|1|0",
          "2013|Root of All Meta;EXIF;Date/Time|1|0"}},
        {item("City", "Paris; France", "Root of All Meta;IPTC;Image;City"),
         {"Paris; France|Root of All Meta;IPTC;Image;City|0|0", "City|Root of All Meta;IPTC;Image|1|0",
          "Image|Root of All Meta;IPTC|1|0"}},
        {item("title", "x-default|", "Root of All Meta;IPTC;Other;title"),
         {"x-default||Root of All Meta;IPTC;Other;title|0|1", "title|Root of All Meta;IPTC;Other|1|1",
          "Other|Root of All Meta;IPTC|1|1"}},
    };
    for (const Case& c : cases) {
        QList<bulkmeta::NodeItem> keywords;
        QList<bulkmeta::NodeItem> metadata;
        bulkmeta::buildItems({c.in}, keywords, metadata);
        // The four fields are joined with a bar, and a value may contain one itself. "x-default|"
        // followed by its path therefore reads "x-default||Root of All Meta" in the expected list.
        QStringList got;
        for (const auto& n : keywords + metadata)
            got << QStringLiteral("%1|%2|%3|%4").arg(n.value, n.path).arg(int(n.implied)).arg(int(n.nuke));
        EXPECT_EQ(got, c.expected) << c.in.name.toStdString() << " " << c.in.value.toStdString();
    }
}

TEST(BulkMetaItems, LanguageTagsAreStrippedOnlyWhenTheyMatch)
{
    // What stands before the first bar is removed only if it has the form of a language tag.
    // "english" has no hyphen and stays; "abcdefghi-x" has a first part of nine letters and stays.
    // In "a-b|c|d" only the first bar ends a tag, which leaves "c|d". A tag with nothing after it
    // gives an empty text.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"x-default|Sunset", "Sunset"}, {"en-US|Hello", "Hello"}, {"Hello", "Hello"},
                 {"english|Hello", "english|Hello"}, {"a-b|c|d", "c|d"}, {"abcdefghi-x|y", "abcdefghi-x|y"},
                 {"x-default|", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(bulksql::stripLanguage(QLatin1String(c.in)), QLatin1String(c.out)) << c.in;
    // The date is cut to the hour and its parts become path levels, so photographs of the same
    // hour share one node: 10:11:12 and 10:59:00 both give 2013;04;05;10.
    EXPECT_EQ(bulksql::dateForm(QStringLiteral("2013-04-05T10:11:12")), QStringLiteral("2013;04;05;10"));
    // A path is split into five elements at most, and the fifth keeps its semicolons. "a;b" is
    // thus one value under City and not two levels, as "Paris; France" needs.
    EXPECT_EQ(bulksql::pathElements(QStringLiteral("Root of All Meta;IPTC;Image;City;a;b")),
              QStringList({"Root of All Meta", "IPTC", "Image", "City", "a;b"}));
}

QString browseUnder(BulkSettings& t, DbIndex db, const DbID& v, const QString& path)
{
    BSqlQuery q(db, false);
    // The path and the id are bound as parameters, so separators or quotes in a path need no
    // escaping. A null remove flag counts as 0, which means the row is visible.
    q.prepare(QStringLiteral("select b.value from Browse b join MetaData m on m.id = b.id where m.path = ? and "
                             "b.childID = ? and coalesce(b.remove, 0) = 0 order by b.value"));
    q.addBindValue(path);
    q.addBindValue(qlonglong(v.id));
    QStringList values;
    // A query that fails gives the same empty text as one without rows.
    if (q.exec())
        while (q.next())
            values << q.value(0).toString();
    (void)t;
    // Several rows are joined with commas in sorted order, so a value stored twice comes back as
    // "Paris,Paris" and fails a comparison with "Paris".
    return values.join(QLatin1Char(','));
}
} // namespace
