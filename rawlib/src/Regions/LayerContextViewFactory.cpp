// The context panel kinds of layers and regions.
#include "Regions/LayerContextViewFactory.h"

#include "Regions/RegionServices.h"
#include "Regions/SettingsRegion.h"
#include "Settings/Settings.h"
#include "Settings/SettingsLayer.h"

// Tells layers from regions by dynamic cast and picks a panel kind from the region's type number;
// createContexView passes that kind on to RegionServices, so both entry points share one mapping.
int LayerContextViewFactory::type(ILayer* object)
{
    if (!object)
        return NoView;
    if (auto* layer = dynamic_cast<SettingsLayer*>(object))
        return layer->layerId == Settings::kMainLayerId ? MainLayer : Layer;
    auto* region = dynamic_cast<SettingsRegion*>(object);
    if (!region)
        return NoView;
    switch (int(region->type())) {
    case 2:
        return Circle;
    case 3:
    case 5:
        return Shape;
    case 6:
        return Brush;
    case 9:
        return CircleClone;
    case 7:
    case 8:
        return ShapeClone;
    // A type number without a case ends as NoView, like a null object.
    default:
        return NoView;
    }
}

ILayerContextView* LayerContextViewFactory::createContexView(ILayer* object, bool inPanel)
{
    return RegionServices::createContextView(type(object), inPanel);
}
