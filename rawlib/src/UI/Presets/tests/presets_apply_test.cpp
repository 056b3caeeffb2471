// Applying a preset to imported versions: one bulk step named after the preset; on a single version
// working in an adjustment layer the preset's main-layer options land in that layer, without the
// options that only the main layer may hold.
#include "../../../Commands/tests/BulkSettingsFixture.h"

#include "Options/OptionIds.h"
#include "UI/Presets/CPresetsController.h"
#include "UI/Presets/CPresetsItem.h"
#include "Commands/CommandServices.h"
#include "Browser/SelectionList.h"
#include "Settings/SettingsAsset.h"
#include "Commands/SettingsChangedCmd.h"
#include "Asset/VersionAsset.h"

#include <QApplication>

namespace {
// Applies a preset through a controller that has no view, on imported versions, and checks the
// undo stack and the resulting settings. The fixture's warm writes the preset file and loads it,
// select provides the list that topSelectionList hands out, and settingsOf waits for a version's
// settings before they are read. Both tests expect one step on the stack, so it must be empty
// before the preset is applied.
SelectionList* g_selection = nullptr;
}

SelectionList* CommandServices::topSelectionList()
{
    return g_selection;
}

namespace {
using namespace bulkfixture;

QApplication* guiApp()
{
    static int argc = 1;
    static char name[] = "presets_apply_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole process and never deleted, so all tests share the one application Qt
    // allows.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class PresetsApply : public BulkSettings
{
protected:
    void SetUp() override
    {
        guiApp();
        BulkSettings::SetUp();
        stack()->clear();
    }
    void TearDown() override
    {
        // The pointer goes before the list it points to, and the undo steps go before the base
        // class takes its environment down.
        g_selection = nullptr;
        list.reset();
        stack()->clear();
        BulkSettings::TearDown();
    }
    AssetPtr<SettingsAsset> settingsOf(const DbID& id)
    {
        AssetPtr<VersionAsset> v(assets->getAsset(id, "", false));
        // The version and its settings are separate assets, so each is waited for before it is
        // used.
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<SettingsAsset> s = v->settingsAsset();
        s->waitBlock(user);
        return s;
    }
    void select(const QList<DbID>& versions)
    {
        list.reset(new SelectionList);
        QList<SelectionRecord> records;
        // Made-up ids, counted up so that each record has its own.
        quint64 hid = 900000;
        for (const DbID& v : versions) {
            SelectionRecord r(HID(v.db, ++hid), DbID(), v);
            r.setFlag(SelectionRecord::Visible, true);
            records << r;
        }
        list->beginChange();
        list->setList(records);
        list->endChange();
        g_selection = list.get();
    }
    // "Warm": exposure 0.75 and cropping on, in the main layer.
    CPresetsItem* warm(CPresetsController& controller)
    {
        const QString home = CPresetsController::presetsHome().toQString();
        // Opening a file for writing does not create its folder.
        QDir().mkpath(home);
        std::unique_ptr<Settings> s(new Settings(true));
        s->layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.75);
        s->layerByID(0)->options->setBool(QStringLiteral("cropon"), 0, true);
        XQString text;
        // EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a pointer.
        EXPECT_TRUE(s->writeToString(text));
        QFile out(home + QStringLiteral("/Warm.xmp"));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.value().toUtf8());
        // Closing flushes the text to disk; the reload on the next line could otherwise read an
        // incomplete file.
        out.close();
        controller.reloadPresets();
        // The path starts with the root's name and leaves out the ".xmp" ending.
        return controller.findItem(controller.getPresetsRoot(), QStringLiteral("Presets/Warm"));
    }
    std::unique_ptr<SelectionList> list;
};

TEST_F(PresetsApply, OneVersionInAnAdjustmentLayerTakesTheMainLayerOptionsThereWithoutGlobalOnes)
{
    const DbID v = importVersions(1, db).first();
    // An adjustment layer 3 at position 1, current.
    auto* change = new Settings(false);
    auto* layer = new SettingsLayer(new OptionList(true), {});
    // Id 3 and position 1 differ on purpose of the lookup by id: a mix-up of the two would not
    // find this layer.
    layer->layerId = 3;
    layer->layerPos = 1;
    layer->name = BString("Sky");
    change->addLayer(layer);
    change->curLayer = 3;
    ASSERT_TRUE(stack()->push(new SettingsChangedCmd({v}, change, QStringLiteral("New Layer: Sky"), QStringList())));
    // Makes sure the version really works in the new layer; otherwise the checks below would prove
    // nothing.
    ASSERT_EQ(settingsOf(v)->settings.curLayer, 3);
    // Drops the step without undoing it: layer 3 stays, and the count below covers the preset
    // alone.
    stack()->clear();

    CPresetsController controller(nullptr);
    CPresetsItem* item = warm(controller);
    ASSERT_TRUE(item);
    select({v});
    controller.selectPreset(item);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Apply Preset: Warm"));

    const Settings& s = settingsOf(v)->settings;
    SettingsLayer* sky = s.layerByID(3);
    ASSERT_TRUE(sky);
    bool found = false;
    // The preset holds 0.75 in its main layer, and here it must turn up in layer 3.
    EXPECT_DOUBLE_EQ(sky->options->getDouble(OptionId::kExposureval, 0, found), 0.75);
    EXPECT_TRUE(found);
    // Only options move over; the layer keeps its own name.
    EXPECT_EQ(sky->name.toQString(), QStringLiteral("Sky"));
    // Passes if cropping is stored as off or not stored at all. getBool sets found before the
    // right side of && reads it.
    EXPECT_FALSE(s.layerByID(0)->options->getBool(QStringLiteral("cropon"), 0, found) && found);
    // Stricter than the check before: the option must be absent from the layer, not merely off.
    EXPECT_FALSE(sky->options->contains(QStringLiteral("cropon"), 0));
    EXPECT_NE(s.layerByID(0)->options->getDouble(OptionId::kExposureval, 0, found),
              0.75) << "the main layer keeps its own exposure";
}

TEST_F(PresetsApply, SeveralVersionsTakeThePresetUnchangedAsOneStep)
{
    const QList<DbID> versions = importVersions(2, db);
    CPresetsController controller(nullptr);
    CPresetsItem* item = warm(controller);
    ASSERT_TRUE(item);
    select(versions);
    controller.selectPreset(item);
    // Two versions, yet one step, so a single undo takes the preset back from both.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Apply Preset: Warm"));
    for (const DbID& v : versions) {
        bool found = false;
        const OptionList* main = settingsOf(v)->settings.layerByID(0)->options;
        EXPECT_DOUBLE_EQ(main->getDouble(OptionId::kExposureval, 0, found), 0.75);
        // With several versions the preset goes to the main layer whole, so cropping is kept here,
        // unlike in the adjustment layer.
        EXPECT_TRUE(main->getBool(QStringLiteral("cropon"), 0, found));
    }
    stack()->undo();
    bool found = false;
    // The exposure before the preset is not fixed by the test, so it only checks that 0.75 is
    // gone.
    EXPECT_NE(settingsOf(versions[0])->settings.layerByID(0)->options->getDouble(OptionId::kExposureval, 0,
              found), 0.75);
}

} // namespace
