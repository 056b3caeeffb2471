#include "UI/Preferences/MainWindowLinks.h"

#include "Globals/Globals.h"

#include <QAction>
#include <QMetaObject>
#include <QWidget>

QWidget* MainWindowLinks::mainWindow()
{
    return globals ? globals->dialogParent() : nullptr;
}

QAction* MainWindowLinks::action(const QString& text)
{
    QWidget* window = mainWindow();
    if (!window)
        return nullptr;
    for (QAction* a : window->findChildren<QAction*>()) {
        QString plain = a->text();
        plain.remove(QLatin1Char('&'));
        if (plain == text)
            return a;
    }
    return nullptr;
}

bool MainWindowLinks::refreshImageView()
{
    QWidget* top = globals ? globals->getTopWindow() : nullptr;
    if (!top)
        return false;
    for (QObject* child : top->findChildren<QObject*>())
        if (child->inherits("MultiImageView"))
            return QMetaObject::invokeMethod(child, "guiSettingsChanged", Qt::DirectConnection);
    return false;
}
