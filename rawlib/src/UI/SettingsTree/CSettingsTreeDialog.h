#pragma once
// The modal dialog around the settings selection tree: the user picks option groups, options and
// layers before settings are copied, stored as a preset or defaults, or saved as a copy set; it
// also shows a preset or default settings read-only. It owns the controller its views share.

#include "Asset/Asset.h"
#include "Commands/CopySetData.h"

#include <QDialog>
#include <QList>

class CSettingsGridWidget;
class CSettingsLayersWidget;
class CSettingsTreeController;
class CSettingsTreeWidget;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Settings;
class VersionAsset;

class CSettingsTreeDialog : public QDialog
{
    Q_OBJECT
public:
    // Always a top-level dialog: the parent is not used. Name mode adds the name row.
    CSettingsTreeDialog(QWidget* parent, bool nameMode);
    ~CSettingsTreeDialog() override;

    virtual void setVersion(const AssetPtr<VersionAsset>& version, Settings* settings);
    virtual bool setImportSettings(Settings* reference);
    // Shows the settings with nothing to compare with: every option they hold is selected.
    virtual void setSpecificSettings(Settings* settings);
    virtual void readSettings();
    virtual void writeSettings();

    // New settings, owned by the caller, with the chosen option groups.
    Settings* copyEnabledSettings();
    // Appends the chosen further layers.
    void copyEnabledLayers(Settings* settings);
    CopySetData::CopyLayers copySetSelectedLayer();
    void doShowLayerSelection(bool show);
    void copySetMode(Settings* settings, CopySetData::CopyLayers layers);
    void viewOnlyMode(Settings* settings);

    // The name field's text in name mode, else a null string.
    QString filename() const;
    void filename(const QString& name);
    void filenameValidator(const QString& folder, const QString& extension);
    void removeFilenameValidator();
    void layersCheckState(QList<Qt::CheckState>& states);
    QList<Qt::CheckState> layersCheckState() { return {}; }

    CSettingsTreeController* controller() const { return m_controller; }
    CSettingsTreeWidget* treeView() const { return m_treeView; }
    CSettingsGridWidget* gridView() const { return m_gridView; }
    CSettingsLayersWidget* layersView() const { return m_layersView; }
    QTabWidget* tabWidget() const { return m_tabs; }
    QLineEdit* nameField() const { return m_nameField; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* allButton() const { return m_all; }
    QPushButton* noneButton() const { return m_none; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* cancelButton() const { return m_cancel; }

public Q_SLOTS:
    void enableButtons();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    CSettingsTreeWidget* m_treeView = nullptr;
    CSettingsGridWidget* m_gridView = nullptr;
    CSettingsLayersWidget* m_layersView = nullptr;
    QTabWidget* m_tabs = nullptr;
    CSettingsTreeController* m_controller = nullptr;
    QLineEdit* m_nameField = nullptr;
    bool m_nameMode = false;
    QPushButton* m_ok = nullptr;
    QPushButton* m_all = nullptr;
    QPushButton* m_none = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_cancel = nullptr;
};
