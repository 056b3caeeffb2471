// The "Batch Convert" command asks first: it opens the conversion dialog as a modal window over the
// library's presets and returns only once the user has answered it.
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "UI/Batch/BatchConvertDialog.h"

#include "../../../Globals/tests/XdgSandbox.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// staticDoConvert() blocks in the dialog's own event loop, so the answer has to come from a timer
// that fires inside that loop. One turn cancels and the other converts.
TEST(BatchConvertCommand, OpensTheDialogModallyAndReturnsWhenItIsAnswered)
{
    if (!globals)
        globals = new Globals;
    // The library's list is swapped for one with two known queues and put back at the end. The
    // list only points to the queues; the vector owns them.
    QList<BatchQueue*>* saved = globals->batchQueues;
    globals->batchQueues = new QList<BatchQueue*>;
    std::vector<std::unique_ptr<BatchQueue>> queues;
    for (const char* name : {"Web", "Print"}) {
        queues.emplace_back(new BatchQueue(BString(name)));
        globals->batchQueues->append(queues.back().get());
    }
    for (const bool convert : {false, true}) {
        SCOPED_TRACE(convert ? "Convert" : "Cancel");
        QStringList shown, offered;
        bool modal = false;
        QPointer<QWidget> answered;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            // The timer may fire again before an answered window is gone, and this keeps it from
            // being recorded twice. The QPointer turns null when the window is destroyed, so the
            // next one is not mistaken for it.
            if (!w || w == answered)
                return;
            answered = w;
            shown << w->windowTitle();
            if (auto* dialog = qobject_cast<BatchConvertDialog*>(w)) {
                modal = dialog->isModal();
                offered = dialog->presetNames();
                if (convert)
                    dialog->accept();
                else
                    dialog->reject();
            } else {
                // Closes an unexpected modal window so that the loop can end; its title is already
                // in shown and fails the comparison below.
                w->close();
            }
        });
        poll.start(5);
        BatchConvertDialog::staticDoConvert();
        poll.stop();
        EXPECT_EQ(shown, QStringList{QStringLiteral("Batch Convert")});
        EXPECT_TRUE(modal);
        EXPECT_EQ(offered, (QStringList{"Web", "Print"}));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog is closed when the command returns";
    }
    delete globals->batchQueues;
    globals->batchQueues = saved;
}

} // namespace

LMV_XDG_SANDBOX_MAIN
