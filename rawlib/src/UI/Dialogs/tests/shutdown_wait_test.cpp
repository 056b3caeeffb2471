// The shutdown wait: what it stops, its polls and their bound on a fake clock, and that the
// user cannot close it while it waits.
#include "UI/Dialogs/WaitForShutDownDialog.h"
#include "Batch/BatchQueue.h"
#include "Globals/Globals.h"
#include "Print/PrintLayout.h"
#include "Print/PrintQueue.h"
#include "LoopbackHttpServer.h"
#include "../../../Globals/tests/XdgSandbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QTimer>

namespace {

// Runs a real WaitForShutDownDialog through exec() with its poll interval and its halt check
// replaced by static hooks, so the tests count polls instead of measuring time. The halt hook adds
// to polls and returns halted, which a test sets either before exec() or from a timer fired inside
// it. The global queue lists are shared with the dialog: a test appends its own queues before it
// builds the dialog, and teardown empties the lists.
struct ShutdownWaitTest : ::testing::Test {
    int polls = 0;
    bool halted = false;
    void SetUp() override
    {
        if (!globals)
            globals = new Globals;
        if (!globals->batchQueues)
            globals->batchQueues = new QList<BatchQueue*>;
        if (!globals->printQueues)
            globals->printQueues = new QList<PrintQueue*>;
        // One fake millisecond stands for the real interval.
        WaitForShutDownDialog::s_pollMs = 1;
        WaitForShutDownDialog::s_haltAll = [this] {
            ++polls;
            return halted;
        };
    }
    void TearDown() override
    {
        WaitForShutDownDialog::s_pollMs = WaitForShutDownDialog::kPollMs;
        // The lists point at queues on the test body's stack, which are gone by now. Clearing a
        // list of raw pointers drops them without touching the queues.
        globals->batchQueues->clear();
        globals->printQueues->clear();
    }
};

TEST_F(ShutdownWaitTest, ANeverEndingTaskEndsTheWaitAfterTheLastPoll)
{
    EXPECT_EQ(WaitForShutDownDialog::kPollMs, 500);
    EXPECT_EQ(WaitForShutDownDialog::kPolls, 41);
    WaitForShutDownDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    // halted stays false, so only the bound ends the wait: 41 polls of 500 ms make 20500 ms, and
    // the dialog still reports Accepted.
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    EXPECT_TRUE(dialog.done());
    EXPECT_EQ(polls, 41);
    EXPECT_EQ(polls * WaitForShutDownDialog::kPollMs, 20500);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ShutdownWaitTest, AHaltedSchedulerEndsTheWaitAtTheFirstPoll)
{
    halted = true;
    WaitForShutDownDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    dialog.exec();
    EXPECT_EQ(polls, 1);
}

TEST_F(ShutdownWaitTest, CloseAndEscapeLeaveItOpenWhileItWaits)
{
    // A longer interval leaves time for the zero timer to act while the wait is still on.
    WaitForShutDownDialog::s_pollMs = 50;
    WaitForShutDownDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        EXPECT_FALSE(dialog.close());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &escape);
        stillOpen = dialog.isVisible() && !dialog.done();
        // Set last, so the close and the Escape key both meet a wait that has not ended; the next
        // poll then lets exec() return.
        halted = true;
    });
    dialog.exec();
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(dialog.done());
}

TEST_F(ShutdownWaitTest, BatchesArePausedAndPrintQueuesEmptied)
{
    halted = true;
    BatchQueue batch(BString("Shutdown batch"));
    globals->batchQueues->append(&batch);
    PrintQueue print(BString("Shutdown print"));
    globals->printQueues->append(&print);
    for (int i = 0; i < 3; ++i) {
        auto* item = new PrintItem;
        item->name = BString(QStringLiteral("img%1").arg(i));
        print.queueItem(item);
    }
    ASSERT_EQ(print.waitCount(), 3);
    ASSERT_FALSE(batch.isPaused());
    WaitForShutDownDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    // Checked before exec(): the constructor already pauses the batches and empties the print
    // queues.
    EXPECT_TRUE(batch.isPaused());
    EXPECT_EQ(print.waitCount(), 0);
    dialog.exec();
}

// The message fills the dialog inside its margins, at any size the dialog is given.
TEST_F(ShutdownWaitTest, TheMessageFillsTheDialogInsideItsMargins)
{
    WaitForShutDownDialog dialog(nullptr, nullptr, false, Qt::WindowFlags());
    dialog.show();
    for (const QSize size : {QSize(284, 69), QSize(500, 120), QSize(320, 200)}) {
        dialog.resize(size);
        // Applies the new size to the label at once, without waiting for a layout event. At 284 x
        // 69 the label must measure 262 x 47.
        dialog.layout()->activate();
        EXPECT_EQ(dialog.m_label->geometry(), dialog.rect().adjusted(11, 11, -11, -11)) << size.width();
    }
}

} // namespace

LMV_XDG_SANDBOX_MAIN
