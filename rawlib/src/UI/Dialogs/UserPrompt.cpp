// The interface's side of Utilities/UserPrompt.h: the library's warning dialog.
#include "Utilities/UserPrompt.h"

#include "Globals/Globals.h"
#include "UI/Dialogs/CWarningDialog.h"
#include "UI/Kit/BSplashScreen.h"

#include <QApplication>
#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

// Asks the question and returns the answer from the dialog, which lives on this stack frame. The
// two answer hooks allow a reply without a user: one replaces the modal run, the other clicks a
// button within it.
bool UserPrompt::run(const Warning& warning)
{
    // The question is modal: left behind the start-up screen it could not be answered.
    if (globals && globals->splashScreen)
        globals->splashScreen->hide();
    CWarningDialog dialog(warning.heading, warning.id, warning.parent, warning.message, warning.acceptText,
                          warning.cancelText);
    if (!warning.offerHide)
        dialog.setIgnoreWarning(false);
    if (!warning.objectName.isEmpty())
        dialog.setObjectName(warning.objectName);
    // Returns before any modal run, with the dialog already fully configured.
    if (warning.answerInstead)
        return warning.answerInstead(dialog);
    if (warning.answerWhenShown) {
        const auto answer = warning.answerWhenShown;
        // The zero timer fires only once the modal loop below is running, so the click ends that
        // loop. With the dialog as context object, the callback is dropped if the dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, answer] {
            if (answer(dialog))
                dialog.btnAccept->click();
            else
                dialog.btnCancel->click();
        });
    }
    return warning.inform ? dialog.runInform() : dialog.runWarning();
}

void UserPrompt::notStored(const QString& text)
{
    // Logged before anything else, so the text is kept even when no window can be shown.
    qWarning().noquote() << text;
    // The cast gives null without an application object or with a console-only one; neither can
    // show widgets.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Captures the text by value because a queued call runs after this function has returned.
    const auto show = [text] {
        QWidget* parent = globals ? globals->dialogParent() : nullptr;
        auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                                    parent);
        box->setObjectName(QStringLiteral("notStoredNotice"));
        // The box is non-modal and nobody keeps its pointer, so it has to delete itself.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    };
    // Widgets may be created only on the GUI thread; other threads queue the call and do not wait.
    if (QThread::currentThread() == app->thread())
        show();
    else
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
}
