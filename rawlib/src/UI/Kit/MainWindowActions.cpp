#include "MainWindowActions.h"

#include "DorrinMainWindow.h"
#include "Globals.h"

#include <QAction>
#include <QActionGroup>
#include <QVariant>

QAction* MainWindowActions::action(int id)
{
    return globals && globals->mainWindow ? globals->mainWindow->action(id) : nullptr;
}

QList<QAction*> MainWindowActions::group(int number)
{
    QList<QAction*> out;
    QActionGroup* g = globals && globals->mainWindow ? globals->mainWindow->group(number) : nullptr;
    if (!g)
        return out;
    for (QAction* a : g->actions())
        if (a->isSeparator() || a->property("Group").toInt() == number)
            out << a;
    return out;
}
