// The batch output tabs: the disabled add tab kept last, new tabs placed before it and made
// current, the tab chosen when one is closed, and the add menu popped up by a press on the add
// tab, with every press dropped while the menu is switched off.
#include "UI/Queues/ExportTabBar.h"
#include "UI/Queues/ExportTabWidget.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QTest>

#include "../../../Globals/tests/XdgSandbox.h"

#include <gtest/gtest.h>

namespace {

// Exercises ExportTabWidget together with its ExportTabBar: the widget places and removes tabs,
// while the bar handles mouse presses and shows the menu that both share. The fixture adds pages
// through the ordinary addTab, so the tests see how the widget moves an insertion in front of the
// add tab. Presses are sent straight to the bar at a tab's centre. A check that the add tab is
// last follows many of the changes, since insertion and closing both depend on its position.
class ExportTabs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tabs.resize(500, 300);
        tabs.addTabMenu()->addAction(QStringLiteral("Add File Output"));
    }
    // A popped-up menu would otherwise stay open when the test ends.
    void TearDown() override { tabs.addTabMenu()->hide(); }

    QWidget* page(const QString& title)
    {
        auto* w = new QWidget;
        tabs.addTab(w, title);
        return w;
    }
    // The cast is unchecked; the first test confirms with dynamic_cast that the bar really has
    // this class.
    ExportTabBar* bar() { return static_cast<ExportTabBar*>(tabs.tabBar()); }
    void press(int tab) { QTest::mousePress(bar(), Qt::LeftButton, Qt::NoModifier, bar()->tabRect(tab).center()); }
    // The add tab is recognised by its state: last, disabled, without text and without a button on
    // either side. Real tabs have a title, so they do not match.
    bool addTabIsLast()
    {
        const int last = tabs.count() - 1;
        return last >= 0 && !tabs.isTabEnabled(last) && tabs.tabText(last).isEmpty()
               && !bar()->tabButton(last, QTabBar::RightSide) && !bar()->tabButton(last, QTabBar::LeftSide);
    }

    ExportTabWidget tabs;
};

} // namespace

TEST_F(ExportTabs, TheAddTabIsMadeOnceAndRemovedOnce)
{
    EXPECT_NE(dynamic_cast<ExportTabBar*>(tabs.tabBar()), nullptr);
    EXPECT_EQ(tabs.addTabMenu(), bar()->addTabMenu());
    EXPECT_FALSE(tabs.removeAddTab());
    EXPECT_TRUE(tabs.createAddTab());
    EXPECT_FALSE(tabs.createAddTab());
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_TRUE(addTabIsLast());
    EXPECT_FALSE(tabs.tabIcon(0).isNull()) << "the icon comes from the library's resources";
    EXPECT_FALSE(QIcon(QStringLiteral(":/images/addtab.svg")).pixmap(16, 16).isNull());
    EXPECT_TRUE(tabs.removeAddTab());
    EXPECT_FALSE(tabs.removeAddTab());
    EXPECT_EQ(tabs.count(), 0);
}

TEST_F(ExportTabs, TabsAddedLaterGoBeforeTheAddTabAndBecomeCurrent)
{
    // A tab that was there before the add tab stays where it is.
    QWidget* first = page(QStringLiteral("first"));
    EXPECT_EQ(tabs.indexOf(first), 0);
    tabs.setTabsClosable(true);
    ASSERT_TRUE(tabs.createAddTab());
    QWidget* added[3];
    for (int i = 0; i < 3; ++i) {
        added[i] = page(QStringLiteral("out %1").arg(i));
        // "first" holds index 0 and the add tab starts at 1, so the new pages take 1, 2 and 3
        // while the add tab is pushed on to 4.
        EXPECT_EQ(tabs.indexOf(added[i]), i + 1);
        EXPECT_EQ(tabs.currentWidget(), added[i]);
        EXPECT_TRUE(addTabIsLast()) << i;
    }
    EXPECT_EQ(tabs.count(), 5);
    EXPECT_NE(bar()->tabButton(1, QTabBar::RightSide), nullptr) << "real tabs keep their close buttons";
    EXPECT_EQ(tabs.tabText(3), QStringLiteral("out 2"));
}

TEST_F(ExportTabs, ClosingTheLastRealTabSelectsTheTabBeforeIt)
{
    tabs.setTabsClosable(true);
    ASSERT_TRUE(tabs.createAddTab());
    QWidget* a = page(QStringLiteral("a"));
    QWidget* b = page(QStringLiteral("b"));
    QWidget* c = page(QStringLiteral("c"));
    ASSERT_EQ(tabs.currentWidget(), c);
    // Closing the last real tab would make the add tab its neighbour on the right; the selection
    // must go left to b instead.
    tabs.removeTab(tabs.indexOf(c));
    EXPECT_EQ(tabs.currentWidget(), b);
    tabs.setCurrentWidget(a);
    tabs.removeTab(tabs.indexOf(a));
    EXPECT_EQ(tabs.currentWidget(), b) << "removing a tab that is not current changes nothing";
    tabs.removeTab(tabs.indexOf(b));
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.currentIndex(), 0) << "with no tab before it the add tab stays current";
    EXPECT_TRUE(addTabIsLast());
    // QTabWidget::removeTab does not delete the page, so the test has to.
    delete a;
    delete b;
    delete c;
}

TEST_F(ExportTabs, SwitchingTheAddTabOffRemovesItAndLeavesInsertionsAlone)
{
    ASSERT_TRUE(tabs.createAddTab());
    page(QStringLiteral("a"));
    tabs.setAddTabEnable(false);
    EXPECT_EQ(tabs.count(), 1);
    QWidget* b = page(QStringLiteral("b"));
    // With the add tab gone, b is simply appended after a. Switching it on again puts the add tab
    // behind both, at index 2.
    EXPECT_EQ(tabs.indexOf(b), 1);
    tabs.setAddTabEnable(true);
    EXPECT_EQ(tabs.count(), 3);
    EXPECT_TRUE(addTabIsLast());
}

TEST_F(ExportTabs, APressOnTheAddTabPopsUpTheMenuWithoutSelectingIt)
{
    tabs.show();
    ASSERT_TRUE(tabs.createAddTab());
    page(QStringLiteral("a"));
    QWidget* b = page(QStringLiteral("b"));
    ASSERT_EQ(tabs.currentWidget(), b);
    press(0);
    EXPECT_FALSE(tabs.addTabMenu()->isVisible()) << "a press on another tab opens nothing";
    EXPECT_EQ(tabs.currentIndex(), 0) << "and selects it";
    // Two real tabs come first, so index 2 is the add tab.
    press(2);
    EXPECT_TRUE(tabs.addTabMenu()->isVisible());
    EXPECT_EQ(tabs.currentIndex(), 0) << "the add tab is disabled";
}

TEST_F(ExportTabs, PressesAreDroppedWhileTheMenuIsOff)
{
    tabs.show();
    page(QStringLiteral("a"));
    page(QStringLiteral("b"));
    page(QStringLiteral("c"));
    tabs.setCurrentIndex(1);
    bar()->setAddMenuEnable(false);
    for (int tab : {0, 2}) {
        press(tab);
        EXPECT_EQ(tabs.currentIndex(), 1) << tab;
        EXPECT_FALSE(tabs.addTabMenu()->isVisible()) << tab;
    }
    bar()->setAddMenuEnable(true);
    // No add tab was created here, so index 2 is the real page c. It is enabled, and the same
    // press both selects it and opens the menu.
    press(2);
    EXPECT_EQ(tabs.currentIndex(), 2);
    EXPECT_TRUE(tabs.addTabMenu()->isVisible()) << "the last tab opens the menu, add tab or not";
}
LMV_XDG_SANDBOX_MAIN
