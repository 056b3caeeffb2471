#pragma once
// The option groups and options of the settings selection tree with their values.

#include "UI/Panels/CBaseSettingsWidget.h"
#include "ui_SettingsTreeView.h"

#include <QPointer>

class CSettingsTreeModel;
class CTristateItemDelegate;

class CSettingsTreeWidget : public CBaseSettingsWidget
{
    Q_OBJECT
public:
    CSettingsTreeWidget(QWidget* parent, CSettingsTreeController* controller);
    ~CSettingsTreeWidget() override;

    void layersChanged() override {}
    void dataChanged(CSettingsItem* first, CSettingsItem* last) override;
    void expandEnabledGroups();

    CSettingsTreeModel* model() const { return m_model; }
    QTreeView* treeView() const { return m_ui.treeView; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui_SettingsTreeView m_ui;
    CSettingsTreeModel* m_model = nullptr;
    CTristateItemDelegate* m_delegate = nullptr;
    // The dialog deletes its controller before its views.
    QPointer<CSettingsTreeController> m_boundController;
};
