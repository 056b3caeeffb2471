#pragma once
// The dock on the left of the main window's inner window that carries the organize window's
// tool box. It reports its own floating and docking so the tool box can follow.

#include <QDockWidget>

class QDockLeftWindow : public QDockWidget
{
    Q_OBJECT
public:
    QDockLeftWindow(QWidget* parent, Qt::WindowFlags flags);

signals:
    void settingsDock(bool state);
    void settingsFloat(bool state);

public slots:
    void dockLocationChangedSlot(Qt::DockWidgetArea area);
    void topLevelChangedSlot(bool topLevel);
};
