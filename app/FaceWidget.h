// The face panel: face contouring, teeth whitening and lip sharpening with its grain size.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

namespace Ui {
class FaceWidget;
}

class FaceWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit FaceWidget(QWidget* parent = nullptr);
    ~FaceWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Nothing follows the analysis here.
    void postApply(QLMVParams*, LMVDetector*) override {}

    Ui::FaceWidget* form() const { return ui; }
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

    Ui::FaceWidget* ui;
    QAction* m_showAction = nullptr;
};
