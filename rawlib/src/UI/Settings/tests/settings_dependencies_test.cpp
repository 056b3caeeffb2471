// The option dependencies of the tool panels as a table, on the DNG and JPEG versions of a
// catalogue on disk; the lens rules with the shipped lens data; a plug-in's dependency callback.
#include "SettingsPanelFixture.h"

#include "Globals/GlobalsServices.h"
#include "lens/LensDB.h"
#include "Asset/NoiseLibrary.h"
#include "Options/OptionIds.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>

#include <functional>
#include <map>

namespace {
using Values = std::map<std::string, QVariant>;

// The values `list` holds, by name, for the names asked.
QVariant valueOf(OptionList& list, const std::string& name)
{
    const QString key = QString::fromStdString(name);
    // An absent option gives an invalid QVariant. Its text form is empty, so a missing value fails
    // against any expected number or switch instead of passing as 0 or false.
    if (!list.contains(key, 0))
        return QVariant();
    bool found = false;
    // The getter is chosen by the declared type of the option; whatever is not an integer, a
    // double or a switch is read as a string.
    switch (list.getType(key, 0, found)) {
    case OptionTable::IntType:
        return list.getInt(key, 0, found);
    case OptionTable::DoubleType:
        return list.getDouble(key, 0, found);
    case OptionTable::BoolType:
        return list.getBool(key, 0, found);
    default:
        return list.getString(key, 0, found).toQString();
    }
}

// Every option the list holds, by name.
QStringList heldNames(OptionList& list)
{
    QStringList names;
    OptionTable* table = OptionList::s_table;
    for (int i = 0; i < table->count(); ++i) {
        const OptionDefinition* d = table->definition(i);
        // Table slots may be null, and owner 0 marks the library's own options, so values of
        // plug-in options do not appear in the result. Just layer 0 is looked at.
        if (d && d->owner == 0 && list.contains(d->id, 0))
            names << d->name;
    }
    // Sorted, so expected lists have to be written in this order too: capitals before small
    // letters, as in "LVNDetail" before "newsharpen".
    names.sort();
    return names;
}
// What the probe plug-in's callbacks saw.
struct Seen {
    // The starting layer of -2 is neither a real layer nor the -1 that a button press gives
    // without a hot version, so a callback that never ran can be recognised.
    int calls = 0;
    int layerId = -2;
    QString text;
    bool hadCurrent = false;
    QObject* window = nullptr;
};
// Global because the callback is a plain function pointer without room for test state. A test that
// uses it resets it first.
Seen g_seen;

// Records what the receiver handed over and writes one value of its own, so the test can check
// both directions of the call.
int probeDependencies(DorrinPluginData*, OptionData* data)
{
    ++g_seen.calls;
    g_seen.layerId = data->layerId;
    // The text arrives as a number that holds the address of a BString; its content is taken over
    // as a QString during the call, not the address.
    g_seen.text = reinterpret_cast<BString*>(data->text)->toQString();
    g_seen.hadCurrent = data->current != 0;
    g_seen.window = reinterpret_cast<QObject*>(data->reserved);
    // Writes into the very list the caller passed. The option belongs to the library and has a
    // rule that would add "sharpenon", so the test can also see that a plug-in's write starts no
    // further rule.
    reinterpret_cast<OptionList*>(data->passed)->setInt(QStringLiteral("newsharpen"), 0, 77);
    return 0;
}
struct Pressed {
    int calls = 0;
    int layerId = -2;
    bool lists = false;
    QString button;
} g_pressed;

int probeButton(DorrinPluginData*, OptionData* data)
{
    ++g_pressed.calls;
    g_pressed.layerId = data->layerId;
    // True when both the current and the base list were given, which the button test expects just
    // while a version is hot.
    g_pressed.lists = data->current != 0 && data->base != 0;
    g_pressed.button = reinterpret_cast<BString*>(data->text)->toQString();
    return 0;
}
} // namespace

// Gives the tests a receiver and a way to run one rule on its own: prepare the main layer, put the
// edit into a change list, let doDependencies add to it, then put the layer back.
class Dependencies : public SettingsPanels
{
protected:
    // Runs the rules for `name` after `fill` put the edit into a fresh change list, with `prepare`
    // applied to the version's main layer first.
    std::unique_ptr<OptionList> run(const AssetPtr<VersionAsset>& v, const char* name,
                                    const std::function<void(OptionList&)>& fill,
                                    const std::function<void(OptionList&)>& prepare = nullptr)
    {
        // Waits for the settings before touching them, because the layer's option list is changed
        // in place.
        AssetPtr<SettingsAsset> sa = v->settingsAsset();
        AutoUser user;
        sa->waitBlock(user);
        OptionList* main = sa->settings.layerByID(0)->options;
        // Copied before prepare alters the layer and written back after the rules ran, so no case
        // sees the set-up of an earlier one. The change list that is returned is separate and
        // keeps its values.
        OptionList saved(*main);
        if (prepare)
            prepare(*main);
        std::unique_ptr<OptionList> changes(new OptionList(true));
        fill(*changes);
        // The name and the empty plug-in name go with owner 0, which selects the library's own
        // rules.
        QString option = QString::fromLatin1(name);
        QString plugin;
        receiver.doDependencies(option, 0, changes.get(), v->imageMaster()->cameraReaderAsset(), sa, plugin);
        *main = saved;
        return changes;
    }

    // Kept for the whole test, so a settingsWindow set once applies to each later run() until it
    // is cleared.
    SettingsReceiver receiver;
};

TEST_F(Dependencies, TheRuleTable)
{
    importBoth();
    CameraReader* reader = readerOf(dng);
    ASSERT_NE(reader, nullptr);
    // Asks the camera reader for the multipliers of a preset and converts them to a temperature
    // and a tint. The expected values for presets 2 and 8 thus come from the file's own data and
    // not from fixed numbers.
    auto asShot = [&](int preset) {
        float r = 1, g = 1, b = 1;
        int t = 0, n = 0;
        reader->getWB(r, g, b, preset);
        reader->calcTemp(r, g, b, &t, &n);
        return std::make_pair(t, n);
    };
    const auto preset2 = asShot(2);
    const auto preset8 = asShot(8);
    // These helpers return closures that are called later, from inside run(), so they capture by
    // value.
    auto setInt = [](const char* n, int v) { return [=](OptionList& l) { l.setInt(QString::fromLatin1(n), 0, v); }; };
    auto setBool = [](const char* n, bool v) { return [=](OptionList& l) { l.setBool(QString::fromLatin1(n), 0, v); }; };
    // The names are copied into a vector because the array behind an initializer_list does not
    // outlive this call, while the returned closure does.
    auto clear = [](std::initializer_list<const char*> names) {
        std::vector<QString> list;
        for (const char* n : names)
            list.push_back(QString::fromLatin1(n));
        return [=](OptionList& l) {
            for (const QString& n : list)
                l.clear(n, 0);
        };
    };
    // "held" is the complete, sorted content of the change list, the edit itself included;
    // "values" checks just the entries that matter for the case.
    struct Case {
        const char* what;
        const char* name;
        std::function<void(OptionList&)> fill, prepare;
        QStringList held; // exactly what the change list holds afterwards
        Values values;
    };
    // Temperature and tint travel as a pair: changing kelvin to 6000 pulls tint 5 from the main
    // layer, and a half that is nowhere set becomes 0. The pair is also copied to ckelvin and
    // ctint with whitetype 7, which is where choosing preset 7 later finds it. Mirroring swaps
    // autorotate 1 and 3 and leaves 2 alone, so that case adds no entry. For a feature with its
    // own switch, editing a setting turns the switch on, but editing the switch itself adds no
    // such entry, or it could never be turned off.
    const Case cases[] = {
        {"6000 K with tint 5 on the current layer", "kelvin", setInt("kelvin", 6000), setInt("tint", 5),
         {"ckelvin", "ctint", "kelvin", "tint", "whiteauto", "whitetype"},
         {{"kelvin", 6000}, {"ckelvin", 6000}, {"tint", 5}, {"ctint", 5}, {"whitetype", 7}, {"whiteauto", true}}},
        {"tint on a version with neither value", "tint", setInt("tint", 3), clear({"kelvin", "tint"}),
         {"ckelvin", "ctint", "kelvin", "tint", "whiteauto", "whitetype"},
         {{"kelvin", 0}, {"ckelvin", 0}, {"tint", 3}, {"ctint", 3}}},
        {"preset 6 takes the last white balance of the main layer", "whitetype", setInt("whitetype", 6),
         [](OptionList& l) { l.setInt(QStringLiteral("lkelvin"), 0, 4100); l.setInt(QStringLiteral("ltint"), 0, -7); },
         {"kelvin", "tint", "whiteauto", "whitetype"}, {{"kelvin", 4100}, {"tint", -7}, {"whiteauto", true}}},
        {"preset 7 takes the custom white balance", "whitetype", setInt("whitetype", 7),
         [](OptionList& l) { l.setInt(QStringLiteral("ckelvin"), 0, 3300); l.setInt(QStringLiteral("ctint"), 0, 11); },
         {"kelvin", "tint", "whiteauto", "whitetype"}, {{"kelvin", 3300}, {"tint", 11}}},
        {"preset 2 is the camera's", "whitetype", setInt("whitetype", 2), nullptr,
         {"kelvin", "tint", "whiteauto", "whitetype"}, {{"kelvin", preset2.first}, {"tint", preset2.second}}},
        {"preset 8 is as shot", "whitetype", setInt("whitetype", 8), nullptr,
         {"kelvin", "tint", "whiteauto", "whitetype"}, {{"kelvin", preset8.first}, {"tint", preset8.second}}},
        {"preset 9 only sets whiteauto", "whitetype", setInt("whitetype", 9), nullptr, {"whiteauto", "whitetype"},
         {{"whiteauto", true}}},
        {"another white-balance option adds nothing", "whiteauto", setBool("whiteauto", false), nullptr,
         {"whiteauto"}, {}},
        {"sharpening level switches sharpening on", "newsharpen", setInt("newsharpen", 120), nullptr,
         {"newsharpen", "sharpenon"}, {{"sharpenon", true}}},
        {"sharpening's own switch adds nothing", "sharpenon", setBool("sharpenon", false), nullptr, {"sharpenon"},
         {{"sharpenon", false}}},
        {"raw noise off turns smoothing off", "rn_enabled", setBool("rn_enabled", false), nullptr,
         {"rn_enabled", "rn_smooth_enabled"}, {{"rn_enabled", false}, {"rn_smooth_enabled", false}}},
        {"a raw noise slider switches both on", "rn_threshold", setInt("rn_threshold", 20), nullptr,
         {"rn_enabled", "rn_smooth_enabled", "rn_threshold"}, {{"rn_enabled", true}, {"rn_smooth_enabled", true}}},
        {"mirror on an image turned by 1 turns it by 3", "bMirrorOn", setBool("bMirrorOn", true),
         setInt("autorotate", 1), {"autorotate", "bMirrorOn"}, {{"autorotate", 3}}},
        {"mirror off with 3 gives 1", "bMirrorOn", setBool("bMirrorOn", false), setInt("autorotate", 3),
         {"autorotate", "bMirrorOn"}, {{"autorotate", 1}}},
        {"mirror keeps 2", "bMirrorOn", setBool("bMirrorOn", true), setInt("autorotate", 2), {"bMirrorOn"}, {}},
        {"vignette amount switches the vignette on", "vignetteamt",
         [](OptionList& l) { l.setDouble(QStringLiteral("vignetteamt"), 0, 0.7); }, nullptr,
         {"vignetteamt", "vignetteon"}, {{"vignetteon", true}}},
        {"the vignette's own switch adds nothing", "vignetteon", setBool("vignetteon", false), nullptr,
         {"vignetteon"}, {}},
        {"chromatic aberration switches its correction on", "warpcaby",
         [](OptionList& l) { l.setDouble(QStringLiteral("warpcaby"), 0, 0.1); }, nullptr, {"warpcaby", "warpcaon"},
         {{"warpcaon", true}}},
        {"tint metadata enables the look", "lvtintmeta", setInt("lvtintmeta", 2), nullptr, {"lvenabled", "lvtintmeta"},
         {{"lvenabled", true}}},
        {"a noise filter option enables it", "bnn_turbo", setBool("bnn_turbo", true), nullptr,
         {"bnn_enabled", "bnn_turbo"}, {{"bnn_enabled", true}}},
        {"switching the noise filter off stays off", "bnn_enabled", setBool("bnn_enabled", false), nullptr,
         {"bnn_enabled"}, {{"bnn_enabled", false}}},
        {"a local contrast option enables it", "lc_radius", setInt("lc_radius", 30), nullptr,
         {"lc_enabled", "lc_radius"}, {{"lc_enabled", true}}},
        {"an option without a rule adds nothing", "exposureval",
         [](OptionList& l) { l.setDouble(QStringLiteral("exposureval"), 0, 0.5); }, nullptr, {"exposureval"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<OptionList> changes = run(dng, c.name, c.fill, c.prepare);
        // An exact comparison, so an option that a rule adds by mistake fails the case as surely
        // as a missing one. Cases that "add nothing" rest on this check.
        EXPECT_EQ(heldNames(*changes), c.held) << heldNames(*changes).join(' ').toStdString();
        // Compared as text, so an integer and a double of the same whole value count as equal.
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(valueOf(*changes, name).toString(), value.toString()) << name;
    }
}

TEST_F(Dependencies, NoiseRemovalPresetFillsStrengthAndDetailOnlyWithAPresetFunction)
{
    importBoth();
    // Fetches the engine's preset function, so the expected strength and detail come from the same
    // source the rule should use.
    NoiseLibraryEntries::SetDefaults fill = NoiseLibraryEntries::setDefaults();
    ASSERT_NE(fill, nullptr) << "the engine's noise module is linked in";
    // Starts at -1, so fields that the function leaves alone stand out from real settings.
    LMVNParams expected{-1, -1, -1, -1, nullptr};
    fill(&expected, 2);
    std::unique_ptr<OptionList> changes =
        run(dng, "LVNPreset", [](OptionList& l) { l.setInt(QStringLiteral("LVNPreset"), 0, 2); });
    EXPECT_EQ(heldNames(*changes), QStringList({"LVNDetail", "LVNOn", "LVNPreset", "LVNStrength"}));
    EXPECT_EQ(valueOf(*changes, "LVNStrength"), expected.iStrength);
    EXPECT_EQ(valueOf(*changes, "LVNDetail"), expected.iDetail);

    // Removes the preset function for one run and puts it back before the checks. The table lives
    // in the globals, so a missing restore would affect later tests.
    void* saved = globals->noiseEntryPoints[0];
    globals->noiseEntryPoints[0] = nullptr;
    changes = run(dng, "LVNPreset", [](OptionList& l) { l.setInt(QStringLiteral("LVNPreset"), 0, 2); });
    globals->noiseEntryPoints[0] = saved;
    EXPECT_EQ(heldNames(*changes), QStringList({"LVNOn", "LVNPreset"})) << "skipped without a preset function";
    // The edit carries its own LVNOn = false. The rule turns the switch on just when the change
    // list does not already say otherwise.
    changes = run(dng, "LVNStrength", [](OptionList& l) {
        l.setInt(QStringLiteral("LVNStrength"), 0, 40);
        l.setBool(QStringLiteral("LVNOn"), 0, false);
    });
    EXPECT_EQ(valueOf(*changes, "LVNOn"), false) << "the user's own switch is kept";
}

TEST_F(Dependencies, NoRuleRunsWithoutAReaderOrAssetsAndAPluginOptionNeedsItsPlugin)
{
    importBoth();
    AssetPtr<SettingsAsset> sa = dng->settingsAsset();
    OptionList changes(true);
    // This edit would add "sharpenon" if its rule ran, as the table test shows. The one check at
    // the end therefore covers all four calls, which share this list.
    changes.setInt(QStringLiteral("newsharpen"), 0, 10);
    QString name = QStringLiteral("newsharpen"), plugin;
    SettingsReceiver r;
    // The next three calls each leave out one thing the rules need: the camera reader, the change
    // list and the settings, in that order. They have to return without doing anything.
    r.doDependencies(name, 0, &changes, AssetPtr<CameraReaderAsset>(), sa, plugin);
    r.doDependencies(name, 0, nullptr, dng->imageMaster()->cameraReaderAsset(), sa, plugin);
    r.doDependencies(name, 0, &changes, dng->imageMaster()->cameraReaderAsset(), AssetPtr<SettingsAsset>(), plugin);
    {
        LogCapture log;
        // An owner other than 0 means a plug-in option. With an empty plug-in name nobody can be
        // called, so the receiver logs it and must not fall back to the library rule of the same
        // name.
        r.doDependencies(name, 7, &changes, dng->imageMaster()->cameraReaderAsset(), sa, plugin);
        EXPECT_TRUE(log.lines().contains(QStringLiteral("doDependencies - pluginName is empty")));
    }
    EXPECT_FALSE(changes.contains(QStringLiteral("sharpenon"), 0));
}

TEST_F(Dependencies, LensRulesDeriveTheMakeProposeALensAndLookUpItsCoefficients)
{
    // The camera make and model are given at import because the lens lookup starts from them; the
    // assertion on info.make below confirms that they reached the reader.
    importBoth(QStringLiteral("rocket.jpg"), QStringLiteral("chelsea.png"), QStringLiteral("Canon"),
               QStringLiteral("Canon EOS 550D"));
    // Set before the database is initialised, so that the profiles come from the staged support
    // files.
    globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
    LensDB* db = new LensDB;
    ASSERT_TRUE(db->initLensProfileDb());
    // The receiver uses the database in the globals, so the test's own one is swapped in and the
    // earlier pointer is kept for the end.
    LensDB* saved = globals->lensDb;
    globals->lensDb = db;
    CameraReader* reader = readerOf(dng);
    ASSERT_NE(reader, nullptr);
    const CameraLensInfo info = reader->lensInfo();
    ASSERT_EQ(info.make, QStringLiteral("Canon"));

    // What the shipped data give for that camera.
    BString menuMake;
    // The expected results follow the chain from camera to lens: make and model give the menu's
    // make, that gives the maker name used in EXIF data, and that with the model gives the best
    // lens and the list of lenses.
    ASSERT_TRUE(db->getMenuMake(BString(info.make), BString(info.model), menuMake));
    const QString model = QStringLiteral("Canon EOS 550D");
    const QString exifMaker = db->getExifMaker(menuMake, model);
    BString guess;
    db->guessBestLens(BString(exifMaker), BString(model), info.focalLength, info.focalMin, info.focalMax,
                      info.apertureValue, info.apertureValue, guess);
    // The fixture's DNG records no focal length, so the database proposes no lens for it.
    const QString proposed = guess.toQString().isEmpty() ? QStringLiteral("Lens") : guess.toQString();
    QStringList lenses;
    db->getLensesForExifCamera(lenses, BString(exifMaker), BString(model));

    // A settings window with the lens panel's controls.
    QWidget window;
    // The receiver is handed just the window, so it has to find the controls by object name.
    // Renaming one here would cut it off from the rules.
    auto* modelBox = new QComboBox(&window);
    modelBox->setObjectName("profilemodel_combo");
    auto* lensBox = new QComboBox(&window);
    lensBox->setObjectName("profilelens_combo");
    auto* a = new QDoubleSpinBox(&window);
    a->setObjectName("warpa_edit");
    // The defaults of QDoubleSpinBox are two decimals and a minimum of 0, which would turn 0.004
    // into 0. Four decimals and the signed range let the coefficients through unchanged.
    a->setRange(-1, 1);
    a->setDecimals(4);
    auto* uncalibrated = new QLabel(&window);
    uncalibrated->setObjectName("uncalibrated");
    // A plain pointer to a local widget, so it is cleared again before the window goes out of
    // scope.
    receiver.settingsWindow = &window;

    // The main layer starts with the placeholder make, so the make found in the change list must
    // have been derived from the camera model.
    std::unique_ptr<OptionList> changes = run(dng, "profilemodel", [&](OptionList& l) {
        l.setString(QStringLiteral("profilemodel"), 0, model);
    }, [](OptionList& l) { l.setString(QStringLiteral("profilemake"), 0, QStringLiteral("Manufacturer")); });
    EXPECT_EQ(valueOf(*changes, "profilemake"), QString(menuMake)) << "made from the camera";
    EXPECT_EQ(valueOf(*changes, "profilelens"), proposed);
    Coefficients expected;
    bool calibrated = false;
    // Looked up for a real lens only. With the placeholder, the default coefficients and
    // calibrated = false remain as the expectation.
    if (proposed != QStringLiteral("Lens"))
        db->getCoefficients(exifMaker, model, proposed, 0.0, expected, calibrated);
    EXPECT_EQ(valueOf(*changes, "warpa"), expected.a);
    EXPECT_EQ(valueOf(*changes, "warpb"), expected.b);
    EXPECT_EQ(valueOf(*changes, "warpc"), expected.c);
    // One entry more than the database lists, because the placeholder comes first.
    ASSERT_EQ(lensBox->count(), lenses.size() + 1);
    EXPECT_EQ(lensBox->itemText(0), QStringLiteral("Lens"));
    EXPECT_DOUBLE_EQ(a->value(), expected.a);
    // The window is never shown, so isVisible() would be false in either case. isVisibleTo() tells
    // whether the label would appear if the window did.
    EXPECT_EQ(uncalibrated->isVisibleTo(&window), !calibrated);

    // The placeholder lens: zero coefficients, shown as uncalibrated.
    a->setValue(0.5);
    changes = run(dng, "profilelens", [](OptionList& l) { l.setString(QStringLiteral("profilelens"), 0, QStringLiteral("Lens")); });
    EXPECT_EQ(valueOf(*changes, "warpa"), 0.0);
    EXPECT_EQ(valueOf(*changes, "warpb"), 0.0);
    EXPECT_EQ(valueOf(*changes, "warpc"), 0.0);
    EXPECT_EQ(a->value(), 0.0);
    EXPECT_TRUE(uncalibrated->isVisibleTo(&window));

    // A focal length on a calibrated lens of the main layer: the authored 35 mm coefficients.
    changes = run(dng, "warpfocal", [](OptionList& l) { l.setDouble(QStringLiteral("warpfocal"), 0, 35); },
                  [](OptionList& l) {
                      l.setString(QStringLiteral("profilemake"), 0, QStringLiteral("Canon"));
                      l.setString(QStringLiteral("profilemodel"), 0, QStringLiteral("Canon EOS 550D"));
                      l.setString(QStringLiteral("profilelens"), 0, QStringLiteral("EF-S 18-55mm f/3.5-5.6 IS"));
                  });
    EXPECT_EQ(valueOf(*changes, "profilelens"), QStringLiteral("EF-S 18-55mm f/3.5-5.6 IS"));
    EXPECT_DOUBLE_EQ(valueOf(*changes, "warpa").toDouble(), 0.004);
    EXPECT_DOUBLE_EQ(valueOf(*changes, "warpb").toDouble(), -0.009);
    EXPECT_DOUBLE_EQ(valueOf(*changes, "warpc").toDouble(), 0.002);
    EXPECT_DOUBLE_EQ(a->value(), 0.004);
    EXPECT_FALSE(uncalibrated->isVisibleTo(&window));

    // A make: the model and lens go back to their placeholders and the menus refill.
    changes = run(dng, "profilemake", [&](OptionList& l) { l.setString(QStringLiteral("profilemake"), 0, menuMake.toQString()); });
    EXPECT_EQ(valueOf(*changes, "profilemodel"), QStringLiteral("Model"));
    EXPECT_EQ(valueOf(*changes, "profilelens"), QStringLiteral("Lens"));
    QStringList models;
    db->getModelsForMenuMaker(models, menuMake);
    EXPECT_EQ(modelBox->count(), models.size() + 1);
    // Without a model there are no lenses to offer, so the placeholder is the single entry.
    EXPECT_EQ(lensBox->count(), 1);

    // Both pointers are put back before the objects behind them go: the window at the end of the
    // scope, the database in the delete below.
    receiver.settingsWindow = nullptr;
    globals->lensDb = saved;
    delete db;
}


TEST_F(Dependencies, APluginOptionGoesToItsPluginsCallbackAndNoLibraryRuleRuns)
{
    importBoth();
    PluginManager manager;
    auto* library = new PluginLibrary(QStringLiteral("/bundles/Probe.kvplugin"));
    library->pluginData = new Plugin(QStringLiteral("Probe"));
    // Sets the callback of the function-table interface directly, so no plug-in has to be loaded
    // from disk.
    library->pluginData->doDependencies = &probeDependencies;
    // The plug-in has to be entered with its group and admitted before groupId() is asked for the
    // number that serves as the option's owner.
    manager.enter(library, QStringLiteral("Probe"), QStringLiteral("id.Probe"), QStringLiteral("ProbeGroup"));
    manager.admit(library);
    PluginManager* saved = globals->pluginManager;
    globals->pluginManager = &manager;
    const int owner = manager.groupId(QStringLiteral("ProbeGroup"));
    // Owner 0 would mean the library itself, and the call below would then test the wrong branch.
    ASSERT_GT(owner, 0);

    // Clears what an earlier test may have left in the global record.
    g_seen = Seen();
    QWidget window;
    receiver.settingsWindow = &window;
    OptionList changes(true);
    // A raw-noise value without its switches: had a library rule run for it, rn_enabled and
    // rn_smooth_enabled would show up in the list.
    changes.setInt(QStringLiteral("rn_threshold"), 0, 5);
    QString name = QStringLiteral("probe_amount"), plugin = QStringLiteral("Probe");
    receiver.doDependencies(name, owner, &changes, dng->imageMaster()->cameraReaderAsset(), dng->settingsAsset(), plugin);
    EXPECT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.layerId, 0);
    EXPECT_EQ(g_seen.text, QStringLiteral("probe_amount"));
    EXPECT_TRUE(g_seen.hadCurrent);
    EXPECT_EQ(g_seen.window, &window);
    EXPECT_EQ(heldNames(changes), QStringList({"newsharpen", "rn_threshold"})) << "the callback's value, no raw-noise rule";

    // A plug-in of the newer interface gets no callback.
    library->plugin = reinterpret_cast<Plugin_0*>(&manager);
    receiver.doDependencies(name, owner, &changes, dng->imageMaster()->cameraReaderAsset(), dng->settingsAsset(), plugin);
    library->plugin = nullptr;
    // The count stays at 1 although the old callback is still set, so the newer interface takes
    // precedence over it.
    EXPECT_EQ(g_seen.calls, 1);
    receiver.settingsWindow = nullptr;
    // The manager is a local object, so the global must stop pointing to it before the test ends.
    globals->pluginManager = saved;
}

TEST_F(Dependencies, APluginButtonRunsItsCallbackWithOrWithoutAHotVersion)
{
    importBoth();
    PluginManager manager;
    auto* library = new PluginLibrary(QStringLiteral("/bundles/Probe.kvplugin"));
    library->pluginData = new Plugin(QStringLiteral("Probe"));
    manager.enter(library, QStringLiteral("Probe"), QStringLiteral("id.Probe"), QStringLiteral("ProbeGroup"));
    manager.admit(library);
    // The key pairs the address of the plug-in's data record with the button name, the same two
    // things a plug-in passes when it registers a settings button. Equal names in two plug-ins
    // therefore do not clash.
    for (const char* name : {"go", "_x"})
        manager.buttonCallbacks.insert(PluginManager::ButtonKey(qint64(&library->pluginData->data), BString(name)),
                                       &probeButton);
    PluginManager* saved = globals->pluginManager;
    globals->pluginManager = &manager;
    QWidget panel;
    // The group and the name are set on the panel, not on its buttons, so the receiver has to get
    // from a button to its parent to learn which plug-in it belongs to.
    panel.setProperty("DORRIN_PLUGIN_GROUP", QStringLiteral("ProbeGroup"));
    panel.setProperty("DORRIN_PLUGIN_NAME", QStringLiteral("Probe"));
    QWidget go(&panel), underscore(&panel), foreign;
    // The callback is registered as "go", so the "_button" suffix has to be dropped from the
    // object name. "_x" would leave nothing if it were cut at the underscore, which is why that
    // name is used whole.
    go.setObjectName("go_button");
    underscore.setObjectName("_x");
    // Has the same name as the first button but no parent, so the name alone must not be enough to
    // reach the plug-in.
    foreign.setObjectName("go_button");

    g_pressed = Pressed();
    {
        LogCapture log;
        receiver.buttonClick(&go);
        EXPECT_TRUE(log.lines().contains(QStringLiteral("FIXME: SettingsReceiver::buttonClick")));
        EXPECT_TRUE(log.lines().contains(QStringLiteral("Button go clicked.\n")));
    }
    EXPECT_EQ(g_pressed.calls, 1);
    // Without a hot version the callback still runs, but gets layer -1 and no option lists, so a
    // plug-in has to cope with both.
    EXPECT_EQ(g_pressed.layerId, -1) << "no hot version";
    EXPECT_FALSE(g_pressed.lists);
    EXPECT_EQ(g_pressed.button, QStringLiteral("go"));
    EXPECT_EQ(stack()->count(), 0);

    // The same button now gets layer 0 and both lists, because there is a version to work on.
    makeHot(dng);
    receiver.buttonClick(&go);
    EXPECT_EQ(g_pressed.calls, 2);
    EXPECT_EQ(g_pressed.layerId, 0);
    EXPECT_TRUE(g_pressed.lists);
    receiver.buttonClick(&underscore);
    EXPECT_EQ(g_pressed.button, QStringLiteral("_x")) << "a leading underscore keeps the whole name";
    receiver.buttonClick(&foreign);
    // Two presses of "go" and one of "_x" make three; the foreign button added none.
    EXPECT_EQ(g_pressed.calls, 3) << "a button outside the plug-in's panel reaches no plug-in";
    EXPECT_EQ(stack()->count(), 0) << "no settings button registered";

    // A settings button: one undoable step on the hot version, named after the plug-in and the button.
    manager.settingsButtonValues.insert(PluginManager::ButtonKey(qint64(&library->pluginData->data), BString("go")),
                                        int(OptionId::kBnnAuto));
    receiver.buttonClick(&go);
    EXPECT_EQ(g_pressed.calls, 4);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Plugin Probe button go pressed"));
    // The cast shows that the step is the ordinary settings command, and its version list has to
    // name the hot version alone.
    auto* pushed = dynamic_cast<const SettingsChangedCmd*>(stack()->command(0));
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->versions, QList<DbID>{dng->dbId()});
    EXPECT_TRUE(stack()->canUndo());
    // Without a hot version the callback runs and nothing is pushed.
    makeHot(AssetPtr<VersionAsset>());
    stack()->clear();
    receiver.buttonClick(&go);
    EXPECT_EQ(g_pressed.calls, 5);
    EXPECT_EQ(stack()->count(), 0);
    globals->pluginManager = saved;
}

LMV_XDG_SANDBOX_MAIN
