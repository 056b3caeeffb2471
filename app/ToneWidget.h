// The tone panel: exposure (automatic with its level, or fixed), black point, depth, skin and
// depth bias, light diffusion, highlights, super contrast and the dynamic correction.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

namespace Ui {
class ToneWidget;
}

class ToneWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit ToneWidget(QWidget* parent = nullptr);
    ~ToneWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    Ui::ToneWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }

signals:
    void changed(bool continuous);

public slots:
    // Unchecks the level and face-aware buttons: the next exposure change stores a fixed exposure.
    void doDisableBASS();
    void helpButtonClicked();
    void groupRadioButtonToggled(bool on);

private:
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::ToneWidget* ui;
    QAction* m_showAction = nullptr;
    bool m_levelChosen = false;
    bool m_autoExposureShown = false;
    int m_autoExposureValue = 0;
};
