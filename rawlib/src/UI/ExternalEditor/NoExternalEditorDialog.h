#pragma once
// Shown when "Edit with" is triggered while no editor is configured: pick one here (OK, result 1),
// go to the preferences (result 2) or give up (Cancel, result 0).

#include <QDialog>

class ExternalEditorConfigurationUi;
class Ui_NoExternalEditorDialog;
namespace ExternalEditor {
class Settings;
}

class NoExternalEditorDialog : public QDialog
{
    Q_OBJECT
public:
    enum Result { Cancelled = 0, Accepted = 1, PreferencesAsked = 2 };

    NoExternalEditorDialog(ExternalEditor::Settings& settings, QWidget* parent = nullptr);
    ~NoExternalEditorDialog() override;

    Ui_NoExternalEditorDialog* form() const { return m_ui; }
    ExternalEditorConfigurationUi* controller() const { return m_controller; }

private slots:
    void onIsEditorSelectedChanged(bool isEditorSelected);
    void on_btnOK_clicked();
    void on_btnCancel_clicked();
    void on_btnPreferences_clicked();

private:
    Ui_NoExternalEditorDialog* m_ui;
    ExternalEditorConfigurationUi* m_controller;
};
