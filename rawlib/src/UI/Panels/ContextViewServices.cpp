#include "ContextViewServices.h"

#include "DorrinMainWindow.h"
#include "Globals.h"
#include "RegionManager.h"
#include "TopToolBar.h"

#include <QComboBox>
#include <QListView>

namespace ContextViewServices {

CRegionManager* regionManager()
{
    if (!globals || !globals->mainWindow || !globals->mainWindow->topToolBar)
        return nullptr;
    return globals->mainWindow->topToolBar->regionManager();
}

QString imagePath(const QString& file)
{
    return (globals ? QString(globals->systemHome) : QString()) + QStringLiteral("/images/") + file;
}

void styleCombo(QComboBox* combo)
{
    if (globals && combo)
        combo->setView(globals->getComboListView(combo));
}

} // namespace ContextViewServices

#include "MultiImageView.h"

#include <QMetaObject>

namespace ContextViewServices {

// The viewer's refresh hook may not be there yet; then a repaint is what can be done.
void refreshViewer()
{
    if (!globals || !globals->mainWindow)
        return;
    for (MultiImageView* view : globals->mainWindow->findChildren<MultiImageView*>()) {
        if (view->metaObject()->indexOfMethod("guiSettingsChanged()") >= 0)
            QMetaObject::invokeMethod(view, "guiSettingsChanged");
        else
            view->viewport()->update();
    }
}

} // namespace ContextViewServices
