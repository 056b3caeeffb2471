// A function-table plug-in's settings button pressed in its form: the plug-in (a test library
// loaded at start-up, so that its option is declared before the option table is final) gets
// its callback, and one undoable change turns the button's option on for the hot version.
#include "SettingsPanelFixture.h"

#include "Plugins/PluginFileData.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"

#include <QLibrary>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

struct ButtonState
{
    int calls = 0;
    int layerId = -2;
    int64_t current = 0;
};

const int kOption = 1; // the plug-in's "kitpreviewon"

// Lays out the plug-in's bundle and loads it, once per process and before any test builds the
// option table: plug-ins declare their options while the table is made.
PluginManager* loadedPlugin()
{
    static PluginManager* manager = nullptr;
    if (manager)
        return manager;
    static QTemporaryDir bundles;
    const QString bundle = bundles.path() + QStringLiteral("/KitButton.kvplugin");
    if (!QDir().mkpath(bundle + QStringLiteral("/lib")) ||
        !QFile::copy(QStringLiteral(SETTINGS_BUTTON_PLUGIN), bundle + QStringLiteral("/lib/button.so")))
        return nullptr;
    PluginFileData manifest;
    manifest.setName(QStringLiteral("KitButton"));
    manifest.setIdentifier(QStringLiteral("org.kit.button"));
    manifest.setLinuxLibFile(QStringLiteral("lib/button.so"));
    if (!manifest.save(bundle))
        return nullptr;
    if (!globals)
        globals = new Globals;
    manager = new PluginManager;
    globals->pluginManager = manager;
    manager->loadPluginsInFolder(bundles.path());
    return manager;
}

} // namespace

class PluginButton : public SettingsPanels
{
protected:
    void SetUp() override
    {
        manager = loadedPlugin();
        ASSERT_NE(manager, nullptr);
        SettingsPanels::SetUp();
        importBoth();
        library = manager->lib(QStringLiteral("KitButton"));
        ASSERT_NE(library, nullptr);
        ASSERT_TRUE(library->error.isEmpty()) << library->error.toStdString();
        group = manager->groupId(QStringLiteral("KitButtonGroup"));
        ASSERT_GT(group, 0);
        code.setFileName(library->fileName());
        auto stateOf = reinterpret_cast<ButtonState* (*)()>(code.resolve("buttonState"));
        ASSERT_NE(stateOf, nullptr);
        state = stateOf();
        *state = ButtonState();
        form.setProperty("DORRIN_PLUGIN_NAME", QStringLiteral("KitButton"));
        form.setProperty("DORRIN_PLUGIN_GROUP", QStringLiteral("KitButtonGroup"));
        button = new QPushButton(&form);
        button->setObjectName(QStringLiteral("kitpreview_button"));
    }

    static bool optionOn(OptionList* list, int owner)
    {
        bool found = false;
        const bool on = list && list->getBool(kOption, owner, found);
        return found && on;
    }

    PluginManager* manager = nullptr;
    PluginLibrary* library = nullptr;
    int group = 0;
    QLibrary code;
    ButtonState* state = nullptr;
    QWidget form;
    QPushButton* button = nullptr;
    SettingsReceiver receiver;
};

TEST_F(PluginButton, TheButtonRunsItsCallbackAndTurnsItsOptionOnForTheHotVersion)
{
    ASSERT_EQ(OptionList(true).getName(kOption, group), QStringLiteral("kitpreviewon"));
    EXPECT_FALSE(optionOn(mainOf(dng), group)) << "off by default";
    makeHot(dng);
    stack()->clear();
    receiver.buttonClick(button);
    EXPECT_EQ(state->calls, 1);
    EXPECT_EQ(state->layerId, 0);
    EXPECT_EQ(state->current, int64_t(mainOf(dng)));
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("Plugin KitButton button kitpreview pressed"));
    EXPECT_TRUE(optionOn(changeOf(), group));
    EXPECT_TRUE(optionOn(mainOf(dng), group)) << "the change reached the version";
    stack()->undo();
    EXPECT_FALSE(optionOn(mainOf(dng), group));
}

// Without a hot version the callback still runs, with no layer, and nothing is pushed.
TEST_F(PluginButton, WithoutAHotVersionOnlyTheCallbackRuns)
{
    makeHot(AssetPtr<VersionAsset>());
    stack()->clear();
    receiver.buttonClick(button);
    EXPECT_EQ(state->calls, 1);
    EXPECT_EQ(state->layerId, -1);
    EXPECT_EQ(state->current, 0);
    EXPECT_EQ(stack()->count(), 0);
}

LMV_XDG_SANDBOX_MAIN
