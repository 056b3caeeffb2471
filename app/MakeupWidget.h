// The make-up panel: skin toning (strength, area, a foundation swatch or a picked colour) and
// blush (strength and colour). The colour choosers report colours; the panel stores them.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

#include <QColor>

#include <cstdint>

namespace Ui {
class MakeupWidget;
}

class MakeupWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit MakeupWidget(QWidget* parent = nullptr);
    ~MakeupWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    // Nothing follows the analysis here.
    void postApply(QLMVParams*, LMVDetector*) override {}

    Ui::MakeupWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }
    QColor skinToningColor() const { return m_skinColor; }
    QColor blushColor() const { return m_blushColor; }

signals:
    void changed(bool moving);

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool b);

private:
    void populateVisualComboBox();
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::MakeupWidget* ui;
    QAction* m_showAction = nullptr;
    QColor m_skinColor;
    QColor m_blushColor;
    // A stored skin-toning type that names no swatch is written back as it came, with its colour,
    // until the user chooses a colour.
    bool m_keepStoredToning = false;
    int32_t m_storedToningType = 0;
    uint32_t m_storedToningColor = 0;
};
