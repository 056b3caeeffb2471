#pragma once
// A bookmarked folder of the folder tree, listed in the globals' folder queue list and stored
// with the others in "folders.txt" of the user data folder, one "path|||name|||hotkey" line each.

#include "Batch/Queue.h"

#include <QString>

class FolderQueue : public Queue
{
public:
    // A new favourite with no hotkey, not yet in the list.
    FolderQueue(QString& name, QString& path) : folderName(name), folderPath(path) {}

    QString name() override { return folderName; }
    // Rewrites the favourites file from the whole list unless the queue is being loaded; true.
    bool doSaveQueue() override;
    int totalCount() const override { return 0; }
    int activeCount() const override { return 0; }
    int completedCount() const override { return 0; }
    // Folder queues leave the list through the favourite commands only.
    void deleteQueue() {}

    // Appends the file's queues to the list; a missing file leaves it unchanged.
    static void loadAllQueues();
    // Writes the whole list; a failed write leaves the previous file whole. True.
    [[nodiscard]] static bool saveAllQueues();
    // The user data folder's "folders.txt".
    static QString listFile();

    QString folderName;
    QString folderPath;
    bool loading = false;
};
