#pragma once
// What the tool bars show of panels that are built elsewhere. Each hook is defined beside its
// panel (UI/Tools/ToolPanels.cpp, Regions/RegionManagerView.cpp, UI/Devel/DeveloperWidget.cpp,
// UI/ExternalEditor/ExternalEditorActions.cpp). The tool bars reach the panels' own operations by
// slot name, so they include none of the panels' headers.

#include "Globals/Globals.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

class QAction;
class QWidget;
class CRegionManager;

namespace GlobalsServices {
// The crop tool's settings panel (slots updateUI(bool), fitCrop(), reloadSettings()).
QWidget* createCropToolPanel();
// The red-eye tool's settings panel (slot updateUI(bool)).
QWidget* createRedeyeToolPanel(QWidget* parent);
// The layer and region manager view over the manager (slots setHealingCloneToolSelected(bool),
// changeCursorMode(DorrinToolBar::cursorModes)).
QWidget* createRegionManagerView(QWidget* parent, CRegionManager* manager);
// The external editor's tool-bar action; null without one.
QAction* externalEditorToolBarAction();
// The developer tool panel.
QWidget* createDeveloperWidget(QWidget* parent);
}

namespace ToolbarImages {
// The support-files folder followed by `relative` ("/images/pan.svg"); empty without globals.
inline QString path(const QString& relative)
{
    return globals ? QString(globals->systemHome) + relative : QString();
}
inline QIcon icon(const QString& relative)
{
    return QIcon(path(relative));
}
inline QPixmap pixmap(const QString& relative)
{
    return QPixmap(path(relative));
}
inline bool developerMode()
{
    return globals && globals->developerMode();
}
}
