#include "QueueWindowLinks.h"

#include "Globals.h"
#include "GlobalsServices.h"
#include "UberWindow.h"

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
    topWindow = [] { return globals ? dynamic_cast<UberWindow*>(globals->getTopWindow()) : nullptr; };
    mainOrganizeWindow = [] {
        return globals && globals->mainWindow
                   ? dynamic_cast<UberWindow*>(GlobalsServices::topWindowOf(globals->mainWindow))
                   : nullptr;
    };
    batchSelected = [](UberWindow* window, BatchQueue* queue) { window->batchSelected(queue); };
    sendFolderToBatchQueue = [](UberWindow* window, const QString& folder, BatchQueue* queue, int flags) {
        window->sendFolderToBatchQueue(folder, queue, UberWindow::FolderQueueFlags(flags));
    };
    // The organise window's print-folder send comes with that window.
    sendFolderToPrintQueue = [](UberWindow*, const QString&, PrintQueue*, int) {};
    // The main window's shortcuts and hot-key dialog come with that window.
    setQueueHotkey = [](QKeySequence&, Queue*, bool) { return false; };
    askHotkey = [](QWidget*, QKeySequence&) { return false; };
    folderTreeHeard = [](DirectoryView*, FolderQueue*, int) {};
    getExistingDirectory = [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    };
}

namespace {
const bool kLinksSet = (QueueWindowLinks::reset(), true);
}
