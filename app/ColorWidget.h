// The colour panel: colour restoration, vibrancy of the built-in output look, fidelity, tint
// correction and the built-in sky and foliage input looks with their strengths.
#pragma once

#include "GenericToolWidget.h"
#include "LMVParamsFill.h"

#include <QString>

namespace Ui {
class ColorWidget;
}
class QComboBox;

class ColorWidget : public GenericToolWidget, public LMVParamsFill {
    Q_OBJECT
    Q_INTERFACES(LMVParamsFill)
public:
    explicit ColorWidget(QWidget* parent = nullptr);
    ~ColorWidget() override;

    void fillParams(QLMVParams* stack) override;
    void readParams(const QLMVParams* stack) override;
    void postApply(QLMVParams* stack, LMVDetector* detector) override;

    void setBuiltinLooksSky(QList<LookGroup*> groups);
    void setBuiltinLooksFoliage(QList<LookGroup*> green, QList<LookGroup*> brown);
    void populateVisualComboBox() {}

    Ui::ColorWidget* form() const { return ui; }
    QAction* showAction() const { return m_showAction; }

    // Drop-down index <-> stored tint method; anything unknown is the default method.
    static int tintMethodFromIndex(int index);
    static int indexFromTintMethod(int method);

signals:
    void changed(bool moving);

public slots:
    void helpButtonClicked();
    void groupRadioButtonToggled(bool on);

private:
    void setupChangedConnections();
    void setupSliderDefaults();

    Ui::ColorWidget* ui;
    QAction* m_showAction = nullptr;
    // A stored look that no row lists: no row is shown and the GUID is kept until a look is picked.
    QString m_keptSky, m_keptGreen, m_keptBrown;
};

// Pictures of a look drop-down's rows, from `firstRow` on, named by the feature and entry words.
void setDropDownPictures(QComboBox* box, const QString& feature, const QStringList& entries, int firstRow);
