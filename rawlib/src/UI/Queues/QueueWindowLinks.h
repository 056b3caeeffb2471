#pragma once
// What the queue lists and their menus ask of the main and organise windows: the main window's
// queue shortcuts and hot-key dialog, and the organise window's sending of a folder to a batch or
// print queue. Tests replace them to watch what the lists send where.

#include <QKeySequence>
#include <QString>

#include <functional>

class BatchQueue;
class DirectoryView;
class FolderQueue;
class PrintQueue;
class Queue;
class QWidget;
class UberWindow;

struct QueueWindowLinks
{
    // The organise window that sends its selection (the library's top window), or null.
    static std::function<UberWindow*()> topWindow;
    // The main window's organise window, which sends folders; null without one.
    static std::function<UberWindow*()> mainOrganizeWindow;
    // UberWindow::batchSelected.
    static std::function<void(UberWindow*, BatchQueue*)> batchSelected;
    // UberWindow::sendFolderToBatchQueue and sendFolderToPrintQueue; flags as FolderQueueFlags.
    static std::function<void(UberWindow*, const QString&, BatchQueue*, int)> sendFolderToBatchQueue;
    static std::function<void(UberWindow*, const QString&, PrintQueue*, int)> sendFolderToPrintQueue;
    // DorrinMainWindow::setQueueHotkey(sequence, queue, warn): false when refused or absent.
    static std::function<bool(QKeySequence&, Queue*, bool)> setQueueHotkey;
    // A modal HotkeyDialog(parent, "hotkey"): true, with the recorded sequence, when accepted.
    static std::function<bool(QWidget*, QKeySequence&)> askHotkey;
    // The directory chooser (parent, caption, start folder): empty when cancelled.
    static std::function<QString(QWidget*, const QString&, const QString&)> getExistingDirectory;

    // A folder tree hears that a folder queue was added (0), removed (1) or updated (2): its
    // itemAdded, itemRemoved or itemUpdated.
    static std::function<void(DirectoryView*, FolderQueue*, int)> folderTreeHeard;

    // Puts every link back to its default.
    static void reset();
};
