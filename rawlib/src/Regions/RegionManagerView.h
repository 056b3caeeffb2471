#pragma once
// The layers panel: a tree of the hot version's layers with their regions, buttons to add, duplicate,
// invert and delete, the region tools that switch the image tool bar's cursor mode, and a box with
// the context panel of the current region or layer. Every edit goes through the region manager.

#include "UI/Tools/DorrinToolBar.h"
#include "ui_RegionManager.h"

#include <QItemSelection>
#include <QWidget>

class CRegionDataModel;
class CRegionManager;
class ILayerContextView;
class IconGroupButton;

class CRegionManagerView : public QWidget
{
    Q_OBJECT
public:
    CRegionManagerView(QWidget* parent, CRegionManager* manager);
    ~CRegionManagerView() override;

    // After every settings change the manager receives.
    void updateControls();
    void updateTreeSelection();
    void updateContextBox();

    CRegionDataModel* model() const { return m_model; }
    IconGroupButton* toolButtons() const { return m_tools; }
    ILayerContextView* contextView() const { return m_contextView; }
    int regionMode() const { return m_regionMode; }
    const Ui_RegionManager& form() const { return m_ui; }

public Q_SLOTS:
    void addLayer();
    void addHealCloneLayer();
    void setHealingCloneToolSelected(bool selected);
    void invertLayer();
    void duplicateLayer();
    void treeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void deleteSelected();
    void setRegionMode(int id);
    void changeCursorMode(DorrinToolBar::cursorModes mode);

private:
    Ui_RegionManager m_ui;
    CRegionManager* m_manager;
    CRegionDataModel* m_model = nullptr;
    int m_regionMode = DorrinToolBar::CUR_CIRC;
    IconGroupButton* m_tools = nullptr;
    ILayerContextView* m_contextView = nullptr;
    bool m_selecting = false;
};
