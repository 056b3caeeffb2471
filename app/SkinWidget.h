// The skin panel: skin smoothing with its area and type, blemish, infrared and shine removal.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

namespace Ui {
class SkinWidget;
}

class SkinWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit SkinWidget(QWidget* parent = nullptr);
    ~SkinWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Nothing follows the analysis here.
    void postApply(QLMVParams*, LMVDetector*) override {}

    Ui::SkinWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }

signals:
    void changed(bool moving);

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

private:
    void populateVisualCombobox();
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::SkinWidget* ui;
    QAction* m_showAction = nullptr;
};
