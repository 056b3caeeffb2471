#include "UI/Panels/ContextViewServices.h"

#include "UI/Kit/DorrinMainWindow.h"
#include "Globals/Globals.h"
#include "Regions/RegionManager.h"
#include "UI/Toolbars/TopToolBar.h"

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

#include "UI/Viewer/ImageItem.h"
#include "UI/Viewer/ImageViewportItem.h"
#include "UI/Viewer/MultiImageView.h"

#include <QMetaObject>

namespace ContextViewServices {

namespace {
// What the viewer's own refresh does: every image item takes the display settings again.
void refreshImageItems(MultiImageView* view)
{
    for (ImageViewportItem* viewport : view->viewportItems())
        if (ImageItem* item = viewport ? viewport->imageItem() : nullptr)
            item->guiSettingsChanged();
    view->viewport()->update();
}
} // namespace

// The viewer's refresh hook may not be there yet; then its image items are refreshed one by one.
void refreshViewer()
{
    if (!globals || !globals->mainWindow)
        return;
    for (MultiImageView* view : globals->mainWindow->findChildren<MultiImageView*>()) {
        if (view->metaObject()->indexOfMethod("guiSettingsChanged()") >= 0)
            QMetaObject::invokeMethod(view, "guiSettingsChanged");
        else
            refreshImageItems(view);
    }
}

} // namespace ContextViewServices
