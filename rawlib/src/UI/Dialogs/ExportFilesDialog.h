#pragma once
// The modal dialog that edits a built-in export batch: its destination and its one output.
// Used as: construct with a parent, setConfig, exec, saveConfig only when accepted.

#include "UI/Dialogs/ExportFilesDialogForm.h"

#include <QDialog>

class BatchQueue;
class SettingsDialog;

class ExportFilesDialog : public QDialog, private Ui::ExportFilesDialog
{
    Q_OBJECT
public:
    explicit ExportFilesDialog(QWidget* parent);
    ~ExportFilesDialog() override;

    // 0 relative to the source, 1 fixed, 2 ask when the batch runs, 3 ask once.
    void setDstMode(int mode);
    void setConfig(const BatchQueue& queue);
    void saveConfig(BatchQueue& queue);

    Ui_ExportFilesDialog* form() { return this; }
    SettingsDialog* settingsDialog() const { return m_settings; }

public Q_SLOTS:
    virtual void on_m_exportCombo_currentIndexChanged(int index);
    virtual void on_m_browseButton_pressed();
    virtual void on_m_exportPathEdit_textChanged();
    virtual void on_m_exportPathEdit_editingFinished();

private:
    // The question about an absolute path in relative mode; true for Yes.
    bool confirmFixed();

    SettingsDialog* m_settings = nullptr;
    QString m_fixedPath;
    QString m_relativePath;
    bool m_forgetLastDestination = false;
};
