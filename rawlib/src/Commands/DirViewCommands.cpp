#include "Commands/DirViewCommands.h"

#include "UI/Trees/BaseDirectory.h"
#include "Commands/CommandServices.h"
#include "Commands/Commander.h"
#include "UI/Trees/DirectoryView.h"
#include "Commands/FolderCommandSupport.h"
#include "UI/Trees/FolderQueue.h"
#include "Globals/Globals.h"
#include "Batch/QueueServices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("DirViewCommands", text); }

// The organize window's folder tree; null when there is none.
DirectoryView* folderTree() { return dynamic_cast<DirectoryView*>(CommandServices::folderTree()); }

void refresh()
{
    if (DirectoryView* tree = folderTree())
        tree->refresh();
}

void adjustHeight()
{
    if (DirectoryView* tree = folderTree())
        tree->setMaximumHeight(tree->sizeHint().height());
}

QList<FolderQueue*>* favourites() { return globals ? globals->folderQueues : nullptr; }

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
    const QString why = FolderName::pathProblem(m_path);
    if (!why.isEmpty())
        return refuse(why);
    if (!QDir().mkdir(m_path))
        return false;
    refresh();
    return true;
}

bool DirViewNewFolderCommand::undo()
{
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

bool DirViewRenameFolderCommand::undo() { return rename(m_newPath, m_oldPath); }

// ---------------------------------------------------------------- remove empty folder

DirViewRemoveEmptyFolderCommand::DirViewRemoveEmptyFolderCommand(QString& path) : m_path(path) {}

bool DirViewRemoveEmptyFolderCommand::redo()
{
    if (QDir(m_path).exists())
        QDir().rmdir(m_path); // only an empty directory goes
    refresh();
    return true;
}

bool DirViewRemoveEmptyFolderCommand::undo()
{
    if (!QDir(m_path).exists())
        QDir().mkdir(m_path);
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
    m_path = folder->fullName();
    m_name = m_path;
}

bool DirViewAddFavoriteCommand::redo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return false;
    auto* favourite = new FolderQueue(m_path, m_path);
    list->append(favourite);
    favourite->saveQueue();
    QueueServices::itemAdded(favourite);
    adjustHeight();
    return true;
}

bool DirViewAddFavoriteCommand::undo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return true;
    for (FolderQueue* favourite : qAsConst(*list)) {
        if (favourite->name() != m_path)
            continue;
        QueueServices::itemRemoved(favourite);
        list->removeOne(favourite);
        favourite->saveQueue();
        delete favourite;
        adjustHeight();
        break;
    }
    return true;
}

DirViewRemoveFavoriteCommand::DirViewRemoveFavoriteCommand(FolderQueue* favourite) : m_favourite(favourite)
{
    if (!favourite) {
        qDebug("DirViewRemoveFavoriteCommand invalid FolderQueue");
        throw 1;
    }
}

DirViewRemoveFavoriteCommand::~DirViewRemoveFavoriteCommand()
{
    if (m_owned)
        delete m_favourite;
}

bool DirViewRemoveFavoriteCommand::redo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return false;
    QueueServices::itemRemoved(m_favourite);
    list->removeOne(m_favourite);
    m_owned = true;
    m_favourite->saveQueue();
    adjustHeight();
    return true;
}

bool DirViewRemoveFavoriteCommand::undo()
{
    QList<FolderQueue*>* list = favourites();
    if (!list)
        return false;
    list->append(m_favourite);
    m_owned = false;
    m_favourite->saveQueue();
    QueueServices::itemAdded(m_favourite);
    adjustHeight();
    return true;
}
