#pragma once
// The settings of the library's own correction step (tint, vibrancy, automatic strength, contrast
// with black enhancement, sharpening): the last accepted values are remembered under
// "/Dialogs/LumivantConfig" and handed to the caller in the record.

#include "Asset/LumivantAsset.h"
#include "ui_LumivantConfigDialog.h"

#include <QDialog>

class LumivantConfigDialog : public QDialog, public Ui::LumivantConfigDialog
{
    Q_OBJECT
public:
    LumivantConfigDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                         Qt::WindowFlags flags = Qt::WindowFlags());

    static const char* settingsGroup();

    // Read by the caller after an accepted run; a cancelled run leaves the record's defaults.
    LumivantVariables m_variables;

public Q_SLOTS:
    void on_buttonBox_accepted();
    void reset();
};
