// The organize window's view modes on a window whose splitters and panels are plain widgets:
// each layout code's arrangement, the twins, capturing and resetting a mode.
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Organize/ModeSettings.h"
#include "UI/Organize/UberPopupMenu.h"
#include "UI/Organize/UberWindow.h"

#include <QApplication>
#include <QMainWindow>
#include <QSplitter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "../../../Globals/tests/XdgSandbox.h"

namespace {

class ViewModes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        for (int i = 0; i < 8; ++i)
            globals->modes[i].loadDefaultConfig(i);
        window.m_outer = new QSplitter(&window);
        window.m_thumbMainWindow = new QMainWindow;
        window.m_inner = new QSplitter;
        window.m_thumbMainWindow->setCentralWidget(window.m_inner);
        window.m_panels[0] = grid = new QWidget;
        window.m_panels[1] = viewer = new QWidget;
        window.m_layoutReady = true;
    }
    void TearDown() override
    {
        for (QWidget* panel : {grid, viewer})
            if (!panel->parent())
                delete panel;
    }
    UberWindow window{UberWindow::Bare};
    QWidget* grid = nullptr;
    QWidget* viewer = nullptr;
};

TEST_F(ViewModes, EachLayoutCodeArrangesThePanels)
{
    window.setView(1, false);
    EXPECT_EQ(window.m_inner->orientation(), Qt::Vertical);
    ASSERT_EQ(window.m_inner->count(), 2);
    EXPECT_EQ(window.m_inner->widget(0), viewer);
    EXPECT_EQ(window.m_inner->widget(1), grid);
    EXPECT_FALSE(grid->isHidden());

    window.setView(5, false);
    EXPECT_EQ(window.m_inner->orientation(), Qt::Horizontal);
    ASSERT_EQ(window.m_inner->count(), 2);
    EXPECT_EQ(window.m_inner->widget(0), grid);
    EXPECT_EQ(window.m_inner->widget(1), viewer);

    // Mode 4 (layout 2, priorities 0 and 0): the viewer panel stands outside the splitter as
    // a window of its own, the grid hidden.
    window.setView(4, false);
    EXPECT_EQ(window.m_inner->count(), 0);
    EXPECT_EQ(viewer->parent(), nullptr);
    EXPECT_FALSE(viewer->isHidden());
    EXPECT_TRUE(grid->isHidden());
    viewer->hide();

    // Layout 2 with priorities 0 and 1: the viewer alone in the splitter, the grid outside.
    globals->modes[2].layout = 2;
    window.setView(2, false);
    ASSERT_EQ(window.m_inner->count(), 1);
    EXPECT_EQ(window.m_inner->widget(0), viewer);
    EXPECT_EQ(grid->parent(), nullptr);
    grid->hide();
    EXPECT_EQ(window.m_outer->widget(0), window.m_thumbMainWindow);
    EXPECT_FALSE(window.m_changingView);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ViewModes, TwinsAndTheFirstModeZero)
{
    window.setView(0, false);
    EXPECT_EQ(window.m_viewMode, 0);
    EXPECT_TRUE(grid->isHidden());
    window.toggleOrientation();
    EXPECT_EQ(window.m_viewMode, 4);
    window.toggleOrientation();
    EXPECT_EQ(window.m_viewMode, 0);
    window.m_viewMode = 6;
    window.toggleOrientation();
    EXPECT_EQ(window.m_viewMode, 2);
}

TEST_F(ViewModes, SaveViewCapturesTheModeAndTheTwinsOuterSizesAndResetRestoresDefaults)
{
    window.setView(5, false);
    window.m_inner->setSizes({300, 500});
    window.resize(820, 610);
    window.saveView();
    const ModeSettings& saved = globals->modes[5];
    EXPECT_EQ(saved.windowSize, QSize(820, 610));
    EXPECT_EQ(saved.innerSizes, window.m_inner->sizes());
    EXPECT_EQ(globals->modes[1].outerSizes, saved.outerSizes);
    EXPECT_EQ(saved.layout, 0);

    window.resetView();
    ModeSettings fresh;
    fresh.loadDefaultConfig(5);
    EXPECT_EQ(globals->modes[5].innerSizes, fresh.innerSizes);
    EXPECT_EQ(globals->modes[5].windowSize, fresh.windowSize);
}

TEST_F(ViewModes, PanelSizesFollowTheirPanelsAcrossAPriorityChange)
{
    window.setView(5, false);
    window.show();
    window.m_inner->resize(800, 400);
    window.m_inner->setSizes({200, 600});
    window.saveWidgetSizes();
    const QList<int> before = window.m_inner->sizes();
    std::swap(window.m_priority[0], window.m_priority[1]);
    window.m_layout = 0;
    window.redoLayout();
    window.restoreWidgetSizes();
    ASSERT_EQ(window.m_inner->widget(0), grid);   // layout 0 always puts the grid first when shown
    EXPECT_EQ(window.m_panelSize[0], before.value(0));
    EXPECT_EQ(window.m_panelSize[1], before.value(1));
    // The splitter takes the kept sizes back, the first priority's first.
    EXPECT_EQ(window.m_inner->sizes(), QList<int>({before.value(1), before.value(0)}));
}

TEST_F(ViewModes, PanelMenuOrdersThePanelsAndKeepsTheTwin)
{
    window.setView(5, false);                 // grid (priority 0) left of the viewer
    UberPopupMenu gridMenu(&window, grid, nullptr);
    gridMenu.doLast();
    EXPECT_EQ(window.m_priority[0], 1);
    EXPECT_EQ(window.m_priority[1], 0);
    gridMenu.doFirst();
    EXPECT_EQ(window.m_priority[0], 0);
    EXPECT_EQ(window.m_priority[1], 1);
    gridMenu.doDown();
    EXPECT_EQ(window.m_priority[0], 1);
    gridMenu.doUp();
    EXPECT_EQ(window.m_priority[0], 0);

    // A menu of some other widget changes no priority.
    QWidget other;
    UberPopupMenu otherMenu(&window, &other, "m");
    otherMenu.doLast();
    EXPECT_EQ(window.m_priority[0], 0);
    EXPECT_EQ(otherMenu.objectName(), "m");

    // The window is in the second twin family: view family 2 becomes mode 6.
    gridMenu.doView(2);
    EXPECT_EQ(window.m_viewMode, 6);
    window.setView(1, false);
    gridMenu.doView(2);
    EXPECT_EQ(window.m_viewMode, 2);

    gridMenu.doLayoutTo(0);
    EXPECT_EQ(window.m_layout, 0);
    EXPECT_EQ(window.m_inner->orientation(), Qt::Horizontal);

    gridMenu.doShow(0);
    EXPECT_TRUE(grid->isHidden());
    gridMenu.doShow(0);
    EXPECT_FALSE(grid->isHidden());

    globals->modes[2].innerSizes = {1, 2};
    gridMenu.doReset();
    EXPECT_EQ(globals->modes[2].innerSizes, QList<int>({380, 100}));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
