#pragma once
// "Image type and size": file type, JPEG quality, resampling quality, resize mode and size.

#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class ImageTypeWidget : public SettingsBase, private Ui::ImageType
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    ImageTypeWidget(OutputFormat::types type, QWidget* parent);
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    // 0 no resize, 1 width/height, 2 long/short side.
    void setScaleMode(int mode);
    Ui_ImageType* form() { return this; }

public Q_SLOTS:
    virtual void on_m_formatCombo_currentIndexChanged(int index);
    virtual void on_m_fullRadio_clicked();
    virtual void on_m_resizeWH_clicked();
    virtual void on_m_resizeLS_clicked();
    virtual void on_m_qualitySpin_valueChanged(const QString& text);
};
