#pragma once
// The library's own application window: the action registry and catalogue every menu, tool bar
// and shortcut of the library's interface rests on, the view modes of the organize window, the
// heads-up panels, the queue hotkeys and the order of shutdown.

#include "Asset/Asset.h"
#include "UI/MainWindow/DorrinMenuBar.h"

#include <QByteArray>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSignalMapper>
#include <QString>
#include <QStringList>

class CAntKillerView;
class CExifHud;
class CHudWidget;
class ColorStatusWidget;
class DorrinMenuBar;
class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;
class QShortcut;
class Queue;
class ShortcutSettingsModel;
class TopToolBar;
class UberWindow;
class VersionAsset;

class DorrinMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum viewModes { ImageViewMode = 0, ThumbnailViewMode = 1, StandardViewMode = 2 };

    // Action ids: the index in the action table. 55, 138-140, 144 and 146 have no action;
    // ACT_SEPARATOR marks separators, ACT_NO_ID an action added without a fixed id.
    enum Actions {
        ACT_HELP = 0, ACT_NEW_CATALOG = 1, ACT_OPEN_CATALOG = 2, ACT_CLOSE_CATALOG = 3,
        ACT_NEW_VERSION_FROM_CURRENT = 4, ACT_NEW_VERSION_FROM_MASTER = 5, ACT_NEW_VERSION_FROM_IMPORT = 6,
        ACT_NEW_VERSION_FROM_DEFAULTS = 7, ACT_REMOVE_VERSION = 8, ACT_RENAME_VERSION = 9, ACT_STACK = 10,
        ACT_UNSTACK = 11, ACT_ROLL_UNROLL_STACK = 12, ACT_RATING_0 = 13, ACT_RATING_1 = 14, ACT_RATING_2 = 15,
        ACT_RATING_3 = 16, ACT_RATING_4 = 17, ACT_RATING_5 = 18, ACT_RATING_0_MENU = 19, ACT_RATING_1_MENU = 20,
        ACT_RATING_2_MENU = 21, ACT_RATING_3_MENU = 22, ACT_RATING_4_MENU = 23, ACT_RATING_5_MENU = 24,
        ACT_NO_LABEL = 25, ACT_RED_LABEL = 26, ACT_YELLOW_LABEL = 27, ACT_GREEN_LABEL = 28, ACT_BLUE_LABEL = 29,
        ACT_PURPLE_LABEL = 30, ACT_FLAG_AS_PICK = 31, ACT_CLEAR_FLAG = 32, ACT_FLAG_AS_REJECT = 33,
        ACT_FLAG_AS_PICK_MENU = 34, ACT_CLEAR_FLAG_MENU = 35, ACT_FLAG_AS_REJECT_MENU = 36, ACT_COLOR_0 = 37,
        ACT_COLOR_1 = 38, ACT_COLOR_2 = 39, ACT_COLOR_3 = 40, ACT_COLOR_4 = 41, ACT_COLOR_5 = 42,
        ACT_COLOR_0_MENU = 43, ACT_COLOR_1_MENU = 44, ACT_COLOR_2_MENU = 45, ACT_COLOR_3_MENU = 46,
        ACT_COLOR_4_MENU = 47, ACT_COLOR_5_MENU = 48, ACT_EXPOSURE_MERGE = 49, ACT_SINGLE_RAW_PHOTO = 50,
        ACT_BATCH_MERGE = 51, ACT_NEW_LIBRARY_FOLDER = 52, ACT_REVERT_TO_INITIAL_SETTINGS = 53,
        ACT_SET_TO_CURRENT_DEFAULT = 54, ACT_FULL_SCREEN = 56, ACT_FULL_SCREEN_MENU = 57, ACT_IMAGE_VIEW = 58,
        ACT_IMAGE_VIEW_MENU = 59, ACT_STANDARD_VIEW = 60, ACT_STANDARD_VIEW_MENU = 61, ACT_THUMBNAIL_VIEW = 62,
        ACT_THUMBNAIL_VIEW_MENU = 63, ACT_MAGNIFIER = 64, ACT_MAGNIFIER_MENU = 65, ACT_HISTORY = 66,
        ACT_SLIDESHOW = 67, ACT_SLIDESHOW_MENU = 68, ACT_TOGGLE_MULTI_IMAGE_VIEW = 69,
        ACT_LOCK_POSITION_AND_ZOOM = 70, ACT_EXIT = 71, ACT_PREFERENCES = 72, ACT_TOGGLE_ORIENTATION = 73,
        ACT_PAN = 74, ACT_PAN_MENU = 75, ACT_CLICK_WHITE = 76, ACT_CLICK_WHITE_MENU = 77, ACT_CROP = 78,
        ACT_CROP_MENU = 79, ACT_REDEYE = 80, ACT_REDEYE_MENU = 81, ACT_STRAIGHTENING = 82,
        ACT_STRAIGHTENING_MENU = 83, ACT_BLEMISH = 84, ACT_CIRCLE_REGION = 85, ACT_POLYGON_REGION = 86,
        ACT_CURVE_REGION = 87, ACT_BRUSH_REGION = 88, ACT_TOGGLE_LEFT_PANEL = 89, ACT_TOGGLE_RIGHT_PANEL = 90,
        ACT_TOGGLE_BOTH_LEFT_AND_RIGHT_PANEL = 91, ACT_IMPORT_SELECTED_FILES = 92,
        ACT_QUICK_IMPORT_OF_SELECTED_FILES = 93, ACT_IMPORT_PHOTOS_FROM_FOLDER = 94, ACT_ZOOM_1TO1 = 95,
        ACT_TOGGLE_1TO1 = 96, ACT_ZOOM_TO_FIT = 97, ACT_TOGGLE_1TO1_MENU = 98, ACT_TOGGLE_FIT = 99,
        ACT_TOGGLE_FIT_MENU = 100, ACT_INCREASE_ZOOM = 101, ACT_DECREASE_ZOOM = 102,
        ACT_INCREASE_MAGNIFIER_SIZE = 103, ACT_DECREASE_MAGNIFIER_SIZE = 104, ACT_INCREASE_MAGNIFIER_ZOOM = 105,
        ACT_DECREASE_MAGNIFIER_ZOOM = 106, ACT_ADD_1_2_STOP_EV = 107, ACT_ADD_1_3_STOP_EV = 108,
        ACT_ADD_1_10_STOP_EV = 109, ACT_SUBTRACT_1_2_STOP_EV = 110, ACT_SUBTRACT_1_3_STOP_EV = 111,
        ACT_SUBTRACT_1_10_STOP_EV = 112, ACT_SET_TO_0_EV = 113, ACT_TINT_PLUS_1 = 114, ACT_TINT_MINUS_1 = 115,
        ACT_TEMP_PLUS_50 = 116, ACT_TEMP_MINUS_50 = 117, ACT_RESET_WHITE_BALANCE = 118, ACT_ROTATE_0 = 119,
        ACT_ROTATE_LEFT_90 = 120, ACT_ROTATE_180 = 121, ACT_ROTATE_RIGHT_90 = 122, ACT_ROTATE_CCW = 123,
        ACT_ROTATE_CW = 124, ACT_ROTATE_CCW_MENU = 125, ACT_ROTATE_CW_MENU = 126, ACT_EXIF_VIEWER = 127,
        ACT_SAVE_AS_RAW_DEFAULT_SETTINGS = 128, ACT_SAVE_AS_RENDERED_DEFAULT_SETTINGS = 129,
        ACT_SAVE_AS_CAMERA_DEFAULT_SETTINGS = 130, ACT_WRITE_STANDARD_XMP_FILES = 131,
        ACT_WRITE_KESTRAVON_XMP_FILES = 132, ACT_NEXT_IMAGE = 133, ACT_PREVIOUS_IMAGE = 134,
        ACT_LEARNING_CENTER = 135, ACT_TOGGLE_CLIPPING_WARNING = 136, ACT_FILTER_PANEL = 137,
        ACT_TOGGLE_TOP_TOOLBAR = 141, ACT_TOGGLE_THUMB_ZOOM_BAR = 142, ACT_TOGGLE_IMAGE_TOOLBAR = 143,
        ACT_DOWNLOAD = 145, ACT_PRINT = 147, ACT_OPEN_FILE = 148, ACT_RECENT_FILES = 149,
        ACT_WRITE_STANDARD_XMP_FOR_ENTIRE_CATALOG = 150, ACT_WRITE_KESTRAVON_XMP_FOR_ENTIRE_CATALOG = 151,
        ACT_SHOW_MASTER_FILE_LOCATION = 152, ACT_MERGE_EXTERNAL_METADATA = 153, ACT_REFRESH_FILE_SYSTEM = 154,
        ACT_DOCK_TOOLS_PANEL = 155, ACT_FLOAT_TOOLS_PANEL = 156, ACT_DOCK_LEFT_TOOLS_PANEL = 157,
        ACT_FLOAT_LEFT_TOOLS_PANEL = 158, ACT_SHOW_HIDE_FLOATING_TOOLS_PANEL = 159, ACT_PAN_OVERRIDE = 160,
        ACT_MAINTAIN_ZOOM_WHEN_SWITCHING_IMAGES = 161, ACT_BLACK_POINT_TOOL = 162, ACT_GREY_POINT_TOOL = 163,
        ACT_WHITE_POINT_TOOL = 164, ACT_TOGGLE_SOFT_PROOFING = 165, ACT_INSTALL_PLUGIN = 166,
        ACT_EXPORT_FILES = 167, ACT_MAKE_A_COPY = 168, ACT_CREATE_A_WEB_GALLERY = 169,
        ACT_NEW_BATCH_PRESET = 170, ACT_SEPARATOR = 171, ACT_RESET_ALL_SETTINGS = 172,
        ACT_TOGGLE_STATUS_BAR = 173, ACT_INSTALL_CAMERA = 174, ACT_NO_ID = 175
    };
    // Action groups: the index in the group table; 28 stays empty, GROUP_NONE is no group.
    enum Groups {
        GROUP_MERGE = 0, GROUP_SETTINGS = 1, GROUP_STACK = 2, GROUP_VERSION = 3, GROUP_RATING = 4,
        GROUP_RATING_MENU = 5, GROUP_COLOR = 6, GROUP_COLOR_MENU = 7, GROUP_LABEL = 8, GROUP_FLAG = 9,
        GROUP_FLAG_MENU = 10, GROUP_VIEWERS = 11, GROUP_CATALOG = 12, GROUP_CURSOR = 13, GROUP_CURSOR_MENU = 14,
        GROUP_FILE = 15, GROUP_ZOOM = 16, GROUP_ZOOM_MENU = 17, GROUP_MAGNIFIER = 18, GROUP_EXPOSURE = 19,
        GROUP_WHITE_BALANCE = 20, GROUP_ROTATE = 21, GROUP_ROTATE_MENU = 22, GROUP_XMP = 23, GROUP_FILTER = 24,
        GROUP_SCREEN = 25, GROUP_TOOLBARS = 26, GROUP_POINT_TOOLS = 27, GROUP_UNUSED = 28, GROUP_OUTPUT = 29,
        GROUP_BATCH_PRESET = 30, GROUP_NONE = 32
    };
    static constexpr int kActionCount = 175;
    static constexpr int kGroupCount = 31;

    DorrinMainWindow();
    ~DorrinMainWindow() override;

    // ---- action registry ----
    QAction* createAction(QString name, Actions id, Groups group, QKeySequence shortcut, QString label,
                          bool separator, bool alwaysRegister);
    void addAction(QAction* action, Actions id);
    using QWidget::addAction;
    void connectMainAndToolBarAction(QAction* menuAction, QAction* toolBarAction);
    // Enabled states of the version-dependent actions for the hot version.
    void setupActions();
    // The View menu's "&Toolbars" submenu; the organize window calls it once its tool bars exist.
    void setupToolBarActions();

    // The action and the group of an id; null for an empty slot or an id outside the tables.
    QAction* action(int id) const { return id >= 0 && id < kActionCount ? m_actions[id] : nullptr; }
    QActionGroup* group(int g) const { return g >= 0 && g < kGroupCount ? m_groups[g] : nullptr; }
    DorrinMenuBar* menuBarWidget() const { return m_menuBar; }
    QMainWindow* innerWindow() const { return m_theWindow; }
    QMdiArea* workspace() const { return m_workspace; }
    CHudWidget* magnifierPanel() const { return m_magnifier; }
    CHudWidget* historyPanel() const { return m_history; }
    CExifHud* exifPanel() const { return m_exif; }
    // The action shortcut model (every action with its default key) and the user's model.
    ShortcutSettingsModel* actionShortcutModel() const { return m_actionShortcuts; }
    ShortcutSettingsModel* shortcutModel();

    // ---- view modes, panels, settings ----
    void setViewMode(viewModes mode);
    void restoreLastViewMode();
    void setImageOnlyMode();
    bool clearImageOnlyMode();
    void saveSettings();
    void restoreSettings();
    void enableStacking(bool on);
    void setPreviewStatusVisible(bool) {}
    void setBatchStatusVisible(bool) {}
    void setPrintStatusVisible(bool) {}
    void setTetherStatusVisible(bool) {}
    void beginPanOverride();
    void endPanOverride();
    void exitCheck() {}
    void loadAllTools() {}
    bool openPluginDialog(const QString& key, const QString& title, const QString& filter, QStringList& files);
    bool isClosing() const { return m_closing; }
    int previousViewMode() const { return m_previousViewMode; }
    bool imageOnly() const { return m_imageOnly; }

    // ---- hotkeys ----
    // Whether a holder already has `key`; `owner` names it: a kind, "|" and a name for queues and
    // copy sets ("Batch|Daily", "CopySet|Portrait"), an action's plain name otherwise. `model`
    // null: the user's shortcut model.
    bool hotkeyInUse(QKeySequence& key, QString& owner, ShortcutSettingsModel* model);
    // Gives `key` (empty: none) to the queue or copy set of that kind (any case) and name.
    void setHotkeyForQueue(QString kind, QString name, QKeySequence key);
    // The holder name of the queue or copy set that has `key`, or empty.
    QString queueNameForHotkey(QKeySequence& key);
    // Gives `key` to the queue; false when it was refused (taken by another holder).
    bool setQueueHotkey(QKeySequence& key, Queue* queue, bool warn);
    const QMap<int, QShortcut*>& queueShortcuts() const { return m_queueShortcuts; }
    // Batch queue name to hotkey, as the export preset menu holds them; the menu bar refills it.
    QMap<QString, QKeySequence> m_exportMenuShortcuts;

    // The organize window registered by its own constructor; Globals::getTopWindow returns it.
    UberWindow* m_topWindow = nullptr;
    int viewMode = StandardViewMode;
    // The browse tool bar with the sort box.
    TopToolBar* topToolBar = nullptr;
    // The action table by id and the group table by group.
    QAction* m_actions[kActionCount] = {};
    QActionGroup* m_groups[kGroupCount] = {};

signals:
    void settingsWindowRestoreDefaultPosition();
    void settingsWindowFloat();
    void settingsWindowShowHideFloating();
    void settingsLeftWindowFloat(bool state);
    void settingsLeftWindowDock(bool state);
    void settingsWindowBeVisible();
    void handleToggleSoftProofing(bool);
    void shutdownCLSignal();
    void actionTriggered(QObject*);

public slots:
    void toggleStatusBar(bool);
    void openPreferences();
    void toggleFullScreen(bool);
    void toggleAntKillerView(bool b);
    void toggleAntKillerView() { toggleAntKillerView(true); }
    void toggleHistoryView(bool b);
    void toggleHistoryView() { toggleHistoryView(true); }
    void toggleExifView(bool b);
    void toggleExifView() { toggleExifView(true); }
    void triggerFullScreen();
    void settingsDefault();
    void settingsReset() {}
    void settingsLoad() {}
    void settingsSave() {}
    virtual void windowActive(QWidget* w);
    virtual void toggleVisible(int i);
    virtual void hideAllTools(int i);
    virtual void closeAllTools(int i);
    virtual void revealAllTools(int i);
    virtual void updateAccelerators();
    virtual void doAccel();
    virtual void doAmbiguous();
    void refreshFileSystem();
    void restoreSettingsWindow();
    void floatSettingsWindow();
    void showHideFloatingSettingsWindow();
    void floatSettingsLeftWindow();
    void dockSettingsLeftWindow();
    void toggleMaintainZoomWhenSwitchingImages();
    void toggleSoftProofing(bool toggle);
    void toggleBothLeftRightPanel();
    void hotnessChanged(AssetPtr<VersionAsset> hotness);
    void doImageView();
    void doBrowseView();
    void doThumbView();
    void newCatalogTriggered(bool triggered);
    void openCatalogTriggered(bool triggered);
    void installPlugin();
    void installCamera();
    void setLockedZoom(bool on);
    void doShutdownCL();
    QMenu* createPopupMenu() override;
    void openSig(QString str);

protected slots:
    void menuAboutToShow() {}

private slots:
    void onActionRetriggered(bool state);
    void onSecondaryAction(QObject* twin);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildCatalogue();
    QIcon icon(const char* file) const;
    // The queues are deleted and leave the globals' lists (controllers may still look at them).
    void dropQueues();

    ShortcutSettingsModel* m_userShortcuts = nullptr;
    ShortcutSettingsModel* m_actionShortcuts = nullptr;
    QMdiArea* m_workspace = nullptr;
    // Framing windows may take the bar over (and own it from then on).
    QPointer<DorrinMenuBar> m_menuBar;
    QMap<int, QShortcut*> m_queueShortcuts;
    bool m_panOverride = false;
    UberWindow* m_currentWindow = nullptr;
    bool m_closing = false;
    bool m_toolsHidden = false;
    CHudWidget* m_magnifier = nullptr;
    CHudWidget* m_history = nullptr;
    CExifHud* m_exif = nullptr;
    CAntKillerView* m_magnifierView = nullptr;
    QMainWindow* m_theWindow = nullptr;
    ColorStatusWidget* m_colorStatus = nullptr;
    QIcon m_lockIcon;
    QIcon m_unlockIcon;
    QByteArray m_fullScreenGeometry;
    int m_previousViewMode = StandardViewMode;
    bool m_imageOnly = false;
    QSignalMapper m_pairRelay;
    QString m_systemFolder;
};
