/*
 * Asks the user to confirm or acknowledge something, and remembers in the settings when a warning
 * shall not come again. A run first looks up the stored choice for the warning's id and returns
 * true at once if it is hidden; otherwise the modal dialog runs, and the result code 1, set by the
 * accept button, means go on. The dual dialog adds a check box whose state is stored beside that
 * choice, in the same settings group.
 */
#include "UI/Dialogs/CWarningDialog.h"

#include "Globals/Globals.h"
#include "lmv/BoundedSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDebug>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>

namespace {
const char* const kPicture = ":/images/KestravonPro_48.png";
}

CWarningDialog::CWarningDialog(QString heading, QString id, QWidget* parent, QString message, QString acceptText,
                               QString cancelText)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setupUi(this);
    setSizeGripEnabled(false);

    m_id = id;
    lblText->setText(heading);
    lblInfoText->setText(message);
    if (!acceptText.isEmpty())
        btnAccept->setText(acceptText);
    if (!cancelText.isEmpty()) {
        btnCancel->setText(cancelText);
        btnCancel->updateGeometry();
    }

    lblIcon->setPixmap(QPixmap(QString::fromLatin1(kPicture)));
    setWindowIcon(QIcon(QString::fromLatin1(kPicture)));
    setWindowTitle(globals ? globals->dialogTitle() : QCoreApplication::applicationName());

    QFont headingFont = lblText->font();
    headingFont.setWeight(75);
    lblText->setFont(headingFont);
    QFont messageFont = lblInfoText->font();
    // A font sized in pixels reports a point size of -1; its pixel size is lowered instead and
    // kept at 1 or more, as Qt refuses 0.
    if (messageFont.pointSizeF() > 0)
        messageFont.setPointSizeF(messageFont.pointSizeF() - 2);
    else
        messageFont.setPixelSize(qMax(1, messageFont.pixelSize() - 2));
    lblInfoText->setFont(messageFont);

    btnAccept->setDefault(true);
}

QString CWarningDialog::settingsKey(const QString& id)
{
    return QStringLiteral("WarningDialog/") + id + QStringLiteral("/ShowWarning");
}

QSettings& CWarningDialog::store()
{
    if (globals)
        return globals->settings;
    // Made at the first call without globals and kept until the program ends, so the reference
    // stays valid.
    static QSettings fallback;
    return fallback;
}

// 0 is also the code QDialog gives for Esc, so that counts as Cancel.
void CWarningDialog::on_btnCancel_clicked() { done(0); }

void CWarningDialog::on_btnAccept_clicked() { done(1); }

bool CWarningDialog::runWarning()
{
    // A missing key reads as true, so a warning shows until the user has hidden it.
    if (m_ignoreWarning && !lmv::readFlag(store(), settingsKey(m_id), true)) {
        qDebug().noquote() << QStringLiteral("Hidden warning dialog: %1 - %2").arg(m_id, lblInfoText->text());
        return true;
    }
    if (layout())
        layout()->activate();
    updateGeometry();
    if (exec() != 1)
        return false;
    // Stored only after accepting: a hidden warning returns true from then on, so a refusal must
    // not hide it.
    if (chkDontAsk->isChecked() && m_ignoreWarning)
        store().setValue(settingsKey(m_id), false);
    return true;
}

bool CWarningDialog::runInform()
{
    btnCancel->hide();
    btnAccept->setText(QCoreApplication::translate("CWarningDialog", "OK"));
    return runWarning();
}

void CWarningDialog::setIgnoreWarning(bool on)
{
    if (on == m_ignoreWarning)
        return;
    m_ignoreWarning = on;
    chkDontAsk->setVisible(on);
}

void CWarningDialog::inform(QWidget* parent, QString title, QString message)
{
    // The id "none" reaches no settings key: with m_ignoreWarning off, nothing is read or written
    // for it.
    CWarningDialog dialog(title, QStringLiteral("none"), parent, message, QString(), QString());
    dialog.setIgnoreWarning(false);
    dialog.runInform();
}

void CWarningDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    resize(width(), height() + 10);
}

CDualWarningDialog::CDualWarningDialog(QString heading, QString id, QString optionText, QString optionKey,
                                       QWidget* parent, QString message, QString acceptText)
    : CWarningDialog(heading, id, parent, message, acceptText, QString()), m_option(new QCheckBox(this)),
      m_optionKey(optionKey)
{
    const QStringList lines = optionText.split(QLatin1Char('\n'));
    // "Move files\nOriginals are kept" puts the first part on the check box and the second in a
    // label below it; value() gives an empty string where a line is lacking.
    m_option->setText(lines.value(0));
    m_option->updateGeometry();
    QuestionLayout->insertWidget(2, m_option);
    if (!lines.value(1).isEmpty()) {
        m_explanation = new QLabel(lines.value(1), this);
        m_explanation->setWordWrap(true);
        QuestionLayout->insertWidget(3, m_explanation);
    }
}

bool CDualWarningDialog::runWarning(bool& option)
{
    QSettings& settings = store();
    settings.beginGroup(QStringLiteral("WarningDialog/") + m_id);
    // Read before the check for a hidden warning, so the caller gets the stored option even when
    // no dialog appears.
    option = lmv::readFlag(settings, m_optionKey, false);
    if (m_ignoreWarning && !lmv::readFlag(settings, QStringLiteral("ShowWarning"), true)) {
        settings.endGroup();
        return true;
    }
    m_option->setChecked(option);
    resize(-1, -1);
    // The group stays closed while the dialog runs: other code may use the store meanwhile.
    settings.endGroup();
    const bool accepted = exec() == 1;
    // Opened again for the writes and closed below on either answer; a group left open would
    // prefix the keys of later users of the shared store.
    settings.beginGroup(QStringLiteral("WarningDialog/") + m_id);
    // A refusal writes nothing and leaves option at its stored value.
    if (accepted) {
        if (chkDontAsk->isChecked() && m_ignoreWarning)
            settings.setValue(QStringLiteral("ShowWarning"), false);
        option = m_option->isChecked();
        settings.setValue(m_optionKey, option);
    }
    settings.endGroup();
    return accepted;
}

int showWarningBox(const QString& title, const QString& text, int buttons, int defaultButton)
{
    qDebug().noquote() << title << text;
    // Without a QApplication no widget can be shown; the default button is then the answer, and
    // the log line above still carries the text.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return defaultButton;
    return QMessageBox::warning(nullptr, title, text, QMessageBox::StandardButtons(buttons),
                                QMessageBox::StandardButton(defaultButton));
}
