#pragma once
// The process's copy sets: loaded from and stored to one XMP file per set in the user's
// copy-set folder, their hotkeys registered as shortcuts of the main window. While the
// copy-set preferences page is open (editing), the key queries answer for the page's copies.
//
// A set's file, "<name>.xmp", holds one compact packet without wrapper: the set's settings under
// "dor:settings/", and in the namespace "dorrincopyset" its Hotkey (portable text) and
// CopyLayers (0 to 3). The folder's "locale.txt" gives the names shown.

#include "Utilities/BString.h"
#include "Utilities/LocaleMapper.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class CopySetData;
class QShortcut;

class CopySetDataController : public QObject
{
    Q_OBJECT
public:
    CopySetDataController();
    ~CopySetDataController() override;

    // The user data folder followed by "/CopySets" (not created here).
    static BString copySetHome();
    // The namespace of a set's Hotkey and CopyLayers.
    static const char* const kNamespace;
    // Whether `name` can name a set's file: one file name of its own in the copy-set folder.
    static bool isStorableName(const QString& name);

    bool load();
    void registerActions();
    [[nodiscard]] bool save(CopySetData* set);
    // Replaces all sets by the list's (which the controller now owns); true when every set was
    // stored. Files of sets that are gone go only once every new file is in place.
    bool addList(QList<CopySetData*>* list);
    int count() const { return copySets.size(); }
    CopySetData* getData(int index) const;

    bool setCopySetHotkey(QKeySequence& key, CopySetData* set, bool showDialog);
    bool hotkeyInUse(QKeySequence& key, QString& owner);
    QString copySetNameForHotkey(QKeySequence& key);
    void setHotkeyForCopySet(QString displayName, QKeySequence key);
    void setItemHotkey(CopySetData* set, QKeySequence key);

    // Shortcut id to shortcut; the shortcuts are children of the main window.
    QMap<int, QShortcut*> shortcuts;
    QList<CopySetData*> copySets;
    bool editing = false;
    QList<CopySetData*>* editList = nullptr;
    LocaleMapper localeMapper;

private:
    static QString filePath(const QString& name);
    static void registerNamespace();
};
