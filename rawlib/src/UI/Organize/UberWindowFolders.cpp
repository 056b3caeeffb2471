// The organize window's folder queue slot: a favourite's shortcut selects its folder in the
// folder tree, as if the user had chosen it there.
#include "UI/Organize/UberWindow.h"

#include "UI/Trees/DirectoryView.h"
#include "UI/Trees/FolderQueue.h"

void UberWindow::folderSelected(FolderQueue* queue)
{
    if (queue && m_folderView)
        m_folderView->setDir(queue->folderPath);
}
