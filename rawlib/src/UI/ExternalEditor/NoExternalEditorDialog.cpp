/*
 * Asks for an editor: the form supplies the widgets, a controller over the given settings fills
 * and reads them, and the button pressed decides the result. The controller's selection signal
 * enables or disables OK, so it is connected before the first load. OK and Preferences save before
 * closing; Cancel leaves the settings alone.
 */
#include "UI/ExternalEditor/NoExternalEditorDialog.h"

#include "UI/ExternalEditor/ExternalEditorConfigurationUi.h"
#include "UI/Kit/IconUtilities.h"
#include "UI/ExternalEditor/NoExternalEditorDialogForm.h"

#include <QCoreApplication>
#include <QPushButton>

NoExternalEditorDialog::NoExternalEditorDialog(ExternalEditor::Settings& settings, QWidget* parent)
    : QDialog(parent), m_ui(new Ui_NoExternalEditorDialog)
{
    m_ui->setupUi(this);
    QDialogButtonBox* buttons = m_ui->buttonBox;
    buttons->button(QDialogButtonBox::Cancel)->setText(QCoreApplication::translate("NoExternalEditorDialog", "Cancel"));
    // The standard Reset button serves for the preferences, so the form has to include it:
    // button() returns null for one that isn't in the box.
    buttons->button(QDialogButtonBox::Reset)->setText(QCoreApplication::translate("NoExternalEditorDialog", "Preferences..."));

    m_ui->lblIcon->setPixmap(IconUtilities::applicationPixmap());
    setWindowIcon(IconUtilities::applicationIcon());
    // Replaces the "Dialog" title from the form; calling retranslateUi later would bring that
    // back.
    setWindowTitle(QCoreApplication::applicationName());

    m_controller = new ExternalEditorConfigurationUi(this, settings, m_ui->cbbEditor, m_ui->cbbFileFormat,
                                                     m_ui->cbbColorSpace, m_ui->spinDpi);
    connect(m_controller, &ExternalEditorConfigurationUi::isEditorSelectedChanged, this,
            &NoExternalEditorDialog::onIsEditorSelectedChanged);
    // Signals the selection even when it is unchanged, which gives OK its first state.
    m_controller->loadSettings();

    // The form has no objects called btnOK, btnCancel or btnPreferences, so connectSlotsByName
    // can't wire these slots and they are connected here.
    connect(buttons->button(QDialogButtonBox::Ok), &QAbstractButton::clicked, this,
            &NoExternalEditorDialog::on_btnOK_clicked);
    connect(buttons->button(QDialogButtonBox::Cancel), &QAbstractButton::clicked, this,
            &NoExternalEditorDialog::on_btnCancel_clicked);
    connect(buttons->button(QDialogButtonBox::Reset), &QAbstractButton::clicked, this,
            &NoExternalEditorDialog::on_btnPreferences_clicked);
}

NoExternalEditorDialog::~NoExternalEditorDialog()
{
    delete m_controller;
    // Frees just the struct of pointers; the widgets are the dialog's children and go with it.
    delete m_ui;
}

void NoExternalEditorDialog::onIsEditorSelectedChanged(bool isEditorSelected)
{
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(isEditorSelected);
}

void NoExternalEditorDialog::on_btnOK_clicked()
{
    m_controller->saveSettings();
    done(Accepted);
}

void NoExternalEditorDialog::on_btnCancel_clicked()
{
    done(Cancelled);
}

void NoExternalEditorDialog::on_btnPreferences_clicked()
{
    m_controller->saveSettings();
    done(PreferencesAsked);
}
