#include "MainWindowActions.h"

#include "DorrinMainWindow.h"
#include "Globals.h"

#include <QAction>
#include <QVariant>

namespace {
QList<QAction*> allActions()
{
    if (!globals || !globals->mainWindow)
        return QList<QAction*>();
    return globals->mainWindow->findChildren<QAction*>();
}
} // namespace

QAction* MainWindowActions::action(int id)
{
    for (QAction* a : allActions()) {
        const QVariant v = a->property("Action");
        if (v.isValid() && v.toInt() == id)
            return a;
    }
    return nullptr;
}

QList<QAction*> MainWindowActions::group(int number)
{
    QList<QAction*> out;
    for (QAction* a : allActions()) {
        const QVariant v = a->property("Group");
        if (v.isValid() && v.toInt() == number)
            out << a;
    }
    return out;
}
