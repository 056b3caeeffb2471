#pragma once
// The common modal confirmation and information dialogs. A warning carries an id; once the user
// ticks "Do not show me this message again." and accepts, the warning counts as accepted without
// showing (kept under "WarningDialog/<id>/ShowWarning").

#include "Utilities/UserPrompt.h" // showWarningBox
#include "ui_WarningWidget.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QSettings;

class CWarningDialog : public QDialog, public Ui::WarningWidget
{
    Q_OBJECT
public:
    // heading, warning id, parent, message, accept text, cancel text (empty: "Yes" / "Cancel").
    CWarningDialog(QString heading, QString id, QWidget* parent, QString message = QString(),
                   QString acceptText = QString(), QString cancelText = QString());

    // true: go on. A warning the user chose to hide counts as accepted.
    virtual bool runWarning();
    // The same with an "OK" button only.
    virtual bool runInform();
    // false: no offer to hide the warning and no stored choice read or written.
    virtual void setIgnoreWarning(bool on);

    // A one-off information that can never be hidden.
    static void inform(QWidget* parent, QString title, QString message);

    static QString settingsKey(const QString& id);
    // The store of the choices: the library's settings, or the application's when none exist.
    static QSettings& store();

public Q_SLOTS:
    virtual void on_btnCancel_clicked();
    virtual void on_btnAccept_clicked();

protected:
    void showEvent(QShowEvent* event) override;

    QString m_id;
    bool m_ignoreWarning = true;
};

// The same dialog with a second, remembered option (stored as "WarningDialog/<id>/<option key>").
class CDualWarningDialog : public CWarningDialog
{
    Q_OBJECT
public:
    // heading, warning id, option text ("caption\nexplanation"), option key, parent, message,
    // accept text.
    CDualWarningDialog(QString heading, QString id, QString optionText, QString optionKey, QWidget* parent,
                       QString message = QString(), QString acceptText = QString());

    using CWarningDialog::runWarning;
    // option: in with nothing, out with the stored or chosen option.
    virtual bool runWarning(bool& option);

    QCheckBox* optionBox() const { return m_option; }

private:
    QCheckBox* m_option;
    QLabel* m_explanation = nullptr;
    QString m_optionKey;
};

