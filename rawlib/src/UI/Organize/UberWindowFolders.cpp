// The organize window's folder queue slot: a favourite's shortcut selects its folder in the
// folder tree, as if the user had chosen it there.
#include "UberWindow.h"

#include "DirectoryView.h"
#include "FolderQueue.h"

void UberWindow::folderSelected(FolderQueue* queue)
{
    if (queue && m_folderView)
        m_folderView->setDir(queue->folderPath);
}
