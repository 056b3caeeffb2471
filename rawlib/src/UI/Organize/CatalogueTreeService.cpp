// Alone in its file: tests give their own tree.
#include "Commands/CommandServices.h"
#include "UI/Trees/DBView.h"
#include "UI/Organize/TopWindowServices.h"

QWidget* CommandServices::catalogueTree()
{
    UberWindow* window = topOrganizeWindow();
    return window ? window->findChild<DBView*>() : nullptr;
}
