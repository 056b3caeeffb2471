#pragma once
// Picks and creates the context panel of a layer or region, for the layers panel and the region
// items' pop-ups.

class ILayer;
class ILayerContextView;

class LayerContextViewFactory
{
public:
    // The kinds of panel, the numbers each panel reports from contextViewType().
    enum Kind {
        NoView = 0,
        MainLayer = 1,
        Layer = 2,
        Circle = 3,
        Shape = 6,       // polygon or bezier
        Brush = 7,
        CircleClone = 8,
        ShapeClone = 11, // polygon or bezier clone
    };

    static int type(ILayer* object);
    // A new parentless panel of that kind, owned by the caller; null for NoView and MainLayer.
    // The panels are the interface's, made through RegionServices::createContextView.
    static ILayerContextView* createContexView(ILayer* object, bool inPanel);
};
