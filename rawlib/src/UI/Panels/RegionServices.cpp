// The context panels' side of Regions/RegionServices.h.
#include "Regions/RegionServices.h"

#include "Regions/LayerContextViewFactory.h"
#include "UI/Panels/CHudWidget.h"
#include "UI/Panels/ILayerContextView.h"
#include "UI/Panels/LayerContextView.h"
#include "UI/Panels/RegionContextViews.h"
#include "UI/Panels/ShapeContextViews.h"

#include <QPoint>
#include <QString>

// The factory's kinds are the numbers the panels report from contextViewType().
static_assert(int(LayerContextViewFactory::NoView) == int(ILayerContextView::NoView), "kind numbers differ");
// createContextView() takes a plain int and switches on the panel's constants, so a factory kind
// with another number would build the wrong view or none. These checks turn such a difference into
// a build error; a new kind needs its own line here.
static_assert(int(LayerContextViewFactory::MainLayer) == int(ILayerContextView::MainLayer), "kind numbers differ");
static_assert(int(LayerContextViewFactory::Layer) == int(ILayerContextView::Layer), "kind numbers differ");
static_assert(int(LayerContextViewFactory::Circle) == int(ILayerContextView::Circle), "kind numbers differ");
static_assert(int(LayerContextViewFactory::Shape) == int(ILayerContextView::Shape), "kind numbers differ");
static_assert(int(LayerContextViewFactory::Brush) == int(ILayerContextView::Brush), "kind numbers differ");
static_assert(int(LayerContextViewFactory::CircleClone) == int(ILayerContextView::CircleClone), "kind numbers differ");
static_assert(int(LayerContextViewFactory::ShapeClone) == int(ILayerContextView::ShapeClone), "kind numbers differ");

namespace RegionServices {

// Views are made without a parent, so the caller must place or delete them. `inPanel` matters only
// to the circle, shape and brush views. NoView, MainLayer and unknown numbers give null.
ILayerContextView* createContextView(int kind, bool inPanel)
{
    switch (kind) {
    case ILayerContextView::Layer:
        return new LayerContextView(nullptr);
    case ILayerContextView::Circle:
        return new CircleContextView(nullptr, inPanel);
    case ILayerContextView::Shape:
        return new ShapeContextView(nullptr, inPanel);
    case ILayerContextView::Brush:
        return new BrushContextView(nullptr, inPanel);
    case ILayerContextView::CircleClone:
        return new CircleCloneContextView(nullptr);
    case ILayerContextView::ShapeClone:
        return new ShapeCloneContextView(nullptr);
    default:
        return nullptr;
    }
}

CHudPopup* createContextPopup(const QString& name, QWidget* parent) { return new CHudPopup(QString(), name, parent); }
void setPopupView(CHudPopup* popup, ILayerContextView* view) { popup->setWidget(view); }
// Deletes at once rather than through deleteLater(), so it must not be called from one of the
// popup's own handlers. Null does nothing.
void deleteContextPopup(CHudPopup* popup) { delete popup; }
// The view must not be null, so a null from createContextView() has to be caught before this call.
void updateContextView(ILayerContextView* view, ILayer* region) { view->update(region); }

void showContextPopup(CHudPopup* popup, const QPoint& screenPos)
{
    // show() does nothing on a visible widget. Hiding it first makes it get a fresh show event, at
    // the new position.
    if (popup->isVisible())
        popup->hide();
    popup->move(screenPos);
    popup->show();
}

} // namespace RegionServices
