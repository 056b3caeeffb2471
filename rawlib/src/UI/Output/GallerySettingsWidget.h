#pragma once
// "Gallery Settings": layout, texts, image sizes and metadata display of a web gallery.

#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class GallerySettingsWidget : public SettingsBase, private Ui::GallerySettings
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    GallerySettingsWidget(OutputFormat::types type, QWidget* parent);
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    Ui_GallerySettings* form() { return this; }

public Q_SLOTS:
    virtual void on_m_displayMetaDataCheckBox_toggled(bool on);
};
