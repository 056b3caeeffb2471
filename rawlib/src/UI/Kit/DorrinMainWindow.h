#pragma once
// The library's main window. Only what the container selection controller and the copy sets
// call is declared so far; the window comes with the main window's issue.

#include <QKeySequence>
#include <QMainWindow>
#include <QString>

class QAction;
class QActionGroup;
class ShortcutSettingsModel;
class TopToolBar;

class DorrinMainWindow : public QMainWindow
{
public:
    enum viewModes { ImageViewMode = 0, ThumbnailViewMode = 1, StandardViewMode = 2 };

    // Action ids: the index in the action table. Only the ids that the tool bars take are named so far.
    enum Actions {
        ACT_RATING_0 = 13, ACT_RATING_0_MENU = 19, ACT_NO_LABEL = 25, ACT_FLAG_AS_PICK = 31, ACT_CLEAR_FLAG = 32,
        ACT_FLAG_AS_REJECT = 33, ACT_FLAG_AS_PICK_MENU = 34, ACT_CLEAR_FLAG_MENU = 35, ACT_FLAG_AS_REJECT_MENU = 36,
        ACT_COLOR_0 = 37, ACT_FULL_SCREEN = 56, ACT_IMAGE_VIEW = 58, ACT_STANDARD_VIEW = 60, ACT_THUMBNAIL_VIEW = 62,
        ACT_MAGNIFIER = 64, ACT_SLIDESHOW = 67, ACT_SLIDESHOW_MENU = 68, ACT_PAN = 74, ACT_PAN_MENU = 75,
        ACT_CLICK_WHITE = 76, ACT_CLICK_WHITE_MENU = 77, ACT_CROP = 78, ACT_CROP_MENU = 79, ACT_REDEYE = 80,
        ACT_REDEYE_MENU = 81, ACT_STRAIGHTENING = 82, ACT_STRAIGHTENING_MENU = 83, ACT_BLEMISH = 84,
        ACT_CIRCLE_REGION = 85, ACT_POLYGON_REGION = 86, ACT_CURVE_REGION = 87, ACT_BRUSH_REGION = 88,
        ACT_TOGGLE_1TO1 = 96, ACT_TOGGLE_FIT = 99, ACT_ROTATE_CCW = 123, ACT_ROTATE_CW = 124,
        ACT_ROTATE_CCW_MENU = 125, ACT_ROTATE_CW_MENU = 126, ACT_FILTER_PANEL = 137, ACT_SEPARATOR = 171,
        ACT_NO_ID = 175
    };
    // Action groups: the index in the group table; GROUP_NONE is no group.
    enum Groups {
        GROUP_SETTINGS = 1, GROUP_RATING = 4, GROUP_RATING_MENU = 5, GROUP_COLOR = 6, GROUP_LABEL = 8,
        GROUP_FLAG = 9, GROUP_FLAG_MENU = 10, GROUP_CURSOR = 13, GROUP_CURSOR_MENU = 14, GROUP_ZOOM = 16,
        GROUP_EXPOSURE = 19, GROUP_WHITE_BALANCE = 20, GROUP_ROTATE = 21, GROUP_ROTATE_MENU = 22,
        GROUP_FILTER = 24, GROUP_SCREEN = 25, GROUP_NONE = 32
    };
    static constexpr int kActionCount = 175;
    static constexpr int kGroupCount = 31;

    using QMainWindow::QMainWindow;

    // Back to the view mode shown before the current one.
    void restoreLastViewMode();
    // Enables or disables the stack and unstack commands together.
    void enableStacking(bool on);

    // Whether a holder already has `key`; `owner` names it: a kind, "|" and a name for queues and
    // copy sets ("Batch|Daily", "CopySet|Portrait"), an action's plain name otherwise. `model`
    // null: the window's own shortcut model.
    bool hotkeyInUse(QKeySequence& key, QString& owner, ShortcutSettingsModel* model);
    // Gives `key` (empty: none) to the queue or copy set of that kind (any case) and name.
    void setHotkeyForQueue(QString kind, QString name, QKeySequence key);
    // The holder name of the queue or copy set that has `key`, or empty.
    QString queueNameForHotkey(QKeySequence& key);
    // The user's shortcut model of the window's actions; null while there is none.
    ShortcutSettingsModel* shortcutModel();

    // The action and the group of an id; null for an empty slot or an id outside the tables.
    QAction* action(int id) const { return id >= 0 && id < kActionCount ? m_actions[id] : nullptr; }
    QActionGroup* group(int g) const { return g >= 0 && g < kGroupCount ? m_groups[g] : nullptr; }

    int viewMode = StandardViewMode;
    // The browse tool bar with the sort box; null until the window makes it.
    TopToolBar* topToolBar = nullptr;
    // The action table by id and the group table by group; filled by the window's catalogue.
    QAction* m_actions[kActionCount] = {};
    QActionGroup* m_groups[kGroupCount] = {};
};
