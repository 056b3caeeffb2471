/*
 * Edits the import part of a copy format. SetConfig loads it into the controls and m_settings, the
 * slots keep m_settings current while the user works, and SaveConfig writes it back. The chosen
 * location is held twice, as a DbID for the chooser and as GUID, id and path in m_settings.
 */
#pragma once
// "Import": whether copied files go into a catalogue, where, and with which keywords.

#include "Catalogue/DbID.h"
#include "Catalogue/ImportSettings.h"
#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class ImportWidget : public SettingsBase, private Ui::Import
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    ImportWidget(OutputFormat::types type, QWidget* parent);
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    void setImportSettings(ImportSettings settings);
    Ui_Import* form() { return this; }
    DbID locationId() const { return m_locationId; }
    const ImportSettings& importSettings() const { return m_settings; }

public Q_SLOTS:
    virtual void on_locationButton_clicked();
    virtual void on_askForLibrary_toggled(bool on);
    virtual void on_keywordEdit_textChanged();

private Q_SLOTS:
    void on_importCheckBox_toggled(bool checked);

private:
    DbID m_locationId;
    ImportSettings m_settings;
    bool m_catalogAvailable = false;
};
