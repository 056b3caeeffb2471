#pragma once
// The context panel of one settings layer or one region of it. The panel keeps only positions and
// looks the layer and region up again on every edit, so one that outlives its region does nothing.

#include <QWidget>

class ILayer;

class ILayerContextView : public QWidget
{
public:
    // What each view class returns from contextViewType(); the factory gives the same numbers.
    enum Type {
        NoView = 0,
        MainLayer = 1,
        Layer = 2,
        Circle = 3,
        Shape = 6,
        Brush = 7,
        CircleClone = 8,
        ShapeClone = 11,
    };

    explicit ILayerContextView(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual int contextViewType() const = 0;
    virtual void update(ILayer* layer) = 0;
    virtual void blockControlSignals(bool bBlock) = 0;

    // -1: nothing shown.
    int layerIndex = -1;
    int regionId = -1;
};
