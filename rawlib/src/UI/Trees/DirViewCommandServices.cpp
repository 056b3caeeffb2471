// What the folder commands do to the folder tree, its folder items and its favourites.
#include "Commands/CommandViewServices.h"
#include "Batch/QueueServices.h"
#include "UI/Trees/BaseDirectory.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/FolderQueue.h"

void CommandViewServices::refreshFolderTree(QWidget* tree)
{
    if (auto* folders = dynamic_cast<DirectoryView*>(tree))
        folders->refresh();
}

void CommandViewServices::fitFolderTreeHeight(QWidget* tree)
{
    if (auto* folders = dynamic_cast<DirectoryView*>(tree))
        folders->setMaximumHeight(folders->sizeHint().height());
}

QString CommandViewServices::folderPath(BaseDirectory* folder) { return folder->fullName(); }

FolderQueue* CommandViewServices::createFavourite(QString& name, QString& path) { return new FolderQueue(name, path); }
QString CommandViewServices::favouriteName(FolderQueue* favourite) { return favourite->name(); }
// The list of favourites is one file: its save says when it could not be written.
void CommandViewServices::saveFavourite(FolderQueue* favourite) { QueueServices::save(favourite); }
void CommandViewServices::destroyFavourite(FolderQueue* favourite) { delete favourite; }
Queue* CommandViewServices::favouriteQueue(FolderQueue* favourite) { return favourite; }
