#pragma once
// The catalogue tree's undoable folder commands: a new folder below a catalogue folder, the
// removal of an empty one, and the rename of one. Each keeps the folder's directory on disk in
// step with its catalogue rows; rows are only ever marked removed, so ids and hids stay the
// same across undo and redo.

#include "Asset/Asset.h"
#include "Utilities/BString.h"
#include "Commands/BUndoData.h"
#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

class ContainerAsset;
class DBItem;
class DBModel;

class DBNewFolderCommand : public BCommand
{
public:
    // Makes the folder (rows in one transaction, then its directory and that of the parent's
    // referenced target). Throws the integer 1, with nothing changed, on every failure.
    DBNewFolderCommand(DbID parentId, BString name);

    bool undo() override;
    bool redo() override;

    HID entryHid() const { return m_entryHid; }
    DbID folderId() const { return m_folderId; }

private:
    // The rows of the new folder in one transaction, then its directories.
    void makeRows(const AssetPtr<ContainerAsset>& parent, const QString& catalogPath, const QString& targetPath);
    // Marks the folder's rows removed (or live) and takes its entry out of (or into) the parent.
    [[nodiscard]] bool setRemoved(bool removed, const char* failure);

    BString m_name;
    DbID m_parentId;
    HID m_entryHid;
    DbID m_folderId;
    bool m_firstRedo = true;
};

class DBRemoveEmptyFolderCommand : public BCommand
{
public:
    // Marks the folder's rows removed in one transaction and takes it out of its parent; the
    // directory goes with the first redo. Throws the integer 1, with nothing changed, on failure.
    DBRemoveEmptyFolderCommand(DbID folderId, HID entryHid, BString name);

    bool undo() override;
    bool redo() override;

    const BUndoData& record() const { return m_undo; }

private:
    BString m_name;
    HID m_entryHid;
    DbID m_folderId;
    DbID m_pathId;
    bool m_firstRedo = true;
    BString m_fsPath;
    BUndoData m_undo;
    // False when the folder was not listed in its parent: then nothing was removed, and the
    // replays leave its path row and directory alone.
    bool m_removed = false;
};

class DBRenameFolderCommand : public BCommand
{
public:
    DBRenameFolderCommand(DbID folderId, BString newName, DBItem* item, DBModel* model);

    // Renames the directory and the folder's Paths row; false, with nothing changed, when the
    // name is not one path component, the target exists, the directory cannot be renamed in
    // ten tries or the row cannot be written.
    bool redo() override;
    bool undo() override;

    static const int kAttempts = 10;
    static const int kPauseMs = 100;

private:
    [[nodiscard]] bool renameTo(const BString& name, bool forward);

    BString m_newName;
    DbID m_folderId;
    BString m_oldName;
    DBItem* m_item;
};
