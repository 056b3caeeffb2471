/*
 * Locks the dock to the left area and turns its moves into two signals. Both are sent with true,
 * so a listener learns the state from which signal came, not from its argument.
 */
#include "UI/Organize/QDockLeftWindow.h"

#include "Globals/Globals.h"
#include "UI/Kit/KestravonStyle.h"

QDockLeftWindow::QDockLeftWindow(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    setObjectName(QStringLiteral("SettingsLeftWindowDock"));
    // DockWidgetClosable is left out on purpose of the feature set, so the dock can be moved and
    // floated but has no close button.
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea);
    if (globals && globals->style)
        globals->style->applyTo(this);
    connect(this, SIGNAL(dockLocationChanged(Qt::DockWidgetArea)), this,
            SLOT(dockLocationChangedSlot(Qt::DockWidgetArea)));
}

void QDockLeftWindow::dockLocationChangedSlot(Qt::DockWidgetArea)
{
    if (!isFloating())
        emit settingsDock(true);
}

void QDockLeftWindow::topLevelChangedSlot(bool topLevel)
{
    if (topLevel)
        emit settingsFloat(true);
}
