#pragma once
// Asks for the name of a batch job before images go to a queue whose naming uses one. The list
// offers the job names the renamer already counts, so a job can go on under its old name; the
// callers apply the "Reset job sequence" switch and keep the last name themselves.

#include "UI/Queues/JobNamePromptForm.h"

#include <QDialog>

class JobNamePrompt : public QDialog, public Ui_JobNamePrompt
{
    Q_OBJECT

public:
    JobNamePrompt(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                  Qt::WindowFlags fl = Qt::WindowFlags());

public slots:
    virtual void languageChange();
};
