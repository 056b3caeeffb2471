// The settings selection tree: default selection against reference settings, bulk rules, check
// states, layer choice and limits, and the settings copied from a selection.
#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"

#include "Commands/Commander.h"
#include "Options/OptionIds.h"
#include "Options/OptionList.h"
#include "Settings/Settings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "Asset/VersionAsset.h"

#include "../../../Asset/tests/QtApp.h"
#include "../../../Asset/tests/TestAssets.h"

#include "Asset/MemoryManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Tests the tree's controller without a view: settings go in through settingsChanged, entries are
// looked up by name, and their checks, values and copies are read back. The earlier tests cover
// which entries start checked and how bulk calls, group checks and limits change that; the later
// ones copy the checked options and layers into new settings. Where no version is watched, a new
// reference or limit works only from the next build, so show() sets the reference before it
// builds.
class SettingsTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApp();
        OptionList::buildFactoryDefaults();
        // Made last, when the application and the option table are ready, and anew for each test,
        // so no checks or modes carry over.
        controller.reset(new CSettingsTreeController());
    }

    // Layer 0 is the main layer. The list belongs to the settings and must not outlive them.
    OptionList* main(Settings& s) { return s.layerByID(0)->options; }

    // Builds the tree of `settings` against the reference settings.
    void show(Settings* settings, Settings* reference)
    {
        // The build compares the settings with this reference to pick the default checks, so the
        // order of these two calls matters.
        controller->setImportSettings(reference);
        // The controller goes on reading these settings after the build: a later change of
        // curLayer shows in its copies. They have to stay alive while anything is copied.
        controller->settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), settings, false);
    }

    // Looks among the direct children of the root. Null stands both for a missing tree and for an
    // unknown name.
    CSettingsItem* group(const QString& name)
    {
        CSettingsItem* root = controller->getRootItem();
        if (!root)
            return nullptr;
        for (CSettingsItem* g : root->children())
            if (g->info().name == name)
                return g;
        return nullptr;
    }

    // Looks one level below the groups and returns the first entry with that name.
    CSettingsItem* option(const QString& name)
    {
        CSettingsItem* root = controller->getRootItem();
        if (!root)
            return nullptr;
        for (CSettingsItem* g : root->children())
            for (CSettingsItem* o : g->children())
                if (o->info().name == name)
                    return o;
        return nullptr;
    }

    // A missing entry is reported as a failure of its own; otherwise a misspelt name would pass
    // for an unchecked option wherever false is expected.
    bool checked(const char* name)
    {
        CSettingsItem* o = option(QString::fromLatin1(name));
        EXPECT_NE(o, nullptr) << name;
        return o && o->info().enabled;
    }

    std::unique_ptr<CSettingsTreeController> controller;
};

// Returns settings the caller must own: the main layer 0, the layers 4 and 7, and the heal/clone
// layer, whose id 2147483647 is the largest int and so sorts last. Layer 7 is current. Exposure is
// 1.0 on layer 4 and 2.0 on the other two.
Settings* withLayers()
{
    Settings* s = new Settings(true);
    for (int id : {4, 7, Settings::kHealCloneLayerId}) {
        SettingsLayer* l = new SettingsLayer(new OptionList(true), QMap<int, SettingsRegion*>());
        l->layerId = id;
        l->name = BString(QStringLiteral("layer %1").arg(id));
        l->options->setDouble(OptionId::kExposureval, 0, id == 4 ? 1.0 : 2.0, false);
        s->addLayer(l);
    }
    s->curLayer = 7;
    return s;
}
} // namespace

// Two entries are the same when every field but the value agrees; the debug line names each field,
// a name holding "%1" verbatim.
TEST(SettingsInfo, EqualityTakesEveryFieldButTheValueAndTheDebugLineNamesThem)
{
    // The "%1" in the name is deliberate: if the debug line were built by chained QString::arg
    // calls, a later argument would be put in its place.
    CSettingsInfo a(7, 3, QStringLiteral("exposure %1"), QStringLiteral("Exposure"), QStringLiteral("Brightness"));
    a.value = 1.5;
    CSettingsInfo same = a;
    same.value = 2.5;
    EXPECT_TRUE(a == same) << "the value is not compared";
    // One change for each compared field, so an equality that skips a field fails under that
    // field's index. A field added to the entry needs a line here too.
    const std::vector<std::function<void(CSettingsInfo&)>> changes = {
        [](CSettingsInfo& i) { i.id = 8; },
        [](CSettingsInfo& i) { i.owner = 4; },
        [](CSettingsInfo& i) { i.enabled = true; },
        [](CSettingsInfo& i) { i.defaultEnabled = true; },
        [](CSettingsInfo& i) { i.name = QStringLiteral("exposure"); },
        [](CSettingsInfo& i) { i.displayName = QStringLiteral("Exp."); },
        [](CSettingsInfo& i) { i.description = QString(); },
    };
    for (size_t k = 0; k < changes.size(); ++k) {
        // Starts from a fresh copy, so exactly one field differs each time.
        CSettingsInfo other = a;
        changes[k](other);
        EXPECT_FALSE(a == other) << "field " << k;
    }
    // Here "desc" is the description, not the display name; the display name, the default flag and
    // the value are not part of the line.
    EXPECT_EQ(a.debugString(), QStringLiteral("id = 7, owner = 3, name = exposure %1, desc = Brightness, enabled = 0"));
    a.enabled = true;
    EXPECT_EQ(a.debugString(), QStringLiteral("id = 7, owner = 3, name = exposure %1, desc = Brightness, enabled = 1"));
}

// An option starts checked when the settings hold it with another value than the reference.
// Rating, autorotate and the date stay unchecked although the reference has none of them, so being
// new is not enough for those.
TEST_F(SettingsTree, DefaultSelectionAgainstTheReference)
{
    Settings reference(true);
    main(reference)->setDouble(OptionId::kExposureval, 0, 0.5, false);
    Settings s(true);
    main(s)->setDouble(OptionId::kExposureval, 0, 0.5, false);         // held, unchanged
    main(s)->setInt(OptionId::kHighlightrecval, 0, 20, false);      // held, new
    main(s)->setInt(OptionId::kRating, 0, 4, false);                    // rating: metadata
    main(s)->setBool(OptionId::kAutorotate, 0, false, false);                // autorotate
    main(s)->setString(OptionId::kDate, 0, QStringLiteral("2020-01-01"), false); // IPTC
    // Set before the build, which fills in the shown values. Exposure is 0.5 on both sides, so it
    // is unchecked and its value stays empty.
    controller->hideUnselectedValues = true;
    show(&s, &reference);

    EXPECT_FALSE(checked("exposureval"));
    EXPECT_EQ(option("exposureval")->info().value.toString(), QString()) << "hidden value of an unselected entry";
    EXPECT_TRUE(checked("highlightrecval"));
    EXPECT_TRUE(option("highlightrecval")->info().defaultEnabled);
    EXPECT_FALSE(option("highlightrecval")->info().value.toString().isEmpty());
    EXPECT_FALSE(checked("rating"));
    EXPECT_FALSE(checked("autorotate"));
    EXPECT_FALSE(checked("Date"));
    EXPECT_EQ(option("hasSettings"), nullptr) << "internal options stay out of the tree";
    EXPECT_EQ(controller->currentLayer(), 0);
    // Groups are sorted without regard to case; options by id.
    QStringList groups;
    for (CSettingsItem* g : controller->getRootItem()->children())
        groups << g->info().name;
    QStringList sorted = groups;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    EXPECT_EQ(groups, sorted);
}

// White balance preset 7 checks temperature and tint even though the settings are a copy of the
// reference and nothing differs. These two are extra checks, not defaults, so resetEnabled clears
// them again.
TEST_F(SettingsTree, WhiteBalancePresetSevenChecksTemperatureAndTint)
{
    Settings reference(true);
    main(reference)->setInt(OptionId::kWhitetype, 0, 7, false);
    main(reference)->setInt(OptionId::kKelvin, 0, 5000, false);
    main(reference)->setInt(OptionId::kTint, 0, 10, false);
    Settings s(&reference);
    show(&s, &reference);
    EXPECT_FALSE(checked("whitetype"));
    EXPECT_TRUE(checked("kelvin"));
    EXPECT_TRUE(checked("tint"));
    EXPECT_FALSE(option("kelvin")->info().defaultEnabled);
    controller->resetEnabled();
    EXPECT_FALSE(checked("kelvin"));
    EXPECT_FALSE(checked("tint"));
}

// The options for the channel curves appear as a single entry with a fixed text for its value,
// even when just one of them is set. The separate names curves_m_cx and curves_m_cy must not show
// up in the group.
TEST_F(SettingsTree, ChannelCurvesAreOneEntry)
{
    Settings s(true);
    main(s)->setString(OptionId::kCurvesMCx, 0, QStringLiteral("0,255"), false);
    show(&s, nullptr);
    CSettingsItem* curves = group(QStringLiteral("Curves"));
    ASSERT_NE(curves, nullptr);
    int folded = 0;
    for (CSettingsItem* o : curves->children()) {
        EXPECT_NE(o->info().name, QStringLiteral("curves_m_cx"));
        EXPECT_NE(o->info().name, QStringLiteral("curves_m_cy"));
        // Counted by id, so a second entry for the same curves would be noticed. CopiedOptions
        // checks this kind of entry as curves_m_cn and gets 160 and 161 along with 162.
        if (o->info().id == 162) {
            ++folded;
            EXPECT_EQ(o->info().displayName, QStringLiteral("Channel Curves"));
            EXPECT_EQ(o->info().value.toString(), QStringLiteral("Curve Points"));
        }
    }
    EXPECT_EQ(folded, 1);
}

// The partial state is also a request: setting a group to PartiallyChecked brings back its default
// selection. For White Balance that is whitetype alone. Exposure has no default entry here, so all
// its options are checked and the group reads Checked, not partial.
TEST_F(SettingsTree, TristateGroups)
{
    Settings reference(true);
    Settings s(true);
    main(s)->setInt(OptionId::kWhitetype, 0, 3, false);
    show(&s, &reference);
    CSettingsItem* wb = group(QStringLiteral("White Balance"));
    ASSERT_NE(wb, nullptr);
    EXPECT_EQ(wb->isEnabled(), Qt::PartiallyChecked);
    wb->setEnabled(Qt::Checked);
    EXPECT_EQ(wb->isEnabled(), Qt::Checked);
    wb->setEnabled(Qt::PartiallyChecked);
    EXPECT_EQ(wb->isEnabled(), Qt::PartiallyChecked) << "back to the default selection";
    EXPECT_TRUE(checked("whitetype"));
    EXPECT_FALSE(checked("kelvin"));

    CSettingsItem* exposure = group(QStringLiteral("Exposure"));
    ASSERT_NE(exposure, nullptr);
    EXPECT_EQ(exposure->isEnabled(), Qt::Unchecked);
    exposure->setEnabled(Qt::PartiallyChecked);
    EXPECT_EQ(exposure->isEnabled(), Qt::Checked) << "no default: all checked";
    exposure->setEnabled(Qt::Unchecked);
    EXPECT_EQ(exposure->isEnabled(), Qt::Unchecked);
}

TEST_F(SettingsTree, BulkRules)
{
    Settings s(true);
    show(&s, nullptr);
    // Takes in the entries that the default selection leaves out, such as rating and autorotate.
    controller->enableAll();
    EXPECT_TRUE(checked("autorotate"));
    EXPECT_TRUE(checked("rating"));

    // Leaves out autorotate and the two date entries but keeps the rotation angle and other
    // metadata such as the title.
    controller->enableAllButRotation();
    EXPECT_FALSE(checked("autorotate"));
    EXPECT_TRUE(checked("rotateangle"));
    EXPECT_FALSE(checked("Date"));
    EXPECT_FALSE(checked("DigitizedDateTime"));
    EXPECT_TRUE(checked("title"));

    // Stricter than the rule above: title and rating go as well. The image options stay, even
    // exposureval, which the shown settings were not given here.
    controller->enableForCopyAllSettings();
    EXPECT_FALSE(checked("autorotate"));
    EXPECT_TRUE(checked("rotateangle"));
    EXPECT_FALSE(checked("title"));
    EXPECT_FALSE(checked("rating"));
    EXPECT_TRUE(checked("exposureval"));

    controller->enableNone();
    EXPECT_FALSE(checked("exposureval"));

    Settings specific(true);
    main(specific)->setInt(OptionId::kHighlightrecval, 0, 3, false);
    // The checks follow what the given settings hold: highlightrecval is set there, exposureval is
    // not.
    controller->enableForSpecificSettings(&specific);
    EXPECT_TRUE(checked("highlightrecval"));
    EXPECT_FALSE(checked("exposureval"));
    // Null is accepted and leaves the earlier selection in place instead of clearing it.
    controller->enableForSpecificSettings(nullptr);
    EXPECT_TRUE(checked("highlightrecval"));

    // setCurrentLayer never changes the layer shown.
    controller->setCurrentLayer(1);
    EXPECT_EQ(controller->currentLayer(), 0);
}

TEST_F(SettingsTree, LimitToOneGroup)
{
    Settings reference(true);
    Settings s(true);
    main(s)->setInt(OptionId::kHighlightrecval, 0, 20, false);
    show(&s, &reference);
    EXPECT_TRUE(checked("highlightrecval"));
    {
        // The limit holds while this object lives. Highlightrecval differs from the reference but
        // lies outside the group and loses its check, while kelvin gains one although neither side
        // sets it.
        CSettingsTreeController::DefaultEnabledOptionGroupLimiter limit(*controller,
                                                                        {QStringLiteral("White Balance"), true});
        // Without a watched version nothing is rebuilt: build again by hand.
        controller->settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), &s, false);
        EXPECT_FALSE(checked("highlightrecval"));
        EXPECT_TRUE(checked("kelvin")) << "every option of the group";
        EXPECT_FALSE(checked("exposureval"));
    }
    // The end of the scope has lifted the limit, but the checks change only with this new build.
    controller->settingsChanged(AssetPtr<SettingsAsset>(), AssetPtr<VersionAsset>(), &s, false);
    EXPECT_TRUE(checked("highlightrecval"));
    const SettingsTreeOptionGroup none;
    // The call returns the limit it replaces. A null name means none was in force, so the scoped
    // object above has put back what it found.
    EXPECT_TRUE(controller->limitDefaultEnabledToOptionGroup(none).name.isNull());
}

TEST_F(SettingsTree, LayerChoice)
{
    std::unique_ptr<Settings> s(withLayers());
    show(s.get(), nullptr);
    EXPECT_EQ(controller->layerNames(), (QList<QString>{"layer 4", "layer 7", "layer 2147483647"}));
    // One more than the layer names: the main layer has a map too but is not offered as a choice.
    EXPECT_EQ(controller->settingsMaps().size(), 4);
    // Has to be called before the map is used. It is keyed by position, not by layer id: 0, 1 and
    // 2 stand for the layers 4, 7 and heal/clone.
    controller->setupLayerPosCheckStateMap();
    EXPECT_EQ(controller->layerPosToCheckStateMap().size(), 3);
    controller->enableAll();
    EXPECT_EQ(controller->layerPosToCheckStateMap().values(), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked}));
    controller->enableNone();
    EXPECT_EQ(controller->layerPosToCheckStateMap().values(), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));

    controller->copySetMode = true;
    EXPECT_EQ(controller->layerNames(), (QList<QString>{"Heal/Clone", "All", "Current", "None"}));
    // The same map now stands for four fixed choices, with Heal/Clone at 0, All at 1, Current at 2
    // and None at 3. With no box checked the answer is NoLayer.
    EXPECT_EQ(controller->copySetSelectedLayer(), CopySetData::NoLayer);
    for (CopySetData::CopyLayers mode : {CopySetData::NoLayer, CopySetData::AllLayers, CopySetData::CurrentLayer,
                                         CopySetData::HealCloneLayer}) {
        controller->copySetSelectedLayer(mode);
        EXPECT_EQ(controller->copySetSelectedLayer(), mode);
    }
    controller->copySetSelectedLayer(CopySetData::AllLayers);
    EXPECT_EQ(controller->layerPosToCheckStateMap().value(1), Qt::Checked);
    // Since the four choices exclude one another, enableNone checks the None box at position 3
    // instead of clearing all, and enableAll picks All instead of checking all four.
    controller->enableNone();
    EXPECT_EQ(controller->copySetSelectedLayer(), CopySetData::NoLayer);
    EXPECT_EQ(controller->layerPosToCheckStateMap().value(3), Qt::Checked);
    controller->enableAll();
    EXPECT_EQ(controller->copySetSelectedLayer(), CopySetData::AllLayers);
}

TEST_F(SettingsTree, VersionWithoutCameraReaderKeepsTheTree)
{
    ensureResources();
    MemoryManager::instance();
    Settings s(true);
    main(s)->setInt(OptionId::kHighlightrecval, 0, 20, false);
    Settings reference(true);
    show(&s, &reference);
    // Remembered to compare addresses: the very same root must survive setVersion, not an equal
    // tree built anew.
    CSettingsItem* root = controller->getRootItem();
    AssetPtr<VersionAsset> v(new VersionAsset(BaseAssetPtr(), Asset::s_allocator, DbID(1, 1)));
    v->settingsAsset()->loadStage = 2; // nothing to read for this test
    controller->setVersion(v);
    EXPECT_EQ(controller->referenceSettings(), nullptr);
    EXPECT_EQ(controller->getRootItem(), root);
    // Takes the version away from the controller again before the test's own pointer to it ends.
    controller->setVersion(AssetPtr<VersionAsset>());
}

// ---- copies ----

TEST_F(SettingsTree, CopiedOptions)
{
    Settings s(true);
    main(s)->setString(OptionId::kCurvesMCx, 0, QStringLiteral("0,128,255"), false);
    main(s)->setString(OptionId::kCurvesMCy, 0, QStringLiteral("0,100,255"), false);
    main(s)->setString(OptionId::kCurvesMCn, 0, QStringLiteral("3"), false);
    main(s)->setInt(OptionId::kWhitetype, 0, 3, false);
    // These ids differ in type. Where setDouble returns false, the || goes on to setInt, so the
    // loop need not know which is which.
    for (int id : {40, 41, 43, 44, 45, 87, 88, 89, 90, 91, 92, 93, 94})
        main(s)->setDouble(id, 0, 1.5, false) || main(s)->setInt(id, 0, 1, false);
    main(s)->setDouble(OptionId::kCropleft, 0, 0.1, false);
    main(s)->setDouble(OptionId::kCroptop, 0, 0.2, false);
    main(s)->setDouble(OptionId::kCropwidth, 0, 0.5, false);
    main(s)->setDouble(OptionId::kCropheight, 0, 0.6, false);
    main(s)->setInt(OptionId::kCropstyle, 0, 0, false);
    main(s)->setInt(OptionId::kRating, 0, 5, false);
    show(&s, nullptr);

    // options are the entries checked by name, present and absent the ids the copy must and must
    // not hold, and hasSettings says whether the copy is to be marked with kHasSettings.
    struct Case {
        const char* what;
        QStringList options;
        QList<int> present;
        QList<int> absent;
        bool hasSettings;
    };
    // One checked entry can bring linked options with it. Cropleft takes along the ids 100 to 106
    // but not 98, and tint takes a row of white balance ids but not 89 and 90, though the loop
    // above covers those too. Channel curves or metadata alone do not mark the copy as having
    // settings. Exposureval is copied although the source was not given it.
    const QList<Case> cases = {
        {"channel curves", {"curves_m_cn"}, {162, 160, 161}, {38}, false},
        {"one crop option", {"cropleft"}, {102, 103, 100, 101, 104, 105, 106}, {98}, true},
        {"white balance", {"tint"}, {38, 40, 41, 43, 44, 45, 87, 88, 91, 92, 93, 94}, {89, 90}, true},
        {"metadata only", {"rating"}, {171}, {1}, false},
        {"nothing", {}, {}, {1, 171, 46}, false},
        {"table default", {"exposureval"}, {46, 1}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's entry, so that linked options found in the copy come from
        // this case.
        controller->enableNone();
        for (const QString& name : c.options)
            option(name)->info().enabled = true;
        std::unique_ptr<Settings> copy(controller->copyEnabledSettings());
        // The options go into the main layer alone; other layers are added by a separate call.
        ASSERT_EQ(copy->layers.size(), 1);
        OptionList* list = copy->layerByID(0)->options;
        for (int id : c.present)
            EXPECT_TRUE(list->contains(id, 0)) << id;
        for (int id : c.absent)
            EXPECT_FALSE(list->contains(id, 0)) << id;
        EXPECT_EQ(list->contains(OptionId::kHasSettings, 0), c.hasSettings);
    }
    controller->enableNone();
    option(QStringLiteral("cropleft"))->info().enabled = true;
    std::unique_ptr<Settings> crop(controller->copyEnabledSettings());
    bool found = false;
    // The linked crop options arrive with values of their own: cropdpi, which this test does not
    // set, reads -1, while cropwidth carries the 0.5 of the source.
    EXPECT_DOUBLE_EQ(crop->layerByID(0)->options->getDouble(OptionId::kCropdpi, 0, found), -1.0);
    EXPECT_DOUBLE_EQ(crop->layerByID(0)->options->getDouble(OptionId::kCropwidth, 0, found), 0.5);
}

TEST_F(SettingsTree, CopiedLayers)
{
    std::unique_ptr<Settings> s(withLayers());
    show(s.get(), nullptr);
    controller->setupLayerPosCheckStateMap();
    // Writes straight into the controller's own map, as a click on a layer box would change it.
    // The keys are positions: 0 is layer 4, 1 is layer 7 and 2 is heal/clone.
    controller->layerPosToCheckStateMap()[0] = Qt::Checked;
    controller->layerPosToCheckStateMap()[1] = Qt::Checked;
    controller->layerPosToCheckStateMap()[2] = Qt::Checked;
    std::unique_ptr<Settings> copy(controller->copyEnabledSettings());
    controller->copyEnabledLayers(copy.get());
    // Copied layers are numbered anew in order, so 4 becomes 1 and 7 becomes 2. Heal/clone keeps
    // its id, by which it is recognised, and just takes the next position, 3.
    EXPECT_EQ(copy->layers.keys(), (QList<int>{0, 1, 2, Settings::kHealCloneLayerId}));
    EXPECT_EQ(copy->layerByID(1)->name.toQString(), QStringLiteral("layer 4"));
    EXPECT_EQ(copy->layerByID(2)->layerPos, 2);
    EXPECT_EQ(copy->layerByID(Settings::kHealCloneLayerId)->layerPos, 3);

    std::unique_ptr<Settings> all(new Settings(true));
    // Copying all layers ignores the checks and, unlike the call above, keeps the ids 4 and 7.
    controller->copyAllLayers(all.get());
    EXPECT_EQ(all->layers.keys(), (QList<int>{0, 4, 7, Settings::kHealCloneLayerId}));

    controller->copySetMode = true;
    std::unique_ptr<Settings> none(new Settings(true));
    controller->copyEnabledLayers(none.get());
    EXPECT_EQ(none->layers.size(), 1) << "the check-state form is off in copy-set mode";

    std::unique_ptr<Settings> current(new Settings(true));
    // This form takes the mode as an argument. The current layer is 7, and as the only one copied
    // it gets id 1.
    controller->copyEnabledLayers(CopySetData::CurrentLayer, current.get());
    EXPECT_EQ(current->layers.keys(), (QList<int>{0, 1}));
    EXPECT_EQ(current->layerByID(1)->name.toQString(), QStringLiteral("layer 7"));

    // With the main layer current there is nothing to add, as the target already has its own layer
    // 0.
    s->curLayer = 0;
    std::unique_ptr<Settings> mainCurrent(new Settings(true));
    controller->copyEnabledLayers(CopySetData::CurrentLayer, mainCurrent.get());
    EXPECT_EQ(mainCurrent->layers.size(), 1);

    std::unique_ptr<Settings> heal(new Settings(true));
    controller->copyEnabledLayers(CopySetData::HealCloneLayer, heal.get());
    EXPECT_EQ(heal->layers.keys(), (QList<int>{0, Settings::kHealCloneLayerId}));
    // The position follows from what the target holds: 1 after the main layer alone, where it was
    // 3 behind two more layers.
    EXPECT_EQ(heal->layerByID(Settings::kHealCloneLayerId)->layerPos, 1);
}

// Without a watched version nothing is rebuilt, and a new limit or reference says so and leaves
// the tree's checks as they are (a check beyond the defaults stays on) until the next build.
TEST_F(SettingsTree, WithoutAVersionANewLimitOrReferenceLeavesTheChecksAlone)
{
    Settings reference(true);
    main(reference)->setInt(OptionId::kWhitetype, 0, 7, false);
    main(reference)->setInt(OptionId::kKelvin, 0, 5000, false);
    Settings s(&reference);
    show(&s, &reference);
    ASSERT_TRUE(checked("kelvin"));
    // Kelvin is checked through white balance preset 7 and is not a default, so a return to the
    // defaults would clear it and be noticed in the checks below.
    ASSERT_FALSE(option("kelvin")->info().defaultEnabled);
    // Kelvin is not in the Exposure group, so a limit applied at once would uncheck it.
    const SettingsTreeOptionGroup previous = controller->limitDefaultEnabledToOptionGroup({QStringLiteral("Exposure"), true});
    EXPECT_TRUE(checked("kelvin"));
    // False says that no tree was rebuilt, not that the reference was refused: show() sets it the
    // same way and the next build uses it.
    EXPECT_FALSE(controller->setImportSettings(&reference));
    EXPECT_FALSE(controller->setImportSettings(nullptr));
    EXPECT_TRUE(checked("kelvin"));
    controller->limitDefaultEnabledToOptionGroup(previous);
    EXPECT_TRUE(checked("kelvin"));
}
