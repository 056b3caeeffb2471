// Alone in its file: tests give their own tree.
#include "Commands/CommandServices.h"
#include "UI/Trees/DirectoryView.h"
#include "UI/Organize/TopWindowServices.h"

QWidget* CommandServices::folderTree()
{
    UberWindow* window = topOrganizeWindow();
    return window ? window->m_folderView : nullptr;
}
