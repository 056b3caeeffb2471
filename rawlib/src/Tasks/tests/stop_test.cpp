// The stop is final for the process, so it has a test program of its own.
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QThread>

TEST(SchedulerStop, NothingIsQueuedOrRequeuedAfterStop)
{
    TMResource& res = keep(new TMResource(2, 2, nullptr)); // workers may touch it after the test
    FnTask owner(&res, "owner");
    owner.m_list.setComplete(false);
    FnTask parked(&res, "parked");
    parked.m_override = [&owner](FnTask& t) {
        if (t.runs == 1) {
            owner.m_list.lock()->lock();
            return TMReturnStatus(TMReturnStatus::Blocked, &owner.m_list);
        }
        return TMReturnStatus(-1, nullptr);
    };
    parked.start();
    while (!parked.isBlocked())
        QThread::msleep(1);

    TMMangler::instance()->requestStop();
    EXPECT_TRUE(TMMangler::instance()->isStopRequested());
    FnTask late(&res, "late");
    late.start();
    EXPECT_FALSE(late.isActive()) << "a stopped scheduler does not even mark it queued";
    EXPECT_FALSE(res.isQueued(&late));

    owner.m_list.lock()->lock();
    TMMangler::instance()->wake(&owner.m_list);
    // Woken after the stop, it is released without running or being queued again.
    while (parked.isBlocked())
        QThread::msleep(1);
    EXPECT_EQ(parked.runs.load(), 1);
    EXPECT_FALSE(res.isQueued(&parked));
    EXPECT_FALSE(parked.isBlocked());
}
