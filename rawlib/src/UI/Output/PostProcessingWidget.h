#pragma once
// "Post Processing": output sharpening after resizing, and an outside application that opens
// each saved image.

#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class ExternalAppDialog;
class OutputSharpeningDialog;

class PostProcessingWidget : public SettingsBase, private Ui::PostProcessing
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    PostProcessingWidget(OutputFormat::types type, QWidget* parent);
    ~PostProcessingWidget() override;
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    void setOutputSharpen(int amount, float radius, int threshold, bool on);
    void getOutputSharpen(int& amount, float& radius, int& threshold, bool& on);
    // The application when `path` names an executable file, else none ("<none selected>").
    void setApplication(const QString& path, const QString& arguments);
    Ui_PostProcessing* form() { return this; }
    ExternalAppDialog* applicationDialog() const { return m_appDialog; }
    OutputSharpeningDialog* sharpeningDialog() const { return m_sharpenDialog; }

    QString appPath;
    QString appArgs;

public Q_SLOTS:
    virtual void on_m_outputSharpeningAdjust_pressed();
    virtual void on_m_selectButton_pressed();

private:
    void showSharpening();

    ExternalAppDialog* m_appDialog = nullptr;
    OutputSharpeningDialog* m_sharpenDialog = nullptr;
};
