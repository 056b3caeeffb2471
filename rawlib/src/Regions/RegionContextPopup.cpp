/*
 * Builds a region's context pop-up on the first right click and reuses it afterwards. The caller's
 * popup and view references carry the state between calls: a view that is set means there is
 * nothing left to build.
 */
#include "Regions/RegionContextPopup.h"

#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "Regions/LayerContextViewFactory.h"
#include "Regions/RegionServices.h"

#include <QGraphicsSceneContextMenuEvent>

void showRegionContextPopup(ILayer* region, const QString& hudName, CHudPopup*& popup, ILayerContextView*& view,
                            QGraphicsSceneContextMenuEvent* event)
{
    if (!view && region) {
        QWidget* window = globals ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
        popup = RegionServices::createContextPopup(hudName, window);
        view = LayerContextViewFactory::createContexView(region, false);
        if (view) {
            RegionServices::setPopupView(popup, view);
        } else {
            // Without a view the pop-up is dropped and the pointer cleared, so the caller has
            // nothing stale to delete and a later click tries again.
            RegionServices::deleteContextPopup(popup);
            popup = nullptr;
        }
    }
    if (!view) {
        // An ignored context menu event goes on to whatever lies beneath the item.
        event->ignore();
        return;
    }
    // Runs on every showing, the first included, so that a reused view reflects the region as it
    // is now.
    RegionServices::updateContextView(view, region);
    if (popup)
        RegionServices::showContextPopup(popup, event->screenPos());
    event->accept();
}
