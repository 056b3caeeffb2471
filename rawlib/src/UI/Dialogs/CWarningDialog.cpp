#include "CWarningDialog.h"

#include "Globals.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

CWarningDialog::CWarningDialog(QString headline, QString id, QWidget* parent, QString text, QString acceptText,
                               QString cancelText)
    : QDialog(parent), m_id(std::move(id))
{
    setModal(true);
    setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(this);
    auto* head = new QLabel(QStringLiteral("<b>%1</b>").arg(headline.toHtmlEscaped()), this);
    head->setWordWrap(true);
    auto* body = new QLabel(text, this);
    body->setWordWrap(true);
    m_hide = new QCheckBox(tr("Do not show this warning again"), this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    accept->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(head);
    layout->addWidget(body);
    layout->addWidget(m_hide);
    layout->addWidget(buttons);
}

QString CWarningDialog::settingsKey(const QString& id)
{
    return QStringLiteral("WarningDialog/") + id + QStringLiteral("/ShowWarning");
}

void CWarningDialog::setIgnoreWarning(bool allowed) { m_hide->setVisible(allowed); }

bool CWarningDialog::runWarning()
{
    const bool offered = !m_hide->isHidden();
    if (offered && globals && !globals->settings.value(settingsKey(m_id), true).toBool())
        return true;
    const bool accepted = exec() == QDialog::Accepted;
    if (offered && globals && m_hide->isChecked())
        globals->settings.setValue(settingsKey(m_id), false);
    return accepted;
}

int showWarningBox(const QString& title, const QString& text, int buttons, int defaultButton)
{
    qDebug().noquote() << title << text;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return defaultButton;
    return QMessageBox::warning(nullptr, title, text, QMessageBox::StandardButtons(buttons),
                                QMessageBox::StandardButton(defaultButton));
}
