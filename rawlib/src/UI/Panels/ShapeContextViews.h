#pragma once
// The context views of shape regions (polygon, bezier) and of their clone variants: the feather
// radius, with the slider's top worked out from the image size, and for clones the mode box and
// the swap button.

#include "UI/Panels/ILayerContextView.h"
#include "ui_ShapeCloneContext.h"
#include "ui_ShapePopup.h"

class CloneContextViewController;
class CShapeRegion;
class QSlider;
class VersionAsset;

namespace ShapeSlider {
// How far the region's bounding rectangle can grow on every side before its area reaches three
// times the image's: the larger real root of x^2 + (w + h) x + (w h - 3 W H) = 0; -1 without one.
double growth(const QSizeF& bounds, const QSize& image);
// Sets the slider's top to the radius plus a third of the growth, when the growth is positive.
void applyLimit(QSlider* slider, CShapeRegion* region, VersionAsset* version);
}

class ShapeContextView : public ILayerContextView, public Ui::ShapePopup
{
    Q_OBJECT
public:
    ShapeContextView(QWidget* parent, bool direct);

    int contextViewType() const override { return Shape; }
    void update(ILayer* layer) override;

public Q_SLOTS:
    void blockControlSignals(bool bBlock) override;
    virtual void sizeAction();
    virtual void sizeSliderMoved(int v);
    virtual void blendingChanged(int i);
};

class ShapeCloneContextView : public ILayerContextView, public Ui::ShapeCloneContext
{
    Q_OBJECT
public:
    explicit ShapeCloneContextView(QWidget* parent);

    int contextViewType() const override { return ShapeClone; }
    void update(ILayer* layer) override;

    ShapeContextView* shapeView() const { return m_shapeView; }
    CloneContextViewController* controller() const { return m_controller; }

public Q_SLOTS:
    void blockControlSignals(bool bBlock) override;

private:
    ShapeContextView* m_shapeView = nullptr;
    CloneContextViewController* m_controller = nullptr;
};
