// The eyes panel: automatic red-eye removal, eye enhancement and enlargement, dark-circle removal
// and catchlights with their light shape.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

namespace Ui {
class EyesWidget;
}

class EyesWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit EyesWidget(QWidget* parent = nullptr);
    ~EyesWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Nothing follows the analysis here.
    void postApply(QLMVParams*, LMVDetector*) override {}

    Ui::EyesWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }

signals:
    void changed(bool moving);

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

private:
    void populateVisualComboBox();
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::EyesWidget* ui;
    QAction* m_showAction = nullptr;
};
