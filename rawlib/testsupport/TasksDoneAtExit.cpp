// Linked into every test program of the library. A program must not tear down its static objects
// (Qt's database drivers among them) while a worker thread of the scheduler still runs a task a
// test left behind, such as a container's listing: the worker would read freed objects. So before
// the program exits it waits, a few seconds at most, for the tasks to end. Events are not handled
// here: the tests' folders are gone by now, and a notice of that would open a dialog nobody closes.
#include "Tasks/TmTask.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {
class TasksDoneAtExit : public ::testing::Environment
{
public:
    void TearDown() override
    {
        QElapsedTimer waited;
        waited.start();
        while (TmTask::activeCount() != 0 && waited.elapsed() < 3000)
            QThread::msleep(5);
    }
};

const auto* const s_tasksDoneAtExit = ::testing::AddGlobalTestEnvironment(new TasksDoneAtExit);
} // namespace
