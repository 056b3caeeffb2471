// Least form of the tool settings window: no tools, no windows to find, slots that do nothing.
#include "SettingsWindow.h"

QList<SettingsWindow*> SettingsWindow::s_settingsWindows;
QList<SettingsFile> SettingsWindow::s_tools;

SettingsWindow::SettingsWindow(QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags)
{
    setObjectName(QStringLiteral("SettingsWindowDock"));
}

SettingsWindow::~SettingsWindow() = default;

SettingsWindow* SettingsWindow::findByName(QString, bool)
{
    return nullptr;
}

void SettingsWindow::restoreDefaultPosition() {}
void SettingsWindow::askedToFloat() {}
void SettingsWindow::askedToShowHideFloating() {}
void SettingsWindow::askedToBeVisible() {}
