// The organize window's construction and lifetime: its parts in their order, the panels it
// shows or hides, the actions it owns, the first show, closing, the settings dock, drops from
// outside and the queue slots.
#include "UI/Organize/UberWindow.h"

#include "Asset/AssetManager.h"
#include "UI/Kit/BToolBoxTabBar.h"
#include "UI/Viewer/CBasicImageView.h"
#include "UI/Kit/CEHandler.h"
#include "Catalogue/CFileOpener.h"
#include "UI/Panels/CImageCountWidget.h"
#include "UI/Slideshow/CSlideshowController.h"
#include "UI/Slideshow/CSlideshowSettingsView.h"
#include "Commands/Commander.h"
#include "Asset/ContainerAsset.h"
#include "DbManager/DbManager.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Utilities/Widgets/DragDropUtils.h"
#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"
#include "UI/Batch/MinimizableWorkProgressWidget.h"
#include "UI/Viewer/MultiImageView.h"
#include "Catalogue/PathTable.h"
#include "UI/Kit/PosEditableSplitter.h"
#include "Utilities/Product.h"
#include "Catalogue/ProgramArguments.h"
#include "UI/Organize/QDockLeftWindow.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Trees/MacDirectoryView.h"
#include "UI/Queues/QueueWidget.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/ThumbZoomBar.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QScreen>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace {

// Null when there are no globals or no main window yet, so callers test the result before use.
DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}

void styled(QWidget* widget)
{
    if (widget && globals && globals->style)
        globals->style->applyTo(widget);
}

QSettings* store()
{
    return globals ? &globals->settings : nullptr;
}

} // namespace

// Leaves m_built false, which makes the destructor return at once and the first show skip its
// restore. Parts a test hands in are therefore not deleted here, unless they are Qt children of
// the window.
UberWindow::UberWindow(BareTag, QWidget* parent) : QWidget(parent) {}

// Builds the parts in order of need: the tool box first, because it supplies the folder tree, then
// the grid, whose selection the slideshow and the viewer share, then the splitters that hold the
// panels. The flags that mark the window as ready are raised only after all of these exist.
// Closing the window deletes it, so a pointer to it must not be used after a close.
UberWindow::UberWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    DorrinMainWindow* main = mainWindow();
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("UberWindow"));
    if (main)
        main->m_topWindow = this;
    styled(this);
    setAcceptDrops(true);

    // The dock of the tool box, in the main window's inner window.
    m_settingsDock = new QDockLeftWindow(main ? main->innerWindow() : nullptr, Qt::WindowFlags());

    auto* tools = new QWidget(this);
    m_toolBox = new QueueToolBox(tools, "Organize");
    auto* toolsLayout = new QVBoxLayout(tools);
    auto* progress = new MinimizableWorkProgressWidget(tools);
    // Shrunk, the progress widget is as wide as the tool box's tab bar; without a tab bar it keeps
    // its own minimized size.
    progress->setMinimizedSize(m_toolBox->tabBar() ? m_toolBox->tabBar()->width() : progress->minimizedSize());
    progress->setObjectName(tr("Status"));
    connect(m_toolBox, SIGNAL(minimized()), progress, SLOT(minimize()));
    connect(m_toolBox, SIGNAL(maximized()), progress, SLOT(maximize()));
    tools->setContentsMargins(0, 0, 0, 0);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->setSpacing(0);
    // The tool box takes the spare height, and the progress widget gets only what it needs.
    toolsLayout->addWidget(m_toolBox, 100);
    toolsLayout->addWidget(progress, 0);

    m_settingsDock->setWidget(tools);
    // A bare widget in place of the title bar leaves the docked tool box without a caption;
    // askedToFloat() puts a label there instead.
    Utilities::replaceTitleBarWidget(*m_settingsDock, new QWidget);
    // restoreDockWidget() returns false when the inner window has no saved place for this dock,
    // and the dock then goes to the left side.
    if (main && !main->innerWindow()->restoreDockWidget(m_settingsDock))
        main->innerWindow()->addDockWidget(Qt::LeftDockWidgetArea, m_settingsDock);
    m_settingsDock->show();
    // Connected once the dock is placed: placing it is no docking by the user, and reporting it
    // would open the tool box and overwrite the visibility the last run left.
    connect(m_settingsDock, SIGNAL(settingsDock(bool)), this, SLOT(askedToDock(bool)));
    connect(m_settingsDock, SIGNAL(topLevelChanged(bool)), m_settingsDock, SLOT(topLevelChangedSlot(bool)));
    connect(m_settingsDock, SIGNAL(settingsFloat(bool)), this, SLOT(askedToFloat(bool)));
    // The main window's signals reach the same two slots as the dock's own; the bool they carry
    // tells the slots whether to move the dock or only to dress it.
    if (main) {
        connect(main, SIGNAL(settingsLeftWindowFloat(bool)), this, SLOT(askedToFloat(bool)));
        connect(main, SIGNAL(settingsLeftWindowDock(bool)), this, SLOT(askedToDock(bool)));
    }

    m_folderView = m_toolBox->folderView();
    m_thumbZoomBar = new ThumbZoomBar(nullptr);

    m_thumbView = new ThumbView(this, this);
    m_thumbView->setParent(this);
    // The status bar's count follows the top organize window's grid.
    CImageCountWidget::s_counts = [](int& total, int& shown, int& selected) {
        // The hook is static and can outlive this window, so it captures nothing and looks up the
        // top window at each call. It returns false when there is no such window or it has no
        // grid.
        auto* top = dynamic_cast<UberWindow*>(globals ? globals->getTopWindow() : nullptr);
        return top && top->m_thumbView && top->m_thumbView->imageCounts(total, shown, selected);
    };
    CImageCountWidget::s_lists = [](const DbID& version) {
        auto* top = dynamic_cast<UberWindow*>(globals ? globals->getTopWindow() : nullptr);
        return top && top->m_thumbView && top->m_thumbView->listsVersion(version);
    };
    // The grid ends up explicitly hidden, so Qt does not show it along with its parent; it appears
    // only when something shows it.
    m_thumbView->show();
    m_thumbView->hide();
    m_panels[0] = m_thumbView;

    m_thumbMainWindow = new QMainWindow(nullptr);
    m_thumbMainWindow->setObjectName(QStringLiteral("thumbMainWindow"));

    setAttribute(Qt::WA_WindowPropagation);
    if (globals && globals->style)
        setPalette(globals->style->palette());

    // The slideshow settings dialog, centred on the default screen.
    m_slideshowDialog = new QDialog(nullptr, Qt::Window);
    styled(m_slideshowDialog);
    m_slideshow = new CSlideshowController;
    CBasicImageView* slideView = m_slideshow->createImageView(m_slideshowDialog);
    slideView->resize(700, 600);
    slideView->setMinimumSize(600, 600);
    CSlideshowSettingsView* slideSettings = m_slideshow->createSettingsView(m_slideshowDialog);
    m_slideshow->setThumbView(m_thumbView);
    auto* slideLayout = new QHBoxLayout(m_slideshowDialog);
    slideLayout->addWidget(slideView, 15);
    slideLayout->addWidget(slideSettings, 0);
    slideLayout->setContentsMargins(0, 0, 0, 0);
    m_slideshowDialog->setMinimumSize(1000, 650);
    m_slideshowDialog->setWindowTitle(tr("%1 Slideshow Settings").arg(Product::applicationNameShortWithVersion()));
    // Centres by half sizes: on a 1920 by 1080 screen, a 1000 by 650 dialog goes to 460, 215.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect screen = primary ? primary->geometry() : QRect();
    const QSize dialog = m_slideshowDialog->size();
    m_slideshowDialog->move(screen.width() / 2 - dialog.width() / 2, screen.height() / 2 - dialog.height() / 2);

    // The viewer panel: the viewer, a spacer and the zoom tool bar.
    m_viewerPanel = new QWidget(m_thumbMainWindow);
    auto* panelLayout = new QVBoxLayout(m_viewerPanel);
    panelLayout->setSpacing(0);
    panelLayout->setContentsMargins(10, 10, 10, 10);
    m_zoomToolBar = new DorrinToolBar(m_viewerPanel);
    m_viewer = new MultiImageView(m_viewerPanel, this);
    auto* gap = new QWidget(m_viewerPanel);
    gap->setFixedHeight(30);
    panelLayout->addWidget(m_viewer);
    panelLayout->addWidget(gap);
    panelLayout->addWidget(m_zoomToolBar);
    m_viewer->setZoomToolbar(m_zoomToolBar);
    m_thumbView->setThumbZoomBar(m_thumbZoomBar);
    m_panels[1] = m_viewerPanel;

    // Both receive the address of the grid's own selection list, so the grid must be built before
    // this point and the list must stay in place while they use it.
    m_slideshow->setSelectionList(&m_thumbView->m_selection);
    m_viewer->setSelectionList(&m_thumbView->m_selection);

    if (m_folderView)
        connect(m_folderView, SIGNAL(folderSelected(const QString&)), this, SLOT(setBrowseDir(const QString&)));

    m_priority[0] = 0;
    m_priority[1] = 1;
    m_viewMode = -1;
    m_layout = 2;

    m_outer = new PosEditableSplitter(this, "outer");
    m_outer->setHandleWidth(2);
    styled(m_thumbMainWindow);
    m_outer->insertWidget(0, m_thumbMainWindow);
    m_outer->setStretchFactor(0, 0);
    m_outer->setStretchFactor(1, 1);

    m_inner = new QSplitter(nullptr);
    m_inner->setObjectName(QStringLiteral("inner"));
    m_inner->setHandleWidth(2);
    m_inner->setParent(m_thumbMainWindow);
    m_inner->move(0, 0);
    m_thumbMainWindow->setCentralWidget(m_inner);
    m_thumbMainWindow->hide();
    m_thumbMainWindow->show();
    m_inner->show();
    styled(m_inner);
    styled(m_outer);
    // Keeps the user from dragging a splitter handle until a panel has no size left.
    m_inner->setChildrenCollapsible(false);
    m_outer->setChildrenCollapsible(false);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_outer, 0, 0);
    m_inner->show();
    m_outer->show();

    // The filter brings the panels' events to this window's eventFilter().
    for (QWidget* panel : m_panels) {
        panel->installEventFilter(this);
        styled(panel);
    }

    m_saveTimer = 0;
    // Raised last: until now redoLayout() does nothing and showEvent() skips the restore, so
    // events that arrive during construction cannot act on a half-built window.
    m_layoutReady = true;
    m_built = true;

    // The count goes up by one here and down by one in the destructor, so two open windows leave 2
    // in the store.
    if (QSettings* s = store()) {
        // Windows open at once: a count no run could reach is taken as the most there could be.
        s->setValue(QStringLiteral("/UberWindow/count"), lmv::readWhole(*s, QStringLiteral("/UberWindow/count"), 0, 0,
                                                                        9999) + 1);
        // Nothing reads it (the tool box keeps its tab under its own name); kept for older runs.
        if (!s->contains(QStringLiteral("LastRun/Organize/currentTab")))
            s->setValue(QStringLiteral("LastRun/Organize/currentTab"), 1);
    }

    if (main) {
        if (QAction* next = main->action(DorrinMainWindow::ACT_NEXT_IMAGE))
            connect(next, SIGNAL(triggered(bool)), m_thumbView, SLOT(selectNext()));
        if (QAction* previous = main->action(DorrinMainWindow::ACT_PREVIOUS_IMAGE))
            connect(previous, SIGNAL(triggered(bool)), m_thumbView, SLOT(selectPrevious()));
        main->setupToolBarActions();
    }
    if (globals)
        CEHandler::message(globals->eventHandler, BString(tr("Loading shortcuts")), 4000);
    // The model is filled from the action model first, and only then does readKeys() run on it.
    if (main && main->shortcutModel() && main->actionShortcutModel()) {
        main->shortcutModel()->copyFrom(main->actionShortcutModel());
        main->shortcutModel()->readKeys();
    }
}

// Undoes the registration and the count first, then deletes the parts. The order among the parts
// matters, because deleting one may take others with it.
UberWindow::~UberWindow()
{
    if (!m_built)
        return;
    if (globals)
        globals->removeWindow(this);
    if (QSettings* s = store()) {
        // The upper bound is 10000, not 9999, because the constructor can write 9999 + 1. A count
        // of 0 is left alone, so it never turns negative.
        const int count = lmv::readWhole(*s, QStringLiteral("/UberWindow/count"), 0, 0, 10000);
        if (count > 0)
            s->setValue(QStringLiteral("/UberWindow/count"), count - 1);
    }
    // Cleared only while it still points here; a window built later has put itself in its place.
    if (DorrinMainWindow* main = mainWindow())
        if (main->m_topWindow == this)
            main->m_topWindow = nullptr;
    // The parts that are not children of this window: the inner main window (with the panels
    // in its splitter), a panel standing alone, the dock in the main window, the slideshow.
    QPointer<QWidget> panels[2] = {m_panels[0], m_panels[1]};
    // The grid places its zoom bar in a layout of its own, so the bar may go with the grid.
    QPointer<QWidget> zoomBar = m_thumbZoomBar;
    // Deleting this window also deletes a panel that sits inside it. The guarded pointer to that
    // panel then reads null and the loop's delete does nothing, while a panel standing outside is
    // deleted by the loop. Plain pointers would delete the first kind twice.
    delete m_thumbMainWindow;
    for (QPointer<QWidget>& panel : panels)
        delete panel.data();
    // The guarded pointer is null if the main window has already deleted the dock.
    delete m_settingsDock.data();
    delete m_slideshowDialog;
    delete m_slideshow;
    delete zoomBar.data();
}

// ---- panels and actions ----

namespace {
// Runs `change` with the grid's sizes free to follow, then lays the grid out again (without a
// grid, only the change).
void withGridResizing(ThumbView* grid, const std::function<void()>& change)
{
    // Both flags go up before the change, so that resizing caused by the change already finds them
    // set, and come down only after setupSizes() has run.
    if (grid) {
        grid->m_sizeUnlocked = true;
        grid->m_resizing = true;
    }
    change();
    if (grid) {
        grid->setupSizes();
        grid->m_sizeUnlocked = false;
        grid->m_resizing = false;
    }
}
} // namespace

// Showing a panel runs inside withGridResizing(), so the grid is laid out again once for the whole
// change. Hiding the grid needs no such pass. An index other than 0 or 1 does nothing.
void UberWindow::togglePanel(int index, bool show)
{
    ThumbView* grid = m_thumbView;
    if (index == 0) {
        if (!grid)
            return;
        if (show)
            withGridResizing(grid, [grid] { grid->show(); });
        else
            grid->hide();
        // The actions follow the requested state, not the grid's isVisible(), which stays false
        // while a parent is hidden.
        grid->setupActions(show);
    } else if (index == 1) {
        if (!m_viewerPanel)
            return;
        if (show) {
            // The mode toggle and the panel's show go into one change, so the grid computes its
            // sizes once, after both.
            withGridResizing(grid, [this, grid] {
                if (grid)
                    grid->setModeToggle(ThumbView::Grid, true);
                m_viewerPanel->show();
            });
        } else if (grid && grid->mode() != ThumbView::Grid) {
            withGridResizing(grid, [this, grid] {
                grid->setModeToggle(ThumbView::Grid, false);
                m_viewerPanel->hide();
            });
        } else {
            m_viewerPanel->hide();
        }
        if (m_viewer)
            m_viewer->setupActions(show);
    }
}

void UberWindow::doPanel(bool show)
{
    // An action named "2" toggles index 1. A name that is no number converts to 0 and gives index
    // -1, which togglePanel() ignores. Called directly, without a signal, there is no sender and
    // nothing happens.
    const QObject* from = sender();
    if (from)
        togglePanel(from->objectName().toInt() - 1, show);
}

void UberWindow::setupActions()
{
    // The menu bar belongs to the main window, so a hidden window leaves its actions as they are.
    if (isHidden())
        return;
    DorrinMainWindow* main = mainWindow();
    if (DorrinMenuBar* bar = main ? main->menuBarWidget() : nullptr) {
        for (QAction* a : {bar->copySettingsAction(), bar->pasteSettingsAction(), bar->pasteHotAction(),
                           bar->selectAllAction(), bar->deselectAllAction()})
            if (a)
                a->setEnabled(true);
    }
    if (m_zoomToolBar) {
        // The cursor actions are switched off before the viewer and the grid set their states
        // below; in the opposite order, any cursor action those two enable would be lost. The tool
        // bar's hidden action is passed over.
        for (DorrinToolBar::cursorModes mode : {DorrinToolBar::CUR_PAN, DorrinToolBar::CUR_ROTATE,
                                                DorrinToolBar::CUR_WHITE, DorrinToolBar::CUR_CROP,
                                                DorrinToolBar::CUR_REDEYE}) {
            QAction* a = m_zoomToolBar->cursorToAction(mode);
            if (a && a != m_zoomToolBar->hiddenAction())
                a->setEnabled(false);
        }
        // Profiler mode only ever enables this action; nothing here disables it when the mode is
        // off.
        if (QAction* profile = m_zoomToolBar->developerAction())
            if (globals && globals->profilerMode)
                profile->setEnabled(true);
    }
    if (m_viewer)
        m_viewer->setupActions(m_viewer->isVisible());
    if (m_thumbView)
        m_thumbView->setupActions(m_thumbView->isVisible());
}

int UberWindow::cursorMode() const
{
    // A window without a tool bar reports CUR_NONE, so callers need no test of their own.
    return m_zoomToolBar ? int(m_zoomToolBar->cursorMode()) : int(DorrinToolBar::CUR_NONE);
}

void UberWindow::setCursorMode(int c)
{
    if (m_zoomToolBar)
        m_zoomToolBar->setCursorMode(DorrinToolBar::cursorModes(c), false);
}

void UberWindow::showSlideshow()
{
    if (!m_slideshowDialog)
        return;
    m_slideshowDialog->show();
    m_slideshowDialog->raise();
    m_slideshowDialog->activateWindow();
}

void UberWindow::setIDList(IDList* list)
{
    // Only the pointer is kept and the destructor does not delete it, so the list stays with its
    // owner and must outlive its use here.
    m_idList = list;
}

// ---- the settings dock ----

void UberWindow::askedToFloat(bool state)
{
    if (!m_settingsDock || !m_toolBox)
        return;
    // With false this is a request: a docked tool box gets its caption and is then floated, and
    // one already floating is left alone. With true the dock is not moved, only its caption and
    // the tool box's state are brought into line.
    if (!m_settingsDock->isFloating() || state) {
        m_toolBox->disclose();
        m_toolBox->setFloating(true);
        Utilities::replaceTitleBarWidget(*m_settingsDock, new QLabel(tr("Tools Panel")));
        if (!state)
            m_settingsDock->setFloating(true);
    }
}

void UberWindow::askedToDock(bool state)
{
    if (!m_settingsDock || !m_toolBox)
        return;
    // The mirror of askedToFloat(): false docks a floating tool box and ignores a docked one,
    // while true only removes the caption and updates the tool box.
    if (m_settingsDock->isFloating() || state) {
        m_toolBox->disclose();
        m_toolBox->setFloating(false);
        Utilities::replaceTitleBarWidget(*m_settingsDock, new QWidget);
        if (!state)
            m_settingsDock->setFloating(false);
    }
}

// ---- showing and closing ----

bool UberWindow::restoreLastRun()
{
    // Runs before the catalogue checks, so the last selection is asked for even when a later step
    // fails and the result is false.
    Commander* commander = Commander::instance();
    commander->setupAlphaMessages();
    commander->restoreLastSelection();

    const DbIndex tmp = DbManager::s_tmpDb;
    AssetManager* assets = AssetManager::instance();
    AutoUser held;
    // Row 1 is the top container of the temporary catalogue. It is fetched and waited for first,
    // so an unusable catalogue ends the restore before anything in it is changed.
    const DbID topId(tmp, 1);
    AssetPtr<ContainerAsset> top(assets->getAsset(topId, "", false));
    if (top.isNull()) {
        qDebug() << "UberWindow::showEvent() can't get the top of the db " << topId;
        return false;
    }
    if (top->waitBlock(held) != 0) {
        qDebug() << "UberWindow::showEvent() can't validate cache" << topId;
        return false;
    }
    const BString stored = CFileOpener::openedFilesPath();
    PathTableItem row;
    // No row for the opened-files path means there is no container to empty, which counts as
    // success.
    if (!assets->pathTable.doesPathExist(row, tmp, stored))
        return true;
    AssetPtr<ContainerAsset> opened(assets->ioAssetManager()->getAsset(BString(), "container", row.id));
    if (opened.isNull()) {
        qDebug() << "UberWindow::showEvent() can't get a container to use";
        return false;
    }
    if (opened->waitBlock(held) != 0) {
        qDebug() << "UberWindow::showEvent() can't validate opened file container" << opened->dbId();
        return false;
    }
    // The container of opened files is emptied, so files opened in an earlier run do not turn up
    // among the new ones.
    if (!opened->removeAllChildren(true)) {
        qDebug() << "UberWindow::showEvent() could not empty the opened file container" << opened->dbId();
        return false;
    }
    return true;
}

void UberWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The restore belongs to the first show of a fully built window; later shows stop here.
    if (!m_firstShow || !m_built)
        return;
    // Files named in the program arguments take the place of the last run's restore. If the
    // restore fails, the early return leaves m_firstShow true, so the next show tries again.
    if (!m_openArgumentFiles && !restoreLastRun())
        return;
    // The waits above keep events flowing, so the flag is read again.
    if (m_openArgumentFiles && globals && globals->programArguments) {
        const QStringList files = globals->programArguments->filenamesList();
        if (!files.isEmpty())
            new CFileOpener(files, true);
    }
    m_firstShow = false;
}

void UberWindow::closeEvent(QCloseEvent* event)
{
    // Settings and the maximized state are stored while the window still shows, before hide()
    // changes what can be read from it.
    saveSettings();
    if (QSettings* s = store())
        s->setValue(QStringLiteral("/LastRun/Maximized"), isMaximized());
    // Delivers the events posted so far while the parts still exist; accepting the close at the
    // end lets Qt delete the window.
    if (isVisible()) {
        hide();
        QCoreApplication::sendPostedEvents();
    }
    closeAll();
    event->accept();
}

void UberWindow::closeAll()
{
    // The dialog has no parent, so it would stay on the screen after the window closed. A bare
    // window has no dialog at all.
    if (m_slideshowDialog && m_slideshowDialog->isVisible())
        m_slideshowDialog->close();
}

void UberWindow::wheelEvent(QWheelEvent* event)
{
    // Accepting the event stops Qt from passing a wheel turn that no child used on to the parent
    // widget.
    event->accept();
}

// ---- drops from outside ----

void UberWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only after the drag has been accepted, so this handler and dropEvent()
    // must go by the same helper.
    DragDropUtils::ExternalFile::dragEnterEvent(event);
}

void UberWindow::dropEvent(QDropEvent* event)
{
    DragDropUtils::ExternalFile::dropEvent(event);
}

// ---- queues ----

namespace {
// Takes the ids from the selection's visible records, in the order the selection gives them;
// without a grid the list is empty.
QList<HID> visibleHids(const ThumbView* grid)
{
    QList<HID> hids;
    if (grid)
        for (const SelectionRecord& r : grid->m_selection.visibleRecords())
            hids << r.hid;
    return hids;
}
} // namespace

void UberWindow::batchSelected(BatchQueue* queue)
{
    // An empty selection is not filtered out here: the queue is then called with an empty id list.
    // The path list is always empty, since the items come from the grid.
    if (queue)
        BatchQueueWidget::staticQueueItems(QStringList(), visibleHids(m_thumbView), queue, true);
}

void UberWindow::printSelected(PrintQueue* queue)
{
    if (queue)
        PrintQueueWidget::staticQueueItems(QStringList(), visibleHids(m_thumbView), queue, true);
}
