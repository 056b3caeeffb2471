// The tool bars and bars without a catalogue: the thumbnail size bar, the click-white button, the
// library filter bar's records and icons, the top tool bar's sort and filter controls, and the
// image tool bar's cursor modes with their stack, commands, signals and stored mode.
#include "UI/Toolbars/ButtonWidget.h"
#include "UI/Panels/CColorWell.h"
#include "UI/Panels/CFloatingTool.h"
#include "Commands/Commander.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Toolbars/FilterWidget.h"
#include "Browser/SortFields.h"
#include "UI/Toolbars/ThumbZoomBar.h"
#include "UI/Toolbars/TopToolBar.h"
#include "ToolbarFixture.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace toolbarfixture;

namespace {

// Base of the tests that need no catalogue: a fresh Globals, emptied settings, an empty undo stack
// and the fixture's windows for each test.
struct Toolbars : ::testing::Test {
    void SetUp() override
    {
        // Globals comes first because everything after it reads or writes through the globals
        // pointer, including build(), which stores the main window there.
        owned.reset(new Globals);
        globals = owned.get();
        globals->systemHome = supportFiles();
        globals->settings.clear();
        Commander::instance()->clear();
        actions.build();
    }
    // Undo steps are dropped while the windows and Globals they may refer to still exist. The
    // globals pointer is then nulled before its object is deleted, so it does not dangle in
    // between.
    void TearDown() override
    {
        Commander::instance()->clear();
        actions.tearDown();
        globals->settings.clear();
        globals = nullptr;
        owned.reset();
    }
    int storedMode()
    {
        // The group has to be closed again, or later keys used on the same settings object would
        // be looked up under LastRun. The default -99 is no cursor mode, so a missing entry cannot
        // pass for a stored one.
        globals->settings.beginGroup(QStringLiteral("LastRun"));
        const int v = globals->settings.value(QStringLiteral("CursorMode"), -99).toInt();
        globals->settings.endGroup();
        return v;
    }
    QAction* act(int id) { return actions.window->action(id); }

    std::unique_ptr<Globals> owned;
    MainWindowActions actions;
};

// ---- thumbnail size bar and click-white button ----

TEST_F(Toolbars, ThumbZoomBarSliderSizesRangeAndIconsByOrientation)
{
    ThumbZoomBar bar;
    EXPECT_EQ(bar.parent(), nullptr);
    EXPECT_EQ(bar.objectName(), "ThumbZoomBar");
    EXPECT_EQ(bar.windowTitle(), "Thumb Zoom Toolbar");
    EXPECT_EQ(bar.slider()->width(), 55);
    EXPECT_EQ(bar.slider()->minimum(), 106);
    EXPECT_EQ(bar.slider()->maximum(), 300);
    EXPECT_EQ(bar.slider()->pageStep(), 32);
    EXPECT_EQ(bar.slider()->toolTip(), "Thumbnail Size");
    // Values outside 106 to 300 are clamped by the slider: 20 becomes 106 and 400 becomes 300.
    bar.slider()->setValue(20);
    EXPECT_EQ(bar.slider()->value(), 106);
    bar.slider()->setValue(400);
    EXPECT_EQ(bar.slider()->value(), 300);

    const QImage small = QPixmap(supportFiles() + "/images/thumb-small.svg").toImage();
    const QImage large = QPixmap(supportFiles() + "/images/thumb.svg").toImage();
    // If the pictures failed to load or looked alike, the comparisons below could not tell the two
    // icons apart.
    ASSERT_FALSE(small.isNull());
    ASSERT_NE(small, large);
    bar.setOrientation(Qt::Horizontal);
    EXPECT_EQ(bar.slider()->width(), 48);
    EXPECT_EQ(bar.slider()->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar.firstIcon()->pixmap(Qt::ReturnByValue).toImage(), small);
    EXPECT_EQ(bar.secondIcon()->pixmap(Qt::ReturnByValue).toImage(), large);
    // A vertical QSlider has its maximum at the top, so the two icons change places: the first
    // one, above the slider, must now be the large picture.
    bar.setOrientation(Qt::Vertical);
    EXPECT_EQ(bar.slider()->height(), 55);
    EXPECT_EQ(bar.orientation(), Qt::Vertical);
    EXPECT_EQ(bar.firstIcon()->pixmap(Qt::ReturnByValue).toImage(), large) << "the large icon at the slider's top";
    EXPECT_EQ(bar.secondIcon()->pixmap(Qt::ReturnByValue).toImage(), small);
}

TEST_F(Toolbars, ThumbZoomBarIconsAreFourteenHighWithTheSmallInterface)
{
    // The flag is set before the bar is constructed. Both orientations are tried because turning
    // the bar reassigns its icons, and the reduced height has to survive that.
    globals->smallUI = true;
    ThumbZoomBar bar;
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        bar.setOrientation(o);
        EXPECT_EQ(bar.firstIcon()->pixmap(Qt::ReturnByValue).height(), 14);
        EXPECT_EQ(bar.secondIcon()->pixmap(Qt::ReturnByValue).height(), 14);
    }
}

// Overrides the virtual hook that ButtonWidget calls on a click, so the test can count the calls.
struct CountingButton : ButtonWidget {
    using ButtonWidget::ButtonWidget;
    void buttonClickWhite() override { ++clicks; }
    int clicks = 0;
};

TEST_F(Toolbars, ButtonWidgetShowsTheClickWhiteIconAndReportsClicks)
{
    CountingButton button(nullptr, "white", Qt::Window);
    EXPECT_EQ(button.objectName(), "white");
    ASSERT_FALSE(button.icon().isNull());
    EXPECT_EQ(button.icon().availableSizes().value(0), QSize(22, 22));
    button.click();
    button.click();
    EXPECT_EQ(button.clicks, 2);
}

// ---- library filter bar ----

TEST_F(Toolbars, FilterBarRecordsFollowTheConditionsTable)
{
    // One row of settings for the filter bar and the mask they must produce. In ratingMode 0 is
    // equals, 1 at most and 2 at least; in labelMode and flagMode 0 is equals and 1 is not. labels
    // and flags list the buttons to click.
    struct Case {
        const char* name;
        bool rating, label, flag;
        int ratingMode, stars;
        int labelMode;
        QList<int> labels;
        int flagMode;
        QList<int> flags;
        unsigned int mask;
    };
    // Rating n is bit 0x02 << n, label n is 0x80 << n and flag n is 0x2000 << n. A condition that
    // is off leaves its part full: 0x7F, 0x1F80 or 0xE000. So "at least 2" gives 0x08 + 0x10 +
    // 0x20 + 0x40 = 0x78, and "label not red or blue" takes 0x100 and 0x800 out of 0x1F80. With
    // equals and no label toggled, the label part is zero.
    const Case cases[] = {
        {"nothing on", false, false, false, 2, 3, 0, {1}, 0, {1}, 0xFFFFu},
        {"at least 0 stars", true, false, false, 2, 0, 0, {}, 0, {}, 0x7Eu | 0x1F80u | 0xE000u},
        {"equals 3", true, false, false, 0, 3, 0, {}, 0, {}, 0x10u | 0x1F80u | 0xE000u},
        {"at most 0", true, false, false, 1, 0, 0, {}, 0, {}, 0x02u | 0x1F80u | 0xE000u},
        {"at most 5", true, false, false, 1, 5, 0, {}, 0, {}, 0x7Eu | 0x1F80u | 0xE000u},
        {"at least 2", true, false, false, 2, 2, 0, {}, 0, {}, 0x78u | 0x1F80u | 0xE000u},
        {"label equals none toggled", false, true, false, 2, 0, 0, {}, 0, {}, 0x7Fu | 0xE000u},
        {"label not all toggled", false, true, false, 2, 0, 1, {0, 1, 2, 3, 4, 5}, 0, {}, 0x7Fu | 0xE000u},
        {"label not red or blue", false, true, false, 2, 0, 1, {1, 4}, 0, {},
         0x7Fu | 0x80u | 0x200u | 0x400u | 0x1000u | 0xE000u},
        {"label equals green", false, true, false, 2, 0, 0, {3}, 0, {}, 0x7Fu | 0x400u | 0xE000u},
        {"flag equals pick", false, false, true, 2, 0, 0, {}, 0, {1}, 0x7Fu | 0x1F80u | 0x4000u},
        {"flag not reject", false, false, true, 2, 0, 0, {}, 1, {2}, 0x7Fu | 0x1F80u | 0x2000u | 0x4000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilterWidget w;
        QSignalSpy spy(&w, &FilterWidget::customFilterChanged);
        // The combo boxes are set before the buttons are clicked; the records sent meanwhile are
        // thrown away by the clear() further down.
        w.ratingCombo->setCurrentIndex(c.ratingMode);
        w.labelCombo->setCurrentIndex(c.labelMode);
        w.pickCombo->setCurrentIndex(c.flagMode);
        w.findChild<QToolButton*>(QStringLiteral("stars%1").arg(c.stars))->click();
        for (int l : c.labels)
            w.findChild<QToolButton*>(QStringLiteral("label%1").arg(l))->click();
        for (int f : c.flags)
            w.findChild<QToolButton*>(QStringLiteral("tag%1").arg(f))->click();
        // Clicking a star, label or flag button switches its condition on, so the three boxes are
        // set after the clicks. That is how "nothing on" can have buttons chosen and still yield
        // the full mask 0xFFFF.
        w.ratingOn->setChecked(c.rating);
        w.labelOn->setChecked(c.label);
        w.pick->setChecked(c.flag);
        // Clearing the spy here ties the single expected record to the generateFilter() call and
        // not to the clicks before it.
        spy.clear();
        w.generateFilter();
        ASSERT_EQ(spy.count(), 1);
        const FilterSpec spec = spy.at(0).at(0).value<FilterSpec>();
        EXPECT_EQ(spec.mask, c.mask) << std::hex << spec.mask;
        EXPECT_FALSE(spec.matchAny);
    }
}

TEST_F(Toolbars, FilterBarButtonsCheckTheirConditionAndToggleIcons)
{
    FilterWidget w;
    EXPECT_EQ(w.objectName(), "FilterWidget");
    EXPECT_FALSE(w.selectionOn->isChecked()) << "the stored default replaces the form's";
    EXPECT_EQ(w.ratingCombo->currentIndex(), 2);
    QSignalSpy spy(&w, &FilterWidget::customFilterChanged);
    // Buttons are found by object name, and findChild returns null for an unknown one, so renaming
    // a button in the form breaks these lookups. The icon is read from the button's default
    // action.
    auto button = [&](const QString& name) { return w.findChild<QToolButton*>(name); };
    auto icon = [&](const QString& name) { return button(name)->defaultAction()->icon(); };

    EXPECT_TRUE(shows(icon("stars0"), "/images/action-star0-on.svg"));
    EXPECT_TRUE(shows(icon("stars1"), "/images/star_off.svg"));
    // A star while the rating is off checks it: the box's record, then the click's.
    button("stars3")->click();
    EXPECT_TRUE(w.ratingOn->isChecked());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(w.rating(), 3);
    // With rating 3 the stars 1 to 3 are lit and 4 and 5 are dark, while the zero button keeps its
    // lit icon.
    for (int i = 0; i <= 5; ++i)
        EXPECT_TRUE(shows(icon(QStringLiteral("stars%1").arg(i)),
                          i == 0 ? "/images/action-star0-on.svg" : i <= 3 ? "/images/star_on.svg" : "/images/star_off.svg"))
            << i;
    spy.clear();
    button("stars0")->click();
    EXPECT_EQ(spy.count(), 1) << "the box is already on";
    EXPECT_TRUE(shows(icon("stars0"), "/images/action-star0-on.svg")) << "on for every rating";
    EXPECT_TRUE(shows(icon("stars1"), "/images/star_off.svg"));

    // Each button starts off and must switch on its own condition box. label0 and tag0 come second
    // in their pairs, so their box is already on when they are clicked.
    const struct {
        const char* button;
        const char* off;
        const char* on;
        QCheckBox* box;
    } toggles[] = {{"label1", "/images/filter-red.svg", "/images/filter-red-on.svg", w.labelOn},
                   {"label0", "/images/filter-nolabel.svg", "/images/filter-nolabel-on.svg", w.labelOn},
                   {"tag2", "/images/action-reject-off.svg", "/images/action-reject-on.svg", w.pick},
                   {"tag0", "/images/action-pick-clear-off.svg", "/images/action-pick-clear.svg", w.pick}};
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.button);
        EXPECT_TRUE(shows(icon(t.button), t.off));
        spy.clear();
        button(t.button)->click();
        EXPECT_TRUE(t.box->isChecked());
        EXPECT_TRUE(shows(icon(t.button), t.on));
        button(t.button)->click();
        EXPECT_TRUE(shows(icon(t.button), t.off)) << "a second click returns it to off";
        // A lower bound is used because the first click of a pair also turns the condition box on,
        // and that change may send a record of its own.
        EXPECT_GE(spy.count(), 2) << "each click sends a record";
    }

    spy.clear();
    // Unchecking allOn switches from requiring all the conditions to accepting any one of them,
    // which the record carries as matchAny.
    w.allOn->setChecked(false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).value<FilterSpec>().matchAny);
}

TEST_F(Toolbars, FilterBarSelectionChoiceIsStoredAndRestored)
{
    {
        // The inner scope destroys the first widget before the next one is made, so the restored
        // choice can come only from the settings.
        FilterWidget w;
        QSignalSpy spy(&w, &FilterWidget::customFilterChanged);
        w.selectionOn->setChecked(true);
        EXPECT_TRUE(globals->settings.value("/Dialogs/Filter/selectionOn").toBool());
        ASSERT_EQ(spy.count(), 1);
        EXPECT_TRUE(spy.at(0).at(0).value<FilterSpec>().includeSelected);
    }
    FilterWidget again;
    EXPECT_TRUE(again.selectionOn->isChecked());
    // The opposite value is stored as well: a third widget must start unchecked, which shows that
    // the stored choice is replaced and not merely added once.
    again.selectionOn->setChecked(false);
    FilterWidget third;
    EXPECT_FALSE(third.selectionOn->isChecked());
}

// ---- top tool bar: sorting and filtering ----

TEST_F(Toolbars, FilterButtonTipsAndIconsByFilter)
{
    TopToolBar bar(actions.window.get());
    QSignalSpy sent(&bar, &TopToolBar::setFilterSpec);
    // A mask of 0 and one whose low 16 bits are all set both count as no filter; the extra bit
    // 0x10000 does not change that. Otherwise a field that is only partly set is named, joined
    // with "or" when any is true and with "and" when it is false. 0x38 | 0x480 | 0xE000 has a
    // partial rating and label but a full flag part, hence "Rating or Label".
    const struct {
        unsigned int mask;
        bool any;
        const char* tip;
        const char* icon;
    } cases[] = {
        {0u, false, "Show Filter Tool", "/images/filter.svg"},
        {0xFFFFu, true, "Show Filter Tool", "/images/filter.svg"},
        {0x38u | 0x480u | 0xE000u, true, "Filtering by Rating or Label", "/images/filter-on.svg"},
        {0x38u | 0x480u | 0xE000u, false, "Filtering by Rating and Label", "/images/filter-on.svg"},
        {0x7Eu | 0x1F80u | 0xE000u, false, "Filtering by ", "/images/filter-on.svg"},
        {0x7Fu | 0x1F80u | 0x6000u, true, "Filtering by Tag", "/images/filter-on.svg"},
        {0x7Fu | 0x1F80u | 0xE000u | 0x10000u, true, "Show Filter Tool", "/images/filter.svg"},
        {0x04u | 0x100u | 0x2000u, false, "Filtering by Rating and Label and Tag", "/images/filter-on.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        FilterSpec spec;
        spec.mask = c.mask;
        spec.matchAny = c.any;
        bar.customFilterChanged(spec);
        EXPECT_EQ(bar.filterButton()->toolTip(), c.tip);
        EXPECT_EQ(TopToolBar::iconNameOf(bar.filterButton()), c.icon);
        EXPECT_TRUE(shows(bar.filterButton()->icon(), c.icon));
        // takeLast() needs a non-empty list, so the check stops the test first. Taking the newest
        // signal out also keeps one case's record from being read by the next.
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_EQ(sent.takeLast().at(0).value<FilterSpec>(), spec) << "passed on unchanged";
    }
}

TEST_F(Toolbars, SortFieldsOrderAndTheStoredDescendingOrder)
{
    // The stored values are written before the bar exists because its constructor reads them.
    globals->settings.setValue("/LastRun/SortMode", 3);
    globals->settings.setValue("/LastRun/SortDescending", true);
    TopToolBar bar(actions.window.get());
    const QStringList names = {"Name", "Date", "Rating", "Label", "Flag", "Custom", "Focal Length", "Shutter Speed",
                               "F-Number", "ISO", "Flash", "Metering Mode", "White Balance Mode"};
    ASSERT_EQ(bar.sortBox()->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(bar.sortBox()->itemText(i), names[i]);
        // An entry's data equals its position, so the stored sort mode can be used as a box index
        // directly.
        EXPECT_EQ(bar.sortBox()->itemData(i).toInt(), i);
    }
    EXPECT_EQ(bar.sortBox()->currentIndex(), 3);
    EXPECT_TRUE(bar.sortOrderButton()->isChecked());
    EXPECT_EQ(TopToolBar::iconNameOf(bar.sortOrderButton()), "/images/SortOut.svg");

    QSignalSpy order(&bar, &TopToolBar::setOrder);
    QSignalSpy sort(&bar, &TopToolBar::setSort1);
    QSignalSpy filter(&bar, &TopToolBar::setFilterSpec);
    // pushAll() sends the current order, sort field and filter once each, so a receiver connected
    // after construction can be brought up to date. The spies are made after the bar and therefore
    // count these signals alone.
    bar.pushAll();
    ASSERT_EQ(order.count(), 1);
    EXPECT_EQ(order.at(0).at(0).value<ThumbFilter::SortOrder>(), ThumbFilter::Descending);
    EXPECT_EQ(TopToolBar::iconNameOf(bar.sortOrderButton()), "/images/SortIn.svg") << "later changes swap the icons";
    ASSERT_EQ(sort.count(), 1);
    EXPECT_EQ(sort.at(0).at(0).toInt(), 3);
    ASSERT_EQ(filter.count(), 1);
    EXPECT_EQ(filter.at(0).at(0).value<FilterSpec>().mask, 0xFFFFu);

    // The click turns the stored descending order into ascending, and setting, signal and icon
    // must all follow.
    bar.sortOrderButton()->click();
    EXPECT_FALSE(globals->settings.value("/LastRun/SortDescending").toBool());
    EXPECT_EQ(order.last().at(0).value<ThumbFilter::SortOrder>(), ThumbFilter::Ascending);
    EXPECT_EQ(TopToolBar::iconNameOf(bar.sortOrderButton()), "/images/SortOut.svg");

    // QComboBox emits activated for a choice made by the user and not for a change of index from
    // code. The count of 0 below shows that setSortCombo() stores and announces the field itself,
    // without passing for a user's choice.
    QSignalSpy activated(bar.sortBox(), QOverload<int>::of(&QComboBox::activated));
    bar.setSortCombo(5);
    EXPECT_EQ(bar.sortBox()->currentIndex(), 5);
    EXPECT_EQ(globals->settings.value("/LastRun/SortMode").toInt(), 5);
    EXPECT_EQ(sort.last().at(0).toInt(), 5);
    EXPECT_EQ(activated.count(), 0);
    // Called directly, sortChanged() also has to store the index and send it on.
    bar.sortChanged(6);
    EXPECT_EQ(globals->settings.value("/LastRun/SortMode").toInt(), 6);
    EXPECT_EQ(sort.last().at(0).toInt(), 6);
}

TEST_F(Toolbars, AStoredSortOutsideTheListFallsBackToTheFirstField)
{
    // The box has 13 fields, 0 to 12, so 99 is out of range. QComboBox would answer such an index
    // with -1, no selection; the bar has to choose 0 instead and write that back to the settings
    // already in its constructor.
    globals->settings.setValue("/LastRun/SortMode", 99);
    TopToolBar bar(actions.window.get());
    EXPECT_EQ(bar.sortBox()->currentIndex(), 0);
    EXPECT_EQ(globals->settings.value("/LastRun/SortMode").toInt(), 0);
    QSignalSpy sort(&bar, &TopToolBar::setSort1);
    bar.pushAll();
    ASSERT_EQ(sort.count(), 1);
    EXPECT_EQ(sort.at(0).at(0).toInt(), 0);
    EXPECT_EQ(globals->settings.value("/LastRun/SortMode").toInt(), 0) << "never -1";
    // A negative index given later takes the same way back to the first field.
    bar.setSortCombo(-4);
    EXPECT_EQ(bar.sortBox()->currentIndex(), 0);
    EXPECT_EQ(sort.last().at(0).toInt(), 0);
}

TEST_F(Toolbars, FilterPanelActionAndToolKeepTheButtonInStep)
{
    TopToolBar bar(actions.window.get());
    EXPECT_EQ(bar.filterTool()->placement(), 1);
    EXPECT_EQ(bar.filterTool()->floatingTarget(), bar.filterButton());
    EXPECT_EQ(bar.filterTool()->palette().color(QPalette::Inactive, QPalette::Window), QColor("#272727"));
    // The action toggles the tool: the first trigger opens it and checks the button, the second
    // closes it and unchecks the button.
    act(DorrinMainWindow::ACT_FILTER_PANEL)->trigger();
    EXPECT_TRUE(bar.filterTool()->isVisible());
    EXPECT_TRUE(bar.filterButton()->isChecked());
    act(DorrinMainWindow::ACT_FILTER_PANEL)->trigger();
    EXPECT_FALSE(bar.filterTool()->isVisible());
    EXPECT_FALSE(bar.filterButton()->isChecked());
    bar.filterButton()->click();
    EXPECT_TRUE(bar.filterTool()->isVisible());
    // This is the handler for the tool being closed by itself; without it the button would stay
    // checked after the panel is gone.
    bar.sortFilterToolClosed();
    EXPECT_FALSE(bar.filterButton()->isChecked());
}

// ---- top tool bar: construction ----

TEST_F(Toolbars, TopToolBarGivesTheMainWindowsActionsCodesTipsAndIcons)
{
    TopToolBar bar(actions.window.get());
    EXPECT_EQ(bar.objectName(), "TopToolBar");
    EXPECT_STREQ(bar.metaObject()->className(), "TopToolBar");
    EXPECT_TRUE(bar.inherits("HotnessToolBar"));
    // AssetRequestor is a further base class, whose part of the object may lie at another address
    // than the bar's start. The cast by name must return that adjusted address, as static_cast
    // does.
    EXPECT_EQ(bar.qt_metacast("AssetRequestor"), static_cast<AssetRequestor*>(&bar));
    EXPECT_EQ(bar.windowTitle(), "Top Toolbar");
    EXPECT_FALSE(bar.isMovable());
    EXPECT_EQ(bar.iconSize(), QSize(24, 24));
    // Bar actions and their menu twins carry the same code in their data: stars use 0 to 5, labels
    // 6 to 11, rotation 12 and 13, flags 14 to 16. Ids need not follow the code order: 32 clears
    // the flag with code 14 while 31 picks with 15. A null icon means that the picture is not
    // checked for that row.
    const struct {
        int id;
        int code;
        const char* tip;
        const char* icon;
    } table[] = {
        {13, 0, "Rate 0 star(s)", "/images/action-star0-on.svg"},
        {16, 3, "Rate 3 star(s)", "/images/star_on.svg"},
        {19, 0, "Rate 0 star(s)", "/images/action-star0-on.svg"},
        {23, 4, "Rate 4 star(s)", "/images/star_on-menu.svg"},
        {25, 6, "Label: None", "/images/action-nolabelOn.svg"},
        {26, 7, "Label: Red", "/images/action-redOn.svg"},
        {30, 11, "Label: Purple", "/images/action-purpleOn.svg"},
        {37, 6, "Label: None", nullptr},
        {41, 10, "Label: Blue", nullptr},
        {31, 15, "Flag as Pick", "/images/action-pick-on.svg"},
        {33, 16, "Flag as Reject", "/images/action-reject-on.svg"},
        {32, 14, "Clear Flag", "/images/action-pick-clear.svg"},
        {34, 15, "Flag as Pick", "/images/flag-menu.svg"},
        {36, 16, "Flag as Reject", "/images/unflag-menu.svg"},
        {35, 14, "Clear Flag", "/images/flag-none-menu.svg"},
        {123, 12, "Rotate Counter Clockwise", "/images/RotateCCW.svg"},
        {124, 13, "Rotate Clockwise", "/images/RotateCW.svg"},
        {125, 12, "Rotate Counter Clockwise", "/images/RotateCCW-menu.svg"},
        {126, 13, "Rotate Clockwise", "/images/RotateCW-menu.svg"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.id);
        QAction* a = act(t.id);
        EXPECT_EQ(a->data().toInt(), t.code);
        EXPECT_EQ(a->toolTip(), t.tip);
        if (t.icon) {
            EXPECT_EQ(TopToolBar::iconNameOf(a), t.icon);
            EXPECT_TRUE(shows(a->icon(), t.icon));
        }
    }
    // The fixture registers these actions as not checkable, so it is the bar's constructor that
    // has to make them so.
    for (int id : {58, 60, 62})
        EXPECT_TRUE(act(id)->isCheckable());
    EXPECT_TRUE(shows(act(DorrinMainWindow::ACT_SLIDESHOW)->icon(), "/images/slideshow.svg"));
    EXPECT_TRUE(shows(act(DorrinMainWindow::ACT_SLIDESHOW_MENU)->icon(), "/images/slideshow-menu.svg"));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bar.ratingButton(i)->size(), QSize(20, 20));
        EXPECT_EQ(bar.colorWell(i)->color(), TopToolBar::labelColor(i));
        EXPECT_TRUE(bar.colorWell(i)->isCheckable());
    }
    EXPECT_EQ(TopToolBar::labelColor(5), QColor(Qt::magenta));
    QAction* menu = bar.labelMenu()->menuAction();
    // The label menu starts with code 6, that of no label. It is disabled and hidden because the
    // colour wells take its place while there is room.
    EXPECT_EQ(menu->data().toInt(), 6);
    EXPECT_FALSE(menu->isEnabled());
    EXPECT_FALSE(menu->isVisible()) << "the wells show first";
    EXPECT_EQ(menu->toolTip(), "Color Label");
    EXPECT_EQ(bar.colorWells()->objectName(), "colorsWidget");
    EXPECT_EQ(bar.layersButton()->objectName(), "Layers");
    EXPECT_EQ(bar.layersButton()->toolTip(), "Open Layer Manager");
    EXPECT_EQ(bar.layerBox()->count(), 1);
    EXPECT_EQ(bar.layerBox()->itemText(0), "Main Layer");
    EXPECT_EQ(bar.layerBox()->minimumWidth(), 88);
    EXPECT_EQ(bar.layerBox()->height(), 24);
    EXPECT_EQ(bar.layersTool()->placement(), 0);
    EXPECT_EQ(bar.layersTool()->floatingTarget(), bar.layersButton());
    bar.layersButton()->click();
    EXPECT_TRUE(bar.layersTool()->isVisible());
    // The handler for the closed layer manager has to release the button, just as the filter
    // tool's handler does for its own.
    bar.regionToolClosed();
    EXPECT_FALSE(bar.layersButton()->isChecked());
}

TEST_F(Toolbars, TopToolBarIsSmallerWithTheSmallInterface)
{
    // The small interface is read while the bar is being constructed, so it is switched on first;
    // icons then shrink from 24 to 18 pixels.
    globals->smallUI = true;
    TopToolBar bar(actions.window.get());
    EXPECT_EQ(bar.iconSize(), QSize(18, 18));
    EXPECT_EQ(bar.height(), 20);
    EXPECT_EQ(bar.layerBox()->height(), 18);
    EXPECT_EQ(bar.sortBox()->height(), 18);
}

// The bar's own rule, reached without the layout moving the spacer again.
struct ResizeProbe : TopToolBar {
    using TopToolBar::resizeEvent;
};

// Swapping the wide wells for the narrower menu gives the freed width to the spacer. If the same
// limit applied both ways, the bar could flip back at once, so returning to the wells needs the
// limit plus that width difference.
TEST_F(Toolbars, NarrowTopToolBarSwapsWellsForTheLabelMenuWithHysteresis)
{
    TopToolBar bar(actions.window.get());
    QAction* menu = bar.labelMenu()->menuAction();
    bar.resize(1000, 40); // 1.5 % of it: 15
    const int gap = std::abs(bar.colorWells()->width() - bar.widgetForAction(menu)->width());
    // Order matters, as each step starts from the state the last one left. The wells stay at 15
    // and give way at 14. At 15 + gap the menu still stays, at 16 + gap the wells return, and at
    // 15 they stay again because the way down has the lower limit.
    const struct {
        int spacer;
        bool wells;
    } steps[] = {{15, true}, {14, false}, {15 + gap, false}, {16 + gap, true}, {15, true}, {0, false}};
    for (const auto& step : steps) {
        // The spacer is sized by hand and the event carries equal old and new sizes, so the
        // spacer's width is what differs between the steps.
        bar.ratingSpacer()->resize(step.spacer, 20);
        QResizeEvent e(bar.size(), bar.size());
        static_cast<ResizeProbe&>(bar).resizeEvent(&e);
        EXPECT_EQ(bar.colorWellsAction()->isVisible(), step.wells) << step.spacer;
        EXPECT_EQ(menu->isVisible(), !step.wells) << step.spacer;
    }
}

// ---- image tool bar ----

struct CursorModes : Toolbars {
    // The image tool bar reaches the layer manager through the top tool bar, so one must be
    // registered in the window before the cursor modes are tried.
    void SetUp() override
    {
        Toolbars::SetUp();
        top.reset(new TopToolBar(actions.window.get()));
        actions.window->topToolBar = top.get();
    }
    // Taken down in reverse order: the image tool bar first, then the window's pointer to the top
    // tool bar before that bar is deleted, and the windows last.
    void TearDown() override
    {
        bar.reset();
        actions.window->topToolBar = nullptr;
        top.reset();
        Toolbars::TearDown();
    }
    // reset() deletes a previous bar after the new one has been constructed. A test that needs the
    // old bar gone first has to call bar.reset() itself.
    DorrinToolBar& make()
    {
        bar.reset(new DorrinToolBar(nullptr));
        return *bar;
    }
    // The first show puts the bar into pan mode, and processEvents() lets what the show queued
    // run. Tests that start here therefore begin in pan with one entry on the mode stack.
    DorrinToolBar& shown()
    {
        make().show();
        QApplication::processEvents();
        return *bar;
    }
    std::unique_ptr<TopToolBar> top;
    std::unique_ptr<DorrinToolBar> bar;
};

TEST_F(CursorModes, EveryModeHasItsFifteenCharacterLabel)
{
    // The labels are padded to one length so that they line up in text output. 11 and 99 lie in
    // the gap between the tools and the colour droppers and must give the Unknown text, while -1
    // has a label of its own.
    const struct {
        int mode;
        const char* label;
    } labels[] = {{-1, "Invalid  (-1)  "}, {0, "CUR_ZOOM  (0)  "}, {1, "CUR_PAN   (1)  "}, {2, "CUR_WHITE (2)  "},
                  {3, "CUR_CROP  (3)  "},  {4, "CUR_REDEYE(4)  "}, {5, "CUR_MAGNIFY(5) "}, {6, "CUR_ROTATE(6)  "},
                  {7, "CUR_CIRC  (7)  "},  {8, "CUR_POLY  (8)  "}, {9, "CUR_CURV  (9)  "}, {10, "CUR_BRUSH (10) "},
                  {100, "CUR_CWHITE(100)"}, {101, "CUR_CGREY (101)"}, {102, "CUR_CBLACK(102)"},
                  {11, "Unknown   (---)"}, {99, "Unknown   (---)"}};
    for (const auto& l : labels) {
        EXPECT_STREQ(DorrinToolBar::cursorModeToCString(DorrinToolBar::cursorModes(l.mode)), l.label);
        EXPECT_EQ(strlen(l.label), 15u);
    }
}

TEST_F(CursorModes, ZoomTextsAndTheRangeBeforeTheLabel)
{
    // Two steps of the index double the scale, so the percentage is 100 times 2 to the power index
    // / 2. Index 1 gives 141.4, shown as 141%, -1 gives 70.7, shown as 71%, and -10 gives 3.125,
    // shown as 3%.
    const struct {
        int index;
        const char* text;
    } zooms[] = {{0, "100%"}, {-1, "71%"}, {1, "141%"}, {6, "800%"}, {-10, "3%"}, {-2, "50%"}};
    for (const auto& z : zooms)
        EXPECT_EQ(DorrinToolBar::zoomString(z.index), z.text) << z.index;
    DorrinToolBar& b = make();
    EXPECT_EQ(b.zoomSlider()->width(), 120);
    EXPECT_EQ(b.zoomSlider()->toolTip(), "Image Zoom");
    EXPECT_EQ(b.zoomLabel()->minimumWidth(), 40);
    b.zoomRangeChanged(-10, 6);
    b.zoomChanged(4);
    EXPECT_EQ(b.zoomLabel()->text(), "400%");
    EXPECT_EQ(b.zoomSlider()->value(), 4);
    // Lowering the maximum to 2 makes the slider clamp its value from 4 to 2, while the label
    // keeps the text of the last zoomChanged().
    b.zoomRangeChanged(-10, 2);
    EXPECT_EQ(b.zoomSlider()->value(), 2) << "clamped by the range";
    EXPECT_EQ(b.zoomLabel()->text(), "400%") << "the label is set before the range";
}

TEST_F(CursorModes, TheFirstShowStartsInPanWhateverWasStored)
{
    // Written before the bar is made, since the constructor takes its starting mode from this
    // entry.
    globals->settings.setValue("LastRun/CursorMode", int(DorrinToolBar::CUR_CROP));
    DorrinToolBar& b = make();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_CROP) << "the last run's mode before the first show";
    QSignalSpy crop(&b, &DorrinToolBar::cropToolEnabled);
    QSignalSpy modes(&b, &DorrinToolBar::cursorModeChanged);
    b.show();
    QApplication::processEvents();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_PAN);
    EXPECT_EQ(storedMode(), 1);
    ASSERT_EQ(crop.count(), 1);
    EXPECT_FALSE(crop.at(0).at(0).toBool()) << "leaving the stored crop mode";
    // The show announces the mode twice, and the last announcement has to be pan, as receivers end
    // up with what they heard last.
    ASSERT_EQ(modes.count(), 2);
    EXPECT_EQ(modes.at(1).at(0).value<DorrinToolBar::cursorModes>(), DorrinToolBar::CUR_PAN);
    EXPECT_TRUE(act(74)->isChecked());
    EXPECT_EQ(b.lastCheckedAction(), act(74));
    EXPECT_EQ(b.stackDepth(), 1);
    EXPECT_EQ(Commander::instance()->count(), 0) << "no undo step";
}

TEST_F(CursorModes, TheModeOfOneRunIsTheStoredModeOfTheNext)
{
    shown().setCursorMode(DorrinToolBar::CUR_ROTATE);
    EXPECT_EQ(storedMode(), int(DorrinToolBar::CUR_ROTATE));
    // The first bar has to be destroyed before the second is constructed, as it would be between
    // two runs; make() alone would let them overlap.
    bar.reset();
    DorrinToolBar& next = make();
    EXPECT_EQ(next.cursorMode(), DorrinToolBar::CUR_ROTATE);
    QSignalSpy straighten(&next, &DorrinToolBar::straightenEnabled);
    next.show();
    QApplication::processEvents();
    // Leaving the stored straightening mode on the first show must switch its tool off, with one
    // signal and the value false.
    ASSERT_EQ(straighten.count(), 1);
    EXPECT_FALSE(straighten.at(0).at(0).toBool());
}

TEST_F(CursorModes, ActionsGetIconsDataAndTheirPlaces)
{
    DorrinToolBar& b = make();
    // The data is the cursor mode number, the same for a button and its menu twin: 78 and 79 both
    // carry 3, crop. For the blemish action, -1 tells the loop to skip the data check.
    const struct {
        int id;
        const char* icon;
        int data;
    } table[] = {{74, "images/pan.svg", 1},        {75, "images/pan-menu.svg", 1},  {76, "images/pickgrey.svg", 2},
                 {77, "images/pickgrey-menu.svg", 2}, {78, "images/crop.svg", 3},   {79, "images/crop-menu.svg", 3},
                 {82, "images/imagesrot.svg", 6},   {83, "images/imagesrot-menu.svg", 6}, {80, "images/redeye.svg", 4},
                 {81, "images/redeye-menu.svg", 4}, {84, "images/blemish-menu.svg", -1}};
    for (const auto& t : table) {
        SCOPED_TRACE(t.id);
        EXPECT_TRUE(shows(act(t.id)->icon(), QStringLiteral("/") + t.icon));
        if (t.data >= 0) {
            EXPECT_EQ(act(t.id)->data().toInt(), t.data);
        }
    }
    const QList<QAction*> on = b.actions();
    const QList<QAction*> order = {act(74), act(76), act(78), act(82), act(80), act(84), b.regionMenu()->menuAction()};
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(on.value(i), order[i]) << i;
    EXPECT_TRUE(on.contains(act(96)));
    EXPECT_EQ(on.last(), act(99));
    // An exclusive group would refuse to uncheck its checked action on a second click, which the
    // crop button needs. The bar therefore has to keep the checked states in step itself.
    EXPECT_FALSE(actions.window->group(13)->isExclusive());
    EXPECT_FALSE(actions.window->group(14)->isExclusive());
    EXPECT_EQ(b.regionMenu()->actions(), QList<QAction*>({act(85), act(86), act(87), act(88)}));
    // The region menu's button starts with mode 10, brush, which is what a first press on it
    // applies.
    EXPECT_EQ(b.regionMenu()->menuAction()->data().toInt(), 10);
    EXPECT_EQ(b.regionMenu()->menuAction()->toolTip(), "Region Cursors");
    // The hidden action can be checked but is not shown; it is the one checked while a colour
    // dropper mode is active.
    EXPECT_TRUE(b.hiddenAction()->isCheckable());
    EXPECT_FALSE(b.hiddenAction()->isVisible());
    EXPECT_EQ(b.hiddenAction()->actionGroup(), actions.window->group(13));
    EXPECT_EQ(b.cropTool()->floatingTarget(), b.widgetForAction(act(78)));
    EXPECT_EQ(b.redeyeTool()->floatingTarget(), b.widgetForAction(act(80)));
    EXPECT_EQ(b.developerAction(), nullptr);
    EXPECT_EQ(b.objectName(), "DorrinToolBar");
}

TEST_F(CursorModes, UserChoicesAreUndoableSteps)
{
    DorrinToolBar& b = shown();
    QSignalSpy modes(&b, &DorrinToolBar::cursorModeChanged);
    act(76)->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_WHITE);
    // A choice makes one undo step, named after the text of its action.
    ASSERT_EQ(Commander::instance()->count(), 1);
    EXPECT_EQ(Commander::instance()->text(0), "Click White");
    EXPECT_EQ(act(76)->text(), "Click White") << "the marker is taken off again";
    EXPECT_TRUE(act(76)->isChecked());
    EXPECT_FALSE(act(74)->isChecked());
    act(82)->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_ROTATE);
    // The modes went pan, white, rotate, so the first undo returns to white and the second to pan;
    // redo then applies white again. The checked buttons have to follow, not just the mode.
    Commander::instance()->undo();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_WHITE);
    EXPECT_TRUE(act(76)->isChecked());
    EXPECT_FALSE(act(82)->isChecked());
    Commander::instance()->undo();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_PAN);
    Commander::instance()->redo();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_WHITE);
    EXPECT_EQ(modes.last().at(0).value<DorrinToolBar::cursorModes>(), DorrinToolBar::CUR_WHITE);
    // A menu twin is a choice as well.
    act(79)->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_CROP);
    EXPECT_EQ(act(79)->text(), "Crop");
}

TEST_F(CursorModes, CropClickedInCropModeTogglesItsPanelOnly)
{
    DorrinToolBar& b = shown();
    QSignalSpy crop(&b, &DorrinToolBar::cropToolEnabled);
    act(78)->trigger();
    // Entering crop announces the tool once and opens its panel. The later clicks must leave this
    // count at 1, because the mode no longer changes.
    ASSERT_EQ(crop.count(), 1);
    EXPECT_TRUE(crop.at(0).at(0).toBool());
    EXPECT_TRUE(b.cropTool()->isVisible());
    QSignalSpy modes(&b, &DorrinToolBar::cursorModeChanged);
    const int steps = Commander::instance()->count();
    // Triggering a checkable action flips its check mark. The second click thus leaves the crop
    // button unchecked and the panel closed, although crop is still the mode.
    act(78)->trigger();
    EXPECT_EQ(Commander::instance()->count(), steps + 1) << "a step whose replay finds the same mode";
    EXPECT_FALSE(b.cropTool()->isVisible());
    EXPECT_FALSE(act(78)->isChecked()) << "the button follows the click";
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_CROP);
    act(78)->trigger();
    EXPECT_TRUE(b.cropTool()->isVisible());
    EXPECT_TRUE(act(78)->isChecked());
    EXPECT_EQ(crop.count(), 1);
    EXPECT_EQ(modes.count(), 0);
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_CROP);
}

TEST_F(CursorModes, TemporaryDroppersOverCropRestoreCrop)
{
    DorrinToolBar& b = shown();
    act(78)->trigger();
    QSignalSpy crop(&b, &DorrinToolBar::cropToolEnabled);
    QSignalSpy modes(&b, &DorrinToolBar::cursorModeChanged);
    for (auto dropper : {DorrinToolBar::CUR_CWHITE, DorrinToolBar::CUR_CGREY, DorrinToolBar::CUR_CBLACK}) {
        SCOPED_TRACE(int(dropper));
        // The second argument makes the mode temporary: it is put on top of crop, which gives a
        // depth of 2, and restoreCursorMode() takes it off again.
        b.setCursorMode(dropper, true);
        EXPECT_EQ(b.cursorMode(), dropper);
        EXPECT_EQ(b.stackDepth(), 2);
        EXPECT_TRUE(b.hiddenAction()->isChecked());
        EXPECT_FALSE(b.regionMenu()->menuAction()->isChecked());
        EXPECT_EQ(modes.last().at(0).value<DorrinToolBar::cursorModes>(), dropper);
        b.restoreCursorMode();
        EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_CROP);
        EXPECT_EQ(storedMode(), int(DorrinToolBar::CUR_CROP));
        EXPECT_TRUE(act(78)->isChecked());
        EXPECT_EQ(b.lastCheckedAction(), nullptr) << "checked but not remembered";
        EXPECT_EQ(modes.last().at(0).value<DorrinToolBar::cursorModes>(), DorrinToolBar::CUR_CROP);
    }
    // Crop counts as active throughout, so no tool signal may go out. The single undo step is the
    // click that chose crop; temporary modes add none.
    EXPECT_EQ(crop.count(), 0);
    EXPECT_EQ(Commander::instance()->count(), 1);
    // A pan override over crop does the same.
    b.setCursorMode(DorrinToolBar::CUR_PAN, true);
    b.restoreCursorMode();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_CROP);
    EXPECT_EQ(crop.count(), 0);
    // Down to the last entry: the stack empties and pan shows; an empty stack does nothing.
    b.restoreCursorMode();
    EXPECT_EQ(b.stackDepth(), 0);
    EXPECT_TRUE(act(74)->isChecked());
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_PAN);
    // The count is taken after the stack has run empty, so the call that follows has to add no
    // further signal.
    const int sent = modes.count();
    b.restoreCursorMode();
    EXPECT_EQ(modes.count(), sent);
}

TEST_F(CursorModes, UndoingAChangeMadeAfterARestoreKeepsTheModeAndTouchesNoAction)
{
    DorrinToolBar& b = shown();
    // Going through a temporary mode and back leaves no remembered action, so the step made by the
    // next click has no earlier action to return to.
    b.setCursorMode(DorrinToolBar::CUR_CGREY, true);
    b.restoreCursorMode();
    ASSERT_EQ(b.lastCheckedAction(), nullptr);
    act(76)->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_WHITE);
    // Choosing a mode marks the action's text for a moment. Comparing the text of pan before and
    // after the undo shows that no mark was left on it.
    const QString panText = act(74)->text();
    QSignalSpy modes(&b, &DorrinToolBar::cursorModeChanged);
    Commander::instance()->undo();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_WHITE);
    EXPECT_EQ(modes.count(), 0);
    EXPECT_TRUE(act(76)->isChecked());
    EXPECT_EQ(act(74)->text(), panText);
    Commander::instance()->redo();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_WHITE);
}

TEST_F(CursorModes, ChangeModeWithTheSameModeDoesNothing)
{
    DorrinToolBar& b = shown();
    b.changeMode(DorrinToolBar::CUR_POLY);
    // changeMode() takes the name of its undo step from the action that belongs to the mode.
    ASSERT_EQ(Commander::instance()->count(), 1);
    EXPECT_EQ(Commander::instance()->text(0), "Polygon Region");
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_POLY);
    EXPECT_TRUE(b.regionMenu()->menuAction()->isChecked());
    // Entering a region mode by any way also updates the menu button's data, here to 8, so that
    // its next press applies the polygon.
    EXPECT_EQ(b.regionMenu()->menuAction()->data().toInt(), 8);
    EXPECT_TRUE(top->layersButton()->isChecked()) << "a remembered region mode opens the layer manager";
    // Asking for the current mode adds no step here, unlike a second click on the crop button,
    // which does add one.
    b.changeMode(DorrinToolBar::CUR_POLY);
    EXPECT_EQ(Commander::instance()->count(), 1);
    b.changeMode(DorrinToolBar::CUR_PAN);
    EXPECT_EQ(Commander::instance()->count(), 2);
    EXPECT_FALSE(b.regionMenu()->menuAction()->isChecked());
}

TEST_F(CursorModes, TheRegionMenuButtonAppliesTheLastRegionModeOrPan)
{
    DorrinToolBar& b = shown();
    QAction* menu = b.regionMenu()->menuAction();
    // The button is checkable, so a press that checks it applies the mode in its data and one that
    // unchecks it goes to pan. Nothing was chosen before, so the first press gives the initial 10,
    // brush.
    menu->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_BRUSH);
    EXPECT_TRUE(act(88)->isChecked());
    EXPECT_TRUE(menu->isChecked());
    act(86)->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_POLY);
    EXPECT_FALSE(act(88)->isChecked());
    menu->trigger(); // unchecks
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_PAN);
    EXPECT_FALSE(menu->isChecked());
    // Unchecking did not clear the data, so polygon, chosen two steps earlier, comes back and not
    // the initial brush.
    menu->trigger();
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_POLY) << "the last region mode";
}

TEST_F(CursorModes, ToolSignalsOnlyForRealChanges)
{
    DorrinToolBar& b = shown();
    QSignalSpy crop(&b, &DorrinToolBar::cropToolEnabled);
    QSignalSpy redeye(&b, &DorrinToolBar::redeyeToolEnabled);
    QSignalSpy straighten(&b, &DorrinToolBar::straightenEnabled);
    // Each move leaves one tool and enters the next: red eye goes on, then off as straightening
    // goes on, then that off as crop goes on, and pan ends crop. That makes two signals for each
    // tool.
    b.setCursorMode(DorrinToolBar::CUR_REDEYE);
    b.setCursorMode(DorrinToolBar::CUR_ROTATE);
    b.setCursorMode(DorrinToolBar::CUR_CROP);
    b.setCursorMode(DorrinToolBar::CUR_PAN);
    ASSERT_EQ(redeye.count(), 2);
    EXPECT_TRUE(redeye.at(0).at(0).toBool());
    EXPECT_FALSE(redeye.at(1).at(0).toBool());
    ASSERT_EQ(straighten.count(), 2);
    EXPECT_TRUE(straighten.at(0).at(0).toBool());
    EXPECT_FALSE(straighten.at(1).at(0).toBool());
    ASSERT_EQ(crop.count(), 2);
    b.setCursorMode(DorrinToolBar::CUR_REDEYE);
    EXPECT_TRUE(b.redeyeTool()->isVisible());
    b.setCursorMode(DorrinToolBar::CUR_REDEYE);
    EXPECT_FALSE(b.redeyeTool()->isVisible()) << "the same mode toggles its panel";
    // Entering red eye again adds the third signal; setting the same mode a second time closes the
    // panel without a fourth.
    EXPECT_EQ(redeye.count(), 3);
}

TEST_F(CursorModes, SetEnabledTouchesTheModeActionsOnly)
{
    DorrinToolBar& b = make();
    // This is the bar's own setEnabled(), which leaves the widget itself enabled so that zooming
    // still works. QWidget's version is not virtual, so a call through a QWidget pointer would
    // disable the whole bar instead.
    b.setEnabled(false);
    for (int id : {74, 76, 78, 80, 82, 84, 85, 86, 87, 88})
        EXPECT_FALSE(act(id)->isEnabled()) << id;
    EXPECT_TRUE(b.isEnabled());
    EXPECT_TRUE(b.zoomSlider()->isEnabled());
    EXPECT_TRUE(act(96)->isEnabled());
    EXPECT_TRUE(b.regionMenu()->menuAction()->isEnabled());
    b.setEnabled(true);
    EXPECT_TRUE(act(74)->isEnabled());
}

TEST_F(CursorModes, DeveloperModeAddsTheProfileActionAndItsTool)
{
    // The setting has to be in place before shown() constructs the bar; without it
    // developerAction() stays null.
    globals->settings.setValue(QLatin1String(Globals::developerModeKey()), Globals::kDeveloperAccessCode);
    DorrinToolBar& b = shown();
    ASSERT_NE(b.developerAction(), nullptr);
    EXPECT_EQ(b.developerAction()->text(), "p");
    b.developerAction()->trigger();
    ASSERT_NE(b.developerTool(), nullptr);
    CFloatingTool* tool = b.developerTool();
    EXPECT_TRUE(tool->isVisible());
    // A second call has to reuse the existing tool, so the pointer must not change.
    b.doProfile();
    EXPECT_EQ(b.developerTool(), tool) << "made once";
}

TEST_F(CursorModes, BlemishReachesTheLayerManagerWithoutAModeChange)
{
    DorrinToolBar& b = shown();
    act(84)->trigger();
    // The blemish action makes an undo step although the cursor mode stays pan. Its effect is that
    // the layer manager opens, seen by the checked layers button.
    EXPECT_EQ(Commander::instance()->count(), 1);
    EXPECT_EQ(b.cursorMode(), DorrinToolBar::CUR_PAN);
    EXPECT_TRUE(top->layersButton()->isChecked());
    // The check mark is released through this call from outside, since no mode change comes along
    // to clear it.
    b.updateBlemishCheckedState(false);
    EXPECT_FALSE(act(84)->isChecked());
}

} // namespace

namespace {
// A sort chosen from outside (a menu, a stored mode) is kept only when it is a field of the box:
// one past the last field, like any other index outside it, falls back to the first field.
TEST_F(Toolbars, ASortIndexIsKeptOnlyWithinTheBoxsFields)
{
    TopToolBar bar(actions.window.get());
    const int count = bar.sortBox()->count();
    ASSERT_GT(count, 2);
    QSignalSpy sort(&bar, &TopToolBar::setSort1);
    // With 13 fields, 12 is the last valid index and 13 the first to fall back. That case follows
    // a valid 12, so it also shows that the fallback is the first field and not the previous one.
    // The later 1 shows that valid indexes are still accepted after a fallback.
    const struct {
        int index, shown;
    } cases[] = {{count - 1, count - 1}, {count, 0}, {count + 1, 0}, {-1, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        bar.setSortCombo(c.index);
        EXPECT_EQ(bar.sortBox()->currentIndex(), c.shown);
        EXPECT_EQ(globals->settings.value("/LastRun/SortMode").toInt(), c.shown);
        // last() needs a non-empty list. Box, stored setting and signal have to agree on the
        // corrected index, not on the one passed in.
        ASSERT_FALSE(sort.isEmpty());
        EXPECT_EQ(sort.last().at(0).toInt(), c.shown);
    }
}
} // namespace

LMV_XDG_SANDBOX_MAIN
