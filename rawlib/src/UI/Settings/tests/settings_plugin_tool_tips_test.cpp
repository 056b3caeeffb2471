// The tool tips of a plug-in's panel come from the descriptions of its own group's options; a
// panel naming a group no plug-in registered gets none.
#include "Globals/Globals.h"
#include "Options/OptionList.h"
#include "Options/OptionTable.h"
#include "Plugins/Plugin.h"
#include "Plugins/PluginLibrary.h"
#include "Plugins/PluginManager.h"
#include "UI/Settings/SettingsWindow.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three global pointers (the option table, the plug-in manager and the default options) are aimed
// at this fixture's own members for one test, and TearDown puts the former values back. An option
// of the same name exists once for the library and once for the plug-in's group, so the text of a
// tool tip shows which owner was looked up.
struct PluginToolTips : ::testing::Test {
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        auto* library = new PluginLibrary(QStringLiteral("/bundles/Filter.kvplugin"));
        library->pluginData = new Plugin(QStringLiteral("Filter"));
        manager.enter(library, QStringLiteral("Filter"), QStringLiteral("id.Filter"), QStringLiteral("FilterGroup"));
        manager.admit(library);
        owner = manager.groupId(QStringLiteral("FilterGroup"));
        ASSERT_GT(owner, 0);
        // Both options are called "amount" and differ in id (1 and 7), owner and description.
        // Owner 0 is the library, so a lookup that lost the group would give this first text
        // instead of the second.
        ASSERT_TRUE(table.addInt(1, 0, QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("Meta"),
                                 QStringLiteral("The library's amount"), QString(), 0, 0));
        ASSERT_TRUE(table.addInt(7, owner, QStringLiteral("amount"), QStringLiteral("Amount"), QStringLiteral("Filter"),
                                 QStringLiteral("How strong the filter is"), QString(), 0, 0));
        ASSERT_TRUE(table.finalize());
        savedTable = OptionList::s_table;
        OptionList::s_table = &table;
        // Built after s_table has been switched, so anything the list takes from the table comes
        // from the one above.
        defaults.reset(new OptionList(false));
        savedManager = globals->pluginManager;
        savedDefaults = globals->defaultOptions;
        globals->pluginManager = &manager;
        globals->defaultOptions = defaults.get();
    }
    void TearDown() override
    {
        globals->pluginManager = savedManager;
        globals->defaultOptions = savedDefaults;
        // The list goes while s_table still points at the table it was built under.
        defaults.reset();
        OptionList::s_table = savedTable;
    }
    // A panel of the group with a slider and a check box named after the option.
    static QWidget* panel(QWidget& window, const char* group)
    {
        auto* p = new QWidget(&window);
        // The group is set on the panel and not on its two controls, so it has to be taken from
        // the panel.
        p->setProperty("DORRIN_PLUGIN_GROUP", QString::fromLatin1(group));
        (new QSlider(p))->setObjectName(QStringLiteral("amount_slider"));
        (new QCheckBox(p))->setObjectName(QStringLiteral("amount_check"));
        return p;
    }

    PluginManager manager;
    OptionTable table;
    std::unique_ptr<OptionList> defaults;
    OptionTable* savedTable = nullptr;
    PluginManager* savedManager = nullptr;
    OptionList* savedDefaults = nullptr;
    int owner = -1;
};

TEST_F(PluginToolTips, APluginPanelTakesItsGroupsDescriptions)
{
    SettingsWindow window(nullptr, Qt::WindowFlags());
    window.currentWidget = panel(window, "FilterGroup");
    window.setupToolTips();
    for (const char* name : {"amount_slider", "amount_check"})
        EXPECT_EQ(window.currentWidget->findChild<QWidget*>(name)->toolTip(), QStringLiteral("How strong the filter is"))
            << name;
}

// The library has an "amount" too, so the empty tool tip proves that an unknown group does not
// fall back to owner 0.
TEST_F(PluginToolTips, APanelOfAnUnknownGroupGetsNoToolTips)
{
    SettingsWindow window(nullptr, Qt::WindowFlags());
    window.currentWidget = panel(window, "NoSuchGroup");
    window.setupToolTips();
    for (const char* name : {"amount_slider", "amount_check"})
        EXPECT_EQ(window.currentWidget->findChild<QWidget*>(name)->toolTip(), QString()) << name;
}

TEST_F(PluginToolTips, APanelOfNoPluginTakesTheLibrarysDescriptions)
{
    SettingsWindow window(nullptr, Qt::WindowFlags());
    // No group property is set, so the name is looked up under owner 0 although the plug-in has an
    // option of the same name.
    auto* plain = new QWidget(&window);
    (new QSlider(plain))->setObjectName(QStringLiteral("amount_slider"));
    window.currentWidget = plain;
    window.setupToolTips();
    EXPECT_EQ(plain->findChild<QWidget*>("amount_slider")->toolTip(), QStringLiteral("The library's amount"));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
