/*
 * Resets and fills the form's two fields; setupUi connects the slots by their names, so renaming a
 * slot or its button breaks the link.
 */
#include "UI/Queues/ExternalAppDialog.h"

#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QFileDialog>

namespace {
const QString kDefaultArguments = QStringLiteral("%1");
}

ExternalAppDialog::ExternalAppDialog(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    // The reset slot also gives the starting state: no application and "%1" as the arguments.
    on_m_clearButton_pressed();
}

void ExternalAppDialog::on_m_clearButton_pressed()
{
    m_appLabel->clear();
    m_argsEdit->setText(kDefaultArguments);
}

void ExternalAppDialog::on_m_defaultButton_pressed() { m_argsEdit->setText(kDefaultArguments); }

void ExternalAppDialog::on_m_pickButton_pressed()
{
    // The folder is only read here; whoever keeps it writes it.
    const QString folder = globals ? lmv::readText(globals->settings, QStringLiteral("/ExternalAppFolder")) : QString();
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Please choose an External Applicataion to use."), folder, QStringLiteral("*"));
    // A cancelled file dialog returns an empty string, which keeps the earlier choice.
    if (!chosen.isEmpty())
        m_appLabel->setText(chosen);
}
