// The develop tool window and its default setup: the layout file's lines, the built-in layout,
// plug-in tools in placeholders and numbered tabs, the window's tabs and widget entries, its
// registries, floating, and the watermark add button on a version of a catalogue on disk.
#include "Options/OptionIds.h"
#include "SettingsPanelFixture.h"

#include "UI/Kit/BToolBox.h"
#include "UI/SettingsTree/CSettingsItem.h"
#include "UI/SettingsTree/CSettingsTreeController.h"
#include "Catalogue/CameraDefaults.h"
#include "UI/Settings/CSelectiveColorWidget.h"
#include "UI/Settings/CurvesWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Asset/HistogramAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Kit/KitResources.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "Utilities/BString.h"
#include "UI/Panels/DWidget.h"
#include "UI/Settings/SettingsWindow.h"
#include "Pipe/Watermark.h"
#include "UI/Settings/WatermarkPresets.h"
#include "Settings/XmpOptions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include <memory>
#include <random>

namespace {
using TabList = SettingsWindow::TabList;
using ToolMap = SettingsWindow::ToolMap;

// Ends with a slash, because callers append file names directly and one test chops exactly that
// last character.
QString toolsFolder()
{
    return QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/tools/");
}

// Keeps the order of the list, so a comparison checks the sequence of the tabs as well as their
// titles.
QStringList titles(const TabList& tabs)
{
    QStringList l;
    for (const auto& t : tabs)
        l << t.first;
    return l;
}

// The tools of a tab by ascending order, as "order:source".
QStringList tab(const ToolMap& tools, const QString& title)
{
    // Sorting through a map makes the result independent of the order in which the multi-valued
    // tool map returns its entries. Two tools with an equal order would leave one line here, so a
    // clash shows up as a missing entry.
    QMap<int, QString> byOrder;
    for (const auto& v : tools.values(title))
        byOrder.insert(v.first, v.second);
    QStringList l;
    for (auto it = byOrder.constBegin(); it != byOrder.constEnd(); ++it)
        l << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return l;
}

// Each call overwrites the same file in the folder. The QFile closes when the function returns, so
// the text is completely written before the path is used.
QString writeFile(const QTemporaryDir& dir, const QString& text)
{
    const QString path = dir.path() + QStringLiteral("/customToolsUI.txt");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toLocal8Bit());
    return path;
}

// Debug messages while a test runs.
QStringList* g_messages = nullptr;
// Qt takes a plain function as its message handler, which cannot carry an object; the list is
// reached through g_messages instead.
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_messages)
        g_messages->append(text);
}
// Collects messages from its construction to the end of its scope and then gives the former
// handler back. One list is filled at a time: an object made while another one lives takes over
// the messages.
struct Messages {
    Messages() { g_messages = &list; previous = qInstallMessageHandler(collect); }
    ~Messages() { qInstallMessageHandler(previous); g_messages = nullptr; }
    bool any(const QString& part) const
    {
        for (const QString& m : list)
            if (m.contains(part))
                return true;
        return false;
    }
    QStringList list;
    QtMessageHandler previous = nullptr;
};
} // namespace

TEST(ToolLayout, TheBuiltInLayout)
{
    for (bool small : {false, true}) {
        TabList tabs;
        ToolMap tools;
        // The small layout differs in the titles, and the same title is the key in the tool map.
        // Tabs and tools therefore have to be built with the same setting.
        SettingsWindow::builtInLayout(QStringLiteral("/t/"), small, tabs, tools);
        EXPECT_EQ(titles(tabs), small ? (QStringList{"Std", "Color", "Tone", "Dtl", "Meta", "Wtrmrk", "More"})
                                      : (QStringList{"Standard", "Color", "Tone", "Detail", "Metadata", "Watermark", "Get More"}));
        for (int i = 0; i < tabs.size(); ++i)
            EXPECT_EQ(tabs[i].second, qMakePair(i, 0));
        EXPECT_EQ(tools.size(), 22);
        // The orders have a gap, from 1 to 4. They rank the tools inside a tab and are not
        // indexes.
        EXPECT_EQ(tab(tools, small ? "Dtl" : "Detail"),
                  (QStringList{"0:/t/Advanced/Sharpen.ui", "1:/t/Advanced/RAWNoise.ui", "4:/t/LumivantNoise.ui",
                               "5:/t/Advanced/LensCorrectionWrapper.ui", "6:/t/MirrorInvert.ui"}));
    }
}

TEST(ToolLayout, LinesOfTheLayoutFile)
{
    QTemporaryDir dir;
    struct Case {
        // One layout text with what it should give. The return value, the tabs, the tools of the
        // first tab and, where not null, a part of a message that must have been logged are
        // checked.
        const char* what;
        const char* text;
        bool small;
        bool gives;
        QStringList tabs;
        QStringList firstTab;
        const char* message;
    };
    // "Mine,M,,Histogram.ui" still has three fields, since the doubled comma counts as one. With a
    // blank between the commas there are four, the line is dropped, and the next line's tool gets
    // order 0. "./Histogram.ui" is the same tool as "Histogram.ui", even under another tab; B
    // still appears through Presets.ui. In the mixed case Three.ui gets order 1 in B, because A's
    // line in between is counted under A.
    const Case cases[] = {
        {"comments and blanks only", "# a comment\n\n   \n#Tab,T,Histogram.ui\n", false, false, {}, {}, nullptr},
        {"two commas in a row count as one", "Mine,M,,Histogram.ui\n", false, true, {"Mine"}, {"0:/t/Histogram.ui"}, nullptr},
        {"a blank field makes four", "Mine,M, ,Histogram.ui\nMine,M,Presets.ui\n", false, true, {"Mine"},
         {"0:/t/Presets.ui"}, "incorrect number of commas"},
        {"a repeated tool is skipped", "A,a,Histogram.ui\nB,b,./Histogram.ui\nB,b,Presets.ui\n", false, true, {"A", "B"},
         {"0:/t/Histogram.ui"}, "duplicate ui"},
        {"tabs in order of first appearance, tools in file order", " B , b , One.ui \nA,a,Two.ui\nB,b,Three.ui\n", false,
         true, {"B", "A"}, {"0:/t/One.ui", "1:/t/Three.ui"}, nullptr},
        {"the short title when small", "Long,S,One.ui\n", true, true, {"S"}, {"0:/t/One.ui"}, nullptr},
        {"a plug-in name stays as written", "Tab,T,Plug A\n", false, true, {"Tab"}, {"0:Plug A"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Messages m;
        TabList tabs;
        ToolMap tools;
        // "Plug A" is passed as a known plug-in name, so it keeps its spelling, while the other
        // tools get the "/t/" folder in front.
        const bool gave = SettingsWindow::readLayoutFile(writeFile(dir, QString::fromLatin1(c.text)), {"Plug A"},
                                                         QStringLiteral("/t/"), c.small, tabs, tools);
        EXPECT_EQ(gave, c.gives);
        EXPECT_EQ(titles(tabs), c.tabs);
        if (!c.tabs.isEmpty()) {
            EXPECT_EQ(tab(tools, c.tabs.first()), c.firstTab);
        }
        for (int i = 0; i < tabs.size(); ++i)
            EXPECT_EQ(tabs[i].second, qMakePair(i, 0));
        if (c.message) {
            EXPECT_TRUE(m.any(QString::fromLatin1(c.message)));
        }
    }
    TabList tabs;
    ToolMap tools;
    // A file that does not exist gives false, as one with nothing but comments does.
    EXPECT_FALSE(SettingsWindow::readLayoutFile(dir.path() + "/none.txt", {}, "/t/", false, tabs, tools));
}

TEST(ToolLayout, PluginToolsInNumberedTabsOfFive)
{
    TabList tabs;
    ToolMap tools;
    SettingsWindow::builtInLayout(QStringLiteral("/t/"), false, tabs, tools);
    // Numbered tabs are filled across plug-ins. A's three tools take 0 to 2 of "Plugins 1" and b1
    // and b2 take 3 and 4; that makes five, so b3 starts "Plugins 2". The entry with an empty name
    // is skipped together with its tool.
    const QList<SettingsWindow::PluginTools> plugins = {
        {"A", {"a1", "a2", "a3"}}, {"", {"ignored"}}, {"B", {"b1", "b2", "b3", "b4"}}, {"C", {"c1", "c2"}}};
    SettingsWindow::placePluginTools(plugins, false, false, tabs, tools);
    ASSERT_EQ(tabs.size(), 9);
    // Seven built-in tabs hold positions 0 to 6, and the first plug-in tab is placed at 8. The
    // second number is 1 here, where the built-in tabs have 0.
    EXPECT_EQ(tabs[7], qMakePair(QStringLiteral("Plugins 1"), qMakePair(8, 1))) << "position 7 stays unused";
    EXPECT_EQ(tabs[8], qMakePair(QStringLiteral("Plugins 2"), qMakePair(9, 1)));
    EXPECT_EQ(tab(tools, "Plugins 1"), (QStringList{"0:a1", "1:a2", "2:a3", "3:b1", "4:b2"}));
    // Orders in the second tab begin at 1, not at 0. Only their ranking matters for the display,
    // but the exact values are pinned here.
    EXPECT_EQ(tab(tools, "Plugins 2"), (QStringList{"1:b3", "2:b4", "3:c1", "4:c2"}));
    TabList small;
    ToolMap smallTools;
    // Starts from empty lists with the short titles on, so the plug-in tab is the first one and is
    // called "P1".
    SettingsWindow::placePluginTools({{"A", {"a1"}}}, false, true, small, smallTools);
    EXPECT_EQ(small.value(0).first, QStringLiteral("P1"));
}

TEST(ToolLayout, APlaceholderMakesRoomForThePluginsTools)
{
    QTemporaryDir dir;
    TabList tabs;
    ToolMap tools;
    ASSERT_TRUE(SettingsWindow::readLayoutFile(
        writeFile(dir, "Tab,T,Zero.ui\nTab,T,Plug\nTab,T,Two.ui\nTab,T,Three.ui\nOther,O,Else.ui\nOther,O,Empty\n"),
        {"Plug", "Empty"}, "/t/", false, tabs, tools));
    // The third argument is true here, after a layout file has been read, and false with the
    // built-in layout. Plug's placeholder had order 1 and brings three tools for 1 to 3, so Two.ui
    // moves from 2 to 4 and Three.ui from 3 to 5.
    SettingsWindow::placePluginTools({{"Plug", {"/p/one.ui", "/p/two.ui", "##widget##||Plug||0"}}, {"Empty", {}}}, true,
                                     false, tabs, tools);
    EXPECT_EQ(tab(tools, "Tab"), (QStringList{"0:/t/Zero.ui", "1:/p/one.ui", "2:/p/two.ui", "3:##widget##||Plug||0",
                                              "4:/t/Two.ui", "5:/t/Three.ui"}));
    EXPECT_EQ(tab(tools, "Other"), QStringList{"0:/t/Else.ui"}) << "a plug-in without tools leaves nothing";
    EXPECT_EQ(tabs.size(), 2) << "no plug-in tab";
}

// Windows are made through make() and owned by the fixture, so that they are gone before the base
// class takes its globals down. Two static hooks replace the plug-in lookups: one gives the
// widgets of a named plug-in, the other the list of plug-in tools.
class Window : public SettingsPanels
{
protected:
    void SetUp() override
    {
        SettingsPanels::SetUp();
        // The installed support files are taken from the build's stage folder, the same place
        // toolsFolder() points into.
        globals->systemHome = BString(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles"));
        SettingsWindow::s_toolWidgetsHook = [this](const QString& name) { return widgets.value(name); };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must not stay in the static after the test.
        SettingsWindow::s_toolWidgetsHook = nullptr;
        SettingsWindow::s_pluginToolsHook = nullptr;
        // Before the base class's TearDown: the windows are destroyed while what it set up still
        // exists.
        windows.clear();
        SettingsPanels::TearDown();
    }
    SettingsWindow* make(const TabList& tabs, const ToolMap& tools, const char* name = "W")
    {
        windows.emplace_back(new SettingsWindow(nullptr, name, tabs, tools, Qt::WindowFlags()));
        return windows.back().get();
    }
    // A form by its designer file's root, a plug-in widget by its own name.
    static QString nameOf(DWidget* d)
    {
        // Tells the two kinds of panel apart: a form answers with the name of its content widget,
        // and anything else, such as a plug-in's label, with its own name.
        auto* form = qobject_cast<SettingsForm*>(d->widget());
        return form && form->contentWidget ? form->contentWidget->objectName() : d->widget()->objectName();
    }
    static QStringList panelsOf(SettingsWindow* w)
    {
        QStringList l;
        // The order of findChildren follows the object tree and not the screen, so the names are
        // sorted and a test compares which panels exist, not where they are.
        for (DWidget* d : w->toolBox->findChildren<DWidget*>())
            l << nameOf(d);
        l.sort();
        return l;
    }
    QMap<QString, QList<QWidget*>> widgets;
    std::vector<std::unique_ptr<SettingsWindow>> windows;
};

TEST_F(Window, TabsAndToolsFromTheTwoDescriptions)
{
    {
        Messages m;
        // A tab without any tool gives a tool box that has no tab at all, and a message instead of
        // a failure.
        SettingsWindow* w = make({{"A", {0, 0}}}, {});
        EXPECT_FALSE(w->toolBox->hasTab("A")) << "no tools: not even the tabs";
        EXPECT_TRUE(m.any("SettingsWindow::addTabs() - list is empty"));
    }
    auto* a0 = new QLabel("a0");
    a0->setObjectName("a0");
    auto* a1 = new QLabel("a1");
    a1->setObjectName("a1");
    auto* b0 = new QLabel("b0");
    b0->setObjectName("b0");
    widgets["PlugA"] = {a0, a1};
    widgets["PlugB"] = {b0};
    // The collector of the block above is gone by now, so the messages counted below belong to the
    // second window alone.
    Messages m;
    ToolMap tools;
    tools.insert("One", {0, toolsFolder() + "Histogram.ui"});
    tools.insert("One", {1, toolsFolder() + "MirrorInvert.ui"});
    // No tab of this name is described, so the tool is reported and left out.
    tools.insert("Missing", {0, toolsFolder() + "Histogram.ui"});
    tools.insert("One", {2, toolsFolder() + "NoSuch.ui"});
    // PlugA has two widgets, with indexes 0 and 1, so index 2 is well formed but out of range.
    tools.insert("Two", {0, "##widget##||PlugA||2"});
    // The index is absent here and the next entry has a field too many; both count as malformed.
    tools.insert("Two", {1, "##widget##||PlugA"});
    tools.insert("Two", {2, "##widget##||PlugA||0||x"});
    // The empty field between the doubled separators is ignored, which leaves PlugB and index 0.
    tools.insert("Two", {3, "##widget##||||PlugB||0"});
    tools.insert("Two", {4, "##widget##||PlugA||1"});
    SettingsWindow* w = make({{"One", {0, 0}}, {"Two", {1, 0}}}, tools);
    EXPECT_TRUE(m.any("Tab doesn't exist : "));
    EXPECT_TRUE(m.any("ui file missing: "));
    EXPECT_TRUE(m.any("malformed ##widget## toolWidgetsListIndex out of range: "));
    // The colon right after "##widget##" separates the two malformed entries from the out-of-range
    // one, whose message goes on differently.
    EXPECT_EQ(m.list.filter("SettingsWindow::addTabs() - malformed ##widget##: ").size(), 2);
    EXPECT_EQ(panelsOf(w), (QStringList{"Histogram", "MirrorInvert", "a1", "b0"})) << "B's first widget, not A's";
    // Tools are placed from the highest order down. In tab Two that is 4 (a1) and 3 (b0), while 2,
    // 1 and 0 are refused, so b0 remains the current widget.
    EXPECT_EQ(w->currentWidget, b0) << "the last one placed: tab Two's earliest entry";
    // Entries of one tab inserted in ascending order: the highest order is taken first and draws no
    // line. In tab One that entry is the missing file, so every panel there keeps its line.
    for (DWidget* d : w->toolBox->findChildren<DWidget*>()) {
        const QString n = nameOf(d);
        EXPECT_EQ(d->body()->property("underline").toBool(), n != "a1") << n.toStdString();
        // Every tool panel keeps its own height when open; the window does not stretch it.
        EXPECT_TRUE(d->fixedHeightWhenOpen()) << n.toStdString();
    }
    EXPECT_EQ(w->objectName(), QStringLiteral("W"));
    // Tool tips from the options' descriptions, on the last widget placed.
    w->currentWidget = w->findChild<SettingsForm*>("Mirror and Invert");
    ASSERT_NE(w->currentWidget, nullptr);
    // Works on currentWidget, which is why the form is put there first; the window left b0 in it.
    w->setupToolTips();
    EXPECT_EQ(w->currentWidget->findChild<QWidget*>("bMirrorOn_check")->toolTip(), QStringLiteral("Enable Mirror"));
    EXPECT_EQ(w->toolBox->objectName(), QStringLiteral("Tools"));
    EXPECT_EQ(w->minimumSizeHint(), QSize(310, 10));
    EXPECT_EQ(SettingsWindow::s_settingsWindows.count(w), 1);
}

TEST_F(Window, RegistriesAndNames)
{
    ToolMap tools;
    tools.insert("T", {0, toolsFolder() + "Histogram.ui"});
    SettingsWindow* tools0 = make({{"T", {0, 0}}}, tools, "Prefix_one");
    tools0->setWindowTitle("Tools");
    SettingsWindow* tools1 = make({{"T", {0, 0}}}, tools, "Other");
    tools1->setWindowTitle("Tools 1");
    BString next;
    // "Tools" and "Tools 1" are the titles in use, so the next free one is "Tools 2".
    SettingsWindow::makeToolsName(next);
    EXPECT_EQ(QString(next), QStringLiteral("Tools 2"));
    // The second argument chooses what is compared: false takes the object name, true the window
    // title.
    EXPECT_EQ(SettingsWindow::findByName("Other", false), tools1);
    EXPECT_EQ(SettingsWindow::findByName("Tools 1", true), tools1);
    EXPECT_EQ(SettingsWindow::findByName("other", false), nullptr) << "case-sensitive";
    // Compares the part before the underscore: "Prefix_two" and "Prefix_one" share "Prefix", and a
    // name without an underscore is taken whole. With true, "Tools_x" finds the window titled
    // "Tools".
    EXPECT_EQ(SettingsWindow::findSimilarName("Prefix_two", false), tools0);
    EXPECT_EQ(SettingsWindow::findSimilarName("Prefix", false), tools0);
    EXPECT_EQ(SettingsWindow::findSimilarName("Tools_x", true), tools0);
    // Destroys the window made last, which is tools1. That pointer is not used again below.
    windows.pop_back();
    EXPECT_EQ(SettingsWindow::findByName("Other", false), nullptr) << "a destroyed window leaves the list";
    // The constructor without tabs and tools makes no tool box and does not enter the window in
    // the static registry.
    SettingsWindow bare(nullptr, Qt::WindowFlags());
    EXPECT_EQ(bare.objectName(), QStringLiteral("SettingsWindowDock"));
    EXPECT_EQ(bare.toolBox, nullptr);
    EXPECT_EQ(SettingsWindow::s_settingsWindows.count(&bare), 0);

    // The tool list is static and may already have entries from an earlier init, so only what this
    // call appended is looked at.
    const int before = SettingsWindow::s_tools.size();
    ASSERT_TRUE(SettingsWindow::init(QString()));
    QStringList found;
    for (int i = before; i < SettingsWindow::s_tools.size(); ++i) {
        const SettingsFile& f = SettingsWindow::s_tools[i];
        found << f.folder + f.baseName;
        // s_tools and s_toolWidgets run in parallel: the same index means the same file in both.
        EXPECT_EQ(f.filePath, SettingsWindow::s_toolWidgets[i]);
    }
    EXPECT_TRUE(found.contains("Advanced/Curves"));
    EXPECT_TRUE(found.contains("SelectiveColor/SelectiveColorWidget"));
    EXPECT_EQ(found.size(), 23);
}

TEST_F(Window, FloatingWidensAndMovesTheWindowDown)
{
    ToolMap tools;
    tools.insert("T", {0, toolsFolder() + "MirrorInvert.ui"});
    SettingsWindow* w = make({{"T", {0, 0}}}, tools);
    w->setFloating(true);
    // Deliberately too narrow and too high up: the slot must widen 200 to 310, the width of the
    // minimum size hint, and move y from 4 down to 30.
    w->setGeometry(50, 4, 200, 300);
    // The slot is called directly, so the adjustment is checked at once, without waiting for a
    // signal from the window system.
    w->topLevelChanged(true);
    EXPECT_EQ(w->width(), 310);
    EXPECT_EQ(w->y(), 30);
    auto* title = qobject_cast<QLabel*>(w->titleBarWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Tools Panel"));
    EXPECT_TRUE(w->toolBox->isFloating());
    EXPECT_TRUE(w->toolBox->isDisclosed());
    w->topLevelChanged(false);
    EXPECT_FALSE(w->toolBox->isFloating());
    // Minimizing caps the width at the size hint, and maximizing must lift that cap again.
    w->minimize();
    EXPECT_EQ(w->maximumWidth(), w->sizeHint().width());
    w->maximize();
    EXPECT_EQ(w->maximumWidth(), 16777215);
}

TEST_F(Window, TheWatermarkAddButtonFollowsTheHotVersion)
{
    importBoth();
    ToolMap tools;
    tools.insert("Watermark", {0, toolsFolder() + "Watermark.ui"});
    SettingsWindow* w = make({{"Watermark", {0, 0}}}, tools);
    auto* add = w->findChild<QToolButton*>("watermark_addWatermark_button");
    auto* recent = w->findChild<QComboBox*>("watermark_recent_combo");
    ASSERT_TRUE(add && recent);
    // Switched on by hand, so that the disabled state below is the work of the call and not just
    // the state the form came with.
    add->setEnabled(true);
    w->enableDisableWatermarkAddButton();
    EXPECT_FALSE(add->isEnabled()) << "no current version";
    // An entry is selected beforehand, since clearing the selection could not be seen otherwise.
    recent->addItem("saved");
    recent->setCurrentIndex(0);
    makeHot(dng);
    EXPECT_EQ(recent->currentIndex(), -1) << "a new version clears the selection";
    XmpOptions::Helper(dng.get(), -1).setOptions("on", [](OptionList& l) {
        l.setBool(OptionId::kWatermarkEnabled, 0, true, false);
        l.setInt(OptionId::kWatermarkMode, 0, 1, false);
        l.setString(OptionId::kWatermarkText, 0, QStringLiteral("mark"), false);
        return true;
    });
    // The change reaches the window through events, so the test runs the event loop until the
    // button follows.
    EXPECT_TRUE(spinUntil([&] { return add->isEnabled(); })) << "enabled with text and the switch on";
    // The tab's save button works as the form's first action: the list is found in this window.
    QFile::remove(Watermark::getSavedWatermarksUserHome() + "Watermark.xmp");
    recent->setCurrentIndex(-1);
    // With no name typed, the preset is saved as "Watermark", which gives both the file name and
    // the first entry of the list.
    recent->setEditText(QString());
    add->click();
    EXPECT_TRUE(QFile::exists(Watermark::getSavedWatermarksUserHome() + "Watermark.xmp"));
    EXPECT_EQ(recent->itemText(0), QStringLiteral("Watermark"));
    // A notice before the change does nothing; one after it with the same layer keeps the selection.
    recent->setCurrentIndex(0);
    // The button is set wrong on purpose, which shows which of the two notices looks at the
    // version again.
    add->setEnabled(false);
    AssetPtr<SettingsAsset> sa = dng->settingsAsset();
    w->settingsChanged(sa, dng, nullptr, true);
    EXPECT_FALSE(add->isEnabled());
    w->settingsChanged(sa, dng, nullptr, false);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(recent->currentIndex(), 0);
    // A changed current layer clears it.
    w->currentLayerId = 42;
    w->settingsChanged(sa, dng, nullptr, false);
    EXPECT_EQ(recent->currentIndex(), -1);
    // The range starts at the switch and its end is given as one past kWatermarkVstretch, so that
    // option is meant to be reset as well.
    XmpOptions::Helper(dng.get(), -1).setOptions("off",
                       [](OptionList& l) { return l.resetToDefaults(OptionId::kWatermarkEnabled,
                       OptionId::kWatermarkVstretch + 1, 0); });
    EXPECT_TRUE(spinUntil([&] { return !add->isEnabled(); }));
    makeHot(AssetPtr<VersionAsset>());
    EXPECT_FALSE(add->isEnabled());
}

// The main window's three save-as-defaults entries follow the kind of the hot image.
TEST_F(Window, SaveAsDefaultsEntriesFollowTheHotImage)
{
    KitResources::ensureRegistered();
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    globals->style = style.get();
    importBoth();
    {
        using W = DorrinMainWindow;
        DorrinMainWindow main;
        // The DNG comes a second time after the JPEG, so the entries are seen to switch in both
        // directions.
        const struct {
            AssetPtr<VersionAsset> version;
            bool raw;
        } cases[] = {{dng, true}, {jpeg, false}, {dng, true}};
        for (const auto& c : cases) {
            makeHot(c.version);
            main.setupActions();
            EXPECT_EQ(main.action(W::ACT_SAVE_AS_RAW_DEFAULT_SETTINGS)->isEnabled(), c.raw);
            EXPECT_EQ(main.action(W::ACT_SAVE_AS_CAMERA_DEFAULT_SETTINGS)->isEnabled(), c.raw);
            EXPECT_EQ(main.action(W::ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS)->isEnabled(), !c.raw);
        }
        makeHot(AssetPtr<VersionAsset>());
        // A null reader is passed directly, which is the state without any image to save defaults
        // from.
        toggleDefaultsActions(AssetPtr<CameraReaderAsset>());
        for (int id : {W::ACT_SAVE_AS_RAW_DEFAULT_SETTINGS, W::ACT_SAVE_AS_CAMERA_DEFAULT_SETTINGS,
                       W::ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS})
            EXPECT_FALSE(main.action(id)->isEnabled()) << "no reader: " << id;
    }
    // The global is a plain pointer to the local style, so it is cleared before the style is
    // destroyed. The main window has already gone with the inner block.
    globals->style = nullptr;
}

// The settings tree of an imported DNG chooses its default selection against the camera's own
// defaults file when there is one, the factory defaults otherwise; the JPEG against the rendered
// defaults.
TEST_F(Window, DefaultSelectionOfAnImportedDngComparesWithTheCamerasDefaults)
{
    importBoth();
    const QString folder = dir.path() + QStringLiteral("/defaults/");
    QDir().mkpath(folder);
    // Camera defaults are read from and written to a folder below the test's own directory, which
    // holds no such file yet.
    globals->defaultsFolder = BString(folder);
    CSettingsTreeController tree;
    // Searches the options two levels below the root and returns whether exposureval is selected.
    // The test fails with a message if the entry is absent, so a missing option cannot pass as an
    // unselected one.
    auto exposureChecked = [&] {
        CSettingsItem* root = tree.getRootItem();
        EXPECT_NE(root, nullptr);
        for (CSettingsItem* g : root ? root->children() : QList<CSettingsItem*>())
            for (CSettingsItem* o : g->children())
                if (o->info().name == QLatin1String("exposureval"))
                    return o->info().enabled;
        ADD_FAILURE() << "no exposure entry";
        return false;
    };
    Settings edited(true);
    edited.layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.7);

    tree.setVersion(dng, &edited);
    ASSERT_NE(tree.referenceSettings(), nullptr);
    EXPECT_TRUE(exposureChecked()) << "0.7 differs from the factory default";

    // Holds the same 0.7 as the edited settings. Once it is saved as this camera's defaults, the
    // difference that selected the option is gone.
    Settings cameraDefaults(true);
    cameraDefaults.layerByID(0)->options->setDouble(QStringLiteral("exposureval"), 0, 0.7);
    // The file name depends on the camera, so it is asked for through the DNG's reader and must
    // not be empty.
    const BString cameraFile = defaultsName(dng->imageMaster()->cameraReaderAsset(), true);
    ASSERT_FALSE(QString(cameraFile).isEmpty());
    ASSERT_EQ(saveDefaults(&cameraDefaults, cameraFile), 0);
    // The version and the settings are the same as before. Setting them again makes the tree
    // choose its reference anew and find the new file.
    tree.setVersion(dng, &edited);
    EXPECT_FALSE(exposureChecked()) << "the camera's defaults hold 0.7 already";

    // The camera's file is still there, but it does not apply to the JPEG, so 0.7 counts as a
    // difference again.
    tree.setVersion(jpeg, &edited);
    EXPECT_TRUE(exposureChecked()) << "the JPEG compares with the rendered defaults";
    QFile::remove(folder + QString(cameraFile));
}

TEST_F(Window, TheDefaultSetup)
{
    // Gives one plug-in with one tool, so the setup has to add a single "Plugins 1" tab after the
    // others.
    SettingsWindow::s_pluginToolsHook = [] {
        return QList<SettingsWindow::PluginTools>{{"P", {toolsFolder() + "MirrorInvert.ui"}}};
    };
    globals->settings.setValue("/LastRun/Tools/Watermark/UserList", QStringList{"one", "two"});
    globals->settings.setValue("LastRun/Tools/isVisible", false);
    // A layout file left in the user's folder would replace the built-in layout expected here.
    QFile::remove(QString(globals->userHome) + "/customToolsUI.txt");
    Messages m;
    std::unique_ptr<SettingsWindow> w(SettingsWindow::defaultSetup());
    EXPECT_EQ(w->name, QStringLiteral("Default Tool Setup"));
    EXPECT_EQ(w->toolBox->tabBar()->tabs(),
              (QStringList{"Standard", "Color", "Tone", "Detail", "Metadata", "Watermark", "Get More", "Plugins 1"}));
    EXPECT_FALSE(m.any("using customToolsUI.txt"));
    // The log is expected to name the tools folder without its closing slash, hence the last
    // character is cut off.
    EXPECT_TRUE(m.any(toolsFolder().chopped(1)));
    EXPECT_FALSE(w->toolBox->isDisclosed()) << "the stored visibility";
    auto* recent = w->findChild<QComboBox*>("watermark_recent_combo");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->count(), 2);
    EXPECT_EQ(recent->currentIndex(), -1);
    auto* fonts = w->findChild<QComboBox*>("watermark_fontName_combo");
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->itemText(0), QStringLiteral("<default>"));
    EXPECT_EQ(SettingsWindow::findByName("Default Tool Setup", false), w.get());
    EXPECT_TRUE(globals->settings.contains("LastRun/Tools/currentTab"));
    // The red star on the "Get More" tab, and off again.
    QTabBar* strip = w->toolBox->tabBar()->tabStrip();
    const int more = w->toolBox->tabBar()->tabs().indexOf("Get More");
    ASSERT_GE(more, 0);
    w->updateGetMoreTab(true);
    EXPECT_FALSE(strip->tabIcon(more).isNull());
    w->updateGetMoreTab(false);
    EXPECT_TRUE(strip->tabIcon(more).isNull());
    // A release on the closed tool box opens it, unless it opens on hover.
    globals->allowHover = false;
    // Built by hand and given straight to the event filter. The box is still closed at this point,
    // from the stored visibility, so opening it is the effect of this release.
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    w->eventFilter(w->toolBox, &release);
    EXPECT_TRUE(w->toolBox->isDisclosed());

    // A layout file with one tool: its tab only, then the plug-in's.
    QFile f(QString(globals->userHome) + "/customToolsUI.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A comment line and one tool. The built-in tabs must disappear completely, while the
    // plug-in's tab is still added, since the file does not name the plug-in.
    f.write("# mine\nMine,M,Advanced/Curves.ui\n");
    f.close();
    globals->settings.setValue("LastRun/Tools/isVisible", true);
    // Takes over the messages from the first collector, so the text looked for below comes from
    // the second setup.
    Messages again;
    std::unique_ptr<SettingsWindow> w2(SettingsWindow::defaultSetup());
    EXPECT_TRUE(again.any("using customToolsUI.txt"));
    EXPECT_EQ(w2->toolBox->tabBar()->tabs(), (QStringList{"Mine", "Plugins 1"}));
    EXPECT_TRUE(w2->toolBox->isDisclosed());
    // The setup must cope with a layout that has no watermark controls and leave their preparation
    // out.
    EXPECT_EQ(w2->findChild<QComboBox*>("watermark_recent_combo"), nullptr) << "no watermark tab, nothing prepared";
    // Removed so that a later setup in the same process finds the built-in layout again.
    QFile::remove(f.fileName());
}

namespace {
// Writes a picture only when the environment variable names a folder. Without it the tests run the
// same steps and checks and leave no files.
void saveShot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    w.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The window at rest: everything posted delivered and no task left. Settings writes wait on
// their own timer and are not waited for: the shots show the widgets, not the files.
void settle() { drainUi(); }

// A generated photograph: sky, sun, hills and a red barn, so every histogram channel has a shape.
QImage landscape()
{
    // A 32-bit format, so that pixel() and setPixel() below work on full colours without a colour
    // table.
    QImage img(480, 320, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(40, 90, 180));
    sky.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(img.rect(), sky);
    p.setBrush(QColor(255, 220, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(380, 70), 35, 35);
    p.setBrush(QColor(60, 130, 50));
    p.drawEllipse(QRect(-100, 170, 400, 260));
    p.setBrush(QColor(90, 150, 60));
    p.drawEllipse(QRect(180, 190, 420, 240));
    p.setBrush(QColor(170, 40, 30));
    p.drawRect(120, 200, 70, 50);
    p.setBrush(QColor(40, 30, 25));
    p.drawRect(145, 225, 20, 25);
    // Painting must be finished before the pixels are changed directly, as an active painter still
    // holds the image.
    p.end();
    // Grain, as a camera would add it, so the histogram has no gaps.
    std::mt19937 grain(7);
    std::normal_distribution<double> noise(0.0, 9.0);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            // Each channel gets its own random number. The clamp is needed because qRgb keeps only
            // the low eight bits: 250 with a noise of 12 would be 262 and turn into 6, a dark
            // speck in a bright area.
            auto g = [&](int v) { return qBound(0, int(v + noise(grain)), 255); };
            img.setPixel(x, y, qRgb(g(qRed(c)), g(qGreen(c)), g(qBlue(c))));
        }
    return img;
}
} // namespace

TEST_F(Window, ScreenshotsOfTheDockedToolWindow)
{
    KitResources::ensureRegistered();
    std::unique_ptr<KestravonStyle::Style> style(KestravonStyle::Style::makePlatformStyle());
    globals->style = style.get();
    importPixels(landscape(), landscape());
    DorrinMainWindow main;
    // Set before the default setup runs, so the tool window finds its main window; it is taken
    // back at the end.
    globals->mainWindow = &main;
    globals->settings.setValue("/LastRun/Tools/Watermark/UserList", QStringList{"Studio mark", "Signature", "Copyright 2026"});
    globals->settings.setValue("LastRun/Tools/isVisible", true);
    QFile::remove(QString(globals->userHome) + "/customToolsUI.txt");
    SettingsWindow* w = SettingsWindow::defaultSetup();
    main.resize(1100, 900);
    main.show();
    makeHot(jpeg);
    auto* curves = w->findChild<CurvesWidget*>("curvesWidget");
    ASSERT_NE(curves, nullptr);
    // The curves widget learns of the new hot version through events. Its histogram is of interest
    // only once it belongs to this version.
    ASSERT_TRUE(spinUntil([&] { return curves->version() == jpeg; }));
    ASSERT_FALSE(curves->histogram().isNull());
    {
        AutoUser user;
        curves->histogram()->waitBlock(user);
    }
    // The blocking wait is followed by a turn of the event loop, until the histogram reports that
    // it is no longer active and the widget can show it.
    spinUntil([&] { return !curves->histogram()->isActive(); });
    // A curve with a lifted middle.
    const int W = curves->width(), H = curves->height();
    // sendEvent delivers the event before it returns, so the three steps of the drag arrive in
    // order. A release reports no button as still held, as a real one does.
    auto press = [&](QEvent::Type type, QPoint pos) {
        QMouseEvent e(type, pos, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(curves, &e);
    };
    press(QEvent::MouseButtonPress, QPoint(W / 2, H / 2));
    // Widget coordinates grow downwards, so 30 less means dragging the middle of the curve up.
    press(QEvent::MouseMove, QPoint(W / 2, H / 2 - 30));
    press(QEvent::MouseButtonRelease, QPoint(W / 2, H / 2 - 30));
    // Tab 1 is "Color" in the built-in layout, which is why the custom layout file was removed
    // above; further down, tab 5 is "Watermark".
    w->toolBox->setCurrentTabIndex(1);
    settle();
    saveShot(main, "tools_color_curves");
    saveShot(*curves, "tools_curves_widget");

    auto* selective = w->findChild<CSelectiveColorWidget*>("selective_color_widget");
    ASSERT_NE(selective, nullptr);
    selective->changeColor(6);
    selective->setParam(QColor(250, 140, 40));
    settle();
    // Moves the slider of the same range, 6, that was made current above, so the page shown and
    // the value changed belong together.
    selective->rangeForm(6).sc_sat_slider->setValue(35);
    settle();
    EXPECT_EQ(selective->shownPage(), 6);
    saveShot(main, "tools_color_selective");
    saveShot(*selective, "tools_selective_widget");

    w->toolBox->setCurrentTabIndex(5);
    auto* recent = w->findChild<QComboBox*>("watermark_recent_combo");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->count(), 3);
    settle();
    auto* add = w->findChild<QToolButton*>("watermark_addWatermark_button");
    ASSERT_NE(add, nullptr);
    // The three stored names fill the list, but this button looks at the version, which has no
    // watermark.
    EXPECT_FALSE(add->isEnabled()) << "no watermark on the version";
    auto* reset = w->findChild<QToolButton*>("watermark_reset_button");
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->isEnabled());
    saveShot(main, "tools_watermark");
    recent->showPopup();
    settle();
    // The open list is a window of its own, so a picture of the main window would not contain it.
    if (QWidget* popup = recent->view() ? recent->view()->window() : nullptr)
        saveShot(*popup, "tools_watermark_list");
    recent->hidePopup();
    // The hot version is taken away and the resulting events are delivered while the tool window
    // still exists to receive them.
    makeHot(AssetPtr<VersionAsset>());
    settle();
    // The tool window goes before the main window, which is destroyed at the end of the test. The
    // two globals are cleared next, since they point at locals of this test.
    delete w;
    globals->mainWindow = nullptr;
    globals->style = nullptr;
}

LMV_XDG_SANDBOX_MAIN
