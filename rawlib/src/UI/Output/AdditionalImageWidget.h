#pragma once
// "Additional Image Settings": the presets applied to each image before output and the output
// colour space (the built-in spaces, one user-picked profile, "Browse...").

#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class CPresetsController;
class CPresetsDataModel;
class QDialog;
class SimplePresetsView;

// The built-in output colour spaces: names shown and profile files, each ended by "" and null.
extern const char* const profilesDisplay[];
extern const char* const profiles[];

class AdditionalImageWidget : public SettingsBase, private Ui::AdditionalImage
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    AdditionalImageWidget(OutputFormat::types type, QWidget* parent);
    ~AdditionalImageWidget() override;
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    void setColorIndex(QString name, QString file);
    void setPresets(QString text);
    QString getPresets();
    QStringList getPresetsList();
    Ui_AdditionalImage* form() { return this; }
    QString colorSpaceName() const { return m_colorName; }
    QString profileFile() const { return m_profileFile; }
    QDialog* presetPicker() const { return m_picker; }
    SimplePresetsView* presetView() const { return m_presetView; }

public Q_SLOTS:
    virtual void on_m_presetList_itemDoubleClicked(QListWidgetItem* item);
    virtual void on_m_addPresetButton_clicked();
    virtual void on_m_removePresetButton_clicked();
    virtual void on_m_settingColor_currentIndexChanged(int index);

private:
    void insertPreset(const QString& name, const QString& relativePath);
    void returnToSelected();

    int m_selectedColor = 1;
    QString m_customFile;
    int m_customIndex = -1;
    QDialog* m_picker = nullptr;
    SimplePresetsView* m_presetView = nullptr;
    CPresetsController* m_presetsController = nullptr;
    CPresetsDataModel* m_presetsModel = nullptr;
    QString m_colorName;
    QString m_profileFile;
};
