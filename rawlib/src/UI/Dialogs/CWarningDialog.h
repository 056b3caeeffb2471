#pragma once
// A modal warning with a bold headline, a text and an accept and a cancel button; it may offer
// to hide the warning for good (kept under "WarningDialog/<id>/ShowWarning").

#include <QDialog>
#include <QString>

class QCheckBox;

class CWarningDialog : public QDialog
{
    Q_OBJECT
public:
    CWarningDialog(QString headline, QString id, QWidget* parent, QString text, QString acceptText,
                   QString cancelText);

    // false: no offer to hide the warning, so it always shows.
    void setIgnoreWarning(bool allowed);
    // Shows the dialog unless hidden for good; true when the user accepts.
    bool runWarning();

    static QString settingsKey(const QString& id);

private:
    QString m_id;
    QCheckBox* m_hide;
};

// A warning box, or when no widgets can be shown (no application with a screen), the log line
// and the box's default answer. Answers the button chosen.
int showWarningBox(const QString& title, const QString& text, int buttons, int defaultButton);
