#pragma once
// The preferences page "External Editor": the editor controls over the process-wide editor
// settings, written back only when the preferences are applied.

#include "UI/ExternalEditor/ExternalEditorUiForm.h"

#include <QWidget>

class ExternalEditorConfigurationUi;

class ExternalEditorWidget : public QWidget, public Ui::ExternalEditorUi
{
    Q_OBJECT
public:
    explicit ExternalEditorWidget(QWidget* parent = nullptr);
    ~ExternalEditorWidget() override;

    void loadSettings();
    void saveSettings() const;

    ExternalEditorConfigurationUi* controller() const { return m_controller; }

private:
    ExternalEditorConfigurationUi* m_controller;
};
