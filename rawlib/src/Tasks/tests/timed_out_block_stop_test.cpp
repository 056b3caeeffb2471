// Blocks on a list that time out with no one left waiting, then the process's stop. The stop is
// final for the process, so these tests have a program of their own (each runs in its own process
// under the test command).
#include "Tasks/TMMangler.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class IdleTask : public TmTask
{
public:
    TMWaitList list{this};
    TMResource* resource() const override { return nullptr; }
    int waitListPriority() override { return list.priority(); }
    TMReturnStatus run() override { return {}; }
    QList<TMWaitList*> waitLists() override { return {&list}; }
};

// Each of `threads` threads (no worker among them) blocks on the list until the block times out.
void blockUntilTimedOut(TMWaitList& list, int threads)
{
    std::vector<std::thread> all;
    for (int i = 0; i < threads; ++i)
        all.emplace_back([&list] {
            list.lock()->lock();
            EXPECT_TRUE(TMMangler::instance()->block(&list));
            EXPECT_EQ(list.error(), 1042);
            list.lock()->unlock();
        });
    for (std::thread& t : all)
        t.join();
}

} // namespace

// Once its last waiter timed out, the list is no blocked list any more: the stop, which holds
// every blocked list's lock to keep its waiters stopped, leaves it to its owner.
TEST(TimedOutBlock, AListWhoseWaitersAllTimedOutIsLeftFreeByTheStop)
{
    const int span = TMMangler::s_blockTimeoutMs.exchange(100);
    IdleTask owners[3];
    for (int i = 0; i < 3; ++i) {
        owners[i].list.setComplete(false);
        blockUntilTimedOut(owners[i].list, i + 1); // one, two and three waiters
    }
    TMMangler::s_blockTimeoutMs = span;
    // The stop comes while the owners live on.
    TMMangler::instance()->requestStop();
    TMMangler::instance()->wakeAllForStop();
    for (int i = 0; i < 3; ++i) {
        const bool free = owners[i].list.lock()->tryLock();
        EXPECT_TRUE(free) << i + 1 << " waiters: the stop holds the list of blocks that ended";
        if (free)
            owners[i].list.lock()->unlock();
    }
}
