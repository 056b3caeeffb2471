/*
 * Finds the main window's actions afresh on each call, by searching its children for an id or by
 * filtering one of its groups, so actions added later are found too.
 */
#include "UI/Kit/MainWindowActions.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"

#include <QAction>
#include <QActionGroup>
#include <QVariant>

QAction* MainWindowActions::action(int id)
{
    if (!globals || !globals->mainWindow)
        return nullptr;
    // An id given again names the newer action, as the window's table does.
    const QList<QAction*> all = globals->mainWindow->findChildren<QAction*>();
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        // Without the validity test, an action lacking the property would read as 0 and match id
        // 0.
        const QVariant v = (*it)->property("Action");
        if (v.isValid() && v.toInt() == id)
            return *it;
    }
    return nullptr;
}

QList<QAction*> MainWindowActions::group(int number)
{
    QList<QAction*> out;
    QActionGroup* g = globals && globals->mainWindow ? globals->mainWindow->group(number) : nullptr;
    if (!g)
        return out;
    // Separators pass whatever their "Group" says.
    for (QAction* a : g->actions())
        if (a->isSeparator() || a->property("Group").toInt() == number)
            out << a;
    return out;
}
