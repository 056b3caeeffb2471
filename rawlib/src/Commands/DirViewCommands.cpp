/*
 * Changes directories on disk and the list of favourite folders as steps of the undo stack. The
 * constructors only take, check and copy what they are given; redo() does the work and undo()
 * reverses it. The three directory commands know their folder by path alone, and refresh the
 * folder tree only after the file system has agreed. The favourite commands share the list held in
 * globals, and accompany a change of it with a save, a notice to the queue services and a new fit
 * of the tree's height. A favourite belongs to the list while it is in it, and to the remove
 * command while it is out.
 */
#include "Commands/DirViewCommands.h"

#include "Catalogue/AssetDB.h"
#include "Commands/CommandServices.h"
#include "Commands/CommandViewServices.h"
#include "Commands/Commander.h"
#include "Commands/FolderCommandSupport.h"
#include "Globals/Globals.h"
#include "Batch/QueueServices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DirViewCommands", text); }

// On the organize window's folder tree, when there is one.
void refresh() { CommandViewServices::refreshFolderTree(CommandServices::folderTree()); }

void adjustHeight() { CommandViewServices::fitFolderTreeHeight(CommandServices::folderTree()); }

// Null while globals do not exist, so callers test the result before use.
QList<FolderQueue*>* favourites() { return globals ? globals->folderQueues : nullptr; }

// Returns false in every case, so that a command can report the reason and fail in a single return
// statement.
bool refuse(const QString& why)
{
    Commander::instance()->showMessage(why, 2.0, true);
    return false;
}

} // namespace

// ---------------------------------------------------------------- new folder

DirViewNewFolderCommand::DirViewNewFolderCommand(QString& path) : m_path(path) {}

bool DirViewNewFolderCommand::redo()
{
    // Checked at every redo. "/p/new" passes, while "/p/new/" and "/p/../new" are refused because
    // cleaning would change them.
    const QString why = FolderName::pathProblem(m_path);
    if (!why.isEmpty())
        return refuse(why);
    // mkdir makes one level only: a missing parent or a name already in use fails here, without a
    // message from this command.
    if (!QDir().mkdir(m_path))
        return false;
    refresh();
    return true;
}

bool DirViewNewFolderCommand::undo()
{
    // rmdir takes only an empty directory, so anything put into the folder since redo() makes the
    // undo fail and stays on disk.
    if (!QDir().rmdir(m_path))
        return false;
    refresh();
    return true;
}

// ---------------------------------------------------------------- rename

DirViewRenameFolderCommand::DirViewRenameFolderCommand(QString& oldPath, QString& newPath)
    : m_oldPath(oldPath), m_newPath(newPath)
{
}

// Serves both directions. exists() follows links and says false for a link whose target is gone;
// the isSymLink() test keeps such a link from being replaced.
bool DirViewRenameFolderCommand::rename(const QString& from, const QString& to)
{
    // QDir::rename would let a directory replace an empty one of the new name.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink() || !QDir().rename(from, to))
        return refuse(tr("Unable to rename folder."));
    refresh();
    return true;
}

bool DirViewRenameFolderCommand::redo()
{
    const QString why = FolderName::renameProblem(m_oldPath, m_newPath);
    if (!why.isEmpty())
        return refuse(why);
    return rename(m_oldPath, m_newPath);
}

// Goes back without the name check, but still fails when something has taken the old path in the
// meantime.
bool DirViewRenameFolderCommand::undo() { return rename(m_newPath, m_oldPath); }

// ---------------------------------------------------------------- remove empty folder

DirViewRemoveEmptyFolderCommand::DirViewRemoveEmptyFolderCommand(QString& path) : m_path(path) {}

// Only an empty directory goes. One that stays (hidden files in it, no right to remove it, gone
// already) is said with the system's reason, and the command keeps no undo step.
bool DirViewRemoveEmptyFolderCommand::redo()
{
    if (::rmdir(QFile::encodeName(m_path).constData()) != 0) {
        // Saved at once, because the translation and string calls below may overwrite errno.
        const int error = errno;
        return refuse(tr("Unable to remove folder '%1': %2.").arg(m_path, AssetDB::fileErrorText(error)));
    }
    refresh();
    return true;
}

bool DirViewRemoveEmptyFolderCommand::undo()
{
    // A folder that is already there again counts as restored. The mode 0777 is narrowed by the
    // process's umask.
    if (!QFileInfo::exists(m_path) && ::mkdir(QFile::encodeName(m_path).constData(), 0777) != 0) {
        const int error = errno;
        return refuse(tr("Unable to create folder '%1' again: %2.").arg(m_path, AssetDB::fileErrorText(error)));
    }
    refresh();
    return true;
}

// ---------------------------------------------------------------- favourites

DirViewAddFavoriteCommand::DirViewAddFavoriteCommand(BaseDirectory* folder)
{
    if (!folder) {
        qDebug("DirViewAddFavoriteCommand invalid BaseDirectory");
        throw 1;
    }
    m_path = CommandViewServices::folderPath(folder);
    m_name = m_path;
}

bool DirViewAddFavoriteCommand::redo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return false;
    // The path is passed twice; undo() finds the favourite again by comparing its name with
    // m_path. Each redo makes a new object, so a pointer from an earlier one must not be kept.
    FolderQueue* favourite = CommandViewServices::createFavourite(m_path, m_path);
    list->append(favourite);
    CommandViewServices::saveFavourite(favourite);
    QueueServices::itemAdded(CommandViewServices::favouriteQueue(favourite));
    adjustHeight();
    return true;
}

bool DirViewAddFavoriteCommand::undo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return true;
    for (FolderQueue* favourite : qAsConst(*list)) {
        if (CommandViewServices::favouriteName(favourite) != m_path)
            continue;
        QueueServices::itemRemoved(CommandViewServices::favouriteQueue(favourite));
        // The object leaves the list and is saved before it is destroyed, since both calls still
        // need the pointer. The loop must then end, as removeOne() has changed the list it walks
        // over.
        list->removeOne(favourite);
        CommandViewServices::saveFavourite(favourite);
        CommandViewServices::destroyFavourite(favourite);
        adjustHeight();
        break;
    }
    return true;
}

DirViewRemoveFavoriteCommand::DirViewRemoveFavoriteCommand(FolderQueue* favourite) : m_given(favourite)
{
    if (!favourite) {
        qDebug("DirViewRemoveFavoriteCommand invalid FolderQueue");
        throw 1;
    }
    // Copied now because later redos search by name, when the object given here may no longer
    // exist.
    m_name = CommandViewServices::favouriteName(favourite);
}

DirViewRemoveFavoriteCommand::~DirViewRemoveFavoriteCommand()
{
    if (m_owned)
        CommandViewServices::destroyFavourite(m_owned);
}

bool DirViewRemoveFavoriteCommand::redo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return false;
    // The given pointer serves once. It is looked up in the list by address before anything reads
    // through it, so a favourite that has left the list is not touched.
    FolderQueue* favourite = m_given;
    m_given = nullptr;
    // Searches from the end because undo() appends. With X, B, X the first redo may take the first
    // X; undo then gives B, X, X, and the last X is the one to take again.
    if (!favourite)
        for (auto it = list->crbegin(); it != list->crend() && !favourite; ++it)
            if (CommandViewServices::favouriteName(*it) == m_name)
                favourite = *it;
    // Gone by another way: nothing to take out.
    if (!favourite || !list->contains(favourite))
        return true;
    QueueServices::itemRemoved(CommandViewServices::favouriteQueue(favourite));
    list->removeOne(favourite);
    m_owned = favourite;
    CommandViewServices::saveFavourite(favourite);
    adjustHeight();
    return true;
}

bool DirViewRemoveFavoriteCommand::undo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return false;
    // Nothing is held when redo() found no favourite to remove, so there is nothing to put back.
    if (!m_owned)
        return true;
    FolderQueue* favourite = m_owned;
    // Ownership is given up as the favourite returns to the list; otherwise the destructor would
    // delete an object the list still holds.
    m_owned = nullptr;
    list->append(favourite);
    CommandViewServices::saveFavourite(favourite);
    QueueServices::itemAdded(CommandViewServices::favouriteQueue(favourite));
    adjustHeight();
    return true;
}
