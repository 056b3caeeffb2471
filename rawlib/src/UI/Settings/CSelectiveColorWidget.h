#pragma once
// The selective colour panel: twelve colour ranges, six at fixed hues and six whose centre the user
// picks, each with its sliders on a page of its own. The whole adjustment travels as one text, the
// "selective_color" option: every edit emits the complete new text to the settings widget, and the
// form hands the stored text back, from which the controls are refreshed.

#include "Asset/CSelectiveColorData.h"
#include "UI/Settings/SelectiveColorForms.h"

#include <QMap>
#include <QWidget>

class CColorDropper;
class QButtonGroup;
class QStackedLayout;
class SettingsWidget;

class CSelectiveColorWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CSelectiveColorWidget(QWidget* parent = nullptr);
    ~CSelectiveColorWidget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void resetValue(QObject* control);

    void updateControls();
    void setValue(const QString& name, int value);
    void blockControlSignals(bool block);

    // What tests look at.
    const CSelectiveColorData& data() const { return m_data; }
    int shownPage() const;
    const Ui_SelectiveColor& form() const { return m_form; }
    const Ui_ColorPanel& rangeForm(int i) const { return m_rangeForms[i]; }
    const Ui_AdvancedColorPanel& advancedForm(int i) const { return m_advancedForms[i]; }
    bool showsAdvancedControls() const { return m_showAdvanced; }
    CColorDropper* dropper() const { return m_dropper; }

Q_SIGNALS:
    void dataChanged(QString s);

public Q_SLOTS:
    void setDataText(QString s);
    void optionChanged(QString s);
    void changeColor(int n);
    void setParam(int n);
    void setParam(QString s);
    void setParam(bool b);
    void setParam(QColor c);
    void runColorDropper();
    void colorDropperClosed();

private:
    bool isDefault(int i) const;
    void emitData();

    SettingsWidget* m_settingsWidget = nullptr;
    QStackedLayout* m_pages = nullptr;
    QButtonGroup* m_swatches = nullptr;
    CColorDropper* m_dropper = nullptr;
    CSelectiveColorData m_data;
    bool m_showAdvanced = false;
    QMap<QString, int> m_resetValues;
    Ui_SelectiveColor m_form;
    Ui_ColorPanel m_rangeForms[12];
    Ui_AdvancedColorPanel m_advancedForms[12];
    QList<QObject*> m_controls;
};
