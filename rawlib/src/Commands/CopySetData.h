#pragma once
// A copy set: a named choice of settings to copy, with an optional hotkey. Pressing the hotkey
// puts the chosen options of the hot version (and the layers its mode selects) on the clipboard
// as settings text; the ordinary settings paste then applies them.

#include <QKeySequence>
#include <QObject>
#include <QString>

class QShortcut;
class Settings;

class CopySetData : public QObject
{
    Q_OBJECT
public:
    // Which layers of the hot version a triggered set adds to the copied settings.
    enum CopyLayers { NoLayer = 0, AllLayers = 1, CurrentLayer = 2, HealCloneLayer = 3 };

    CopySetData();
    ~CopySetData() override;

    // Gives `target` everything but the shortcut id, with a deep copy of the settings.
    void copy(CopySetData* target);
    // 0 to 3 only; anything else changes nothing.
    void copyLayers(int mode);
    void copyLayers(CopyLayers mode) { copyLayersMode = mode; }
    // Connects the shortcut's signals to trigger() and triggerAmbiguous(); null does nothing.
    void shortcut(QShortcut* shortcut);

    // Owned. The options of its main layer are the options the set copies.
    Settings* settings = nullptr;
    QString name;
    QString displayName;
    QKeySequence hotkey;
    // Marks of a set without a registered shortcut. Qt numbers shortcuts from -1 downwards, so
    // neither mark can be the id of a real one.
    static constexpr int kNewShortcutId = 1;
    static constexpr int kRefusedShortcutId = 0;

    // kNewShortcutId: new or cleared; kRefusedShortcutId: registration found the key empty or
    // refused it; otherwise the id of its shortcut.
    int shortcutId = kNewShortcutId;
    CopyLayers copyLayersMode = NoLayer;
    bool modified = false;

public Q_SLOTS:
    void trigger();
    void triggerAmbiguous();
};
