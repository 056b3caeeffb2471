// The context pop-up that a region item shows on a right click: built on the first request
// (a pop-up holding the region's context view), then updated and shown at the pointer.
#pragma once

class CHudPopup;
class ILayer;
class ILayerContextView;
class QGraphicsSceneContextMenuEvent;
class QString;

// Accepts the event when the pop-up is shown; ignores it where the region has no context view.
// The caller owns `popup` and deletes it with the item (RegionServices::deleteContextPopup).
void showRegionContextPopup(ILayer* region, const QString& hudName, CHudPopup*& popup, ILayerContextView*& view,
                            QGraphicsSceneContextMenuEvent* event);
