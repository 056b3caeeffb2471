#include "Regions/RegionContextPopup.h"

#include "UI/Panels/CHudWidget.h"
#include "Globals/Globals.h"
#include "Globals/GlobalsServices.h"
#include "UI/Panels/ILayerContextView.h"
#include "Regions/LayerContextViewFactory.h"

#include <QGraphicsSceneContextMenuEvent>

void showRegionContextPopup(ILayer* region, const QString& hudName, CHudPopup*& popup, ILayerContextView*& view,
                            QGraphicsSceneContextMenuEvent* event)
{
    if (!view && region) {
        QWidget* window = globals ? GlobalsServices::mainWindowWidget(globals->mainWindow) : nullptr;
        popup = new CHudPopup(QString(), hudName, window);
        view = LayerContextViewFactory::createContexView(region, false);
        if (view) {
            popup->setWidget(view);
        } else {
            delete popup;
            popup = nullptr;
        }
    }
    if (!view) {
        event->ignore();
        return;
    }
    view->update(region);
    if (popup) {
        if (popup->isVisible())
            popup->hide();
        popup->move(event->screenPos());
        popup->show();
    }
    event->accept();
}
