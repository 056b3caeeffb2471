// Linked into every test program of the library. A program must not tear down its static objects
// (Qt's database drivers among them) while a worker thread of the scheduler still runs a task a
// test left behind, such as a container's listing: the worker would read freed objects. So before
// the program exits it waits until no task runs: a task still queued is never taken now (the
// stop is requested first), and one that waits inside block() touches nothing until it is woken.
// Events are not handled here: the tests' folders are gone by now, and a notice of that would
// open a dialog nobody closes.
#include "Tasks/TmTask.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {
class TasksDoneAtExit : public ::testing::Environment
{
public:
    void TearDown() override
    {
        // No worker takes another task from here on.
        TmTask::stopTakingTasks();
        while (TmTask::runningCount() != 0)
            QThread::msleep(1);
    }
};

const auto* const s_tasksDoneAtExit = ::testing::AddGlobalTestEnvironment(new TasksDoneAtExit);
} // namespace
