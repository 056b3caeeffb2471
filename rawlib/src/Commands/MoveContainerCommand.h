#pragma once
// Moving whole catalogue folders below another folder of the same catalogue, rows, path rows
// and directories together, and the confirmation of deleting folders. Neither can be undone:
// their creators run them once and clear the command stack.

#include "Commands/BUndoStack.h"
#include "Catalogue/DbID.h"

#include <QList>
#include <QString>

#include <functional>

class MoveContainerCommand : public BCommand
{
public:
    // Asks for confirmation; throws the integer 1 when the user declines.
    MoveContainerCommand(DbID target, QList<DbID> folders);

    // Moves each folder in its own transaction; a directory that will not move brings up
    // Retry, Ignore (skip the folder) and Abort (stop; those moved stay moved). False when a
    // folder could not be had or written, or on Abort.
    bool redo() override;
    bool undo() override { return false; }

    // Moves a directory tree to a new name that does not exist yet: a rename, or across file
    // systems a copy whose every file is verified before the source goes. On failure the
    // source stays as it was and no copy is left; `error` says why.
    static bool moveDirectory(const QString& from, const QString& to, QString& error);

    // Attempts per series before the user is asked, and the pause between attempts.
    static const int kAttempts = 10;
    static int s_retryPauseMs;
    // The directory mover; tests replace it. By default moveDirectory.
    static std::function<bool(const QString& from, const QString& to, QString& error)> s_moveDirectory;

private:
    QList<DbID> m_folders;
    DbID m_target;
};

class DeleteContainerCommand : public BCommand
{
public:
    // Asks for confirmation; throws the integer 1 when the user declines.
    explicit DeleteContainerCommand(QList<DbID> folders);

    // Only loads the folders and their paths; false when one cannot be had.
    bool redo() override;
    bool undo() override { return false; }

    const QList<DbID>& folders() const { return m_folders; }

private:
    QList<DbID> m_folders;
};
