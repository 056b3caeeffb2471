#pragma once
// The context view of an adjustment layer: its opacity, edited as one undoable change.

#include "UI/Panels/ILayerContextView.h"
#include "ui_LayerContext.h"

class LayerContextView : public ILayerContextView, public Ui::LayerContext
{
    Q_OBJECT
public:
    explicit LayerContextView(QWidget* parent = nullptr);

    int contextViewType() const override { return Layer; }
    void update(ILayer* layer) override;

    void setOpacity(double opacity);

protected Q_SLOTS:
    void blockControlSignals(bool bBlock) override;
    void on_sldrOpacity_valueChanged(int nValue);
    void on_sldrOpacity_sliderMoved(int nValue);
    void on_spinOpacity_valueChanged(double dValue);
};
