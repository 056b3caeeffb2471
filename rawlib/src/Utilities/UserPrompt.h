#pragma once
// The questions and notices that code below the interface puts to the user. The interface defines
// them (UI/Dialogs/UserPrompt.cpp: the library's warning dialog and warning box), so a folder that
// asks includes no window header.

#include <QString>

#include <functional>

class CWarningDialog;
class QWidget;

namespace UserPrompt {
// One warning dialog: what CWarningDialog's constructor takes, and how it runs.
struct Warning
{
    QString heading;
    QString id; // the remembered "do not show again" choice
    QWidget* parent = nullptr;
    QString message;
    QString acceptText; // empty: "Yes"
    QString cancelText; // empty: "Cancel"
    bool inform = false;    // an "OK" button only
    bool offerHide = true;  // false: no offer to hide the warning, no stored choice
    QString objectName;     // the dialog's, so that a hook can tell dialogs apart
    // A hook answers in place of running the dialog: the built dialog in, the answer out.
    std::function<bool(CWarningDialog&)> answerInstead;
    // A hook answers from the running dialog's event loop: true accepts, false cancels.
    std::function<bool(CWarningDialog&)> answerWhenShown;
};

// Runs the dialog modally. true: go on; a warning the user chose to hide counts as accepted.
bool run(const Warning& warning);

// Tells the user that something of theirs was not stored, without waiting for an answer (a box
// of its own, object name "notStoredNotice", shown from the interface thread whichever thread
// says it); logged as a warning as well, which is all there is without an interface.
void notStored(const QString& text);
} // namespace UserPrompt

// A warning box, or when no widgets can be shown (no application with a screen), the log line
// and the box's default answer. Buttons are QMessageBox::StandardButton values; answers the
// button chosen.
int showWarningBox(const QString& title, const QString& text, int buttons, int defaultButton);
