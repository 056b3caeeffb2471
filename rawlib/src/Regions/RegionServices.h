#pragma once
// What the regions ask of the interface's context panels and heads-up pop-ups: a new panel of the
// kind LayerContextViewFactory picked, and a region item's context pop-up built, shown and
// deleted. Defined beside the panels, in UI/Panels/RegionServices.cpp, so the region model and
// its items name none of their headers (the layers panel, CRegionManagerView, is a widget itself).

class CHudPopup;
class ILayer;
class ILayerContextView;
class QPoint;
class QString;
class QWidget;

namespace RegionServices {
// A new parentless panel of that kind (LayerContextViewFactory::Kind), owned by the caller; null
// for no panel and for the main layer. `inPanel` goes to the circle, shape and brush panels.
ILayerContextView* createContextView(int kind, bool inPanel);
// A heads-up pop-up over `parent` with an empty title and that name (under which it keeps its
// screen position).
CHudPopup* createContextPopup(const QString& name, QWidget* parent);
// The pop-up takes the panel as its widget, and owns it from then on.
void setPopupView(CHudPopup* popup, ILayerContextView* view);
void deleteContextPopup(CHudPopup* popup);
// The panel shows that layer or region.
void updateContextView(ILayerContextView* view, ILayer* region);
// Hides the pop-up when it is visible, moves it to the screen position and shows it.
void showContextPopup(CHudPopup* popup, const QPoint& screenPos);
} // namespace RegionServices
