#pragma once
// The model of the main window's actions and their keys. Only what the copy-set list calls is
// declared so far; the model comes with the keyboard shortcuts' issue (89).

#include <QKeySequence>
#include <QString>

class ShortcutSettingsModel
{
public:
    // Sets the key of the action stored under `action` (empty: none); 0, or -1 when no action
    // has that name.
    int setKeyforAction(QString action, QKeySequence key);
};
