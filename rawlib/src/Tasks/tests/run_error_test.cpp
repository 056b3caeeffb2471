// An error that a task's run lets through fails that task, not the program.
#include "Tasks/TMMangler.h"
#include "TestTasks.h"
#include "Utilities/BError.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

TEST(RunError, AnErrorLeavingARunOnAWorkerFailsItsListWithTheErrorsCodeAndTheWorkerGoesOn)
{
    const struct {
        IBError::eType type;
        int code;
    } cases[] = {
        {IBError::NullCameraReader, int(IBError::NullCameraReader)},
        {IBError::eType(0), 1}, // a code of 0 would read as success
    };
    // One slot: the task after the failing one runs on the same worker.
    TMResource& res = keep(new TMResource(1, 1, nullptr));
    for (const auto& c : cases) {
        FnTask failing(&res, "failing", [&](FnTask&) { throw BError(QStringLiteral("left the run"), c.type); });
        FnTask next(&res, "next");
        failing.m_list.setComplete(false);
        std::atomic<int> seen{-1};
        std::atomic<bool> blocking{false};
        std::thread waiter([&] {
            failing.m_list.lock()->lock();
            blocking = true;
            TMMangler::instance()->block(&failing.m_list);
            seen = failing.m_list.error();
            failing.m_list.lock()->unlock();
        });
        // Started only once the waiter sleeps inside block(), which frees the list's lock.
        waitUntil([&] {
            if (!blocking.load() || !failing.m_list.lock()->tryLock())
                return false;
            failing.m_list.lock()->unlock();
            return true;
        });
        ASSERT_TRUE(blocking.load());
        failing.start();
        waiter.join();
        EXPECT_EQ(seen.load(), c.code) << c.code;
        waitUntil([&] { return !failing.isActive(); });
        EXPECT_FALSE(failing.isActive());
        EXPECT_EQ(failing.completions.load(), 0);
        next.start();
        waitUntil([&] { return next.done(); });
        EXPECT_TRUE(next.done()) << "the worker ended with the error";
        EXPECT_FALSE(TMMangler::instance()->isStopRequested());
    }
}
