// How a raised priority travels: to the tasks a task depends on, and through the list a worker
// is blocked on to the list's owner.
#include "WaitUntil.h"
#include "Tasks/TMMangler.h"
#include "TestTasks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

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

} // namespace

// A dependent's raise lends the dependency the dependent's priority plus the offset, and never
// takes away what the dependency holds of its own.
TEST(PriorityLending, ARaisedDependentNeverLowersItsDependency)
{
    IdleTask dependency, dependent;
    TMRequestor own, r;
    own.setBasePriority(0);
    r.setBasePriority(0);
    own.addTask(&dependency, 19);
    const int held = dependency.priority();
    ASSERT_GT(held, 0);
    r.addTask(&dependent, 1);
    dependency.addDependent(&dependent, -1);
    ASSERT_EQ(dependency.priority(), held);

    // Raised to the dependency's own priority: one below it is no raise.
    r.setPriority(&dependent, held);
    ASSERT_EQ(dependent.priority(), held);
    EXPECT_EQ(dependency.priority(), held);
    // Raised past it: the dependency follows, one below.
    r.setPriority(&dependent, held + 10);
    EXPECT_EQ(dependency.priority(), held + 9);

    dependency.removeDependent(&dependent);
    r.removeTask(&dependent, true);
    own.removeTask(&dependency, true);
}

// A worker blocked on another task's list lends that task whatever priority it is given while it
// waits.
TEST(PriorityLending, ABlockedWorkerLendsARaiseToTheListsOwner)
{
    TMResource& res = keep(new TMResource(2, 1, nullptr)); // workers may touch it after the test
    FnTask owner(&res, "owner"); // never queued: its list is released by hand
    owner.m_list.setComplete(false);
    std::atomic<bool> returned{false};
    FnTask waiter(&res, "waiter", [&](FnTask&) {
        owner.m_list.lock()->lock();
        TMMangler::instance()->block(&owner.m_list);
        owner.m_list.lock()->unlock();
        returned = true;
    });
    waiter.start();
    waitUntil([&] { return waiter.isBlocked(); });
    ASSERT_TRUE(waiter.isBlocked());
    const int before = owner.priority();

    TMRequestor urgent;
    urgent.setBasePriority(0);
    urgent.addTask(&waiter, 400);
    EXPECT_GT(waiter.priority(), before);
    EXPECT_EQ(owner.m_list.priority(), waiter.priority());
    EXPECT_EQ(owner.priority(), waiter.priority());

    owner.m_list.lock()->lock();
    TMMangler::instance()->wake(&owner.m_list);
    waitUntil([&] { return returned.load() && waiter.done(); });
    EXPECT_TRUE(returned.load());
    urgent.removeTask(&waiter, true);
}
