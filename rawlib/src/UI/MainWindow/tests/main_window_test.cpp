// The main window built by its own constructor: the catalogue and its registry, the enabled
// states without a hot version, paired actions, view modes, heads-up panels, tool windows,
// persistence, closing with busy work, queue hotkeys and the hotkey dialog.
#include "MainWindowFixture.h"
#include "../../Kit/tests/UiDrain.h"

#include "Batch/BatchQueue.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "Plugins/CameraFileData.h"
#include "UI/Metadata/CExifHud.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/MainWindow/DorrinMenuBar.h"
#include "UI/Trees/FolderQueue.h"
#include "UI/MainWindow/HotkeyDialog.h"
#include "Plugins/PluginManager.h"
#include "Print/PrintQueue.h"
#include "UI/Settings/SettingsWindow.h"
#include "UI/Preferences/ShortcutSettingsModel.h"
#include "UI/Organize/ThumbView.h"
#include "UI/Toolbars/TopToolBar.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <atomic>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include "../../../../testsupport/FileDialogAnswer.h"

using namespace mainwindowfixture;

namespace {
using W = DorrinMainWindow;

// A folder tree that records the folders the organize window asks it to select.
class RecordingTree : public DirectoryView
{
public:
    RecordingTree() : DirectoryView(nullptr, "tree", true) {}
    // Does not call the base method, so a request leaves just a line such as "folder /pics" in
    // calls() and no folder is opened.
    void setDir(const QString& path) override { calls() << QStringLiteral("folder ") + path; }
};

// The shown state of the organize window's two panels, "grid viewer" with 1 for shown.
QString panels(UberWindow* top)
{
    // isHidden() reads each panel's own state. isVisible() would be false for both as long as the
    // organize window itself is not shown. "1 0" means grid shown, viewer hidden.
    return QStringLiteral("%1 %2").arg(!top->m_thumbView->isHidden()).arg(!top->m_viewerPanel->isHidden());
}

// A queue that reports running items, without a controller behind it.
class BusyQueue : public BatchQueue
{
public:
    // The flag behind gone is written by the destructor, so the caller's variable has to outlive
    // the queue.
    explicit BusyQueue(const char* name, bool* gone = nullptr) : BatchQueue(BString(name)), m_gone(gone) {}
    ~BusyQueue() override
    {
        if (m_gone)
            *m_gone = true;
    }
    // Reports one running item until busy is cleared, and counts the question. The count lets a
    // test wait until the deferred deletion has really looked at the queue.
    int activeCount() const override
    {
        ++asked;
        return busy ? 1 : 0;
    }
    std::atomic<bool> busy{true};
    // How often the queue was asked whether its items still run.
    mutable std::atomic<int> asked{0};

private:
    bool* m_gone;
};

int separators(QActionGroup* g)
{
    // Each comparison adds 0 or 1.
    int n = 0;
    for (QAction* a : g->actions())
        n += a->isSeparator();
    return n;
}

QList<int> ids(QActionGroup* g)
{
    QList<int> out;
    // Separators carry no "Action" property, which would read as 0 and look like a real id, so
    // they are given the separator id instead.
    for (QAction* a : g->actions())
        out << (a->isSeparator() ? W::ACT_SEPARATOR : a->property("Action").toInt());
    return out;
}

// ---- catalogue and registry ----

TEST_F(MainWindowTest, GroupsHoldTheirMembersInCreationOrderWithSevenSeparatorsOutsideTheTable)
{
    // The lists follow the order of creation, not of the ids. Each 171 in them is a separator.
    EXPECT_EQ(ids(window->group(W::GROUP_EXPOSURE)),
              (QList<int>{109, 107, 108, 171, 112, 110, 111, 171, 113}));
    EXPECT_EQ(ids(window->group(W::GROUP_FLAG)), (QList<int>{31, 33, 32}));
    EXPECT_EQ(ids(window->group(W::GROUP_VERSION)), (QList<int>{4, 5, 6, 7, 171, 8, 9, 171, 152}));
    EXPECT_EQ(ids(window->group(W::GROUP_SCREEN)), (QList<int>{56, 57, 173, 73, 58, 59, 60, 61, 62, 63}));
    int total = 0;
    for (int g = 0; g < W::kGroupCount; ++g)
        total += separators(window->group(g));
    // The exposure and version lists above hold two separators each, and settings and white
    // balance one each, as checked below. That makes six, so the seventh sits in another group.
    EXPECT_EQ(total, 7);
    EXPECT_EQ(separators(window->group(W::GROUP_SETTINGS)), 1);
    EXPECT_EQ(separators(window->group(W::GROUP_WHITE_BALANCE)), 1);
    EXPECT_TRUE(window->group(28)->actions().isEmpty());
    for (QAction* a : window->group(W::GROUP_EXPOSURE)->actions())
        if (a->isSeparator()) {
            // A separator must not pass for an action with an id, so the property has to be absent
            // rather than 0.
            EXPECT_FALSE(a->property("Action").isValid());
        }
}

// Closing the window writes the user's keys file only when the user changed a shortcut: an
// unchanged set leaves the file as it is (here: not there at all).
TEST_F(MainWindowTest, TheUsersShortcutsAreWrittenOnCloseOnlyWhenChanged)
{
    const QString path = ShortcutSettingsModel::hotkeysPath();
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "unchanged");
        // Removed at the start of each round, so that a file found at the end was written by this
        // round's window.
        QFile::remove(path);
        // The first round deletes the window, so the second needs a new one. The guard must follow
        // it, because TearDown() deletes through the guard.
        if (!window) {
            window = new DorrinMainWindow;
            guard = window;
        }
        ShortcutSettingsModel* keys = window->shortcutModel();
        ASSERT_NE(keys, nullptr);
        // As the organize window fills it: the window's actions, then the user's file (none here).
        keys->copyFrom(window->actionShortcutModel());
        // Reading with no file present must not mark the set as changed, or closing would write a
        // file nobody asked for.
        keys->readKeys();
        ASSERT_FALSE(keys->entries().isEmpty());
        EXPECT_FALSE(keys->isChanged());
        if (changed) {
            // As the shortcut page saves the user's set into the window's.
            ShortcutSettingsModel edited;
            // The edit is made in a separate model and copied back, so the window's own model
            // object stays the same one throughout.
            edited.copyFrom(keys);
            ASSERT_EQ(edited.setKeyforAction(edited.entries().firstKey(), QKeySequence(QStringLiteral("Ctrl+Alt+F9"))), 0);
            keys->copyFrom(&edited);
            // The destructor decides by isChanged() alone, so the flag is set explicitly after the
            // copy.
            keys->setChanged(true);
        }
        // The file is written inside the destructor, so the check below can follow at once,
        // without an event loop.
        delete window;
        window = nullptr;
        EXPECT_EQ(QFile::exists(path), changed);
        if (changed) {
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_TRUE(written.readAll().contains("Ctrl+Alt+F9")) << "the user's key";
        }
    }
    // Leaves no keys file behind for the tests that follow.
    QFile::remove(path);
}

TEST_F(MainWindowTest, TableSlotsAndPropertiesFollowTheCatalogue)
{
    // These ids, six and then seven, have no action in the table; the count further down relies on
    // them.
    for (int empty : {55, 138, 139, 140, 144, 146, 141, 142, 143, 155, 156, 157, 158})
        EXPECT_EQ(act(empty), nullptr) << empty;
    // The separator id has no action of its own, and ids outside the range, -1 and 175, give null
    // instead of reading beyond the table.
    EXPECT_EQ(act(171), nullptr);
    EXPECT_EQ(act(-1), nullptr);
    EXPECT_EQ(act(175), nullptr);
    int filled = 0;
    for (int i = 0; i < W::kActionCount; ++i)
        if (QAction* a = act(i)) {
            ++filled;
            // The slot number and the action's own property have to agree, since handlers may know
            // the action by either.
            EXPECT_EQ(a->property("Action").toInt(), i);
        }
    // Of 175 ids the thirteen listed above and the separator's have no action, which leaves 161.
    EXPECT_EQ(filled, 175 - 6 - 7 - 1);
    EXPECT_EQ(act(W::ACT_UNSTACK)->text(), QStringLiteral("Unstack"));
    EXPECT_EQ(act(W::ACT_ROTATE_LEFT_90)->text(), QString::fromUtf8("Rotate Left 90\xc2\xb0"));
    EXPECT_EQ(act(W::ACT_HELP)->property("Group").toInt(), W::GROUP_NONE);
    // An action without a group belongs to the window itself, while a grouped one, as on the next
    // line, belongs to its group.
    EXPECT_EQ(act(W::ACT_HELP)->parent(), window);
    EXPECT_EQ(act(W::ACT_STACK)->parent(), window->group(W::GROUP_STACK));
}

TEST_F(MainWindowTest, RegisteredAndUnregisteredActionsAndTheirKeys)
{
    ShortcutSettingsModel* model = window->actionShortcutModel();
    // Unregistered twins are in the table but not in the model.
    for (const char* name : {"Full Screen", "Image View", "Magnifier", "Slideshow...", "Toggle 1:1", "Rotate CCW"})
        EXPECT_NE(model->getAction(QLatin1String(name)), window->action(W::ACT_FULL_SCREEN)) << name;
    // The menu's twin is the one registered under this name, so a shortcut the user sets goes to
    // it.
    EXPECT_EQ(model->getAction(QStringLiteral("Full Screen")), act(W::ACT_FULL_SCREEN_MENU));
    EXPECT_EQ(model->getAction(QStringLiteral("0 buttColor")), nullptr);
    // Registered without a key: the user may give one.
    EXPECT_EQ(model->getAction(QStringLiteral("0 Stars Menu")), act(W::ACT_RATING_0_MENU));
    EXPECT_TRUE(act(W::ACT_RATING_0_MENU)->shortcut().isEmpty());
    EXPECT_EQ(model->getAction(QStringLiteral("Redeye")), act(W::ACT_REDEYE));
    // Full Screen leaves Ctrl+F to "-50 Temp"; the digits stay shared by ratings and labels.
    EXPECT_EQ(act(W::ACT_TEMP_MINUS_50)->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    EXPECT_EQ(act(W::ACT_FULL_SCREEN_MENU)->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(act(W::ACT_RATING_3)->shortcut(), act(W::ACT_COLOR_3_MENU)->shortcut());
    EXPECT_EQ(act(W::ACT_PAN_OVERRIDE)->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_EQ(act(W::ACT_REMOVE_VERSION)->shortcut(), QKeySequence(QKeySequence::Delete));
    // Registration order: the first rows, and the count (catalogue, then the menu bar's own).
    const QStringList rows = model->rowList();
    // Checked first, so that the comparison of the first five rows has five rows to compare.
    ASSERT_GE(rows.size(), 5);
    EXPECT_EQ(rows.mid(0, 5), (QStringList{"Full Screen", "Toggle Status Bar", "Magnifier Menu", "History",
                                           "EXIF Viewer"}));
    // Index 144 is the 145th row and the last one from the catalogue. With the menu bar's ten the
    // total is 155.
    EXPECT_EQ(rows.indexOf(QStringLiteral("Write Kestravon XMP files")), 144);
    // The menu bar's own: eight commands, undo and redo, the external editor entry last.
    EXPECT_EQ(rows.size(), 145 + 10);
    EXPECT_EQ(rows.last(), QStringLiteral("Edit with External Editor"));
}

TEST_F(MainWindowTest, DataValuesKeepTheirTypes)
{
    // The type is checked along with the value, because a handler that tests the variant's type
    // would treat a float and a double differently.
    const QVariant third = act(W::ACT_ADD_1_3_STOP_EV)->data();
    EXPECT_EQ(int(third.type()), int(QMetaType::Float));
    EXPECT_EQ(third.toFloat(), 0.3335f);
    // Compared with double(0.1f), not 0.1: the float widened to double is about 0.1000000015, and
    // the two would not be equal.
    EXPECT_DOUBLE_EQ(act(W::ACT_ADD_1_10_STOP_EV)->data().toDouble(), double(0.1f));
    EXPECT_EQ(int(act(W::ACT_SET_TO_0_EV)->data().type()), int(QMetaType::Double));
    EXPECT_EQ(int(act(W::ACT_TINT_MINUS_1)->data().type()), int(QMetaType::Int));
    EXPECT_EQ(act(W::ACT_TEMP_PLUS_50)->data().toInt(), 50);
    EXPECT_EQ(act(W::ACT_SUBTRACT_1_3_STOP_EV)->data().toFloat(), -0.3335f);
    const int cursor[] = {7, 8, 9, 10};
    // Relies on the four region ids following one another: ACT_CIRCLE_REGION + 2, for example,
    // must carry 9.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(act(W::ACT_CIRCLE_REGION + i)->data().toInt(), cursor[i]);
    EXPECT_EQ(act(W::ACT_BLACK_POINT_TOOL)->data().toInt(), 102);
    EXPECT_EQ(act(W::ACT_WHITE_POINT_TOOL)->data().toInt(), 100);
}

TEST_F(MainWindowTest, AddActionWithAndWithoutAFixedId)
{
    auto* loose = new QAction(QStringLiteral("Keyword Alpha"), window);
    // A copy of the whole table, so that a change in any slot would be noticed after an action
    // without a fixed id is added.
    QAction* before[W::kActionCount];
    std::copy(window->m_actions, window->m_actions + W::kActionCount, before);
    window->addAction(loose, W::ACT_NO_ID);
    EXPECT_TRUE(std::equal(before, before + W::kActionCount, window->m_actions));
    EXPECT_TRUE(window->actions().contains(loose));
    // Having no slot does not keep it out of the shortcut model, where it is found by its text.
    EXPECT_EQ(window->actionShortcutModel()->getAction(QStringLiteral("Keyword Alpha")), loose);

    auto* fixed = new QAction(QStringLiteral("Replacement"), window);
    window->addAction(fixed, W::ACT_FILTER_PANEL);
    // The new action takes over the slot, so a lookup by id no longer gives the one that was there
    // before.
    EXPECT_EQ(act(W::ACT_FILTER_PANEL), fixed);
    EXPECT_EQ(fixed->property("Action").toInt(), int(W::ACT_FILTER_PANEL));
    EXPECT_FALSE(fixed->property("Group").isValid());

    // A second action under a registered name takes that name's key.
    auto* twin = new QAction(QStringLiteral("History"), window);
    // The text alone decides which key is given: the twin has no id, yet it receives the key
    // registered for "History".
    window->addAction(twin, W::ACT_NO_ID);
    EXPECT_EQ(twin->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+H")));
}

TEST_F(MainWindowTest, PairedActionsCheckEachOtherOnce)
{
    // Watches the twin rather than the action that is set, to see whether the change is echoed.
    QSignalSpy menuToggles(act(W::ACT_CROP_MENU), &QAction::toggled);
    act(W::ACT_CROP)->setChecked(true);
    EXPECT_TRUE(act(W::ACT_CROP_MENU)->isChecked());
    // Without blocked signals each twin would answer the other's toggled() and the handlers of
    // both would run for a single click.
    EXPECT_EQ(menuToggles.count(), 0) << "the twin changes with its signals blocked";
    // The pairing works in both directions: here the menu entry leads and the toolbar action
    // follows.
    act(W::ACT_CROP_MENU)->setChecked(false);
    EXPECT_FALSE(act(W::ACT_CROP)->isChecked());
    act(W::ACT_PAN_MENU)->setChecked(true);
    EXPECT_TRUE(act(W::ACT_PAN)->isChecked());
    EXPECT_FALSE(act(W::ACT_CROP)->isChecked()) << "one tool of the cursor group at a time";
    // Pairing an action with itself does nothing.
    window->connectMainAndToolBarAction(act(W::ACT_BLEMISH), act(W::ACT_BLEMISH));
    act(W::ACT_BLEMISH)->setChecked(true);
    EXPECT_TRUE(act(W::ACT_BLEMISH)->isChecked());
}

TEST_F(MainWindowTest, WithoutAHotVersionOnlyRemoveVersionStaysEnabled)
{
    // No asset has been made hot in this test, so the states are those of an empty selection.
    window->setupActions();
    for (int g : {W::GROUP_EXPOSURE, W::GROUP_WHITE_BALANCE, W::GROUP_ROTATE_MENU, W::GROUP_SETTINGS,
                  W::GROUP_RATING, W::GROUP_LABEL, W::GROUP_FLAG, W::GROUP_STACK, W::GROUP_XMP})
        EXPECT_FALSE(window->group(g)->isEnabled()) << g;
    // These are checked one by one, in addition to the groups above, because their states are set
    // apart from those groups.
    for (int id : {W::ACT_IMPORT_SELECTED_FILES, W::ACT_QUICK_IMPORT_OF_SELECTED_FILES, W::ACT_ROTATE_CCW,
                   W::ACT_ROTATE_CW, W::ACT_RENAME_VERSION, W::ACT_NEW_VERSION_FROM_CURRENT})
        EXPECT_FALSE(act(id)->isEnabled()) << id;
    EXPECT_TRUE(act(W::ACT_REMOVE_VERSION)->isEnabled());
    for (QAction* a : window->menuBarWidget()->exportMenu()->actions())
        EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(act(W::ACT_NEW_BATCH_PRESET)->isEnabled());
}

// The Install Camera entry installs the packages chosen in its file dialog through the globals'
// plug-in manager, and remembers their folder for the next time.
TEST_F(MainWindowTest, InstallCameraInstallsThePackagesChosenInItsDialog)
{
    QTemporaryDir dir;
    // Describes a made-up camera, just complete enough for the manager to accept the package built
    // from it.
    CameraFileData m;
    m.setModelNameProperty(QStringLiteral("KitCam"));
    m.setMakerProperty(QStringLiteral("Kitmaker"));
    m.setBlackProperty(QStringLiteral("100,512"));
    m.setWhiteProperty(QStringLiteral("100,16000"));
    m.setThresholdProperty(QStringLiteral("100,0"));
    m.setExposureBiasValuesProperty(QStringLiteral("100,0"));
    m.setCameraProfilesProperty(QStringLiteral("100,Kit.icc"));
    m.setHasBinaryProperty(false);
    ASSERT_TRUE(m.save(dir.filePath(QStringLiteral("Info.kvpxml"))));
    QFile manifest(dir.filePath(QStringLiteral("Info.kvpxml")));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QString package = dir.filePath(QStringLiteral("kit.kvzcam"));
    {
        // The inner scope ends before the dialog opens, so the archive is closed and complete when
        // the manager reads it.
        QuaZip archive(package);
        ASSERT_TRUE(archive.open(QuaZip::mdCreate));
        QuaZipFile file(&archive);
        // The folder name inside the archive is the one expected under the installation path at
        // the end.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("Kit.kvcamera/Info.kvpxml"))));
        file.write(manifest.readAll());
        file.close();
        archive.close();
    }
    PluginManager manager;
    // Points to a local object, so it is set back to null before the test ends; otherwise the
    // globals would keep a dangling pointer into TearDown().
    globals->pluginManager = &manager;
    QStringList asked;
    // Takes the place of the installer's own dialogs and notes the object name of each, which is
    // how the test later recognises success.
    PluginManager::s_installDialogHook = [&](CWarningDialog& d) {
        asked << d.objectName();
        return true;
    };
    bool chose = false;
    // Armed before the action is triggered, because trigger() does not return while the file
    // dialog is open. The timer fires inside the dialog's own event loop.
    mainwindowfixture::whenModal([&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // Typed, not selectFile(): the shown dialog's focused name field ignores selectFile(),
            // and accept() would then have no package to open and stay open.
            if (!testsupport::typeIntoFileDialog(files, package, "the package dialog"))
                return;
            // Stays false if another kind of dialog came up or the typing failed, so the assertion
            // below tells that case from a failed installation.
            chose = true;
        }
    });
    act(W::ACT_INSTALL_CAMERA)->trigger();
    // The hook is static and captures locals of this test by reference, so it must not outlive
    // them.
    PluginManager::s_installDialogHook = nullptr;
    globals->pluginManager = nullptr;
    ASSERT_TRUE(chose) << "the entry asks for the packages in a file dialog";
    EXPECT_TRUE(asked.contains(QStringLiteral("camera.install.success"))) << asked.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(PluginManager::getCameraInstallationPath() + QStringLiteral("/Kit.kvcamera/Info.kvpxml")));
    // The remembered value is the folder of the chosen package, not the path of the package
    // itself.
    EXPECT_EQ(globals->settings.value(QStringLiteral("camera/install/lastdir")).toString(), dir.path());
}

TEST_F(MainWindowTest, ToolbarSubmenuIsMadeOnceAndRegistersTheToolPanelActions)
{
    organize();
    // Called twice on purpose: the second call must not add a second submenu.
    window->setupToolBarActions();
    window->setupToolBarActions();
    int submenus = 0;
    // The expression is true only for an entry that has a menu with this title, and each such
    // entry adds one.
    for (QAction* a : window->menuBarWidget()->viewMenu()->actions())
        submenus += a->menu() && a->menu()->title() == QStringLiteral("&Toolbars");
    EXPECT_EQ(submenus, 1);
    QMenu* bars = window->menuBarWidget()->toolbarsMenu();
    ASSERT_NE(bars, nullptr);
    // The table must hold the toolbar's own toggle action, so that its check mark follows the bar
    // when it is shown or hidden by other means.
    EXPECT_EQ(act(W::ACT_TOGGLE_TOP_TOOLBAR), window->topToolBar->toggleViewAction());
    // Several toolbars can be open at once, so checking one must not uncheck the others.
    EXPECT_FALSE(window->group(W::GROUP_TOOLBARS)->isExclusive());
    QSignalSpy floats(window, &DorrinMainWindow::settingsWindowFloat);
    QSignalSpy leftDocks(window, &DorrinMainWindow::settingsLeftWindowDock);
    // Triggering the actions tests the whole way from the menu entry through the window's slot to
    // its signal.
    act(W::ACT_FLOAT_TOOLS_PANEL)->trigger();
    act(W::ACT_DOCK_LEFT_TOOLS_PANEL)->trigger();
    EXPECT_EQ(floats.count(), 1);
    ASSERT_EQ(leftDocks.count(), 1);
    // The signal's argument is false even though a menu entry caused it: the slot passes a fixed
    // value.
    EXPECT_FALSE(leftDocks.at(0).at(0).toBool());
    EXPECT_EQ(bars->actions().last(), act(W::ACT_DOCK_LEFT_TOOLS_PANEL));
}

// ---- view modes, panels, settings ----

TEST_F(MainWindowTest, ViewModesNeedAnOrganizeWindow)
{
    // No organize window exists yet, so the call has to return without touching the mode.
    window->setViewMode(W::ThumbnailViewMode);
    EXPECT_EQ(window->viewMode, int(W::StandardViewMode));
    EXPECT_TRUE(calls().isEmpty());

    UberWindow* top = organize();
    // The two panels are put in by hand, because the checks below read the hidden state of exactly
    // these.
    top->m_thumbView = new ThumbView(top, top);
    top->m_viewerPanel = new QWidget(top);
    window->setViewMode(W::ThumbnailViewMode);
    EXPECT_EQ(panels(top), QStringLiteral("1 0"));
    EXPECT_TRUE(act(W::ACT_THUMBNAIL_VIEW)->isChecked());
    // Thumbnail view becomes the previous mode here, which is where clearing has to lead.
    window->setImageOnlyMode();
    EXPECT_EQ(window->viewMode, int(W::ImageViewMode));
    EXPECT_TRUE(window->clearImageOnlyMode());
    EXPECT_EQ(window->viewMode, int(W::ThumbnailViewMode));
    // The first clearing already ended image-only mode, so there is nothing left to clear and the
    // mode stays.
    EXPECT_FALSE(window->clearImageOnlyMode());

    // The first call stores thumbnail view as the previous mode; the second overwrites it with
    // image view. Clearing therefore goes to image view and the way back to the thumbnails is
    // gone.
    window->setImageOnlyMode();
    window->setImageOnlyMode();
    EXPECT_TRUE(window->clearImageOnlyMode());
    EXPECT_EQ(window->viewMode, int(W::ImageViewMode)) << "the second call made image view the previous mode";

    EXPECT_EQ(panels(top), QStringLiteral("0 1"));
    // 3 is not one of the modes, so neither the panels nor the stored mode may move.
    window->setViewMode(W::viewModes(3));
    EXPECT_EQ(panels(top), QStringLiteral("0 1"));
    EXPECT_EQ(window->viewMode, int(W::ImageViewMode));

    // Only one of the two standard-view keys: both panels, nothing restored.
    globals->settings.setValue(QStringLiteral("/UberWindow/thumbViewModeViewStandard"), 2);
    window->setViewMode(W::StandardViewMode);
    EXPECT_EQ(panels(top), QStringLiteral("1 1"));
    // Image view was shown before the standard view, so that is where the window returns.
    window->restoreLastViewMode();
    EXPECT_EQ(window->viewMode, int(W::ImageViewMode));
}

TEST_F(MainWindowTest, MagnifierAndExifAreNeverShownTogether)
{
    window->exifPanel()->setVisible(true);
    // The arguments of these toggles vary on purpose, false here and true further down, as only
    // the panel's present state may count.
    window->toggleAntKillerView(false);
    EXPECT_TRUE(window->magnifierPanel()->isVisible());
    EXPECT_FALSE(window->exifPanel()->isVisible());
    window->toggleExifView(true);
    EXPECT_FALSE(window->magnifierPanel()->isVisible());
    EXPECT_TRUE(window->exifPanel()->isVisible());
    // Hiding the EXIF panel a second time leaves both closed; the magnifier does not come back.
    window->toggleExifView();
    EXPECT_FALSE(window->exifPanel()->isVisible());
    EXPECT_FALSE(window->historyPanel()->isVisible());
    window->toggleHistoryView();
    EXPECT_TRUE(window->historyPanel()->isVisible());
}

TEST_F(MainWindowTest, HideAllToolsAlternatesAndIsStored)
{
    // hideAllTools() picks the tools by isVisible(), and a child widget counts as visible only
    // when its parent is shown.
    window->show();
    auto* shown = new SettingsWindow(window);
    auto* hidden = new SettingsWindow(window);
    shown->show();
    hidden->hide();
    // Nothing is stored yet, so the first call hides and stores true. The second reads that value
    // and reveals.
    window->hideAllTools(0);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(globals->settings.value(QStringLiteral("/Preferences/m_hideTools")).toBool());
    // The window called hidden was never open, so its state after this call shows that revealing
    // keeps no memory of what was open.
    window->hideAllTools(0);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(hidden->isVisible()) << "revealing shows every tool window";
    EXPECT_FALSE(globals->settings.value(QStringLiteral("/Preferences/m_hideTools")).toBool());
    window->toggleVisible(5); // no such tool: ignored
}

TEST_F(MainWindowTest, StatusBarToggleAndStoredVisibility)
{
    window->show();
    ASSERT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(window->statusBar()->height(), 23);
    window->toggleStatusBar(true);
    EXPECT_FALSE(window->statusBar()->isVisible());
    EXPECT_FALSE(globals->settings.value(QStringLiteral("/MainWindow/StatusBar")).toBool());
    // The old window goes first, then a new one is built, so the hidden bar below can come only
    // from the stored setting. The guard is moved to the new window for TearDown().
    delete window;
    window = new DorrinMainWindow;
    guard = window;
    window->show();
    EXPECT_FALSE(window->statusBar()->isVisible());
}

TEST_F(MainWindowTest, DeleteTriggersRemoveVersionAndTravelsOn)
{
    QSignalSpy removes(act(W::ACT_REMOVE_VERSION), &QAction::triggered);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Starts out accepted, so the ignored state at the end must come from the window's key
    // handler.
    press.accept();
    // Delivered synchronously, so the spy can be read on the next line.
    QApplication::sendEvent(window, &press);
    EXPECT_EQ(removes.count(), 1);
    EXPECT_FALSE(press.isAccepted());
}

TEST_F(MainWindowTest, RestoreSettingsLeavesTheStandardViewMode)
{
    // Set directly, because setViewMode() would refuse without an organize window.
    window->viewMode = W::ImageViewMode;
    window->saveSettings();
    // Image view has the value 0. Restoring must still end in standard view, which shows that the
    // stored number is not applied.
    EXPECT_EQ(globals->settings.value(QStringLiteral("/MainWindow/ViewMode")).toInt(), 0);
    EXPECT_FALSE(globals->settings.value(QStringLiteral("/theWindow/State")).toByteArray().isEmpty());
    window->restoreSettings();
    EXPECT_EQ(window->viewMode, int(W::StandardViewMode));
}

TEST_F(MainWindowTest, LockedZoomSwitchesTheIconAndThePreference)
{
    // Unchecked first, so that checking it afterwards is a real change; toggled() is not sent for
    // a state the action already has.
    act(W::ACT_LOCK_POSITION_AND_ZOOM)->setChecked(false);
    EXPECT_FALSE(globals->lockZoom);
    act(W::ACT_LOCK_POSITION_AND_ZOOM)->setChecked(true);
    EXPECT_TRUE(globals->lockZoom);
    EXPECT_TRUE(globals->settings.value(QStringLiteral("/Preferences/Display/lockZoom")).toBool());
}

TEST_F(MainWindowTest, ClosingWithABusyQueueAsksAndNoKeepsTheWindow)
{
    // In place of the list the window loaded.
    delete globals->batchQueues;
    // With a fresh list the test's own queue is the only batch queue that can hold up the closing.
    globals->batchQueues = new QList<BatchQueue*>;
    bool gone = false;
    // Allocated on the heap, because the window's destructor deletes only such queues.
    auto* busy = new BusyQueue("busy", &gone);
    globals->batchQueues->append(busy);
    window->show();
    // Armed before close(), which does not return until the question has been answered.
    whenModal([](QWidget* box) { pressButton(box, QMessageBox::No); });
    // The event was ignored, so close() reports false.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // The flag is raised only after the question, so a refused close must leave it down and the
    // next attempt complete.
    EXPECT_FALSE(window->isClosing());
    // Yes: the wait dialog runs (answered here), then the window closes and is destroyed.
    whenModal([](QWidget* box) {
        pressButton(box, QMessageBox::Yes);
        // Armed only after Yes has been pressed, so the poll waits for the dialog that follows
        // instead of meeting the question again.
        whenModal([](QWidget* wait) {
            // The queue is still busy, so the wait is ended here by hand; this leaves a running
            // queue for the destructor to deal with.
            if (auto* d = qobject_cast<QDialog*>(wait))
                d->reject();
        });
    });
    EXPECT_TRUE(window->close());
    // The window is destroyed through a deferred delete, which needs an event loop or this
    // explicit delivery.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "closing destroys the window";
    // The destructor took the queue out of the list; it goes once its item has ended.
    EXPECT_FALSE(globals->batchQueues->contains(busy));
    // Asked again twice and still running: kept each time.
    const int asked = busy->asked;
    // Ends early if the queue is deleted, so a wrong deletion fails the next check instead of
    // waiting for questions that never come.
    uidrain::waitFor([&] { return gone || busy->asked >= asked + 2; });
    EXPECT_FALSE(gone) << "a queue whose item still runs is kept";
    // From now on the queue reports no running item, so the next question may delete it.
    busy->busy = false;
    uidrain::waitFor([&] { return gone; });
    EXPECT_TRUE(gone);
}

// ---- hotkeys ----

struct Hotkeys : MainWindowTest {
    void SetUp() override
    {
        // Comes first, because it creates the globals and the window whose lists are replaced
        // below.
        MainWindowTest::SetUp();
        // Empty lists in place of those the window loaded.
        delete globals->batchQueues;
        delete globals->printQueues;
        delete globals->folderQueues;
        globals->batchQueues = new QList<BatchQueue*>;
        globals->printQueues = new QList<PrintQueue*>;
        globals->folderQueues = new QList<FolderQueue*>;
    }
    void TearDown() override
    {
        // The window goes while the lists are still there, since its destructor walks through the
        // batch and print queues. It leaves folder queues alone, so they are deleted here. The
        // base method then finds the guard empty and does not delete the window again.
        delete guard.data();
        for (FolderQueue* q : *globals->folderQueues)
            delete q;
        MainWindowTest::TearDown();
    }
    FolderQueue* folder(const char* name, const char* key)
    {
        QString n = QLatin1String(name), p = sandboxPath(QStringLiteral("pics"));
        auto* q = new FolderQueue(n, p);
        // Written straight into the queue, so there is a key but no shortcut for it yet, just as
        // after loading.
        q->hotkey = QKeySequence(QLatin1String(key));
        globals->folderQueues->append(q);
        return q;
    }
    PrintQueue* print(const char* name, const char* key)
    {
        // Not deleted by the fixture: the window's destructor removes it from the list and deletes
        // it once idle.
        auto* q = new PrintQueue(BString(name));
        q->hotkey = QKeySequence(QLatin1String(key));
        globals->printQueues->append(q);
        return q;
    }
};

TEST_F(Hotkeys, AtStartThePrintQueueWinsASharedKeyAndTheFolderQueueLosesItsKey)
{
    PrintQueue* p = print("Proofs", "Ctrl+9");
    FolderQueue* f = folder("Shots", "Ctrl+9");
    FolderQueue* none = folder("Plain", "");
    // Both queues ask for Ctrl+9. The print queue gets the shortcut, and the folder queue is left
    // without a key rather than with one that does nothing.
    window->updateAccelerators();
    // Neither 0 nor -1 is the id of a live shortcut: the tests below meet -1 after an empty key
    // and 0 after a refused one.
    EXPECT_NE(p->shortcutId, 0);
    EXPECT_NE(p->shortcutId, -1);
    EXPECT_TRUE(window->queueShortcuts().contains(p->shortcutId));
    EXPECT_TRUE(f->hotkey.isEmpty());
    EXPECT_EQ(f->shortcutId, 0);
    EXPECT_EQ(none->shortcutId, 0);
    // Three queues, but just one shortcut: one lost its key and one never had any.
    EXPECT_EQ(window->queueShortcuts().size(), 1);
}

TEST_F(Hotkeys, HolderNamesFollowTheOrderOfTheChecks)
{
    QKeySequence empty;
    // Starts with a leftover text, to show that the check clears the name when it finds no holder.
    QString owner = QStringLiteral("stale");
    // An entry without a key must not match the search for an empty key, or every queue without a
    // key would seem to clash.
    window->m_exportMenuShortcuts.insert(QStringLiteral("NoKey"), QKeySequence());
    EXPECT_FALSE(window->hotkeyInUse(empty, owner, nullptr));
    EXPECT_TRUE(owner.isEmpty());

    // A print queue's key that an action has too: the queue is reported.
    PrintQueue* p = print("Proofs", "Ctrl+Shift+H");
    window->updateAccelerators();
    QKeySequence history(QStringLiteral("Ctrl+Shift+H"));
    EXPECT_TRUE(window->hotkeyInUse(history, owner, window->actionShortcutModel()));
    // Queue holders are reported as kind and name with a bar between them.
    EXPECT_EQ(owner, QStringLiteral("Print|Proofs"));
    (void)p;

    window->m_exportMenuShortcuts.insert(QStringLiteral("Web"), QKeySequence(QStringLiteral("Ctrl+7")));
    QKeySequence web(QStringLiteral("Ctrl+7"));
    EXPECT_TRUE(window->hotkeyInUse(web, owner, nullptr));
    // Entries of the export menu are reported under the kind "Batch". No model is passed here, so
    // the answer cannot come from an action.
    EXPECT_EQ(owner, QStringLiteral("Batch|Web"));

    QKeySequence exif(QStringLiteral("E"));
    EXPECT_TRUE(window->hotkeyInUse(exif, owner, window->actionShortcutModel()));
    // An action is reported by its plain name, without a kind in front.
    EXPECT_EQ(owner, QStringLiteral("EXIF Viewer"));
}

TEST_F(Hotkeys, KindsIgnoreCaseNamesDoNot)
{
    FolderQueue* f = folder("Shots", "");
    window->setHotkeyForQueue(QStringLiteral("folder"), QStringLiteral("Shots"), QKeySequence(QStringLiteral("Ctrl+8")));
    EXPECT_EQ(f->hotkey, QKeySequence(QStringLiteral("Ctrl+8")));
    EXPECT_NE(f->shortcutId, 0);
    EXPECT_NE(f->shortcutId, -1);
    // The empty key would clear the hotkey if the name matched. Its being unchanged on the next
    // line shows that "shots" does not find "Shots".
    window->setHotkeyForQueue(QStringLiteral("Folder"), QStringLiteral("shots"), QKeySequence());
    EXPECT_EQ(f->hotkey, QKeySequence(QStringLiteral("Ctrl+8")));
    // An empty key removes the shortcut.
    const int old = f->shortcutId;
    QKeySequence none;
    EXPECT_TRUE(window->setQueueHotkey(none, f, false));
    // Taking a key away leaves -1, unlike the 0 of a queue that never had a shortcut.
    EXPECT_EQ(f->shortcutId, -1);
    EXPECT_FALSE(window->queueShortcuts().contains(old));
    // The shortcut object itself has to be gone at once, not just its entry, or the old key would
    // go on working.
    EXPECT_TRUE(window->findChildren<QShortcut*>().isEmpty());
}

TEST_F(Hotkeys, BatchQueuesGetNoShortcutAndAHoldersOwnKeyIsNoChange)
{
    auto* b = new BatchQueue(BString("Web"));
    globals->batchQueues->append(b);
    QKeySequence key(QStringLiteral("Ctrl+6"));
    // The call succeeds and yet creates no shortcut object, and the id stays at -1.
    EXPECT_TRUE(window->setQueueHotkey(key, b, false));
    EXPECT_EQ(b->shortcutId, -1);
    EXPECT_TRUE(window->findChildren<QShortcut*>().isEmpty());
    // The search would now name "Batch|Web" as the holder. That is the queue itself, so the key
    // must be accepted.
    window->m_exportMenuShortcuts.insert(QStringLiteral("Web"), key);
    EXPECT_TRUE(window->setQueueHotkey(key, b, false)) << "its own key";
    EXPECT_EQ(b->hotkey, key);

    FolderQueue* f = folder("Shots", "");
    QKeySequence fkey(QStringLiteral("Ctrl+5"));
    ASSERT_TRUE(window->setQueueHotkey(fkey, f, false));
    // Setting the same key again must neither be refused nor leave two shortcuts behind, hence the
    // count of one below.
    EXPECT_TRUE(window->setQueueHotkey(fkey, f, false)) << "its own key";
    EXPECT_EQ(f->hotkey, fkey);
    EXPECT_EQ(window->queueShortcuts().size(), 1);
}

TEST_F(Hotkeys, ARefusedKeyAlsoDropsTheOldShortcut)
{
    FolderQueue* f = folder("Shots", "");
    QKeySequence mine(QStringLiteral("Ctrl+4"));
    ASSERT_TRUE(window->setQueueHotkey(mine, f, false));
    const int old = f->shortcutId;
    QKeySequence taken(QStringLiteral("E")); // the EXIF viewer's
    // Puts the window's actions into the user's model, so that the EXIF viewer's key counts as
    // taken.
    window->shortcutModel()->copyFrom(window->actionShortcutModel());
    // After the refusal the queue has neither the new key nor the old one: its hotkey is empty,
    // its id 0 and its shortcut removed.
    EXPECT_FALSE(window->setQueueHotkey(taken, f, false));
    EXPECT_TRUE(f->hotkey.isEmpty());
    EXPECT_EQ(f->shortcutId, 0);
    EXPECT_FALSE(window->queueShortcuts().contains(old));
    QString owner;
    EXPECT_FALSE(window->hotkeyInUse(mine, owner, nullptr)) << "the old key is free again";
    QKeySequence none;
    // Without a queue there is nothing to set, and the call reports failure.
    EXPECT_FALSE(window->setQueueHotkey(none, nullptr, false));
}

TEST_F(Hotkeys, AQueueShortcutReachesTheOrganizeWindow)
{
    organize();
    window->m_topWindow->setParent(nullptr);
    RecordingTree tree;
    window->m_topWindow->m_folderView = &tree;
    FolderQueue* f = folder("Shots", "");
    QKeySequence key(QStringLiteral("Ctrl+3"));
    ASSERT_TRUE(window->setQueueHotkey(key, f, false));
    window->show();
    window->activateWindow();
    // The map leads from the id kept in the queue to the shortcut object.
    QShortcut* s = window->queueShortcuts().value(f->shortcutId);
    ASSERT_NE(s, nullptr);
    // Sent directly, which tests the connection without depending on keyboard focus.
    emit s->activated();
    const QStringList shots{QStringLiteral("folder ") + f->folderPath};
    EXPECT_EQ(calls(), shots);
    // Through the keyboard as well.
    calls().clear();
    // Key shortcuts are matched only in the active window, so the test makes the window active and
    // waits until it is.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(uidrain::waitActive(window));
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(calls(), shots);
}

// ---- hotkey dialog ----

void press(QWidget* w, int key)
{
    // No modifiers are passed in any of these events, so the dialog has to keep track of held keys
    // from the presses and releases themselves.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void release(QWidget* w, int key)
{
    QKeyEvent e(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(MainWindowTest, HotkeyDialogShowsModifiersInAFixedOrder)
{
    HotkeyDialog d(window, "hotkey", true);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Set shortcut"));
    EXPECT_TRUE(d.sequence().isEmpty()) << "accepting at once gives nothing";
    press(&d, Qt::Key_Control);
    EXPECT_EQ(d.m_hotkeyLabel->text(), QStringLiteral("Ctrl+"));
    release(&d, Qt::Key_Control);
    // A modifier alone is no shortcut: once it is released the label is empty again.
    EXPECT_EQ(d.m_hotkeyLabel->text(), QString());
    // Pressed as Shift, Alt, Ctrl but shown as Ctrl, Alt, Shift: the order of pressing does not
    // matter.
    press(&d, Qt::Key_Shift);
    press(&d, Qt::Key_Alt);
    press(&d, Qt::Key_Control);
    EXPECT_EQ(d.m_hotkeyLabel->text(), QStringLiteral("Ctrl+Alt+Shift+"));
    release(&d, Qt::Key_Shift);
    release(&d, Qt::Key_Alt);
    // Ctrl is the only modifier still held at this point, so the result is Ctrl+Q.
    press(&d, Qt::Key_Q);
    EXPECT_EQ(d.m_hotkeyLabel->text(), QStringLiteral("Ctrl+Q"));
    EXPECT_TRUE(d.m_okButton->isEnabled());
    EXPECT_EQ(d.sequence(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // Once a full key has been captured, letting go of everything must not clear it; otherwise the
    // user could not reach the button with the key still chosen.
    release(&d, Qt::Key_Q);
    release(&d, Qt::Key_Control);
    EXPECT_EQ(d.m_hotkeyLabel->text(), QStringLiteral("Ctrl+Q")) << "the capture stays";
}

TEST_F(MainWindowTest, HotkeyDialogRefusesTakenKeysAndMenuMnemonicsWithAlt)
{
    // The clash below is found in the user's model, which has to hold the window's actions first.
    window->shortcutModel()->copyFrom(window->actionShortcutModel());
    HotkeyDialog d(window, "hotkey", true);
    press(&d, Qt::Key_Control);
    press(&d, Qt::Key_G); // "+50 Temp"
    EXPECT_EQ(d.m_hotkeyLabel->text(), QStringLiteral("Ctrl+G (already in use)"));
    EXPECT_FALSE(d.m_okButton->isEnabled());
    // A taken key is shown with its note but never handed out, so accepting the dialog could not
    // assign it.
    EXPECT_TRUE(d.sequence().isEmpty());
    // Both keys are let go before the next attempt, otherwise Ctrl would still count as held and
    // Alt+F would be read as another combination.
    release(&d, Qt::Key_G);
    release(&d, Qt::Key_Control);
    press(&d, Qt::Key_Alt);
    press(&d, Qt::Key_F); // "&File"
    // Alt+F opens the File menu, so a shortcut on it would compete with the menu bar.
    EXPECT_FALSE(d.m_okButton->isEnabled());
    release(&d, Qt::Key_F);
    release(&d, Qt::Key_Alt);
    press(&d, Qt::Key_Control);
    press(&d, Qt::Key_E); // no Alt: the "&Edit" mnemonic is not consulted
    EXPECT_TRUE(d.m_okButton->isEnabled());
    EXPECT_EQ(d.sequence(), QKeySequence(QStringLiteral("Ctrl+E")));
}

// Runs `f` when the watched widget is hidden.
struct OnHide : QObject {
    std::function<void()> f;
    // Calls the function from inside the hide event, and returns false so that the widget still
    // gets the event.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide && f)
            f();
        return false;
    }
};

// An organize window that is activated becomes the current one (the globals' active window); a
// window of another kind leaves none current. While the current window switches its layout it
// hides and shows itself, and activation that moves meanwhile keeps it current, unless it has
// left the list of windows by then.
TEST_F(MainWindowTest, TheActivatedOrganizeWindowIsCurrentAndStaysSoWhileItChangesItsView)
{
    UberWindow* first = organize();
    UberWindow second(UberWindow::Bare);
    // Listed like the first one, because a current window missing from this list is dropped on the
    // next activation.
    globals->windows.append(&second);
    QDialog dialog;

    window->windowActive(first);
    EXPECT_EQ(globals->activeWindow, first);
    // The cast to an organize window fails for the dialog, and no layout change is going on, so
    // the current window is cleared.
    window->windowActive(&dialog);
    EXPECT_EQ(globals->activeWindow, nullptr) << "another kind of window: none current";
    window->windowActive(&second);
    EXPECT_EQ(globals->activeWindow, &second);
    window->windowActive(first);
    EXPECT_EQ(globals->activeWindow, first);

    // Only a shown window receives a hide event, and the checks inside the layout change depend on
    // that event.
    first->show();
    OnHide onHide;
    first->installEventFilter(&onHide);
    // Both start with the dialog, a value neither check expects, so the test also fails if the
    // hide never happens.
    QWidget* afterDialog = &dialog;
    QWidget* afterSecond = &dialog;
    // Runs in the middle of setView(), where m_changingView is set, and moves activation first to
    // another kind of window, then to another organize window.
    onHide.f = [&] {
        window->windowActive(&dialog);
        afterDialog = globals->activeWindow;
        window->windowActive(&second);
        afterSecond = globals->activeWindow;
    };
    first->setView(1, true);
    EXPECT_EQ(afterDialog, first) << "mid change, another kind of window";
    EXPECT_EQ(afterSecond, first) << "mid change, another organize window";
    // The flag has to be down again, or the window would stay current for good and the next check
    // would mean nothing.
    ASSERT_FALSE(first->m_changingView);
    window->windowActive(&dialog);
    EXPECT_EQ(globals->activeWindow, nullptr) << "the change over, activation moves again";

    window->windowActive(first);
    ASSERT_EQ(globals->activeWindow, first);
    onHide.f = [&] {
        // Taken out of the list first: the activation that follows then drops the window although
        // it is still changing its view.
        globals->windows.removeAll(first);
        window->windowActive(&dialog);
        afterDialog = globals->activeWindow;
    };
    first->setView(2, true);
    // The variable still held the first window from the earlier round, so null can come only from
    // this one.
    EXPECT_EQ(afterDialog, nullptr) << "a window that left the list is no longer kept";
    // The window is hidden again later, when it is torn down, and that must not run the function
    // with its captured locals.
    first->removeEventFilter(&onHide);
}

} // namespace

LMV_XDG_SANDBOX_MAIN

