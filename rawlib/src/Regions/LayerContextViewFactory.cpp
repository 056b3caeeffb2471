// The context panel kinds of layers and regions.
#include "Regions/LayerContextViewFactory.h"

#include "UI/Panels/ILayerContextView.h"
#include "UI/Panels/LayerContextView.h"
#include "UI/Panels/RegionContextViews.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"
#include "Regions/SettingsRegion.h"
#include "UI/Panels/ShapeContextViews.h"

int LayerContextViewFactory::type(ILayer* object)
{
    if (!object)
        return ILayerContextView::NoView;
    if (auto* layer = dynamic_cast<SettingsLayer*>(object))
        return layer->layerId == Settings::kMainLayerId ? ILayerContextView::MainLayer : ILayerContextView::Layer;
    auto* region = dynamic_cast<SettingsRegion*>(object);
    if (!region)
        return ILayerContextView::NoView;
    switch (int(region->type())) {
    case 2:
        return ILayerContextView::Circle;
    case 3:
    case 5:
        return ILayerContextView::Shape;
    case 6:
        return ILayerContextView::Brush;
    case 9:
        return ILayerContextView::CircleClone;
    case 7:
    case 8:
        return ILayerContextView::ShapeClone;
    default:
        return ILayerContextView::NoView;
    }
}

ILayerContextView* LayerContextViewFactory::createContexView(ILayer* object, bool inPanel)
{
    switch (type(object)) {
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
