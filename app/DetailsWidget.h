// The details panel: sharpening and noise removal (a noise preset with strength and detail offsets).
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

namespace Ui {
class DetailsWidget;
}

// The QObject base has to stay first for moc; Q_INTERFACES lets qobject_cast find the
// LMVParamsFill side.
class DetailsWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit DetailsWidget(QWidget* parent = nullptr);
    ~DetailsWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void postApply(QLMVParams* params, LMVDetector* detector) override;

    // Lent to the caller; the panel deletes it in its destructor.
    Ui::DetailsWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }

signals:
    // Sliders and spin boxes pass on their own `moving` flag; the other controls report false.
    void changed(bool moving);

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

private:
    void populateVisualComboBox();
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::DetailsWidget* ui;
    QAction* m_showAction = nullptr;
};
