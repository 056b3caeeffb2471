#pragma once
// The presets panel: the presets tree with a small button bar, and for the dock header a combo box
// of favourite presets and an add-preset button. Clicking a preset applies it; manage mode allows
// renaming, deleting, folders, moves by drag and drop, favourites and viewing a preset.

#include "UI/Presets/IPresetsWidget.h"
#include "ui_PresetsWidget.h"

#include <QItemSelection>
#include <QWidget>

class CPresetsController;
class CPresetsDataModel;
class DWidget;
class QComboBox;
class QPushButton;
struct SettingsTreeOptionGroup;

class CPresetsWidget : public QWidget, public IPresetsWidget
{
    Q_OBJECT
public:
    explicit CPresetsWidget(QWidget* parent = nullptr);
    ~CPresetsWidget() override;

    // The most recently made panel that still exists, or null.
    static CPresetsWidget* lastCreatedInstance();

    void menuUpdated() override;
    CPresetsItem* selectedItem() override;
    void dataItemChanged(CPresetsItem* first, CPresetsItem* last) override;
    void deselect() override;
    bool inManageMode() const override { return m_manageMode; }
    CPresetsDataModel* dataModel() const override { return m_model; }
    void expandPresets() override;

    void showAddPresetDialog(const QString& name, const SettingsTreeOptionGroup& group);
    void expandToPreset(CPresetsItem* item);
    void expandPreset(CPresetsItem* item);

    CPresetsController* controller() const { return m_controller; }
    QWidget* titleWidget() const { return m_titleWidget; }
    QComboBox* favouritesCombo() const { return m_combo; }
    QPushButton* addPresetButton() const { return m_addButton; }
    QTreeView* treeView() const { return m_ui.treeView; }
    const Ui_PresetsWidget& form() const { return m_ui; }

    // Disconnects the tree's selection changes from treeSelectionChanged while it lives.
    class TreeSelectionChangedSignalBlocker
    {
    public:
        explicit TreeSelectionChangedSignalBlocker(CPresetsWidget& panel);
        ~TreeSelectionChangedSignalBlocker();

    private:
        CPresetsWidget& m_panel;
        bool m_removed;
    };

public Q_SLOTS:
    void treeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void comboSelectionChanged(int index);
    void showAddPresetDialog();
    virtual void setManageMode(bool on);
    virtual void removeSelected();
    virtual void viewSelected();
    virtual void addFolder();
    virtual void expanded(const QModelIndex& index);
    virtual void collapsed(const QModelIndex& index);
    void addedToDWidget(DWidget* dock);

private:
    QModelIndexList selectedNames() const;

    Ui_PresetsWidget m_ui;
    QWidget* m_titleWidget = nullptr;
    QComboBox* m_combo = nullptr;
    QPushButton* m_addButton = nullptr;
    bool m_titlePlaced = false;
    CPresetsController* m_controller = nullptr;
    CPresetsDataModel* m_model = nullptr;
    bool m_manageMode = false;

    static CPresetsWidget* s_lastCreated;
};
