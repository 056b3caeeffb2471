// Tool boxes (container, pin panel, pages, tab bar, the box itself) and the frameless window
// with the main window inside: ordering, pinning, tabs, widths, geometry, and default keys.
#include "UI/Kit/BToolBox.h"
#include "UiDrain.h"
#include "UI/Kit/BToolBoxContainer.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "UI/Metadata/CExifHud.h"
#include "UI/Panels/DWidget.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/Kit/FramelessDialog.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "../../../Globals/tests/XdgSandbox.h"
#include "KitApp.h"

#include <QApplication>
#include <QDataStream>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QLayout>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the tool box parts and the frameless window through their public calls and checks
// signals, geometry and stored settings. The container and the tab bar are first tested alone,
// with signal spies in place of the other half; the tool box tests then check that both work
// together, joined by page index and not by tab position. What must outlive an object goes through
// globals->settings: one object or the test writes a key, and a later call or a second object
// reads it. The fixture's panel() and names() build panels and turn their order into strings. The
// frameless window tests add a style and a user folder to the same fixture and feed the window
// synthetic mouse and key events.
struct Kit : StageGlobalsTest {
    // The panel has no parent, so it belongs to nobody until the test hands it to a container or a
    // box. The one name goes to the label and to the panel, and names() reads it back.
    DWidget* panel(const char* name, int order, bool fixed = true)
    {
        auto* content = new QLabel(QLatin1String(name));
        content->setObjectName(QLatin1String(name));
        auto* p = new DWidget(nullptr, name);
        p->setWidget(content);
        // The order is kept on the panel as well; tests pass the same number again when they add
        // it to a page.
        p->position = order;
        p->setFixedHeightWhenOpen(fixed);
        return p;
    }
    QStringList names(const QList<DWidget*>& panels)
    {
        QStringList out;
        for (DWidget* p : panels)
            out << p->objectName();
        return out;
    }
};

// ---- container ----

TEST_F(Kit, PanelsOfAPageStandInPageOrderAndEqualOrdersGoBehind)
{
    BToolBoxContainer c(nullptr, false);
    c.addTab(QStringLiteral("Basic"), qMakePair(4, 0));
    // Added as 2, 0, 1, 1 so that each insertion has to find its place: "one-b" ties with "one"
    // and, coming later, lands behind it and before "two".
    c.addDWidget(panel("two", 2), 4, 2);
    c.addDWidget(panel("zero", 0), 4, 0);
    c.addDWidget(panel("one", 1), 4, 1);
    c.addDWidget(panel("one-b", 1), 4, 1);
    EXPECT_EQ(names(c.page(4)->dWidgets(true)), (QStringList{"zero", "one", "one-b", "two"}));
    // Nothing is shown in this test, so isVisible() would be false for any child; isVisibleTo()
    // asks whether the splitter itself was left hidden.
    EXPECT_FALSE(c.page(4)->splitter()->isVisibleTo(c.page(4)));
    // Page index and position are different numbers: page 4 stands at position 0 because it was
    // added first, and the unknown page 9 gives null and -1.
    EXPECT_EQ(c.page(9), nullptr);
    EXPECT_EQ(c.indexForPageIndex(9), -1);
    EXPECT_EQ(c.indexForPageIndex(4), 0);
}

TEST_F(Kit, PinningTheOnlyPanelHidesItsTabAndUnpinningBringsItBack)
{
    BToolBoxContainer c(nullptr, false);
    // The pinned frame can only report itself visible inside a shown container.
    c.show();
    c.addTab(QStringLiteral("A"), qMakePair(0, 0));
    c.addTab(QStringLiteral("B"), qMakePair(1, 0));
    DWidget* alone = panel("alone", 0);
    DWidget* first = panel("first", 0);
    DWidget* second = panel("second", 1);
    c.addDWidget(alone, 0, 0);
    c.addDWidget(first, 1, 0);
    c.addDWidget(second, 1, 1);
    // The spies start after the panels are in, so signals sent while the pages were being filled
    // are not counted.
    QSignalSpy hidden(&c, &BToolBoxContainer::hideTab);
    QSignalSpy shown(&c, &BToolBoxContainer::showTab);
    QSignalSpy pinnedTab(&c, &BToolBoxContainer::showPinnedTab);
    EXPECT_FALSE(c.pinnedFrame()->isVisible());
    c.pinDWidget(alone);
    ASSERT_EQ(hidden.count(), 1);
    // The signal carries the page index of the page that lost its last panel, here page 0.
    EXPECT_EQ(hidden.at(0).at(0).toInt(), 0);
    EXPECT_EQ(pinnedTab.count(), 1);
    EXPECT_TRUE(c.pinnedFrame()->isVisible());
    EXPECT_EQ(alone->pinnedOrder(), 1) << "the first pinned panel of its kind";
    EXPECT_FALSE(alone->body()->property("underline").toBool());
    c.pinDWidget(second);
    // Pinned orders start at 1 and count up: "alone" took 1, so "second" gets 2 and stands below
    // it.
    EXPECT_EQ(second->pinnedOrder(), 2);
    EXPECT_EQ(names(c.pinPanel()->dWidgets(true)), (QStringList{"alone", "second"}));
    EXPECT_EQ(hidden.count(), 1) << "page B still holds a panel";

    // Unpinning uses the panel's own position (1) to put it back behind "first", and its pinned
    // order returns to -1, meaning not pinned.
    c.unpinDWidget(second);
    EXPECT_EQ(names(c.page(1)->dWidgets(true)), (QStringList{"first", "second"}));
    EXPECT_EQ(second->pinnedOrder(), -1);
    // The exact number of showTab signals is left open; what counts is that the last one names
    // page 1.
    ASSERT_GE(shown.count(), 1);
    EXPECT_EQ(shown.last().at(0).toInt(), 1);
    EXPECT_TRUE(second->body()->property("underline").toBool());
}

TEST_F(Kit, APinPanelOfFixedHeightPanelsFixesTheOuterFrame)
{
    BToolBoxContainer c(nullptr, false);
    c.show();
    c.addTab(QStringLiteral("A"), qMakePair(0, 0));
    DWidget* p = panel("fixed", 0, true);
    c.addDWidget(p, 0, 0);
    c.pinDWidget(p);
    // Taken from the live size hint, since the panel's height depends on the font.
    const int h = c.pinPanel()->sizeHint().height();
    EXPECT_EQ(c.pinPanel()->maximumHeight(), h);
    QFrame* outer = c.pinnedFrame();
    auto* inner = outer->findChild<QFrame*>(QStringLiteral("btoolboxcontainer_inner_pinnedframe"));
    ASSERT_NE(inner, nullptr);
    // The outer frame must leave room for both frame borders, top and bottom, and 4 more. With a
    // hint of 100 and both frame widths 1, that is 100 + 2 * (1 + 1) + 4 = 108. Minimum and
    // maximum are equal, so the layout can't stretch it.
    EXPECT_EQ(outer->maximumHeight(), h + 2 * (outer->frameWidth() + inner->frameWidth()) + 4);
    EXPECT_EQ(outer->minimumHeight(), outer->maximumHeight());
}

TEST_F(Kit, PagesWidthsAndStackSizes)
{
    BToolBoxContainer c(nullptr, false);
    // With no page in the stack the hint is an invalid size, not 0 by 0.
    EXPECT_EQ(c.tabStack()->sizeHint(), QSize(-1, -1));
    c.setPosition(false);
    EXPECT_EQ(c.minimumWidth(), 265);
    globals->smallUI = true;
    // The smallUI flag is picked up when the position is set, so the call has to be repeated after
    // the flag changes; the minimum then drops from 265 to 180.
    c.setPosition(false);
    EXPECT_EQ(c.minimumWidth(), 180);
    BToolBoxContainer left(nullptr, false);
    left.setPosition(true);
    // The left side sets no minimum of its own; smallUI is still on at this point.
    EXPECT_EQ(left.minimumWidth(), 0);
    c.show();
    c.addTab(QStringLiteral("A"), qMakePair(0, 0));
    // -1 stands for no page and hides the whole tab frame; choosing position 0 brings it back.
    c.setCurrentPage(-1);
    EXPECT_FALSE(c.tabFrame()->isVisible());
    c.setCurrentPage(0);
    EXPECT_TRUE(c.tabFrame()->isVisible());
    // The second constructor argument asks for the Reset All button.
    BToolBoxContainer reset(nullptr, true);
    ASSERT_NE(reset.resetAllButton(), nullptr);
    EXPECT_EQ(reset.resetAllButton()->size(), QSize(250, 25));
}

// However tall the container, the panels' area takes the height and the Reset All button stays at
// its foot, under the separator.
TEST_F(Kit, TheResetAllButtonStaysAtTheFootOfATallContainer)
{
    // Two heights show that the button follows the foot: its top must lie below 440 in the first
    // container and below 840 in the second.
    for (const int height : {500, 900}) {
        SCOPED_TRACE(height);
        BToolBoxContainer c(nullptr, true);
        c.resize(300, height);
        c.show();
        QApplication::processEvents();
        QPushButton* reset = c.resetAllButton();
        ASSERT_NE(reset, nullptr);
        ASSERT_TRUE(reset->isVisible());
        // The button's own geometry is relative to its parent, so it is mapped into the container
        // before it is compared with the container's height.
        const QRect at(reset->mapTo(&c, QPoint(0, 0)), reset->size());
        EXPECT_GT(at.top(), height - 60) << "the button is not at the foot";
        EXPECT_LE(at.bottom(), height);
        EXPECT_NEAR(at.center().x(), c.width() / 2, 2) << "centred across";
    }
}

TEST_F(Kit, RestorePinnedNeedsAStoredStateAndOrder)
{
    BToolBox box(true, nullptr, "box");
    box.addTab(QStringLiteral("A"), qMakePair(0, 0));
    DWidget* yes = panel("yes", 0);
    DWidget* noOrder = panel("noOrder", 1);
    box.addDWidget(yes, QStringLiteral("A"), 0, false);
    box.addDWidget(noOrder, QStringLiteral("A"), 1, false);
    // The keys are asked for only after the panels are in the box, because the key holds the box
    // and tab names, as in "LastRun/box/A/yes".
    globals->settings.setValue(yes->settingsKey() + QStringLiteral("/Pinned"), true);
    globals->settings.setValue(yes->settingsKey() + QStringLiteral("/PinnedOrder"), 3);
    globals->settings.setValue(noOrder->settingsKey() + QStringLiteral("/Pinned"), true);
    // Both panels are stored as pinned, but only "yes" has an order with it. Its stored 3 is kept
    // as it is and not renumbered to 1, though it is the only pinned panel.
    box.restorePinned();
    EXPECT_TRUE(yes->isPinned());
    EXPECT_EQ(yes->pinnedOrder(), 3);
    EXPECT_FALSE(noOrder->isPinned());
    EXPECT_EQ(yes->settingsKey(), QStringLiteral("LastRun/box/A/yes"));
}

// ---- tab bar ----

QByteArray order(std::initializer_list<qint32> pages)
{
    // Each page becomes four bytes, high byte first, which is QDataStream's default. So {3, 1, 2}
    // gives 12 bytes, and an empty list gives an empty array.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (qint32 p : pages)
        out << p;
    return bytes;
}

QList<int> shownPages(BToolBoxTabBar& bar)
{
    QList<int> out;
    // Walks the strip by position, so the result is the order the user would see.
    for (int i = 0; i < bar.tabStrip()->count(); ++i)
        out << bar.pageIndexForTab(i);
    return out;
}

TEST_F(Kit, TheStoredTabOrderIsRestoredWithoutBeingStoredAgain)
{
    // A full stored order is taken over as it is, and an empty one leaves the order of adding.
    // With {9, 3, 1} the bar has no page 9: page 3 still goes to its stored place 1 and page 1
    // stays in front, giving 1, 3, 2. Simply dropping 9 would give 3, 1, 2 instead.
    const struct {
        std::initializer_list<qint32> stored;
        QList<int> shown;
    } cases[] = {{{3, 1, 2}, {3, 1, 2}}, {{9, 3, 1}, {1, 3, 2}}, {{}, {1, 2, 3}}};
    for (const auto& k : cases) {
        BToolBoxTabBar bar(nullptr);
        bar.setObjectName(QStringLiteral("left_ToolBoxBar"));
        const QString key = bar.settingsKey(QStringLiteral("TabsOrder"));
        // Written before the tabs are added, as if left by an earlier run; finishedAddingTabs()
        // then applies it.
        globals->settings.setValue(key, order(k.stored));
        for (int page : {1, 2, 3})
            bar.addTab(QStringLiteral("T%1").arg(page), qMakePair(page, 0));
        QSignalSpy changes(&bar, &BToolBoxTabBar::currentTabChanged);
        bar.finishedAddingTabs();
        EXPECT_EQ(shownPages(bar), k.shown);
        // Tabs move while the order is restored, and a signal here would make a listener switch
        // pages before the bar is complete.
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(globals->settings.value(key).toByteArray(), order(k.stored)) << "nothing stored";
    }
}

TEST_F(Kit, ShowHideAndRenamableCaptions)
{
    BToolBoxTabBar bar(nullptr);
    bar.setObjectName(QStringLiteral("right_ToolBoxBar"));
    // A caption given by the user is stored under the tab's original name, so "Basic" appears as
    // "Mine".
    globals->settings.setValue(bar.settingsKey(QStringLiteral("Basic")), QStringLiteral("Mine"));
    bar.addTab(QStringLiteral("Basic"), qMakePair(0, 1));
    bar.addTab(QStringLiteral("Detail"), qMakePair(1, 0));
    EXPECT_EQ(bar.tabStrip()->tabText(0), QStringLiteral("Mine*"));
    // The star belongs to the shown text only; tabName() and tabs() give the caption without it.
    EXPECT_EQ(bar.tabName(0), QStringLiteral("Mine"));
    EXPECT_EQ(bar.tabStrip()->tabText(1), QStringLiteral("Detail"));
    // Lookup goes by the original name in any letter case, never by the user's caption.
    EXPECT_TRUE(bar.hasTab(QStringLiteral("bAsIc")));
    EXPECT_FALSE(bar.hasTab(QStringLiteral("Mine")));
    EXPECT_EQ(bar.tabs(), (QStringList{"Mine", "Detail"}));
    QSignalSpy changes(&bar, &BToolBoxTabBar::currentTabChanged);
    // The tab is already there, so nothing changes and nothing is announced.
    bar.showTab(1);
    EXPECT_EQ(changes.count(), 0);
    // No tab has page 7, yet hideTab() still announces the current tab once.
    bar.hideTab(7);
    EXPECT_EQ(changes.count(), 1);
    bar.hideTab(1);
    EXPECT_FALSE(bar.hasTab(QStringLiteral("Detail")));
    EXPECT_EQ(bar.pageIndexForTab(QStringLiteral("detail")), -1);
    // An unknown page gives tab data whose index is -1, so callers test that value and need no
    // separate lookup.
    EXPECT_EQ(bar.tabDataForPageIndex(5).indexes.first, -1);
}

// The collapse arrow points the way the bar's click moves the tool box: right on an open
// right-hand bar and on a collapsed left-hand one, left otherwise, after every change of side or
// state (the first dressing included).
TEST_F(Kit, TheCollapseArrowFollowsTheSideAndTheState)
{
    // Brings the file to the size and pixel format that the button's icon is read back in; QImage
    // equality would otherwise fail on format or size alone.
    const auto picture = [](const char* file) {
        QPixmap p(QStringLiteral(LMV_STAGE_DIR "/lib/lumivant/supportfiles/images/") + QLatin1String(file));
        return p.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage().convertToFormat(
            QImage::Format_ARGB32);
    };
    const QImage right = picture("palette-slide-right.svg"), left = picture("palette-slide-left.svg");
    ASSERT_FALSE(right.isNull());
    // If both files gave the same picture, the checks below could not tell the directions apart.
    ASSERT_NE(right, left);
    BToolBoxTabBar bar(nullptr);
    const auto shown = [&bar] {
        return bar.collapseButton()->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(shown(), right) << "as built: an open right-hand bar";
    // From the open right-hand start, each step changes just one of side and state. The arrow must
    // therefore be refreshed by both setters: a setter that forgot it would leave the previous
    // picture in place.
    const struct {
        bool left, collapsed;
        const QImage& arrow;
    } steps[] = {{true, false, left}, {true, true, right}, {false, true, left}, {false, false, right},
                 {true, false, left}};
    for (const auto& s : steps) {
        bar.setLeftPosition(s.left);
        bar.setCollapsed(s.collapsed);
        EXPECT_EQ(shown(), s.arrow) << "left " << s.left << ", collapsed " << s.collapsed;
    }
}

// The bar takes the side's shape for its tabs and its pinned label, and the label is fixed at its
// tab's height and 20 more, on either side.
TEST_F(Kit, TheTabsAndPinnedLabelFollowTheSide)
{
    BToolBoxTabBar bar(nullptr);
    // The second "left" checks the way back, after the bar has been dressed for the right.
    for (const bool left : {true, false, true}) {
        SCOPED_TRACE(left ? "left" : "right");
        bar.setLeftPosition(left);
        QTabBar* pinned = bar.pinnedLabel();
        const QTabBar::Shape shape = left ? QTabBar::RoundedWest : QTabBar::RoundedEast;
        EXPECT_EQ(pinned->shape(), shape);
        EXPECT_EQ(bar.tabStrip()->shape(), shape);
        // The tab's height depends on the font and on the shape just set, so it is measured anew
        // on each pass.
        const int height = pinned->tabRect(0).height() + 20;
        // An empty tab rectangle would also give 20 and let the two checks below pass without
        // meaning.
        EXPECT_GT(height, 20);
        EXPECT_EQ(pinned->minimumHeight(), height);
        EXPECT_EQ(pinned->maximumHeight(), height);
    }
}

// Down the bar: the disclosure button, the pinned label when shown, then the tabs, each below
// the one before and none outside the bar.
TEST_F(Kit, TheBarStacksTheButtonThePinnedLabelAndTheTabs)
{
    BToolBoxTabBar bar(nullptr);
    // Added straight to the strip, without a page index; only the geometry matters here.
    bar.tabStrip()->addTab(QStringLiteral("Tone"));
    bar.resize(bar.width(), 500);
    bar.show();
    bar.pinnedLabel()->show();
    // Lays the bar out at once, so the geometries can be read without running the event loop.
    bar.layout()->activate();
    // These are copies. The last check needs the place the pinned label had while it was shown,
    // after it has been hidden.
    const QRect button = bar.findChild<QToolButton*>()->geometry(), pinned = bar.pinnedLabel()->geometry(),
                tabs = bar.tabStrip()->geometry();
    EXPECT_GE(pinned.top(), button.bottom()) << "pinned label below the button";
    EXPECT_GE(tabs.top(), pinned.bottom()) << "tabs below the pinned label";
    for (const QRect& r : {button, pinned, tabs})
        EXPECT_TRUE(bar.rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    bar.pinnedLabel()->hide();
    bar.layout()->activate();
    EXPECT_LT(bar.tabStrip()->geometry().top(), pinned.bottom()) << "a hidden pinned label takes no room";
}

// The smallest size a page of the stack takes: a minimum set on the page, else in each direction
// the page's minimum hint where its policy may shrink and its full hint where it may not, nothing
// where the policy ignores the hint; never past the page's maximum.
TEST_F(Kit, TheStacksSmallestSizeFollowsThePagesMinimumAndPolicy)
{
    // The four numbers differ, so a result shows which hint it came from in each direction.
    struct Page : QWidget {
        QSize sizeHint() const override { return {100, 80}; }
        QSize minimumSizeHint() const override { return {20, 10}; }
    };
    // An empty {} is an invalid QSize and means that no limit is set. In "fixed across, shrinkable
    // down" the width comes from the full hint (100) and the height from the minimum hint (10). In
    // "a smaller maximum" the fixed 100 by 80 is cut to 60 by 50.
    const struct {
        const char* page;
        QSize minimum, maximum;
        QSizePolicy::Policy horizontal, vertical;
        QSize want;
    } cases[] = {
        {"shrinkable", {}, {}, QSizePolicy::Preferred, QSizePolicy::Preferred, {20, 10}},
        {"fixed", {}, {}, QSizePolicy::Fixed, QSizePolicy::Fixed, {100, 80}},
        {"fixed across, shrinkable down", {}, {}, QSizePolicy::Fixed, QSizePolicy::Preferred, {100, 10}},
        {"its own minimum", {50, 40}, {}, QSizePolicy::Fixed, QSizePolicy::Preferred, {50, 40}},
        {"ignored", {}, {}, QSizePolicy::Ignored, QSizePolicy::Ignored, {0, 0}},
        {"ignored across only", {}, {}, QSizePolicy::Ignored, QSizePolicy::Fixed, {0, 80}},
        {"ignored but with a minimum", {30, 25}, {}, QSizePolicy::Ignored, QSizePolicy::Ignored, {30, 25}},
        {"a smaller maximum", {}, {60, 50}, QSizePolicy::Fixed, QSizePolicy::Fixed, {60, 50}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.page);
        BToolBoxStackedWidget stack(nullptr);
        // The host must be declared before the layout. Locals are destroyed in reverse order, so
        // the layout is gone before its parent would try to delete it.
        QWidget host;
        BStackedLayout layout(&host);
        auto* page = new Page;
        auto* other = new Page;
        if (k.minimum.isValid())
            page->setMinimumSize(k.minimum);
        if (k.maximum.isValid())
            page->setMaximumSize(k.maximum);
        page->setSizePolicy(k.horizontal, k.vertical);
        stack.addWidget(page);
        // The same rule is checked in both classes, the stacked widget and the stacked layout,
        // each with a page of its own.
        layout.addWidget(other);
        if (k.minimum.isValid())
            other->setMinimumSize(k.minimum);
        if (k.maximum.isValid())
            other->setMaximumSize(k.maximum);
        other->setSizePolicy(k.horizontal, k.vertical);
        EXPECT_EQ(stack.minimumSize(), k.want);
        EXPECT_EQ(layout.minimumSize(), k.want);
    }
    BToolBoxStackedWidget empty(nullptr);
    EXPECT_EQ(empty.minimumSize(), QSize(-1, -1)) << "no page";
}

// ---- tool box ----

TEST_F(Kit, CollapsingFixesTheWidthAndOpeningRestoresIt)
{
    BToolBox box(true, nullptr, "left_box");
    box.addTab(QStringLiteral("A"), qMakePair(0, 0));
    std::unique_ptr<QLabel> stray(new QLabel(QStringLiteral("x")));
    // An unknown tab name gives -1 and the box does not take the widget, which is why the
    // unique_ptr still owns it. The accepted widget in the next call gets 0 and is handed over.
    EXPECT_EQ(box.addWidget(stray.get(), QStringLiteral("Nowhere"), 0, true, false), -1);
    EXPECT_EQ(stray->parent(), nullptr) << "a refused widget stays the caller's";
    EXPECT_EQ(box.addWidget(new QLabel(QStringLiteral("x")), QStringLiteral("A"), 0, true, false), 0);
    // A left-hand box needs its bar and 254 more; the right-hand one at the end of the test needs
    // 304 more.
    EXPECT_EQ(box.minimumWidth(), box.tabBar()->minimumWidth() + 254);
    box.resize(500, 400);
    box.show();
    QApplication::processEvents();
    // Read only after the events have run, when the layout has given the panels their real width.
    const int containerWidth = box.dWidgets()->width();
    QSignalSpy minimized(&box, &BToolBox::minimized);
    box.discloseAction(nullptr); // nothing stored: the first toggle collapses
    EXPECT_EQ(minimized.count(), 1);
    EXPECT_FALSE(box.isDisclosed());
    EXPECT_EQ(box.width(), box.tabBar()->width());
    // The new state is stored at once, so the next toggle finds "not visible" and opens the box
    // again, with the panels as wide as before.
    EXPECT_FALSE(globals->settings.value(box.settingsKey("isVisible")).toBool());
    box.discloseAction(nullptr);
    EXPECT_TRUE(box.isDisclosed());
    EXPECT_EQ(box.dWidgets()->width(), containerWidth);

    box.setFloating(true);
    box.discloseAction(nullptr);
    EXPECT_TRUE(box.isDisclosed()) << "a floating box keeps its state";
    BToolBox right(false, nullptr, "right_box");
    EXPECT_EQ(right.minimumWidth(), right.tabBar()->minimumWidth() + 304);
}

TEST_F(Kit, TheCurrentTabIsStoredAndRestoredByPageIndex)
{
    {
        BToolBox box(true, nullptr, "tabs_box");
        box.addTab(QStringLiteral("A"), qMakePair(5, 0));
        box.addTab(QStringLiteral("B"), qMakePair(7, 0));
        EXPECT_FALSE(globals->settings.contains(box.settingsKey("currentTab"))) << "adding tabs stores nothing";
        // Position 1 is the tab of page 7, and it is the page that gets stored.
        box.tabBar()->setCurrentIndex(1);
        EXPECT_EQ(globals->settings.value(box.settingsKey("currentTab")).toInt(), 7);
    }
    // Same name, so the same settings keys as the box that has just gone.
    BToolBox again(true, nullptr, "tabs_box");
    // Added the other way round: page 7 is now at position 0 and page 5 at position 1.
    again.addTab(QStringLiteral("B"), qMakePair(7, 0));
    again.addTab(QStringLiteral("A"), qMakePair(5, 0));
    again.tabBar()->setCurrentIndex(1);
    // Selecting position 1 stored page 5, so 7 has to be written afterwards. The show() below
    // reads it and moves the current tab from A to B.
    globals->settings.setValue(again.settingsKey("currentTab"), 7);
    again.show();
    EXPECT_EQ(again.tabBar()->pageIndexForCurrentTab(), 7) << "found by page index, not position";
}

TEST_F(Kit, HoverWithoutDelayOpensOnEnterAndClosesOnLeave)
{
    globals->allowHover = true;
    // With no delay the box reacts inside sendEvent(), so its state can be checked right after
    // each event without waiting.
    globals->hovertime = 0;
    BToolBox box(true, nullptr, "hover_box");
    box.addTab(QStringLiteral("A"), qMakePair(0, 0));
    box.show();
    box.undisclose();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    EXPECT_TRUE(box.isDisclosed());
    EXPECT_TRUE(box.hoverArmed());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&box, &leave);
    EXPECT_FALSE(box.isDisclosed());
}

// ---- frameless dialog ----

TEST_F(Kit, DefaultRectAndBorderLimits)
{
    // The default leaves 500 at each side and 215 above and below: 1920 - 1000 = 920 and 1080 -
    // 430 = 650.
    EXPECT_EQ(FramelessDialog::defaultRect(QSize(1920, 1080)), QRect(500, 215, 920, 650));
    using B = FrameBorder;
    const QRect w(100, 100, 950, 600);
    // A width that would fall too low is refused as a whole and not stopped at the limit: 950 - 60
    // = 890 leaves 950, while 950 - 40 = 910 is taken.
    EXPECT_EQ(B::resized(w, B::BorderRight, -60, 0).width(), 950);
    EXPECT_EQ(B::resized(w, B::BorderRight, -40, 0).width(), 910);
    // Width and height are judged separately, so a corner drag can change one and keep the other.
    const QRect corner = B::resized(QRect(0, 0, 1000, 400), B::BorderBottomRight, 30, -60);
    EXPECT_EQ(corner.width(), 1030);
    EXPECT_EQ(corner.height(), 400) << "only the height would fall to 340";
    // A top left drag moves that corner and keeps the opposite edges: 110 + 940 is still 1050, as
    // 100 + 950 was.
    EXPECT_EQ(B::resized(w, B::BorderTopLeft, 10, 10), QRect(110, 110, 940, 590));
    EXPECT_FALSE(DragableSystemMenu::topAllowed(-1, 1000));
    // The top may lie from 0 to 21 above the screen's height, so 979 of 1000 is the last allowed
    // value.
    EXPECT_TRUE(DragableSystemMenu::topAllowed(0, 1000));
    EXPECT_TRUE(DragableSystemMenu::topAllowed(979, 1000));
    EXPECT_FALSE(DragableSystemMenu::topAllowed(980, 1000));
}

// The base is set up first and torn down last, so the style is created and deleted while the
// base's globals are in place. The style is a plain pointer in globals: the fixture deletes it and
// clears the field.
struct Framed : Kit {
    void SetUp() override
    {
        Kit::SetUp();
        globals->userHome = sandboxPath(QStringLiteral("user"));
        globals->style = KestravonStyle::Style::makePlatformStyle();
    }
    void TearDown() override
    {
        delete globals->style;
        globals->style = nullptr;
        Kit::TearDown();
    }
};

// The frame's borders lie flush against its edges: its grid has no margin and no spacing.
TEST_F(Framed, TheBordersLieFlushAgainstTheFramesEdges)
{
    FramelessDialog frame;
    ASSERT_NE(frame.layout(), nullptr);
    // Read through the base QLayout, where spacing() of a grid is a single number only if both
    // directions agree.
    EXPECT_EQ(frame.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(frame.layout()->spacing(), 0);
}

TEST_F(Framed, FirstUseMaximisesAndAClosedMaximisedFrameStartsMaximised)
{
    auto* main = new DorrinMainWindow;
    {
        FramelessDialog frame;
        frame.addWidget(main);
        // Nothing is stored yet, so the frame starts maximised and offers the restore button only;
        // the default rectangle waits in preRect() for a later restore.
        EXPECT_TRUE(frame.isMaximizedFrame());
        EXPECT_FALSE(frame.restoreButton()->isHidden());
        EXPECT_TRUE(frame.maximizeButton()->isHidden());
        QScreen* screen = QGuiApplication::primaryScreen();
        EXPECT_EQ(frame.preRect(), FramelessDialog::defaultRect(screen->geometry().size()));
        // The main window's menu bar is hosted by the frame's layout.
        EXPECT_EQ(frame.layout()->menuBar(), main->menuBarWidget());
        frame.show();
        // The main window decides; with nothing running it closes.
        EXPECT_TRUE(frame.close());
    }
    // toBool() is also false for a missing key. Either way the next frame starts maximised, so a
    // false here must not be taken for "start restored".
    EXPECT_FALSE(globals->settings.value(QStringLiteral("FramelessWindow/Maximize")).toBool());
    auto* second = new DorrinMainWindow;
    FramelessDialog again;
    again.addWidget(second);
    EXPECT_TRUE(again.isMaximizedFrame());
    // The size grip is off while maximised and comes back with restoreWnd().
    EXPECT_FALSE(second->statusBar()->isSizeGripEnabled());
    again.restoreWnd();
    EXPECT_EQ(again.geometry(), again.preRect());
    EXPECT_TRUE(second->statusBar()->isSizeGripEnabled());
    EXPECT_TRUE(again.restoreButton()->isHidden());
    // Deleted by hand before the frame, which is a local and goes at the end of the test.
    delete second;
}

TEST_F(Framed, DefaultKeysTriggerTheirActionsInTheFrame)
{
    auto* main = new DorrinMainWindow;
    FramelessDialog frame;
    frame.addWidget(main);
    frame.show();
    QApplication::setActiveWindow(&frame);
    // Qt matches shortcuts only in the active window, and activation may arrive late, so the keys
    // must wait for it.
    ASSERT_TRUE(uidrain::waitActive(&frame));
    QSignalSpy exif(main->action(DorrinMainWindow::ACT_EXIF_VIEWER), &QAction::triggered);
    QSignalSpy history(main->action(DorrinMainWindow::ACT_HISTORY), &QAction::triggered);
    // The keys go to the frame and not to the main window; its actions have to answer all the
    // same.
    QTest::keyClick(&frame, Qt::Key_E);
    QTest::keyClick(&frame, Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(exif.count(), 1);
    EXPECT_EQ(history.count(), 1);
    EXPECT_TRUE(main->exifPanel()->isVisible());
    delete main;
}

namespace {
// A press at `from` and a move to `to` (both global), with `buttons` held during the move.
void drag(QWidget* w, const QPoint& from, const QPoint& to, Qt::MouseButtons buttons)
{
    // Press and move carry the same local point, so the distance of a drag lies in the global
    // points alone. No release is sent; the next call starts afresh with its own press.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(to), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Gives null when the frame has no border of that type, so callers check the result before
// dragging it.
FrameBorder* border(FramelessDialog& frame, FrameBorder::BorderType type)
{
    // FrameBorder has no meta-object of its own: findChildren<FrameBorder*> would take every
    // widget for one (the title strip too) and read its type from memory of another class.
    for (QWidget* w : frame.findChildren<QWidget*>())
        if (auto* b = dynamic_cast<FrameBorder*>(w); b && b->type() == type)
            return b;
    return nullptr;
}
} // namespace

// The title strip moves a restored frame by the drag and remembers where it went; a maximised or
// full-screen frame, or a move without a button held, stays put; a drag that would lift the top
// edge off the screen or push it to the screen's foot is undone.
TEST_F(Framed, DraggingTheTitleStripMovesOnlyARestoredFrameWithinTheScreen)
{
    FramelessDialog frame;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int available = screen->availableGeometry().height();
    ASSERT_GT(available, 200);
    const QRect start(40, 50, 950, 400);
    // restoreWnd() puts the frame at its remembered rectangle, so setting that first gives a known
    // start on any screen.
    frame.setPreRect(start);
    frame.restoreWnd();
    ASSERT_EQ(frame.geometry(), start);
    QWidget* strip = frame.titleStrip();

    drag(strip, QPoint(100, 60), QPoint(130, 80), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), start.translated(30, 20));
    EXPECT_EQ(frame.preRect(), start.translated(30, 20));

    // The top is now 50 + 20 = 70. The two refused drags below are built from it: up by 71 would
    // put the top at -1, and down by available - 90 would put it at available - 20.
    const QRect moved = frame.geometry();
    drag(strip, QPoint(100, 60), QPoint(150, 90), Qt::NoButton);
    EXPECT_EQ(frame.geometry(), moved) << "no button held";

    // Off the top (one above 0) and to within 20 of the foot: undone, the remembered place kept.
    drag(strip, QPoint(100, 100), QPoint(100, 100 - moved.top() - 1), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), moved);
    drag(strip, QPoint(100, 100), QPoint(100, 100 + available - 20 - moved.top()), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), moved);
    EXPECT_EQ(frame.preRect(), moved);
    // Exactly to the top and to one above the limit at the foot: allowed.
    drag(strip, QPoint(100, 100), QPoint(100, 100 - moved.top()), Qt::LeftButton);
    EXPECT_EQ(frame.geometry().top(), 0);
    // The frame is at top 0 now, so the distance of the drag is also the new top.
    drag(strip, QPoint(100, 100), QPoint(100, 100 + available - 21), Qt::LeftButton);
    EXPECT_EQ(frame.geometry().top(), available - 21);
    EXPECT_EQ(frame.preRect(), frame.geometry());

    frame.maxWnd(false);
    const QRect maximised = frame.geometry();
    // Down and to the right: a move the screen would allow.
    drag(strip, QPoint(100, 60), QPoint(130, 80), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), maximised) << "maximised";

    // Leaves the maximised state first, so that full screen alone is what holds the frame in the
    // check below.
    frame.restoreWnd();
    frame.setFullScreen();
    // The window system may switch to full screen some time after the call, so the test waits for
    // it before reading the geometry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isFullScreen(); }, 30000));
    ASSERT_FALSE(frame.isMaximizedFrame());
    const QRect full = frame.geometry();
    const QRect remembered = frame.preRect();
    drag(strip, QPoint(100, 60), QPoint(130, 80), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), full) << "full screen";
    EXPECT_EQ(frame.preRect(), remembered);
}

// A border resizes a restored frame (and the frame remembers the new rectangle), but not a
// maximised or full-screen one, nor without a button held.
TEST_F(Framed, ABorderResizesOnlyARestoredFrame)
{
    FramelessDialog frame;
    const QRect start(40, 50, 950, 400);
    frame.setPreRect(start);
    frame.restoreWnd();
    FrameBorder* right = border(frame, FrameBorder::BorderRight);
    FrameBorder* bottom = border(frame, FrameBorder::BorderBottom);
    ASSERT_TRUE(right && bottom);

    // The drag is 40 across and 30 down. The right border uses only the 40 (950 to 990), and the
    // bottom border after it only the 30 (400 to 430).
    drag(right, QPoint(500, 500), QPoint(540, 530), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), QRect(40, 50, 990, 400)) << "a side border changes the width only";
    EXPECT_EQ(frame.preRect(), frame.geometry());
    drag(bottom, QPoint(500, 500), QPoint(540, 530), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), QRect(40, 50, 990, 430));
    drag(bottom, QPoint(500, 500), QPoint(500, 560), Qt::NoButton);
    EXPECT_EQ(frame.geometry(), QRect(40, 50, 990, 430)) << "no button held";

    frame.maxWnd(false);
    const QRect maximised = frame.geometry();
    drag(right, QPoint(500, 500), QPoint(450, 500), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), maximised) << "maximised";
    // While maximised, the frame keeps the restored rectangle for the way back.
    EXPECT_EQ(frame.preRect(), QRect(40, 50, 990, 430));

    frame.restoreWnd();
    frame.setFullScreen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isFullScreen(); }, 30000));
    const QRect full = frame.geometry();
    drag(bottom, QPoint(500, 500), QPoint(500, 450), Qt::LeftButton);
    EXPECT_EQ(frame.geometry(), full) << "full screen";
}

// A double click on the title strip maximises a restored frame and restores a maximised one to
// the rectangle it had.
TEST_F(Framed, ADoubleClickOnTheTitleStripTogglesMaximised)
{
    FramelessDialog frame;
    const QRect start(40, 50, 950, 400);
    frame.setPreRect(start);
    frame.restoreWnd();
    // sendEvent() does not take ownership, so this one event can be sent twice, once for each
    // direction.
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(41, 51), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(frame.titleStrip(), &twice);
    EXPECT_TRUE(frame.isMaximizedFrame());
    // Maximised means the available area, without the room a task bar or panel takes.
    EXPECT_EQ(frame.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    QApplication::sendEvent(frame.titleStrip(), &twice);
    EXPECT_FALSE(frame.isMaximizedFrame());
    EXPECT_EQ(frame.geometry(), start);
}

TEST_F(Kit, PinButtonsThroughTheToolBoxKeepThePinningOrder)
{
    BToolBox box(true, nullptr, "pin_box");
    box.addTab(QStringLiteral("A"), qMakePair(0, 0));
    box.addTab(QStringLiteral("B"), qMakePair(1, 0));
    DWidget* first = panel("first", 0);
    DWidget* other = panel("other", 1);
    DWidget* third = panel("third", 0);
    box.addDWidget(first, QStringLiteral("A"), 0, false);
    box.addDWidget(other, QStringLiteral("A"), 1, false);
    box.addDWidget(third, QStringLiteral("B"), 0, false);
    box.show();
    // Pinning starts at the panel itself; the box has to pass it on to the container and the tab
    // bar.
    first->setPinned(true);
    third->setPinned(true);
    // The two come from different pages and both have position 0, so only the order of pinning can
    // set "first" above "third".
    EXPECT_EQ(names(box.dWidgets()->pinPanel()->dWidgets(true)), (QStringList{"first", "third"}));
    EXPECT_FALSE(box.hasTab(QStringLiteral("B"))) << "its only panel is pinned";
    EXPECT_FALSE(box.tabBar()->pinnedLabel()->isHidden());
    // Stored at once under the key that restorePinned() reads.
    EXPECT_EQ(globals->settings.value(first->settingsKey() + QStringLiteral("/PinnedOrder")).toInt(), 1);
    third->setPinned(false);
    EXPECT_TRUE(box.hasTab(QStringLiteral("B")));
}

} // namespace

// Tests register themselves before main() starts, so the one below this line runs too.
LMV_XDG_SANDBOX_MAIN

namespace {

// The current page's stack fills the tab frame across and grows with the container.
TEST_F(Kit, TheTabStackFillsTheTabFrameAcrossAtEveryWidth)
{
    for (const int width : {300, 420}) {
        SCOPED_TRACE(width);
        BToolBoxContainer c(nullptr, false);
        c.addTab(QStringLiteral("Basic"), qMakePair(4, 0));
        c.addDWidget(panel("one", 1), 4, 1);
        // The argument is the position in the stack, 0 for the first page added, and not its page
        // index 4.
        c.setCurrentPage(0);
        c.resize(width, 600);
        c.show();
        QApplication::processEvents();
        QFrame* frame = c.tabFrame();
        ASSERT_TRUE(frame->isVisible());
        const QRect stack(c.tabStack()->mapTo(frame, QPoint(0, 0)), c.tabStack()->size());
        // Up to 4 are left for the frame's own borders.
        EXPECT_GE(stack.width(), frame->width() - 4) << "the stack spans the frame";
        EXPECT_TRUE(frame->rect().contains(stack));
        // Ties the frame to the container: wider than 270 at width 300 and wider than 390 at 420,
        // so a frame of fixed width would fail the second pass.
        EXPECT_GT(frame->width(), width - 30);
    }
}

} // namespace
