#pragma once
// Confirms the deletion of the selected versions with two remembered choices: keep master
// versions out of it, and delete the image files of deleted master versions. The caller runs
// it and on acceptance reads the check boxes (or "/Dialogs/DeletePrompt/..." of the settings).

#include "ui_DeletePromptDialog.h"

#include <QDialog>

class DeletePrompt : public QDialog, public Ui::DeletePromptDialog
{
    Q_OBJECT
public:
    DeletePrompt(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                 Qt::WindowFlags flags = Qt::WindowFlags());

    static const char* const kSkipMastersKey;
    static const char* const kDeleteFilesKey;

protected Q_SLOTS:
    virtual void languageChange();

private Q_SLOTS:
    void on_buttonBox_accepted();
    void on_noMasterVersions_toggled(bool on);
};
