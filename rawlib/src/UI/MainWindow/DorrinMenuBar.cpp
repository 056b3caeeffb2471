// Building the menu bar from the main window's catalogue, the batch preset submenu and the
// recent browser list. A missing action or group of the catalogue is skipped.
#include "Catalogue/ImportManager.h"
#include "UI/MainWindow/DorrinMenuBar.h"

#include "UI/Kit/BSplashScreen.h"
#include "Batch/BatchQueue.h"
#include "Commands/Commander.h"
#include "UI/Trees/DBView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "UI/ExternalEditor/ExternalEditorActions.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Kit/IconUtilities.h"
#include "UI/Kit/KestravonStyle.h"
#include "Utilities/Product.h"
#include "UI/Organize/QueueToolBox.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "UI/Preferences/SoftProofingMenu.h"
#include "UI/Organize/UberWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>

// Builds a plain action outside the main window's catalogue. It is not put in the action table or
// the shortcut model, so the menu bar follows it with registerAction. A null name gives an empty
// object name.
QAction* createAction(const QString& text, const QString& shortcut, QObject* parent, const char* name)
{
    auto* a = new QAction(text, parent);
    a->setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
    a->setObjectName(QString::fromLatin1(name ? name : ""));
    return a;
}

namespace {
using W = DorrinMainWindow;

// Looked up on each call instead of being stored. It already works during the menu bar's
// construction because the window publishes itself in globals first.
DorrinMainWindow* mainWindow()
{
    return globals ? globals->mainWindow : nullptr;
}

// Gives null when there is no window or no such action, so callers test the result before
// connecting to it.
QAction* mainAction(int id)
{
    DorrinMainWindow* w = mainWindow();
    return w ? w->action(id) : nullptr;
}

void addMain(QMenu* menu, int id)
{
    if (QAction* a = mainAction(id))
        menu->addAction(a);
}

// The entries appear in the order in which the group holds them, so the catalogue's creation order
// is also the menu order.
void fillFromGroup(QMenu* menu, int group)
{
    DorrinMainWindow* w = mainWindow();
    if (QActionGroup* g = w ? w->group(group) : nullptr)
        menu->addActions(g->actions());
}

// Lists an action created by the menu bar in the same shortcut model as the catalogue's. The name
// is passed separately because the action's own text may carry an ampersand for its mnemonic.
void registerAction(QAction* action, const QString& name)
{
    DorrinMainWindow* w = mainWindow();
    if (w && w->actionShortcutModel() && action)
        w->actionShortcutModel()->addAction(action, name, QString());
}
} // namespace

// Creates the menus, fills them from the catalogue and connects the commands. Groups are read
// once, here, so an action added to a group later does not appear in its menu by itself. Only the
// batch preset submenu has a method to rebuild it.
DorrinMenuBar::DorrinMenuBar(QWidget* parent)
    : QMenuBar(parent)
{
    if (globals && globals->style)
        globals->style->applyTo(this);

    // Created without a parent, and addMenu does not take ownership, so the destructor deletes
    // these menus.
    m_file = new QMenu(tr("&File"));
    m_edit = new QMenu(tr("&Edit"));
    m_view = new QMenu(tr("&View"));
    addMenu(m_file);
    addMenu(m_edit);
    addMenu(m_view);
    m_help = new QMenu(tr("&Help"));
    addMenu(m_help);

    if (globals && globals->developerMode()) {
        // Unlike the main menus it has the bar as parent and is therefore missing from the
        // destructor's list. The pointer is only assigned in developer mode.
        m_developer = new QMenu(QStringLiteral("1337"), this);
        // The chart processing entry has no command behind it.
        m_developer->addAction(tr("Process Noise Ninja Charts"));
        m_developer->addAction(tr("Lumivant Advanced..."), this, &DorrinMenuBar::configureLumivant);
        m_developer->addAction(tr("Export Camera Data into HTML and Exit"), this,
                               &DorrinMenuBar::exportCameraDataToHtmlAndExit);
        addMenu(m_developer);
    }

    // The import jobs end on the scheduler's threads; what they left out is told here.
    connect(ImportManager::instance(), &ImportManager::importEnded, this,
            [this](const QUuid& uid, const QStringList& files) {
                showNotImported(files);
                // take() reads and removes the entry, so nothing about a finished job is kept. A
                // job that was not recorded gives an empty folder, and then no container is shown.
                const QString folder = m_importedFolders.take(uid);
                const DbID into = m_importedInto.take(uid);
                // The catalogue's own folder, not a browse of the real one: browsing would import
                // the folder a second time, into the temporary catalogue.
                if (!folder.isEmpty()) {
                    // The lookup can fail to find a container, and the view is then left where it
                    // is.
                    const DbID filled = importedFolderContainer(folder, into);
                    if (filled.isValid())
                        GlobalsServices::showContainer(filled);
                }
            },
            Qt::QueuedConnection);
    // Queued like the connection above, so that the message is shown on this object's thread and
    // not on the one that ran the job.
    connect(ImportManager::instance(), &ImportManager::jobFailed, this,
            [this](QUuid, int, QString text) { showImportStopped(text); }, Qt::QueuedConnection);
    // States that may change while the program runs are refreshed just before the menu opens.
    connect(m_file, &QMenu::aboutToShow, this, &DorrinMenuBar::fileMenuAboutToShow);
    connect(m_view, &QMenu::aboutToShow, this, &DorrinMenuBar::viewMenuAboutToShow);

    // Ends in a slash, so the file names joined to it start without one.
    const QString iconPrefix = (globals ? QString(globals->systemHome) : QString()) + QLatin1Char('/');

    m_about = new QAction(IconUtilities::applicationIcon(),
                          tr("&About %1...").arg(Product::applicationNameShortWithVersion()), this);
    m_checkUpdates = new QAction(tr("&Check For Updates..."), this);
    m_systemInfo = new QAction(tr("System Info..."), this);
    // Connected only if the splash screen exists by now; it is the object that shows the about
    // box.
    if (globals && globals->splashScreen)
        connect(m_about, &QAction::triggered, globals->splashScreen, &BSplashScreen::showAbout);
    connect(m_checkUpdates, &QAction::triggered, this, &DorrinMenuBar::openCheckForUpdate);
    connect(m_systemInfo, &QAction::triggered, this, &DorrinMenuBar::openSystemInfo);
    if (QAction* help = mainAction(W::ACT_HELP))
        connect(help, &QAction::triggered, this, &DorrinMenuBar::doHelp);
    if (QAction* learn = mainAction(W::ACT_LEARNING_CENTER)) {
        connect(learn, &QAction::triggered, this, &DorrinMenuBar::gotoLearningCenter);
        learn->setToolTip(tr("Online resource to learn about RAW Workflow and how to get the most out of your "
                             "digital images with Kestravon."));
    }

    const QIcon copyIcon(QPixmap(iconPrefix + QLatin1String("images/copy.svg")));
    const QIcon pasteIcon(QPixmap(iconPrefix + QLatin1String("images/paste.svg")));
    const QIcon copySelIcon(QPixmap(iconPrefix + QLatin1String("images/copy_sel.svg")));

    // These editing commands belong to the menu bar and are not in the window's action table. Each
    // is registered by hand so that it still appears among the configurable shortcuts.
    m_rebuildPreviews = createAction(tr("&Rebuild Previews"), QStringLiteral("ALT+P"), this, "");
    registerAction(m_rebuildPreviews, tr("Rebuild Previews"));
    m_copy = new QAction(copyIcon, tr("&Copy Image Settings"), this);
    // The standard key gives the platform's own copy shortcut; the selective variant below has to
    // spell its keys out.
    m_copy->setShortcut(QKeySequence::Copy);
    registerAction(m_copy, tr("Copy Image Settings"));
    m_copySelective = new QAction(copySelIcon, tr("&Copy Selective Image Settings"), this);
    m_copySelective->setShortcut(QKeySequence(QStringLiteral("CTRL+SHIFT+C")));
    registerAction(m_copySelective, tr("Copy Selective Image Settings"));
    m_paste = new QAction(pasteIcon, tr("&Paste Image Settings"), this);
    m_paste->setShortcut(QKeySequence::Paste);
    registerAction(m_paste, tr("Paste Image Settings"));
    m_pasteHot = new QAction(pasteIcon, tr("&Paste to Active Version"), this);
    m_pasteHot->setShortcut(QKeySequence(QStringLiteral("CTRL+SHIFT+V")));
    registerAction(m_pasteHot, tr("Paste to Active Version"));
    m_selectAll = createAction(tr("Select All "), QStringLiteral("CTRL+A"), this, "");
    registerAction(m_selectAll, tr("Select All"));
    m_deselectAll = createAction(tr("Deselect All"), QStringLiteral("CTRL+D"), this, "");
    registerAction(m_deselectAll, tr("Deselect All"));

    // ---- File ----
    addMain(m_file, W::ACT_NEW_CATALOG);
    addMain(m_file, W::ACT_OPEN_CATALOG);
    addMain(m_file, W::ACT_CLOSE_CATALOG);
    m_file->addSeparator();
    fillFromGroup(m_file, W::GROUP_FILE);
    m_export = new QMenu(tr("Export"));
    m_batchPreset = new QMenu(tr("Export with Batch Preset"));
    fillFromGroup(m_export, W::GROUP_OUTPUT);
    fillFromGroup(m_batchPreset, W::GROUP_BATCH_PRESET);
    // Serves as the anchor for the two export submenus. The file group has to be in the menu by
    // now, because insertMenu places an entry before an action the menu already holds and
    // otherwise appends it.
    QAction* recent = mainAction(W::ACT_RECENT_FILES);
    // Both are inserted before the same action, so they end up in the order of the calls: Export,
    // Export with Batch Preset, then the recent files entry.
    m_file->insertMenu(recent, m_export);
    m_file->insertMenu(recent, m_batchPreset);
    // Listening to the menu instead of its single actions covers entries added later. The preset
    // submenu needs this, since its entries are thrown away and made anew on every update.
    connect(m_export, &QMenu::triggered, this, &DorrinMenuBar::FileExport);
    connect(m_batchPreset, &QMenu::triggered, this, &DorrinMenuBar::DoSendToBatch);
    if (QAction* a = mainAction(W::ACT_OPEN_FILE))
        connect(a, &QAction::triggered, this, &DorrinMenuBar::fileOpen);
    if (recent)
        connect(recent, &QAction::triggered, this, &DorrinMenuBar::showOpenedFiles);
    if (QAction* a = mainAction(W::ACT_DOWNLOAD))
        connect(a, &QAction::triggered, this, &DorrinMenuBar::FileDownload);
    if (QAction* a = mainAction(W::ACT_IMPORT_PHOTOS_FROM_FOLDER))
        connect(a, &QAction::triggered, this, &DorrinMenuBar::FileImportFolder);
    addMain(m_file, W::ACT_INSTALL_PLUGIN);
    addMain(m_file, W::ACT_INSTALL_CAMERA);
    m_file->addSeparator();
    if (QAction* print = mainAction(W::ACT_PRINT)) {
        m_file->addAction(print);
        connect(print, &QAction::triggered, this, &DorrinMenuBar::FilePrint);
    }
    m_file->addSeparator();
    if (QAction* prefs = mainAction(W::ACT_PREFERENCES)) {
        // On macOS this role lets Qt move the entry to the application menu.
        prefs->setMenuRole(QAction::PreferencesRole);
        m_file->addAction(prefs);
    }
    m_file->addSeparator();
    addMain(m_file, W::ACT_EXIT);

    // ---- View ----
    for (int id : {W::ACT_IMAGE_VIEW_MENU, W::ACT_STANDARD_VIEW_MENU, W::ACT_THUMBNAIL_VIEW_MENU,
                   W::ACT_TOGGLE_LEFT_PANEL, W::ACT_TOGGLE_RIGHT_PANEL, W::ACT_TOGGLE_BOTH_LEFT_AND_RIGHT_PANEL,
                   W::ACT_TOGGLE_MULTI_IMAGE_VIEW, W::ACT_LOCK_POSITION_AND_ZOOM, W::ACT_FULL_SCREEN_MENU,
                   W::ACT_TOGGLE_STATUS_BAR})
        addMain(m_view, id);
    if (QAction* a = mainAction(W::ACT_TOGGLE_ORIENTATION)) {
        m_view->addAction(a);
        connect(a, &QAction::triggered, this, &DorrinMenuBar::toggleOrientation);
    }
    addMain(m_view, W::ACT_REFRESH_FILE_SYSTEM);
    m_view->addSeparator();
    addMain(m_view, W::ACT_NEXT_IMAGE);
    addMain(m_view, W::ACT_PREVIOUS_IMAGE);
    m_view->addSeparator();
    addMain(m_view, W::ACT_MAGNIFIER_MENU);
    m_magnifier = m_view->addMenu(tr("Magnifier Sizing"));
    fillFromGroup(m_magnifier, W::GROUP_MAGNIFIER);
    addMain(m_view, W::ACT_HISTORY);
    addMain(m_view, W::ACT_EXIF_VIEWER);
    addMain(m_view, W::ACT_SLIDESHOW_MENU);
    addMain(m_view, W::ACT_FILTER_PANEL);
    if (QAction* a = mainAction(W::ACT_TOGGLE_CLIPPING_WARNING)) {
        // Must be checkable for the toggled signal below to be emitted at all.
        a->setCheckable(true);
        m_view->addAction(a);
        connect(a, &QAction::toggled, this, &DorrinMenuBar::toggleWarning);
    }
    m_view->addSeparator();
    if (QAction* a = mainAction(W::ACT_TOGGLE_SOFT_PROOFING)) {
        a->setCheckable(true);
        // Only the starting value; viewMenuAboutToShow sets it again from the same flag each time
        // the menu opens.
        a->setChecked(globals && globals->useSoftProofing);
        m_view->addAction(a);
    }
    m_softProofing = new SoftProofingMenu(tr("Soft Proofing Profile"), this);
    m_view->addMenu(m_softProofing);
    m_view->addSeparator();
    m_zoom = new QMenu(tr("Zoom"), this);
    m_zoom->setIcon(QIcon(iconPrefix + QLatin1String("images/zoom.svg")));
    fillFromGroup(m_zoom, W::GROUP_ZOOM_MENU);
    m_view->addMenu(m_zoom);

    // ---- Help ----
    m_help->addAction(m_about);
    m_help->addAction(m_checkUpdates);
    m_help->addSeparator();
    m_help->addAction(m_systemInfo);
    m_help->addSeparator();
    addMain(m_help, W::ACT_HELP);
    addMain(m_help, W::ACT_LEARNING_CENTER);

    // ---- Edit ----
    Commander* commander = Commander::instance();
    // The commander makes these two, with the menu bar as parent, so they do not come from the
    // catalogue and have to be registered here.
    QAction* undo = commander->createUndoAction(this, QString());
    QAction* redo = commander->createRedoAction(this, QString());
    m_edit->addAction(undo);
    registerAction(undo, tr("Undo"));
    m_edit->addAction(redo);
    registerAction(redo, tr("Redo"));
    m_edit->addAction(m_copy);
    m_edit->addAction(m_copySelective);
    m_edit->addAction(m_paste);
    m_edit->addAction(m_pasteHot);
    m_edit->addSeparator();
    m_edit->addAction(m_selectAll);
    m_edit->addAction(m_deselectAll);
    m_edit->addSeparator();
    m_cursor = m_edit->addMenu(tr("Cursor Mode"));
    fillFromGroup(m_cursor, W::GROUP_CURSOR_MENU);
    m_rotation = m_edit->addMenu(tr("Rotation"));
    if (QActionGroup* g = mainWindow() ? mainWindow()->group(W::GROUP_ROTATE_MENU) : nullptr) {
        const QList<QAction*> rotations = g->actions();
        // The last two actions of the group are left out: they appear in the menu but get no index
        // and no connection to adjustRotation. With six actions, 0 to 3 are numbered. With two or
        // fewer the loop does not run. Reordering the group in the catalogue changes which action
        // gets which number.
        for (int i = 0; i < rotations.size() - 2; ++i) {
            // The position in the group is stored with the action, which lets one slot serve
            // several rotations and tell them apart.
            rotations[i]->setData(i);
            connect(rotations[i], &QAction::triggered, this, &DorrinMenuBar::adjustRotation);
        }
        m_rotation->addActions(rotations);
    }
    m_exposure = m_edit->addMenu(tr("Exposure"));
    if (QActionGroup* g = mainWindow() ? mainWindow()->group(W::GROUP_EXPOSURE) : nullptr) {
        // One slot serves the whole group, so it has to work out from the triggering action which
        // step was meant.
        for (QAction* a : g->actions())
            connect(a, &QAction::triggered, this, &DorrinMenuBar::adjustExposure);
        m_exposure->addActions(g->actions());
    }
    m_whiteBalance = m_edit->addMenu(tr("White Balance"));
    fillFromGroup(m_whiteBalance, W::GROUP_WHITE_BALANCE);
    // The group fill above only places actions in the menu; the tint, temperature and reset
    // commands are connected by id because they go to different slots.
    for (int id : {W::ACT_TINT_PLUS_1, W::ACT_TINT_MINUS_1})
        if (QAction* a = mainAction(id))
            connect(a, &QAction::triggered, this, &DorrinMenuBar::adjustTint);
    for (int id : {W::ACT_TEMP_PLUS_50, W::ACT_TEMP_MINUS_50})
        if (QAction* a = mainAction(id))
            connect(a, &QAction::triggered, this, &DorrinMenuBar::adjustTemperature);
    if (QAction* a = mainAction(W::ACT_RESET_WHITE_BALANCE))
        connect(a, &QAction::triggered, this, &DorrinMenuBar::adjustWBAsShot);
    m_edit->addSeparator();
    m_rating = m_edit->addMenu(tr("Rating"));
    fillFromGroup(m_rating, W::GROUP_RATING_MENU);
    m_labels = m_edit->addMenu(tr("Labels"));
    fillFromGroup(m_labels, W::GROUP_LABEL);
    m_flags = m_edit->addMenu(tr("Flags"));
    fillFromGroup(m_flags, W::GROUP_FLAG_MENU);
    m_settings = m_edit->addMenu(tr("Settings"));
    fillFromGroup(m_settings, W::GROUP_SETTINGS);
    // The raw and rendered commands share a slot, while the camera command has its own.
    // toggleDefaultsActions decides which of them can be chosen for the hot image.
    for (int id : {W::ACT_SAVE_AS_RAW_DEFAULT_SETTINGS, W::ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS})
        if (QAction* a = mainAction(id))
            connect(a, &QAction::triggered, this, &DorrinMenuBar::saveDefaultSettings);
    if (QAction* a = mainAction(W::ACT_SAVE_AS_CAMERA_DEFAULT_SETTINGS))
        connect(a, &QAction::triggered, this, &DorrinMenuBar::saveCameraDefaultSettings);
    m_version = m_edit->addMenu(tr("Version"));
    fillFromGroup(m_version, W::GROUP_VERSION);
    m_stacking = m_edit->addMenu(tr("Stacking"));
    fillFromGroup(m_stacking, W::GROUP_STACK);
    m_xmp = m_edit->addMenu(tr("XMP"));
    fillFromGroup(m_xmp, W::GROUP_XMP);
    m_edit->addAction(m_rebuildPreviews);
    // Comes from the external editor code and is only listed here; no connection is made to it in
    // this constructor.
    QAction* external = ExternalEditorActions::action();
    registerAction(external, tr("Edit with External Editor"));
    m_edit->addAction(external);

    connect(m_rebuildPreviews, &QAction::triggered, commander, &Commander::rebuildPreviews);
    connect(m_copy, &QAction::triggered, commander, &Commander::copySettings);
    connect(m_copySelective, &QAction::triggered, commander, &Commander::copySelectiveSettings);
    // The lambda fixes the argument at false, where a direct connection would pass on the action's
    // checked flag. With the commander as context the connection ends when the commander is
    // destroyed.
    connect(m_paste, &QAction::triggered, commander, [commander] { commander->pasteSettings(false); });
    connect(m_pasteHot, &QAction::triggered, commander, &Commander::pasteSettingsHot);
}

// Deletes the menus that were created without a parent. Submenus made through addMenu(title) are
// children of their menu and go with it; those created with the bar as parent are deleted by Qt. A
// new parentless menu has to be added to this list.
DorrinMenuBar::~DorrinMenuBar()
{
    delete m_file;
    delete m_edit;
    delete m_view;
    delete m_help;
    delete m_export;
    delete m_batchPreset;
}

// Keeps the list newest first, without duplicates and at most nine long. Adding B to A, B, C gives
// B, A, C. The path is taken by value, so it stays usable even if the caller passed an entry of
// the list that is removed here.
void DorrinMenuBar::addRecentBrowser(QString path)
{
    m_recentBrowsers.removeAll(path);
    m_recentBrowsers.prepend(path);
    // A new path on a full list makes ten entries, and the oldest, at the end, is dropped.
    while (m_recentBrowsers.size() > 9)
        m_recentBrowsers.removeLast();
    // Saved on every change as one string with "|" between the paths. Without globals the list
    // lives only in memory.
    if (globals)
        globals->settings.setValue(QStringLiteral("/recentbrowsers"), m_recentBrowsers.join(QLatin1Char('|')));
}

// Rebuilds the preset submenu from the current queues, with the "new preset" action first. Call it
// after the queues have been loaded or changed, since the entries hold copies of names and
// hotkeys. A missing queue list counts as empty.
void DorrinMenuBar::updateExprotPresetMenu()
{
    const QList<BatchQueue*> queues = globals && globals->batchQueues ? *globals->batchQueues : QList<BatchQueue*>();
    // Presets act on the hot version, so all entries are disabled without one. setupActions later
    // sets the same entries again.
    const bool enabled = !Commander::instance()->hotVersion.isNull();
    // Deletes the queue entries, which the menu owns, so no pointer to one may be kept across an
    // update. The "new preset" action belongs to the catalogue and is only taken out.
    m_batchPreset->clear();
    QAction* newPreset = mainAction(W::ACT_NEW_BATCH_PRESET);
    if (newPreset) {
        m_batchPreset->addAction(newPreset);
        newPreset->setEnabled(enabled);
    }
    // Repeating this on each update is harmless, because Qt keeps one installation of a filter per
    // object.
    m_batchPreset->installEventFilter(this);
    DorrinMainWindow* w = mainWindow();
    // Emptied before refilling so that a queue that has been removed or renamed leaves no stale
    // shortcut behind.
    if (w)
        w->m_exportMenuShortcuts.clear();
    for (BatchQueue* q : queues) {
        // Excluded queues and those tied to an import job are not presets the user can choose, so
        // they get neither an entry nor a shortcut.
        if (BatchQueue::isExcluded(q) || !q->importJobId.isNull())
            continue;
        QAction* entry = m_batchPreset->addAction(QString());
        // The text is left empty on purpose for this to work: Qt then derives it from the icon
        // text and doubles any ampersand. A queue named "R&D" is shown as written, where setText
        // would turn the "&" into a mnemonic.
        entry->setIconText(q->name());
        entry->setShortcut(q->hotkey);
        if (w)
            w->m_exportMenuShortcuts.insert(q->name(), q->hotkey);
        entry->setEnabled(enabled);
    }
}

// Handles key presses while the preset submenu has the keyboard and passes them to HotkeyPress.
// Returning true keeps the menu from also handling the key; other events and other objects go on
// as usual.
bool DorrinMenuBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_batchPreset && event->type() == QEvent::KeyPress) {
        HotkeyPress(QKeySequence(static_cast<QKeyEvent*>(event)->key()));
        return true;
    }
    return false;
}

void DorrinMenuBar::viewMenuAboutToShow()
{
    // The flag in globals is the source of the check mark. setChecked emits toggled only if the
    // state really changes, so reopening the menu with an unchanged flag does not call the soft
    // proofing slot.
    if (QAction* a = mainAction(W::ACT_TOGGLE_SOFT_PROOFING))
        a->setChecked(globals && globals->useSoftProofing);
    else
        qDebug("---------------------- DorrinMenuBar::viewMenuAboutToShow() - action is NULL!");
}

// Lets the folder tree refresh its actions before the File menu shows. The menu can be opened
// before the organize window or its tool box exists, in which case nothing is refreshed.
void DorrinMenuBar::fileMenuAboutToShow()
{
    DorrinMainWindow* w = mainWindow();
    UberWindow* top = w ? w->m_topWindow : nullptr;
    if (!top || !top->m_toolBox)
        return;
    if (DBView* tree = top->m_toolBox->dbView())
        tree->setupActions();
}

// The four setters store a code from 0 to 3 in m_engine and do nothing else: no redraw and no
// saved setting. The codes have to stay distinct, and a change to one must be matched wherever
// m_engine is read.
void DorrinMenuBar::useKodak()
{
    m_engine = 0;
}

void DorrinMenuBar::useLCMS()
{
    m_engine = 1;
}

void DorrinMenuBar::useColorSync()
{
    m_engine = 2;
}

void DorrinMenuBar::useMSCMS()
{
    m_engine = 3;
}
