// The finishing tools panel: ten manual finishing adjustments (colour temperature to saturation,
// each a switch and a value from -100 to 100) and a blend, applied over the whole image. They live
// in a layer of their own, block 3 of the stack with mask 3, not in the main correction.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"
#include "LMVRecords.h"

#include <array>

class Ui_FinishingToolsWidget;

// A finishing adjustment's switch and value fields in a layer block.
struct FinishingField {
    bool LMVParams::*on;
    int32_t LMVParams::*value;
};
// In the panels' row order: temperature, tint, exposure, contrast, highlights, shadows, whites,
// blacks, vibrance, saturation.
const std::array<FinishingField, 10>& finishingFields();

class FinishingToolsWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    static constexpr int LAYER = 3;

    explicit FinishingToolsWidget(QWidget* parent = nullptr);
    ~FinishingToolsWidget() override;

    // A stack without a finishing layer (fewer than four blocks) is left alone.
    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void postApply(QLMVParams*, LMVDetector*) override {}

    Ui_FinishingToolsWidget* form() const { return ui; }

signals:
    void changed(bool moving);
    void skip();

private slots:
    void on_finishingToolsRadioButton_toggled(bool checked);
    void on_helpButton_clicked();

private:
    void setupShowButton();
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui_FinishingToolsWidget* ui;
};
