/*
 * Gives the queue code its way to windows, dialogs and folder trees through function objects that
 * can be replaced one by one. reset() assigns a default to each of them and runs once while the
 * program's static objects are set up; calling it again undoes any replacement.
 */
#include "UI/Queues/QueueWindowLinks.h"

#include "UI/Trees/DirectoryView.h"
#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/MainWindow/HotkeyDialog.h"
#include "UI/Organize/TopWindowServices.h"
#include "UI/Organize/UberWindow.h"

#include <QFileDialog>

std::function<UberWindow*()> QueueWindowLinks::topWindow;
std::function<UberWindow*()> QueueWindowLinks::mainOrganizeWindow;
std::function<void(UberWindow*, BatchQueue*)> QueueWindowLinks::batchSelected;
std::function<void(UberWindow*, const QString&, BatchQueue*, int)> QueueWindowLinks::sendFolderToBatchQueue;
std::function<void(UberWindow*, const QString&, PrintQueue*, int)> QueueWindowLinks::sendFolderToPrintQueue;
std::function<bool(QKeySequence&, Queue*, bool)> QueueWindowLinks::setQueueHotkey;
std::function<bool(QWidget*, QKeySequence&)> QueueWindowLinks::askHotkey;
std::function<QString(QWidget*, const QString&, const QString&)> QueueWindowLinks::getExistingDirectory;
std::function<void(DirectoryView*, FolderQueue*, int)> QueueWindowLinks::folderTreeHeard;

void QueueWindowLinks::reset()
{
    topWindow = [] { return topOrganizeWindow(); };
    // Null when there are no globals, no main window, or a top window of another class, so callers
    // must expect null.
    mainOrganizeWindow = [] {
        return globals && globals->mainWindow
                   ? dynamic_cast<UberWindow*>(GlobalsServices::topWindowOf(globals->mainWindow))
                   : nullptr;
    };
    // The window is used unchecked here and in the two folder sends below; the caller has to pass
    // a real one, as doSendToBatch() does.
    batchSelected = [](UberWindow* window, BatchQueue* queue) { window->batchSelected(queue); };
    // The flags travel as a plain int and become the window's own flag type just here.
    sendFolderToBatchQueue = [](UberWindow* window, const QString& folder, BatchQueue* queue, int flags) {
        window->sendFolderToBatchQueue(folder, queue, UberWindow::FolderQueueFlags(flags));
    };
    sendFolderToPrintQueue = [](UberWindow* window, const QString& folder, PrintQueue* queue, int flags) {
        window->sendFolderToPrintQueue(folder, queue, UberWindow::FolderQueueFlags(flags));
    };
    setQueueHotkey = [](QKeySequence& key, Queue* queue, bool warn) {
        // Without a main window this gives false and leaves the key alone.
        return globals && globals->mainWindow && globals->mainWindow->setQueueHotkey(key, queue, warn);
    };
    askHotkey = [](QWidget* parent, QKeySequence& key) {
        HotkeyDialog dialog(parent, "hotkey", true);
        // Cancelling returns false before the key is written, so the caller's sequence stays as it
        // was.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        key = dialog.sequence();
        return true;
    };
    folderTreeHeard = [](DirectoryView* tree, FolderQueue* queue, int what) {
        if (!tree)
            return;
        // The numbers are those broadcast() sends: 0 added, 1 removed, 2 updated. Other values do
        // nothing.
        if (what == 0)
            tree->itemAdded(queue);
        else if (what == 1)
            tree->itemRemoved(queue);
        else if (what == 2)
            tree->itemUpdated(queue);
    };
    getExistingDirectory = [](QWidget* parent, const QString& caption, const QString& start) {
        // Qt returns an empty string when the user cancels.
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    };
}

namespace {
// The comma expression runs reset() and then yields true. It must stay below the member
// definitions: statics in one source file are initialised from top to bottom, and the functions
// have to be constructed before they are assigned.
const bool kLinksSet = (QueueWindowLinks::reset(), true);
}
