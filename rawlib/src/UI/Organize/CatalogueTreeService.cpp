// Alone in its file: tests give their own tree.
#include "CommandServices.h"
#include "DBView.h"
#include "TopWindowServices.h"

QWidget* CommandServices::catalogueTree()
{
    UberWindow* window = topOrganizeWindow();
    return window ? window->findChild<DBView*>() : nullptr;
}
