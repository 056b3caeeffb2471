#pragma once
// Picks and creates the context panel of a layer or region, for the layers panel and the region
// items' pop-ups.

class ILayer;
class ILayerContextView;

class LayerContextViewFactory
{
public:
    // The kind of panel: 0 none, 1 the main layer, 2 another layer, 3 circle, 6 polygon or bezier,
    // 7 brush, 8 circular clone, 11 polygon or bezier clone.
    static int type(ILayer* object);
    // A new parentless panel of that kind, owned by the caller; null for kinds 0 and 1.
    static ILayerContextView* createContexView(ILayer* object, bool inPanel);
};
