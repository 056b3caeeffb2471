#pragma once
// Lets the user choose the folder of the settings, cache and user data and the folder of the
// default catalogue. It stores nothing: the caller fills the two path fields, runs the dialog
// and on acceptance reads them.

#include "ui_SettingsLocationDialog.h"

#include <QDialog>

class NewSettingsLocationDialog : public QDialog, public Ui::SettingsLocationDialog
{
    Q_OBJECT
public:
    explicit NewSettingsLocationDialog(QWidget* parent = nullptr);

private Q_SLOTS:
    void on_m_settingsBrowse_clicked();
    void on_m_catalogBrowse_clicked();
};
