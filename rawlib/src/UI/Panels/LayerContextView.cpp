/*
 * Shows a layer's opacity in a slider and a spin box and turns edits of either into a posted
 * change. update() records which layer is meant and fills the controls; the slots convert to a
 * factor, and setOpacity() looks the layer up again. The slider counts thousandths and the spin
 * box percent, so 0.25 shows as 250 and 25.
 */
#include "UI/Panels/LayerContextView.h"

#include "Options/OptionIds.h"
#include "UI/Panels/ContextViewServices.h"
#include "Options/OptionList.h"
#include "Regions/RegionManager.h"
#include "Settings/SettingsLayer.h"

#include <QCoreApplication>

LayerContextView::LayerContextView(QWidget* parent) : ILayerContextView(parent)
{
    // setupUi() connects the on_... slots by name, so renaming a control or slot breaks the link
    // without a compile error.
    setupUi(this);
    // valueChanged only when a drag ends; the spin box follows the drag meanwhile.
    sldrOpacity->setTracking(false);
    sldrOpacity->setMinimumWidth(100);
}

void LayerContextView::update(ILayer* layer)
{
    auto* settingsLayer = dynamic_cast<SettingsLayer*>(layer);
    if (!settingsLayer) {
        // With these at -1, setOpacity() does nothing until a layer is shown again.
        layerIndex = regionId = -1;
        return;
    }
    setVisible(settingsLayer->layerId != 0);
    if (!ContextViewServices::regionManager())
        return;
    regionId = -1;
    layerIndex = settingsLayer->layerPos;
    if (!settingsLayer->options)
        return;
    bool found = false;
    double opacity = settingsLayer->options->getDouble(OptionId::kLayerOpacity, 0, found);
    if (!found)
        opacity = 1.0;
    // Unblocked, filling the controls would post an opacity change for a value that is merely
    // shown.
    blockControlSignals(true);
    sldrOpacity->setValue(int(1000.0 * opacity));
    spinOpacity->setValue(100.0 * opacity);
    blockControlSignals(false);
}

void LayerContextView::blockControlSignals(bool bBlock)
{
    sldrOpacity->blockSignals(bBlock);
    spinOpacity->blockSignals(bBlock);
}

void LayerContextView::on_sldrOpacity_valueChanged(int nValue) { setOpacity(nValue * 0.001); }

void LayerContextView::on_sldrOpacity_sliderMoved(int nValue)
{
    // Keeps the spin box from posting a change for each step of the drag.
    blockControlSignals(true);
    spinOpacity->setValue(nValue * 0.1);
    blockControlSignals(false);
}

void LayerContextView::on_spinOpacity_valueChanged(double dValue) { setOpacity(dValue * 0.01); }

void LayerContextView::setOpacity(double opacity)
{
    // The main layer's opacity is never changed.
    if (layerIndex == -1 || layerIndex == 0)
        return;
    CRegionManager* manager = ContextViewServices::regionManager();
    if (!manager)
        return;
    SettingsLayer* layer = manager->getLayer(layerIndex);
    if (!layer)
        return;
    // The edit goes into a copy and the live layer stays untouched here. The copy is handed to the
    // manager and not used afterwards.
    auto* copy = new SettingsLayer(layer);
    if (!copy->options)
        copy->options = new OptionList(true);
    copy->options->setDouble(OptionId::kLayerOpacity, 0, opacity, false);
    manager->postLayerChange(copy, QCoreApplication::translate("LayerContextView", "Layer Opacity"));
}
