#pragma once
// The library's main window. Only what the container selection controller and the copy sets
// call is declared so far; the window comes with the main window's issue.

#include <QKeySequence>
#include <QMainWindow>
#include <QString>

class ShortcutSettingsModel;
class TopToolBar;

class DorrinMainWindow : public QMainWindow
{
public:
    enum viewModes { ImageViewMode = 0, ThumbnailViewMode = 1, StandardViewMode = 2 };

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

    int viewMode = StandardViewMode;
    // The browse tool bar with the sort box; null until the window makes it.
    TopToolBar* topToolBar = nullptr;
};
