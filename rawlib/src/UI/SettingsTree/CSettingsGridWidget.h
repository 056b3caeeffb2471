#pragma once
// The option groups of the settings selection tree as a grid of tri-state check boxes, three
// columns filled column by column.

#include "UI/Panels/CBaseSettingsWidget.h"
#include "ui_SettingsGridView.h"

#include <QList>

class QButtonGroup;
class QCheckBox;

class CSettingsGridWidget : public CBaseSettingsWidget
{
    Q_OBJECT
public:
    CSettingsGridWidget(QWidget* parent, CSettingsTreeController* controller);
    ~CSettingsGridWidget() override;

    void layersChanged() override {}
    void dataChanged(CSettingsItem* first, CSettingsItem* last) override;
    void isReadOnly(bool readOnly);

    const QList<QCheckBox*>& checkBoxes() const { return m_checkBoxes; }
    QGridLayout* gridLayout() const { return m_ui.gridLayout; }

public Q_SLOTS:
    void checkBoxClicked(int id);

private:
    Ui_SettingsGridView m_ui;
    QList<QCheckBox*> m_checkBoxes;
    QButtonGroup* m_buttonGroup = nullptr;
    bool m_readOnly = false;
};
