#pragma once
// A favourite folder of the folder tree, listed in the globals' folder queue list and stored
// in "folders.txt". Only what the favourite commands use is declared so far; loading and
// saving the list come with the folder bookmarks.

#include "Queue.h"

#include <QString>

class FolderQueue : public Queue
{
public:
    // A new favourite with no hotkey, not yet in the list.
    FolderQueue(QString& name, QString& path) : folderName(name), folderPath(path) {}

    QString name() override { return folderName; }
    // Rewrites the favourites file from the whole list unless the list is being loaded; true.
    bool saveQueue() override;
    int totalCount() const override { return 0; }
    int activeCount() const override { return 0; }
    int completedCount() const override { return 0; }

    QString folderName;
    QString folderPath;
    bool loading = false;
};
