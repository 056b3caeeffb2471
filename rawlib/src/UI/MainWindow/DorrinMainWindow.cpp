// Construction of the main window and its action registry. The order of the steps matters: the
// menu bar reads the action table, setupActions reads the menu bar's menus, and the queue
// hotkeys need the loaded queues.
#include "UI/Kit/DorrinMainWindow.h"

#include "Asset/Asset.h"
#include "Batch/BatchController.h"
#include "Batch/BatchQueue.h"
#include "UI/Panels/CAntKillerView.h"
#include "UI/Kit/CEHandler.h"
#include "UI/Metadata/CExifHud.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/History/CSettingsHistoryWidget.h"
#include "CameraReader/CameraReader.h"
#include "Asset/CameraReaderAsset.h"
#include "UI/Panels/ColorStatusWidget.h"
#include "Catalogue/CameraDefaults.h"
#include "Commands/Commander.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Tools/DorrinToolBar.h"
#include "UI/Toolbars/FileStatusWidget.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Asset/ImageMasterAsset.h"
#include "UI/Kit/KestravonStyle.h"
#include "Print/PrintQueue.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "UI/Toolbars/ThumbZoomBar.h"
#include "UI/Toolbars/TopToolBar.h"
#include "UI/Organize/UberWindow.h"
#include "UI/Organize/TopWindowServices.h"
#include "Asset/VersionAsset.h"
#include "lmv/BoundedSetting.h"

#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QVariant>

namespace {
// Without globals or a style the widget keeps its default look, so callers need no check of their
// own.
void applyStyle(QWidget* widget)
{
    if (globals && globals->style)
        globals->style->applyTo(widget);
}

// The text is looked up in the translation context of DorrinMainWindow. A null event handler is
// passed on when globals is missing; the constructor creates the handler before its first message.
void message(const char* text)
{
    CEHandler::message(globals ? globals->eventHandler : nullptr,
                       BString(DorrinMainWindow::tr(text)), 4000);
}

// The null check lets callers pass a lookup result straight in, so an action the table does not
// hold is ignored.
void enable(QAction* action, bool on)
{
    if (action)
        action->setEnabled(on);
}

void enable(QActionGroup* group, bool on)
{
    if (group)
        group->setEnabled(on);
}

} // namespace

// Offers the default-settings actions that fit the hot image. A raw camera file turns the raw and
// camera actions on and the rendered one off; any other file gives the reverse. With a null reader
// or no camera, all three go off. It is callable before a main window exists, because the lookups
// then give null and enable() ignores them.
void toggleDefaultsActions(const AssetPtr<CameraReaderAsset>& reader)
{
    DorrinMainWindow* w = globals ? globals->mainWindow : nullptr;
    CameraReader* camera = nullptr;
    if (!reader.isNull()) {
        AutoUser user;
        user.record(reader.get());
        // The wait comes before cameraReader() is asked, so that the answer is not taken from a
        // reader that is still being built.
        reader->waitBlock(user);
        camera = reader->cameraReader();
    }
    QAction* raw = w ? w->action(DorrinMainWindow::ACT_SAVE_AS_RAW_DEFAULT_SETTINGS) : nullptr;
    QAction* cam = w ? w->action(DorrinMainWindow::ACT_SAVE_AS_CAMERA_DEFAULT_SETTINGS) : nullptr;
    QAction* rendered = w ? w->action(DorrinMainWindow::ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS) : nullptr;
    if (!camera) {
        qDebug("toggleDefaultsActions() Couldn't get camera reader");
        enable(raw, false);
        enable(cam, false);
        enable(rendered, false);
        return;
    }
    const bool isRaw = camera->isRAW();
    enable(raw, isRaw);
    enable(cam, isRaw);
    enable(rendered, !isRaw);
}

// Builds the window in dependency order: globals pointer, shortcut models, groups and table,
// catalogue, menu bar, then the panels and connections that look actions up. Moving a step upward
// mostly fails silently, since a lookup that finds nothing just skips its connection.
DorrinMainWindow::DorrinMainWindow()
    : QMainWindow(nullptr, Qt::Window)
    , m_pairRelay(this)
{
    // Must precede the icon() calls, which put this folder in front of each file name.
    if (globals)
        m_systemFolder = QString(globals->systemHome);
    m_lockIcon = icon("/images/lock.svg");
    m_unlockIcon = icon("/images/unlock.svg");
    setObjectName(QStringLiteral("DorrinMainWindow"));
    // Closing the window deletes it, so it has to be created with new and no pointer to it may be
    // used after the close.
    setAttribute(Qt::WA_DeleteOnClose);

    // An inner main window is the central widget, and the MDI workspace is in turn its central
    // widget. The status bar and top tool bar belong to the outer window.
    m_theWindow = new QMainWindow(nullptr);
    m_theWindow->setObjectName(QStringLiteral("m_theWindow"));
    setCentralWidget(m_theWindow);
    applyStyle(m_theWindow);
    m_theWindow->setAcceptDrops(true);

    if (globals) {
        // Published before the menu bar is built, because the menu bar's helpers reach the
        // catalogue through globals->mainWindow and would find no actions otherwise.
        globals->mainWindow = this;
        if (!globals->eventHandler)
            globals->eventHandler = new CEHandler;
        // A controller already held (a host's or a test's) stays; the program starts with none.
        if (!globals->batchController)
            globals->batchController = new BatchController;
    }

    // createAction and addAction use m_actionShortcuts without a null check, so the model has to
    // exist before the first action is registered.
    m_actionShortcuts = new ShortcutSettingsModel;
    m_userShortcuts = new ShortcutSettingsModel;

    m_workspace = new QMdiArea(nullptr);
    applyStyle(m_workspace);
    m_theWindow->setCentralWidget(m_workspace);

    // The groups come before the actions because createAction makes a group the parent of its
    // action.
    for (int g = 0; g < kGroupCount; ++g)
        m_groups[g] = new QActionGroup(this);
    // A null slot means "not created yet"; setupToolBarActions relies on that to decide whether to
    // build a panel action.
    for (int i = 0; i < kActionCount; ++i)
        m_actions[i] = nullptr;

    buildCatalogue();

    // The bar has no parent, which on macOS lets Qt use it as the menu bar shared by the
    // application's windows.
    m_menuBar = new DorrinMenuBar(nullptr);
    m_menuBar->setNativeMenuBar(true);

    message("Loading tools");

    m_history = new CHudWidget(tr("History"), QStringLiteral("historyTool"), this, 8);
    m_history->setWidget(new CSettingsHistoryWidget);
    m_history->restorePosition();
    m_exif = new CExifHud(this);

    // For slots that take the checked state. An id without an action is skipped quietly, so a
    // wrong id shows up only as a command that does nothing.
    auto connectTriggered = [this](int id, void (DorrinMainWindow::*slot)(bool)) {
        if (QAction* a = action(id))
            connect(a, &QAction::triggered, this, slot);
    };
    // The same for slots without a parameter; a separate lambda is needed because the member
    // pointer type differs.
    auto connectPlain = [this](int id, void (DorrinMainWindow::*slot)()) {
        if (QAction* a = action(id))
            connect(a, &QAction::triggered, this, slot);
    };
    connectTriggered(ACT_HISTORY, &DorrinMainWindow::toggleHistoryView);
    connectTriggered(ACT_EXIF_VIEWER, &DorrinMainWindow::toggleExifView);
    connectTriggered(ACT_MAGNIFIER, &DorrinMainWindow::toggleAntKillerView);
    connectTriggered(ACT_MAGNIFIER_MENU, &DorrinMainWindow::toggleAntKillerView);
    connectPlain(ACT_REFRESH_FILE_SYSTEM, &DorrinMainWindow::refreshFileSystem);
    // Uses toggled, not triggered, so a check state set by code also reaches the slot, as when the
    // View menu is about to open. The menu bar set the initial state before this connection
    // existed, so that first setting does not call the slot.
    if (QAction* a = action(ACT_TOGGLE_SOFT_PROOFING))
        connect(a, &QAction::toggled, this, &DorrinMainWindow::toggleSoftProofing);
    connectPlain(ACT_IMAGE_VIEW, &DorrinMainWindow::doImageView);
    connectPlain(ACT_IMAGE_VIEW_MENU, &DorrinMainWindow::doImageView);
    connectPlain(ACT_STANDARD_VIEW, &DorrinMainWindow::doBrowseView);
    connectPlain(ACT_STANDARD_VIEW_MENU, &DorrinMainWindow::doBrowseView);
    connectPlain(ACT_THUMBNAIL_VIEW, &DorrinMainWindow::doThumbView);
    connectPlain(ACT_THUMBNAIL_VIEW_MENU, &DorrinMainWindow::doThumbView);

    message("Setting up batches");
    if (globals) {
        BatchQueue::loadAllQueues();
        PrintQueue::loadAllQueues();
        FolderQueue::loadAllQueues();
    }
    updateAccelerators();
    // Fills the preset submenu from the loaded queues before setupActions goes through its entries
    // to enable or disable them.
    m_menuBar->updateExprotPresetMenu();

    message("Setting up menus");
    setupActions();

    if (globals && globals->style)
        setPalette(globals->style->palette());

    const bool round = globals && globals->magRound;
    m_magnifier = new CHudWidget(tr("Magnifier"), QStringLiteral("antKillerTool"), this, round ? 13 : 9);
    m_magnifier->setAlpha(1.0);
    m_magnifierView = new CAntKillerView(m_magnifier);
    m_magnifier->setWidget(m_magnifierView);

    // Sends actions to the magnifier view instead of this window. It reads m_magnifierView when
    // called, so it may only be used once the view exists.
    auto connectView = [this](int id, void (CAntKillerView::*slot)()) {
        if (QAction* a = action(id))
            connect(a, &QAction::triggered, m_magnifierView, slot);
    };
    connectView(ACT_INCREASE_MAGNIFIER_ZOOM, &CAntKillerView::increaseZoom);
    connectView(ACT_DECREASE_MAGNIFIER_ZOOM, &CAntKillerView::decreaseZoom);
    connectView(ACT_INCREASE_MAGNIFIER_SIZE, &CAntKillerView::increaseSize);
    connectView(ACT_DECREASE_MAGNIFIER_SIZE, &CAntKillerView::decreaseSize);
    connectTriggered(ACT_NEW_CATALOG, &DorrinMainWindow::newCatalogTriggered);
    connectTriggered(ACT_OPEN_CATALOG, &DorrinMainWindow::openCatalogTriggered);

    connect(Commander::instance(), &Commander::hotnessChanged, this, &DorrinMainWindow::hotnessChanged);

    auto* bar = new QStatusBar(this);
    auto* fileStatus = new FileStatusWidget(bar);
    m_colorStatus = new ColorStatusWidget(bar);
    bar->addPermanentWidget(m_colorStatus, 0);
    bar->addWidget(fileStatus, 0);
    bar->setFixedHeight(23);
    applyStyle(bar);
    if (globals && globals->style)
        bar->setPalette(globals->style->palette());
    // Without globals there is no stored setting to read, and the bar is shown.
    bar->setVisible(!globals || lmv::readFlag(globals->settings, QStringLiteral("/MainWindow/StatusBar"), true));
    setStatusBar(bar);

    topToolBar = new TopToolBar(this);
    QMainWindow::addToolBar(Qt::TopToolBarArea, topToolBar);

    connect(this, &DorrinMainWindow::shutdownCLSignal, this, &DorrinMainWindow::doShutdownCL);
    connectTriggered(ACT_TOGGLE_STATUS_BAR, &DorrinMainWindow::toggleStatusBar);
}

// The file name must begin with a slash: with the folder "/opt/app", "/images/lock.svg" becomes
// "/opt/app/images/lock.svg". A file that does not exist gives a null icon.
QIcon DorrinMainWindow::icon(const char* file) const
{
    const QString path = m_systemFolder + QLatin1String(file);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// Creates a catalogue action, files it under its id and, if it has a shortcut or alwaysRegister is
// set, lists it in the shortcut model. The name identifies it in that model, while the label, if
// there is one, is what the user sees. A second call with the same id replaces the table entry.
QAction* DorrinMainWindow::createAction(QString name, Actions id, Groups group, QKeySequence shortcut, QString label,
                                        bool separator, bool alwaysRegister)
{
    const QString shown = label.isEmpty() ? name : label;
    QObject* parent = this;
    // Qt adds an action to a group that is its parent, so no addAction call on the group is
    // needed. GROUP_NONE or a value out of range leaves the window as parent.
    if (group != GROUP_NONE && group >= 0 && group < kGroupCount)
        parent = m_groups[group];
    auto* a = new QAction(shown, parent);
    // A separator leaves here, so its id, group property and shortcut are not recorded.
    if (separator) {
        a->setSeparator(true);
        return a;
    }
    if (id >= 0 && id < kActionCount)
        m_actions[id] = a;
    // setupActions reads this property back to recognise ACT_REMOVE_VERSION inside its group.
    a->setProperty("Action", int(id));
    a->setProperty("Group", int(group));
    if (!shortcut.isEmpty() || alwaysRegister) {
        a->setShortcut(shortcut);
        m_actionShortcuts->addAction(a, name, label);
    }
    return a;
}

// Takes in an action created elsewhere, such as a tool bar's toggle action. ACT_NO_ID attaches it
// to the window itself; a valid id puts it in the table in place of what was there. Either way it
// is listed in the shortcut model under its own text.
void DorrinMainWindow::addAction(QAction* a, Actions id)
{
    if (!a)
        return;
    if (id == ACT_NO_ID) {
        QWidget::addAction(a);
    } else if (id >= 0 && id < kActionCount) {
        m_actions[id] = a;
        a->setProperty("Action", int(id));
    }
    m_actionShortcuts->addAction(a, a->text(), QString());
}

// Keeps the check states of a menu action and its tool bar twin equal. A toggle of either goes
// through onActionRetriggered, actionTriggered and the signal mapper to onSecondaryAction, which
// updates the other. An action can be in one pair only, since a new mapping replaces its earlier
// one.
void DorrinMainWindow::connectMainAndToolBarAction(QAction* menuAction, QAction* toolBarAction)
{
    if (!menuAction || !toolBarAction || menuAction == toolBarAction)
        return;
    // Mapped both ways, so the change may start on either side and the mapper can also find the
    // source from the twin.
    m_pairRelay.setMapping(menuAction, toolBarAction);
    m_pairRelay.setMapping(toolBarAction, menuAction);
    connect(menuAction, &QAction::toggled, this, &DorrinMainWindow::onActionRetriggered);
    connect(toolBarAction, &QAction::toggled, this, &DorrinMainWindow::onActionRetriggered);
    // One relay connection serves every pair.
    static const char* const kRelayed = "pairRelayConnected";
    // The flag lives in a dynamic property of the window. Without it, each further pair would add
    // another connection and one toggle would be relayed several times.
    if (!property(kRelayed).toBool()) {
        setProperty(kRelayed, true);
        connect(this, &DorrinMainWindow::actionTriggered, &m_pairRelay,
                static_cast<void (QSignalMapper::*)(QObject*)>(&QSignalMapper::map));
        connect(&m_pairRelay, &QSignalMapper::mappedObject, this,
                &DorrinMainWindow::onSecondaryAction);
    }
}

// sender() is only meaningful while a signal is being delivered, so this must not be called
// directly.
void DorrinMainWindow::onActionRetriggered(bool)
{
    emit actionTriggered(sender());
}

void DorrinMainWindow::onSecondaryAction(QObject* twinObject)
{
    auto* twin = qobject_cast<QAction*>(twinObject);
    // The mapper hands over the twin; the reverse lookup gives the action that was mapped to it,
    // which is the one the user toggled.
    auto* source = qobject_cast<QAction*>(m_pairRelay.mapping(twinObject));
    if (!twin || !source || twin->isChecked() == source->isChecked())
        return;
    // Blocked so that the twin's toggled signal does not start the relay again in the other
    // direction. The earlier blocking state is restored, not simply cleared.
    const bool blocked = twin->blockSignals(true);
    twin->setChecked(source->isChecked());
    twin->blockSignals(blocked);
}

// Sets the enabled states from the hot version. "available" means that there is a valid hot
// version, "online" that its master file also exists. With a version whose file is gone, export
// and rotation by the CCW and CW actions stay on, while exposure, rating and the other adjusting
// groups go off. With no hot version both are false.
void DorrinMainWindow::setupActions()
{
    bool available = false;
    bool online = false;
    AssetPtr<VersionAsset> hot = Commander::instance()->hotVersion;
    if (!hot.isNull()) {
        AutoUser user;
        user.record(hot.get());
        hot->waitBlock(user);
        // An invalid version leaves the enabled states as they were.
        if (!hot->valid())
            return;
        available = true;
        AssetPtr<ImageMasterAsset> master = hot->imageMaster();
        // The reader finds the file on disk, so the file-exists flag is read once it is built.
        toggleDefaultsActions(master.isNull() ? AssetPtr<CameraReaderAsset>() : master->cameraReaderAsset());
        online = !master.isNull() && master->fileExists();
    }
    if (m_menuBar) {
        for (QMenu* menu : {m_menuBar->exportMenu(), m_menuBar->batchPresetMenu()}) {
            if (menu)
                for (QAction* a : menu->actions())
                    a->setEnabled(available);
        }
    }
    for (int id : {ACT_IMPORT_SELECTED_FILES, ACT_QUICK_IMPORT_OF_SELECTED_FILES, ACT_ROTATE_CCW, ACT_ROTATE_CW})
        enable(action(id), available);
    for (int g : {GROUP_EXPOSURE, GROUP_WHITE_BALANCE, GROUP_ROTATE_MENU, GROUP_SETTINGS, GROUP_RATING, GROUP_LABEL,
                  GROUP_FLAG})
        enable(group(g), online);
    if (QActionGroup* versions = group(GROUP_VERSION)) {
        for (QAction* a : versions->actions()) {
            const QVariant id = a->property("Action");
            // Removing a version does not need the image file, so that action stays enabled when
            // the file is missing; the rest of the group follows "online".
            a->setEnabled((id.isValid() && id.toInt() == ACT_REMOVE_VERSION) || online);
        }
    }
    enable(group(GROUP_STACK), online);
    enable(group(GROUP_XMP), online);
}

// Gathers the tool bar toggles and the panel commands in the Toolbars submenu. It can run again
// for a further organize window: the submenu is emptied and refilled, and existing panel actions
// are reused.
void DorrinMainWindow::setupToolBarActions()
{
    auto* top = topOrganizeWindow();
    if (!top)
        top = m_topWindow;
    QActionGroup* bars = m_groups[GROUP_TOOLBARS];
    auto take = [&](QAction* toggle, Actions id) {
        if (!toggle)
            return;
        // The group supplies the submenu's entries below; the table entry makes the toggle
        // reachable by id. Adding a toggle the group already holds has no effect.
        bars->addAction(toggle);
        addAction(toggle, id);
    };
    if (topToolBar)
        take(topToolBar->toggleViewAction(), ACT_TOGGLE_TOP_TOOLBAR);
    if (top && top->m_thumbZoomBar)
        take(top->m_thumbZoomBar->toggleViewAction(), ACT_TOGGLE_THUMB_ZOOM_BAR);
    if (top && top->m_zoomToolBar)
        take(top->m_zoomToolBar->toggleViewAction(), ACT_TOGGLE_IMAGE_TOOLBAR);

    if (!m_menuBar || !m_menuBar->viewMenu())
        return;
    // One submenu serves every organize window: the bar, the table and the models are shared.
    QMenu* sub = m_menuBar->toolbarsMenu();
    if (!sub) {
        sub = m_menuBar->viewMenu()->addMenu(tr("&Toolbars"));
        m_menuBar->setToolbarsMenu(sub);
    } else {
        // Qt deletes the entries the menu owns, here the separator. The toggles and panel actions
        // have other parents and survive to be added again.
        sub->clear();
    }
    sub->addActions(bars->actions());
    // An action group is exclusive by default, which would allow only one tool bar to be checked
    // at a time.
    bars->setExclusive(false);
    sub->addSeparator();
    struct Entry {
        const char* name;
        Actions id;
        void (DorrinMainWindow::*slot)();
    };
    // The names are only marked for translation here; tr(e.name) translates them when the action
    // is created.
    const Entry entries[] = {
        {QT_TR_NOOP("Float Tools Panel"), ACT_FLOAT_TOOLS_PANEL, &DorrinMainWindow::floatSettingsWindow},
        {QT_TR_NOOP("Dock Tools Panel"), ACT_DOCK_TOOLS_PANEL, &DorrinMainWindow::restoreSettingsWindow},
        {QT_TR_NOOP("Float Left Tools Panel"), ACT_FLOAT_LEFT_TOOLS_PANEL, &DorrinMainWindow::floatSettingsLeftWindow},
        {QT_TR_NOOP("Dock Left Tools Panel"), ACT_DOCK_LEFT_TOOLS_PANEL, &DorrinMainWindow::dockSettingsLeftWindow},
    };
    for (const Entry& e : entries) {
        QAction* a = m_actions[e.id];
        // Created and connected on the first run only. Connecting again on a later run would make
        // one click call the slot twice.
        if (!a) {
            const QString name = tr(e.name);
            a = createAction(name, e.id, GROUP_NONE, QKeySequence(), name, false, true);
            connect(a, &QAction::triggered, this, e.slot);
        }
        sub->addAction(a);
    }
}
