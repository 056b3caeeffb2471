// The main window's commands on the real organize window's grid over an imported catalogue:
// rotation of the visible selection and the status bar's image count.
#include "../../../Commands/tests/VersionCommandFixture.h"

#include "UI/Panels/CImageCountWidget.h"
#include "Commands/Commander.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Organize/ModeSettings.h"
#include "Settings/SettingsAsset.h"
#include "Settings/SettingsLayer.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "Commands/StackCommand.h"
#include "Browse/ThumbFilter.h"
#include "Asset/NContainerAsset.h"
#include "Asset/VersionAsset.h"
#include "../../../Asset/tests/TestAssets.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "../../Kit/tests/UiDrain.h"

#include <QAction>
#include <QMainWindow>
#include <QPointer>

#include <functional>

#include <gtest/gtest.h>

namespace {
using W = DorrinMainWindow;

// The window at rest: what was posted delivered, the tasks it started done.
void settle() { drainUi(); }

// Puts a real main window, with an organize window as its central widget, over the catalogue that
// VersionCommands sets up. The tests fill the grid's selection through select(), trigger actions
// or push commands, call settle(), then read the result back from the assets or the image count.
class OrganizeCommands : public VersionCommands
{
protected:
    void SetUp() override
    {
        VersionCommands::SetUp();
        ensureResources();
        // Icon paths are built from systemHome, so it is set before any window exists.
        globals->systemHome = QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles");
        globals->style = KestravonStyle::Style::makePlatformStyle();
        for (int i = 0; i < ModeSettings::kModeCount; ++i)
            globals->modes[i].loadDefaultConfig(i);
        window = new DorrinMainWindow;
        globals->mainWindow = window;
        top = new UberWindow(window->innerWindow(), Qt::WindowFlags());
        window->innerWindow()->setCentralWidget(top);
        globals->addWindow(top);
    }
    void TearDown() override
    {
        // The hot version and the undo steps are dropped while both windows still stand, and
        // settle() then delivers whatever that posted. Deleting the windows first would leave
        // those deliveries to run without them.
        Commander::instance()->setHotness(AssetPtr<VersionAsset>());
        Commander::instance()->clear();
        settle();
        // The organize window is a child of the main window's widgets, so it goes first. The
        // QPointer turns null if it is already gone, and deleting null does nothing.
        delete top.data();
        delete window;
        globals->mainWindow = nullptr;
        delete globals->style;
        globals->style = nullptr;
        VersionCommands::TearDown();
    }
    // The records as the grid's visible selection.
    void select(const QList<SelectionRecord>& records)
    {
        // A reference to the grid's own list, not a copy, so the commands see the change.
        SelectionList& s = top->m_thumbView->m_selection;
        s.beginChange();
        s.setList(records);
        s.endChange();
    }
    // Reads the "autorotate" option back from settings layer 0, waiting for the version and then
    // its settings to load. An option that was not set gives 0 and a missing layer gives -1, so
    // neither can pass for the 1, 2 or 3 the test expects.
    int rotation(const SelectionRecord& r)
    {
        AssetPtr<VersionAsset> v(AssetManager::instance()->getAsset(r.id, "", false));
        AutoUser user;
        v->waitBlock(user);
        AssetPtr<SettingsAsset> settings = v->settingsAsset();
        settings->waitBlock(user);
        SettingsLayer* main = settings->settings.layerByID(0);
        bool found = false;
        return main ? main->options->getInt(QStringLiteral("autorotate"), 0, found) : -1;
    }

    DorrinMainWindow* window = nullptr;
    QPointer<UberWindow> top;
};

TEST_F(OrganizeCommands, RotationTurnsOnlyTheGridsVisibleSelection)
{
    // The test fills the selection of top, so top must be the window that globals reports.
    ASSERT_EQ(globals->getTopWindow(), top.data());
    const SelectionRecord a = item(QStringLiteral("IMG_0002.jpg")), b = item(QStringLiteral("IMG_0003.tif")),
                          c = item(QStringLiteral("IMG_0004.tif"));
    // The unselected version is compared with its own starting value, whatever that is.
    const int before = rotation(c);
    select({a, b});
    // Each action sets its own value instead of adding to the last turn: 180 after left 90 expects
    // 2, where adding would give 1 + 2 = 3.
    const struct {
        int action;
        int expected;
    } steps[] = {{W::ACT_ROTATE_LEFT_90, 1}, {W::ACT_ROTATE_180, 2}, {W::ACT_ROTATE_RIGHT_90, 3}};
    for (const auto& s : steps) {
        const int count = Commander::instance()->count();
        QAction* act = window->action(s.action);
        ASSERT_NE(act, nullptr);
        // Triggering a disabled action does nothing, so it is enabled by hand.
        act->setEnabled(true);
        act->trigger();
        settle();
        EXPECT_EQ(Commander::instance()->count(), count + 1) << "one undo step for the selection";
        EXPECT_EQ(rotation(a), s.expected) << act->text().toStdString();
        EXPECT_EQ(rotation(b), s.expected) << act->text().toStdString();
        EXPECT_EQ(rotation(c), before) << "not selected, not turned";
    }
}

TEST_F(OrganizeCommands, TheImageCountTellsTheVersionsTheFilterHides)
{
    int total = -1, shown = -1, selected = -1;
    // The hook is checked before it is called, and ASSERT ends the test here if nobody has set it.
    ASSERT_TRUE(bool(CImageCountWidget::s_counts));
    EXPECT_FALSE(CImageCountWidget::s_counts(total, shown, selected)) << "no container shown yet";
    ASSERT_TRUE(bool(CImageCountWidget::s_lists));
    EXPECT_FALSE(CImageCountWidget::s_lists(item(QStringLiteral("IMG_0001.jpg")).id)) << "no container shown yet";

    // Two of the four stacked (the stack closed: one grid cell for two versions), two rated five.
    {
        SelectionList two;
        two.beginChange();
        two.setList({item(QStringLiteral("IMG_0003.tif")), item(QStringLiteral("IMG_0004.tif"))});
        two.endChange();
        auto* command = new StackCommand(two);
        command->finalize();
        ASSERT_TRUE(Commander::instance()->push(command));
    }
    ASSERT_TRUE(rate({item(QStringLiteral("IMG_0001.jpg")).id, item(QStringLiteral("IMG_0002.jpg")).id}, 5));
    DbManager::instance()->mount(db); // the grid lists mounted catalogues only
    auto* c = new NContainerAsset;
    c->initialize(item(QStringLiteral("IMG_0001.jpg")).parentId); // the folder the four were imported into
    ThumbView* view = top->m_thumbView;
    view->setContainer(AssetPtr<NContainerAsset>(c));
    // The grid fills while events run, so the counts are polled. The hook's result is tested
    // before total, and a total of -1 in the failure text means that the hook filled in nothing.
    ASSERT_TRUE(uidrain::waitFor([&] { return CImageCountWidget::s_counts(total, shown, selected) && total == 4; })) << total;
    EXPECT_EQ(shown, 4) << "the closed stack's members are not hidden";
    EXPECT_EQ(selected, 0);

    FilterSpec fives;
    fives.mask = 1u << 6;
    // This filter keeps the two versions rated 5 above, so shown falls from 4 to 2 while total
    // stays 4.
    view->thumbFilter()->setFilterSpec(fives);
    ASSERT_TRUE(uidrain::waitFor([&] { return CImageCountWidget::s_counts(total, shown, selected) && shown == 2; })) << shown;
    EXPECT_EQ(total, 4);
    // The grid lists the two it shows and not the two the filter hides.
    EXPECT_TRUE(CImageCountWidget::s_lists(item(QStringLiteral("IMG_0001.jpg")).id));
    EXPECT_TRUE(CImageCountWidget::s_lists(item(QStringLiteral("IMG_0002.jpg")).id));
    EXPECT_FALSE(CImageCountWidget::s_lists(item(QStringLiteral("IMG_0003.tif")).id));
    EXPECT_FALSE(CImageCountWidget::s_lists(item(QStringLiteral("IMG_0004.tif")).id));
    select({item(QStringLiteral("IMG_0002.jpg"))});
    ASSERT_TRUE(CImageCountWidget::s_counts(total, shown, selected));
    EXPECT_EQ(selected, 1);
    {
        CImageCountWidget label;
        label.imageCountChanged();
        // Hidden is the total less the shown: 4 - 2 = 2.
        EXPECT_EQ(label.text(), QStringLiteral("1 selected of 2 images (2 hidden)"));
    }
    // The label went with its block, so no pointer to it may stay in globals for the teardown or
    // the next test.
    globals->imageCountWidget = nullptr;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
