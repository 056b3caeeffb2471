// The tool box tab bar answers -1, "no page", for every tab that names none: on a bar with no tabs,
// past its last tab, and for a hidden tab's name. Callers compare the answer with stored page
// indexes, so any other value would match or miss a page by chance.
#include "UI/Kit/BToolBoxTabBar.h"
#include "Globals/Globals.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "KitApp.h"

#include <QApplication>
#include <QTabBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TabBarNoPage : StageGlobalsTest {
};

TEST_F(TabBarNoPage, EveryTabWithoutAPageAnswersMinusOne)
{
    BToolBoxTabBar empty(nullptr);
    empty.setObjectName(QStringLiteral("left_ToolBoxBar"));
    ASSERT_EQ(empty.tabStrip()->count(), 0);
    for (int i : {0, 1, -1})
        EXPECT_EQ(empty.pageIndexForTab(i), -1) << "empty bar, tab " << i;
    EXPECT_EQ(empty.pageIndexForTab(QStringLiteral("Basic")), -1);

    BToolBoxTabBar bar(nullptr);
    bar.setObjectName(QStringLiteral("right_ToolBoxBar"));
    bar.addTab(QStringLiteral("Basic"), qMakePair(4, 0));
    bar.addTab(QStringLiteral("Detail"), qMakePair(7, 0));
    EXPECT_EQ(bar.pageIndexForTab(0), 4);
    EXPECT_EQ(bar.pageIndexForTab(1), 7);
    for (int i : {2, 9, -1})
        EXPECT_EQ(bar.pageIndexForTab(i), -1) << "tab " << i;

    // Once its tabs are hidden again the bar is empty and names no page at all.
    bar.hideTab(7);
    bar.hideTab(4);
    ASSERT_EQ(bar.tabStrip()->count(), 0);
    EXPECT_EQ(bar.pageIndexForTab(0), -1);
    EXPECT_EQ(bar.pageIndexForTab(QStringLiteral("basic")), -1);
}

} // namespace

LMV_XDG_SANDBOX_MAIN
