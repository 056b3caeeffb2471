// The preprocess panel: pre-exposure, neutral density and the corrective input look, applied
// before the automatic correction.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

#include <QString>

namespace Ui {
class PreprocessWidget;
}

class PreprocessWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit PreprocessWidget(QWidget* parent = nullptr);
    ~PreprocessWidget() override;

    void fillParams(QLMVParams* params) override;
    void readParams(const QLMVParams* params) override;
    void postApply(QLMVParams* params, LMVDetector* detector) override;

    void setInputLooks(QList<LookGroup*> groups);

    Ui::PreprocessWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }

    // Exposure value E (-5 to 5) <-> the stored twentieths, one unit away from zero.
    static int encodeExposure(double e);
    static double decodeExposure(int stored);

signals:
    void changed(bool moving);

public slots:
    void evSpinboxChanged(double value);
    void helpButtonClicked();
    void preprocessRadioButtonToggled(bool b);

private:
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::PreprocessWidget* ui;
    QAction* m_showAction = nullptr;
    QList<LookGroup*> m_groups;
    // A stored look no row lists: no row is shown and the GUID is kept until a look is picked.
    QString m_keptLook;
};
