#pragma once
// "Metadata": the resolution written into the file and which metadata blocks go with it.

#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class MetadataWidget : public SettingsBase, private Ui::Metadata
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    MetadataWidget(OutputFormat::types type, QWidget* parent);
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    Ui_Metadata* form() { return this; }
};
