#pragma once
// The "Adjustment Layers" box beside the settings selection tree: one check box per adjustment
// layer, or, in copy-set mode, the four exclusive choices of what a copy set carries. It edits only
// the controller's map of check states.

#include "UI/Panels/CBaseSettingsWidget.h"
#include "ui_SettingsLayersView.h"

#include <QList>

class QButtonGroup;
class QCheckBox;

class CSettingsLayersWidget : public CBaseSettingsWidget
{
    Q_OBJECT
public:
    CSettingsLayersWidget(QWidget* parent, CSettingsTreeController* controller);
    ~CSettingsLayersWidget() override;

    void dataChanged(CSettingsItem* from, CSettingsItem* to) override;
    void layersChanged() override;
    void isReadOnly(bool readOnly);

    const QList<QCheckBox*>& checkBoxes() const { return m_checkBoxes; }
    QButtonGroup* buttonGroup() const { return m_buttonGroup; }

    // Written by the settings tree dialog, which then calls dataChanged().
    bool m_readOnly = false;
    bool m_singleChoice = false;
    bool m_showLayers = false;

public Q_SLOTS:
    void checkBoxClicked(int aIndex);

private:
    void rebuild(const QList<QString>& names);

    Ui_SettingsLayersView m_ui;
    QList<QCheckBox*> m_checkBoxes;
    QButtonGroup* m_buttonGroup = nullptr;
};
