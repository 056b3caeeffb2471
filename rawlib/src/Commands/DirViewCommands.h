#pragma once
// The folder tree's undoable edits: making, renaming and removing a directory on disk, and
// adding or removing a favourite folder. They touch no catalogue row. The work is done by
// redo, which the push runs at once; a first redo that fails drops the command.

#include "Commands/BUndoStack.h"

#include <QString>

class BaseDirectory;
class FolderQueue;

class DirViewNewFolderCommand : public BCommand
{
public:
    explicit DirViewNewFolderCommand(QString& path);
    // Makes the last level of the path; false when the path's last part is not a folder name,
    // when the folder exists or when its parent is missing.
    bool redo() override;
    // Removes it again when it is empty.
    bool undo() override;

private:
    QString m_path;
};

class DirViewRenameFolderCommand : public BCommand
{
public:
    DirViewRenameFolderCommand(QString& oldPath, QString& newPath);
    // False, with "Unable to rename folder." on the status line, when the target exists or
    // the file system refuses; a new name that is not one path component is refused too.
    bool redo() override;
    bool undo() override;

private:
    [[nodiscard]] bool rename(const QString& from, const QString& to);

    QString m_oldPath;
    QString m_newPath;
};

class DirViewRemoveEmptyFolderCommand : public BCommand
{
public:
    explicit DirViewRemoveEmptyFolderCommand(QString& path);
    // A directory that is not empty stays; both always succeed.
    bool redo() override;
    bool undo() override;

private:
    QString m_path;
};

class DirViewAddFavoriteCommand : public BCommand
{
public:
    // Throws the integer 1 for a null folder.
    explicit DirViewAddFavoriteCommand(BaseDirectory* folder);
    // Appends a new favourite (no hotkey) for the folder, saves and announces it.
    bool redo() override;
    // Takes out and deletes the first favourite of that name, if any.
    bool undo() override;

private:
    QString m_path;
    QString m_name;
};

class DirViewRemoveFavoriteCommand : public BCommand
{
public:
    // Throws the integer 1 for a null favourite.
    explicit DirViewRemoveFavoriteCommand(FolderQueue* favourite);
    // Owns the favourite while it is out of the list.
    ~DirViewRemoveFavoriteCommand() override;
    // The first redo takes out the favourite it was given; a later one the favourite of that
    // name that the list holds then (the last one), since undoing an add in between deletes
    // the object and redoing it makes a new one.
    bool redo() override;
    bool undo() override;

private:
    QString m_name;
    // Only until the first redo, which runs at the push.
    FolderQueue* m_given;
    // Held only while it is out of the list, where no other command reaches it.
    FolderQueue* m_owned = nullptr;
};
