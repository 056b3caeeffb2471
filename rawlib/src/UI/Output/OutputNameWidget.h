#pragma once
// "Output Name and Location": the file name template, subfolder, overwriting, the job-name
// prompt and, for copies, whether the originals go (a move).

#include "UI/Output/OutputPageForms.h"
#include "UI/Output/SettingsBase.h"

class QRegExpValidator;

class OutputNameWidget : public SettingsBase, private Ui::OutputName
{
    Q_OBJECT
    friend class SettingsDialog;
public:
    OutputNameWidget(OutputFormat::types type, QWidget* parent);
    ~OutputNameWidget() override;
    void SetConfig(const OutputFormat* format) override;
    void SaveConfig(OutputFormat* format) override;
    // Makes a copy's template end with an original-extension token; true when it changed it.
    bool fixExtension(QString& text);
    Ui_OutputName* form() { return this; }

    // Inverted by every click on the job-name prompt.
    bool askForJobToggled = false;

public Q_SLOTS:
    virtual void on_m_addRenameButton_clicked();
    virtual void on_askForJob_clicked();
    virtual void on_m_renameCombo_currentIndexChanged(const QString& text);

private Q_SLOTS:
    virtual void on_m_renameEdit_editingFinished();
    virtual void on_m_renameEdit_textChanged();
    virtual void on_m_saveinEdit_textEdited(QString text);
    virtual void on_m_removeCheck_toggled(bool on);

private:
    QRegExpValidator* m_nameValidator = nullptr;
    QRegExpValidator* m_folderValidator = nullptr;
};
