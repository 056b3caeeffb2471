// A worker thread the system refuses to start is not kept among the scheduler's workers: nothing
// is later handed to it, waited for or counted. A program of its own: its first workers are the
// ones refused.
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include "../../../testsupport/RefusedThreads.h"

#include <gtest/gtest.h>

#include <QSemaphore>

TEST(RefusedWorker, ARefusedWorkerIsNotKeptAmongTheWorkers)
{
    if (!kThreadsCanBeRefused)
        GTEST_SKIP() << "the sanitizer's runtime owns pthread_create: no thread can be refused";
    TMMangler* m = TMMangler::instance();
    TMResource& res = keep(new TMResource(2, 0, nullptr));
    QSemaphore done;
    auto body = [&](FnTask&) { done.release(); };
    FnTask first(&res, "first", body), second(&res, "second", body);
    const int before = m->workerCount();
    {
        RefusedThreads refused;
        first.start();
        second.start();
        ASSERT_GE(g_refused.load(), 1);
        EXPECT_EQ(m->workerCount(), before);
    }
    // Once threads start again, the queued tasks run on workers that did start, and only those
    // are counted: no more than the resource's two slots.
    FnTask third(&res, "third", body);
    third.start();
    done.acquire(3);  // tasks queued while workers were refused run
    EXPECT_GE(m->workerCount(), before + 1);
    EXPECT_LE(m->workerCount(), before + 2);
}
