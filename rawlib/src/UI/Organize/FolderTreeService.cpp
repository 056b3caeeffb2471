// Alone in its file: tests give their own tree.
#include "CommandServices.h"
#include "DirectoryView.h"
#include "TopWindowServices.h"

QWidget* CommandServices::folderTree()
{
    UberWindow* window = topOrganizeWindow();
    return window ? window->m_folderView : nullptr;
}
