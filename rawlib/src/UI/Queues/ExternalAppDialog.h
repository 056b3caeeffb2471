#pragma once
// Chooses the outside application a written output file is handed to, with its command-line
// arguments ("%1" stands for the output file). The dialog keeps no state of its own: the path
// is the text of m_appLabel and the arguments that of m_argsEdit, which the owner fills before
// a run and reads back after an accepted one.

#include "UI/Queues/ExternalAppDialogForm.h"

#include <QDialog>

class ExternalAppDialog : public QDialog, public Ui_ExternalAppDialog
{
    Q_OBJECT

public:
    explicit ExternalAppDialog(QWidget* parent = nullptr);

public slots:
    virtual void on_m_clearButton_pressed();
    virtual void on_m_pickButton_pressed();
    virtual void on_m_defaultButton_pressed();
};
