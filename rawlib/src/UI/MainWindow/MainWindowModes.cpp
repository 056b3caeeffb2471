// The main window's view modes, full screen, heads-up panels, tool settings windows, toggles,
// catalogues, preferences, persistence, closing and destruction.
#include "UI/Kit/DorrinMainWindow.h"

#include "Batch/BatchQueue.h"
#include "UI/Metadata/CExifHud.h"
#include "Catalogue/CFileOpener.h"
#include "UI/Panels/CHudWidget.h"
#include "Commands/Commander.h"
#include "UI/Trees/DBView.h"
#include "DbManager/DbManager.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Tools/DorrinToolBar.h"
#include "Utilities/Widgets/DragDropUtils.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Asset/AssetManager.h"
#include "Plugins/PluginManager.h"
#include "Catalogue/PreviewManager.h"
#include "UI/Queues/PrintProgressDialog.h"
#include "Print/PrintQueue.h"
#include "Utilities/Product.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"
#include "UI/Dialogs/WaitForShutDownDialog.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>

namespace {
// The callers below test the result for null, because the main window can already be running
// before an organize window has been created.
UberWindow* topWindow()
{
    return topOrganizeWindow();
}

// Finds only tool windows that are direct children of the owner; one nested inside another widget
// is left out. The result is a list of its own, so callers can hide or show windows while they go
// through it.
QList<SettingsWindow*> toolWindows(QObject* owner)
{
    return owner->findChildren<SettingsWindow*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

// The registration in the globals goes first, so code that runs during the rest of the teardown
// and asks globals->mainWindow no longer gets a half-destroyed window. Queues and shortcut models
// follow while the members they use still exist.
DorrinMainWindow::~DorrinMainWindow()
{
    // Compared with this so that a different window registered in the meantime keeps its
    // registration.
    if (globals && globals->mainWindow == this)
        globals->mainWindow = nullptr;
    dropQueues();
    // The window is going: the keys' file stays as it was, and the log says why.
    if (m_userShortcuts && m_userShortcuts->isChanged() && !m_userShortcuts->writeKeys())
        qWarning("The changed shortcuts could not be saved");
    // The condition above calls writeKeys() only for a changed set, so an unchanged one never
    // touches the file. The model must live until that write is done.
    delete m_userShortcuts;
    // shortcutModel() returns this pointer as it is, so after the delete it has to be null rather
    // than dangling.
    m_userShortcuts = nullptr;
    delete m_actionShortcuts;
    m_actionShortcuts = nullptr;
    // A menu bar with a parent is deleted by that parent. Deleting just the parentless one here
    // frees it exactly once in both cases.
    if (m_menuBar && !m_menuBar->parent())
        delete m_menuBar.data();
}

// ---- view modes ----

void DorrinMainWindow::setViewMode(viewModes mode)
{
    // Without an organize window nothing changes, not even viewMode or the checked action, so a
    // caller that comes too early has to ask again later.
    UberWindow* top = topWindow();
    if (!top) {
        qDebug("::viewMode called too soon! uberwindow is not created yet...");
        return;
    }
    // The action is made checkable first, because a checked state has no effect on an action that
    // is not checkable.
    auto check = [this](int id) {
        if (QAction* a = action(id)) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    };
    switch (mode) {
    case StandardViewMode: {
        check(ACT_STANDARD_VIEW);
        // Panel 0 is the thumbnail side and panel 1 the image viewer: thumbnail view below shows 0
        // and hides 1, image view does the reverse.
        top->togglePanel(0, true);
        top->togglePanel(1, true);
        const QString splitterKey = QStringLiteral("/UberWindow/innerGeometryViewStandard");
        const QString modeKey = QStringLiteral("/UberWindow/thumbViewModeViewStandard");
        // The splitter layout and the thumbnail mode belong together. If just one of the two keys
        // is stored, both panels are still shown but neither value is restored.
        if (globals->settings.contains(splitterKey) && globals->settings.contains(modeKey)) {
            if (top->m_inner)
                top->m_inner->restoreState(lmv::readBytes(globals->settings, splitterKey));
            const int thumbMode = lmv::readWhole(globals->settings, modeKey, 0, ThumbView::Grid,
                                                 ThumbView::VerticalStrip);
            // Only 1 and 2 are passed on; with any other value, 0 included, the thumbnail view
            // keeps the mode it already has.
            if ((thumbMode == 1 || thumbMode == 2) && top->m_thumbView)
                top->m_thumbView->setMode(ThumbView::Mode(thumbMode));
        }
        break;
    }
    case ThumbnailViewMode:
        check(ACT_THUMBNAIL_VIEW);
        top->togglePanel(0, true);
        top->togglePanel(1, false);
        break;
    case ImageViewMode:
        check(ACT_IMAGE_VIEW);
        top->togglePanel(0, false);
        top->togglePanel(1, true);
        break;
    // An unknown mode such as viewModes(3) leaves before the bookkeeping below, so the current
    // mode, the previous one and the image-only flag all stay as they were.
    default:
        return;
    }
    // The old mode is kept before it is overwritten. Setting the same mode twice makes it its own
    // predecessor: standard, image, image leaves image as the previous mode, and going back then
    // changes nothing.
    m_previousViewMode = viewMode;
    viewMode = mode;
    // Each successful switch ends image-only mode, so setImageOnlyMode() has to raise the flag
    // after calling this method.
    m_imageOnly = false;
}

void DorrinMainWindow::doImageView()
{
    setViewMode(ImageViewMode);
}

void DorrinMainWindow::doBrowseView()
{
    setViewMode(StandardViewMode);
    // The scroll comes after the switch, when the thumbnail panel is shown again and has the place
    // the new mode gives it.
    if (UberWindow* top = topWindow())
        if (top->m_thumbView)
            top->m_thumbView->ensureLastTouchedVisible();
}

void DorrinMainWindow::doThumbView()
{
    setViewMode(ThumbnailViewMode);
    if (UberWindow* top = topWindow())
        if (top->m_thumbView)
            top->m_thumbView->ensureLastTouchedVisible();
}

void DorrinMainWindow::setImageOnlyMode()
{
    setViewMode(ImageViewMode);
    // Set last, because setViewMode() has just cleared it.
    m_imageOnly = true;
}

// The result tells the caller whether there was an image-only mode to leave. A second call in a
// row returns false, since the switch made by the first one cleared the flag.
bool DorrinMainWindow::clearImageOnlyMode()
{
    if (!m_imageOnly)
        return false;
    // Goes by the previous mode: thumbnail view, then image-only, then this call ends in thumbnail
    // view, with image view as the new previous mode.
    setViewMode(viewModes(m_previousViewMode));
    return true;
}

// ---- full screen ----

void DorrinMainWindow::toggleFullScreen(bool)
{
    // The window's real state decides, not the signal's argument, so the method also works when an
    // action's check mark is out of step.
    if (isFullScreen()) {
        showNormal();
        // triggerFullScreen() saves no geometry, so the stored one may be empty here. In that case
        // showNormal() alone decides the size and place.
        if (!m_fullScreenGeometry.isEmpty() && !restoreGeometry(m_fullScreenGeometry))
            qDebug("Unable to restore window geometry.");
        return;
    }
    // Must be taken before the window goes full screen, otherwise the way back would restore the
    // full-screen size.
    m_fullScreenGeometry = saveGeometry();
    showFullScreen();
}

void DorrinMainWindow::triggerFullScreen()
{
    showFullScreen();
}

// ---- heads-up panels: magnifier and EXIF are never shown together ----

void DorrinMainWindow::toggleAntKillerView(bool)
{
    if (!m_magnifier)
        return;
    if (m_magnifier->isVisible()) {
        m_magnifier->setVisible(false);
        return;
    }
    // Hiding the EXIF panel before showing the magnifier keeps the two exclusive; toggleExifView()
    // does the same the other way round. Hiding one does not bring the other back.
    if (m_exif && m_exif->isVisible())
        m_exif->setVisible(false);
    m_magnifier->setVisible(true);
}

void DorrinMainWindow::toggleExifView(bool)
{
    if (!m_exif)
        return;
    if (m_exif->isVisible()) {
        m_exif->setVisible(false);
        return;
    }
    if (m_magnifier && m_magnifier->isVisible())
        m_magnifier->setVisible(false);
    m_exif->setVisible(true);
}

void DorrinMainWindow::toggleHistoryView(bool)
{
    // The history panel takes no part in that exclusion and may be open next to either of the two.
    if (m_history)
        m_history->setVisible(!m_history->isVisible());
}

// ---- tool settings windows ----

void DorrinMainWindow::toggleVisible(int i)
{
    // The index has to be checked first, because at() must not be called outside the list.
    if (i < 0 || i >= SettingsWindow::s_tools.size())
        return;
    // isHidden() tells the window's own state. isVisible() would also be false when merely a
    // parent is not shown, and the toggle would then go the wrong way.
    if (SettingsWindow* w = SettingsWindow::findByName(SettingsWindow::s_tools.at(i).toolName, false))
        w->setVisible(w->isHidden());
}

void DorrinMainWindow::hideAllTools(int)
{
    const QString key = QStringLiteral("/Preferences/m_hideTools");
    // The stored flag decides the direction, not the member, so the alternation carries on after a
    // restart. Stored false: the tools are hidden and true is stored. The next call reads true,
    // reveals them and stores false.
    m_toolsHidden = globals && lmv::readFlag(globals->settings, key, false);
    if (m_toolsHidden) {
        // Which windows were open before hiding is not remembered, so revealing also shows those
        // that were already hidden by then.
        revealAllTools(0);
        m_toolsHidden = false;
    } else {
        m_toolsHidden = true;
        for (SettingsWindow* w : toolWindows(this))
            if (w->isVisible())
                w->hide();
    }
    if (globals)
        globals->settings.setValue(key, m_toolsHidden);
}

void DorrinMainWindow::revealAllTools(int)
{
    for (SettingsWindow* w : toolWindows(this))
        if (!w->isVisible())
            w->show();
}

void DorrinMainWindow::closeAllTools(int)
{
    for (SettingsWindow* w : toolWindows(this)) {
        w->hide();
        // The deletion waits for the event loop, hence the hide() before it, which makes the
        // window vanish at once. Until then the window is still a child, and toolWindows() still
        // finds it.
        w->deleteLater();
    }
}

// This slot and the four after it just turn a command into a signal; no floating or docked state
// is kept here.
void DorrinMainWindow::restoreSettingsWindow()
{
    emit settingsWindowRestoreDefaultPosition();
}

void DorrinMainWindow::floatSettingsWindow()
{
    emit settingsWindowFloat();
}

void DorrinMainWindow::showHideFloatingSettingsWindow()
{
    emit settingsWindowShowHideFloating();
}

void DorrinMainWindow::floatSettingsLeftWindow()
{
    emit settingsLeftWindowFloat(false);
}

void DorrinMainWindow::dockSettingsLeftWindow()
{
    emit settingsLeftWindowDock(false);
}

void DorrinMainWindow::toggleBothLeftRightPanel()
{
    // With globals present their registered window is used, which need not be this one, and
    // nothing happens if none is registered. Only without globals does this window serve itself.
    DorrinMainWindow* w = globals ? globals->mainWindow : this;
    if (!w)
        return;
    // Going through the actions runs whatever is connected to them. Each side is triggered on its
    // own, without a look at the state of the other.
    if (QAction* a = w->action(ACT_TOGGLE_LEFT_PANEL))
        a->trigger();
    if (QAction* a = w->action(ACT_TOGGLE_RIGHT_PANEL))
        a->trigger();
}

// ---- status bar and toggles ----

void DorrinMainWindow::toggleStatusBar(bool)
{
    // QMainWindow creates a status bar here if it has none, so the pointer is never null.
    // isHidden() makes the toggle right even before the window itself is shown.
    QStatusBar* bar = statusBar();
    const bool show = bar->isHidden();
    bar->setVisible(show);
    if (globals)
        globals->settings.setValue(QStringLiteral("/MainWindow/StatusBar"), show);
}

void DorrinMainWindow::toggleSoftProofing(bool toggle)
{
    emit handleToggleSoftProofing(toggle);
}

void DorrinMainWindow::toggleMaintainZoomWhenSwitchingImages()
{
    if (globals)
        globals->setMaintainZoomWhenSwitchingImages(!globals->maintainZoomWhenSwitchingImages);
}

void DorrinMainWindow::setLockedZoom(bool on)
{
    if (globals)
        globals->setLockZoom(on);
    if (QAction* a = action(ACT_LOCK_POSITION_AND_ZOOM))
        a->setIcon(on ? m_lockIcon : m_unlockIcon);
}

// The asset that changed is not looked at; setupActions() works out the states afresh.
void DorrinMainWindow::hotnessChanged(AssetPtr<VersionAsset>)
{
    setupActions();
}

void DorrinMainWindow::refreshFileSystem()
{
    UberWindow* top = topWindow();
    if (top && top->m_folderView)
        top->m_folderView->refresh();
}

// ---- pan override ----

void DorrinMainWindow::beginPanOverride()
{
    UberWindow* top = topWindow();
    // m_panOverride ignores a repeated begin: begin, begin, end sets the cursor mode once and
    // restores it once.
    if (!globals || !top || !top->m_zoomToolBar || m_panOverride)
        return;
    top->m_zoomToolBar->setCursorMode(DorrinToolBar::cursorModes(1), true);
    m_panOverride = true;
}

void DorrinMainWindow::endPanOverride()
{
    UberWindow* top = topWindow();
    // Restores only after a begin that took effect, so a stray end leaves the cursor mode chosen
    // by the user alone.
    if (top && top->m_zoomToolBar && m_panOverride)
        top->m_zoomToolBar->restoreCursorMode();
    if (globals)
        m_panOverride = false;
}

// ---- keys, wheel, drops, file requests ----

void DorrinMainWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        DorrinMainWindow* w = globals && globals->mainWindow ? globals->mainWindow : this;
        if (QAction* a = w->action(ACT_REMOVE_VERSION))
            a->activate(QAction::Trigger);
    }
    // Ignored even when Delete was handled above, so the event goes on to the parent as an
    // unhandled one would.
    event->ignore();
}

void DorrinMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void DorrinMainWindow::wheelEvent(QWheelEvent* event)
{
    // Accepted without any action, which stops the wheel event from travelling further up.
    event->accept();
}

void DorrinMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    DragDropUtils::ExternalFile::dragEnterEvent(event);
}

void DorrinMainWindow::dropEvent(QDropEvent* event)
{
    DragDropUtils::ExternalFile::dropEvent(event);
}

void DorrinMainWindow::openSig(QString str)
{
    activateWindow();
    qDebug().noquote() << "Activate\t" << QStringLiteral("\"%1\"").arg(str);
    // The string holds paths joined by two bars: "a||b" gives two entries. Empty parts are kept,
    // so "a||||b" gives three, with an empty one in the middle.
    new CFileOpener(str.split(QStringLiteral("||"), Qt::KeepEmptyParts, Qt::CaseSensitive), false);
}

// ---- plug-ins and camera modules ----

bool DorrinMainWindow::openPluginDialog(const QString& key, const QString& title, const QString& filter,
                                        QStringList& files)
{
    // The same key supplies the folder the dialog starts in and receives the one chosen, so each
    // kind of package remembers its own place.
    const QString folder = globals ? lmv::readText(globals->settings, key) : QString();
    files = QFileDialog::getOpenFileNames(this, title, folder, filter);
    if (files.isEmpty())
        return false;
    // Reached only after a real choice, so cancelling keeps the old folder. For /a/kit.kvzcam the
    // value stored is /a.
    if (globals)
        globals->settings.setValue(key, QFileInfo(files.first()).path());
    return true;
}

void DorrinMainWindow::installPlugin()
{
    // The dialog is the first operand of the condition, so the chosen folder is remembered even if
    // there is no plug-in manager to install with.
    QStringList files;
    if (openPluginDialog(QStringLiteral("plugin/install/lastdir"), tr("Install Plugin"),
                         tr("%1 Plugin Archive (*.kvzplug)").arg(Product::applicationNameShortWithVersion()), files)
        && globals && globals->pluginManager)
        globals->pluginManager->installPlugins(files);
}

void DorrinMainWindow::installCamera()
{
    QStringList files;
    if (openPluginDialog(QStringLiteral("camera/install/lastdir"), tr("Install Camera"),
                         tr("%1 Camera Archive (*.kvzcam)").arg(Product::applicationNameShortWithVersion()), files)
        && globals && globals->pluginManager)
        globals->pluginManager->installCameras(files);
}

// ---- catalogues and preferences ----

namespace {
// Each step on the way to the tree may be missing, and then there is nothing to refresh.
void refreshCatalogueActions()
{
    UberWindow* top = topWindow();
    if (!top || !top->m_toolBox)
        return;
    if (DBView* tree = top->m_toolBox->dbView())
        tree->setupActions();
}
} // namespace

void DorrinMainWindow::newCatalogTriggered(bool triggered)
{
    // This slot can be called without going through the action, so a disabled or absent action has
    // to be honoured here.
    QAction* a = action(ACT_NEW_CATALOG);
    if (a && a->isEnabled())
        DbManager::instance()->newCatalog(triggered);
    // Runs even when no catalogue was created, so the tree's actions match the present state in
    // either case.
    refreshCatalogueActions();
}

void DorrinMainWindow::openCatalogTriggered(bool triggered)
{
    QAction* a = action(ACT_OPEN_CATALOG);
    if (a && a->isEnabled())
        DbManager::instance()->openCatalog(triggered);
    refreshCatalogueActions();
}

void DorrinMainWindow::openPreferences()
{
    GlobalsServices::runPreferencesDialog(globals && globals->mainWindow ? globals->mainWindow : this);
}

void DorrinMainWindow::settingsDefault()
{
    QWidget* parent = globals && globals->mainWindow ? globals->mainWindow : this;
    QMessageBox::question(parent, tr("Save as Default Settings"),
                          tr("This will save the current control values as your default settings.\n This means that "
                             "every time you open a new image, these settings will be used.\n\n Are you sure you "
                             "want to do this?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

QMenu* DorrinMainWindow::createPopupMenu()
{
    return QMainWindow::createPopupMenu();
}

// ---- settings persistence ----

void DorrinMainWindow::saveSettings()
{
    if (!globals)
        return;
    BSettings2& s = globals->settings;
    s.setValue(QStringLiteral("/MainWindow/Geometry"), saveGeometry());
    // The version number 0 has to match the one restoreSettings() passes, because restoreState()
    // refuses a state saved under another version.
    s.setValue(QStringLiteral("/MainWindow/State"), saveState(0));
    s.setValue(QStringLiteral("/MainWindow/ViewMode"), viewMode);
    s.setValue(QStringLiteral("/theWindow/Geometry"), m_theWindow->saveGeometry());
    s.setValue(QStringLiteral("/theWindow/State"), m_theWindow->saveState(0));
}

void DorrinMainWindow::restoreSettings()
{
    if (!globals)
        return;
    BSettings2& s = globals->settings;
    // Geometry comes before state, so that docks and toolbars are laid out in the final window
    // size. Both calls reject an empty array and leave the window as it is.
    restoreGeometry(lmv::readBytes(s, QStringLiteral("/MainWindow/Geometry")));
    restoreState(lmv::readBytes(s, QStringLiteral("/MainWindow/State")), 0);
    // The stored view mode is not applied: the organize window restores its own.
    viewMode = StandardViewMode;
    m_theWindow->restoreGeometry(lmv::readBytes(s, QStringLiteral("/theWindow/Geometry")));
    m_theWindow->restoreState(lmv::readBytes(s, QStringLiteral("/theWindow/State")), 0);
}

// ---- window activation ----

void DorrinMainWindow::windowActive(QWidget* w)
{
    qDebug("windowActive: New active window...");
    // The cast gives null for every other kind of window and for a null pointer; those cases go on
    // to the lower half.
    auto* uber = dynamic_cast<UberWindow*>(w);
    if (uber && uber != m_currentWindow) {
        // A window that rebuilds its layout hides itself for a moment and activation moves
        // elsewhere. Ignoring that move keeps it the current one.
        if (m_currentWindow && m_currentWindow->m_changingView)
            return;
        m_currentWindow = uber;
        if (globals) {
            // The inner block releases the write lock before setupActions() runs; if that needed
            // the lock while it was still held here, it would block on itself.
            QWriteLocker hold(&globals->lock);
            globals->activeWindow = uber;
        }
        uber->setupActions();
        return;
    }
    // A window that left the list may already be deleted. Dropping the pointer here, by comparing
    // addresses alone, keeps the m_changingView test below from reading through it.
    if (m_currentWindow && globals && !globals->windows.contains(m_currentWindow))
        m_currentWindow = nullptr;
    qDebug("windowActive: What kind of window was that again?");
    if (m_currentWindow && m_currentWindow->m_changingView)
        return;
    m_currentWindow = nullptr;
    if (globals) {
        QWriteLocker hold(&globals->lock);
        globals->activeWindow = nullptr;
    }
    setupActions();
}

// ---- OpenCL failure ----

void DorrinMainWindow::doShutdownCL()
{
    QMessageBox box(QMessageBox::Critical, tr("OpenCL Failure"),
                    tr("A problem has occured with your OpenCL device.  OpenCL has been disabled.  The program will "
                       "now restart."),
                    QMessageBox::Ok);
    // exec() returns once the user has dismissed the message, so the restart does not cut it off.
    box.exec();
    if (globals)
        globals->restartDorrin();
}

// ---- closing ----

void DorrinMainWindow::closeEvent(QCloseEvent* event)
{
    // Saved while the window is still on screen, and also when the user then decides not to quit.
    saveSettings();
    // Delivers what is already posted, so that its effects are in place before the queues are
    // counted.
    QCoreApplication::sendPostedEvents();

    bool busy = false;
    bool previews = false;
    if (globals && globals->batchQueues) {
        for (BatchQueue* q : globals->batchQueueList()) {
            if (q->activeCount() <= 0)
                continue;
            // Preview work is noted but does not count as busy: it makes closing wait without
            // asking the user. The loop goes on, since a later queue may still hold real work.
            if (dynamic_cast<PreviewManager*>(q)) {
                previews = true;
                continue;
            }
            busy = true;
            break;
        }
    }
    if (!busy && globals && globals->printQueues) {
        for (PrintQueue* q : globals->printQueueList())
            if (q->clearedToPrintCount() > 0) {
                busy = true;
                break;
            }
    }
    const bool importing = !AssetManager::instance()->importJobTable.jobs(-1).isEmpty();

    if (busy || importing) {
        const QString text = QCoreApplication::translate("QObject",
                                                         "%1 is still processing your images. Quitting %2 will end "
                                                         "all processing. Are you sure you want to quit?")
                                 .arg(Product::applicationNameShortWithVersion(), Product::applicationNameShort());
        // Leaving the box with Escape counts as No as well, because No is its escape button.
        if (QMessageBox::question(this, tr("Confirm Quit"), text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No) {
            event->ignore();
            return;
        }
    }
    // Running previews alone lead here without a question. Busy queues or an import get here only
    // after the user has said Yes.
    if (busy || importing || previews) {
        qDebug("waiting...");
        auto* wait = new WaitForShutDownDialog(this, nullptr, true, Qt::WindowFlags());
        wait->exec();
        delete wait;
        qDebug("done waiting");
    }
    hide();
    // Closing the other windows can lead back into this method. The flag lets that part run once,
    // while a nested call simply accepts its event.
    if (!m_closing) {
        m_closing = true;
        if (globals) {
            // A copy, because a window that closes may take itself out of globals->windows and
            // would upset a loop over the live list.
            const QList<UberWindow*> windows = globals->windows;
            for (UberWindow* w : windows)
                w->close();
            if (globals->printQueues)
                for (PrintQueue* q : globals->printQueueList())
                    if (PrintProgressDialog* d = q->existingDialog())
                        d->closeAll();
        }
    }
    event->accept();
    QWidget::closeEvent(event);
}

void DorrinMainWindow::dropQueues()
{
    if (!globals)
        return;
    // Each queue leaves its list before it is deleted, so that the batch and print controllers
    // still stopping, or a queue added later, never meet a freed one. Folder queues stay.
    if (globals->batchQueues) {
        // A copy again, since deleteBatchQueue() changes the list. Queues that are not on the heap
        // are skipped and stay listed, as they must not be deleted.
        const QList<BatchQueue*> queues = globals->batchQueueList();
        for (BatchQueue* q : queues) {
            if (!q->isOnHeap())
                continue;
            // Deleted once no item of it runs any more.
            globals->deleteBatchQueue(q);
        }
    }
    if (globals->printQueues) {
        const QList<PrintQueue*> queues = globals->printQueueList();
        for (PrintQueue* q : queues) {
            if (!q->isOnHeap())
                continue;
            globals->removePrintQueue(q);
            // Deleted once no page of it prints any more.
            PrintQueue::deleteWhenIdle(q);
        }
    }
}
