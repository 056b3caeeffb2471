// The whole organize window inside the library's main window, built as the menu bar builds it:
// its parts, view modes and their twins, the panels, the tool dock, closing, the count of
// windows and its settings across a restart.
#include "../../MainWindow/tests/MainWindowFixture.h"

#include "UI/Kit/BToolBoxContainer.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Organize/ModeSettings.h"
#include "UI/Viewer/MultiImageView.h"
#include "UI/Organize/QDockLeftWindow.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Panels/CImageCountWidget.h"

#include "../../../Asset/tests/TestAssets.h"

#include <QDialog>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSplitter>
#include <QWheelEvent>

namespace {
using W = DorrinMainWindow;

// Reads the number of organize windows from the settings store, not from a live object, so the
// tests see what the next run would find. A missing key reads as 0.
int storedCount()
{
    return globals->settings.value(QStringLiteral("/UberWindow/count"), 0).toInt();
}

// No time limit: a state that never comes holds the test until its own limit names the case.
bool spinUntil(const std::function<bool()>& done)
{
    while (!done()) {
        // Handles pending events for at most about 5 ms, then returns so that the condition is
        // asked again; timers and queued calls get their turn here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside an event loop a closed window's deferred delete waits for this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The loop ends when the condition holds, and it is asked once more here, so the caller's
    // ASSERT_TRUE sees the state at the moment of return.
    return done();
}

// Counts the wheel events that reach a widget.
struct WheelCounter : QObject {
    // Raised by one per wheel event, as the comparison below adds 0 or 1.
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        wheels += e->type() == QEvent::Wheel;
        // Returning false lets the event go on to its target, so counting does not change how the
        // watched widget behaves.
        return false;
    }
};

// Fixture for tests that need real organize windows. SetUp gives the view modes their default
// settings, build() makes windows on top of the base fixture's main window, and TearDown deletes
// whichever of them are still alive.
class Organize : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The grid's loaders run once it shows.
        ensureResources();
        // Tests write into globals->modes directly, for example layout 2 in mode 2, so the
        // defaults are loaded again before each test to keep one test's changes out of the next.
        for (int i = 0; i < ModeSettings::kModeCount; ++i)
            globals->modes[i].loadDefaultConfig(i);
    }
    void TearDown() override
    {
        // The organize windows go before the base fixture is taken down, because destroying one
        // still writes the stored count and the main window's m_topWindow. A window that a test
        // has already deleted or closed left a null QPointer, and deleting null does nothing.
        for (QPointer<UberWindow>& w : built)
            delete w.data();
        MainWindowTest::TearDown();
    }
    // As the menu bar builds it: the inner window's central widget, registered.
    UberWindow* build(bool central = true)
    {
        auto* w = new UberWindow(window->innerWindow(), Qt::WindowFlags());
        // QMainWindow disposes of its former central widget when it gets a new one. A test that
        // wants two organize windows alive therefore passes false for the second, which is then
        // parented and registered but not central.
        if (central)
            window->innerWindow()->setCentralWidget(w);
        globals->addWindow(w);
        built << w;
        return w;
    }
    // Guarded pointers in the order of building. An entry turns null when its window dies, which
    // the tests also use to wait for a deferred delete.
    QList<QPointer<UberWindow>> built;
};

// Checks the state straight after the constructor, before setView has arranged anything: names,
// parentage, dock limits and the starting values of the flags that the later tests rely on.
TEST_F(Organize, ConstructionBuildsThePartsAndRecordsTheWindow)
{
    UberWindow* w = build();
    EXPECT_EQ(w->objectName(), QStringLiteral("UberWindow"));
    EXPECT_STREQ(w->metaObject()->className(), "UberWindow");
    // With this attribute close() also destroys the window, but by a deferred delete, so code that
    // closes one must return to event handling before the object is gone.
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w->acceptDrops());
    EXPECT_EQ(window->m_topWindow, w);
    EXPECT_EQ(globals->getTopWindow(), w);

    ASSERT_NE(w->m_toolBox, nullptr);
    EXPECT_EQ(w->m_toolBox->objectName(), QStringLiteral("QueueToolBox"));
    ASSERT_NE(w->m_settingsDock, nullptr);
    EXPECT_EQ(w->m_settingsDock->objectName(), QStringLiteral("SettingsLeftWindowDock"));
    // The dock hangs on the inner main window, since a QDockWidget takes its place in a
    // QMainWindow's dock areas and not inside the central widget.
    EXPECT_EQ(w->m_settingsDock->parent(), window->innerWindow());
    // DockWidgetClosable is missing from the flags, so the dock's title bar offers no way to close
    // it; the dock can be moved and floated.
    EXPECT_EQ(w->m_settingsDock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(w->m_settingsDock->allowedAreas(), Qt::LeftDockWidgetArea);
    EXPECT_EQ(window->innerWindow()->dockWidgetArea(w->m_settingsDock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(w->m_settingsDock->isAncestorOf(w->m_toolBox));

    // The panel array holds the same objects as the named members. Index 0 is the grid and index 1
    // the viewer, the numbering that togglePanel and the mode priorities use.
    EXPECT_EQ(w->m_panels[0], w->m_thumbView);
    EXPECT_EQ(w->m_panels[1], w->m_viewerPanel);
    EXPECT_EQ(w->m_thumbMainWindow->objectName(), QStringLiteral("thumbMainWindow"));
    EXPECT_EQ(w->m_thumbMainWindow->centralWidget(), w->m_inner);
    EXPECT_EQ(w->m_inner->objectName(), QStringLiteral("inner"));
    EXPECT_EQ(w->m_outer->objectName(), QStringLiteral("outer"));
    EXPECT_EQ(w->m_outer->widget(0), w->m_thumbMainWindow);
    EXPECT_FALSE(w->m_inner->childrenCollapsible());
    EXPECT_TRUE(w->m_viewerPanel->isAncestorOf(w->m_viewer));
    EXPECT_TRUE(w->m_viewerPanel->isAncestorOf(w->m_zoomToolBar));
    EXPECT_EQ(w->m_thumbView->m_zoomBar, w->m_thumbZoomBar);
    EXPECT_EQ(w->m_viewMode, -1) << "no view mode before the creator sets one";
    EXPECT_EQ(w->m_layout, 2);
    EXPECT_TRUE(w->m_layoutReady);
    EXPECT_TRUE(w->m_firstShow);
    EXPECT_FALSE(w->m_openArgumentFiles);

    ASSERT_NE(w->m_slideshowDialog, nullptr);
    EXPECT_EQ(w->m_slideshowDialog->minimumSize(), QSize(1000, 650));
    EXPECT_TRUE(w->m_slideshowDialog->windowTitle().endsWith(QStringLiteral(" Slideshow Settings")));
    // The dialog is made with the window but shown on request; closeAll hides it again without
    // closing the organize window.
    w->showSlideshow();
    EXPECT_TRUE(w->m_slideshowDialog->isVisible());
    w->closeAll();
    EXPECT_FALSE(w->m_slideshowDialog->isVisible());
}

// Slots are compared by their normalized signatures. moc lists a slot with a default argument a
// second time without that argument, which is why setView(int,bool) is followed by setView(int).
// Reordering the declarations in the class breaks this test.
TEST(OrganizeMetaObject, SlotsComeInTheirOrderWithTheShortFormsOfDefaults)
{
    // Starting at methodOffset() leaves out the methods inherited from the base classes.
    const QMetaObject& mo = UberWindow::staticMetaObject;
    QStringList declared;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Slot)
            declared << QString::fromLatin1(mo.method(i).methodSignature());
    const QStringList wanted = {"setCursorMode(int)", "showSlideshow()", "setIDList(IDList*)", "setView(int,bool)",
                                "setView(int)", "resetView()", "saveView()", "toggleOrientation()",
                                "removeSelected()", "batchSelected(BatchQueue*)", "batchSelected()",
                                "printSelected(PrintQueue*)", "printSelected()", "folderSelected(FolderQueue*)",
                                "folderSelected()", "askedToFloat(bool)", "askedToDock(bool)"};
    // In this order; slots declared elsewhere may stand between them.
    int at = 0;
    for (const QString& slot : wanted) {
        const int found = declared.indexOf(slot, at);
        EXPECT_GE(found, at) << slot.toStdString() << " in " << declared.join(' ').toStdString();
        // The next search starts behind the slot just found: found at 4, at becomes 5. For a
        // missing slot indexOf gives -1, and max(5, 0) keeps the position, so one missing slot
        // does not make the later ones fail too.
        at = std::max(at, found + 1);
    }
}

// Follows the stored count and the main window's current window through two constructions and two
// destructions. Both are kept up by UberWindow itself, so a plain delete must be enough to put
// them right.
TEST_F(Organize, TheCountRisesPerWindowBuiltAndFallsPerWindowDestroyedNeverBelowZero)
{
    EXPECT_EQ(storedCount(), 0);
    UberWindow* one = build();
    UberWindow* two = build(false);
    EXPECT_EQ(storedCount(), 2);
    EXPECT_EQ(window->m_topWindow, two) << "the window built last is current";
    // The first window is made current by hand, so that deleting the second shows that a window
    // clears m_topWindow just when it is the current one.
    window->m_topWindow = one;
    delete two;
    EXPECT_EQ(storedCount(), 1);
    EXPECT_FALSE(globals->windows.contains(two));
    EXPECT_EQ(window->m_topWindow, one) << "only the current organize window stops being current";

    // The stored count is forced to 0 while a window still lives. Its destruction would take the
    // count to -1, so the 0 read afterwards shows the lower bound.
    globals->settings.setValue(QStringLiteral("/UberWindow/count"), 0);
    delete one;
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(window->m_topWindow, nullptr);
    EXPECT_TRUE(globals->windows.isEmpty());
}

// Twin modes lie four apart. The three toggles here go from -1 to 3, from 1 to 5 and from 5 back
// to 1, and a twin pair differs in the splitter's orientation and in the order of its panels.
TEST_F(Organize, TwinModesAndTheFirstToggle)
{
    UberWindow* w = build();
    w->toggleOrientation();
    EXPECT_EQ(w->m_viewMode, 3) << "before the first setView the twin of -1 is 3";
    w->setView(1);
    EXPECT_EQ(w->m_inner->orientation(), Qt::Vertical);
    EXPECT_EQ(w->m_inner->widget(0), w->m_viewerPanel);
    EXPECT_EQ(w->m_inner->widget(1), w->m_thumbView);
    w->toggleOrientation();
    EXPECT_EQ(w->m_viewMode, 5);
    EXPECT_EQ(w->m_inner->orientation(), Qt::Horizontal);
    EXPECT_EQ(w->m_inner->widget(0), w->m_thumbView);
    w->toggleOrientation();
    EXPECT_EQ(w->m_viewMode, 1);
    // The flag marks a view change in progress and must be down again once setView or
    // toggleOrientation has returned.
    EXPECT_FALSE(w->m_changingView);
    EXPECT_FALSE(w->isHidden());
}

// With layout 2 the grid leaves the splitter and becomes a parentless top-level window, while the
// viewer stays behind alone.
TEST_F(Organize, LayoutTwoLeavesTheGridOutsideAsAWindowOfItsOwn)
{
    UberWindow* w = build();
    // The settings of mode 2 are changed in place before setView(2), which takes the layout, the
    // panel order and the hidden flags from them.
    ModeSettings& two = globals->modes[2];
    two.layout = 2;
    two.priority[0] = 0;
    two.priority[1] = 1;
    two.hidden[0] = two.hidden[1] = false;
    w->setView(2);
    ASSERT_EQ(w->m_inner->count(), 1);
    EXPECT_EQ(w->m_inner->widget(0), w->m_viewerPanel);
    EXPECT_EQ(w->m_thumbView->parent(), nullptr);
    EXPECT_TRUE(w->m_thumbView->isWindow());
    EXPECT_TRUE(w->m_thumbView->isVisible()) << "the grid shows as a window of its own";

    // Back to a mode with both panels in the splitter: the grid is inside again.
    w->setView(1);
    EXPECT_EQ(w->m_inner->count(), 2);
    EXPECT_FALSE(w->m_thumbView->isWindow());
}

// A strip makes sense beside a viewer. When the viewer is hidden the grid remembers its strip mode
// and becomes a full grid, and showing the viewer brings the remembered mode back.
TEST_F(Organize, HidingTheViewerMakesAStripAGridAndShowingItRestoresTheStrip)
{
    UberWindow* w = build();
    w->setView(5);
    ThumbView* grid = w->m_thumbView;
    grid->setMode(ThumbView::HorizontalStrip);
    w->togglePanel(1, false);
    EXPECT_TRUE(w->m_viewerPanel->isHidden());
    EXPECT_EQ(grid->mode(), ThumbView::Grid);
    w->togglePanel(1, true);
    EXPECT_FALSE(w->m_viewerPanel->isHidden());
    EXPECT_EQ(grid->mode(), ThumbView::HorizontalStrip);
    // Both flags serve the switch between strip and grid, and must be cleared by the time
    // togglePanel returns.
    EXPECT_FALSE(grid->m_resizing);
    EXPECT_FALSE(grid->m_sizeUnlocked);

    // Already a grid: hiding the viewer leaves the grid alone.
    grid->setMode(ThumbView::Grid);
    // A marker value that differs from the current mode. If hiding the viewer saved the mode of a
    // grid that is already a grid, the marker would be overwritten and a later restore would lose
    // the strip.
    grid->m_savedMode = ThumbView::VerticalStrip;
    w->togglePanel(1, false);
    EXPECT_EQ(grid->mode(), ThumbView::Grid);
    EXPECT_EQ(grid->m_savedMode, int(ThumbView::VerticalStrip));

    // The grid panel, and indexes that name no panel.
    w->togglePanel(0, false);
    EXPECT_TRUE(grid->isHidden());
    w->togglePanel(0, true);
    EXPECT_FALSE(grid->isHidden());
    // Indexes outside 0 and 1 are ignored, on both sides of the range.
    w->togglePanel(2, false);
    w->togglePanel(-1, false);
    EXPECT_FALSE(grid->isHidden());
}

// doPanel picks its panel by the object name of the triggering action, counted from one: "1" is
// panel index 0, the grid, and "2" is index 1, the viewer.
TEST_F(Organize, PanelActionsNameTheirPanelOneBased)
{
    UberWindow* w = build();
    w->setView(5);
    QAction one(nullptr), two(nullptr);
    one.setObjectName(QStringLiteral("1"));
    two.setObjectName(QStringLiteral("2"));
    QObject::connect(&one, &QAction::triggered, w, &UberWindow::doPanel);
    QObject::connect(&two, &QAction::triggered, w, &UberWindow::doPanel);
    one.setCheckable(true);
    two.setCheckable(true);
    // setChecked emits toggled but not triggered, so nothing reaches doPanel yet. The later
    // trigger() flips the action from checked to unchecked and emits triggered(false), which hides
    // the panel.
    one.setChecked(true);
    two.setChecked(true);
    one.trigger();
    EXPECT_TRUE(w->m_thumbView->isHidden());
    EXPECT_FALSE(w->m_viewerPanel->isHidden());
    two.trigger();
    EXPECT_TRUE(w->m_viewerPanel->isHidden());
}

// The main window's view modes reach the panels of a real organize window: the image view leaves
// the viewer alone, and the standard view shows both panels again.
TEST_F(Organize, TheMainWindowsViewModesShowAndHideTheRealPanels)
{
    UberWindow* w = build();
    w->setView(5);
    window->setViewMode(W::ImageViewMode);
    EXPECT_TRUE(w->m_thumbView->isHidden());
    EXPECT_FALSE(w->m_viewerPanel->isHidden());
    window->setViewMode(W::StandardViewMode);
    EXPECT_FALSE(w->m_thumbView->isHidden());
    EXPECT_FALSE(w->m_viewerPanel->isHidden());
}

TEST_F(Organize, SetupActionsEnablesTheSettingsCopiesAndDisablesTheCursorModes)
{
    UberWindow* w = build();
    DorrinMenuBar* bar = window->menuBarWidget();
    ASSERT_NE(bar, nullptr);
    bar->copySettingsAction()->setEnabled(false);
    bar->selectAllAction()->setEnabled(false);
    // A hidden window must leave the shared menu actions as they are. The copy action was disabled
    // by hand above, so it would read as enabled if setupActions had acted.
    w->hide();
    w->setupActions();
    EXPECT_FALSE(bar->copySettingsAction()->isEnabled()) << "nothing while hidden";
    // There is no second call of setupActions here; showing the window through setView is enough
    // to bring the actions up to date.
    w->setView(5);
    for (QAction* a : {bar->copySettingsAction(), bar->pasteSettingsAction(), bar->pasteHotAction(),
                       bar->selectAllAction(), bar->deselectAllAction()})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Not every id need have an action in this set-up, so those for which act() gives null are
    // passed over.
    for (int id : {W::ACT_PAN, W::ACT_STRAIGHTENING, W::ACT_CLICK_WHITE, W::ACT_CROP, W::ACT_REDEYE})
        if (QAction* a = act(id)) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
}

// The window keeps no cursor mode apart from the zoom tool bar's: what is set on the window is
// read back from both.
TEST_F(Organize, TheCursorModeIsTheZoomToolBars)
{
    UberWindow* w = build();
    w->setCursorMode(DorrinToolBar::CUR_CROP);
    EXPECT_EQ(w->cursorMode(), int(DorrinToolBar::CUR_CROP));
    EXPECT_EQ(w->cursorMode(), int(w->m_zoomToolBar->cursorMode()));
}

// The bool argument tells a request from a report. With false the slot is asked to move the dock
// and does nothing if the dock is already there; with true the move is taken as done, and the tool
// box and title follow without moving the dock.
TEST_F(Organize, TheToolDockFloatsAndDocksOnlyWhenItIsNotSoAlready)
{
    UberWindow* w = build();
    QDockLeftWindow* dock = w->m_settingsDock;
    ASSERT_FALSE(dock->isFloating());
    // The docked title bar is a plain widget and the floating one a QLabel, so the type of the
    // title widget tells the two states apart in the checks below.
    QWidget* plainTitle = dock->titleBarWidget();
    ASSERT_NE(plainTitle, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(plainTitle), nullptr);

    w->askedToDock(false);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(dock->titleBarWidget(), plainTitle) << "docked: asking to dock does nothing";

    w->askedToFloat(false);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(w->m_toolBox->isFloating());
    auto* label = qobject_cast<QLabel*>(dock->titleBarWidget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Tools Panel"));
    EXPECT_FALSE(w->m_toolBox->dWidgets()->isHidden()) << "the tool box is opened";

    w->askedToFloat(false);
    EXPECT_EQ(dock->titleBarWidget(), label) << "floating: asking to float does nothing";

    // The main window's menu asks the dock back.
    emit window->settingsLeftWindowDock(false);
    EXPECT_FALSE(dock->isFloating());
    EXPECT_FALSE(w->m_toolBox->isFloating());
    EXPECT_EQ(qobject_cast<QLabel*>(dock->titleBarWidget()), nullptr);

    // A report (state true) acts whatever the dock's state.
    w->askedToFloat(true);
    // The report leaves the tool box marked as floating while the dock is still docked. The
    // request that follows floats the dock all the same, so the test for "already so" looks at the
    // dock and not at the tool box.
    EXPECT_FALSE(dock->isFloating()) << "a report does not float the dock itself";
    EXPECT_TRUE(w->m_toolBox->isFloating());
    emit window->settingsLeftWindowFloat(false);
    EXPECT_TRUE(dock->isFloating());
}

// The dock's two handlers are called directly, so the conditions under which it reports can be
// checked one by one: becoming top level reports a float, and a dock location reports docking
// unless the dock is floating.
TEST_F(Organize, TheDockReportsItsOwnMoves)
{
    UberWindow* w = build();
    QDockLeftWindow* dock = w->m_settingsDock;
    QSignalSpy floats(dock, &QDockLeftWindow::settingsFloat);
    QSignalSpy docks(dock, &QDockLeftWindow::settingsDock);
    dock->topLevelChangedSlot(false);
    EXPECT_EQ(floats.count(), 0);
    dock->topLevelChangedSlot(true);
    ASSERT_EQ(floats.count(), 1);
    EXPECT_TRUE(floats.at(0).at(0).toBool());
    dock->dockLocationChangedSlot(Qt::LeftDockWidgetArea);
    ASSERT_EQ(docks.count(), 1);
    dock->setFloating(true);
    // Floating the dock may set off reports of its own, so the spy is emptied before the call that
    // is being checked.
    docks.clear();
    dock->dockLocationChangedSlot(Qt::LeftDockWidgetArea);
    EXPECT_EQ(docks.count(), 0) << "a floating dock is not docked";
}

// Qt passes a wheel event that a widget does not accept on to its parent. The filter sits on the
// inner window, the organize window's parent, and would count an event that got through.
TEST_F(Organize, WheelEventsStopAtTheWindow)
{
    UberWindow* w = build();
    WheelCounter counter;
    window->innerWindow()->installEventFilter(&counter);
    // An angle delta of 120 is one notch of an ordinary mouse wheel.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(counter.wheels, 0);
}

TEST_F(Organize, ClosingSavesTheSettingsClosesTheSlideshowAndDeletesTheWindow)
{
    UberWindow* w = build();
    w->setView(5);
    w->showSlideshow();
    QPointer<UberWindow> alive(w);
    QPointer<QDialog> dialog(w->m_slideshowDialog);
    // Stored as true beforehand, so that reading false after close() shows the value was written
    // and is not a default.
    globals->settings.setValue(QStringLiteral("/LastRun/Maximized"), true);
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(globals->settings.value(QStringLiteral("/LastRun/Maximized")).toBool());
    EXPECT_TRUE(globals->settings.contains(QStringLiteral("/UberWindow/UberWindowGeometry")));
    EXPECT_TRUE(globals->settings.contains(QStringLiteral("/UberWindow/innerGeometry")));
    EXPECT_TRUE(globals->settings.contains(QStringLiteral("/UberWindow/thumbViewSelection")));
    // close() returns while the window still exists. Its deferred delete runs inside spinUntil, so
    // the count and m_topWindow can be checked only after this wait.
    ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(storedCount(), 0);
    EXPECT_EQ(window->m_topWindow, nullptr);
}

// ---- settings ----

void select(UberWindow* w, const QList<HID>& hids, HID hot)
{
    // Puts records straight into the grid's selection, so no folder has to be loaded. The third id
    // is made from the version's number: HID(1, 17) gets DbID(1, 117). The additions and the hot
    // version lie between beginChange and endChange and so form one change.
    SelectionList& s = w->m_thumbView->m_selection;
    s.beginChange();
    for (const HID& h : hids)
        s.addItem(SelectionRecord(h, DbID(h.db, 2), DbID(h.db, 100 + h.hid)));
    s.setHot(hot, true);
    s.endChange();
}

TEST_F(Organize, SelectionAndHotVersionAndTheLookComeBackInTheNextRun)
{
    globals->settings.setValue(QStringLiteral("/UberWindow/UberWindowGeometry"), QByteArray());
    UberWindow* first = build();
    first->setView(5);
    select(first, {HID(1, 17), HID(1, 18), HID(1, 42)}, HID(1, 18));
    first->m_inner->setSizes({120, 480});
    first->m_toolBox->undisclose();
    first->saveSettings();
    // Entries are joined by "|", and the two numbers of an entry by a comma, database first.
    EXPECT_EQ(globals->settings.value(QStringLiteral("/UberWindow/thumbViewSelection")).toString(),
              QStringLiteral("1,17|1,18|1,42"));
    EXPECT_EQ(globals->settings.value(QStringLiteral("/UberWindow/thumbViewHotness")).toString(),
              QStringLiteral("1,18"));
    const QByteArray inner = first->m_inner->saveState();
    EXPECT_EQ(globals->settings.value(QStringLiteral("/UberWindow/innerGeometry")).toByteArray(), inner);
    EXPECT_EQ(globals->settings.value(QStringLiteral("/UberWindow/thumbViewModeViewStandard")).toInt(),
              int(first->m_thumbView->mode()))
        << "the main window is in its standard view";
    first->close();
    // The first window must be gone before the second is built, as both use the same settings keys
    // and the same place in the main window.
    ASSERT_TRUE(spinUntil([&] { return built.first().isNull(); }));

    UberWindow* second = build();
    second->setView(5);
    second->restoreSettings();
    // The restored versions land in the grid's m_specialVersions and m_specialHot, not in the live
    // selection that saveSettings read them from.
    EXPECT_EQ(second->m_thumbView->m_specialVersions, (QList<HID>{HID(1, 17), HID(1, 18), HID(1, 42)}));
    EXPECT_EQ(second->m_thumbView->m_specialHot, HID(1, 18));
    EXPECT_EQ(second->m_inner->orientation(), Qt::Horizontal);
    EXPECT_TRUE(second->m_toolBox->dWidgets()->isHidden()) << "the tool box was closed";
}

TEST_F(Organize, AnEmptySelectionStoresEmptyTextsAndRestoresNothing)
{
    UberWindow* w = build();
    w->setView(5);
    w->saveSettings();
    EXPECT_EQ(globals->settings.value(QStringLiteral("/UberWindow/thumbViewSelection")), QVariant(QString()));
    EXPECT_EQ(globals->settings.value(QStringLiteral("/UberWindow/thumbViewHotness")), QVariant(QString()));
    w->restoreSettings();
    EXPECT_TRUE(w->m_thumbView->m_specialVersions.isEmpty());
    EXPECT_EQ(w->m_thumbView->m_specialHot, HID());
}

TEST_F(Organize, StoredSelectionTextsThatAreNotPairsOfNumbersAreSkipped)
{
    struct Case {
        const char* selection;
        const char* hotness;
        QList<HID> versions;
        HID hot;
    };
    // Entries are judged one at a time. "|1,5||1,x|2" splits into an empty text, "1,5", another
    // empty text, "1,x" and "2", of which just "1,5" is two numbers. The last case shows that the
    // stored order is kept, not sorted.
    const Case cases[] = {
        {"|1,5||1,x|2", "1,5", {HID(1, 5)}, HID(1, 5)},
        {"1,5,6|2,7|,3,", "2,7", {HID(2, 7)}, HID(2, 7)},
        {"1,x", "1,5", {}, HID()},            // no valid entry: the hotness is ignored
        {"1,5", "x", {HID(1, 5)}, HID()},     // a hotness that is not two numbers
        {"1,5", "1,5,6", {HID(1, 5)}, HID()},
        {"4,9|3,8", "", {HID(4, 9), HID(3, 8)}, HID()},
    };
    UberWindow* w = build();
    for (const Case& c : cases) {
        // Cleared before each case, so that a result left over from the one before cannot pass for
        // a fresh one.
        w->m_thumbView->m_specialVersions.clear();
        w->m_thumbView->m_specialHot = HID();
        globals->settings.setValue(QStringLiteral("/UberWindow/thumbViewSelection"), QString::fromLatin1(c.selection));
        globals->settings.setValue(QStringLiteral("/UberWindow/thumbViewHotness"), QString::fromLatin1(c.hotness));
        w->restoreSettings();
        EXPECT_EQ(w->m_thumbView->m_specialVersions, c.versions) << c.selection;
        EXPECT_EQ(w->m_thumbView->m_specialHot, c.hot) << c.selection << " / " << c.hotness;
    }
}

// A resize starts a timer instead of saving at once, and while it runs further resizes add
// nothing. m_saveTimer holds the timer's id and goes back to 0 when the save is done.
TEST_F(Organize, ResizedPanelsSaveTheModeOnceWhenControlReturns)
{
    UberWindow* w = build();
    w->setView(5);
    w->resize(910, 640);
    globals->settings.remove(QStringLiteral("/UberWindow/alt1"));
    globals->settings.remove(QStringLiteral("/UberWindow/UberWindowGeometry"));
    globals->modes[5].windowSize = QSize();

    // With the preference set, nothing is saved on resize.
    globals->settings.setValue(QStringLiteral("/Preferences/layout"), true);
    // The event is sent by hand and changes no real size. The mode later stores 910 by 640, the
    // window's true size, and not the 300 by 200 named here.
    QResizeEvent resize(QSize(300, 200), QSize(200, 100));
    QApplication::sendEvent(w->m_thumbView, &resize);
    EXPECT_EQ(w->m_saveTimer, 0);

    globals->settings.setValue(QStringLiteral("/Preferences/layout"), false);
    QApplication::sendEvent(w->m_thumbView, &resize);
    const int pending = w->m_saveTimer;
    EXPECT_NE(pending, 0);
    QApplication::sendEvent(w->m_viewerPanel, &resize);
    EXPECT_EQ(w->m_saveTimer, pending) << "one save for any number of resizes";
    QResizeEvent other(QSize(300, 200), QSize(200, 100));
    QApplication::sendEvent(w, &other);
    ASSERT_TRUE(spinUntil([&] { return w->m_saveTimer == 0; }));
    EXPECT_TRUE(globals->settings.value(QStringLiteral("/UberWindow/alt1")).toBool()) << "mode 5 is family 1's twin";
    EXPECT_TRUE(globals->settings.contains(QStringLiteral("/UberWindow/UberWindowGeometry")));
    EXPECT_EQ(globals->modes[5].windowSize, QSize(910, 640));

    // Mode 1 stores its family's flag false.
    w->setView(1);
    QApplication::sendEvent(w->m_thumbView, &resize);
    ASSERT_TRUE(spinUntil([&] { return w->m_saveTimer == 0; }));
    // The default is true, so a missing key would fail the check; false has to have been stored.
    EXPECT_FALSE(globals->settings.value(QStringLiteral("/UberWindow/alt1"), true).toBool());
}

// The status bar's count and its "not in the grid" mark ask the top organize window's grid: a
// grid that shows no folder counts nothing and lists no version.
TEST_F(Organize, TheStatusCountsAskTheTopWindowsGridWhichShowsNothingYet)
{
    UberWindow* w = build();
    ASSERT_EQ(globals->getTopWindow(), w);
    ASSERT_TRUE(bool(CImageCountWidget::s_lists));
    ASSERT_TRUE(bool(CImageCountWidget::s_counts));
    for (const DbID& version : {DbID(1, 1), DbID(1, 5), DbID()})
        EXPECT_FALSE(CImageCountWidget::s_lists(version)) << version.db << ":" << version.id;
    // The return value is what counts here: false says that the grid has no figures to give.
    int total = -1, shown = -1, selected = -1;
    EXPECT_FALSE(CImageCountWidget::s_counts(total, shown, selected));
}

} // namespace

LMV_XDG_SANDBOX_MAIN
